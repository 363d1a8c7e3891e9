// Scan code set 1 for the whole PC keyboard (101/102 keys, the Windows keys and the Japanese
// keys of a 106-key board), by the KeyboardEvent.code name of each physical key.
#include "frontends/web/keymap.hpp"

#include <algorithm>
#include <initializer_list>

namespace vgazine::web {
namespace {

enum class Kind : std::uint8_t { plain, extended, print_screen, pause };

struct Key {
  std::string_view code;
  Kind kind;
  std::uint8_t make;
};

constexpr Key kKeys[] = {
    {"Escape", Kind::plain, 0x01},
    {"Digit1", Kind::plain, 0x02},
    {"Digit2", Kind::plain, 0x03},
    {"Digit3", Kind::plain, 0x04},
    {"Digit4", Kind::plain, 0x05},
    {"Digit5", Kind::plain, 0x06},
    {"Digit6", Kind::plain, 0x07},
    {"Digit7", Kind::plain, 0x08},
    {"Digit8", Kind::plain, 0x09},
    {"Digit9", Kind::plain, 0x0A},
    {"Digit0", Kind::plain, 0x0B},
    {"Minus", Kind::plain, 0x0C},
    {"Equal", Kind::plain, 0x0D},
    {"Backspace", Kind::plain, 0x0E},
    {"Tab", Kind::plain, 0x0F},
    {"KeyQ", Kind::plain, 0x10},
    {"KeyW", Kind::plain, 0x11},
    {"KeyE", Kind::plain, 0x12},
    {"KeyR", Kind::plain, 0x13},
    {"KeyT", Kind::plain, 0x14},
    {"KeyY", Kind::plain, 0x15},
    {"KeyU", Kind::plain, 0x16},
    {"KeyI", Kind::plain, 0x17},
    {"KeyO", Kind::plain, 0x18},
    {"KeyP", Kind::plain, 0x19},
    {"BracketLeft", Kind::plain, 0x1A},
    {"BracketRight", Kind::plain, 0x1B},
    {"Enter", Kind::plain, 0x1C},
    {"ControlLeft", Kind::plain, 0x1D},
    {"KeyA", Kind::plain, 0x1E},
    {"KeyS", Kind::plain, 0x1F},
    {"KeyD", Kind::plain, 0x20},
    {"KeyF", Kind::plain, 0x21},
    {"KeyG", Kind::plain, 0x22},
    {"KeyH", Kind::plain, 0x23},
    {"KeyJ", Kind::plain, 0x24},
    {"KeyK", Kind::plain, 0x25},
    {"KeyL", Kind::plain, 0x26},
    {"Semicolon", Kind::plain, 0x27},
    {"Quote", Kind::plain, 0x28},
    {"Backquote", Kind::plain, 0x29},
    {"ShiftLeft", Kind::plain, 0x2A},
    {"Backslash", Kind::plain, 0x2B},  // also the # key of an ISO board
    {"KeyZ", Kind::plain, 0x2C},
    {"KeyX", Kind::plain, 0x2D},
    {"KeyC", Kind::plain, 0x2E},
    {"KeyV", Kind::plain, 0x2F},
    {"KeyB", Kind::plain, 0x30},
    {"KeyN", Kind::plain, 0x31},
    {"KeyM", Kind::plain, 0x32},
    {"Comma", Kind::plain, 0x33},
    {"Period", Kind::plain, 0x34},
    {"Slash", Kind::plain, 0x35},
    {"ShiftRight", Kind::plain, 0x36},
    {"NumpadMultiply", Kind::plain, 0x37},
    {"AltLeft", Kind::plain, 0x38},
    {"Space", Kind::plain, 0x39},
    {"CapsLock", Kind::plain, 0x3A},
    {"F1", Kind::plain, 0x3B},
    {"F2", Kind::plain, 0x3C},
    {"F3", Kind::plain, 0x3D},
    {"F4", Kind::plain, 0x3E},
    {"F5", Kind::plain, 0x3F},
    {"F6", Kind::plain, 0x40},
    {"F7", Kind::plain, 0x41},
    {"F8", Kind::plain, 0x42},
    {"F9", Kind::plain, 0x43},
    {"F10", Kind::plain, 0x44},
    {"NumLock", Kind::plain, 0x45},
    {"ScrollLock", Kind::plain, 0x46},
    // The keypad sends the same codes whatever Num Lock says.
    {"Numpad7", Kind::plain, 0x47},
    {"Numpad8", Kind::plain, 0x48},
    {"Numpad9", Kind::plain, 0x49},
    {"NumpadSubtract", Kind::plain, 0x4A},
    {"Numpad4", Kind::plain, 0x4B},
    {"Numpad5", Kind::plain, 0x4C},
    {"Numpad6", Kind::plain, 0x4D},
    {"NumpadAdd", Kind::plain, 0x4E},
    {"Numpad1", Kind::plain, 0x4F},
    {"Numpad2", Kind::plain, 0x50},
    {"Numpad3", Kind::plain, 0x51},
    {"Numpad0", Kind::plain, 0x52},
    {"NumpadDecimal", Kind::plain, 0x53},
    {"IntlBackslash", Kind::plain, 0x56},
    {"F11", Kind::plain, 0x57},
    {"F12", Kind::plain, 0x58},
    {"KanaMode", Kind::plain, 0x70},  // katakana/hiragana
    {"IntlRo", Kind::plain, 0x73},
    {"Convert", Kind::plain, 0x79},     // henkan
    {"NonConvert", Kind::plain, 0x7B},  // muhenkan
    {"IntlYen", Kind::plain, 0x7D},

    {"NumpadEnter", Kind::extended, 0x1C},
    {"ControlRight", Kind::extended, 0x1D},
    {"NumpadDivide", Kind::extended, 0x35},
    {"AltRight", Kind::extended, 0x38},
    {"Home", Kind::extended, 0x47},
    {"ArrowUp", Kind::extended, 0x48},
    {"PageUp", Kind::extended, 0x49},
    {"ArrowLeft", Kind::extended, 0x4B},
    {"ArrowRight", Kind::extended, 0x4D},
    {"End", Kind::extended, 0x4F},
    {"ArrowDown", Kind::extended, 0x50},
    {"PageDown", Kind::extended, 0x51},
    {"Insert", Kind::extended, 0x52},
    {"Delete", Kind::extended, 0x53},
    {"MetaLeft", Kind::extended, 0x5B},
    {"MetaRight", Kind::extended, 0x5C},
    {"ContextMenu", Kind::extended, 0x5D},
    {"Power", Kind::extended, 0x5E},
    {"Sleep", Kind::extended, 0x5F},
    {"PrintScreen", Kind::print_screen, 0x37},
    {"Pause", Kind::pause, 0x45},
};

ScanBytes bytes_of(std::initializer_list<std::uint8_t> list) {
  ScanBytes s;
  for (std::uint8_t b : list) s.bytes[s.size++] = b;
  return s;
}

const Key* find_key(std::string_view code) {
  // Browsers before the Meta names called the Windows keys OSLeft and OSRight.
  if (code == "OSLeft") code = "MetaLeft";
  if (code == "OSRight") code = "MetaRight";
  for (const Key& k : kKeys) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

}  // namespace

ScanBytes scan_bytes(std::string_view code, bool pressed) {
  const Key* k = find_key(code);
  if (!k) return {};
  const std::uint8_t byte = pressed ? k->make : static_cast<std::uint8_t>(k->make | 0x80);
  switch (k->kind) {
    case Kind::plain:
      return bytes_of({byte});
    case Kind::extended:
      return bytes_of({0xE0, byte});
    case Kind::print_screen:
      return pressed ? bytes_of({0xE0, 0x2A, 0xE0, 0x37}) : bytes_of({0xE0, 0xB7, 0xE0, 0xAA});
    case Kind::pause:
      return pressed ? bytes_of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : ScanBytes{};
  }
  return {};
}

std::vector<std::string_view> known_codes() {
  std::vector<std::string_view> codes;
  for (const Key& k : kKeys) codes.push_back(k.code);
  return codes;
}

std::vector<std::uint8_t> HeldKeys::key(std::string_view code, bool pressed, bool repeat) {
  std::vector<std::uint8_t> out;
  if (repeat) return out;
  const auto held = std::find(held_.begin(), held_.end(), code);
  if (pressed) {
    if (held != held_.end()) return out;
    const ScanBytes make = scan_bytes(code, true);
    if (make.size == 0) return out;
    out.assign(make.span().begin(), make.span().end());
    held_.emplace_back(code);
  } else if (held != held_.end()) {
    held_.erase(held);
    const ScanBytes brk = scan_bytes(code, false);
    out.assign(brk.span().begin(), brk.span().end());
  }
  return out;
}

std::vector<std::uint8_t> HeldKeys::release_all() {
  std::vector<std::uint8_t> out;
  for (const std::string& code : held_) {
    const ScanBytes brk = scan_bytes(code, false);
    out.insert(out.end(), brk.span().begin(), brk.span().end());
  }
  held_.clear();
  return out;
}

}  // namespace vgazine::web
