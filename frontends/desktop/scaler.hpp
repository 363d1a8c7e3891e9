// Scaling 320 x 200 frames on the CPU by a ScalePlan, for renderers that draw on the CPU anyway
// (X servers without direct rendering): row by row, so that a frame whose rows changed in part
// costs only the screen rows those rows reach.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

class FrameScaler {
 public:
  // The output rows [first, last) of the plan's rectangle that a draw wrote.
  struct Rows {
    int first = 0;
    int last = 0;
  };

  // Takes a new plan; the next draw must hand in all 200 rows.
  void set_plan(const ScalePlan& plan);
  const ScalePlan& plan() const { return plan_; }

  // Draws what source rows [first, last) of `frame` (0xAARRGGBB, 320 x 200) reach, into
  // `pixels`, an output of the plan's size with `pitch` pixels per row, at the plan's rectangle.
  // The other source rows must be those of the previous draw.
  Rows draw(std::span<const std::uint32_t, 64'000> frame, int first, int last,
            std::uint32_t* pixels, int pitch);

  // One output pixel's two source pixels along an axis and the weight of the second, 0..255.
  struct Tap {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t w = 0;
  };
  // The taps of `out` output pixels from `source` pixels. Unfiltered: the pixel under each
  // output pixel's centre after prescaling to `pre`, a whole multiple of `source`. Filtered:
  // enlarging, by the area each source pixel covers; reducing, linearly.
  static std::vector<Tap> taps(int out, int pre, int source, bool filtered);

 private:
  ScalePlan plan_;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> wide_;  // every source row scaled to the plan's width
};

}  // namespace vgazine::desktop
