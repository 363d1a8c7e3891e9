// The PC keyboard of the reader's machine, the one table every front end names its keys by:
// each physical key of a 101/102-key board (with the Windows keys and the Japanese keys of a
// 106-key board) by its KeyboardEvent.code name, which follows the key's place rather than its
// label, and the scan code set 1 bytes it sends. A front end maps its own key names onto these
// (the desktop its SDL scancodes, the browser uses them as they are) and keeps the keys held
// down in HeldKeys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vgazine::frontend {

// The bytes one key sends: its make code on press, make + 0x80 on release, 0xE0 ahead of the
// extended keys. Pause sends six bytes on press and none on release; Print Screen four each way.
struct ScanBytes {
  std::array<std::uint8_t, 6> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
};

namespace keys {

enum class Kind : std::uint8_t { plain, extended, print_screen, pause };

struct Key {
  std::string_view code;
  Kind kind;
  std::uint8_t make;
};

inline constexpr Key kKeys[] = {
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

}  // namespace keys

// A key of the table, by its place in it.
enum class PcKey : std::uint8_t {};

// The key named `code` (KeyboardEvent.code; the older names OSLeft and OSRight of the Windows
// keys too), or nothing when the table has no such key.
constexpr std::optional<PcKey> key_named(std::string_view code) {
  if (code == "OSLeft") code = "MetaLeft";
  if (code == "OSRight") code = "MetaRight";
  for (std::size_t i = 0; i < std::size(keys::kKeys); ++i) {
    if (keys::kKeys[i].code == code) return static_cast<PcKey>(i);
  }
  return std::nullopt;
}

// The key named `code`, which must be in the table: a name it lacks does not compile where the
// call is evaluated at compile time.
consteval PcKey key(std::string_view code) {
  const auto k = key_named(code);
  if (!k) throw "no key of this name in the PC keyboard's table";
  return *k;
}

std::string_view key_code(PcKey key);
ScanBytes scan_bytes(PcKey key, bool pressed);
// Every key's name, in the table's order.
std::vector<std::string_view> key_codes();

// The keys whose make code went out and whose break code has not.
class HeldKeys {
 public:
  // One key event: the bytes to deliver, in order. Host auto-repeat and a second press of a key
  // already down deliver nothing, and so does the release of a key not held.
  std::vector<std::uint8_t> key(PcKey key, bool pressed, bool repeat);
  // Focus lost or the page hidden: every held key is released, in the order they were pressed.
  std::vector<std::uint8_t> release_all();
  bool any_held() const { return !held_.empty(); }
  bool held(PcKey key) const;

 private:
  std::vector<PcKey> held_;
};

}  // namespace vgazine::frontend
