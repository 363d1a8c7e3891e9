// fontgen: derives issue/font.txt (224 glyphs, codes 0x20..0xFF of code page 866, 5x8 cells)
// from the public-domain X11 misc-fixed 5x8 font in BDF form.
//
// Usage: fontgen 5x8.bdf font.txt
// The code page 866 -> Unicode mapping comes from iconv(3); the hand fixes (0x7F, 0xFF, Ё, the
// edges of the box-drawing glyphs) are below, so the font can be remade from the same source.

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int cell_w = 5;
constexpr int cell_h = 8;
constexpr int ascent = 7;  // the X font's FONT_ASCENT: cell row 0 is 6 pixels above the baseline

using Cell = std::array<std::array<bool, cell_w>, cell_h>;

struct Font {
  std::map<std::uint32_t, Cell> glyphs;  // by Unicode code point
};

[[noreturn]] void fail(const std::string& msg) {
  throw std::runtime_error(msg);
}

// Reads the BDF glyphs (ENCODING, BBX, BITMAP) and places each into the 5x8 cell.
Font read_bdf(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  Font font;
  std::string line;
  long encoding = -1;
  int bw = 0, bh = 0, bx = 0, by = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "ENCODING") {
      ls >> encoding;
    } else if (key == "BBX") {
      ls >> bw >> bh >> bx >> by;
    } else if (key == "BITMAP") {
      Cell cell{};
      for (int i = 0; i < bh; ++i) {
        if (!std::getline(in, line)) fail("BDF ends inside a bitmap");
        const unsigned long bits = std::stoul(line, nullptr, 16);
        const int nbits = static_cast<int>(line.size()) * 4;
        const int row = (ascent - 1) - (by + bh - 1 - i);
        for (int x = 0; x < bw; ++x) {
          if (((bits >> (nbits - 1 - x)) & 1U) == 0) continue;
          const int col = bx + x;
          if (row < 0 || row >= cell_h || col < 0 || col >= cell_w)
            fail("glyph " + std::to_string(encoding) + " does not fit the 5x8 cell");
          cell[row][col] = true;
        }
      }
      if (encoding >= 0) font.glyphs[static_cast<std::uint32_t>(encoding)] = cell;
      encoding = -1;
    }
  }
  if (font.glyphs.empty()) fail("no glyphs in " + path);
  return font;
}

// Code page 866 byte -> Unicode code point, through glibc's iconv.
std::uint32_t cp866_to_unicode(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) fail("iconv has no CP866");
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  std::size_t inleft = 1, outleft = 4;
  const std::size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || outleft != 0) fail("iconv cannot map a CP866 byte");
  return static_cast<std::uint32_t>(out[0]) | (static_cast<std::uint32_t>(out[1]) << 8) |
         (static_cast<std::uint32_t>(out[2]) << 16) | (static_cast<std::uint32_t>(out[3]) << 24);
}

std::string utf8(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

Cell from_rows(const std::array<const char*, cell_h>& rows) {
  Cell c{};
  for (int y = 0; y < cell_h; ++y)
    for (int x = 0; x < cell_w; ++x) c[y][x] = rows[y][x] == '#';
  return c;
}

bool blank(const Cell& c) {
  for (const auto& row : c)
    for (bool b : row)
      if (b) return false;
  return true;
}

// The arms of the box-drawing glyphs 0xB3..0xDA: 0 none, 1 single line, 2 double line, in the
// order up, down, left, right. Used to run each line to the cell edge and to check that nothing
// else touches an edge (so neighbouring cells join without stray dots).
struct Arms {
  int up, down, left, right;
};

constexpr std::array<Arms, 0xDA - 0xB3 + 1> box_arms{{
    {1, 1, 0, 0},  // B3 │
    {1, 1, 1, 0},  // B4 ┤
    {1, 1, 2, 0},  // B5 ╡
    {2, 2, 1, 0},  // B6 ╢
    {0, 2, 1, 0},  // B7 ╖
    {0, 1, 2, 0},  // B8 ╕
    {2, 2, 2, 0},  // B9 ╣
    {2, 2, 0, 0},  // BA ║
    {0, 2, 2, 0},  // BB ╗
    {2, 0, 2, 0},  // BC ╝
    {2, 0, 1, 0},  // BD ╜
    {1, 0, 2, 0},  // BE ╛
    {0, 1, 1, 0},  // BF ┐
    {1, 0, 0, 1},  // C0 └
    {1, 0, 1, 1},  // C1 ┴
    {0, 1, 1, 1},  // C2 ┬
    {1, 1, 0, 1},  // C3 ├
    {0, 0, 1, 1},  // C4 ─
    {1, 1, 1, 1},  // C5 ┼
    {1, 1, 0, 2},  // C6 ╞
    {2, 2, 0, 1},  // C7 ╟
    {2, 0, 0, 2},  // C8 ╚
    {0, 2, 0, 2},  // C9 ╔
    {2, 0, 2, 2},  // CA ╩
    {0, 2, 2, 2},  // CB ╦
    {2, 2, 0, 2},  // CC ╠
    {0, 0, 2, 2},  // CD ═
    {2, 2, 2, 2},  // CE ╬
    {1, 0, 2, 2},  // CF ╧
    {2, 0, 1, 1},  // D0 ╨
    {0, 1, 2, 2},  // D1 ╤
    {0, 2, 1, 1},  // D2 ╥
    {2, 0, 0, 1},  // D3 ╙
    {1, 0, 0, 2},  // D4 ╘
    {0, 1, 0, 2},  // D5 ╒
    {0, 2, 0, 1},  // D6 ╓
    {2, 2, 1, 1},  // D7 ╫
    {1, 1, 2, 2},  // D8 ╪
    {1, 0, 1, 0},  // D9 ┘
    {0, 1, 0, 1},  // DA ┌
}};

// Where a line crosses an edge: single lines on column 2 / row 3, double lines on columns 1 and 3
// / rows 2 and 4 (the misc-fixed layout; double lines two apart).
std::vector<int> strokes(int kind, bool vertical) {
  if (kind == 1) return {vertical ? 2 : 3};
  if (kind == 2) return vertical ? std::vector<int>{1, 3} : std::vector<int>{2, 4};
  return {};
}

// Runs every arm to its edge (filling any gap between the drawn line and the edge) and refuses a
// glyph whose edges carry ink that belongs to no arm.
void fix_box_edges(Cell& c, unsigned code) {
  const Arms a = box_arms[code - 0xB3];
  for (int col : strokes(a.up, true))
    for (int y = 0; y < cell_h && !c[y][col]; ++y) c[y][col] = true;
  for (int col : strokes(a.down, true))
    for (int y = cell_h - 1; y >= 0 && !c[y][col]; --y) c[y][col] = true;
  for (int row : strokes(a.left, false))
    for (int x = 0; x < cell_w && !c[row][x]; ++x) c[row][x] = true;
  for (int row : strokes(a.right, false))
    for (int x = cell_w - 1; x >= 0 && !c[row][x]; --x) c[row][x] = true;

  auto check_edge = [&](const char* name, int kind, bool vertical, auto pixel) {
    const std::vector<int> want = strokes(kind, vertical);
    const int n = vertical ? cell_w : cell_h;
    for (int i = 0; i < n; ++i) {
      bool expected = false;
      for (int w : want) expected = expected || w == i;
      if (pixel(i) != expected) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "glyph 0x%02X: wrong ink on its %s edge", code, name);
        fail(buf);
      }
    }
  };
  check_edge("top", a.up, true, [&](int i) { return c[0][i]; });
  check_edge("bottom", a.down, true, [&](int i) { return c[cell_h - 1][i]; });
  check_edge("left", a.left, false, [&](int i) { return c[i][0]; });
  check_edge("right", a.right, false, [&](int i) { return c[i][cell_w - 1]; });
}

// Shades and blocks 0xB0..0xB2, 0xDB..0xDF: they must reach all the edges their shape covers.
void check_blocks(const std::array<Cell, 224>& g) {
  auto at = [&](unsigned code) -> const Cell& { return g[code - 0x20]; };
  auto rows_full = [&](unsigned code, int y0, int y1, int x0, int x1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (!at(code)[y][x]) fail("block glyph not solid where it must be");
  };
  rows_full(0xDB, 0, 7, 0, 4);  // █
  rows_full(0xDC, 4, 7, 0, 4);  // ▄
  rows_full(0xDD, 0, 7, 0, 1);  // ▌
  rows_full(0xDE, 0, 7, 3, 4);  // ▐
  rows_full(0xDF, 0, 3, 0, 4);  // ▀
  for (unsigned code = 0xB0; code <= 0xB2; ++code) {
    bool top = false, bottom = false, left = false, right = false;
    for (int i = 0; i < cell_w; ++i)
      top |= at(code)[0][i], bottom |= at(code)[7][i] || at(code)[6][i];
    for (int i = 0; i < cell_h; ++i) left |= at(code)[i][0], right |= at(code)[i][4];
    if (!top || !bottom || !left || !right) fail("shade glyph does not cover its cell");
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc != 3) {
      std::cerr << "usage: fontgen 5x8.bdf font.txt\n";
      return 2;
    }
    const Font font = read_bdf(argv[1]);

    std::array<Cell, 224> glyph{};
    std::array<std::uint32_t, 224> unicode{};
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
      const std::uint32_t cp = cp866_to_unicode(static_cast<unsigned char>(code));
      unicode[code - 0x20] = cp;
      std::uint32_t source = cp;
      // Hand fix: 0x7F (DEL) has no picture in the source; code page 866 shows a house there,
      // so the house U+2302 of the same font is used.
      if (code == 0x7F) source = 0x2302;
      const auto it = font.glyphs.find(source);
      if (it == font.glyphs.end()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "no glyph for 0x%02X (U+%04X)", code, source);
        fail(buf);
      }
      glyph[code - 0x20] = it->second;
    }

    // Hand fix: in the source Ё is drawn exactly like Е; give it a lower body and two dots.
    glyph[0xF0 - 0x20] =
        from_rows({".#.#.", ".....", "####.", "#....", "###..", "#....", "####.", "....."});
    // Hand fix: the no-break space 0xFF gets a visible mark, a small dotted box, so that it is
    // told from the space 0x20 (the only blank glyph).
    glyph[0xFF - 0x20] =
        from_rows({".....", ".....", "#.#.#", ".....", "#...#", ".....", "#.#.#", "....."});
    // Hand fix / check: box-drawing lines run to the cell edges.
    for (unsigned code = 0xB3; code <= 0xDA; ++code) fix_box_edges(glyph[code - 0x20], code);
    check_blocks(glyph);

    for (unsigned code = 0x21; code <= 0xFF; ++code)
      if (blank(glyph[code - 0x20])) fail("a glyph other than 0x20 is blank");
    if (!blank(glyph[0])) fail("0x20 is not blank");
    if (glyph[0xF0 - 0x20] == glyph[0x85 - 0x20] || glyph[0xF1 - 0x20] == glyph[0xA5 - 0x20])
      fail("Ё/ё equal Е/е");

    std::ofstream out(argv[2], std::ios::binary);
    if (!out) fail(std::string("cannot write ") + argv[2]);
    out << "; Font of the issue: 224 glyphs, codes 0x20..0xFF of code page 866, 5x8 cells.\n"
           "; '.' = background (colour 0), '#' = ink (colour 10). Rows 0..6 carry the letters,\n"
           "; row 7 the descenders. Derived by tools/fontgen from the public-domain X11\n"
           "; misc-fixed 5x8 font; edit this file directly from now on.\n";
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
      if (code == 0x20 || code == 0x80 || code == 0xB0 || code == 0xE0 || code == 0xF0)
        out << "\n; ---- 0x" << std::hex << std::uppercase << code << std::dec << " ----\n";
      const std::uint32_t cp = unicode[code - 0x20];
      char head[40];
      std::snprintf(head, sizeof head, "glyph 0x%02X U+%04X", code, cp);
      out << head;
      if (code != 0x20 && code != 0x7F && code != 0xFF) out << ' ' << utf8(cp);
      out << '\n';
      for (const auto& row : glyph[code - 0x20]) {
        for (bool b : row) out << (b ? '#' : '.');
        out << '\n';
      }
    }
    if (!out) fail("write error");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << '\n';
    return 1;
  }
}
