// The PC keyboard as the page sees it: KeyboardEvent.code values as scan code set 1 bytes (the
// desktop's table, keyed by the browser's names of the physical keys), and the keyboard
// controller with the keys held down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vgazine::web {

// The bytes one key sends: its make code on press, make + 0x80 on release, 0xE0 ahead of the
// extended keys. Pause sends six bytes on press and none on release; Print Screen four each way.
struct ScanBytes {
  std::array<std::uint8_t, 6> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
};
ScanBytes scan_bytes(std::string_view code, bool pressed);

// Every KeyboardEvent.code the table knows, for tests and for the page's own checks.
std::vector<std::string_view> known_codes();

// The keys whose make code went out and whose break code has not.
class HeldKeys {
 public:
  // One key event: the bytes to deliver, in order. Host auto-repeat and a second press of a
  // key already down deliver nothing, and so does the release of a key not held.
  std::vector<std::uint8_t> key(std::string_view code, bool pressed, bool repeat);
  // Focus lost or the page hidden: every held key is released, in the order they were pressed.
  std::vector<std::uint8_t> release_all();
  bool any_held() const { return !held_.empty(); }

 private:
  std::vector<std::string> held_;
};

}  // namespace vgazine::web
