// The four pictures of the issue, each drawn in its own file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/artgen/drawing.hpp"

namespace vgazine::artgen {

// The issue's number and date as the pictures print them, from the issue's masthead.txt:
// "number N" and "date TEXT" lines ('#' starts a comment line).
struct Masthead {
  std::string number, date;
};
Masthead read_masthead(const std::string& path);

// title.png, 320 x 200, and the title palette that it and the menu caps use.
Palette title_palette();
Image make_title(const std::map<std::uint32_t, Glyph>& font, const Masthead& issue);

// header.png, 320 x 48, and the viewer palette.
Palette viewer_palette();
Image make_header(const std::map<std::uint32_t, Glyph>& font, const Masthead& issue);

// cap-top.png and cap-bottom.png, 80 x 16 each, in the title palette.
Image make_cap_top(const std::map<std::uint32_t, Glyph>& font);
Image make_cap_bottom();

}  // namespace vgazine::artgen
