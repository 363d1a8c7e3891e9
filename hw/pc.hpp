// The virtual PC: display memory, the VGA colour table, the video mode, the retrace clock, the
// keyboard controller's latest byte, the first interrupt controller's mask register and the
// program's return code. The program reaches the machine only through the operations of Pc.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vgazine::hw {

inline constexpr std::uint8_t kModeText = 0x03;
inline constexpr std::uint8_t kModeVga = 0x13;
// The first interrupt controller's mask as DOS leaves it: 0xB8 masks IRQ 3, 4, 5 and 7 (the
// serial ports, the second parallel port or sound card, the printer port) and leaves the timer
// (0), the keyboard (1), the cascade from the second controller (2) and the floppy (6) enabled.
inline constexpr std::uint8_t kPowerOnPicMask = 0xB8;

// Scan code set 1 make codes of the four keys the reader acts on.
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kDown = 0x50;

class Pc;

// What the machine reports to its front end besides frames, in the order it happens.
enum class Event { pic_read, pic_write, mode, palette, exit };
const char* event_name(Event e);

// A front end gives the machine its notion of time and its input, and sees every frame.
// The simulator drives it by virtual time; the desktop and browser by a real clock.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Returns when the next vertical retrace has begun (also when called during a retrace).
  // The frame of that retrace is the machine's state as it stands on the call.
  virtual void wait_retrace(const Pc& pc) = 0;
  // One read of the keyboard controller's data port: the latest byte delivered, now.
  virtual std::uint8_t read_keyboard_port(const Pc& pc) = 0;
  virtual void note(const Pc& pc, Event event, unsigned value) {
    (void)pc;
    (void)event;
    (void)value;
  }
};

// Thrown by exit_to_dos: the program has ended; Pc::return_code() holds its code.
struct ProgramExit {};

class Pc {
 public:
  explicit Pc(Frontend& frontend, std::uint8_t power_on_pic_mask = kPowerOnPicMask);

  // The hardware layer's operations.
  void set_video_mode(std::uint8_t mode);
  void load_palette(std::span<const std::uint8_t, 768> palette);
  void wait_retrace();
  void wait_retraces(std::uint16_t count);
  std::uint8_t latest_scan_code();
  // Masks IRQ 1, the keyboard, and gives the mask found, for the program to keep (in
  // saved_pic_mask) and hand back to restore_irq_mask at its end.
  std::uint8_t mask_keyboard_irq();
  void restore_irq_mask(std::uint8_t saved);
  [[noreturn]] void exit_to_dos(std::uint8_t code);

  // Display memory at segment 0xA000 as the drawing code writes it.
  std::span<std::uint8_t, 64'000> frame_buffer() {
    ++frame_version_;
    return vram_;
  }

  // The machine's state, for front ends.
  std::span<const std::uint8_t, 64'000> vram() const { return vram_; }
  std::span<const std::uint8_t, 768> dac() const { return dac_; }
  std::uint8_t mode() const { return mode_; }
  std::uint8_t pic_mask() const { return pic_mask_; }
  std::uint8_t return_code() const { return return_code_; }
  // Changes whenever the display memory, the colour table or the mode may have changed: a front
  // end that remembers the value it last saw need not compare frames while it stays the same.
  // Reading it changes nothing, so any number of front-end parts can each keep their own.
  std::uint64_t frame_version() const { return frame_version_; }

 private:
  // Port-level pieces the operations are made of.
  void dac_write_index(std::uint8_t index);
  void dac_write_data(std::uint8_t value);

  Frontend& frontend_;
  std::array<std::uint8_t, 64'000> vram_{};
  std::array<std::uint8_t, 768> dac_{};
  unsigned dac_cursor_ = 0;  // entry * 3 + component of the next data write
  std::uint8_t mode_ = kModeText;
  std::uint8_t pic_mask_;
  std::uint8_t return_code_ = 0;
  std::uint64_t frame_version_ = 0;
};

}  // namespace vgazine::hw
