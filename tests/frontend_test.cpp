// The layer every front end shares: frames (colours, hash, the watch that tells a changed one)
// and the retrace clock. The pacing is tested in pacer_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "content/embedded_issue.hpp"
#include "content/image.hpp"
#include "frontends/common/frame.hpp"
#include "frontends/common/keyboard.hpp"
#include "frontends/common/pacer.hpp"
#include "frontends/common/retrace_clock.hpp"
#include "hw/pc.hpp"
#include "shell/program.hpp"

namespace vgazine::frontend {
namespace {

using namespace std::chrono_literals;

TEST(Frame, ColoursAreWidenedAndIndexedThroughTheTable) {
  std::array<std::uint8_t, 64'000> vram{};
  std::array<std::uint8_t, 768> dac{};
  // Entry e: red e % 64, green 63 - e % 64, blue 32 - e / 64.
  for (std::size_t e = 0; e < 256; ++e) {
    dac[e * 3] = static_cast<std::uint8_t>(e % 64);
    dac[e * 3 + 1] = static_cast<std::uint8_t>(63 - e % 64);
    dac[e * 3 + 2] = static_cast<std::uint8_t>(32 - e / 64);
  }
  for (std::size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<std::uint8_t>(255 - i % 256);
  std::array<std::uint32_t, 64'000> argb{};
  frame_to_argb(vram, dac, argb);
  const auto rgb = frame_to_rgb(vram, dac);
  ASSERT_EQ(rgb.size(), 192'000u);
  auto widen = [](std::size_t v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
  for (std::size_t i : {0u, 1u, 63u, 64u, 200u, 255u, 256u, 63'999u}) {
    SCOPED_TRACE(i);
    const std::size_t e = 255 - i % 256;
    const std::uint32_t r = widen(e % 64), g = widen(63 - e % 64), b = widen(32 - e / 64);
    EXPECT_EQ(argb[i], 0xFF000000u | r << 16 | g << 8 | b);
    EXPECT_EQ(rgb[i * 3], r);
    EXPECT_EQ(rgb[i * 3 + 1], g);
    EXPECT_EQ(rgb[i * 3 + 2], b);
  }
  // round(v * 255 / 63), level by level.
  const std::pair<int, std::uint32_t> widened[] = {{0, 0},    {1, 4},    {2, 8},   {31, 125},
                                                   {32, 130}, {62, 251}, {63, 255}};
  std::array<std::uint8_t, 768> grey{};
  vram.fill(0);
  for (auto [v6, v8] : widened) {
    grey[0] = grey[1] = grey[2] = static_cast<std::uint8_t>(v6);
    frame_to_argb(vram, grey, argb);
    EXPECT_EQ(argb[123], 0xFF000000u | v8 * 0x010101u) << v6;
  }
}

TEST(Frame, HashIsFnv1aOverVramThenDac) {
  std::array<std::uint8_t, 64'000> vram{};
  std::array<std::uint8_t, 768> dac{};
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < 64'768; ++i) h = h * 0x100000001B3ull;  // zero bytes
  EXPECT_EQ(frame_hash(vram, dac), h);
  const std::uint64_t blank = frame_hash(vram, dac);
  vram[63'999] = 1;
  const std::uint64_t one_pixel = frame_hash(vram, dac);
  EXPECT_NE(one_pixel, blank);
  vram[63'999] = 0;
  dac[0] = 1;
  EXPECT_NE(frame_hash(vram, dac), blank);
  EXPECT_NE(frame_hash(vram, dac), one_pixel);  // the order counts: vram first, then the table
}

TEST(RetraceClock, DeadlinesAreExactAndDoNotDrift) {
  EXPECT_EQ(retrace_start_ns(0), 0u);
  EXPECT_EQ(retrace_start_ns(1), 14'268'123u);          // 800 * 449 / 25.175 MHz
  EXPECT_EQ(retrace_start_ns(1'007), 14'368'000'000u);  // exactly 14.368 s
  // 70.086 retraces a second: an hour later the deadline is still exact to the nanosecond.
  const std::uint64_t hour = 252'310;  // retraces in 3600 s, rounded down
  EXPECT_LE(retrace_start_ns(hour), 3'600'000'000'000u);
  EXPECT_GT(retrace_start_ns(hour + 1), 3'600'000'000'000u);
  // A year of retraces does not overflow.
  const std::uint64_t year = 2'210'000'000;
  EXPECT_EQ(retrace_start_ns(year),
            year / 1'007 * 14'368'000'000 + year % 1'007 * 14'368'000'000 / 1'007);
  for (std::uint64_t n :
       {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{69}, std::uint64_t{1'006},
        std::uint64_t{1'007}, std::uint64_t{1'008}, std::uint64_t{123'456}, year}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(retraces_begun(retrace_start_ns(n)), n);
    EXPECT_EQ(retraces_begun(retrace_start_ns(n) - 1), n - 1);
    EXPECT_EQ(retraces_begun(retrace_start_ns(n + 1) - 1), n);
  }
  EXPECT_EQ(retraces_begun(0), 0u);
}

TEST(Frame, RgbScalesEachPixel) {
  std::array<std::uint8_t, 64'000> vram{};
  std::array<std::uint8_t, 768> dac{};
  vram[1] = 1;        // pixel (1, 0)
  vram[320 + 2] = 2;  // pixel (2, 1)
  dac[3] = 63;        // entry 1: red
  dac[6 + 2] = 63;    // entry 2: blue
  const auto rgb = frame_to_rgb(vram, dac, 3);
  ASSERT_EQ(rgb.size(), 960u * 600 * 3);
  auto at = [&](std::size_t x, std::size_t y) {
    const std::size_t i = (y * 960 + x) * 3;
    return std::array<std::uint8_t, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  using C = std::array<std::uint8_t, 3>;
  EXPECT_EQ(at(2, 2), (C{0, 0, 0}));
  for (std::size_t y = 0; y < 3; ++y) {
    EXPECT_EQ(at(3, y), (C{255, 0, 0}));
    EXPECT_EQ(at(5, y), (C{255, 0, 0}));
    EXPECT_EQ(at(6, 3 + y), (C{0, 0, 255}));
    EXPECT_EQ(at(8, 3 + y), (C{0, 0, 255}));
  }
  EXPECT_EQ(at(6, 2), (C{0, 0, 0}));
  EXPECT_EQ(at(9, 3), (C{0, 0, 0}));
  std::array<std::uint8_t, 256'000> rgba{};
  frame_to_rgba(vram, dac, rgba);
  EXPECT_EQ((std::array<std::uint8_t, 4>{rgba[4], rgba[5], rgba[6], rgba[7]}),
            (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(rgba[3], 255);  // opaque everywhere
}

// A machine with no time and no input, for looking at its frames.
struct Still final : hw::Frontend {
  void wait_retrace(const hw::Pc&) override {}
  std::uint8_t read_keyboard_port(const hw::Pc&) override { return kPowerOnKeyboardByte; }
};

TEST(FrameWatch, TakesChangedFramesAndEachWatchKeepsItsOwn) {
  content::Image image;
  Still still;
  hw::Pc pc(still);
  FrameWatch a, b;
  EXPECT_TRUE(a.take(pc));   // the first take always takes: black, in text mode
  EXPECT_FALSE(a.take(pc));  // nothing touched
  pc.set_video_mode(hw::kModeVga);
  EXPECT_FALSE(a.take(pc));  // cleared display memory, black table: the same picture
  pc.frame_buffer()[5] = 7;
  EXPECT_TRUE(a.take(pc));
  EXPECT_EQ(a.frame().vram[5], 7);
  pc.frame_buffer()[5] = 7;  // written, not changed
  EXPECT_FALSE(a.take(pc));
  // Another watch is not robbed by the first: it takes its own first frame, then every change.
  EXPECT_TRUE(b.take(pc));
  EXPECT_EQ(b.frame().vram[5], 7);
  pc.frame_buffer()[5] = 8;
  EXPECT_TRUE(a.take(pc));
  EXPECT_TRUE(b.take(pc));
  EXPECT_EQ(b.frame().vram[5], 8);
  std::array<std::uint8_t, 768> palette{};
  palette[0] = 63;
  pc.load_palette(palette);
  EXPECT_TRUE(a.take(pc));
  EXPECT_EQ(a.frame().dac[0], 63);
  // Back in text mode the frame is black again.
  pc.set_video_mode(hw::kModeText);
  EXPECT_TRUE(a.take(pc));
  EXPECT_TRUE(std::all_of(a.frame().vram.begin(), a.frame().vram.end(),
                          [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(a.frame().dac.begin(), a.frame().dac.end(),
                          [](std::uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace vgazine::frontend
