// The drawing that the pictures share: palettes of 6-bit levels and their ramps, an
// indexed picture, a fixed-seed random source, ordered dithering, lettering in the issue font,
// logos, captions and lines, and the checked PNG output.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vgazine::artgen {

[[noreturn]] void fail(const std::string& msg);

// ---------------------------------------------------------------------------------------------
// Palettes: 6-bit DAC levels, widened to 8 bits only when the PNG is written.

struct Rgb6 {
  int r = 0, g = 0, b = 0;
};
using Palette = std::array<Rgb6, 256>;

struct Key {
  double t;
  Rgb6 c;
};

// Fills entries first..first+count-1 with a piecewise-linear ramp through the keys (t in 0..1).
void ramp(Palette& pal, int first, int count, const std::vector<Key>& keys);

// The 16 text-mode colours in entries 0..15, black elsewhere.
Palette base_palette();

// ---------------------------------------------------------------------------------------------
// Pictures and PNG output.

struct Image {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
  Image(int width, int height, std::uint8_t fill)
      : w(width), h(height), px(static_cast<std::size_t>(width * height), fill) {}
  bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
  std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
  void set(int x, int y, int c) {
    if (in(x, y)) at(x, y) = static_cast<std::uint8_t>(c);
  }
};

// Writes the picture and reads it back: PALETTE type, depth 8, 256 PLTE entries, same pixels.
void write_png(const std::string& path, const Image& img, const Palette& pal);

// ---------------------------------------------------------------------------------------------
// Deterministic helpers.

struct XorShift {
  std::uint32_t s;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  double unit() { return (next() >> 8) / 16777216.0; }
};

// Index into a ramp of `count` entries from `first` for t in 0..1, ordered-dithered at (x, y).
int dither(int first, int count, double t, int x, int y);

// ---------------------------------------------------------------------------------------------
// The issue font (issue/font.txt), looked up by Unicode code point.

using Glyph = std::array<std::array<bool, 5>, 8>;

// Reads issue/font.txt; every one of its 224 glyphs, by code point.
std::map<std::uint32_t, Glyph> read_font(const std::string& path);

// A one-bit picture of a line of text.
struct Mask {
  int w = 0, h = 0;
  std::vector<std::uint8_t> m;
  bool get(int x, int y) const {
    return x >= 0 && y >= 0 && x < w && y < h && m[static_cast<std::size_t>(y * w + x)] != 0;
  }
};

// Sets a line of text with proportional spacing: each glyph takes its inked columns, then
// `gap` font pixels; a space takes 3. Rows are cropped to the ink of the whole line. Each font
// pixel becomes sx by sy pixels; with `smooth`, corners are cut or filled by a 45° triangle
// (as pixel-art scalers do), so the big letters get diagonals instead of stairs.
Mask text_mask(const std::map<std::uint32_t, Glyph>& font, const std::string& text, int sx, int sy,
               int gap, bool smooth);

// A demo-style logo: an extruded, outlined line of text whose face is shaded from a ramp by
// height, with every other scanline darker and a bevel on the edges.
struct LogoStyle {
  int face_first = 0, face_count = 0;  // ramp, top to bottom
  int scan_step = 0;                   // how many ramp steps odd scanlines are darker
  int highlight = 0, edge_dark = 0;    // bevel colours
  int outline = 0;
  std::vector<int> extrude;  // colours of the extrusion, nearest first
  int dx = 1, dy = 1;        // direction of the extrusion
  // Optional split "chrome" face: above `split` (0..1 of the height) the first ramp, below it a
  // second ramp.
  double split = 2.0;
  int lower_first = 0, lower_count = 0;
};

void draw_logo(Image& img, const Mask& m, int ox, int oy, const LogoStyle& s);

// Plain text for the small captions: face ramp by height, outline, a shadow one pixel down-right.
void draw_caption(Image& img, const Mask& m, int ox, int oy, int first, int count, int outline,
                  int shadow);

// A straight line from (x0, y0) to (x1, y1), each pixel in colour_at(x, y).
void line(Image& img, int x0, int y0, int x1, int y1, auto colour_at) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (img.in(x0, y0)) img.at(x0, y0) = static_cast<std::uint8_t>(colour_at(x0, y0));
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

}  // namespace vgazine::artgen
