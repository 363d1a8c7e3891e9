// The virtual PC's operations.
#include "hw/pc.hpp"

#include <numeric>

namespace vgazine::hw {

// Carries out the machine's operations by changing Pc's own state and reporting to the front end
// through note. State changes come before their report, so a callback that looks at the Pc finds
// the new mode, palette, mask or return code. Mode and palette changes also step frame_version_
// first. Waiting and keyboard reads hold no state here and go straight to the front end.
const char* event_name(Event e) {
  switch (e) {
    case Event::pic_read:
      return "pic_read";
    case Event::pic_write:
      return "pic_write";
    case Event::mode:
      return "mode";
    case Event::palette:
      return "palette";
    case Event::exit:
      return "exit";
  }
  return "?";
}

Pc::Pc(Frontend& frontend, std::uint8_t power_on_pic_mask)
    : frontend_(frontend), pic_mask_(power_on_pic_mask) {}

void Pc::set_video_mode(std::uint8_t mode) {
  mode_ = mode;
  // Bit 7 of the mode number is clear, so the BIOS clears display memory.
  if ((mode & 0x80) == 0) vram_.fill(0);
  ++frame_version_;
  frontend_.note(*this, Event::mode, mode);
}

void Pc::dac_write_index(std::uint8_t index) {
  dac_cursor_ = index * 3u;
}

void Pc::dac_write_data(std::uint8_t value) {
  // The DAC keeps the low 6 bits of each level; after entry 255 its index wraps to 0.
  dac_[dac_cursor_] = value & 63;
  // Blue of entry 255 is byte 767, so the next write lands on byte 0.
  dac_cursor_ = (dac_cursor_ + 1) % 768;
}

void Pc::load_palette(std::span<const std::uint8_t, 768> palette) {
  dac_write_index(0);
  for (std::uint8_t v : palette) dac_write_data(v);
  ++frame_version_;
  // The reported value sums the levels as passed in, before the DAC's 6-bit masking.
  frontend_.note(*this, Event::palette, std::accumulate(palette.begin(), palette.end(), 0u));
}

void Pc::wait_retrace() {
  frontend_.wait_retrace(*this);
}

void Pc::wait_retraces(std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) wait_retrace();
}

std::uint8_t Pc::latest_scan_code() {
  return frontend_.read_keyboard_port(*this);
}

std::uint8_t Pc::mask_keyboard_irq() {
  const std::uint8_t mask = pic_mask_;
  frontend_.note(*this, Event::pic_read, mask);
  // From 0xB8 this gives 0xBA, while the caller gets 0xB8 back.
  pic_mask_ = mask | 0x02;  // IRQ 1, the keyboard
  frontend_.note(*this, Event::pic_write, pic_mask_);
  return mask;
}

void Pc::restore_irq_mask(std::uint8_t saved) {
  pic_mask_ = saved;
  frontend_.note(*this, Event::pic_write, pic_mask_);
}

void Pc::exit_to_dos(std::uint8_t code) {
  // Stored before the throw, so whoever catches ProgramExit can read it.
  return_code_ = code;
  frontend_.note(*this, Event::exit, code);
  throw ProgramExit{};
}

}  // namespace vgazine::hw
