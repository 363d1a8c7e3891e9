// artgen: draws the pictures of issue 1 (title, header, menu caps) as 8-bit indexed PNGs.
//
// Usage: artgen issue/font.txt OUTDIR
// Writes OUTDIR/title.png, header.png, cap-top.png, cap-bottom.png. Everything is computed from
// the font and the constants below; the only randomness is a fixed-seed xorshift, so the output
// is the same on every run. Each picture's rules are checked before and after writing.

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& msg) {
  throw std::runtime_error(msg);
}

// ---------------------------------------------------------------------------------------------
// Palettes: 6-bit DAC levels, widened to 8 bits only when the PNG is written.

struct Rgb6 {
  int r = 0, g = 0, b = 0;
};
using Palette = std::array<Rgb6, 256>;

// The 16 text-mode colours; entry 9 is the magazine's light grey (55,55,55).
constexpr std::array<Rgb6, 16> text_colours{{{0, 0, 0},
                                             {0, 0, 42},
                                             {0, 42, 0},
                                             {0, 42, 42},
                                             {42, 0, 0},
                                             {42, 0, 42},
                                             {42, 21, 0},
                                             {42, 42, 42},
                                             {21, 21, 21},
                                             {55, 55, 55},
                                             {21, 63, 21},
                                             {21, 63, 63},
                                             {63, 21, 21},
                                             {63, 21, 63},
                                             {63, 63, 21},
                                             {63, 63, 63}}};

struct Key {
  double t;
  Rgb6 c;
};

// Fills entries first..first+count-1 with a piecewise-linear ramp through the keys (t in 0..1).
void ramp(Palette& pal, int first, int count, const std::vector<Key>& keys) {
  for (int i = 0; i < count; ++i) {
    const double t = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
    std::size_t k = 0;
    while (k + 2 < keys.size() && t > keys[k + 1].t) ++k;
    const Key& a = keys[k];
    const Key& b = keys[k + 1];
    const double u = std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0);
    auto mix = [u](int x, int y) {
      return std::clamp(static_cast<int>(std::lround(x + (y - x) * u)), 0, 63);
    };
    pal[first + i] = {mix(a.c.r, b.c.r), mix(a.c.g, b.c.g), mix(a.c.b, b.c.b)};
  }
}

Palette base_palette() {
  Palette pal{};
  for (int i = 0; i < 16; ++i) pal[i] = text_colours[i];
  return pal;
}

// ---------------------------------------------------------------------------------------------
// Images and PNG output.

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

// round(v6 * 255 / 63) in integers.
int widen(int v6) {
  return (v6 * 255 * 2 + 63) / 126;
}

// libpng reports errors by longjmp; these two functions hold no C++ objects with destructors.
bool png_write_raw(const char* path, int w, int h, const std::uint8_t* px, const png_color* pal) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, pal, 256);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, px + static_cast<std::size_t>(y) * w);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

struct ReadBack {
  int w = 0, h = 0, bit_depth = 0, colour_type = 0, palette_entries = 0;
  png_color pal[256] = {};
};

bool png_read_raw(const char* path, ReadBack* rb, std::uint8_t* px, int max_w, int max_h) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  rb->w = static_cast<int>(png_get_image_width(png, info));
  rb->h = static_cast<int>(png_get_image_height(png, info));
  rb->bit_depth = png_get_bit_depth(png, info);
  rb->colour_type = png_get_color_type(png, info);
  png_colorp plte = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &plte, &n) != 0) {
    rb->palette_entries = n;
    for (int i = 0; i < n && i < 256; ++i) rb->pal[i] = plte[i];
  }
  if (rb->w != max_w || rb->h != max_h || rb->bit_depth != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;  // the caller reports the mismatch
  }
  for (int y = 0; y < rb->h; ++y)
    png_read_row(png, px + static_cast<std::size_t>(y) * rb->w, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Writes the picture and reads it back: PALETTE type, depth 8, 256 PLTE entries, same pixels.
void write_png(const std::string& path, const Image& img, const Palette& pal) {
  png_color plte[256];
  for (int i = 0; i < 256; ++i)
    plte[i] = {static_cast<png_byte>(widen(pal[i].r)), static_cast<png_byte>(widen(pal[i].g)),
               static_cast<png_byte>(widen(pal[i].b))};
  if (!png_write_raw(path.c_str(), img.w, img.h, img.px.data(), plte)) fail("cannot write " + path);
  ReadBack rb;
  std::vector<std::uint8_t> back(img.px.size());
  if (!png_read_raw(path.c_str(), &rb, back.data(), img.w, img.h)) fail("cannot read back " + path);
  if (rb.w != img.w || rb.h != img.h || rb.bit_depth != 8 ||
      rb.colour_type != PNG_COLOR_TYPE_PALETTE || rb.palette_entries != 256)
    fail(path + ": wrong PNG format on read-back");
  for (int i = 0; i < 256; ++i)
    if (rb.pal[i].red != plte[i].red || rb.pal[i].green != plte[i].green ||
        rb.pal[i].blue != plte[i].blue)
      fail(path + ": palette differs on read-back");
  if (back != img.px) fail(path + ": pixels differ on read-back");
}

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

constexpr std::array<std::array<int, 4>, 4> bayer{
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// Index into a ramp of `count` entries from `first` for t in 0..1, ordered-dithered at (x, y).
int dither(int first, int count, double t, int x, int y) {
  const double v = std::clamp(t, 0.0, 1.0) * (count - 1);
  const double threshold = (bayer[y & 3][x & 3] + 0.5) / 16.0;
  int i = static_cast<int>(v);
  if (v - i > threshold) ++i;
  return first + std::clamp(i, 0, count - 1);
}

// ---------------------------------------------------------------------------------------------
// The issue font (issue/font.txt), looked up by Unicode code point.

using Glyph = std::array<std::array<bool, 5>, 8>;

std::map<std::uint32_t, Glyph> read_font(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::map<std::uint32_t, Glyph> font;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("glyph ", 0) != 0) continue;
    const std::size_t u = line.find("U+");
    if (u == std::string::npos) fail("bad glyph header: " + line);
    const auto cp = static_cast<std::uint32_t>(std::stoul(line.substr(u + 2, 4), nullptr, 16));
    Glyph g{};
    for (int y = 0; y < 8; ++y) {
      if (!std::getline(in, line) || line.size() < 5) fail("short glyph in " + path);
      for (int x = 0; x < 5; ++x) g[y][x] = line[x] == '#';
    }
    font[cp] = g;
  }
  if (font.size() != 224) fail("font.txt must hold 224 glyphs");
  return font;
}

std::vector<std::uint32_t> decode_utf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0) {
      out.push_back(((c & 0x1FU) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3FU));
      i += 2;
    } else {
      out.push_back(((c & 0x0FU) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3FU) << 6) |
                    (static_cast<unsigned char>(s[i + 2]) & 0x3FU));
      i += 3;
    }
  }
  return out;
}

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
               int gap, bool smooth) {
  struct Placed {
    const Glyph* g;
    int x0, x1, at;
  };
  std::vector<Placed> placed;
  int cursor = 0;
  int top = 8, bottom = -1;
  for (std::uint32_t cp : decode_utf8(text)) {
    const auto it = font.find(cp);
    if (it == font.end()) fail("no glyph for a character of: " + text);
    if (cp == 0x20) {
      cursor += 3;
      continue;
    }
    int x0 = 5, x1 = -1;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 5; ++x)
        if (it->second[y][x]) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    placed.push_back({&it->second, x0, x1, cursor});
    cursor += (x1 - x0 + 1) + gap;
  }
  const int cols = cursor - gap;
  const int rows = bottom - top + 1;
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(cols * rows), 0);
  for (const Placed& p : placed)
    for (int y = top; y <= bottom; ++y)
      for (int x = p.x0; x <= p.x1; ++x)
        if ((*p.g)[y][x]) cells[static_cast<std::size_t>((y - top) * cols + p.at + x - p.x0)] = 1;
  auto cell = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < cols && y < rows &&
           cells[static_cast<std::size_t>(y * cols + x)] != 0;
  };

  Mask mask;
  mask.w = cols * sx;
  mask.h = rows * sy;
  mask.m.assign(static_cast<std::size_t>(mask.w * mask.h), 0);
  for (int py = 0; py < mask.h; ++py)
    for (int px = 0; px < mask.w; ++px) {
      const int cx = px / sx, cy = py / sy;
      bool ink = cell(cx, cy);
      if (smooth) {
        const double fx = (px % sx + 0.5) / sx, fy = (py % sy + 0.5) / sy;
        const int qx = fx < 0.5 ? -1 : 1, qy = fy < 0.5 ? -1 : 1;
        const double d = (qx < 0 ? fx : 1 - fx) + (qy < 0 ? fy : 1 - fy);
        const bool nh = cell(cx + qx, cy), nv = cell(cx, cy + qy), nd = cell(cx + qx, cy + qy);
        if (d < 0.5) {
          if (ink && !nh && !nv && !nd) ink = false;  // round an outer corner
          if (!ink && nh && nv) ink = true;           // fill an inner corner or a diagonal step
        }
      }
      mask.m[static_cast<std::size_t>(py * mask.w + px)] = ink ? 1 : 0;
    }
  return mask;
}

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

void draw_logo(Image& img, const Mask& m, int ox, int oy, const LogoStyle& s) {
  const int depth = static_cast<int>(s.extrude.size());
  auto solid = [&](int x, int y) {
    for (int k = 0; k <= depth; ++k)
      if (m.get(x - k * s.dx, y - k * s.dy)) return true;
    return false;
  };
  // Outline around the face and its extrusion.
  for (int y = -depth - 2; y < m.h + depth + 2; ++y)
    for (int x = -depth - 2; x < m.w + depth + 2; ++x) {
      if (solid(x, y)) continue;
      bool near = false;
      for (int j = -1; j <= 1 && !near; ++j)
        for (int i = -1; i <= 1 && !near; ++i) near = solid(x + i, y + j);
      if (near) img.set(ox + x, oy + y, s.outline);
    }
  // Extrusion, far layers first.
  for (int k = depth; k >= 1; --k)
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x)
        if (m.get(x, y))
          img.set(ox + x + k * s.dx, oy + y + k * s.dy, s.extrude[static_cast<std::size_t>(k - 1)]);
  // Face.
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      if (!m.get(x, y)) continue;
      int c;
      if (!m.get(x, y - 1) || !m.get(x - 1, y)) {
        c = s.highlight;
      } else if (!m.get(x, y + 1) || !m.get(x + 1, y)) {
        c = s.edge_dark;
      } else {
        const double t = (y + 0.5) / m.h;
        int first = s.face_first, count = s.face_count;
        double u = t;
        if (t >= s.split) {
          first = s.lower_first, count = s.lower_count;
          u = (t - s.split) / (1 - s.split);
        } else if (s.split <= 1.0) {
          u = t / s.split;
        }
        int i = static_cast<int>(u * (count - 1) + 0.5);
        if (y & 1) i -= s.scan_step;
        c = first + std::clamp(i, 0, count - 1);
      }
      img.set(ox + x, oy + y, c);
    }
}

// Plain text for the small captions: face ramp by height, outline, a shadow one pixel down-right.
void draw_caption(Image& img, const Mask& m, int ox, int oy, int first, int count, int outline,
                  int shadow) {
  for (int y = -1; y <= m.h + 1; ++y)
    for (int x = -1; x <= m.w + 1; ++x) {
      if (m.get(x, y)) continue;
      bool near = false;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) near = near || m.get(x + i, y + j);
      if (m.get(x - 1, y - 1))
        img.set(ox + x, oy + y, shadow);
      else if (near)
        img.set(ox + x, oy + y, outline);
    }
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.get(x, y)) img.set(ox + x, oy + y, first + std::min(count - 1, y * count / m.h));
}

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

// ---------------------------------------------------------------------------------------------
// Title picture, 320x200, title palette.

namespace title {
constexpr int black = 16;
constexpr int sky = 17, sky_n = 48;
constexpr int sun = 65, sun_n = 32;
constexpr int ground = 97, ground_n = 8;
constexpr int grid = 105, grid_n = 8;
constexpr int chrome_hi = 113, chrome_hi_n = 16;  // upper half of the big logo: cold sky
constexpr int chrome_lo = 129, chrome_lo_n = 16;  // lower half: warm ground
constexpr int outline = 145, shadow = 146, white = 147, edge = 148;
constexpr int extrude = 149, extrude_n = 6;
constexpr int star = 155, star_n = 8;
constexpr int hill = 163, hill_n = 16;
constexpr int caption = 179, caption_n = 8;
constexpr int hot = 187, hot_n = 16;  // face of the first logo line
constexpr int spare = 203;            // 203..255: a grey ramp, unused by the picture

constexpr int horizon = 150;
constexpr int sun_x = 160, sun_y = 140, sun_r = 42;
}  // namespace title

Palette title_palette() {
  using namespace title;
  Palette p = base_palette();
  p[black] = {0, 0, 0};
  ramp(p, sky, sky_n,
       {{0.0, {1, 0, 7}},
        {0.35, {8, 2, 22}},
        {0.62, {28, 5, 38}},
        {0.84, {52, 14, 38}},
        {1.0, {63, 36, 30}}});
  ramp(p, sun, sun_n,
       {{0.0, {63, 63, 40}}, {0.3, {63, 52, 14}}, {0.65, {63, 26, 18}}, {1.0, {56, 8, 40}}});
  ramp(p, ground, ground_n, {{0.0, {28, 6, 38}}, {0.3, {11, 2, 22}}, {1.0, {3, 0, 8}}});
  ramp(p, grid, grid_n, {{0.0, {32, 8, 44}}, {0.6, {54, 16, 58}}, {1.0, {63, 44, 63}}});
  ramp(p, chrome_hi, chrome_hi_n, {{0.0, {6, 10, 34}}, {0.55, {26, 40, 62}}, {1.0, {60, 63, 63}}});
  ramp(p, chrome_lo, chrome_lo_n, {{0.0, {22, 8, 6}}, {0.45, {50, 26, 10}}, {1.0, {63, 58, 32}}});
  p[outline] = {2, 0, 6};
  p[shadow] = {5, 0, 12};
  p[white] = {63, 63, 63};
  p[edge] = {14, 4, 24};
  ramp(p, extrude, extrude_n, {{0.0, {16, 4, 34}}, {1.0, {5, 1, 16}}});
  ramp(p, star, star_n, {{0.0, {14, 12, 30}}, {0.6, {40, 40, 56}}, {1.0, {63, 63, 63}}});
  ramp(p, hill, hill_n, {{0.0, {52, 16, 46}}, {0.12, {30, 6, 36}}, {1.0, {7, 1, 16}}});
  ramp(p, caption, caption_n, {{0.0, {63, 63, 63}}, {0.5, {30, 60, 63}}, {1.0, {12, 34, 58}}});
  ramp(p, hot, hot_n,
       {{0.0, {63, 63, 44}}, {0.35, {63, 46, 10}}, {0.7, {63, 18, 20}}, {1.0, {40, 4, 44}}});
  ramp(p, spare, 256 - spare, {{0.0, {0, 0, 0}}, {1.0, {63, 63, 63}}});
  return p;
}

bool in_frame(int x, int y) {
  return x >= 1 && x <= 88 && y >= 1 && y <= 46;
}

// The frame of the menu window: field 0, band 1, outline 11.
int frame_colour(int x, int y) {
  if (x >= 4 && x <= 85 && y >= 4 && y <= 43) return 0;
  if (x >= 2 && x <= 87 && y >= 2 && y <= 45) return 1;
  return 11;
}

Image make_title(const std::map<std::uint32_t, Glyph>& font) {
  using namespace title;
  Image img(320, 200, black);
  XorShift rng{0x13131996};

  // Sky: a dithered gradient, warmer and brighter around the sun.
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < img.w; ++x) {
      const double t = std::pow(static_cast<double>(y) / (horizon - 1), 1.5);
      const double d = std::hypot(x - sun_x, (y - sun_y) * 1.3);
      const double glow = 0.30 * std::exp(-std::max(0.0, d - sun_r) / 26.0);
      img.at(x, y) = static_cast<std::uint8_t>(dither(sky, sky_n, t + glow, x, y));
    }

  // Stars, thinning out towards the horizon; none near the menu window.
  for (int i = 0; i < 150; ++i) {
    const int x = rng.below(320);
    const int y = static_cast<int>(std::pow(rng.unit(), 1.4) * 112);
    const int b = rng.below(star_n);
    if (x <= 94 && y <= 52) continue;
    const double fade = 1.0 - static_cast<double>(y) / 130;
    img.set(x, y, star + std::clamp(static_cast<int>(b * fade), 0, star_n - 1));
  }
  const std::array<std::array<int, 2>, 7> big{
      {{118, 58}, {286, 60}, {30, 72}, {232, 100}, {300, 6}, {58, 108}, {146, 4}}};
  for (const auto& s : big) {
    for (int k = 1; k <= 2; ++k) {
      const int c = star + (k == 1 ? 4 : 1);
      img.set(s[0] - k, s[1], c), img.set(s[0] + k, s[1], c);
      img.set(s[0], s[1] - k, c), img.set(s[0], s[1] + k, c);
    }
    img.set(s[0], s[1], star + star_n - 1);
  }

  // The sun: a gradient disc cut by widening slits towards the horizon.
  const std::array<std::array<int, 2>, 6> slits{
      {{124, 1}, {130, 1}, {135, 2}, {140, 2}, {144, 3}, {148, 3}}};
  for (int y = sun_y - sun_r; y < horizon; ++y) {
    bool slit = false;
    for (const auto& s : slits) slit = slit || (y >= s[0] && y < s[0] + s[1]);
    if (slit) continue;
    for (int x = sun_x - sun_r; x <= sun_x + sun_r; ++x) {
      const double dx = x - sun_x + 0.5, dy = y - sun_y + 0.5;
      if (dx * dx + dy * dy > sun_r * sun_r) continue;
      const double t = static_cast<double>(y - (sun_y - sun_r)) / (horizon - (sun_y - sun_r));
      img.at(x, y) = static_cast<std::uint8_t>(dither(sun, sun_n, t, x, y));
    }
  }

  // Hills: midpoint displacement with a fixed seed, low in front of the sun.
  std::vector<double> hm(513, 0.0);
  hm[0] = 0.7, hm[256] = 0.9, hm[512] = 0.6;
  for (int step = 256; step > 1; step /= 2) {
    const double amp = 1.2 * std::pow(step / 256.0, 0.8);
    for (int x = step / 2; x < 512; x += step)
      hm[x] = (hm[x - step / 2] + hm[x + step / 2]) / 2 + (rng.unit() - 0.5) * amp;
  }
  const auto [lo, hi] = std::minmax_element(hm.begin(), hm.begin() + 320);
  for (double& v : hm) v = (v - *lo) / (*hi - *lo);
  std::vector<int> hill_h(320);
  for (int x = 0; x < 320; ++x) {
    const double side = std::clamp((std::abs(x - sun_x) - 26.0) / 90.0, 0.0, 1.0);
    const double env = side * side * (3 - 2 * side);
    hill_h[static_cast<std::size_t>(x)] =
        static_cast<int>((0.25 + hm[static_cast<std::size_t>(x)]) * 20 * env);
  }
  for (int x = 0; x < 320; ++x) {
    const int h = hill_h[static_cast<std::size_t>(x)];
    // Slopes facing the sun are lit: their top pixels stay bright longer.
    const int next = hill_h[static_cast<std::size_t>(std::clamp(x + (x < sun_x ? 1 : -1), 0, 319))];
    const int lit = next < h ? 2 : 0;
    for (int d = 0; d < h; ++d) {
      const int y = horizon - h + d;
      const int c = d < 1 + lit ? 0 : 1 + (d - 1) * (hill_n - 2) / std::max(1, h);
      img.set(x, y, hill + std::clamp(c, 0, hill_n - 1));
    }
  }

  // Ground with a grid receding to the vanishing point on the horizon.
  for (int y = horizon; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      img.at(x, y) = static_cast<std::uint8_t>(
          dither(ground, ground_n, std::sqrt((y - horizon) / 49.0), x, y));
  auto grid_colour = [](int, int y) {
    const double t = std::clamp((y - horizon) / 36.0, 0.0, 1.0);
    return grid + static_cast<int>(t * (grid_n - 1) + 0.5);
  };
  for (int n = 1; n < 40; ++n) {
    const double dy = 150.0 / (n + 2.2);
    const int y = horizon + static_cast<int>(dy);
    const double next = 150.0 / (n + 3.2);
    if (dy - next < 1.5 || y >= img.h) continue;  // closer lines would merge into a band
    for (int x = 0; x < img.w; ++x) img.at(x, y) = static_cast<std::uint8_t>(grid_colour(x, y));
  }
  // Vertical lines from the vanishing point; the first rows stay in the haze of the horizon.
  for (int m = -30; m <= 30; ++m)
    line(img, sun_x, horizon, sun_x + m * 28, horizon + 50, [&](int x, int y) {
      return y - horizon < 3 ? static_cast<int>(img.at(x, y)) : grid_colour(x, y);
    });
  for (int x = 0; x < img.w; ++x) img.at(x, horizon) = static_cast<std::uint8_t>(grid + grid_n - 1);

  // Captions either side of the sun.
  const Mask issue = text_mask(font, "ВЫПУСК 1", 2, 2, 1, false);
  const Mask month = text_mask(font, "МАРТ 1996", 2, 2, 1, false);
  const int cap_y = 115;
  draw_caption(img, issue, (sun_x - sun_r - issue.w) / 2 - 2, cap_y, caption, caption_n, outline,
               shadow);
  draw_caption(img, month, sun_x + sun_r + (320 - sun_x - sun_r - month.w) / 2 + 2, cap_y, caption,
               caption_n, outline, shadow);

  // The name: first line right of the menu window, second line big over the sun.
  const Mask line1 = text_mask(font, "ТРИНАДЦАТЫЙ", 4, 4, 1, true);
  LogoStyle hot_style;
  hot_style.face_first = hot, hot_style.face_count = hot_n, hot_style.scan_step = 2;
  hot_style.highlight = white, hot_style.edge_dark = edge, hot_style.outline = outline;
  hot_style.extrude = {extrude + 1, extrude + 3, extrude + 5};
  const int l1x = 92 + (320 - 92 - line1.w) / 2 - 2;
  draw_logo(img, line1, l1x, 8, hot_style);

  const Mask line2 = text_mask(font, "РЕЖИМ", 8, 9, 1, true);
  LogoStyle chrome;
  chrome.face_first = chrome_hi, chrome.face_count = chrome_hi_n;
  chrome.split = 0.5, chrome.lower_first = chrome_lo, chrome.lower_count = chrome_lo_n;
  chrome.scan_step = 2, chrome.highlight = white, chrome.edge_dark = edge, chrome.outline = outline;
  chrome.extrude = {extrude, extrude + 1, extrude + 3, extrude + 5};
  draw_logo(img, line2, (320 - line2.w) / 2 - 2, 50, chrome);

  // The frame of the menu window, drawn last over a clean corner.
  for (int y = 1; y <= 46; ++y)
    for (int x = 1; x <= 88; ++x) img.at(x, y) = static_cast<std::uint8_t>(frame_colour(x, y));

  // Rules: 0 only in the field, 1 and 11 only in the frame as laid out, all else 16..255.
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const int c = img.at(x, y);
      if (in_frame(x, y) ? c != frame_colour(x, y) : c < 16)
        fail("title.png breaks the frame rules");
    }
  return img;
}

// ---------------------------------------------------------------------------------------------
// Header picture, 320x48, viewer palette: entries 16..49 only, 49 is the black background.

namespace header {
constexpr int bar = 16, bar_n = 9;    // raster bar, dark to bright
constexpr int face = 25, face_n = 8;  // the name
constexpr int outline = 33, extrude = 34;
constexpr int sun = 35, sun_n = 6;
constexpr int sky = 41, sky_n = 4;
constexpr int grid = 45, caption = 46, dot = 47, dim = 48;
constexpr int bg = 49;
}  // namespace header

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

Image make_header(const std::map<std::uint32_t, Glyph>& font) {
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
  const Mask sub = text_mask(font, "ВЫПУСК 1  \u00B7  МАРТ 1996", 1, 1, 1, false);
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

// ---------------------------------------------------------------------------------------------
// Menu caps, 80x16, title palette, colours 0, 2, 3, 4, 7, 8, 9, 15 only.

void check_cap(const Image& img, const char* name) {
  for (std::uint8_t c : img.px)
    if (c != 0 && c != 2 && c != 3 && c != 4 && c != 7 && c != 8 && c != 9 && c != 15)
      fail(std::string(name) + " uses a colour outside 0 2 3 4 7 8 9 15");
}

// A small diamond ornament centred at (cx, cy): red heart, cyan rim, white spark.
void diamond(Image& img, int cx, int cy, int r) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      const int d = std::abs(x) + std::abs(y);
      if (d > r) continue;
      img.set(cx + x, cy + y, d == r ? 3 : 4);
    }
  img.set(cx, cy - r + 1, 15);
}

Image make_cap_top(const std::map<std::uint32_t, Glyph>& font) {
  Image img(80, 16, 0);
  for (int x = 2; x <= 77; ++x) img.at(x, 1) = 8;
  for (int x = 4; x <= 75; ++x) img.at(x, 2) = (x & 1) ? 7 : 8;
  const Mask m = text_mask(font, "СОДЕРЖАНИЕ", 1, 1, 1, false);
  const int ox = (80 - m.w) / 2, oy = 5;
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
    if (d < 6) continue;
    img.at(x, 7) = static_cast<std::uint8_t>(d < 22 ? 9 : d < 32 ? 7 : 8);
    img.at(x, 8) = static_cast<std::uint8_t>(d < 22 ? 8 : (x & 1) ? 8 : 0);
  }
  diamond(img, 40, 7, 4);
  img.set(40, 12, 15);
  diamond(img, 22, 7, 2);
  diamond(img, 58, 7, 2);
  for (int x : {1, 78}) img.at(x, 7) = img.at(x, 8) = 2;
  for (int x = 28; x <= 52; x += 4) img.at(x, 14) = (x == 40) ? 7 : 8;
  check_cap(img, "cap-bottom.png");
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc != 3) {
      std::cerr << "usage: artgen font.txt OUTDIR\n";
      return 2;
    }
    const auto font = read_font(argv[1]);
    const std::string dir = argv[2];
    const Palette title_pal = title_palette();
    write_png(dir + "/title.png", make_title(font), title_pal);
    write_png(dir + "/header.png", make_header(font), viewer_palette());
    write_png(dir + "/cap-top.png", make_cap_top(font), title_pal);
    write_png(dir + "/cap-bottom.png", make_cap_bottom(), title_pal);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "artgen: " << e.what() << '\n';
    return 1;
  }
}
