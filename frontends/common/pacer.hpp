// The pacing of a front end that runs the program by a real clock (the desktop window, the
// browser): when the program sleeps, when a retrace begins, when a frame is presented and when
// the next input byte is handed over to the keyboard port. It owns no clock, no window and no
// events: the front end's PacerHost gives it those.
//
// How a front end drives it:
//   1. Implement PacerHost: `now` from a monotonic clock; `sleep_until` blocks until the time
//      given (or, when asked, until a key has come) and meanwhile passes each key event's bytes
//      to Pacer::input; `poll_input` does the same for what has already arrived, without
//      blocking; `present` shows the machine's frame (a FrameWatch tells whether it changed).
//      The desktop sleeps on its window system's connection. The browser, built with ASYNCIFY,
//      calls emscripten_sleep in `sleep_until`, which returns to the event loop so that its key
//      callbacks run and call Pacer::input; its `poll_input` may do nothing, since its events
//      only come at those sleeps (at the latest by the next retrace while the program runs).
//   2. Make the Pacer with the host, the hw::Pc with the Pacer as its Frontend, call start()
//      and run the program on the Pc. Every wait and every keyboard read of the program comes
//      through the Pacer, which calls the host back from there; the host may end the run by
//      throwing from any of its calls.
//
// The rules:
//   - Retrace n begins n * 14,268,123.14 ns after start() (retrace_clock.hpp). A wait returns
//     when the next retrace has begun.
//   - The frame of a retrace is presented once the program has done the drawing that follows the
//     retrace's start, as a VGA shows what is written in the blanking interval: at the program's
//     next wait, at its rest, or kBlankingNs after the start while it keeps reading the keyboard.
//     Retraces that pass while the program is busy are skipped.
//   - While the program polls at rest (kIdleReads reads with no wait) the pacer sleeps until the
//     next key or the next retrace, whichever is first; while it runs it looks at the input at
//     least every kPumpInterval.
//   - Keys reach the port one byte at a time (KeyboardPort, keyboard.hpp): a press and its
//     release that arrive together are both seen by a program polling at rest; a key pressed
//     and released during a move is lost.
//
// Free of SDL, of the wall clock and of std::ranges, so that every front end can build it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "frontends/common/keyboard.hpp"
#include "hw/pc.hpp"

namespace vgazine::frontend {

using Nanos = std::chrono::nanoseconds;

// While the program runs without waiting, input is looked at least this often. A PC keyboard
// takes about a millisecond to send one byte (11 bits at 10 to 16.7 kHz), so looking every
// 0.5 ms adds less delay than the keyboard's own line, and far less than a retrace period.
inline constexpr Nanos kPumpInterval{500'000};

class PacerHost {
 public:
  virtual ~PacerHost() = default;
  // The front end's monotonic clock.
  virtual Nanos now() = 0;
  // Blocks until now() >= `until`, never spinning, and passes every key event that arrives
  // meanwhile to Pacer::input. With `wake_on_input` (the program at rest), returns as soon as it
  // has passed bytes; it may also sleep on past `until` until then, once it has shown the
  // machine's frame as it stands, since a retrace alone changes nothing a resting program sees.
  virtual void sleep_until(Nanos until, bool wake_on_input) = 0;
  // Passes the key events that have arrived to Pacer::input, without blocking. Called only while
  // the program runs, after its first read since a wait: what it passes comes in mid-pass.
  virtual void poll_input() = 0;
  // Retrace `n`, which began at `begun`, is to be seen now: show the machine's frame as it
  // stands.
  virtual void present(const hw::Pc& pc, std::uint64_t n, Nanos begun) = 0;
  // Retrace `n` passed while the program was busy (noticed at `begun`); the screen stays.
  virtual void skipped(std::uint64_t n, Nanos begun) {
    (void)n;
    (void)begun;
  }
  // `byte` is now the keyboard port's latest byte.
  virtual void handed_over(std::uint8_t byte) { (void)byte; }
  // The program has now lost `total` retraces to the clock since start(): retraces that began
  // while it was busy rather than waiting or at rest, and all but the last of those that passed
  // while a sleep overran. A simulated machine, which is never late, counts the clock's retrace
  // n as n - total from here on, so a session logged this way replays frame for frame.
  virtual void retraces_lost(std::uint64_t total) { (void)total; }
};

class Pacer final : public hw::Frontend {
 public:
  explicit Pacer(PacerHost& host)
      : host_(host), port_([this](std::uint8_t b) { host_.handed_over(b); }) {}

  // Retrace 0 begins now; call it right before the program starts. Called again (from a host's
  // sleep), the count begins anew from now.
  void start();
  // The bytes of one key event (or of every key released at once), in the order sent.
  void input(std::span<const std::uint8_t> bytes);
  // The keyboard port's byte as the program reads it now.
  std::uint8_t latest() const { return port_.latest(); }

  void wait_retrace(const hw::Pc& pc) override;
  std::uint8_t read_keyboard_port(const hw::Pc& pc) override;

 private:
  Nanos deadline(std::uint64_t n) const;
  void catch_up(Nanos now);
  void present_pending();

  PacerHost& host_;
  const hw::Pc* pc_ = nullptr;    // the machine, known from its first call
  bool asleep_ = false;           // in a sleep of a wait or of the rest, or just woken from it
  bool read_since_wait_ = false;  // the program has read the port since its last wait
  bool resting_ = false;          // in a sleep of the rest, or just woken from it
  std::uint64_t lost_ = 0;        // retraces lost to the clock (PacerHost::retraces_lost)
  Nanos origin_{0};
  Nanos last_pump_{0};
  std::uint64_t next_ = 1;                // the first retrace not yet begun
  std::optional<std::uint64_t> pending_;  // begun, its frame not yet presented
  Nanos pending_begun_{0};
  Nanos next_deadline_ = Nanos::max();
  KeyboardPort port_;
};

}  // namespace vgazine::frontend
