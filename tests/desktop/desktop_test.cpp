// The desktop reader's pieces that need no display: the scan code table and the keyboard port,
// and the stats lines.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "fileio/output.hpp"
#include "frontends/desktop/keymap.hpp"
#include "frontends/desktop/stats.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine::desktop {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes press(SDL_Scancode s) {
  const auto b = scan_bytes(s, true);
  return {b.span().begin(), b.span().end()};
}
Bytes release(SDL_Scancode s) {
  const auto b = scan_bytes(s, false);
  return {b.span().begin(), b.span().end()};
}

TEST(ScanCodes, Table) {
  struct Case {
    SDL_Scancode key;
    Bytes make, brk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_0, {0x0B}, {0x8B}},
      {SDL_SCANCODE_BACKSPACE, {0x0E}, {0x8E}},
      {SDL_SCANCODE_Q, {0x10}, {0x90}},
      {SDL_SCANCODE_P, {0x19}, {0x99}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
      {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
      {SDL_SCANCODE_BACKSLASH, {0x2B}, {0xAB}},
      {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
      {SDL_SCANCODE_SLASH, {0x35}, {0xB5}},
      {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_CAPSLOCK, {0x3A}, {0xBA}},
      {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F11, {0x57}, {0xD7}},
      {SDL_SCANCODE_F12, {0x58}, {0xD8}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
      // Left and right modifiers: the right ones are extended.
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_LGUI, {0xE0, 0x5B}, {0xE0, 0xDB}},
      // The grey cursor block against the keypad: same codes, 0xE0 only for the grey keys.
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
      {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_SCANCODE_KP_2, {0x50}, {0xD0}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_KP_6, {0x4D}, {0xCD}},
      {SDL_SCANCODE_HOME, {0xE0, 0x47}, {0xE0, 0xC7}},
      {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
      {SDL_SCANCODE_END, {0xE0, 0x4F}, {0xE0, 0xCF}},
      {SDL_SCANCODE_KP_1, {0x4F}, {0xCF}},
      {SDL_SCANCODE_PAGEUP, {0xE0, 0x49}, {0xE0, 0xC9}},
      {SDL_SCANCODE_KP_9, {0x49}, {0xC9}},
      {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, {0xE0, 0xD1}},
      {SDL_SCANCODE_KP_3, {0x51}, {0xD1}},
      {SDL_SCANCODE_INSERT, {0xE0, 0x52}, {0xE0, 0xD2}},
      {SDL_SCANCODE_KP_0, {0x52}, {0xD2}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
      {SDL_SCANCODE_KP_5, {0x4C}, {0xCC}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {0xB7}},
      {SDL_SCANCODE_KP_MINUS, {0x4A}, {0xCA}},
      {SDL_SCANCODE_KP_PLUS, {0x4E}, {0xCE}},
      {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}, {0xC5}},
      {SDL_SCANCODE_SCROLLLOCK, {0x46}, {0xC6}},
      {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      // Not on a PC keyboard.
      {SDL_SCANCODE_VOLUMEUP, {}, {}},
      {SDL_SCANCODE_UNKNOWN, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    EXPECT_EQ(press(c.key), c.make);
    EXPECT_EQ(release(c.key), c.brk);
  }
}

// Across the whole table: the release bit, the prefix, and one code per key.
TEST(ScanCodes, EveryKeyBreaksWithTheReleaseBitAndCodesAreUnique) {
  std::set<unsigned> seen;  // make codes, with 0xE000 for the prefixed ones
  int keys = 0;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const auto key = static_cast<SDL_Scancode>(s);
    const Bytes make = press(key), brk = release(key);
    if (make.empty() || key == SDL_SCANCODE_PAUSE || key == SDL_SCANCODE_PRINTSCREEN) continue;
    SCOPED_TRACE(SDL_GetScancodeName(key));
    ++keys;
    ASSERT_LE(make.size(), 2u);
    ASSERT_EQ(brk.size(), make.size());
    EXPECT_LT(make.back(), 0x80);
    EXPECT_EQ(brk.back(), make.back() | 0x80);
    if (make.size() == 2) {
      EXPECT_EQ(make[0], 0xE0);
      EXPECT_EQ(brk[0], 0xE0);
    }
    // An ISO board's extra key by Enter is the backslash key's position, with its code.
    if (key != SDL_SCANCODE_NONUSHASH) {
      EXPECT_TRUE(seen.insert(make.size() == 2 ? 0xE000u | make[1] : make[0]).second);
    }
  }
  EXPECT_GE(keys, 104);  // a 101/102-key board with the three Windows keys, and more
}

// The window names every key of the PC keyboard's table by one of its scancodes: none is out
// of reach from the desktop.
TEST(ScanCodes, EveryKeyOfTheTableHasAScancode) {
  for (const std::string_view code : frontend::key_codes()) {
    const auto key = frontend::key_named(code);
    ASSERT_TRUE(key) << code;
    bool named = false;
    for (int s = 0; s < SDL_NUM_SCANCODES && !named; ++s) {
      named = pc_key(static_cast<SDL_Scancode>(s)) == key;
    }
    EXPECT_TRUE(named) << code;
  }
}

TEST(ScanCodes, HostKeys) {
  EXPECT_EQ(host_action(SDL_SCANCODE_F11, false), HostAction::toggle_fullscreen);
  EXPECT_EQ(host_action(SDL_SCANCODE_RETURN, true), HostAction::toggle_fullscreen);
  EXPECT_EQ(host_action(SDL_SCANCODE_F12, false), HostAction::save_frame);
  EXPECT_EQ(host_action(SDL_SCANCODE_F12, true), HostAction::save_frame);
  EXPECT_EQ(host_action(SDL_SCANCODE_RETURN, false), HostAction::none);
  EXPECT_EQ(host_action(SDL_SCANCODE_KP_ENTER, true), HostAction::none);
  EXPECT_EQ(host_action(SDL_SCANCODE_F10, false), HostAction::none);
}

TEST(KeyPort, LatestByteThroughPressRepeatAndRelease) {
  KeyPort port;
  EXPECT_EQ(port.latest(), 0x9C);  // before any key
  EXPECT_EQ(port.key(SDL_SCANCODE_DOWN, true, false, false).bytes, (Bytes{0xE0, 0x50}));
  EXPECT_EQ(port.latest(), 0x50);
  // Host key repeat changes nothing, and a second press without a release neither.
  EXPECT_TRUE(port.key(SDL_SCANCODE_DOWN, true, true, false).bytes.empty());
  EXPECT_TRUE(port.key(SDL_SCANCODE_DOWN, true, false, false).bytes.empty());
  // Any other key stops the held one: the port holds the last byte delivered.
  EXPECT_EQ(port.key(SDL_SCANCODE_LSHIFT, true, false, false).bytes, (Bytes{0x2A}));
  EXPECT_EQ(port.latest(), 0x2A);
  EXPECT_EQ(port.key(SDL_SCANCODE_DOWN, false, false, false).bytes, (Bytes{0xE0, 0xD0}));
  EXPECT_EQ(port.latest(), 0xD0);
  // A release without its press (the press went to another window) is not delivered.
  EXPECT_TRUE(port.key(SDL_SCANCODE_A, false, false, false).bytes.empty());
  EXPECT_EQ(port.latest(), 0xD0);
  // Keypad 2 acts as Down does.
  EXPECT_EQ(port.key(SDL_SCANCODE_KP_2, true, false, false).bytes, (Bytes{0x50}));
  EXPECT_EQ(port.latest(), 0x50);
  // Keys with no code on a PC keyboard deliver nothing.
  EXPECT_TRUE(port.key(SDL_SCANCODE_VOLUMEUP, true, false, false).bytes.empty());
  EXPECT_EQ(port.latest(), 0x50);
}

TEST(KeyPort, HostKeysNeverReachThePort) {
  KeyPort port;
  auto r = port.key(SDL_SCANCODE_F12, true, false, false);
  EXPECT_EQ(r.action, HostAction::save_frame);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_TRUE(port.key(SDL_SCANCODE_F12, false, false, false).bytes.empty());
  EXPECT_EQ(port.latest(), 0x9C);
  // Alt+Enter: Alt goes to the machine, Enter (press and release) does not.
  EXPECT_EQ(port.key(SDL_SCANCODE_LALT, true, false, true).bytes, (Bytes{0x38}));
  r = port.key(SDL_SCANCODE_RETURN, true, false, true);
  EXPECT_EQ(r.action, HostAction::toggle_fullscreen);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_TRUE(port.key(SDL_SCANCODE_RETURN, false, false, true).bytes.empty());
  EXPECT_EQ(port.key(SDL_SCANCODE_LALT, false, false, false).bytes, (Bytes{0xB8}));
  // Enter alone is a key of the machine.
  EXPECT_EQ(port.key(SDL_SCANCODE_RETURN, true, false, false).bytes, (Bytes{0x1C}));
  EXPECT_EQ(port.key(SDL_SCANCODE_F11, true, false, false).action, HostAction::toggle_fullscreen);
  EXPECT_EQ(port.latest(), 0x1C);
}

TEST(KeyPort, FocusLossReleasesHeldKeys) {
  KeyPort port;
  port.key(SDL_SCANCODE_DOWN, true, false, false);
  port.key(SDL_SCANCODE_RCTRL, true, false, false);
  port.key(SDL_SCANCODE_A, true, false, false);
  port.key(SDL_SCANCODE_A, false, false, false);
  EXPECT_EQ(port.release_all(), (Bytes{0xE0, 0xD0, 0xE0, 0x9D}));
  EXPECT_EQ(port.latest(), 0x9D);
  // Their releases, when they come, are not delivered again.
  EXPECT_TRUE(port.key(SDL_SCANCODE_DOWN, false, false, false).bytes.empty());
  EXPECT_TRUE(port.release_all().empty());
  EXPECT_EQ(port.latest(), 0x9D);
}

TEST(Stats, LineFormat) {
  EXPECT_EQ(StatsLog::format(1, 0.0142686, 0.0151, 0x6486EF57020D825Aull, {}),
            "1 0.014269 0.015100 6486ef57020d825a");
  EXPECT_EQ(StatsLog::format(70, 1.0, std::nullopt, 0x1ull, {}), "70 1.000000 - 0000000000000001");
  EXPECT_EQ(StatsLog::format(12, 0.2, 0.2005, 0xABCull, {{0xE0, 0.19}, {0x50, 0.1900004}}),
            "12 0.200000 0.200500 0000000000000abc E0@0.190000 50@0.190000");
}

// A log in a scratch folder, written as it comes.
fileio::OutputOptions live_scratch() {
  fileio::OutputOptions o;
  o.sync = false;
  o.live = true;
  return o;
}

// Each line is in the file as soon as it is logged (a live Output), before the log is closed.
TEST(Stats, KeysGoOnTheNextLineOnly) {
  const auto path = test::fresh_folder("stats") / "stats";
  fileio::Output f(path.string(), live_scratch());
  StatsLog log(&f);
  log.key(0x39, 0.5);
  log.retrace(36, 0.51, 0.512, 7);
  log.retrace(37, 0.52, std::nullopt, 7);
  EXPECT_EQ(test::read_file(path),
            "36 0.510000 0.512000 0000000000000007 39@0.500000\n37 0.520000 - 0000000000000007\n");
  StatsLog off(nullptr);
  EXPECT_FALSE(off.enabled());
  off.key(1, 0);  // logs nothing, and does not fail
  off.retrace(1, 0, 0, 0);
}

// The saved key script gives each batch of bytes one retrace before the line they were logged
// on, counted as the program saw it: less the retraces it lost to the clock.
TEST(KeyScript, SavedAtTheRetraceBeforeLessTheLost) {
  const auto path = test::fresh_folder("keys") / "saved.keys";
  fileio::Output f(path.string(), live_scratch());
  KeyScriptLog log(&f);
  log.retrace(10);  // no keys: no line
  log.key(0xE0);
  log.key(0x50);
  log.retrace(84);
  log.lost(3);
  log.key(0xD0);
  log.retrace(93);
  log.key(0x01);
  log.retrace(2);  // before the lost retraces could be counted: retrace 0
  EXPECT_EQ(test::read_file(path), "83 E0 50\n89 D0\n0 01\n");
  KeyScriptLog off(nullptr);
  off.key(1);  // logs nothing, and does not fail
  off.retrace(1);
}

}  // namespace
}  // namespace vgazine::desktop
