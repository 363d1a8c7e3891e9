// font [--image F] [--labels FILE] -o SHEET.png
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "content/embedded_issue.hpp"
#include "content/layout.hpp"
#include "pixels/png_io.hpp"
#include "tools/commands.hpp"
#include "tools/font_sheet.hpp"
#include "tools/issue/files.hpp"

namespace vgazine::tools {
namespace {

// Draws a font as a grid of enlarged glyphs and writes it as a PNG. The command loads the image
// and the label alphabet, takes the font bytes out of the image and hands them to draw_font_sheet.
// That function paints onto a Sheet, where text goes through glyph and glyph through dot into one
// RGB buffer, which is finally moved out for encoding. Captions come from a second font, that of
// the embedded issue.
FontBytes font_of(const content::Image& image) {
  FontBytes font;
  std::copy_n(image.bytes().begin() + content::field::font, font.size(), font.begin());
  return font;
}

class Sheet {
 public:
  // Filling with 255 makes the paper white, so only ink needs drawing. The buffer is 600 x 1256 x
  // 3 = 2,260,800 bytes.
  Sheet() : rgb_(static_cast<std::size_t>(kSheetWidth) * kSheetHeight * 3, 255) {}

  // Paints a square of scale x scale pixels. Nothing is clipped: the whole square must lie on the
  // sheet.
  void dot(int x, int y, int scale, Rgb c) {
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) {
        // Rows are stored top down without padding, three bytes a pixel: (1, 1) starts at byte
        // (600 + 1) * 3 = 1803.
        auto* p = &rgb_[(static_cast<std::size_t>(y + dy) * kSheetWidth + x + dx) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
  // One glyph of `font` (5 x 8, ink where not 0) with its top-left corner at (x, y).
  void glyph(const FontBytes& font, std::uint8_t code, int x, int y, int scale, Rgb c) {
    // Glyphs take 40 bytes each, starting with code 0x20, so 0x41 begins at 33 * 40 = 1320. A
    // lower code has no glyph and must not be passed.
    const std::size_t at = static_cast<std::size_t>(code - 0x20) * 40;
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (font[at + static_cast<std::size_t>(row * 5 + col)] != 0) {
          dot(x + col * scale, y + row * scale, scale, c);
        }
      }
    }
  }
  void text(const FontBytes& font, const std::string& s, int x, int y, int scale, Rgb c) {
    for (const char ch : s) {
      glyph(font, static_cast<std::uint8_t>(ch), x, y, scale, c);
      // Five columns of glyph and one of space, so at scale 2 the next character starts 12 pixels
      // on.
      x += 6 * scale;
    }
  }
  // Gives the pixels away without copying them; the sheet must not be drawn on afterwards.
  std::vector<std::uint8_t> take() { return std::move(rgb_); }

 private:
  std::vector<std::uint8_t> rgb_;
};

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::vector<std::uint8_t> draw_font_sheet(const FontBytes& font, const LabelAlphabet& labels,
                                          const FontBytes& digits) {
  Sheet sheet;
  for (int column = 0; column < 16; ++column) {
    sheet.text(digits, std::string("_") + kHex[column],
               kSheetMargin + column * kSheetCellWidth + kSheetGlyphX, 6, 1, kSheetText);
  }
  for (int row = 0; row < 14; ++row) {
    const int y = kSheetMargin + row * kSheetCellHeight;
    // The rows start at code 0x20, so row 0 is headed "2_" and row 13 "F_".
    sheet.text(digits, std::string(1, kHex[row + 2]) + "_", 6, y + kSheetGlyphY + 12, 1,
               kSheetText);
    for (int column = 0; column < 16; ++column) {
      const auto code = static_cast<std::uint8_t>(0x20 + row * 16 + column);
      const int x = kSheetMargin + column * kSheetCellWidth;
      // At scale 2 the caption covers y + 4 to y + 19, which ends just above the glyph at y + 22.
      sheet.text(digits, std::string{kHex[code >> 4], kHex[code & 15]}, x + kSheetGlyphX, y + 4, 2,
                 kSheetText);
      sheet.glyph(font, code, x + kSheetGlyphX, y + kSheetGlyphY, kSheetScale, kSheetInk);
      // A character without a form of its own leaves this part of its cell as paper.
      if (const auto& form = labels.forms[code]) {
        for (int r = 0; r < 6; ++r) {
          for (int c = 0; c < 5; ++c) {
            if ((*form)[static_cast<std::size_t>(r * 5 + c)]) {
              // The form starts 60 pixels down and is 6 * 4 = 24 high, so it ends at 84, inside
              // the cell's 88.
              sheet.dot(x + kSheetGlyphX + c * kSheetScale, y + kSheetLabelY + r * kSheetScale,
                        kSheetScale, kSheetLabelInk);
            }
          }
        }
      }
    }
  }
  return sheet.take();
}

void add_font_command(CLI::App& app, int& code) {
  struct Args {
    std::string image, labels, out;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "font",
      "draw the font's 224 glyphs (codes 20 to FF) in a grid as a PNG, each under its code in hex, "
      "with the label form of each character that has one of its own below it, in blue");
  cmd->add_option("--image", args->image,
                  "the content image whose font is drawn (default: the embedded issue)")
      ->type_name("FILE");
  cmd->add_option("--labels", args->labels,
                  "the label alphabet (a labels.txt) whose forms are shown (default: the shipped "
                  "issue's)")
      ->type_name("FILE");
  cmd->add_option("-o,--output", args->out, "the PNG to write")->required()->type_name("FILE");
  cmd->callback([args, &code] {
    const auto image = load_image_or_embedded(args->image);
    if (!image) {
      code = kBadUse;
      return;
    }
    try {
      std::string text(shipped_label_alphabet());
      const std::string name = args->labels.empty() ? "the label alphabet" : args->labels;
      if (!args->labels.empty()) text = read_file(args->labels, 1u << 20);
      const LabelAlphabet labels = parse_label_alphabet(text, name);
      // Opened even when --image names another file, because the captions are drawn in this font.
      const content::Image embedded(content::embedded_issue());
      const auto rgb = draw_font_sheet(font_of(*image), labels, font_of(embedded));
      write_binary(args->out, pixels::encode_rgb_png(kSheetWidth, kSheetHeight, rgb));
      const auto own = std::count_if(labels.forms.begin(), labels.forms.end(),
                                     [](const auto& f) { return f.has_value(); });
      std::cout << "wrote " << args->out << ": " << kSheetWidth << " x " << kSheetHeight
                << ", 224 glyphs, " << own << " label forms\n";
      // Set only after the PNG is written; an exception on the way leads to kBadUse instead.
      code = kSuccess;
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      code = kBadUse;
    }
  });
}

}  // namespace vgazine::tools
