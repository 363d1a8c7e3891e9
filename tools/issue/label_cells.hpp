// What drawing labels and reading them back share: the strip's width, glyphs of the font as
// cells of a label, and a label drawn in the font alone.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/issue/label.hpp"

namespace vgazine::tools::label_cells {

inline constexpr int kStripWidth = 80;

// A glyph of the font: 8 rows of 5 pixels, true where there is ink.
using Glyph = std::array<bool, 40>;

Glyph glyph_of(const FontBytes& font, std::uint8_t code);
bool row_blank(const Glyph& g, int r);

// How a glyph shows in a label cell. `shift` moves it down; a label too tall for six rows
// (`shift` 0 there) keeps glyph rows 1..6, but first a top row with ink moves into a blank row
// below it, so that the dots of Ё stay over its shorter body.
LabelForm font_cell(const FontBytes& font, std::uint8_t code, int shift, bool tall);

// The vertical placement of a label in the font alone: ink centred in rows 1..6, or, for
// letters that together need more than six rows, the glyphs' own rows 1..6.
std::pair<int, bool> font_placement(const std::vector<std::uint8_t>& text, const FontBytes& font);

// A label with no alphabet: the font's glyphs side by side, centred.
std::array<std::uint8_t, 640> render_font_label(const std::vector<std::uint8_t>& text,
                                                const FontBytes& font);

}  // namespace vgazine::tools::label_cells
