// Font text file reading and writing.
#include "tools/font_text.hpp"

#include <cctype>
#include <optional>
#include <stdexcept>

#include "tools/cp866.hpp"
#include "tools/pixel_text.hpp"

namespace vgazine::tools {
namespace {

// Converts a font between its byte table and editable text. For reading, parse_font_text gives
// read_pixel_text two callbacks: one checks each glyph header against the code before it, the
// other checks a row and stores its pixels. Because headers may neither skip nor repeat a code,
// the last code alone shows whether the font is complete. For writing, format_font_text walks the
// table in the same order and refuses colours the text cannot express.
constexpr std::uint8_t kInk = 10;
constexpr unsigned kFirstCode = 0x20, kLastCode = 0xFF;
constexpr std::size_t kWidth = 5, kRows = 8;

// Pads with zeros to the given width and drops higher digits: hex(0x123, 2) gives "23".
std::string hex(unsigned v, int digits) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = digits - 1; i >= 0; --i) s += d[(v >> (4 * i)) & 15];
  return s;
}

// The Unicode code point of a UTF-8 character.
unsigned code_point(const std::string& c) {
  // Read as unsigned bytes, since a plain char may be negative and would spoil the shifts. The
  // bytes D0 90 give (0x10 << 6) | 0x10 = 0x410.
  const auto* u = reinterpret_cast<const unsigned char*>(c.data());
  if (c.size() == 1) return u[0];
  if (c.size() == 2) return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
  if (c.size() == 3) return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
  return 0;
}

// The code of a header line "glyph 0xNN ...": hex digits after "0x", then the end of the line
// or a space. Nothing when the line is not in that form; codes past 0xFFFF read as 0x10000.
std::optional<unsigned> header_code(std::string_view line) {
  constexpr std::string_view kStart = "glyph 0x";
  if (line.substr(0, kStart.size()) != kStart) return std::nullopt;
  std::size_t i = kStart.size();
  unsigned code = 0;
  const std::size_t digits_from = i;
  for (; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    // Capping at each digit keeps a long number from wrapping round into the valid range: 0x12345
    // becomes 0x10000 and stays there whatever follows.
    code = std::min(0x10000u, code * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10));
  }
  // Refuses a header with no digits, and one such as "glyph 0x41;" where something other than a
  // space follows them.
  if (i == digits_from || (i < line.size() && line[i] != ' ')) return std::nullopt;
  return code;
}

}  // namespace

FontBytes parse_font_text(std::string_view text, const std::string& file_name) {
  FontBytes font{};
  std::optional<unsigned> last;  // the glyph read before
  // The checks below count on this not returning: header reads *c straight after reporting that it
  // is empty.
  auto fail = [&](int line, const std::string& what) { pixel_text_error(file_name, line, what); };
  auto header = [&](int number, std::string_view line) {
    const auto c = header_code(line);
    if (!c) fail(number, "expected \"glyph 0xNN\", the glyph's code in hex");
    const unsigned expected = last ? *last + 1 : kFirstCode;
    if (*c < kFirstCode || *c > kLastCode) {
      fail(number, "glyph " + code_name(*c) + " is outside 0x20..0xFF, the codes a font holds");
    }
    if (last && *c <= *last) {
      fail(number, "glyph " + code_name(*c) + (*c == *last ? " given twice" : " out of order") +
                       ", expected " + code_name(expected));
    }
    // Repeats and backward steps are already reported, so what remains is a gap: 0x43 after 0x41
    // names 0x42 as missing, and a file that starts at 0x21 names 0x20.
    if (*c != expected) {
      fail(number, "glyph " + code_name(*c) + " out of order, expected " + code_name(expected) +
                       " (" + code_name(expected) + " is missing)");
    }
    last = *c;
    return *c;
  };
  auto row = [&](unsigned code, std::size_t row, int number, std::string_view line) {
    const std::string glyph = "glyph " + code_name(code);
    // Characters are checked before the length, so a stray one is reported with its column. Those
    // past the fifth are left to the length check.
    for (std::size_t x = 0; x < line.size() && x < kWidth; ++x) {
      if (line[x] != '.' && line[x] != '#') {
        fail(number, glyph + ", row " + std::to_string(row + 1) + ", column " +
                         std::to_string(x + 1) + ": '" + std::string(1, line[x]) +
                         "': a glyph row is 5 characters of '.' and '#'");
      }
    }
    if (line.size() != kWidth) {
      fail(number, glyph + ", row " + std::to_string(row + 1) + ": " + std::to_string(line.size()) +
                       " characters: a glyph row is 5 characters of '.' and '#'");
    }
    // Row 2 of glyph 0x41 starts at 33 * 40 + 2 * 5 = 1330.
    const std::size_t base = (code - kFirstCode) * 40 + row * kWidth;
    for (std::size_t x = 0; x < kWidth; ++x) font.at(base + x) = line[x] == '#' ? kInk : 0;
  };
  const auto code = read_pixel_text(text, file_name, {"glyph", "\"glyph 0xNN\"", "a glyph", kRows},
                                    {header, row, nullptr});
  if (!code || *code != kLastCode) {
    // A file that stops after glyph 0x41 has 0x41 - 0x20 + 1 = 34 glyphs and lacks 0x42; one
    // without glyphs has 0 and lacks 0x20.
    const unsigned complete = code ? *code - kFirstCode + 1 : 0;
    throw std::runtime_error(file_name + ": " + std::to_string(complete) +
                             " complete glyphs, a font has 224 (0x20..0xFF); the next missing is " +
                             code_name(code ? *code + 1 : kFirstCode));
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
    // Only the hex code is read back; header_code ignores what follows the space, so the code
    // point and character are there for the human reader.
    out += "\nglyph 0x" + hex(code, 2) + " U+" + hex(cp, 4);
    // The space, the delete code and the no-break space would show nothing useful, so their
    // headers end at the code point.
    if (code != 0x20 && code != 0x7F && code != 0xFF) out += " " + ch;
    out += "\n";
    for (unsigned y = 0; y < 8; ++y) {
      for (unsigned x = 0; x < 5; ++x) {
        const std::uint8_t c = font[g * 40 + y * 5 + x];
        // Writing another colour as '#' would turn it into 10 on the next read, so the font is
        // refused and no partial text is returned.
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
