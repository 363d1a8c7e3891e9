// The replaying front end of the live preview.
#include "frontends/desktop/replay.hpp"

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
  pacer_.start();
  // The port starts again from its power-on byte; like the last byte replayed, no key is down.
  latest_ = pacer_.latest();
}

// The retrace at which to replay a byte that the program reads now, in retrace R: one that came
// while the program waited (its first read since the wait) came before R, so R - 1, which reaches
// the port at R - 0.5; one that came while it polled came in R.
std::uint64_t ReplayFrontend::live_retrace() const {
  const auto elapsed = steady_now() - live_start_;
  const std::uint64_t r = frontend::retraces_begun(static_cast<std::uint64_t>(elapsed.count()));
  return live_from_ + (after_wait_ && r > 0 ? r - 1 : r);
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
    after_wait_ = true;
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
    if (b != latest_) {
      keys_.push_back({live_retrace(), b});
      latest_ = b;
    }
    after_wait_ = false;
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
