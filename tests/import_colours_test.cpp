// Picture import's colours: a picture of one colour, and the error figure it reports for a
// dither.
#include <gtest/gtest.h>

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
    const Output r = tool(std::string("import ") + c.target + " " +
                          (scratch() / "plain.png").string() + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    const auto& got = pic.palette[pic.pixels[std::size_t(pic.height - 5) * pic.width + 70]];
    EXPECT_NEAR(got[0], c.r, 40);
    EXPECT_NEAR(got[1], c.g, 40);
    EXPECT_NEAR(got[2], c.b, 40);
  }
}

// A dither's pixels lie far from the input, their neighbourhoods close: the figure over 3 x 3
// neighbourhoods shows it better than the nearest colours, pixel by pixel worse.
TEST(Import, ErrorFigureJudgesADitherByWhatTheEyeBlends) {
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
  EXPECT_LT(dithered.blended_error, nearest.blended_error * 0.8);
  EXPECT_GT(dithered.mean_error, nearest.mean_error);
  EXPECT_LT(nearest.blended_error, nearest.mean_error + 1e-9);
}

}  // namespace
}  // namespace vgazine
