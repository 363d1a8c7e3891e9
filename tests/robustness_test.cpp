// Any image of the right size is shown without a read or write outside the buffers: images of
// random bytes, read through menu and viewer sessions (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <random>

#include "content/check.hpp"
#include "tests/fixtures.hpp"

namespace vgazine {
namespace {

TEST(Robustness, RandomImagesRunThroughWholeSessions) {
  // Open several articles, scroll far down and back up, close, and leave.
  std::string script;
  int t = 10;
  for (int k = 0; k < 6; ++k) {
    script += std::to_string(t) + " 50\n" + std::to_string(t + 1) + " D0\n";  // next article
    script += std::to_string(t + 20) + " 39\n" + std::to_string(t + 21) + " B9\n";
    script += std::to_string(t + 30) + " 50\n" + std::to_string(t + 600) + " D0\n";
    script += std::to_string(t + 610) + " 48\n" + std::to_string(t + 900) + " C8\n";
    script += std::to_string(t + 910) + " 01\n" + std::to_string(t + 911) + " 81\n";
    t += 1000;
  }
  script += std::to_string(t) + " 01\n";
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    content::Image image;
    for (auto& b : image.bytes()) b = static_cast<std::uint8_t>(rng());
    // Seeds 3 and 4 keep the text blocks random but give the articles plausible shape: runs
    // of text with zero bytes, NULs and control codes, so that pages and line steps are hit.
    if (seed > 2) {
      for (int blk = 1; blk <= 5; ++blk) {
        for (auto& b : image.text_block(blk)) {
          const auto r = rng() % 100;
          b = r < 3   ? 0x0D
              : r < 6 ? 0x0A
              : r < 8 ? 0x00
              : r < 9 ? 0x07
                      : static_cast<std::uint8_t>(0x20 + rng() % 0xDF);
        }
      }
    }
    EXPECT_GT(content::count_errors(content::check_image(image.bytes())), 0);
    const auto r =
        testing::simulate_script(image, script, 0xB8, static_cast<std::uint64_t>(t + 200));
    EXPECT_NE(r.result.end, sim::End::bound) << "seed " << seed << ": " << r.result.describe();
  }
}

}  // namespace
}  // namespace vgazine
