// The four pictures of the issue, each drawn in its own file.
#pragma once

#include <cstdint>
#include <map>

#include "tools/artgen/drawing.hpp"

namespace vgazine::artgen {

// title.png, 320 x 200, and the title palette that it and the menu caps use.
Palette title_palette();
Image make_title(const std::map<std::uint32_t, Glyph>& font);

// header.png, 320 x 48, and the viewer palette.
Palette viewer_palette();
Image make_header(const std::map<std::uint32_t, Glyph>& font);

// cap-top.png and cap-bottom.png, 80 x 16 each, in the title palette.
Image make_cap_top(const std::map<std::uint32_t, Glyph>& font);
Image make_cap_bottom();

}  // namespace vgazine::artgen
