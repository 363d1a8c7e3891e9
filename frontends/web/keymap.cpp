// The page's keys, by the names the shared table gives them.
#include "frontends/web/keymap.hpp"

namespace vgazine::web {

ScanBytes scan_bytes(std::string_view code, bool pressed) {
  const auto key = frontend::key_named(code);
  return key ? frontend::scan_bytes(*key, pressed) : ScanBytes{};
}

std::vector<std::string_view> known_codes() {
  return frontend::key_codes();
}

std::vector<std::uint8_t> HeldKeys::key(std::string_view code, bool pressed, bool repeat) {
  const auto key = frontend::key_named(code);
  if (!key) return {};
  return held_.key(*key, pressed, repeat);
}

}  // namespace vgazine::web
