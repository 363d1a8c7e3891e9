// Scaling 320 x 200 frames on the CPU by a ScalePlan, for renderers that draw on the CPU anyway
// (X servers without direct rendering): row by row, so that a frame whose rows changed in part
// costs only the screen rows those rows reach.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

class FrameScaler {
 public:
  // Output rows [first, last) of the plan's rectangle.
  struct Rows {
    int first = 0;
    int last = 0;
  };

  // Which of the 200 source rows changed.
  using RowSet = std::array<bool, 200>;

  // Takes a new plan; the next draw should name all 200 rows changed.
  void set_plan(const ScalePlan& plan);
  const ScalePlan& plan() const { return plan_; }

  // Draws the screen rows that show the `changed` rows of `frame` (0xAARRGGBB, 320 x 200), in
  // whole or in part, into `pixels`, an output of the plan's size with `pitch` pixels per row, at
  // the plan's rectangle. Returns the runs of screen rows drawn, counted from the top of the
  // plan's rectangle, top to bottom.
  std::vector<Rows> draw(std::span<const std::uint32_t, 64'000> frame, const RowSet& changed,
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
  // Scales the 320 pixels of `in` across into `out`, the plan's width.
  void expand(const std::uint32_t* in, std::uint32_t* out) const;

  std::vector<std::uint16_t> column_source_;  // each column's first source pixel
  std::vector<std::size_t> blended_columns_;  // the columns whose taps blend two pixels
  int repeat_ = 0;                            // > 0: each source pixel makes this many columns
  std::array<std::vector<std::uint32_t>, 2> expanded_;  // source rows scaled across, for blends
  std::array<std::uint32_t, 320> blended_{};            // two source rows blended
};

}  // namespace vgazine::desktop
