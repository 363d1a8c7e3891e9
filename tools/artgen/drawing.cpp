// The shared drawing of the pictures.
#include "tools/artgen/drawing.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pixels/levels.hpp"
#include "pixels/png_io.hpp"
#include "tools/artgen/pictures.hpp"
#include "tools/cp866.hpp"
#include "tools/font_text.hpp"

namespace vgazine::artgen {

void fail(const std::string& msg) {
  throw std::runtime_error(msg);
}

void ramp(Palette& pal, int first, int count, const std::vector<Key>& keys) {
  for (int i = 0; i < count; ++i) {
    // A single entry would divide by zero, so it takes the first key's colour.
    const double t = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
    // Finds the segment holding t. The search stops at the last pair of keys, so keys needs at
    // least two items in strictly rising t. With keys at 0, 0.55, 0.85 and 1 and nine entries, i =
    // 5 gives t = 0.625, so k = 1 and u = 0.25.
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
  for (int i = 0; i < 16; ++i) {
    const auto& c = pixels::kTextModeLevels[i];
    pal[i] = {c[0], c[1], c[2]};
  }
  return pal;
}

// Writes the picture and reads it back: PALETTE type, depth 8, 256 PLTE entries, same pixels.
void write_png(const std::string& path, const Image& img, const Palette& pal) {
  pixels::IndexedPicture png{img.w, img.h, img.px, {}};
  // The palette is widened once here, and the same widened copy is what the read-back is compared
  // with.
  for (const Rgb6& c : pal) {
    png.palette.push_back({pixels::widen_level(static_cast<std::uint8_t>(c.r)),
                           pixels::widen_level(static_cast<std::uint8_t>(c.g)),
                           pixels::widen_level(static_cast<std::uint8_t>(c.b))});
  }
  pixels::write_indexed_png(path, png);
  const pixels::IndexedPicture back = pixels::read_indexed_png(path);
  if (back.width != img.w || back.height != img.h) fail(path + ": wrong size on read-back");
  if (back.palette != png.palette) fail(path + ": palette differs on read-back");
  if (back.pixels != img.px) fail(path + ": pixels differ on read-back");
}

namespace {

// Holds each value from 0 to 15 once, so a fraction of a ramp step turns into a matching share of
// the 16 pixels in a tile.
constexpr std::array<std::array<int, 4>, 4> bayer{
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

}  // namespace

// With first = 16, count = 9 and t = 0.3, v is 2.4. Six of the sixteen thresholds lie below the
// remainder 0.4, so six pixels of each tile get 19 and ten get 18.
int dither(int first, int count, double t, int x, int y) {
  const double v = std::clamp(t, 0.0, 1.0) * (count - 1);
  // Thresholds run from 1/32 to 31/32, so a value exactly on a ramp entry is never pushed to the
  // next one.
  const double threshold = (bayer[y & 3][x & 3] + 0.5) / 16.0;
  int i = static_cast<int>(v);
  if (v - i > threshold) ++i;
  return first + std::clamp(i, 0, count - 1);
}

namespace {

// Handles sequences of one to three bytes and expects well-formed input, as the continuation bytes
// are not checked. The bytes D0 A2 give (0x10 << 6) | 0x22 = 0x422.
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

}  // namespace

std::map<std::uint32_t, Glyph> read_font(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const tools::FontBytes bytes = tools::parse_font_text(text, path);
  std::map<std::uint32_t, Glyph> font;
  // The font bytes start at code 0x20 and hold 40 per glyph, 8 rows of 5. Code 0x41 therefore
  // starts at byte 33 * 40 = 1320.
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    Glyph g{};
    for (std::size_t y = 0; y < 8; ++y) {
      for (std::size_t x = 0; x < 5; ++x) g[y][x] = bytes[(code - 0x20) * 40 + y * 5 + x] != 0;
    }
    // The file is ordered by CP866 code, while text_mask looks glyphs up by code point, so each
    // code is converted through UTF-8 to get its key.
    font[decode_utf8(tools::cp866_to_utf8({static_cast<std::uint8_t>(code)})).front()] = g;
  }
  return font;
}

Masthead read_masthead(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path + " (the issue's \"number N\" and \"date TEXT\")");
  Masthead m;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Accepts files with CRLF line ends; otherwise the carriage return would become part of the
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first space splits the line, so a date may contain more. Without a space the whole
    // line is the key and the value is empty, which is refused below.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    // An unknown key is bound to the number only because a reference needs a target; the test
    // below throws before anything is stored in it.
    std::string& field = key == "number" ? m.number : key == "date" ? m.date : m.number;
    if ((key != "number" && key != "date") || value.empty() || !field.empty())
      fail(path + ", line " + std::to_string(n) +
           ": expected \"number N\" and \"date TEXT\", each once");
    field = value;
  }
  if (m.number.empty() || m.date.empty()) fail(path + ": needs a \"number\" and a \"date\" line");
  return m;
}

// Works in two stages: the glyphs are first packed into a grid of font pixels, then each output
// pixel looks up its cell in that grid.
Mask text_mask(const std::map<std::uint32_t, Glyph>& font, const std::string& text, int sx, int sy,
               int gap, bool smooth) {
  struct Placed {
    const Glyph* g;
    int x0, x1, at;
  };
  std::vector<Placed> placed;
  int cursor = 0;
  // Both start outside the glyph rows so that the first inked pixel sets them. They are shared by
  // the whole line, which keeps the letters at their relative heights.
  int top = 8, bottom = -1;
  for (std::uint32_t cp : decode_utf8(text)) {
    const auto it = font.find(cp);
    if (it == font.end()) fail("no glyph for a character of: " + text);
    // The previous glyph has already added its gap, so with gap 1 a single space between words
    // leaves four blank columns.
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
  // Drops the gap that the last glyph added after itself.
  const int cols = cursor - gap;
  const int rows = bottom - top + 1;
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(cols * rows), 0);
  for (const Placed& p : placed)
    for (int y = top; y <= bottom; ++y)
      for (int x = p.x0; x <= p.x1; ++x)
        if ((*p.g)[y][x]) cells[static_cast<std::size_t>((y - top) * cols + p.at + x - p.x0)] = 1;
  // Cells outside the grid count as blank, so the smoothing below can ask for neighbours at the
  // border.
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
        // Gives the pixel's centre within its cell, then the nearest corner and the distance to it
        // along both axes. At scale 3 a corner pixel has d = 1/3 and is inside the triangle, while
        // a middle edge pixel has 2/3 and stays as it is. At scale 1, d is 1 and nothing changes.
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

void draw_logo(Image& img, const Mask& m, int ox, int oy, const LogoStyle& s) {
  const int depth = static_cast<int>(s.extrude.size());
  // True where the face or one of its shifted copies has ink, so the outline follows the joined
  // shape.
  auto solid = [&](int x, int y) {
    for (int k = 0; k <= depth; ++k)
      if (m.get(x - k * s.dx, y - k * s.dy)) return true;
    return false;
  };
  // Outline around the face and its extrusion.
  for (int y = -depth - 2; y < m.h + depth + 2; ++y)
    for (int x = -depth - 2; x < m.w + depth + 2; ++x) {
      // The outline takes only pixels outside the solid shape that touch it, diagonals included.
      // The scan reaches depth + 2 beyond the mask to cover the extrusion in either direction.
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
      // The upper and left edges are tested first, so a stroke one pixel thick is all highlight.
      // The mask reads as blank outside its bounds, so ink on its border counts as an edge too.
      if (!m.get(x, y - 1) || !m.get(x - 1, y)) {
        c = s.highlight;
      } else if (!m.get(x, y + 1) || !m.get(x + 1, y)) {
        c = s.edge_dark;
      } else {
        const double t = (y + 0.5) / m.h;
        int first = s.face_first, count = s.face_count;
        double u = t;
        // Each part of a split face runs through its whole ramp: with split 0.5, t = 0.25 and t =
        // 0.75 both give u = 0.5. The default split of 2 is above any t, so the first ramp covers
        // the full height.
        if (t >= s.split) {
          first = s.lower_first, count = s.lower_count;
          u = (t - s.split) / (1 - s.split);
        } else if (s.split <= 1.0) {
          u = t / s.split;
        }
        // Rounds to the nearest entry. With count 8 and u = 0.5, i is 4; an odd row with scan_step
        // 1 then takes 3, and the clamp keeps the result inside the ramp.
        int i = static_cast<int>(u * (count - 1) + 0.5);
        if (y & 1) i -= s.scan_step;
        c = first + std::clamp(i, 0, count - 1);
      }
      img.set(ox + x, oy + y, c);
    }
}

void draw_caption(Image& img, const Mask& m, int ox, int oy, int first, int count, int outline,
                  int shadow) {
  for (int y = -1; y <= m.h + 1; ++y)
    for (int x = -1; x <= m.w + 1; ++x) {
      if (m.get(x, y)) continue;
      bool near = false;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) near = near || m.get(x + i, y + j);
      // A pixel down-right of ink also touches ink, so the shadow must be tested before the
      // outline or it would never show.
      if (m.get(x - 1, y - 1))
        img.set(ox + x, oy + y, shadow);
      else if (near)
        img.set(ox + x, oy + y, outline);
    }
  // Integer division cuts the height into equal bands: with 8 rows and 4 colours, rows 0 and 1
  // take the first and rows 6 and 7 the last.
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.get(x, y)) img.set(ox + x, oy + y, first + std::min(count - 1, y * count / m.h));
}

}  // namespace vgazine::artgen
