// Menu labels: an article's label text in the issue font, as the menu strip shows it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/font_text.hpp"

namespace vgazine::tools {

// A label holds at most this many characters (16 cells of 5 pixels in the 80-pixel strip).
inline constexpr int kLabelCells = 16;

// The label of one article as the menu strip shows it: 80 x 8 pixels, colour 14 on 0.
std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& cp866,
                                           const FontBytes& font);

// The label text (code page 866) that renders to a label block's 640 pixels, or nothing when
// they are not a label in `font`.
std::optional<std::vector<std::uint8_t>> read_label(std::span<const std::uint8_t> pixels,
                                                    const FontBytes& font);

}  // namespace vgazine::tools
