// Recordings decoded again (libwebp's demux, giflib) and compared with the simulator's frames:
// every frame at its time, a range, a scale and the reader's 4:3 shape.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "content/embedded_issue.hpp"
#include "pixels/levels.hpp"
#include "tests/fixtures.hpp"
#include "tests/recordings.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/commands.hpp"
#include "tools/record.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace test;

TEST(Record, WebpHoldsEveryFrameAtItsTime) {
  const content::Image image(content::embedded_issue());
  const Screens screens = simulate(image, kSession);
  const auto out = scratch() / "s.webp";
  const Output r = record_session(out);
  ASSERT_EQ(r.code, 0) << r.text;
  EXPECT_NE(r.text.find("frames, retraces 1.." + std::to_string(screens.end)), std::string::npos)
      << r.text;

  const Decoded d = decode_webp(out);
  ASSERT_EQ(d.width, 320);
  ASSERT_EQ(d.height, 200);
  // One frame per changed screen, none merged or lost, each starting within half a
  // millisecond of its retrace.
  ASSERT_EQ(d.frames.size(), screens.frames.size());
  for (std::size_t i = 0; i < d.frames.size(); ++i) {
    const std::uint64_t at = screens.frames[i].retrace;
    EXPECT_LE(std::abs(d.starts[i] - static_cast<double>(at - 1) * 1000 / kHz), 0.5)
        << "frame " << i << " of retrace " << at;
    EXPECT_TRUE(d.frames[i] == screens.at(at, 1)) << "frame " << i << " of retrace " << at;
  }
  EXPECT_LE(std::abs(d.length - static_cast<double>(screens.end - 1) * 1000 / kHz), 0.5);
}

TEST(Record, GifKeepsEverySecondRetraceWithDelaysOfTwoAndThree) {
  const content::Image image(content::embedded_issue());
  const Screens screens = simulate(image, kSession);
  const auto out = scratch() / "g.gif";
  const Output r = record_session(out);
  ASSERT_EQ(r.code, 0) << r.text;

  const Decoded d = decode_gif(out);
  ASSERT_EQ(d.width, 320);
  ASSERT_FALSE(d.frames.empty());
  // Every sample (retraces 1, 3, 5, ...) shows the frame whose start is the last at or before
  // the sample's time; consecutive kept frames differ.
  std::size_t frame = 0;
  int two = 0, three = 0;
  for (std::uint64_t s = 1; s < screens.end; s += 2) {
    const double t = static_cast<double>(s - 1) * 100 / kHz;
    while (frame + 1 < d.frames.size() && d.starts[frame + 1] <= t + 0.5) ++frame;
    ASSERT_TRUE(d.frames[frame] == screens.at(s, 1)) << "sample at retrace " << s;
    if (frame > 0 && d.starts[frame] > t - 2) {
      EXPECT_LE(std::abs(d.starts[frame] - t), 0.5) << "frame " << frame << " starts late";
    }
    const long step = std::lround(static_cast<double>(s + 1) * 100 / kHz) -
                      std::lround(static_cast<double>(s - 1) * 100 / kHz);
    (step == 2 ? two : three) += 1;
  }
  EXPECT_EQ(frame + 1, d.frames.size()) << "frames no sample shows";
  for (std::size_t i = 1; i < d.frames.size(); ++i) EXPECT_FALSE(d.frames[i] == d.frames[i - 1]);
  EXPECT_GT(two, 0);
  EXPECT_GT(three, 0);
  EXPECT_LE(std::abs(d.length - static_cast<double>(screens.end - 1) * 100 / kHz), 0.5);
}

TEST(Record, RangeAndScaleOnASyntheticImage) {
  auto image = testing::make_valid_image();
  tools::write_binary((scratch() / "v.img").string(), image.bytes());
  const std::string script = "20 39\n21 B9\n40 50\n41 D0\n90 01\n91 81\n200 01\n";
  write_file(scratch() / "v.keys", script);
  const Screens screens = simulate(image, script);
  const std::uint64_t from = 30, to = 60;
  for (const char* ext : {".webp", ".gif"}) {
    SCOPED_TRACE(ext);
    const auto out = scratch() / (std::string("v") + ext);
    const Output r =
        tool("record --image " + (scratch() / "v.img").string() + " --keys " +
             (scratch() / "v.keys").string() + " --scale 2 --from " + std::to_string(from) +
             " --to " + std::to_string(to) + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    const bool webp = std::string(ext) == ".webp";
    const Decoded d = webp ? decode_webp(out) : decode_gif(out);
    ASSERT_EQ(d.width, 640);
    ASSERT_EQ(d.height, 400);
    ASSERT_FALSE(d.frames.empty());
    EXPECT_TRUE(d.frames.front() == screens.at(from, 2)) << "the screen as it stands at --from";
    EXPECT_TRUE(d.frames.back() == screens.at(to - 1, 2));
    const double length = static_cast<double>(to - from) * (webp ? 1000 : 100) / kHz;
    EXPECT_LE(std::abs(d.length - length), 0.5);
  }
}

// --aspect 4:3 draws the reader's screen as its window shows it: at --scale 5 each pixel is 5 x 6
// (a GIF), at --scale 1 each of the 240 rows blends the source rows it covers (a WebP).
TEST(Record, AspectFourThreeDrawsTheReadersShape) {
  const content::Image image(content::embedded_issue());
  const Screens screens = simulate(image, kSession);
  const std::uint64_t to = 150;
  const auto gif = scratch() / "a.gif", webp = scratch() / "a.webp";
  for (const auto& [out, scale] : {std::pair{gif, 5}, std::pair{webp, 1}}) {
    const Output r = record_session(
        out, "--aspect 4:3 --scale " + std::to_string(scale) + " --to " + std::to_string(to));
    ASSERT_EQ(r.code, 0) << r.text;
  }
  const auto want = screens.at(to - 1, 1);
  const Decoded g = decode_gif(gif);
  ASSERT_EQ(g.width, 1600);
  ASSERT_EQ(g.height, 1200);
  bool same = true;
  for (int y = 0; y < 1200 && same; ++y)
    for (int x = 0; x < 1600 && same; ++x)
      for (int c = 0; c < 3; ++c)
        same = same && g.frames.back()[static_cast<std::size_t>((y * 1600 + x) * 3 + c)] ==
                           want[static_cast<std::size_t>(((y / 6) * 320 + x / 5) * 3 + c)];
  EXPECT_TRUE(same) << "a pixel of the GIF is not its source pixel's 5 x 6 block";

  const Decoded w = decode_webp(webp);
  ASSERT_EQ(w.width, 320);
  ASSERT_EQ(w.height, 240);
  // Output row y covers source rows y * 5 / 6 .. (y + 1) * 5 / 6: row 0 is source row 0, row 1
  // blends rows 0 (1/6 of it) and 1 (4/6 ... of 5/6), by their shares.
  int off = 0;
  for (int y = 0; y < 240; ++y) {
    const double top = y * 200.0 / 240, bottom = (y + 1) * 200.0 / 240;
    const int a = static_cast<int>(top);
    const double share_b = bottom > a + 1 ? (bottom - (a + 1)) / (bottom - top) : 0;
    for (int x = 0; x < 320; ++x) {
      for (int c = 0; c < 3; ++c) {
        const double va = want[static_cast<std::size_t>((a * 320 + x) * 3 + c)];
        const double vb =
            share_b > 0 ? want[static_cast<std::size_t>(((a + 1) * 320 + x) * 3 + c)] : va;
        const double expect = va * (1 - share_b) + vb * share_b;
        off += std::abs(w.frames.back()[static_cast<std::size_t>((y * 320 + x) * 3 + c)] - expect) >
               1.5;
      }
    }
  }
  EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace vgazine
