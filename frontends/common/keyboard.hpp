// The keyboard port as every front end gives it to the program: the byte it holds at power-on,
// how many reads tell that the program is polling at rest, and how bytes that come together
// reach it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

namespace vgazine::frontend {

// The keyboard controller's byte when the program starts: 0x9C, the break code of Enter
// (0x1C + 0x80). The reader is started from the DOS prompt by a command line ended with Enter,
// whose release is the last byte the keyboard sent before the program's first read. It matches
// none of the four keys, so the program starts at rest.
inline constexpr std::uint8_t kPowerOnKeyboardByte = 0x9C;

// After this many reads of the keyboard port with no retrace wait between them the program is
// polling at rest. A pass of the menu reads the port four times (Down, Up, Space, Esc) and a
// pass of the viewer three times (Down, Up, Esc), so 1,000 reads are at least 250 whole passes:
// every decision the program makes has seen the byte, and as long as it stays, nothing the
// program does depends on time. A front end may then hold the program until the next key or
// retrace (the simulator moves its clock on, a window sleeps), and only then hands over the next
// byte of keys that came together. Fewer than four reads could cut a pass short; many more only
// spin longer.
inline constexpr int kIdleReads = 1'000;

// The keyboard controller's data port: the latest byte, and the bytes that wait to follow it.
// A byte that reaches the port while the program polls stays the latest for a run of kIdleReads
// reads before the next byte of the same batch follows, so that a press and its release that
// come together are both seen, as a PC polling port 0x60 sees them (its keyboard takes about a
// millisecond a byte). While the program waits for a retrace it reads nothing: bytes go through
// as they come, and a key pressed and released within a move is lost, as on the PC.
class KeyboardPort {
 public:
  // Told each byte as it becomes the latest.
  explicit KeyboardPort(std::function<void(std::uint8_t)> on_latest = {})
      : on_latest_(std::move(on_latest)) {}

  // Bytes the keyboard sent together (one key event, or every key released at once), in order.
  void arrive(std::span<const std::uint8_t> bytes);
  // One read by the program; the next byte of a batch comes with it once its turn has come.
  std::uint8_t read();
  // The program waits for a retrace: what is held back goes through, and so does what arrives
  // until end_wait().
  void begin_wait();
  void end_wait();

  std::uint8_t latest() const { return latest_; }
  // The program has read the latest byte kIdleReads times since its last wait or since the byte
  // came, and no byte waits to follow: it polls at rest, and nothing it does depends on time
  // until the next byte.
  bool at_rest() const { return had_run() && queue_.empty(); }

 private:
  bool had_run() const { return reads_ >= kIdleReads; }
  bool holding() const { return fresh_ && !had_run(); }
  void hand_over();

  std::function<void(std::uint8_t)> on_latest_;
  std::uint8_t latest_ = kPowerOnKeyboardByte;
  std::deque<std::uint8_t> queue_;  // arrived, not yet the latest
  int reads_ = 0;                   // since the last wait or the last byte handed over
  bool waiting_ = false;
  bool fresh_ = false;  // the latest byte came while the program polled
};

}  // namespace vgazine::frontend
