// The PC keyboard as the window sees it: each SDL scancode names its key of the shared table
// (frontends/common/keys.hpp), some keys the window keeps for itself, and the keys held down.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "frontends/common/keyboard.hpp"
#include "frontends/common/keys.hpp"

namespace vgazine::desktop {

using frontend::ScanBytes;
// The key of the PC keyboard at the place of `key`; none for a scancode the table lacks.
std::optional<frontend::PcKey> pc_key(SDL_Scancode key);
ScanBytes scan_bytes(SDL_Scancode key, bool pressed);

// Keys the window keeps for itself; they never reach the keyboard port.
enum class HostAction { none, toggle_fullscreen, save_frame };
HostAction host_action(SDL_Scancode key, bool alt_held);

// The keyboard: the last byte it sent (the port shows it once the pacing has handed over the
// bytes before it), the keys whose make code went out and whose break code has not, and the
// host keys pressed (whose release is swallowed too).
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
  void note_latest(const std::vector<std::uint8_t>& bytes);

  std::uint8_t latest_ = frontend::kPowerOnKeyboardByte;
  frontend::HeldKeys held_;
  std::vector<SDL_Scancode> host_held_;
};

}  // namespace vgazine::desktop
