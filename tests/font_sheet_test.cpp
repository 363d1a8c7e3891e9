// The font sheet: each glyph in its cell under its code, label forms below where they are their
// own, and the command's outputs and errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/embedded_issue.hpp"
#include "content/layout.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/font_sheet.hpp"

namespace vgazine {
namespace {

using tools::kSheetScale;

tools::Rgb at(const std::vector<std::uint8_t>& rgb, int x, int y) {
  const auto i = (static_cast<std::size_t>(y) * tools::kSheetWidth + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// The cell's top-left corner for `code`.
int cell_x(int code) {
  return tools::kSheetMargin + (code & 15) * tools::kSheetCellWidth;
}
int cell_y(int code) {
  return tools::kSheetMargin + ((code >> 4) - 2) * tools::kSheetCellHeight;
}

tools::FontBytes embedded_font() {
  tools::FontBytes f;
  std::copy_n(content::embedded_issue().begin() + content::field::font, f.size(), f.begin());
  return f;
}

TEST(FontSheet, EachGlyphInItsCellAndLabelFormsOnlyWhereTheirOwn) {
  // A font whose glyph for each code is that code's bits, so that no two cells look alike.
  tools::FontBytes font{};
  for (int code = 0x20; code <= 0xFF; ++code) {
    for (int bit = 0; bit < 8; ++bit) {
      font[static_cast<std::size_t>((code - 0x20) * 40 + bit * 5 + bit % 5)] =
          (code >> bit) & 1 ? 10 : 0;
    }
  }
  tools::LabelAlphabet labels;
  tools::LabelForm a{};
  a[0] = a[29] = true;  // the top-left and bottom-right corners
  labels.forms[0x41] = a;
  const auto rgb = tools::draw_font_sheet(font, labels, embedded_font());
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(tools::kSheetWidth) * tools::kSheetHeight * 3);
  for (const int code : {0x20, 0x41, 0x7F, 0x80, 0xAF, 0xF0, 0xFF}) {
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 5; ++col) {
        const bool ink = font[static_cast<std::size_t>((code - 0x20) * 40 + row * 5 + col)] != 0;
        // Every pixel of the scaled dot, corners enough.
        const int x = cell_x(code) + tools::kSheetGlyphX + col * kSheetScale;
        const int y = cell_y(code) + tools::kSheetGlyphY + row * kSheetScale;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {kSheetScale - 1, kSheetScale - 1}}) {
          EXPECT_EQ(at(rgb, x + dx, y + dy), ink ? tools::kSheetInk : tools::kSheetPaper)
              << "code " << code << " row " << row << " col " << col;
        }
      }
    }
    // The code above the glyph, in the sheet's digits.
    bool written = false;
    for (int y = cell_y(code); y < cell_y(code) + tools::kSheetGlyphY; ++y) {
      for (int x = cell_x(code); x < cell_x(code) + tools::kSheetCellWidth; ++x) {
        written = written || at(rgb, x, y) == tools::kSheetText;
      }
    }
    EXPECT_TRUE(written) << "no code written above " << code;
    // The label form only for 0x41, and as the alphabet has it.
    int label_ink = 0;
    for (int y = cell_y(code) + tools::kSheetLabelY; y < cell_y(code) + tools::kSheetCellHeight;
         ++y) {
      for (int x = cell_x(code); x < cell_x(code) + tools::kSheetCellWidth; ++x) {
        label_ink += at(rgb, x, y) == tools::kSheetLabelInk;
      }
    }
    EXPECT_EQ(label_ink, code == 0x41 ? 2 * kSheetScale * kSheetScale : 0) << "code " << code;
  }
  const int lx = cell_x(0x41) + tools::kSheetGlyphX, ly = cell_y(0x41) + tools::kSheetLabelY;
  EXPECT_EQ(at(rgb, lx, ly), tools::kSheetLabelInk);
  EXPECT_EQ(at(rgb, lx + 4 * kSheetScale, ly + 5 * kSheetScale), tools::kSheetLabelInk);
}

TEST(FontSheet, CommandWritesThePngOrSaysWhyNot) {
  const auto dir = test::fresh_folder("font");
  const auto sheet = (dir / "sheet.png").string();
  auto r = test::run_tool("font -o " + test::quoted(sheet));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("wrote " + sheet), std::string::npos) << r.out;
  const auto png = test::read_file(sheet);
  ASSERT_GT(png.size(), 24u);
  // Width and height, big-endian at bytes 16 and 20 of the PNG.
  auto word = [&](std::size_t i) {
    return (static_cast<unsigned char>(png[i]) << 24) |
           (static_cast<unsigned char>(png[i + 1]) << 16) |
           (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
  };
  EXPECT_EQ(word(16), tools::kSheetWidth);
  EXPECT_EQ(word(20), tools::kSheetHeight);

  test::write_file(dir / "bad-labels.txt", "label 0x41 B\n");
  for (const std::string& args : std::vector<std::string>{
           "font",
           "font --image " + test::quoted((dir / "none.img").string()) + " -o " +
               test::quoted(sheet + "2"),
           "font --labels " + test::quoted((dir / "bad-labels.txt").string()) + " -o " +
               test::quoted(sheet + "3"),
           "font -o " + test::quoted((dir / "no-folder" / "s.png").string())}) {
    const auto bad = test::run_tool(args);
    EXPECT_EQ(bad.code, 2) << args << ": " << bad.err;
  }
  EXPECT_FALSE(std::filesystem::exists(sheet + "2"));
  EXPECT_FALSE(std::filesystem::exists(sheet + "3"));
}

}  // namespace
}  // namespace vgazine
