// The stale picture's mark, drawn over the picture in the window's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontends/desktop/stale_mark.hpp"

namespace vgazine::desktop {
namespace {

// Marks a copy of a known surface and compares every pixel with the untouched one. A pixel outside
// the picture or the row range must be unchanged, one near the picture's edge must have the frame
// colour, and the rest must be halved.
TEST(StaleMark, HalvesThePictureInAFrameAndTouchesNothingElse) {
  // A 40 x 30 surface (pitch 44) with a 32 x 20 picture at 3, 4; every pixel its own colour.
  constexpr int kPitch = 44, kHeight = 30;
  const Rect picture{3, 4, 32, 20};
  std::vector<std::uint32_t> before(kPitch * kHeight);
  // The multiplier is odd, so the low 24 bits differ for each pixel; the OR hides any carry into
  // the top byte.
  for (std::size_t i = 0; i < before.size(); ++i)
    before[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010307u + 0x00FF01u);
  const int edge = stale_frame_width({picture.w, picture.h});
  ASSERT_EQ(edge, 2) << "the least width, for a small picture";

  // The whole picture, a strip without the top or bottom frame, and a range past both ends, which
  // must be clipped.
  for (const auto& [first, last] : {std::pair{0, 20}, std::pair{5, 9}, std::pair{-3, 40}}) {
    SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(last));
    std::vector<std::uint32_t> px = before;
    mark_stale(px.data(), kPitch, picture, first, last);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        const std::uint32_t was = before[static_cast<std::size_t>(y * kPitch + x)];
        const std::uint32_t now = px[static_cast<std::size_t>(y * kPitch + x)];
        const int py = y - picture.y, pxl = x - picture.x;
        const bool inside = pxl >= 0 && pxl < picture.w && py >= 0 && py < picture.h;
        if (!inside || py < first || py >= last) {
          ASSERT_EQ(now, was) << "changed at " << x << ", " << y;
        } else if (pxl < edge || pxl >= picture.w - edge || py < edge || py >= picture.h - edge) {
          ASSERT_EQ(now, kStaleFrameColour) << "no frame at " << x << ", " << y;
        } else {
          // Each channel is halved rounding down, FF to 7F, and the mask drops the neighbouring
          // channel's low bit.
          const std::uint32_t half = 0xFF000000u | (((was >> 17) & 0x7F) << 16) |
                                     (((was >> 9) & 0x7F) << 8) | ((was >> 1) & 0x7F);
          ASSERT_EQ(now, half) << "not halved at " << x << ", " << y;
        }
      }
    }
  }
}

// The expected widths agree with height / 64 rounded down, but at least 2: 200 gives 3, 960 gives
// 15, 10 gives 2.
TEST(StaleMark, FrameGrowsWithThePicture) {
  EXPECT_EQ(stale_frame_width({320, 200}), 3);
  EXPECT_EQ(stale_frame_width({640, 400}), 6);
  EXPECT_EQ(stale_frame_width({1280, 960}), 15);
  EXPECT_EQ(stale_frame_width({100, 10}), 2);
}

}  // namespace
}  // namespace vgazine::desktop
