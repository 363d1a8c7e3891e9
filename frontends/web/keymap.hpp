// The PC keyboard as the page sees it: KeyboardEvent.code values are the names of the shared
// table's keys (frontends/common/keys.hpp), and the keys held down.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "frontends/common/keys.hpp"

namespace vgazine::web {

using frontend::ScanBytes;
// The bytes the key named `code` sends; none for a code the table does not know.
ScanBytes scan_bytes(std::string_view code, bool pressed);

// Every KeyboardEvent.code the table knows, for tests and for the page's own checks.
std::vector<std::string_view> known_codes();

// The keys whose make code went out and whose break code has not (frontend::HeldKeys), by
// KeyboardEvent.code; a code the table does not know delivers nothing.
class HeldKeys {
 public:
  std::vector<std::uint8_t> key(std::string_view code, bool pressed, bool repeat);
  std::vector<std::uint8_t> release_all() { return held_.release_all(); }
  bool any_held() const { return held_.any_held(); }

 private:
  frontend::HeldKeys held_;
};

}  // namespace vgazine::web
