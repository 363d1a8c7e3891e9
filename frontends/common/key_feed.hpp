// Keys fed to the program in virtual time, through the Pacer: a front end's clock while they last.
// Time stands still while the program runs; a wait moves it on to the retrace waited for, and at
// rest it moves on to the next key. A key event for retrace R reaches the port at R + 0.5, as the
// simulator reads a key script. The simulator runs on it from start to end; the live preview's
// restart and the browser's article links run on it first (VirtualStart), then on the real clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "frontends/common/keyscript.hpp"
#include "frontends/common/pacer.hpp"

namespace vgazine::frontend {

// Where key event `retrace` reaches the port: halfway from the start of that retrace to the next.
Nanos key_time(std::uint64_t retrace);

class KeyFeed {
 public:
  explicit KeyFeed(std::vector<KeyEvent> keys = {}) : keys_(std::move(keys)) {}

  // Times are counted from the start of retrace base() (0 unless rebased).
  Nanos now() const { return now_; }
  std::uint64_t base() const { return base_; }
  bool done() const { return next_ == keys_.size(); }
  // The retrace of the next key (done() false).
  std::uint64_t next_retrace() const { return keys_[next_].retrace; }
  // When the next key reaches the port; Nanos::max() when none is left, or when it is more than
  // kFarthest retraces after the base (rebase() first).
  Nanos next_time() const;
  static constexpr std::uint64_t kFarthest = 1ull << 32;  // about 2 years; far less than 2^63 ns
  // Time moves on to `until` (never back), and every key due by then goes to `pacer`, each at
  // its own time.
  void advance(Pacer& pacer, Nanos until);
  // Time moves on to the start of retrace `retrace` (not before now), from which it is counted
  // afresh: how a run reaches keys centuries on, past what nanoseconds can count.
  void rebase(std::uint64_t retrace);

 private:
  std::vector<KeyEvent> keys_;
  std::size_t next_ = 0;
  Nanos now_{0};
  std::uint64_t base_ = 0;
};

// A PacerHost that begins in virtual time: while its keys last, the Pacer's clock is a KeyFeed's,
// and nothing is shown. When the program rests with no key left, the real host's clock takes
// over, `on_real` is told, and from then on every call goes to the real host. With no keys it is
// the real host from the start. How the real clock takes over (`Handover`):
// - restart: the Pacer starts again on it (retrace 1 one period on); the live preview's restart.
// - go_on: the Pacer's count goes on, the real clock reading on from virtual_now() (the host
//   sets its clock by it when told); the browser's article links, whose retraces count on.
enum class Handover { restart, go_on };

class VirtualStart final : public PacerHost {
 public:
  VirtualStart(PacerHost& real, std::vector<KeyEvent> keys, std::function<void()> on_real = {},
               Handover handover = Handover::restart);
  void attach(Pacer& pacer) { pacer_ = &pacer; }
  bool real_time() const { return real_time_; }
  // The retrace virtual time had reached (the last one begun) when the real clock took over.
  std::uint64_t virtual_retrace() const;
  // Where virtual time stands (when the real clock took over, where it stood then).
  Nanos virtual_now() const { return feed_.now(); }

  Nanos now() override;
  void sleep_until(Nanos until, bool wake_on_input) override;
  void poll_input() override;
  void present(const hw::Pc& pc, std::uint64_t n, Nanos begun) override;
  void skipped(std::uint64_t n, Nanos begun) override;
  void handed_over(std::uint8_t byte) override;
  void retraces_lost(std::uint64_t total) override;

 private:
  PacerHost& real_;
  KeyFeed feed_;
  std::function<void()> on_real_;
  Handover handover_;
  Pacer* pacer_ = nullptr;
  bool real_time_;
};

}  // namespace vgazine::frontend
