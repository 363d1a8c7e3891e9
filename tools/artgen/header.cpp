// The header picture shown above every article.
#include <cmath>

#include "tools/artgen/pictures.hpp"

namespace vgazine::artgen {

// Header picture, 320x48, viewer palette: entries 16..49 only, 49 is the black background.

namespace {

namespace header {
constexpr int bar = 16, bar_n = 9;    // raster bar, dark to bright
constexpr int face = 25, face_n = 8;  // the name
constexpr int outline = 33, extrude = 34;
constexpr int sun = 35, sun_n = 6;
constexpr int sky = 41, sky_n = 4;
constexpr int grid = 45, caption = 46, dot = 47, dim = 48;
constexpr int bg = 49;
}  // namespace header

}  // namespace

Palette viewer_palette() {
  using namespace header;
  Palette p = base_palette();
  ramp(p, bar, bar_n,
       {{0.0, {10, 2, 20}}, {0.55, {44, 10, 48}}, {0.85, {63, 34, 56}}, {1.0, {63, 60, 63}}});
  ramp(p, face, face_n,
       {{0.0, {63, 63, 63}},
        {0.4, {30, 50, 63}},
        {0.5, {18, 28, 52}},
        {0.55, {50, 30, 12}},
        {1.0, {63, 58, 30}}});
  p[outline] = {2, 0, 8};
  p[extrude] = {22, 6, 34};
  ramp(p, sun, sun_n, {{0.0, {63, 60, 30}}, {0.5, {63, 30, 16}}, {1.0, {56, 8, 40}}});
  ramp(p, sky, sky_n, {{0.0, {4, 1, 14}}, {1.0, {34, 8, 40}}});
  p[grid] = {50, 16, 56};
  p[caption] = {34, 52, 60};
  p[dot] = {63, 40, 20};
  p[dim] = {16, 12, 28};
  p[bg] = {0, 0, 0};
  ramp(p, 50, 206, {{0.0, {0, 0, 0}}, {1.0, {63, 63, 63}}});
  return p;
}

Image make_header(const std::map<std::uint32_t, Glyph>& font, const Masthead& issue) {
  using namespace header;
  Image img(320, 48, bg);

  // Emblem: a small sunset over a grid in a 44x34 window at x 6..49, y 6..39.
  const int ex0 = 6, ey0 = 6, ew = 44, eh = 34, hz = ey0 + 22;
  for (int y = ey0; y < ey0 + eh; ++y)
    for (int x = ex0; x < ex0 + ew; ++x) {
      int c;
      if (y < hz) {
        c = dither(sky, sky_n, static_cast<double>(y - ey0) / (hz - ey0), x, y);
        const double dx = x - (ex0 + ew / 2) + 0.5, dy = y - hz + 0.5;
        const bool slit = y == hz - 5 || y == hz - 3 || y == hz - 2;
        if (dx * dx + dy * dy <= 14.0 * 14.0 && !slit)
          c = dither(sun, sun_n, static_cast<double>(y - (hz - 14)) / 14.0, x, y);
      } else {
        c = bg;
      }
      img.at(x, y) = static_cast<std::uint8_t>(c);
    }
  for (int x = ex0; x < ex0 + ew; ++x) img.at(x, hz) = static_cast<std::uint8_t>(grid);
  for (const int dy : {2, 5, 9})
    for (int x = ex0; x < ex0 + ew; ++x) img.at(x, hz + dy) = static_cast<std::uint8_t>(grid);
  for (int m = -4; m <= 4; ++m) {
    const int cx = ex0 + ew / 2;
    line(img, cx + m * 2, hz, cx + m * 12, ey0 + eh - 1, [](int, int) { return grid; });
  }
  // Clip the fan of lines to the emblem window and frame it.
  for (int y = hz; y < ey0 + eh; ++y)
    for (int x = 0; x < img.w; ++x)
      if ((x < ex0 || x >= ex0 + ew) && img.at(x, y) == grid)
        img.at(x, y) = static_cast<std::uint8_t>(bg);
  for (int x = ex0 - 1; x <= ex0 + ew; ++x)
    img.at(x, ey0 - 1) = img.at(x, ey0 + eh) = static_cast<std::uint8_t>(dim);
  for (int y = ey0 - 1; y <= ey0 + eh; ++y)
    img.at(ex0 - 1, y) = img.at(ex0 + ew, y) = static_cast<std::uint8_t>(dim);

  // The name, small, chrome-shaded.
  const Mask name = text_mask(font, "ТРИНАДЦАТЫЙ РЕЖИМ", 3, 3, 1, true);
  LogoStyle style;
  style.face_first = face, style.face_count = face_n, style.scan_step = 1;
  style.highlight = face, style.edge_dark = face + face_n - 1, style.outline = outline;
  style.extrude = {extrude};
  const int nx = 62;
  draw_logo(img, name, nx, 4, style);

  // Under the name: the issue and month, small, separated by a dot.
  const Mask sub =
      text_mask(font, "ВЫПУСК " + issue.number + "  \u00B7  " + issue.date, 1, 1, 1, false);
  for (int y = 0; y < sub.h; ++y)
    for (int x = 0; x < sub.w; ++x)
      if (sub.get(x, y)) img.set(nx + 1 + x, 30 + y, caption);

  // Decorative band: a raster bar under the text, running to the right edge, with a scroll of
  // dots above it.
  const std::array<int, 7> bar_rows{{2, 5, 8, 6, 3, 1, 0}};
  for (std::size_t r = 0; r < bar_rows.size(); ++r)
    for (int x = 56; x < img.w; ++x) {
      const double fade = std::clamp((x - 56) / 40.0, 0.0, 1.0);
      const int c = dither(bar, bar_n, fade * bar_rows[r] / 8.0, x, static_cast<int>(r));
      img.at(x, 38 + static_cast<int>(r)) =
          static_cast<std::uint8_t>(c == bar && fade < 0.05 ? bg : c);
    }
  for (int x = 62 + sub.w + 8; x < 314; x += 4)
    img.at(x, 33) = static_cast<std::uint8_t>(x % 12 == 0 ? dot : dim);

  // Rules: only 16..49, rows 0, 1, 46, 47 background.
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const int c = img.at(x, y);
      if (c < 16 || c > 49) fail("header.png uses a colour outside 16..49");
      if ((y < 2 || y > 45) && c != bg)
        fail("header.png: the top and bottom two rows must be background");
    }
  return img;
}

}  // namespace vgazine::artgen
