// Scan code set 1 for the whole PC keyboard (101/102 keys, the Windows keys and the Japanese
// keys of a 106-key board).
#include "frontends/desktop/keymap.hpp"

#include <algorithm>

namespace vgazine::desktop {
namespace {

enum class Kind : std::uint8_t { none, plain, extended, print_screen, pause };

struct Key {
  Kind kind = Kind::none;
  std::uint8_t make = 0;
};

using Table = std::array<Key, SDL_NUM_SCANCODES>;

constexpr Table make_table() {
  Table t{};
  auto plain = [&t](SDL_Scancode s, std::uint8_t make) { t[s] = {Kind::plain, make}; };
  auto ext = [&t](SDL_Scancode s, std::uint8_t make) { t[s] = {Kind::extended, make}; };
  plain(SDL_SCANCODE_ESCAPE, 0x01);
  constexpr SDL_Scancode digits[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                     SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                     SDL_SCANCODE_9, SDL_SCANCODE_0};
  for (std::uint8_t i = 0; i < 10; ++i) plain(digits[i], static_cast<std::uint8_t>(0x02 + i));
  plain(SDL_SCANCODE_MINUS, 0x0C);
  plain(SDL_SCANCODE_EQUALS, 0x0D);
  plain(SDL_SCANCODE_BACKSPACE, 0x0E);
  plain(SDL_SCANCODE_TAB, 0x0F);
  constexpr SDL_Scancode row1[] = {
      SDL_SCANCODE_Q,     SDL_SCANCODE_W, SDL_SCANCODE_E,           SDL_SCANCODE_R,
      SDL_SCANCODE_T,     SDL_SCANCODE_Y, SDL_SCANCODE_U,           SDL_SCANCODE_I,
      SDL_SCANCODE_O,     SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
      SDL_SCANCODE_RETURN};
  for (std::uint8_t i = 0; i < 13; ++i) plain(row1[i], static_cast<std::uint8_t>(0x10 + i));
  plain(SDL_SCANCODE_LCTRL, 0x1D);
  constexpr SDL_Scancode row2[] = {
      SDL_SCANCODE_A, SDL_SCANCODE_S,         SDL_SCANCODE_D,          SDL_SCANCODE_F,
      SDL_SCANCODE_G, SDL_SCANCODE_H,         SDL_SCANCODE_J,          SDL_SCANCODE_K,
      SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE};
  for (std::uint8_t i = 0; i < 12; ++i) plain(row2[i], static_cast<std::uint8_t>(0x1E + i));
  plain(SDL_SCANCODE_LSHIFT, 0x2A);
  plain(SDL_SCANCODE_BACKSLASH, 0x2B);
  plain(SDL_SCANCODE_NONUSHASH, 0x2B);  // the same key position on an ISO board
  constexpr SDL_Scancode row3[] = {
      SDL_SCANCODE_Z,      SDL_SCANCODE_X,     SDL_SCANCODE_C,       SDL_SCANCODE_V,
      SDL_SCANCODE_B,      SDL_SCANCODE_N,     SDL_SCANCODE_M,       SDL_SCANCODE_COMMA,
      SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT,  SDL_SCANCODE_KP_MULTIPLY,
      SDL_SCANCODE_LALT,   SDL_SCANCODE_SPACE, SDL_SCANCODE_CAPSLOCK};
  for (std::uint8_t i = 0; i < 15; ++i) plain(row3[i], static_cast<std::uint8_t>(0x2C + i));
  for (std::uint8_t i = 0; i < 10; ++i) {
    plain(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), static_cast<std::uint8_t>(0x3B + i));
  }
  plain(SDL_SCANCODE_NUMLOCKCLEAR, 0x45);
  plain(SDL_SCANCODE_SCROLLLOCK, 0x46);
  // The keypad sends the same codes whatever Num Lock says.
  plain(SDL_SCANCODE_KP_7, 0x47);
  plain(SDL_SCANCODE_KP_8, 0x48);
  plain(SDL_SCANCODE_KP_9, 0x49);
  plain(SDL_SCANCODE_KP_MINUS, 0x4A);
  plain(SDL_SCANCODE_KP_4, 0x4B);
  plain(SDL_SCANCODE_KP_5, 0x4C);
  plain(SDL_SCANCODE_KP_6, 0x4D);
  plain(SDL_SCANCODE_KP_PLUS, 0x4E);
  plain(SDL_SCANCODE_KP_1, 0x4F);
  plain(SDL_SCANCODE_KP_2, 0x50);
  plain(SDL_SCANCODE_KP_3, 0x51);
  plain(SDL_SCANCODE_KP_0, 0x52);
  plain(SDL_SCANCODE_KP_PERIOD, 0x53);
  plain(SDL_SCANCODE_NONUSBACKSLASH, 0x56);
  plain(SDL_SCANCODE_F11, 0x57);
  plain(SDL_SCANCODE_F12, 0x58);
  plain(SDL_SCANCODE_INTERNATIONAL2, 0x70);  // katakana/hiragana
  plain(SDL_SCANCODE_INTERNATIONAL1, 0x73);  // ro
  plain(SDL_SCANCODE_INTERNATIONAL4, 0x79);  // henkan
  plain(SDL_SCANCODE_INTERNATIONAL5, 0x7B);  // muhenkan
  plain(SDL_SCANCODE_INTERNATIONAL3, 0x7D);  // yen

  ext(SDL_SCANCODE_KP_ENTER, 0x1C);
  ext(SDL_SCANCODE_RCTRL, 0x1D);
  ext(SDL_SCANCODE_KP_DIVIDE, 0x35);
  ext(SDL_SCANCODE_RALT, 0x38);
  ext(SDL_SCANCODE_HOME, 0x47);
  ext(SDL_SCANCODE_UP, 0x48);
  ext(SDL_SCANCODE_PAGEUP, 0x49);
  ext(SDL_SCANCODE_LEFT, 0x4B);
  ext(SDL_SCANCODE_RIGHT, 0x4D);
  ext(SDL_SCANCODE_END, 0x4F);
  ext(SDL_SCANCODE_DOWN, 0x50);
  ext(SDL_SCANCODE_PAGEDOWN, 0x51);
  ext(SDL_SCANCODE_INSERT, 0x52);
  ext(SDL_SCANCODE_DELETE, 0x53);
  ext(SDL_SCANCODE_LGUI, 0x5B);
  ext(SDL_SCANCODE_RGUI, 0x5C);
  ext(SDL_SCANCODE_APPLICATION, 0x5D);
  ext(SDL_SCANCODE_POWER, 0x5E);
  ext(SDL_SCANCODE_SLEEP, 0x5F);
  t[SDL_SCANCODE_PRINTSCREEN] = {Kind::print_screen, 0x37};
  t[SDL_SCANCODE_PAUSE] = {Kind::pause, 0x45};
  return t;
}

constexpr Table kTable = make_table();

ScanBytes bytes_of(std::initializer_list<std::uint8_t> list) {
  ScanBytes s;
  for (std::uint8_t b : list) s.bytes[s.size++] = b;
  return s;
}

}  // namespace

ScanBytes scan_bytes(SDL_Scancode key, bool pressed) {
  if (key < 0 || key >= SDL_NUM_SCANCODES) return {};
  const Key k = kTable[key];
  const std::uint8_t code = pressed ? k.make : static_cast<std::uint8_t>(k.make | 0x80);
  switch (k.kind) {
    case Kind::none:
      return {};
    case Kind::plain:
      return bytes_of({code});
    case Kind::extended:
      return bytes_of({0xE0, code});
    case Kind::print_screen:
      return pressed ? bytes_of({0xE0, 0x2A, 0xE0, 0x37}) : bytes_of({0xE0, 0xB7, 0xE0, 0xAA});
    case Kind::pause:
      return pressed ? bytes_of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : ScanBytes{};
  }
  return {};
}

HostAction host_action(SDL_Scancode key, bool alt_held) {
  if (key == SDL_SCANCODE_F11) return HostAction::toggle_fullscreen;
  if (key == SDL_SCANCODE_RETURN && alt_held) return HostAction::toggle_fullscreen;
  if (key == SDL_SCANCODE_F12) return HostAction::save_frame;
  return HostAction::none;
}

void KeyPort::deliver(const ScanBytes& s, std::vector<std::uint8_t>& out) {
  if (s.size == 0) return;
  out.insert(out.end(), s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.size));
  latest_ = s.bytes[s.size - 1];
}

KeyPort::Result KeyPort::key(SDL_Scancode key, bool pressed, bool repeat, bool alt_held) {
  Result r;
  if (repeat) return r;
  const auto host = std::ranges::find(host_held_, key);
  const auto held = std::ranges::find(held_, key);
  if (pressed) {
    if (host != host_held_.end() || held != held_.end()) return r;  // already down
    r.action = host_action(key, alt_held);
    if (r.action != HostAction::none) {
      host_held_.push_back(key);
      return r;
    }
    const ScanBytes make = scan_bytes(key, true);
    if (make.size == 0) return r;
    deliver(make, r.bytes);
    held_.push_back(key);
  } else if (host != host_held_.end()) {
    host_held_.erase(host);
  } else if (held != held_.end()) {
    held_.erase(held);
    deliver(scan_bytes(key, false), r.bytes);
  }
  return r;
}

std::vector<std::uint8_t> KeyPort::release_all() {
  std::vector<std::uint8_t> out;
  for (SDL_Scancode key : held_) deliver(scan_bytes(key, false), out);
  held_.clear();
  host_held_.clear();
  return out;
}

}  // namespace vgazine::desktop
