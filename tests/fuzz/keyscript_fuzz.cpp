// The key-script parser on arbitrary text. A script it takes must say the same when written
// back out and read again; a script it refuses must say where.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontends/common/keyscript.hpp"

namespace {

std::string hex_byte(std::uint8_t b) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vgazine::frontend;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ParsedScript parsed = parse_key_script(text);
  if (parsed.error) {
    if (parsed.error->line < 1 || parsed.error->column < 1 || parsed.error->message.empty()) {
      __builtin_trap();
    }
    return 0;
  }
  std::string again;
  for (std::size_t i = 0; i < parsed.events.size(); ++i) {
    const KeyEvent& e = parsed.events[i];
    if (e.bytes.empty() || (i > 0 && e.retrace < parsed.events[i - 1].retrace)) __builtin_trap();
    again += std::to_string(e.retrace);
    // Appended in two steps, not as " " + hex_byte(b): GCC 12 at -O2 warns of an overlap in that
    // operator+ (-Wrestrict) that cannot happen.
    for (std::uint8_t b : e.bytes) {
      again += ' ';
      again += hex_byte(b);
    }
    again += "\n";
  }
  const ParsedScript reread = parse_key_script(again);
  if (reread.error || reread.events.size() != parsed.events.size()) __builtin_trap();
  for (std::size_t i = 0; i < parsed.events.size(); ++i) {
    if (reread.events[i].retrace != parsed.events[i].retrace ||
        reread.events[i].bytes != parsed.events[i].bytes) {
      __builtin_trap();
    }
  }
  return 0;
}
