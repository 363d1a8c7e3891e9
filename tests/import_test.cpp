// Picture import: generated photo-like pictures in several file forms, brought into a copy of
// the shipped issue, which must still build; the results stay close to the input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <filesystem>
#include <fstream>

#include <webp/encode.h>
#include <zlib.h>

#include "pixels/levels.hpp"
#include "pixels/png_io.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/import.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using tools::RgbPicture;

using test::scratch;

using test::tool;
using ToolRun = test::Output;

// A sunset over hills with film grain: smooth ramps, a bright disc, hard edges and noise.
RgbPicture photo(int w, int h) {
  // The seed is a constant set afresh on each call, so photo(w, h) gives the same bytes in each
  // run, and the error bounds below can be tight. noise() is a 32-bit xorshift folded to -8..8.
  RgbPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  std::uint32_t seed = 2'463'534'242u;
  auto noise = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return static_cast<int>(seed % 17) - 8;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      // The hill line lies between 0.50 and 0.74 of the height, as the two sines add at most 0.12
      // to either side of 0.62. Rows below it are ground, the rest sky.
      const double hill = 0.62 + 0.08 * std::sin(u * 9) + 0.04 * std::sin(u * 23 + 1);
      double r, g, b;
      if (v > hill) {
        r = 40 + 60 * u, g = 90 + 80 * (v - hill), b = 30;
      } else {
        r = 30 + 220 * v, g = 20 + 120 * v * v, b = 120 - 80 * v + 60 * u;
        // The vertical part is scaled by h / w, so d is in picture widths both ways and the disc
        // is round in pixels: at 600 x 375 its centre is (420, 168.75) and its radius 0.09 * 600 =
        // 54.
        const double d = std::hypot(u - 0.7, (v - 0.45) * h / w);
        if (d < 0.09) r = 255, g = 220 - 600 * d, b = 90;
        r += 60 * std::exp(-d * 8), g += 30 * std::exp(-d * 8);
      }
      const std::size_t i = (std::size_t(y) * w + x) * 3;
      for (int c = 0; c < 3; ++c) {
        // The glow is added on top of the disc, so red reaches 255 + 60 = 315 at its centre before
        // noise. The clamp must come before the cast to a byte, which would otherwise wrap or be
        // undefined.
        const double val = (c == 0 ? r : c == 1 ? g : b) + noise();
        p.rgb[i + std::size_t(c)] = static_cast<std::uint8_t>(std::clamp(val, 0.0, 255.0));
      }
    }
  }
  return p;
}

// Takes the file byte for byte through stream-buffer iterators, which skip no white space. A file
// that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before a
// later tool run opens it. An existing file is replaced.
void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A CMYK JPEG of `p` as Photoshop writes them: Adobe's marker, every channel inverted.
void write_cmyk_jpeg(const fs::path& path, const RgbPicture& p) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager is set before jpeg_create_compress, which may already report through it, and
  // must live as long as info. The standard one ends the process on a fatal error.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal gtest assertion returns from the function it stands in, so this helper has to return
  // void.
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults are chosen from in_color_space, so that field must be set first. For JCS_CMYK
  // they keep four channels and turn the Adobe marker on.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t(p.width) * 4);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* src = &p.rgb[(std::size_t(y) * p.width + x) * 3];
      // Black takes all the ink the three colours share. For (200, 100, 50), k = 55 and the inks
      // are 0, 100 * 255 / 200 = 127 and 150 * 255 / 200 = 191; stored inverted, the row gets 255,
      // 128, 64, 200.
      const int k = 255 - std::max({src[0], src[1], src[2]});
      for (int c = 0; c < 3; ++c) {
        // Pure black has k = 255, which would make the divisor zero; it gets no coloured ink at
        // all.
        const int ink = k == 255 ? 0 : (255 - src[c] - k) * 255 / (255 - k);
        row[std::size_t(x) * 4 + std::size_t(c)] = static_cast<std::uint8_t>(255 - ink);
      }
      row[std::size_t(x) * 4 + 3] = static_cast<std::uint8_t>(255 - k);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  // Finishing writes out what libjpeg still buffers, so it must come before fclose. Destroying
  // info frees libjpeg's memory but leaves the file to its opener.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// Writes `p` at quality 90, in colour or as one grey channel. The grey is the plain mean of the
// three channels, not a weighted luma; the import test turns its yardstick grey by the same mean,
// so the two must change together.
void write_jpeg(const fs::path& path, const RgbPicture& p, bool grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Sized for three channels; a grey picture fills the first third and libjpeg reads no further,
  // since input_components is 1. The copy is also needed because JSAMPROW points to non-const
  // samples.
  std::vector<std::uint8_t> row(std::size_t(p.width) * 3);
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* src = &p.rgb[std::size_t(y) * p.width * 3];
    if (grey) {
      for (int x = 0; x < p.width; ++x)
        row[std::size_t(x)] =
            static_cast<std::uint8_t>((src[x * 3] + src[x * 3 + 1] + src[x * 3 + 2]) / 3);
    } else {
      std::copy(src, src + row.size(), row.begin());
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// The same picture as a palette PNG of 3-3-2 bits, with the PLTE holding every colour.
void write_palette_png(const fs::path& path, const RgbPicture& p) {
  pixels::IndexedPicture ip{p.width, p.height, {}, {}};
  // Entry i is the colour whose bits are i itself, rrrgggbb, so a pixel's index can be computed
  // without a search: (200, 100, 50) gives 6 << 5 | 3 << 2 | 0 = 204, and entry 204 is (218, 109,
  // 0).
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
      // Integer bounds make neighbouring boxes meet without gap or overlap: from 600 to 320
      // columns, x = 0 covers column 0 and x = 1 covers columns 1 and 2. The max keeps a box at
      // least one pixel wide when enlarging, so the division below never meets zero.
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

// Reads the figure that follows the mark in the tool's output; stod stops at the first character
// that is not part of the number. Without the mark it returns -1, which the caller's check for a
// figure above 0 turns into a failure.
double parsed_error(const std::string& text) {
  const std::string mark = "mean colour error ";
  const auto at = text.find(mark);
  return at == std::string::npos ? -1 : std::stod(text.substr(at + mark.size()));
}

// All cases import into one copy of the issue, so a later case replaces the picture of an earlier
// one with the same target. The build at the end therefore sees the last title and header together
// with both caps.
TEST(Import, PhotoLikePicturesPassTheBuildersRules) {
  const fs::path dir = scratch() / "issue";
  fs::copy(fs::path(VGAZINE_SOURCE_DIR) / "issue", dir, fs::copy_options::recursive);
  const RgbPicture source = photo(600, 375);
  pixels::write_rgb_png(scratch() / "photo.png", source.width, source.height, source.rgb);
  write_jpeg(scratch() / "photo.jpg", source, false);
  write_jpeg(scratch() / "grey.jpg", source, true);
  write_palette_png(scratch() / "palette.png", source);
  // Alpha is 255 throughout, so blending cannot change a colour and the RGBA files can be judged
  // against the same source as the others.
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < source.rgb.size(); i += 3)
    rgba.insert(rgba.end(), {source.rgb[i], source.rgb[i + 1], source.rgb[i + 2], 255});
  pixels::write_rgba_png(scratch() / "alpha.png", source.width, source.height, rgba);
  write_cmyk_jpeg(scratch() / "cmyk.jpg", source);
  {
    // libwebp allocates the buffer and returns its size, 0 on failure. The buffer is freed before
    // the lossless encoder reuses `out`, as the pointer to the first one would be lost.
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
  // The source is 600 x 375, the title's own 8:5 in pixels, so the title is scaled evenly. The
  // header's 320 x 44 and the caps' 80 x 16 are far flatter: with neither --fit nor --fill the
  // whole input is squeezed in, which is why the yardstick averages the whole source to width x
  // rows.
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
    const ToolRun r =
        tool(std::string("import ") + c.target + " " + (scratch() / c.input).string() + " -o " +
             out.string() + " " + c.options);
    // Fatal, since the rest of the case reads the file this run should have written; a leftover
    // from an earlier case could otherwise be judged in its place.
    ASSERT_EQ(r.code, 0) << r.text;
    const double reported = parsed_error(r.text);
    std::cout << "  " << what << ": mean colour error " << reported << "\n";

    const auto pic = pixels::read_indexed_png(out);
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    ASSERT_EQ(pic.palette.size(), 256u);
    // Rounds each 8-bit level to its nearest of 0..63 and widens it again; a level on the grid
    // comes back unchanged. For v = 200 that is 12727 / 255 = 49, so widen_level(49) has to be
    // 200.
    for (const auto& e : pic.palette)
      for (std::uint8_t v : e)
        EXPECT_EQ(pixels::widen_level(static_cast<std::uint8_t>((v * 63 + 127) / 255)), v)
            << "a palette level off the colour table's grid";
    // The input's own picture against a box average of the input (the title's frame aside).
    RgbPicture want = box_average(source, c.width, c.rows);
    // The grey JPEG lost its colour before the import, so the yardstick loses it too, by the same
    // mean of three as in write_jpeg.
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
        // Columns 0..88 of rows 0..46 hold the frame, not the input. Leaving out these 89 * 47 =
        // 4183 pixels makes n 59817 of the title's 64000.
        if (std::string(c.target) == "title" && x <= 88 && y <= 46) continue;
        // `want` begins at the first row of the input's picture, `pic` at the first row of the
        // file, so c.top shifts between them: for the header, row 0 of `want` is compared with row
        // 2.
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
    // Also catches the -1 that parsed_error gives when the tool printed no figure.
    EXPECT_GT(reported, 0);
    EXPECT_LT(reported, c.bound);
  }
  const auto built = tools::build_issue(dir);
  // gtest evaluates the streamed message on failure alone, so front() is not called on an empty
  // list.
  EXPECT_TRUE(built.errors.empty()) << built.errors.front();
  EXPECT_TRUE(built.image.has_value());
}

TEST(Import, StretchFitAndFill) {
  // Three upright bands, red, green, blue, on a picture twice as wide as the title's shape.
  RgbPicture bands{640, 200, std::vector<std::uint8_t>(640 * 200 * 3)};
  // x * 3 / 640 is both the band and the channel set to 255: columns 0..213 are red, 214..426
  // green and 427..639 blue.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      bands.rgb[(std::size_t(y) * 640 + x) * 3 + std::size_t(x * 3 / 640)] = 255;
  pixels::write_rgb_png(scratch() / "bands.png", 640, 200, bands.rgb);
  struct Case {
    const char* option;
    int x, y;
    int channel;  // the band seen there: 0 red, 1 green, 2 blue, -1 black
  };
  // Stretched, column 100 shows source column 200, red. For --fill, 4:3 of 200 rows is about 267
  // columns; taken from the middle, 187..453, column 30 shows about 212, still red, and column 300
  // about 437, blue. For --fit, 320 columns need about 83 rows, 58..141, so rows 20 and 180 are
  // black. The points also avoid the menu frame.
  const Case cases[] = {
      {"", 100, 100, 0},      {"", 150, 20, 1},        {"", 300, 100, 2},
      {"--fill", 30, 100, 0}, {"--fill", 100, 100, 1}, {"--fill", 300, 100, 2},
      {"--fit", 150, 20, -1}, {"--fit", 150, 100, 1},  {"--fit", 150, 180, -1},
      {"--fit", 100, 100, 0},
  };
  for (const Case& c : cases) {
    const fs::path out = scratch() / (std::string("imported") + c.option + ".png");
    const ToolRun r = tool(std::string("import title ") + (scratch() / "bands.png").string() +
                           " -o " + out.string() + " " + c.option);
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    const auto& got = pic.palette[pic.pixels[std::size_t(c.y) * 320 + c.x]];
    // One channel alone may be bright. Channel -1 equals no k, so there all three must be dark.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(got[std::size_t(k)] > 128, k == c.channel)
          << c.option << " at (" << c.x << ", " << c.y << ") channel " << k;
    }
  }
}

// The reader shows 320 x 200 at 4:3: a pixel is 5 wide to 6 high. --fit and --fill keep a
// picture's shape there, so a disc comes out round on the screen and a 4:3 picture fits the
// title whole.
TEST(Import, FitAndFillKeepTheShapeOnTheReadersScreen) {
  // A white disc of radius r on black, in the middle of a w x h picture.
  auto disc = [](int w, int h, int r) {
    RgbPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3, 0)};
    // Distances are taken from pixel centres, hence the 0.5; the disc is then symmetric in
    // pictures of even size, whose middle falls between two pixels.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) < r)
          std::fill_n(&p.rgb[(std::size_t(y) * w + x) * 3], 3, 255);
    return p;
  };
  // The wide disc must survive the crop of --fill: 4:3 of 300 rows is 400 columns, and the disc
  // spans 200. It comes out about 160 x 133 pixels, which is 800 units each way at 5:6.
  const RgbPicture square = disc(300, 300, 140), wide = disc(600, 300, 100);
  pixels::write_rgb_png(scratch() / "disc.png", 300, 300, square.rgb);
  pixels::write_rgb_png(scratch() / "wide-disc.png", 600, 300, wide.rgb);
  RgbPicture four_three{640, 480, {}};
  for (int i = 0; i < 640 * 480; ++i) four_three.rgb.insert(four_three.rgb.end(), {200, 60, 30});
  pixels::write_rgb_png(scratch() / "four-three.png", 640, 480, four_three.rgb);

  struct Case {
    const char* target;
    const char* input;
    const char* option;
    bool round;  // the disc is round on the screen; else no pixel of the picture is black
  };
  const Case cases[] = {
      {"title", "disc.png", "--fit", true},   {"title", "wide-disc.png", "--fill", true},
      {"header", "disc.png", "--fit", true},  {"title", "four-three.png", "--fit", false},
      {"title", "four-three.png", "", false}, {"title", "four-three.png", "--fill", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " from " + c.input + " " + c.option);
    const fs::path out = scratch() / "shape.png";
    const ToolRun r = tool(std::string("import ") + c.target + " " +
                           (scratch() / c.input).string() + " -o " + out.string() + " " + c.option);
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    const int top = std::string(c.target) == "header" ? 2 : 0;
    const int rows = std::string(c.target) == "header" ? 44 : pic.height;
    // The bounds start inside out, so the first bright pixel sets all four. If none is found the
    // title's ratio is (-320 * 5) / (-200 * 6) = 1.33, and the check for roundness fails as it
    // should.
    int x0 = pic.width, x1 = -1, y0 = pic.height, y1 = -1, black = 0;
    for (int y = top; y < top + rows; ++y) {
      for (int x = 0; x < pic.width; ++x) {
        if (std::string(c.target) == "title" && x <= 88 && y <= 46) continue;  // the menu frame
        const auto& rgb = pic.palette[pic.pixels[std::size_t(y) * pic.width + x]];
        // A sum below 60 counts as black, which allows for palette rounding; the flat colour of
        // the 4:3 picture sums to 290. Red alone is enough to find the disc, as it is white.
        if (rgb[0] + rgb[1] + rgb[2] < 60) ++black;
        if (rgb[0] > 128)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    if (c.round) {
      // In the title, the square picture's disc of 280 comes out about 224 x 187 pixels: 1120
      // across to 1122 down. The tolerance covers the rounding to whole pixels, which weighs most
      // in the header's 44 rows.
      const double across = (x1 - x0 + 1) * 5.0, down = (y1 - y0 + 1) * 6.0;
      EXPECT_NEAR(across / down, 1.0, 0.04) << (x1 - x0 + 1) << " x " << (y1 - y0 + 1) << " pixels";
    } else {
      EXPECT_EQ(black, 0);
    }
  }
}

// One colour: nothing for libimagequant to choose; every place takes it.
TEST(Import, TakesAPictureOfOneColour) {
  struct Case {
    const char* target;
    std::uint8_t r, g, b;
  };
  const Case cases[] = {{"title", 200, 60, 30},
                        {"header", 0, 0, 0},
                        {"header", 200, 60, 30},
                        {"cap-top", 255, 255, 255},
                        {"cap-bottom", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " of " + std::to_string(c.r) + " " + std::to_string(c.g) +
                 " " + std::to_string(c.b));
    RgbPicture p{64, 40, {}};
    for (int i = 0; i < 64 * 40; ++i) p.rgb.insert(p.rgb.end(), {c.r, c.g, c.b});
    pixels::write_rgb_png(scratch() / "plain.png", 64, 40, p.rgb);
    const fs::path out = scratch() / "plain-out.png";
    const ToolRun r = tool(std::string("import ") + c.target + " " +
                           (scratch() / "plain.png").string() + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    // One probe that suits each target: row height - 5 is 195 in the title, below the menu frame,
    // 43 in the header, within its picture rows 2..45, and 11 in a cap; column 70 is inside the
    // caps' width of 80.
    const auto& got = pic.palette[pic.pixels[std::size_t(pic.height - 5) * pic.width + 70]];
    EXPECT_NEAR(got[0], c.r, 40);
    EXPECT_NEAR(got[1], c.g, 40);
    EXPECT_NEAR(got[2], c.b, 40);
  }
}

// A dither's pixels lie far from the input, their neighbourhoods close: the figure over 3 x 3
// neighbourhoods shows it better than the nearest colours, pixel by pixel worse.
TEST(Import, ErrorFigureJudgesADitherByWhatTheEyeBlends) {
  // Red runs 0..255 across and green 0..255 down, so most places lie between the fixed colours,
  // where dithering and nearest colours differ.
  RgbPicture ramp{320, 200, {}};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ramp.rgb.insert(ramp.rgb.end(), {static_cast<std::uint8_t>(x * 255 / 319),
                                       static_cast<std::uint8_t>(y * 255 / 199), 128});
  tools::ImportOptions o;
  o.target = tools::ImportTarget::cap_top;  // eight fixed colours: coarse, so a dither shows
  const auto nearest = tools::import_picture(ramp, o);
  o.dither = true;
  const auto dithered = tools::import_picture(ramp, o);
  // The dither must lower the blended figure by more than a fifth while raising the per-pixel one,
  // so neither figure can stand in for the other.
  EXPECT_LT(dithered.blended_error, nearest.blended_error * 0.8);
  EXPECT_GT(dithered.mean_error, nearest.mean_error);
  // Averaging over a neighbourhood lets opposite errors cancel, so blending should not raise the
  // figure; 1e-9 allows for floating-point rounding.
  EXPECT_LT(nearest.blended_error, nearest.mean_error + 1e-9);
}

// The cases share one output path that already holds a text. Each run must end with code 2 and its
// own message, and after the last the text must be unchanged, with no .part file beside it.
TEST(Import, RefusesBadInputAndKeepsWhatWasThere) {
  const fs::path out = scratch() / "kept.png";
  { std::ofstream(out) << "the author's picture"; }
  { std::ofstream(scratch() / "text.txt") << "not a picture"; }
  {
    // The length is given because the bytes contain a zero, where a plain C string would end. The
    // segment declares 16 bytes, but the file stops after the first six.
    std::ofstream(scratch() / "cut.jpg", std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
  }
  // Damaged JPEGs, which libjpeg only warns of and would fill with a made-up rest: cut in half,
  // a scan overwritten, and one that declares 10048 x 9264 pixels and ends early in its scan
  // (it cost 1.4 GB and 3 s, decoded in full from almost nothing).
  const RgbPicture source = photo(300, 200);
  write_jpeg(scratch() / "whole.jpg", source, false);
  const auto whole = read_bytes(scratch() / "whole.jpg");
  write_bytes(scratch() / "half.jpg", {whole.begin(), whole.begin() + whole.size() / 2});
  auto scribbled = whole;
  // Neither 0x55 nor 0xAA is 0xFF, so the overwritten run itself brings in no JPEG marker: the
  // damage is to the coded data.
  for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 40; ++i)
    scribbled[i] = i % 2 ? 0x55 : 0xAA;
  write_bytes(scratch() / "scribbled.jpg", scribbled);
  auto huge = whole;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: height and width, big-endian
      // Past the two marker bytes come a two-byte length and one of precision, so height sits at 5
      // and 6, width at 7 and 8. 9264 is written as 0x24 0x30, 10048 as 0x27 0x40.
      huge[i + 5] = 9264 >> 8, huge[i + 6] = 9264 & 0xFF;
      huge[i + 7] = 10048 >> 8, huge[i + 8] = 10048 & 0xFF;
      break;
    }
  }
  for (std::size_t i = 0; i + 1 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xDA) {  // SOS: a few bytes of the scan are kept
      // With three components the SOS marker and its header take 14 bytes, so 10 bytes of coded
      // data remain.
      huge.resize(i + 24);
      break;
    }
  }
  write_bytes(scratch() / "huge-cut.jpg", huge);
  // A PNG whose header declares 8000 x 6000 pixels (48 million: more than import decodes).
  {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, std::vector<std::uint8_t> data) {
      // The length field counts the data alone, so it is taken before the type is put in front;
      // the CRC covers type and data. For IHDR that is a length of 13 and a CRC over 17 bytes.
      // `data` is passed by value, so the caller's vector stays as it was.
      const auto n = static_cast<std::uint32_t>(data.size());
      for (int s : {24, 16, 8, 0}) png.push_back(static_cast<std::uint8_t>(n >> s));
      data.insert(data.begin(), type, type + 4);
      png.insert(png.end(), data.begin(), data.end());
      const auto crc =
          static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<unsigned>(data.size())));
      for (int s : {24, 16, 8, 0}) png.push_back(static_cast<std::uint8_t>(crc >> s));
    };
    // Chunks and CRCs are well formed, so the size is what import has to object to: 8000 is 0x1F
    // 0x40 and 6000 is 0x17 0x70, with 8 bits a channel and colour type 2, RGB.
    chunk("IHDR", {0, 0, 8000 >> 8, 8000 & 0xFF, 0, 0, 6000 >> 8, 6000 & 0xFF, 8, 2, 0, 0, 0});
    std::vector<std::uint8_t> zeros(1000, 0), packed(1100);
    // compress() reads the buffer's capacity from packed_size and leaves the packed length there,
    // so the vector is cut to it before it becomes the IDAT chunk.
    uLongf packed_size = packed.size();
    ASSERT_EQ(compress(packed.data(), &packed_size, zeros.data(), zeros.size()), Z_OK);
    packed.resize(packed_size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    write_bytes(scratch() / "huge.png", png);
  }
  {
    // This `out` is the encoder's buffer; it hides the output path of the same name until the
    // block ends.
    std::uint8_t* out = nullptr;
    const std::size_t n =
        WebPEncodeRGB(source.rgb.data(), source.width, source.height, source.width * 3, 80, &out);
    ASSERT_GT(n, 0u);
    write_bytes(scratch() / "half.webp", {out, out + n / 2});
    WebPFree(out);
  }
  struct Case {
    std::string args;
    std::string message;
  };
  // Each message is a part to be found in the output, so the libraries' own wording is pinned no
  // further than shown. The last two cases fail on their arguments, whatever the input file holds.
  const Case cases[] = {
      {"import title " + (scratch() / "half.jpg").string(),
       "half.jpg: JPEG: Premature end of JPEG file"},
      {"import title " + (scratch() / "scribbled.jpg").string(),
       "scribbled.jpg: JPEG: Corrupt JPEG data"},
      {"import title " + (scratch() / "huge-cut.jpg").string(),
       "huge-cut.jpg: JPEG: Premature end"},
      {"import title " + (scratch() / "huge.png").string(),
       "8000 x 6000 pixels, more than the 40 million pixels import decodes"},
      {"import title " + (scratch() / "half.webp").string(), "half.webp: WebP: "},
      {"import title " + (scratch() / "text.txt").string(), "neither a PNG, a JPEG nor a WebP"},
      {"import title " + (scratch() / "missing.png").string(), "missing.png: cannot read"},
      {"import title " + (scratch() / "cut.jpg").string(), "cut.jpg: JPEG:"},
      {"import poster " + (scratch() / "text.txt").string(), "poster not in"},
      {"import title --fit --fill " + (scratch() / "text.txt").string(), "excludes"},
  };
  for (const Case& c : cases) {
    const ToolRun r = tool(c.args + " -o " + out.string());
    // Not fatal, so one wrong case does not hide the others or the check of the kept file after
    // the loop.
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.text;
    EXPECT_NE(r.text.find(c.message), std::string::npos) << c.args << "\n" << r.text;
  }
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the author's picture");
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
}

}  // namespace
}  // namespace vgazine
