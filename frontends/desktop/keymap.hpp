// The PC keyboard as the reader's machine sees it: physical keys (SDL scancodes) as scan code
// set 1 bytes, and the keys held down.
#pragma once

#include <SDL_scancode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frontends/common/keyboard.hpp"

namespace vgazine::desktop {

// The bytes one key sends: its make code on press, make + 0x80 on release, 0xE0 ahead of the
// extended keys. Pause sends six bytes on press and none on release; Print Screen four each way.
struct ScanBytes {
  std::array<std::uint8_t, 6> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
};
ScanBytes scan_bytes(SDL_Scancode key, bool pressed);

// Keys the window keeps for itself; they never reach the keyboard port.
enum class HostAction { none, toggle_fullscreen, save_frame };
HostAction host_action(SDL_Scancode key, bool alt_held);

// The keyboard: the last byte it sent (the port shows it once the pacing has handed over the
// bytes before it), the keys whose make code went out and
// whose break code has not, and the host keys pressed (whose release is swallowed too).
class KeyPort {
 public:
  struct Result {
    HostAction action = HostAction::none;
    std::vector<std::uint8_t> bytes;  // delivered, in order
  };
  // One key event. Host repeat events change nothing.
  Result key(SDL_Scancode key, bool pressed, bool repeat, bool alt_held);
  // The window lost the focus: every held key is released, in the order they were pressed.
  std::vector<std::uint8_t> release_all();
  std::uint8_t latest() const { return latest_; }

 private:
  void deliver(const ScanBytes& s, std::vector<std::uint8_t>& out);

  std::uint8_t latest_ = frontend::kPowerOnKeyboardByte;
  std::vector<SDL_Scancode> held_;
  std::vector<SDL_Scancode> host_held_;
};

}  // namespace vgazine::desktop
