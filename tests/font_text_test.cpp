// The font text file: what it reads back, and how each malformed file is refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tools/font_text.hpp"

namespace vgazine {
namespace {

// A font with a distinct pattern in every glyph but the space.
tools::FontBytes patterned_font() {
  tools::FontBytes font{};
  // Glyph 0 is code 0x20, the space, so starting at 1 leaves it blank. The last index, 223, is
  // 0xFF.
  for (std::size_t g = 1; g < 224; ++g) {
    for (std::size_t i = 0; i < 40; ++i) font[g * 40 + i] = ((g * 7 + i * 3) % 5 == 0) ? 10 : 0;
    font[g * 40 + g % 40] = 10;
  }
  return font;
}

// Edits the first occurrence only. When `from` is absent it throws, so a case can't quietly test
// the unedited text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no \"" + from + "\" in the font text");
  return text.replace(at, from.size(), to);
}

// The text from the header of `code` to the header after it.
std::string glyph_block(const std::string& text, const std::string& code) {
  // The second search starts one character on, past this header's own "glyph". After the last
  // glyph it finds nothing, and substr then runs to the end of the text. A code that isn't there
  // makes substr throw.
  const auto from = text.find("glyph " + code);
  return text.substr(from, text.find("glyph", from + 1) - from);
}

// Gives the parser's message, or a marker that matches none of the expected errors when the text
// is accepted. An exception that isn't a runtime_error passes through and fails the test.
std::string error_of(const std::string& text) {
  try {
    tools::parse_font_text(text, "font.txt");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(FontText, ReadsBackWhatItWritesWithLfOrCrLf) {
  const auto font = patterned_font();
  const std::string text = tools::format_font_text(font);
  // Ink has to come back as the same value, 10, and not merely as nonzero, for the arrays to
  // compare equal.
  EXPECT_EQ(tools::parse_font_text(text, "font.txt"), font);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(tools::parse_font_text(crlf, "font.txt"), font);
}

TEST(FontText, MalformedFilesAreRefusedWithTheLineAndWhatIsWrong) {
  const std::string good = tools::format_font_text(patterned_font());
  const std::string a = glyph_block(good, "0x41");  // its header is line 333
  // Start of the first pixel row within the block. Erasing 6 characters from here takes the whole
  // row, five pixels and the newline; erasing 1 only narrows it.
  const std::size_t row1 = a.find('\n') + 1;
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"a glyph past 0xFF", good + "glyph 100\n" + a.substr(a.find('\n') + 1),
       "font.txt, line 2242: expected \"glyph 0xNN\", the glyph's code in hex"},
      {"glyphs 0x100..0x1FF after the font",
       good + replaced(a, "glyph 0x41", "glyph 0x100") + replaced(a, "glyph 0x41", "glyph 0x101"),
       "font.txt, line 2242: glyph 0x100 is outside 0x20..0xFF, the codes a font holds"},
      {"a code of four digits, named in full", good + replaced(a, "glyph 0x41", "glyph 0x2014"),
       "font.txt, line 2242: glyph 0x2014 is outside 0x20..0xFF"},
      {"a code past 0xFFFF", good + replaced(a, "glyph 0x41", "glyph 0x123456"),
       "font.txt, line 2242: glyph 0x10000 or more is outside 0x20..0xFF"},
      {"a code below 0x20", replaced(good, "glyph 0x20", "glyph 0x1F"),
       "font.txt, line 3: glyph 0x1F is outside 0x20..0xFF"},
      {"a glyph repeated", replaced(good, "glyph 0x42", "glyph 0x41"),
       "glyph 0x41 given twice, expected 0x42"},
      {"out of order", replaced(good, "glyph 0x42", "glyph 0x43"),
       "glyph 0x43 out of order, expected 0x42 (0x42 is missing)"},
      {"back in order after a gap", replaced(good, "glyph 0x42", "glyph 0x40"),
       "glyph 0x40 out of order, expected 0x42"},
      {"a header with junk after the code", replaced(good, "glyph 0x42 ", "glyph 0x42x "),
       "expected \"glyph 0xNN\""},
      {"a block one row short", replaced(good, a, std::string(a).erase(row1, 6)),
       "font.txt, line 342: glyph 0x41 (line 333) has 7 rows, a glyph has 8"},
      {"a block one row long", replaced(good, a, a + ".....\n"), "glyph 0x41 has more than 8 rows"},
      {"a row one wider", replaced(good, a, replaced(a, "\n", "\n.")),
       "glyph 0x41, row 1: 6 characters: a glyph row is 5 characters of '.' and '#'"},
      {"a row one narrower", replaced(good, a, std::string(a).erase(row1, 1)),
       "glyph 0x41, row 1: 4 characters"},
      {"a stray character", replaced(good, a, replaced(a, "\n", "\n..x")),
       "glyph 0x41, row 1, column 3: 'x': a glyph row is 5 characters of '.' and '#'"},
      {"a row before the first glyph", replaced(good, "glyph 0x20", "#####\nglyph 0x20"),
       "font.txt, line 3: pixel row before the first \"glyph 0xNN\" line"},
      {"the last glyph short", good.substr(0, good.rfind('\n', good.size() - 2) + 1),
       "glyph 0xFF (line 2233) has 7 rows, a glyph has 8"},
      {"the font cut short", good.substr(0, good.find("glyph 0xFF")),
       "font.txt: 223 complete glyphs, a font has 224 (0x20..0xFF); the next missing is 0xFF"},
      {"an empty file", "", "font.txt: 0 complete glyphs, a font has 224"},
  };
  for (const auto& c : cases) {
    // A substring is enough, so a case may leave out the file name, the line or the end of the
    // message.
    EXPECT_NE(error_of(c.text).find(c.error), std::string::npos)
        << c.name << ": expected \"" << c.error << "\", got \"" << error_of(c.text) << "\"";
  }
}

}  // namespace
}  // namespace vgazine
