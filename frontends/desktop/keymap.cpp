// The SDL scancodes, each naming its key of the PC keyboard's table; the keys the window keeps.
#include "frontends/desktop/keymap.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace vgazine::desktop {
namespace {

// SDL's scancodes follow the keys' places (USB usages), as the table's names do.
constexpr std::pair<SDL_Scancode, frontend::PcKey> kNames[] = {
    {SDL_SCANCODE_ESCAPE, frontend::key("Escape")},
    {SDL_SCANCODE_1, frontend::key("Digit1")},
    {SDL_SCANCODE_2, frontend::key("Digit2")},
    {SDL_SCANCODE_3, frontend::key("Digit3")},
    {SDL_SCANCODE_4, frontend::key("Digit4")},
    {SDL_SCANCODE_5, frontend::key("Digit5")},
    {SDL_SCANCODE_6, frontend::key("Digit6")},
    {SDL_SCANCODE_7, frontend::key("Digit7")},
    {SDL_SCANCODE_8, frontend::key("Digit8")},
    {SDL_SCANCODE_9, frontend::key("Digit9")},
    {SDL_SCANCODE_0, frontend::key("Digit0")},
    {SDL_SCANCODE_MINUS, frontend::key("Minus")},
    {SDL_SCANCODE_EQUALS, frontend::key("Equal")},
    {SDL_SCANCODE_BACKSPACE, frontend::key("Backspace")},
    {SDL_SCANCODE_TAB, frontend::key("Tab")},
    {SDL_SCANCODE_Q, frontend::key("KeyQ")},
    {SDL_SCANCODE_W, frontend::key("KeyW")},
    {SDL_SCANCODE_E, frontend::key("KeyE")},
    {SDL_SCANCODE_R, frontend::key("KeyR")},
    {SDL_SCANCODE_T, frontend::key("KeyT")},
    {SDL_SCANCODE_Y, frontend::key("KeyY")},
    {SDL_SCANCODE_U, frontend::key("KeyU")},
    {SDL_SCANCODE_I, frontend::key("KeyI")},
    {SDL_SCANCODE_O, frontend::key("KeyO")},
    {SDL_SCANCODE_P, frontend::key("KeyP")},
    {SDL_SCANCODE_LEFTBRACKET, frontend::key("BracketLeft")},
    {SDL_SCANCODE_RIGHTBRACKET, frontend::key("BracketRight")},
    {SDL_SCANCODE_RETURN, frontend::key("Enter")},
    {SDL_SCANCODE_LCTRL, frontend::key("ControlLeft")},
    {SDL_SCANCODE_A, frontend::key("KeyA")},
    {SDL_SCANCODE_S, frontend::key("KeyS")},
    {SDL_SCANCODE_D, frontend::key("KeyD")},
    {SDL_SCANCODE_F, frontend::key("KeyF")},
    {SDL_SCANCODE_G, frontend::key("KeyG")},
    {SDL_SCANCODE_H, frontend::key("KeyH")},
    {SDL_SCANCODE_J, frontend::key("KeyJ")},
    {SDL_SCANCODE_K, frontend::key("KeyK")},
    {SDL_SCANCODE_L, frontend::key("KeyL")},
    {SDL_SCANCODE_SEMICOLON, frontend::key("Semicolon")},
    {SDL_SCANCODE_APOSTROPHE, frontend::key("Quote")},
    {SDL_SCANCODE_GRAVE, frontend::key("Backquote")},
    {SDL_SCANCODE_LSHIFT, frontend::key("ShiftLeft")},
    {SDL_SCANCODE_BACKSLASH, frontend::key("Backslash")},
    {SDL_SCANCODE_NONUSHASH, frontend::key("Backslash")},  // the same place on an ISO board
    {SDL_SCANCODE_Z, frontend::key("KeyZ")},
    {SDL_SCANCODE_X, frontend::key("KeyX")},
    {SDL_SCANCODE_C, frontend::key("KeyC")},
    {SDL_SCANCODE_V, frontend::key("KeyV")},
    {SDL_SCANCODE_B, frontend::key("KeyB")},
    {SDL_SCANCODE_N, frontend::key("KeyN")},
    {SDL_SCANCODE_M, frontend::key("KeyM")},
    {SDL_SCANCODE_COMMA, frontend::key("Comma")},
    {SDL_SCANCODE_PERIOD, frontend::key("Period")},
    {SDL_SCANCODE_SLASH, frontend::key("Slash")},
    {SDL_SCANCODE_RSHIFT, frontend::key("ShiftRight")},
    {SDL_SCANCODE_KP_MULTIPLY, frontend::key("NumpadMultiply")},
    {SDL_SCANCODE_LALT, frontend::key("AltLeft")},
    {SDL_SCANCODE_SPACE, frontend::key("Space")},
    {SDL_SCANCODE_CAPSLOCK, frontend::key("CapsLock")},
    {SDL_SCANCODE_F1, frontend::key("F1")},
    {SDL_SCANCODE_F2, frontend::key("F2")},
    {SDL_SCANCODE_F3, frontend::key("F3")},
    {SDL_SCANCODE_F4, frontend::key("F4")},
    {SDL_SCANCODE_F5, frontend::key("F5")},
    {SDL_SCANCODE_F6, frontend::key("F6")},
    {SDL_SCANCODE_F7, frontend::key("F7")},
    {SDL_SCANCODE_F8, frontend::key("F8")},
    {SDL_SCANCODE_F9, frontend::key("F9")},
    {SDL_SCANCODE_F10, frontend::key("F10")},
    {SDL_SCANCODE_NUMLOCKCLEAR, frontend::key("NumLock")},
    {SDL_SCANCODE_SCROLLLOCK, frontend::key("ScrollLock")},
    {SDL_SCANCODE_KP_7, frontend::key("Numpad7")},
    {SDL_SCANCODE_KP_8, frontend::key("Numpad8")},
    {SDL_SCANCODE_KP_9, frontend::key("Numpad9")},
    {SDL_SCANCODE_KP_MINUS, frontend::key("NumpadSubtract")},
    {SDL_SCANCODE_KP_4, frontend::key("Numpad4")},
    {SDL_SCANCODE_KP_5, frontend::key("Numpad5")},
    {SDL_SCANCODE_KP_6, frontend::key("Numpad6")},
    {SDL_SCANCODE_KP_PLUS, frontend::key("NumpadAdd")},
    {SDL_SCANCODE_KP_1, frontend::key("Numpad1")},
    {SDL_SCANCODE_KP_2, frontend::key("Numpad2")},
    {SDL_SCANCODE_KP_3, frontend::key("Numpad3")},
    {SDL_SCANCODE_KP_0, frontend::key("Numpad0")},
    {SDL_SCANCODE_KP_PERIOD, frontend::key("NumpadDecimal")},
    {SDL_SCANCODE_NONUSBACKSLASH, frontend::key("IntlBackslash")},
    {SDL_SCANCODE_F11, frontend::key("F11")},
    {SDL_SCANCODE_F12, frontend::key("F12")},
    {SDL_SCANCODE_INTERNATIONAL2, frontend::key("KanaMode")},
    {SDL_SCANCODE_INTERNATIONAL1, frontend::key("IntlRo")},
    {SDL_SCANCODE_INTERNATIONAL4, frontend::key("Convert")},
    {SDL_SCANCODE_INTERNATIONAL5, frontend::key("NonConvert")},
    {SDL_SCANCODE_INTERNATIONAL3, frontend::key("IntlYen")},
    {SDL_SCANCODE_KP_ENTER, frontend::key("NumpadEnter")},
    {SDL_SCANCODE_RCTRL, frontend::key("ControlRight")},
    {SDL_SCANCODE_KP_DIVIDE, frontend::key("NumpadDivide")},
    {SDL_SCANCODE_RALT, frontend::key("AltRight")},
    {SDL_SCANCODE_HOME, frontend::key("Home")},
    {SDL_SCANCODE_UP, frontend::key("ArrowUp")},
    {SDL_SCANCODE_PAGEUP, frontend::key("PageUp")},
    {SDL_SCANCODE_LEFT, frontend::key("ArrowLeft")},
    {SDL_SCANCODE_RIGHT, frontend::key("ArrowRight")},
    {SDL_SCANCODE_END, frontend::key("End")},
    {SDL_SCANCODE_DOWN, frontend::key("ArrowDown")},
    {SDL_SCANCODE_PAGEDOWN, frontend::key("PageDown")},
    {SDL_SCANCODE_INSERT, frontend::key("Insert")},
    {SDL_SCANCODE_DELETE, frontend::key("Delete")},
    {SDL_SCANCODE_LGUI, frontend::key("MetaLeft")},
    {SDL_SCANCODE_RGUI, frontend::key("MetaRight")},
    {SDL_SCANCODE_APPLICATION, frontend::key("ContextMenu")},
    {SDL_SCANCODE_POWER, frontend::key("Power")},
    {SDL_SCANCODE_SLEEP, frontend::key("Sleep")},
    {SDL_SCANCODE_PRINTSCREEN, frontend::key("PrintScreen")},
    {SDL_SCANCODE_PAUSE, frontend::key("Pause")},
};

using Table = std::array<std::optional<frontend::PcKey>, SDL_NUM_SCANCODES>;

constexpr Table make_table() {
  Table t{};
  for (const auto& [scancode, key] : kNames) t[scancode] = key;
  return t;
}

constexpr Table kTable = make_table();

}  // namespace

std::optional<frontend::PcKey> pc_key(SDL_Scancode key) {
  if (key < 0 || key >= SDL_NUM_SCANCODES) return std::nullopt;
  return kTable[key];
}

ScanBytes scan_bytes(SDL_Scancode key, bool pressed) {
  const auto k = pc_key(key);
  return k ? frontend::scan_bytes(*k, pressed) : ScanBytes{};
}

HostAction host_action(SDL_Scancode key, bool alt_held) {
  if (key == SDL_SCANCODE_F11) return HostAction::toggle_fullscreen;
  if (key == SDL_SCANCODE_RETURN && alt_held) return HostAction::toggle_fullscreen;
  if (key == SDL_SCANCODE_F12) return HostAction::save_frame;
  return HostAction::none;
}

void KeyPort::note_latest(const std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty()) latest_ = bytes.back();
}

KeyPort::Result KeyPort::key(SDL_Scancode key, bool pressed, bool repeat, bool alt_held) {
  Result r;
  if (repeat) return r;
  const auto host = std::ranges::find(host_held_, key);
  if (pressed) {
    if (host != host_held_.end()) return r;  // already down
    const auto k = pc_key(key);
    if (k && held_.held(*k)) return r;
    r.action = host_action(key, alt_held);
    if (r.action != HostAction::none) {
      host_held_.push_back(key);
      return r;
    }
    if (!k) return r;
    r.bytes = held_.key(*k, true, false);
  } else if (host != host_held_.end()) {
    host_held_.erase(host);
  } else if (const auto k = pc_key(key)) {
    r.bytes = held_.key(*k, false, false);
  }
  note_latest(r.bytes);
  return r;
}

std::vector<std::uint8_t> KeyPort::release_all() {
  auto out = held_.release_all();
  host_held_.clear();
  note_latest(out);
  return out;
}

}  // namespace vgazine::desktop
