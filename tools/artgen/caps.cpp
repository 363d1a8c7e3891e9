// The menu strip's caps, above the first label and below the last.
#include <cmath>

#include "tools/artgen/pictures.hpp"

namespace vgazine::artgen {

// Menu caps, 80x16, title palette, colours 0, 2, 3, 4, 7, 8, 9, 15 only.

namespace {

// Image::set and Image::at store any value they are given, so this last scan is what holds the cap
// to its eight colours. It must run after all drawing; on a stray colour it throws before main
// gets a picture to write.
void check_cap(const Image& img, const char* name) {
  for (std::uint8_t c : img.px)
    if (c != 0 && c != 2 && c != 3 && c != 4 && c != 7 && c != 8 && c != 9 && c != 15)
      fail(std::string(name) + " uses a colour outside 0 2 3 4 7 8 9 15");
}

// A small diamond ornament centred at (cx, cy): red heart, cyan rim, white spark.
void diamond(Image& img, int cx, int cy, int r) {
  // Scans the bounding square and keeps pixels whose |x| + |y| is at most r. With r = 3 the shape
  // is 7 pixels wide and high.
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      const int d = std::abs(x) + std::abs(y);
      if (d > r) continue;
      img.set(cx + x, cy + y, d == r ? 3 : 4);
    }
  // Drawn after the loop because it replaces a pixel of the filled shape, one row below the top
  // tip.
  img.set(cx, cy - r + 1, 15);
}

}  // namespace

Image make_cap_top(const std::map<std::uint32_t, Glyph>& font) {
  Image img(80, 16, 0);
  for (int x = 2; x <= 77; ++x) img.at(x, 1) = 8;
  for (int x = 4; x <= 75; ++x) img.at(x, 2) = (x & 1) ? 7 : 8;
  const Mask m = text_mask(font, "СОДЕРЖАНИЕ", 1, 1, 1, false);
  const int ox = (80 - m.w) / 2, oy = 5;
  // The whole shadow goes down before the face, so one letter's shadow can't cover the face of the
  // letter to its right.
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.get(x, y)) {
        img.set(ox + x + 1, oy + y + 1, 8);
      }
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.get(x, y)) img.set(ox + x, oy + y, y < 2 ? 15 : y < 4 ? 9 : 7);
  diamond(img, 7, 8, 3);
  diamond(img, 72, 8, 3);
  for (int x = 2; x <= 77; x += 2) img.at(x, 13) = 2;
  check_cap(img, "cap-top.png");
  return img;
}

Image make_cap_bottom() {
  Image img(80, 16, 0);
  for (int x = 3; x <= 76; ++x) {
    const int d = std::abs(x - 40);
    // Leaves columns 35 to 45 black, one column more on each side than the radius 4 diamond drawn
    // there later.
    if (d < 6) continue;
    img.at(x, 7) = static_cast<std::uint8_t>(d < 22 ? 9 : d < 32 ? 7 : 8);
    // Near the centre the second row is solid; from distance 22 on only odd columns are lit, which
    // thins the line out.
    img.at(x, 8) = static_cast<std::uint8_t>(d < 22 ? 8 : (x & 1) ? 8 : 0);
  }
  diamond(img, 40, 7, 4);
  // The centre diamond ends at row 11, so this pixel sits directly under its lower tip.
  img.set(40, 12, 15);
  diamond(img, 22, 7, 2);
  diamond(img, 58, 7, 2);
  for (int x : {1, 78}) img.at(x, 7) = img.at(x, 8) = 2;
  for (int x = 28; x <= 52; x += 4) img.at(x, 14) = (x == 40) ? 7 : 8;
  check_cap(img, "cap-bottom.png");
  return img;
}

}  // namespace vgazine::artgen
