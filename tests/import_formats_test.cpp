// Picture import from the file forms authors bring: generated photo-like pictures as PNG (RGB,
// RGBA, palette), JPEG (colour, grey, CMYK) and WebP, brought into a copy of the shipped issue,
// which must still build; the results stay close to the input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>

#include <webp/encode.h>

#include "pixels/levels.hpp"
#include "pixels/png_io.hpp"
#include "tests/import_pictures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/import.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace test;
using tools::RgbPicture;

// The same picture as a palette PNG of 3-3-2 bits, with the PLTE holding every colour.
void write_palette_png(const fs::path& path, const RgbPicture& p) {
  pixels::IndexedPicture ip{p.width, p.height, {}, {}};
  for (int i = 0; i < 256; ++i)
    ip.palette.push_back({static_cast<std::uint8_t>((i >> 5) * 255 / 7),
                          static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7),
                          static_cast<std::uint8_t>((i & 3) * 255 / 3)});
  for (std::size_t i = 0; i < p.rgb.size(); i += 3)
    ip.pixels.push_back(static_cast<std::uint8_t>((p.rgb[i] >> 5) << 5 | (p.rgb[i + 1] >> 5) << 2 |
                                                  p.rgb[i + 2] >> 6));
  pixels::write_indexed_png(path, ip);
}

// A plain box average of `p` down to w x h: the yardstick, made another way than the import's.
RgbPicture box_average(const RgbPicture& p, int w, int h) {
  RgbPicture out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int x0 = x * p.width / w, x1 = std::max(x0 + 1, (x + 1) * p.width / w);
      const int y0 = y * p.height / h, y1 = std::max(y0 + 1, (y + 1) * p.height / h);
      for (int c = 0; c < 3; ++c) {
        long sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += p.rgb[(std::size_t(yy) * p.width + xx) * 3 + c];
        out.rgb[(std::size_t(y) * w + x) * 3 + c] =
            static_cast<std::uint8_t>(sum / ((x1 - x0) * (y1 - y0)));
      }
    }
  }
  return out;
}

double parsed_error(const std::string& text) {
  const std::string mark = "mean colour error ";
  const auto at = text.find(mark);
  return at == std::string::npos ? -1 : std::stod(text.substr(at + mark.size()));
}

TEST(Import, PhotoLikePicturesPassTheBuildersRules) {
  const fs::path dir = scratch() / "issue";
  fs::copy(fs::path(VGAZINE_SOURCE_DIR) / "issue", dir, fs::copy_options::recursive);
  const RgbPicture source = photo(600, 375);
  pixels::write_rgb_png(scratch() / "photo.png", source.width, source.height, source.rgb);
  write_jpeg(scratch() / "photo.jpg", source, Jpeg::rgb);
  write_jpeg(scratch() / "grey.jpg", source, Jpeg::grey);
  write_palette_png(scratch() / "palette.png", source);
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < source.rgb.size(); i += 3)
    rgba.insert(rgba.end(), {source.rgb[i], source.rgb[i + 1], source.rgb[i + 2], 255});
  pixels::write_rgba_png(scratch() / "alpha.png", source.width, source.height, rgba);
  write_jpeg(scratch() / "cmyk.jpg", source, Jpeg::cmyk);
  {
    std::uint8_t* out = nullptr;
    std::size_t n =
        WebPEncodeRGB(source.rgb.data(), source.width, source.height, source.width * 3, 90, &out);
    ASSERT_GT(n, 0u);
    write_bytes(scratch() / "photo.webp", {out, out + n});
    WebPFree(out);
    // Lossless, with an alpha channel that is opaque everywhere.
    n = WebPEncodeLosslessRGBA(rgba.data(), source.width, source.height, source.width * 4, &out);
    ASSERT_GT(n, 0u);
    write_bytes(scratch() / "alpha.webp", {out, out + n});
    WebPFree(out);
  }

  struct Case {
    const char* target;
    const char* input;
    const char* options;
    int width, height, top, rows;  // the picture and the rows that show the input
    // On the mean distance from a box average of the input; the caps have 8 fixed colours, the
    // palette PNG's 3-3-2 levels are far from the source.
    double bound;
  };
  const Case cases[] = {
      {"title", "photo.png", "", 320, 200, 0, 200, 8},
      {"title", "photo.jpg", "--dither", 320, 200, 0, 200, 9},
      {"header", "palette.png", "", 320, 48, 2, 44, 36},
      {"header", "alpha.png", "--dither", 320, 48, 2, 44, 14},
      {"cap-top", "grey.jpg", "--dither", 80, 16, 0, 16, 42},
      {"cap-bottom", "photo.png", "", 80, 16, 0, 16, 90},
      {"title", "cmyk.jpg", "", 320, 200, 0, 200, 9},
      {"title", "photo.webp", "--dither", 320, 200, 0, 200, 9},
      {"header", "alpha.webp", "", 320, 48, 2, 44, 9},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.target) + " from " + c.input + " " + c.options;
    SCOPED_TRACE(what);
    const fs::path out = dir / (std::string(c.target) + ".png");
    const Output r = tool(std::string("import ") + c.target + " " + (scratch() / c.input).string() +
                          " -o " + out.string() + " " + c.options);
    ASSERT_EQ(r.code, 0) << r.text;
    const double reported = parsed_error(r.text);
    std::cout << "  " << what << ": mean colour error " << reported << "\n";

    const auto pic = pixels::read_indexed_png(out);
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    ASSERT_EQ(pic.palette.size(), 256u);
    for (const auto& e : pic.palette)
      for (std::uint8_t v : e)
        EXPECT_EQ(pixels::widen_level(static_cast<std::uint8_t>((v * 63 + 127) / 255)), v)
            << "a palette level off the colour table's grid";
    // The input's own picture against a box average of the input (the title's frame aside).
    RgbPicture want = box_average(source, c.width, c.rows);
    if (std::string(c.input) == "grey.jpg") {
      for (std::size_t i = 0; i < want.rgb.size(); i += 3) {
        const auto g =
            static_cast<std::uint8_t>((want.rgb[i] + want.rgb[i + 1] + want.rgb[i + 2]) / 3);
        want.rgb[i] = want.rgb[i + 1] = want.rgb[i + 2] = g;
      }
    }
    double sum = 0;
    int n = 0;
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (std::string(c.target) == "title" && x <= 88 && y <= 46) continue;
        const auto& got = pic.palette[pic.pixels[std::size_t(y + c.top) * c.width + x]];
        double d = 0;
        for (int k = 0; k < 3; ++k) {
          const double diff =
              double(got[std::size_t(k)]) - want.rgb[(std::size_t(y) * c.width + x) * 3 + k];
          d += diff * diff;
        }
        sum += std::sqrt(d), ++n;
      }
    }
    std::cout << "    against a box average of the input: " << sum / n << "\n";
    EXPECT_LT(sum / n, c.bound);
    EXPECT_GT(reported, 0);
    EXPECT_LT(reported, c.bound);
  }
  const auto built = tools::build_issue(dir);
  EXPECT_TRUE(built.errors.empty()) << built.errors.front();
  EXPECT_TRUE(built.image.has_value());
}

}  // namespace
}  // namespace vgazine
