// Keys in virtual time, and the switch to the real clock.
#include "frontends/common/key_feed.hpp"

#include <algorithm>

#include "frontends/common/retrace_clock.hpp"

namespace vgazine::frontend {

// Key events become times halfway through their retrace, and KeyFeed hands them to the Pacer as
// its clock passes them. VirtualStart drives that clock from the Pacer's own sleeps until the keys
// run out, then passes calls on to the real host.
Nanos key_time(std::uint64_t retrace) {
  const auto a = retrace_start_ns(retrace);
  const auto b = retrace_start_ns(retrace + 1);
  return Nanos(static_cast<Nanos::rep>(a + (b - a) / 2));
}

Nanos KeyFeed::next_time() const {
  // A key before the base wraps to a huge unsigned distance and also counts as too far.
  if (done() || keys_[next_].retrace - base_ > kFarthest) return Nanos::max();
  return key_time(keys_[next_].retrace - base_);
}

void KeyFeed::rebase(std::uint64_t retrace) {
  base_ = retrace;
  now_ = Nanos(0);
}

void KeyFeed::advance(Pacer& pacer, Nanos until) {
  while (!done() && next_time() <= until) {
    // The clock is set before the key is handed on, so that the Pacer reads the key's own time; a
    // key already overdue leaves it where it is.
    now_ = std::max(now_, next_time());
    pacer.input(keys_[next_++].bytes);
  }
  // Nanos::max() means no end, so time stays at the last key fed.
  if (until != Nanos::max()) now_ = std::max(now_, until);
}

VirtualStart::VirtualStart(PacerHost& real, std::vector<KeyEvent> keys,
                           std::function<void()> on_real, Handover handover)
    : real_(real),
      feed_(std::move(keys)),
      on_real_(std::move(on_real)),
      handover_(handover),
      real_time_(feed_.done()) {}

std::uint64_t VirtualStart::virtual_retrace() const {
  return retraces_begun(static_cast<std::uint64_t>(feed_.now().count()));
}

Nanos VirtualStart::now() {
  return real_time_ ? real_.now() : feed_.now();
}

// Until the real clock runs, attach() must have been called: both kinds of sleep feed keys through
// pacer_.
void VirtualStart::sleep_until(Nanos until, bool wake_on_input) {
  if (real_time_) return real_.sleep_until(until, wake_on_input);
  if (!wake_on_input) return feed_.advance(*pacer_, until);  // a wait: time moves on to its end
  if (!feed_.done()) return feed_.advance(*pacer_, feed_.next_time());  // at rest: the next key
  // At rest with every key fed: the real clock takes over from here.
  real_time_ = true;
  // The flag is already set, so the Pacer restarts on real time.
  if (handover_ == Handover::restart) pacer_->start();
  if (on_real_) on_real_();
}

void VirtualStart::poll_input() {
  if (real_time_) real_.poll_input();
}

void VirtualStart::present(const hw::Pc& pc, std::uint64_t n, Nanos begun) {
  if (real_time_) real_.present(pc, n, begun);
}

void VirtualStart::skipped(std::uint64_t n, Nanos begun) {
  if (real_time_) real_.skipped(n, begun);
}

void VirtualStart::handed_over(std::uint8_t byte) {
  if (real_time_) real_.handed_over(byte);
}

void VirtualStart::retraces_lost(std::uint64_t total) {
  if (real_time_) real_.retraces_lost(total);
}

}  // namespace vgazine::frontend
