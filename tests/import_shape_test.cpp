// Picture import's placing: a picture stretched to its place, or its shape kept as the reader
// shows it (--fit, --fill).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "pixels/png_io.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/import.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace test;
using tools::RgbPicture;

TEST(Import, StretchFitAndFill) {
  // Three upright bands, red, green, blue, on a picture twice as wide as the title's shape.
  RgbPicture bands{640, 200, std::vector<std::uint8_t>(640 * 200 * 3)};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      bands.rgb[(std::size_t(y) * 640 + x) * 3 + std::size_t(x * 3 / 640)] = 255;
  pixels::write_rgb_png(scratch() / "bands.png", 640, 200, bands.rgb);
  struct Case {
    const char* option;
    int x, y;
    int channel;  // the band seen there: 0 red, 1 green, 2 blue, -1 black
  };
  const Case cases[] = {
      {"", 100, 100, 0},      {"", 150, 20, 1},        {"", 300, 100, 2},
      {"--fill", 30, 100, 0}, {"--fill", 100, 100, 1}, {"--fill", 300, 100, 2},
      {"--fit", 150, 20, -1}, {"--fit", 150, 100, 1},  {"--fit", 150, 180, -1},
      {"--fit", 100, 100, 0},
  };
  for (const Case& c : cases) {
    const fs::path out = scratch() / (std::string("imported") + c.option + ".png");
    const Output r = tool(std::string("import title ") + (scratch() / "bands.png").string() +
                          " -o " + out.string() + " " + c.option);
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    const auto& got = pic.palette[pic.pixels[std::size_t(c.y) * 320 + c.x]];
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
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) < r)
          std::fill_n(&p.rgb[(std::size_t(y) * w + x) * 3], 3, 255);
    return p;
  };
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
    const Output r = tool(std::string("import ") + c.target + " " + (scratch() / c.input).string() +
                          " -o " + out.string() + " " + c.option);
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    const int top = std::string(c.target) == "header" ? 2 : 0;
    const int rows = std::string(c.target) == "header" ? 44 : pic.height;
    int x0 = pic.width, x1 = -1, y0 = pic.height, y1 = -1, black = 0;
    for (int y = top; y < top + rows; ++y) {
      for (int x = 0; x < pic.width; ++x) {
        if (std::string(c.target) == "title" && x <= 88 && y <= 46) continue;  // the menu frame
        const auto& rgb = pic.palette[pic.pixels[std::size_t(y) * pic.width + x]];
        if (rgb[0] + rgb[1] + rgb[2] < 60) ++black;
        if (rgb[0] > 128)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    if (c.round) {
      const double across = (x1 - x0 + 1) * 5.0, down = (y1 - y0 + 1) * 6.0;
      EXPECT_NEAR(across / down, 1.0, 0.04) << (x1 - x0 + 1) << " x " << (y1 - y0 + 1) << " pixels";
    } else {
      EXPECT_EQ(black, 0);
    }
  }
}

// One colour: nothing for libimagequant to choose; every place takes it.
}  // namespace
}  // namespace vgazine
