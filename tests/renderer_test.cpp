// The page renderer, on small texts: where each character lands, how NULs and line ends are
// read, and that nothing is read or written outside the buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>

#include "content/text_format.hpp"
#include "shell/program.hpp"
#include "tests/fixtures.hpp"

namespace vgazine {
namespace {

class Renderer : public ::testing::Test {
 protected:
  // Puts `text` into text_area at `at` (the rest of the body zero) and renders from there.
  void render(const std::string& text, std::size_t at = 2) {
    auto area = image.text_area();
    std::fill(area.begin() + 6, area.end(), 0);
    std::copy(text.begin(), text.end(), area.begin() + static_cast<std::ptrdiff_t>(at));
    image.text_pos() = static_cast<std::uint16_t>(at);
    program.render_page();
  }
  // The 5 x 8 pixels of the cell at page line `line`, column `col`, shifted down by `dy` rows.
  std::vector<std::uint8_t> cell(int line, int col, int dy = 0) {
    std::vector<std::uint8_t> px;
    for (int k = 0; k < 8; ++k) {
      const int row = line * 8 + k + dy;
      for (int x = 0; x < 5; ++x)
        px.push_back(
            row < 176 ? image.page_buffer()[static_cast<std::size_t>(row * 320 + col * 5 + x)] : 0);
    }
    return px;
  }
  std::vector<std::uint8_t> glyph(unsigned char code) {
    const auto f = image.font();
    return std::vector<std::uint8_t>(f.begin() + (code - 32) * 40,
                                     f.begin() + (code - 32) * 40 + 40);
  }
  // Page line `line` shows exactly `text` from x 0 and nothing after it.
  void expect_line(int line, const std::string& text) {
    for (int c = 0; c < 64; ++c) {
      const auto expected =
          c < static_cast<int>(text.size())
              ? glyph(static_cast<unsigned char>(text[static_cast<std::size_t>(c)]))
              : std::vector<std::uint8_t>(40, 0);
      ASSERT_EQ(cell(line, c), expected) << "line " << line << ", cell " << c;
    }
  }

  content::Image image = testing::make_valid_image();
  testing::ProbeFrontend fe;
  hw::Pc pc{fe};
  Program program{pc, image};
};

TEST_F(Renderer, TableOfSmallTexts) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // expected page lines from line 0
  };
  const std::string full(64, 'W');
  const Case cases[] = {
      {"a 64-character line fills the row", full + "\r\nnext\r\n", {full, "next"}},
      {"NUL ends a line and eats the next byte", std::string("ab\0Xcd\r\n", 8), {"ab", "cd"}},
      {"2n zeros give n empty lines", std::string("\0\0\0\0\0\0ab\r\n", 10), {"", "", "", "ab"}},
      {"a NUL inside a line", std::string("left\0 right\r\n", 13), {"left", "right"}},
      {"text_pos on a CR", "\r\nab\r\n", {"", "ab"}},
      {"space and 0xFE", "a \xFE\r\n", {"a \xFE"}},
      {"zeros behind the text", std::string(4, '\0'), {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    render(c.text);
    for (std::size_t i = 0; i < c.lines.size(); ++i) expect_line(static_cast<int>(i), c.lines[i]);
    for (int line = static_cast<int>(c.lines.size()); line < 22; ++line) expect_line(line, "");
  }
  EXPECT_EQ(glyph(0x20), std::vector<std::uint8_t>(40, 0));
  render(full + "\r\n");
  EXPECT_EQ(cell(0, 63), glyph('W'));  // x 315..319
}

TEST_F(Renderer, NothingOfThePreviousPageSurvives) {
  std::ranges::fill(image.page_buffer(), 0x77);
  render(std::string(2, '\0'));
  EXPECT_TRUE(std::ranges::all_of(image.page_buffer(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Renderer, TwentyTwoFullLinesEndAtIndex1450) {
  std::string text;
  for (int i = 0; i < 22; ++i) text += std::string(64, static_cast<char>('A' + i)) + "\r\n";
  render(text);
  const auto end = content::walk_lines(
      image.line_window(), 22, [](std::size_t, std::uint8_t) {}, [] {});
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 1450u);
  for (int i = 0; i < 22; ++i) expect_line(i, std::string(64, static_cast<char>('A' + i)));
}

TEST_F(Renderer, SixtyFifthCharacterLandsOneRowLowerAtX0) {
  render(std::string(64, '-') + "Q\r\n\r\n");
  // Its rows 0..6 replace rows 1..7 of the line's first cell; its row 7 is the next line's top
  // row, which the next (empty) line leaves as it is.
  const auto q = glyph('Q');
  EXPECT_EQ(cell(0, 0, 1), q);
  for (int c = 1; c < 64; ++c) EXPECT_EQ(cell(0, c), glyph('-')) << c;
}

TEST_F(Renderer, SixtyFifthCharacterOnTheLastLineStaysInsideThePage) {
  std::string text;
  for (int i = 0; i < 21; ++i) text += "\r\n";
  render(text + std::string(64, '-') + "Q" + "\r\n");
  // Rows 0..6 of the Q land on page rows 169..175; its row 7 would lie past the page: dropped.
  const auto q = glyph('Q');
  const auto shown = cell(21, 0, 1);
  EXPECT_TRUE(std::equal(q.begin(), q.begin() + 35, shown.begin()));
}

TEST_F(Renderer, ControlBytesDrawABlankCellAndTheWordGoesOn) {
  render(
      "a\x07"
      "b\x1F"
      "c\r\n");
  expect_line(0, "a b c");
}

TEST_F(Renderer, AControlBytesCellReplacesWhatLiesBelowIt) {
  // A 65th character's last row lies on the next line's first cell: a character there replaces
  // it, and so does a control byte, whose cell is blank.
  auto font = image.font();
  std::fill_n(font.begin() + ('Q' - 32) * 40, 40, 0x0F);
  for (const char* next : {"\x07", "\x1F", "\x01", "Z"}) {
    SCOPED_TRACE(static_cast<int>(next[0]));
    render(std::string(64, '-') + "Q\r\n" + next + "b\r\n");
    EXPECT_EQ(cell(1, 0), next[0] == 'Z' ? glyph('Z') : std::vector<std::uint8_t>(40, 0));
    EXPECT_EQ(cell(1, 1), glyph('b'));
  }
  // With nothing drawn there, the row stays.
  render(std::string(64, '-') + "Q\r\n\r\n");
  EXPECT_EQ(cell(1, 0)[0], 0x0F);
}

// The page as the procedure draws it, byte by byte: for a comparison with the renderer.
std::vector<std::uint8_t> page_drawn_byte_by_byte(std::span<const std::uint8_t> window,
                                                  std::span<const std::uint8_t> font) {
  std::vector<std::uint8_t> page(content::kPageBytes, 0);
  std::size_t origin = 0, pen = 0;
  int lines = 22;
  for (std::size_t r = 0; r < window.size();) {
    const std::uint8_t b = window[r];
    if (b == 0x00 || b == 0x0D) {
      if (--lines == 0) break;
      origin += 2560;
      pen = origin;
      r += 2;
      continue;
    }
    for (std::size_t k = 0; k < 8 && pen + 320 * k + 5 <= page.size(); ++k) {
      for (std::size_t x = 0; x < 5; ++x) {
        page[pen + 320 * k + x] = b >= 0x20 ? font[40 * (b - 32u) + 5 * k + x] : 0;
      }
    }
    pen += 5;
    r += 1;
  }
  return page;
}

TEST_F(Renderer, DrawsEveryPageAsTheProcedureDoesByteByByte) {
  // Every font byte ink, so that a byte written where it should not be shows.
  std::mt19937 rng(25);
  for (auto& b : image.font()) b = static_cast<std::uint8_t>(1 + rng() % 255);
  // Texts of lines of 0 to 140 characters, with control bytes, NULs, lone CRs and LFs, and
  // character 0xFF, at positions up to the end of the text area.
  const std::uint8_t specials[] = {0x00, 0x0D, 0x0A, 0x01, 0x07, 0x1F, 0x20, 0xFF};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    while (text.size() < 1600) {
      const int len = round % 3 == 0 ? 64 : static_cast<int>(rng() % 141);
      for (int i = 0; i < len; ++i) {
        text += static_cast<char>(rng() % 16 == 0 ? specials[rng() % std::size(specials)]
                                                  : 0x20 + rng() % 0xE0);
      }
      text += rng() % 8 == 0 ? std::string(1, '\0') : std::string("\r\n");
    }
    const std::size_t at = round % 10 == 9 ? image.text_area().size() - 1 - rng() % 1500 : 2;
    auto area = image.text_area();
    std::fill(area.begin() + 2, area.end(), 0);
    const std::size_t n = std::min(text.size(), area.size() - at);
    std::copy_n(text.begin(), n, area.begin() + static_cast<std::ptrdiff_t>(at));
    image.text_pos() = static_cast<std::uint16_t>(at);
    std::ranges::fill(image.page_buffer(), 0x55);
    program.render_page();
    const auto expected = page_drawn_byte_by_byte(image.line_window(), image.font());
    const auto page = image.page_buffer();
    ASSERT_TRUE(std::equal(page.begin(), page.end(), expected.begin()));
  }
}

TEST_F(Renderer, CopyStopsAtTheEndOfTheTextArea) {
  // A position whose 1,452-byte copy would run past the text area: the rest of the window
  // reads as zeros, so the page shows what there is and empty lines.
  auto area = image.text_area();
  std::fill(area.begin() + 6, area.end(), 'k');
  image.text_pos() = static_cast<std::uint16_t>(area.size() - 3);
  program.render_page();
  const auto w = image.line_window();
  EXPECT_EQ(w[0], 'k');
  EXPECT_EQ(w[2], 'k');
  EXPECT_TRUE(std::all_of(w.begin() + 3, w.end(), [](std::uint8_t b) { return b == 0; }));
  expect_line(0, "kkk");
}

TEST_F(Renderer, PageWhose22ndLineEndIsNotInTheCopyEndsWhereTheCopyEnds) {
  // 1,452 characters with no line end: the pen runs on row by row inside the page.
  render(std::string(1500, 'L'));
  EXPECT_FALSE(content::walk_lines(
      image.line_window(), 22, [](std::size_t, std::uint8_t) {}, [] {}));
  // Each 64 characters the pen comes back to x 0 one pixel row lower: 1,452 characters reach
  // down 22 rows and end there, with no line end; below them the page is empty.
  const auto page = image.page_buffer();
  EXPECT_TRUE(
      std::all_of(page.begin() + 30 * 320, page.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(cell(2, 43, 6), glyph('L'));  // the last, character 1,451: pixel row 22, x 215
}

}  // namespace
}  // namespace vgazine
