// The real-clock pacing shared by the desktop and browser front ends.
#include "frontends/common/pacer.hpp"

#include <algorithm>

#include "frontends/common/keyboard.hpp"
#include "frontends/common/retrace_clock.hpp"

namespace vgazine::frontend {
namespace {

constexpr Nanos kBlanking{kBlankingNs};

}  // namespace

void Pacer::start() {
  origin_ = host_.now();
  last_pump_ = origin_;
  next_ = 1;
  next_deadline_ = deadline(next_);
  // Started again (on the real clock after virtual time): nothing of the run before is pending.
  pending_.reset();
  lost_ = 0;
}

void Pacer::input(std::span<const std::uint8_t> bytes) {
  // A retrace that has begun is shown before any later input reaches the port.
  const Nanos now = host_.now();
  if (now >= next_deadline_) catch_up(now);
  port_.arrive(bytes);
}

void Pacer::wait_retrace(const hw::Pc& pc) {
  pc_ = &pc;
  catch_up(host_.now());
  // The program has drawn what it draws after the last retrace: that is the picture the display
  // scans out from the end of the blanking interval on.
  present_pending();
  // It reads nothing until the wait ends: bytes held back come through as they came.
  port_.begin_wait();
  const std::uint64_t target = next_;
  asleep_ = true;
  host_.sleep_until(deadline(target), false);
  if (next_ <= target) catch_up(host_.now());
  asleep_ = false;
  port_.end_wait();
  read_since_wait_ = false;
}

std::uint8_t Pacer::read_keyboard_port(const hw::Pc& pc) {
  pc_ = &pc;
  if (port_.at_rest()) {
    // Polling at rest: sleep until the next key or the next retrace, whichever is first. A key
    // gives the program a fresh run of reads; a retrace alone changes nothing it can see.
    present_pending();
    asleep_ = resting_ = true;
    host_.sleep_until(deadline(next_), true);
    catch_up(host_.now());
    asleep_ = resting_ = false;
  } else {
    const Nanos now = host_.now();
    if (now >= next_deadline_) catch_up(now);
    if (pending_ && now >= deadline(*pending_) + kBlanking) present_pending();
    // Not before the pass's first read: what comes until then is seen by the whole pass, as if
    // it had come during the wait, and the host can take all it is given here as come mid-pass.
    if (read_since_wait_ && now - last_pump_ >= kPumpInterval) {
      last_pump_ = now;
      host_.poll_input();
    }
  }
  read_since_wait_ = true;
  return port_.read();
}

Nanos Pacer::deadline(std::uint64_t n) const {
  return origin_ + Nanos(static_cast<Nanos::rep>(retrace_start_ns(n)));
}

// Begins the latest retrace begun by `now`; the retraces before it that nobody saw are skipped.
void Pacer::catch_up(Nanos now) {
  const auto since = std::max<Nanos::rep>(0, (now - origin_).count());
  const std::uint64_t k = retraces_begun(static_cast<std::uint64_t>(since));
  if (k < next_) return;
  present_pending();
  // Woken from a sleep, the latest retrace is the one slept for; busy, it is lost as well. At
  // rest the program counts no retraces: none that passed is lost, however long it slept.
  const std::uint64_t lost = resting_ ? 0 : k - next_ + (asleep_ ? 0 : 1);
  for (; next_ < k; ++next_) host_.skipped(next_, now);
  if (lost > 0) host_.retraces_lost(lost_ += lost);
  pending_ = k;
  pending_begun_ = now;
  next_ = k + 1;
  next_deadline_ = deadline(next_);
}

void Pacer::present_pending() {
  if (!pending_ || !pc_) return;
  const std::uint64_t n = *pending_;
  pending_.reset();
  host_.present(*pc_, n, pending_begun_);
}

}  // namespace vgazine::frontend
