// The font sheet: every glyph of a content image's font in a grid, with its code, for authors
// and editors; and the label form of each character that has one of its own.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <vector>

#include "tools/font_text.hpp"
#include "tools/issue/label.hpp"

namespace vgazine::tools {

// The sheet's geometry: 16 columns (the code's low digit) by 14 rows (0x2_ to 0xF_), one cell per
// glyph. In a cell, from the top: the code in hex, the glyph at kSheetScale, and below it, when
// the character has a form of its own in the label alphabet, that form at the same scale.
inline constexpr int kSheetScale = 4;
inline constexpr int kSheetCellWidth = 36;
inline constexpr int kSheetCellHeight = 88;
inline constexpr int kSheetMargin = 24;  // room for the column and row headings
inline constexpr int kSheetWidth = kSheetMargin + 16 * kSheetCellWidth;
inline constexpr int kSheetHeight = kSheetMargin + 14 * kSheetCellHeight;
// Where in a cell the glyph's top-left corner and the label form's stand.
inline constexpr int kSheetGlyphX = 8, kSheetGlyphY = 22;
inline constexpr int kSheetLabelY = kSheetGlyphY + 8 * kSheetScale + 6;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kSheetPaper{255, 255, 255};
inline constexpr Rgb kSheetInk{0, 0, 0};
inline constexpr Rgb kSheetLabelInk{0, 0, 170};
inline constexpr Rgb kSheetText{110, 110, 110};

// The sheet as RGB rows, kSheetWidth x kSheetHeight. The codes and headings are written in
// `digits`, a font that is known to read (the embedded issue's), so that a sheet of a broken font
// still says which glyph is which.
std::vector<std::uint8_t> draw_font_sheet(const FontBytes& font, const LabelAlphabet& labels,
                                          const FontBytes& digits);

// `vgazine-tool font`.
void add_font_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
