// Font text file reading and writing.
#include "tools/font_text.hpp"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/cp866.hpp"

namespace vgazine::tools {
namespace {

constexpr std::uint8_t kInk = 10;

std::string hex(unsigned v, int digits) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = digits - 1; i >= 0; --i) s += d[(v >> (4 * i)) & 15];
  return s;
}

// The Unicode code point of a UTF-8 character.
unsigned code_point(const std::string& c) {
  const auto* u = reinterpret_cast<const unsigned char*>(c.data());
  if (c.size() == 1) return u[0];
  if (c.size() == 2) return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
  if (c.size() == 3) return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
  return 0;
}

}  // namespace

FontBytes parse_font_text(std::string_view text, const std::string& file_name) {
  FontBytes font{};
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  int glyph = -1;  // index of the glyph being read
  int row = 8;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error(file_name + ", line " + std::to_string(number) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == ';') continue;
    if (line.rfind("glyph ", 0) == 0) {
      if (row != 8)
        fail("glyph " + std::to_string(glyph + 32) + " has only " + std::to_string(row) +
             " rows, needs 8");
      unsigned code = 0;
      try {
        code = static_cast<unsigned>(std::stoul(line.substr(6, 4), nullptr, 16));
      } catch (const std::exception&) {
        fail("expected \"glyph 0xNN\"");
      }
      if (static_cast<int>(code) != glyph + 33) {
        fail("glyph 0x" + hex(code, 2) + " out of order, expected 0x" +
             hex(static_cast<unsigned>(glyph + 33), 2));
      }
      ++glyph;
      row = 0;
      continue;
    }
    if (glyph < 0) fail("pixel row before the first \"glyph\" line");
    if (row == 8)
      fail("glyph 0x" + hex(static_cast<unsigned>(glyph + 32), 2) + " has more than 8 rows");
    if (line.size() != 5) fail("a glyph row is 5 characters of '.' and '#'");
    for (std::size_t x = 0; x < 5; ++x) {
      if (line[x] != '.' && line[x] != '#') fail("a glyph row is 5 characters of '.' and '#'");
      font[static_cast<std::size_t>(glyph) * 40 + static_cast<std::size_t>(row) * 5 + x] =
          line[x] == '#' ? kInk : 0;
    }
    ++row;
  }
  if (glyph != 223 || row != 8) {
    throw std::runtime_error(file_name + ": " + std::to_string(glyph + 1) +
                             " complete glyphs, a font has 224 (0x20..0xFF)");
  }
  return font;
}

std::string format_font_text(const FontBytes& font) {
  std::string out =
      "; 224 glyphs for codes 0x20..0xFF (code page 866), 5 x 8 pixels: '.' background, '#' ink\n";
  for (unsigned g = 0; g < 224; ++g) {
    const unsigned code = g + 32;
    const std::string ch = cp866_to_utf8({static_cast<std::uint8_t>(code)});
    const unsigned cp = code_point(ch);
    out += "\nglyph 0x" + hex(code, 2) + " U+" + hex(cp, 4);
    if (code != 0x20 && code != 0x7F && code != 0xFF) out += " " + ch;
    out += "\n";
    for (unsigned y = 0; y < 8; ++y) {
      for (unsigned x = 0; x < 5; ++x) {
        const std::uint8_t c = font[g * 40 + y * 5 + x];
        if (c != 0 && c != kInk) {
          throw std::runtime_error("font: glyph 0x" + hex(code, 2) + " uses colour " +
                                   std::to_string(c) +
                                   "; the font text holds only colours 0 and 10");
        }
        out += c ? '#' : '.';
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace vgazine::tools
