// Key script parsing.
#include "frontends/common/keyscript.hpp"

#include <cctype>

namespace vgazine::frontend {

// Parses a key script line by line into events and stops at the first error. Each line loses its
// comment, then gives a decimal retrace number and one or more hex bytes; blank lines give
// nothing. Events read before a failing line stay in the result, so a caller must look at error
// too; describe() formats its position, counted from 1.
std::string ScriptError::describe() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

ParsedScript parse_key_script(const std::string& text) {
  ParsedScript out;
  int number = 0;
  std::size_t at = 0;
  // With <=, text ending in a newline gets one last empty pass, which is skipped; at then exceeds
  // the size and the loop ends.
  while (at <= text.size() && !out.error) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    auto fail = [&](std::size_t col, const std::string& message) {
      out.error = ScriptError{number, static_cast<int>(col) + 1, message};
    };
    std::size_t i = 0;
    auto skip_space = [&] {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    };
    skip_space();
    if (i == line.size()) continue;
    KeyEvent ev;
    const std::size_t r_at = i;
    std::uint64_t r = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
      // Tested before multiplying, so r never passes 10,000,000,000,009 and cannot overflow.
      if (r > 1'000'000'000'000ull) {
        fail(r_at, "retrace number too large");
        break;
      }
      r = r * 10 + static_cast<unsigned>(line[i++] - '0');
    }
    // The break above leaves only the digit loop; this one ends parsing.
    if (out.error) break;
    if (i == r_at) {
      fail(r_at, "expected a retrace number (decimal)");
      break;
    }
    if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
      fail(i, "expected a space after the retrace number");
      break;
    }
    // Equal retrace numbers are allowed; only a step back fails.
    if (!out.events.empty() && r < out.events.back().retrace) {
      fail(r_at, "retrace " + std::to_string(r) + " comes before the previous line's " +
                     std::to_string(out.events.back().retrace));
      break;
    }
    ev.retrace = r;
    for (;;) {
      skip_space();
      if (i == line.size()) break;
      const std::size_t b_at = i;
      unsigned v = 0;
      int digits = 0;
      while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i++])));
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++digits;
      }
      // "0x1C" fails here because the digits stop at x, and "1C9D" because it has four.
      if (digits == 0 || digits > 2 ||
          (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))) {
        fail(b_at, "expected a byte in hex (00..FF, no prefix)");
        break;
      }
      ev.bytes.push_back(static_cast<std::uint8_t>(v));
    }
    if (out.error) break;
    if (ev.bytes.empty()) {
      fail(i, "expected at least one byte after the retrace number");
      break;
    }
    out.events.push_back(std::move(ev));
  }
  return out;
}

}  // namespace vgazine::frontend
