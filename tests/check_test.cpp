// The content checker: a valid fixture passes, and each broken rule gives its own message.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "content/check.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "tests/fixtures.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
using namespace content;
using testing::all_messages;
using testing::article_text;
using testing::make_valid_image;
using testing::put_article;

// The baseline for the broken cases below: the fixture gives neither errors nor warnings, so a
// finding there comes from the change that the case makes.
TEST(Checker, ValidFixtureHasNoFindings) {
  const Image img = make_valid_image();
  const auto findings = check_image(img.bytes());
  EXPECT_TRUE(findings.empty()) << all_messages(findings);
}

// A glyph-index fault (the glyph of one code drawn for another) shows only if no two glyphs of
// the fixture's font are alike.
TEST(Checker, TheFixtureFontHasNoTwoGlyphsAlike) {
  Image img = make_valid_image();
  const auto font = img.font();
  // Equal glyphs fall together in a set, so its size drops below kGlyphCount as soon as two are
  // alike. Glyphs lie one after another in the font, glyph g starting at g * kGlyphBytes.
  std::set<std::vector<std::uint8_t>> glyphs;
  for (int g = 0; g < kGlyphCount; ++g) {
    const auto at = font.begin() + static_cast<std::ptrdiff_t>(g * kGlyphBytes);
    glyphs.emplace(at, at + static_cast<std::ptrdiff_t>(kGlyphBytes));
  }
  EXPECT_EQ(glyphs.size(), static_cast<std::size_t>(kGlyphCount));
}

// The field is accepted only as two non-empty names, each ended by a NUL, with nothing but zeros
// after the second. Spaces and bytes outside ASCII are refused. A field that breaks a rule gives
// no names at all, not the part that could be read.
TEST(Checker, ReservedNamesAreTwoNulTerminatedNames) {
  using Names = std::array<std::string, 2>;
  struct Case {
    std::string bytes;  // padded with zeros to 15
    std::optional<Names> names;
  };
  const Case cases[] = {
      {std::string("TITLE.PIC\0FONT\0", 15), Names{"TITLE.PIC", "FONT"}},
      {std::string("A\0B\0", 4), Names{"A", "B"}},  // zeros may follow
      {std::string("ABCDEFGHIJKL\0M\0", 15), Names{"ABCDEFGHIJKL", "M"}},
      {"", std::nullopt},                                   // all zero
      {std::string("A\0\0B\0", 5), std::nullopt},           // an empty second name
      {std::string("ABCDEFGHIJKLMN\0", 15), std::nullopt},  // one name only
      {"ABCDEFG\0HIJKLMN", std::nullopt},                   // the second not ended
      {std::string("A B\0C\0", 6), std::nullopt},           // a space
      {std::string("A\0B\0\x01", 5), std::nullopt},         // not zero after the names
      {std::string("A\xFF\0B\0", 5), std::nullopt},         // not ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Starts as zeros, so a case shorter than 15 bytes is padded. The ASSERT below keeps the copy
    // within the array.
    std::array<std::uint8_t, 15> bytes{};
    ASSERT_LE(c.bytes.size(), bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin());
    EXPECT_EQ(reserved_names(bytes), c.names);
  }
}

// With the wrong size the checker must stop at that one error. The other rules read regions at
// fixed offsets, such as the names at 0xEA66, which lie past the end of these 1000 bytes.
TEST(Checker, WrongSizeIsOneErrorNamingBothSizes) {
  const std::vector<std::uint8_t> bytes(1000, 0);
  const auto findings = check_image(bytes);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].level, Level::error);
  EXPECT_EQ(findings[0].message, "image: 1000 bytes, a content image is 479600 bytes");
}

// One change to the valid fixture and the finding it must cause. The text need only be part of the
// message, so a case can leave out its tail.
struct BrokenCase {
  const char* name;
  std::function<void(Image&)> breaks;
  const char* expected;  // a finding whose message contains this
  // Cases that leave the level out expect an error; those for warnings name it, because the level
  // has to match as well as the text.
  Level level = Level::error;
};

// Pictures are stored row by row with one byte per pixel: (85, 43) in a picture 320 wide is byte
// 43 * 320 + 85 = 13845. Nothing checks x and y against the picture, so the caller must keep them
// inside.
void set_pixel(std::span<std::uint8_t> pic, int width, int x, int y, std::uint8_t c) {
  pic[static_cast<std::size_t>(y * width + x)] = c;
}

// The list is built at the first call and kept, so the reference stays valid for the whole run.
const std::vector<BrokenCase>& broken_cases() {
  static const std::vector<BrokenCase> cases{
      {"field pixel", [](Image& i) { set_pixel(i.title_picture(), 320, 85, 43, 16); },
       "title_picture: menu field (x 4..85, y 4..43) not colour 0: 1 pixel, the first at (85, 43) "
       "is colour 16"},
      {"band pixel", [](Image& i) { set_pixel(i.title_picture(), 320, 2, 30, 11); },
       "menu frame band (2 pixels around the field) not colour 1: 1 pixel, the first at (2, 30)"},
      {"outline pixel", [](Image& i) { set_pixel(i.title_picture(), 320, 88, 46, 1); },
       "menu frame outline (x 1..88, y 1..46) not colour 11: 1 pixel, the first at (88, 46)"},
      {"low colour outside the frame",
       [](Image& i) { set_pixel(i.title_picture(), 320, 0, 0, 15); },
       "title_picture: outside the menu frame, colour below 16: 1 pixel, the first at (0, 0) is "
       "colour 15"},
      {"header colour", [](Image& i) { set_pixel(i.header_picture(), 320, 10, 20, 50); },
       "header_picture: colour outside 16..49: 1 pixel, the first at (10, 20) is colour 50"},
      {"header border row", [](Image& i) { set_pixel(i.header_picture(), 320, 5, 46, 20); },
       "header_picture: top and bottom two rows not background colour 49: 1 pixel, the first at "
       "(5, 46)"},
      {"palette level over 63", [](Image& i) { i.title_palette()[3 * 20 + 1] = 64; },
       "title_palette: entry 20 G is 64, DAC levels are 0..63"},
      {"shared entry differs", [](Image& i) { i.viewer_palette()[3 * 5] = 1; },
       "palettes: entry 5 is (42, 0, 42) in title_palette but (1, 0, 42) in viewer_palette"},
      {"entry 9 not grey",
       [](Image& i) {
         // An entry is three bytes, R, G and B, so entry 9 is bytes 27 to 29. Both palettes get
         // the same change because a difference in a shared entry is a fault of its own, as the
         // case with entry 5 shows.
         for (auto* p : {i.title_palette().data(), i.viewer_palette().data()})
           p[27] = 21, p[28] = 21, p[29] = 63;
       },
       "title_palette: entry 9 is (21, 21, 63), must be (55, 55, 55)"},
      {"entry 12 changed",
       [](Image& i) {
         // Byte 36 is the R of entry 12. It goes from 63 to 60 in both palettes, again so that
         // they still agree.
         for (auto* p : {i.title_palette().data(), i.viewer_palette().data()}) p[36] = 60;
       },
       "title_palette: entry 12 is (60, 21, 21), must be (63, 21, 21)"},
      {"header background not black", [](Image& i) { i.viewer_palette()[49 * 3] = 1; },
       "viewer_palette: entry 49, the header background, is (1, 0, 0), must be (0, 0, 0)"},
      {"strip colour 12 in a label", [](Image& i) { i.menu_strip()[3 * 640 + 2 * 80 + 7] = 12; },
       "menu_strip: label of article 2 (block 3): colour other than 0 and 14: 1 pixel, the first "
       "at (7, 26) is colour 12"},
      {"label ink in row 0", [](Image& i) { i.menu_strip()[5 * 640 + 40] = 14; },
       "menu_strip: label of article 4 (block 5): ink in row 0 or 7 of the label: 1 pixel, the "
       "first at (40, 40)"},
      {"label ink in row 7", [](Image& i) { i.menu_strip()[28 * 640 + 7 * 80 + 1] = 14; },
       "menu_strip: label of article 27 (block 28): ink in row 0 or 7 of the label"},
      {"cap colour", [](Image& i) { i.menu_strip()[30 * 640 + 3] = 14; },
       "menu_strip: bottom cap (block 30): colour other than 0, 2, 3, 4, 7, 8, 9, 15: 1 pixel, the "
       "first at (3, 240) is colour 14"},
      {"space not blank", [](Image& i) { i.font()[17] = 10; },
       "font: glyph 0 (code 0x20), the space, is not blank"},
      {"blank glyph", [](Image& i) { std::fill_n(i.font().begin() + 40 * 100, 40, 0); },
       "font: glyph 100 (code 0x84) is blank; only the space may be"},
      {"second ink colour", [](Image& i) { i.font()[40 * 7 + 3] = 14; },
       "font: glyph 7 (code 0x27) uses colour 14; the glyphs have the single ink colour 10"},
      {"reserved names all zero",
       [](Image& i) {
         std::fill_n(i.bytes().begin() + field::reserved_names, field::reserved_names_size, 0);
       },
       "data group: the 15 reserved bytes at 0xEA66 are not two NUL-terminated file names",
       Level::warning},
      {"bytes in the DOS program's stack room", [](Image& i) { i.bytes()[0x7DF] = 0x90; },
       "program block: 1 of its bytes from offset 1507 on are not zero; they are the room of the "
       "DOS program's stack",
       Level::warning},
      {"prefix", [](Image& i) { i.text_area()[3] = 0x0B; },
       "text_area: the prefix is not 00 00 0D 0A 0D 0A"},
      {"body not zero", [](Image& i) { i.text_area()[100] = 1; },
       "text_area body: 1 of 60000 bytes are not 0x00 in the image, the first at byte 94"},
      {"text_pos", [](Image& i) { i.text_pos() = 6; }, "text_pos: initial value 6, must be 2"},
      {"line_window", [](Image& i) { i.line_window()[1451] = 0; },
       "line_window: 1 of 1452 bytes are not 0x20 in the image, the first at byte 1451"},
      {"page_buffer", [](Image& i) { i.page_buffer()[0] = 3; },
       "page_buffer: 1 of 56320 bytes are not 0x00"},
      {"menu_scroll", [](Image& i) { i.menu_scroll() = 640; },
       "menu_scroll: initial value 640, must be 0"},
      {"menu_selection", [](Image& i) { i.menu_selection() = 4; },
       "menu_selection: initial value 4, must be 0"},
      {"article_table filled", [](Image& i) { build_article_table(i); },
       "article_table (filled at start-up): 98 of 128 bytes are not 0x00"},
      {"no terminator in the block",
       [](Image& i) {
         // Text blocks are numbered from 1. Overwriting everything from this offset to the end of
         // the block removes the terminator, so the search for article 27's end finds no 0xFF.
         auto b = i.text_block(5);
         std::fill(b.begin() + 0x2CFB, b.end(), 'x');
       },
       "article 27: no terminator 0xFF inside text block 5"},
      {"early terminator", [](Image& i) { i.text_block(1)[100] = 0xFF; },
       "article 1: its terminator is at offset 0x0064 of text block 1, but article 2 starts at "
       "0x05CB"},
      // The last article of a block ends within its final paragraph: 16 bytes after its
      // terminator are one too many.
      {"last article ends before the block's final paragraph",
       [](Image& i) {
         auto b = i.text_block(3);
         // Puts the terminator 17 bytes from the end, which leaves 16 after it. Those are then
         // zeroed: this wipes the fixture's own terminator, and it keeps the rule on non-zero
         // bytes, tested in the next case, out of this one.
         b[b.size() - 17] = 0xFF;
         std::fill(b.end() - 16, b.end(), 0);
       },
       "text block 3: 16 bytes after its last terminator; the last article ends within the "
       "block's final paragraph (at most 15)"},
      {"junk after the last terminator",
       [](Image& i) {
         auto b = i.text_block(3);
         // The block's last byte lies after the terminator in the fixture. If the terminator ever
         // moved onto it, this would overwrite the terminator and test another rule.
         b[b.size() - 1] = 7;
       },
       "text block 3: 1 non-zero bytes after its last terminator"},
      {"first line not empty", [](Image& i) { i.text_block(2)[0x1AC0] = 'X'; },
       "article 8: does not begin with CR LF (its first line must be empty)"},
      {"CR without LF", [](Image& i) { put_article(i, 2, article_text(2, {"ab\rcd"})); },
       "article 3, line 2: CR without LF"},
      {"LF without CR", [](Image& i) { put_article(i, 3, article_text(3, {"ab\ncd"})); },
       "article 4, line 2: LF without CR"},
      {"control byte",
       [](Image& i) {
         put_article(i, 4, article_text(4, {"x", "ab\tcd"}));
       },
       "article 5, line 3, column 3: control byte 0x09 (shown as a blank cell)"},
      {"two NULs inside the text",
       [](Image& i) { put_article(i, 8, article_text(8, {std::string("ab\0\0cd", 6)})); },
       "article 9, line 2: two NUL bytes in a row end the text for Up and Down"},
      {"long line is a warning",
       [](Image& i) {
         // One character over the limit of 64. The issue can still carry such a line, which is why
         // it is a warning and not an error.
         put_article(i, 17, article_text(17, {"x", std::string(65, '-')}));
       },
       "article 18, line 3: 65 characters, at most 64", Level::warning},
      {"22 full lines plus one byte",
       [](Image& i) {
         std::vector<std::string> lines(21, std::string(64, 'w'));
         lines.push_back(std::string(65, 'w'));
         put_article(i, 12, article_text(12, lines));
       },
       "article 13, line 2: the 22 lines of the page from here need more than the 1,452 bytes of "
       "line_window"},
  };
  return cases;
}

TEST(Checker, EachBrokenRuleHasItsMessage) {
  for (const auto& c : broken_cases()) {
    // A new image for each case, so that one fault cannot cause or hide the finding of another.
    Image img = make_valid_image();
    c.breaks(img);
    const auto findings = check_image(img.bytes());
    // Other findings are allowed beside the expected one, since a single change can break several
    // rules.
    const bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
      return f.level == c.level && f.message.find(c.expected) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.name << ": expected \"" << c.expected << "\", got:\n"
                       << all_messages(findings);
  }
}

TEST(Checker, ArticleOverTheTextAreaIsAnError) {
  // Article 0 running through all of text block 1, its terminator the block's last byte.
  Image img = make_valid_image();
  auto b = img.text_block(1);
  // Wipes every terminator in the block, so the text of article 0 no longer ends where the next
  // article starts.
  std::fill(b.begin(), b.end(), 'z');
  // A CR LF every 60 bytes, the first at offset 0, gives the empty first line and then lines of 58
  // characters. That is under 64, and 22 such lines take 1320 bytes, so neither the line rule nor
  // the page rule is broken by these full lines.
  for (std::size_t i = 0; i + 1 < b.size(); i += 60) b[i] = 0x0D, b[i + 1] = 0x0A;
  // Set after the loop, so that no line end can overwrite the terminator.
  b[b.size() - 1] = 0xFF;
  const auto findings = check_image(img.bytes());
  const std::string all = all_messages(findings);
  EXPECT_NE(all.find("article 1: 62319 bytes, the text area holds at most 60,000"),
            std::string::npos)
      << all;
  // Two NULs in a row are what ends the text for Down. An article that fills all 60,000 bytes
  // leaves no zeros behind it in the text area, so the second error follows from the first.
  EXPECT_NE(all.find("article 1: Down runs to the end of the text area"), std::string::npos) << all;
}

}  // namespace
}  // namespace vgazine
