// The checker's rules for the pictures, the palettes, the menu strip and the font.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "content/check_rules.hpp"

namespace vgazine::content::checks {
namespace {

// The colours the menu and the text window rely on, shared by both palettes. Entries 0..15 are
// the text-mode colours, except entry 9, a light grey here.
constexpr std::array<std::array<int, 3>, 4> kFixedEntries{{
    {0, 0, 0},     // 0: background of the text window and the labels
    {55, 55, 55},  // 9
    {21, 63, 21},  // 10: ink of the glyphs
    {63, 21, 21},  // 12: the menu's highlight
}};
// Position k here belongs to position k of kFixedEntries, so both lists must change together: k =
// 3 pairs entry 12 with (63, 21, 21).
constexpr std::array<int, 4> kFixedIndices{0, 9, 10, 12};
constexpr int kInk = 10;
constexpr int kLabelInk = 14;
constexpr int kHeaderBackground = 49;

// Reads the image at fixed offsets without bounds checks, so the span must cover the pictures,
// palettes, menu strip and font. It holds only a view and a reference, and both must outlive it.
class PictureCheck {
 public:
  PictureCheck(std::span<const std::uint8_t> image, Report& report)
      : img_(image), report_(report) {}

  // This order is also the order of the findings: PixelRule objects are locals that report when
  // destroyed, so a check's findings are in before the next check starts.
  void run() {
    check_title_picture();
    check_header_picture();
    check_palettes();
    check_menu_strip();
    check_font();
  }

 private:
  std::uint8_t at(std::size_t offset) const { return img_[offset]; }

  // The four rules report from their destructors, in reverse order of declaration: rest first,
  // then outline, band and field.
  void check_title_picture() {
    const std::size_t base = block::title_picture.offset();
    PixelRule field(report_, "title_picture: menu field (x 4..85, y 4..43) not colour 0");
    PixelRule band(report_,
                   "title_picture: menu frame band (2 pixels around the field) not colour 1");
    PixelRule outline(report_,
                      "title_picture: menu frame outline (x 1..88, y 1..46) not colour 11");
    PixelRule rest(report_, "title_picture: outside the menu frame, colour below 16");
    // Row by row; the frame's columns one by one, the rest of each row in one run. Each rule
    // still meets its pixels in reading order, so its first offender is the same.
    constexpr int kFrameRight = 88, kFrameBottom = 46;
    for (int y = 0; y < kScreenHeight; ++y) {
      const std::uint8_t* row = &img_[base + static_cast<std::size_t>(y * kScreenWidth)];
      int x = 0;
      if (y <= kFrameBottom) {
        for (; x <= kFrameRight; ++x) {
          const int c = row[x];
          // The areas are nested rectangles, and each test excludes the ones inside it, so a pixel
          // falls under exactly one rule. Pixel (3, 10) misses the field because x is below 4,
          // lands in the band and must have colour 1.
          const bool in_field = x >= 4 && x <= 85 && y >= 4 && y <= 43;
          const bool in_band = !in_field && x >= 2 && x <= 87 && y >= 2 && y <= 45;
          // The loop bounds already limit x to 88 and y to 46, so only the low sides need a test.
          // Row 0 and column 0 fail it and fall to the rest rule.
          const bool in_outline = !in_field && !in_band && x >= 1 && y >= 1;
          if (in_field && c != 0) field.bad(x, y, c);
          if (in_band && c != 1) band.bad(x, y, c);
          if (in_outline && c != 11) outline.bad(x, y, c);
          if (!in_field && !in_band && !in_outline && c < 16) rest.bad(x, y, c);
        }
      }
      const std::span<const std::uint8_t> line(row, kScreenWidth);
      // Starts at x = 89 beside the frame and at x = 0 in the rows below it. Each search resumes
      // at i + 1, because skip_at_least would return the same low pixel again from i.
      for (auto i = skip_at_least(line, static_cast<std::size_t>(x), 16); i < line.size();
           i = skip_at_least(line, i + 1, 16)) {
        rest.bad(static_cast<int>(i), y, line[i]);
      }
    }
  }

  void check_header_picture() {
    const std::size_t base = field::header_picture;
    PixelRule colours(report_, "header_picture: colour outside 16..49");
    PixelRule border(report_, "header_picture: top and bottom two rows not background colour 49");
    for (int y = 0; y < kHeaderHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int c = at(base + static_cast<std::size_t>(y * kScreenWidth + x));
        // The two tests are independent: a pixel of colour 50 in row 0 counts against both rules,
        // one of colour 20 there only against the border.
        if (c < 16 || c > kHeaderBackground) colours.bad(x, y, c);
        if ((y < 2 || y >= kHeaderHeight - 2) && c != kHeaderBackground) border.bad(x, y, c);
      }
    }
  }

  void check_palette_levels(std::size_t base, const char* name) {
    // 768 bytes are 256 entries of three levels, so byte 29 is entry 9 (29 / 3), channel B (29 % 3
    // = 2).
    for (int i = 0; i < 768; ++i) {
      if (at(base + static_cast<std::size_t>(i)) > 63) {
        // Both palettes report under the same rule and article -1, so they share one limit: many
        // bad levels in title_palette can leave those of viewer_palette only counted.
        report_.repeated(Level::error, Rule::palette_level, -1, [&] {
          return cat(name, ": entry ", i / 3, " ", "RGB"[i % 3], " is ",
                     int(at(base + static_cast<std::size_t>(i))), ", DAC levels are 0..63");
        });
      }
    }
  }

  // Widens the three bytes to int so that they compare directly with kFixedEntries; entry 49
  // starts at byte 147 of its palette.
  std::array<int, 3> entry(std::size_t base, int index) const {
    const std::size_t o = base + static_cast<std::size_t>(index * 3);
    return {at(o), at(o + 1), at(o + 2)};
  }

  static std::string rgb(const std::array<int, 3>& e) {
    return cat("(", e[0], ", ", e[1], ", ", e[2], ")");
  }

  void check_palettes() {
    check_palette_levels(field::title_palette, "title_palette");
    check_palette_levels(field::viewer_palette, "viewer_palette");
    for (int i = 0; i < 16; ++i) {
      const auto t = entry(field::title_palette, i);
      const auto v = entry(field::viewer_palette, i);
      if (t != v) {
        report_.repeated(Level::error, Rule::palette_shared, -1, [&] {
          return cat("palettes: entry ", i, " is ", rgb(t), " in title_palette but ", rgb(v),
                     " in viewer_palette; entries 0..15 are shared");
        });
      }
    }
    // Testing title_palette alone is enough, since these indices are all below 16 and the loop
    // above already compares those entries with viewer_palette. An index of 16 or more would need
    // its own test there.
    for (std::size_t k = 0; k < kFixedIndices.size(); ++k) {
      const auto t = entry(field::title_palette, kFixedIndices[k]);
      if (t != kFixedEntries[k]) {
        report_.error(cat("title_palette: entry ", kFixedIndices[k], " is ", rgb(t), ", must be ",
                          rgb(kFixedEntries[k])));
      }
    }
    const auto bg = entry(field::viewer_palette, kHeaderBackground);
    if (bg != std::array<int, 3>{0, 0, 0}) {
      report_.error(cat("viewer_palette: entry 49, the header background, is ", rgb(bg),
                        ", must be (0, 0, 0)"));
    }
  }

  void check_menu_strip() {
    const std::size_t base = field::menu_strip;
    // The first two and last two blocks are caps; the ones between are labels, with block 2
    // belonging to article index 0. The rules are built anew for each block, so each block gets
    // its own count and first offender.
    for (int blk = 0; blk < kStripBlocks; ++blk) {
      const bool cap = blk < 2 || blk >= kStripBlocks - 2;
      const std::string name =
          cap ? cat("menu_strip: ", blk < 2 ? "top" : "bottom", " cap (block ", blk, ")")
              : cat("menu_strip: label of ", report_.article(blk - 2), " (block ", blk, ")");
      PixelRule colours(report_, cap ? name + ": colour other than 0, 2, 3, 4, 7, 8, 9, 15"
                                     : name + ": colour other than 0 and 14");
      // Built for caps as well, but only the label branch feeds it, so it stays silent for them.
      PixelRule margin(report_, name + ": ink in row 0 or 7 of the label");
      for (int r = 0; r < kStripBlockRows; ++r) {
        for (int x = 0; x < kStripWidth; ++x) {
          // The row is counted from the top of the whole strip, so the reported coordinates are
          // those of the strip, not of the block.
          const int y = blk * kStripBlockRows + r;
          const int c = at(base + static_cast<std::size_t>(y * kStripWidth + x));
          if (cap) {
            constexpr unsigned kCapColours =
                1u << 0 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 15;
            // Bit c of the mask is set when colour c is allowed: 9 finds a set bit and passes, 5
            // finds a clear one and is counted. The test for c > 15 must come first, as shifting a
            // 32-bit value by 32 or more is undefined.
            if (c > 15 || (kCapColours >> c & 1u) == 0) colours.bad(x, y, c);
          } else {
            if (c != 0 && c != kLabelInk) colours.bad(x, y, c);
            if ((r == 0 || r == kStripBlockRows - 1) && c != 0) margin.bad(x, y, c);
          }
        }
      }
    }
  }

  void check_font() {
    for (int g = 0; g < kGlyphCount; ++g) {
      const std::size_t base = field::font + kGlyphBytes * static_cast<std::size_t>(g);
      int ink = 0;
      // Keeps only the first foreign colour, so a glyph yields at most one colour finding however
      // many pixels are wrong.
      std::optional<int> other;
      for (std::size_t i = 0; i < kGlyphBytes; ++i) {
        const int c = at(base + i);
        if (c == kInk) ++ink;
        if (c != 0 && c != kInk && !other) other = c;
      }
      auto name = [g] {
        return cat("font: glyph ", g, " (code ", hex2(static_cast<unsigned>(g + 32)), ")");
      };
      if (other) {
        report_.repeated(Level::error, Rule::glyph_colour, -1, [&] {
          return cat(name(), " uses colour ", *other, "; the glyphs have the single ink colour 10");
        });
      }
      // A space with a foreign colour gets two findings, the colour one above and this one.
      if (g == 0 && (ink > 0 || other)) report_.error(name() + ", the space, is not blank");
      // A glyph drawn only in a foreign colour has no ink but is not blank; it has been reported
      // above and is left out here.
      if (g != 0 && ink == 0 && !other) {
        report_.repeated(Level::error, Rule::glyph_blank, -1,
                         [&] { return name() + " is blank; only the space may be"; });
      }
    }
  }

  std::span<const std::uint8_t> img_;
  Report& report_;
};

}  // namespace

void check_pictures(std::span<const std::uint8_t> image, Report& report) {
  PictureCheck(image, report).run();
}

}  // namespace vgazine::content::checks
