// The replaying front end of the live preview.
#include "frontends/desktop/replay.hpp"

#include <algorithm>
#include <chrono>

#include "frontends/common/retrace_clock.hpp"

namespace vgazine::desktop {
namespace {

frontend::Nanos steady_now() {
  return std::chrono::duration_cast<frontend::Nanos>(
      std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

ReplayFrontend::ReplayFrontend(frontend::Pacer& pacer, std::vector<SeenKey> keys, Reload reload)
    : pacer_(pacer), keys_(std::move(keys)), reload_(std::move(reload)) {
  if (keys_.empty()) go_live();
}

void ReplayFrontend::go_live() {
  live_ = true;
  live_from_ = half_ / 2;
  live_start_ = steady_now();
  program_retrace_ = live_from_;
  live_reads_ = 0;
  pacer_.start();
  // The port starts again from its power-on byte; like the last byte replayed, no key is down.
  latest_ = pacer_.latest();
}

// The retrace the real clock has reached, counted on from where the replay left off.
std::uint64_t ReplayFrontend::live_retrace() const {
  const auto elapsed = steady_now() - live_start_;
  return live_from_ + frontend::retraces_begun(static_cast<std::uint64_t>(elapsed.count()));
}

void ReplayFrontend::look_for_reload() {
  if (!reload_) return;
  if (auto image = reload_()) {
    next_ = std::move(image);
    throw Restart{};
  }
}

void ReplayFrontend::wait_retrace(const hw::Pc& pc) {
  if (live_) {
    look_for_reload();
    pacer_.wait_retrace(pc);
    // Time as the simulator keeps it: a wait is one retrace on, however late the program was.
    ++program_retrace_;
    live_reads_ = 0;
    return;
  }
  half_ = (half_ / 2 + 1) * 2;
  reads_ = 0;
  while (next_key_ < keys_.size() && keys_[next_key_].retrace * 2 + 1 <= half_)
    latest_ = keys_[next_key_++].byte;
}

std::uint8_t ReplayFrontend::read_keyboard_port(const hw::Pc& pc) {
  if (live_) {
    look_for_reload();
    const std::uint8_t b = pacer_.read_keyboard_port(pc);
    // At rest the program's time is the clock's; a byte first seen right after a wait came
    // during it, so it is replayed to arrive half a retrace before the wait returns.
    if (++live_reads_ > frontend::kIdleReads)
      program_retrace_ = std::max(program_retrace_, live_retrace());
    if (b != latest_) {
      const bool after_wait = live_reads_ == 1 && program_retrace_ > 0;
      keys_.push_back({program_retrace_ - (after_wait ? 1 : 0), b});
      latest_ = b;
    }
    return b;
  }
  if (++reads_ > frontend::kIdleReads) {
    // At rest: time moves on to the next key, or, with none left, the real clock takes over.
    if (next_key_ == keys_.size()) {
      go_live();
      return read_keyboard_port(pc);
    }
    half_ = keys_[next_key_].retrace * 2 + 1;
    while (next_key_ < keys_.size() && keys_[next_key_].retrace * 2 + 1 <= half_)
      latest_ = keys_[next_key_++].byte;
    reads_ = 1;
  }
  return latest_;
}

void ReplayFrontend::note(const hw::Pc& pc, hw::Event event, unsigned value) {
  if (live_) pacer_.note(pc, event, value);
}

}  // namespace vgazine::desktop
