// F12's files: named by the second, never overwritten, with the pixels' shape recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "frontends/desktop/screenshot.hpp"
#include "pixels/png_io.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine::desktop {
namespace {
namespace fs = std::filesystem;

using test::read_file;

// Saves one grey picture three times into a folder that already holds a foreign file, and checks
// each returned path and the pixel aspect read back from the PNG. The row order matters: the
// second row expects -3 because the first has just taken -2. The foreign file must keep its
// contents, and a missing folder must end in an exception that names it.
TEST(Screenshot, NamedByTheSecondNeverOverwritesAndRecordsThePixelShape) {
  const fs::path dir = test::fresh_folder("shots");
  std::tm when{};
  when.tm_year = 2026 - 1900;
  // std::tm counts months from 0 and years from 1900, so 11 is December and the name starts with
  // 20261224.
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 2;
  std::tm next = when;
  next.tm_sec = 3;
  std::ofstream(dir / "vgazine-20261224-134502.png") << "someone else's";
  const std::vector<std::uint8_t> rgb(320 * 200 * 3, 0x80);

  struct Case {
    const std::tm* when;
    PixelShape shape;
    const char* name;
    pixels::PixelAspect aspect;
  };
  const Case cases[] = {
      {&when, PixelShape::tall, "vgazine-20261224-134502-2.png", {6, 5}},
      {&when, PixelShape::square, "vgazine-20261224-134502-3.png", {1, 1}},
      {&next, PixelShape::tall, "vgazine-20261224-134503.png", {6, 5}},
  };
  for (const auto& c : cases) {
    const fs::path p = save_screenshot(dir, *c.when, rgb, c.shape);
    EXPECT_EQ(p, dir / c.name);
    const auto aspect = pixels::read_png_aspect(p);
    EXPECT_EQ(aspect.x, c.aspect.x) << c.name;
    EXPECT_EQ(aspect.y, c.aspect.y) << c.name;
  }
  EXPECT_EQ(read_file(dir / "vgazine-20261224-134502.png"), "someone else's");

  const fs::path missing = dir / "no such folder";
  try {
    save_screenshot(missing, when, rgb, PixelShape::tall);
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vgazine::desktop
