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

// The bytes of each retrace as one key event, in order.
std::vector<frontend::KeyEvent> key_events(const std::vector<SeenKey>& keys) {
  std::vector<frontend::KeyEvent> events;
  for (const SeenKey& k : keys) {
    if (events.empty() || events.back().retrace != k.retrace) events.push_back({k.retrace, {}});
    events.back().bytes.push_back(k.byte);
  }
  return events;
}

}  // namespace

ReplayFrontend::ReplayFrontend(frontend::PacerHost& host, std::vector<SeenKey> keys, Reload reload)
    : keys_(std::move(keys)),
      reload_(std::move(reload)),
      clock_(host, key_events(keys_), [this] { go_live(); }),
      pacer_(clock_) {
  clock_.attach(pacer_);
  if (keys_.empty()) go_live();
}

void ReplayFrontend::start() {
  pacer_.start();
  if (keys_.empty()) live_start_ = steady_now();
}

void ReplayFrontend::go_live() {
  live_ = true;
  live_from_ = keys_.empty() ? 0 : clock_.virtual_retrace();
  live_start_ = steady_now();
  program_retrace_ = live_from_;
  live_reads_ = 0;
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
  if (live_) look_for_reload();
  pacer_.wait_retrace(pc);
  if (!live_) return;
  // Time as the simulator keeps it: a wait is one retrace on, however late the program was.
  ++program_retrace_;
  live_reads_ = 0;
}

std::uint8_t ReplayFrontend::read_keyboard_port(const hw::Pc& pc) {
  if (live_) look_for_reload();
  const bool was_live = live_;
  const std::uint8_t b = pacer_.read_keyboard_port(pc);
  if (!live_) return b;
  if (!was_live) live_reads_ = 0;  // the real clock took over in this read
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

void ReplayFrontend::note(const hw::Pc& pc, hw::Event event, unsigned value) {
  if (live_) pacer_.note(pc, event, value);
}

}  // namespace vgazine::desktop
