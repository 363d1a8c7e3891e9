// The page's keyboard table is the desktop's: every KeyboardEvent.code sends what the same
// physical key sends in the SDL window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "frontends/desktop/keymap.hpp"
#include "frontends/web/keymap.hpp"

namespace vgazine {
namespace {

// Each physical key by its two names, the browser's and SDL's.
constexpr std::pair<std::string_view, SDL_Scancode> kSameKey[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyW", SDL_SCANCODE_W},
    {"KeyE", SDL_SCANCODE_E},
    {"KeyR", SDL_SCANCODE_R},
    {"KeyT", SDL_SCANCODE_T},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyU", SDL_SCANCODE_U},
    {"KeyI", SDL_SCANCODE_I},
    {"KeyO", SDL_SCANCODE_O},
    {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyS", SDL_SCANCODE_S},
    {"KeyD", SDL_SCANCODE_D},
    {"KeyF", SDL_SCANCODE_F},
    {"KeyG", SDL_SCANCODE_G},
    {"KeyH", SDL_SCANCODE_H},
    {"KeyJ", SDL_SCANCODE_J},
    {"KeyK", SDL_SCANCODE_K},
    {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z},
    {"KeyX", SDL_SCANCODE_X},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyV", SDL_SCANCODE_V},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyN", SDL_SCANCODE_N},
    {"KeyM", SDL_SCANCODE_M},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"KanaMode", SDL_SCANCODE_INTERNATIONAL2},
    {"IntlRo", SDL_SCANCODE_INTERNATIONAL1},
    {"Convert", SDL_SCANCODE_INTERNATIONAL4},
    {"NonConvert", SDL_SCANCODE_INTERNATIONAL5},
    {"IntlYen", SDL_SCANCODE_INTERNATIONAL3},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"AltRight", SDL_SCANCODE_RALT},
    {"Home", SDL_SCANCODE_HOME},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"MetaRight", SDL_SCANCODE_RGUI},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"Power", SDL_SCANCODE_POWER},
    {"Sleep", SDL_SCANCODE_SLEEP},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"Pause", SDL_SCANCODE_PAUSE},
};

// Copies the viewed bytes into a vector, because std::span has no operator== and gtest compares
// vectors element by element and prints them when they differ. The result owns its bytes, so it
// may outlive the object the span looked into.
std::vector<std::uint8_t> bytes(std::span<const std::uint8_t> s) {
  return {s.begin(), s.end()};
}

// Takes the desktop's answer as the expected value and compares the byte sequences whole, so
// length and order count as well as the values. No scan code is spelled out here: a change to one
// table has to be matched in the other, or the key that differs fails by name.
TEST(WebKeymap, EveryKeySendsWhatTheDesktopSends) {
  for (const auto& [code, scancode] : kSameKey) {
    // Press and release are compared separately because a key sends different bytes for each.
    // ArrowDown, for example, sends E0 50 when it goes down and E0 D0 when it comes up: the last
    // byte has its top bit set, 0x50 + 0x80 = 0xD0.
    for (bool pressed : {true, false}) {
      // A failed comparison shows two byte lists and nothing about the key, so the trace adds for
      // instance "KeyQ released". The string_view has to become a std::string first, since the +
      // that joins it to the literal needs one.
      SCOPED_TRACE(std::string(code) + (pressed ? " pressed" : " released"));
      // The result is kept in a named object because a span owns nothing: the bytes must still
      // exist when the next line reads them.
      const auto desktop = desktop::scan_bytes(scancode, pressed);
      // The web result is a temporary, which lives until the end of the full expression; bytes()
      // copies out of it before then.
      EXPECT_EQ(bytes(web::scan_bytes(code, pressed).span()), bytes(desktop.span()));
    }
  }
}

// Closes the gap the test above leaves. That one walks kSameKey, so a code known to the page but
// absent from the table would never be compared. Here the walk starts from the page's own list,
// and a code without a row fails. Whoever adds a key to the page must therefore add its pair to
// kSameKey too.
TEST(WebKeymap, EveryKnownCodeIsComparedWithTheDesktop) {
  for (std::string_view code : web::known_codes()) {
    EXPECT_TRUE(std::any_of(std::begin(kSameKey), std::end(kSameKey), [&](const auto& k) {
      // Compares characters, not pointers, and case counts: "KeyA" and "keya" are different codes.
      return k.first == code;
    })) << code;
  }
}

}  // namespace
}  // namespace vgazine
