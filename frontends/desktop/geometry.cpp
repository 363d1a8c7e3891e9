// The frame's rectangle in the window, and the window's on the screen.
#include "frontends/desktop/geometry.hpp"

#include <algorithm>

namespace vgazine::desktop {
namespace {

constexpr int kWidth = 320, kHeight = 200;

Rect centred(Size out, int w, int h) {
  return {(out.w - w) / 2, (out.h - h) / 2, w, h};
}

// The largest rectangle of width : height = num : den inside `out`, sides rounded to whole pixels.
Rect fit(Size out, int num, int den) {
  if (static_cast<long long>(out.w) * den <= static_cast<long long>(out.h) * num) {
    const int h = std::min(out.h, static_cast<int>((2LL * out.w * den + num) / (2LL * num)));
    return centred(out, out.w, h);
  }
  const int w = std::min(out.w, static_cast<int>((2LL * out.h * num + den) / (2LL * den)));
  return centred(out, w, out.h);
}

Rect fit_shape(Size out, PixelShape shape) {
  return shape == PixelShape::square ? fit(out, 8, 5) : fit(out, 4, 3);
}

// The largest whole factors of the frame's size inside `dst`, at least 1.
Size whole_factors_within(const Rect& dst) {
  return {kWidth * std::max(1, dst.w / kWidth), kHeight * std::max(1, dst.h / kHeight)};
}

ScalePlan sharp(Rect dst) {
  const Size pre = whole_factors_within(dst);
  return {dst, pre, pre.w != dst.w || pre.h != dst.h};
}

}  // namespace

std::optional<Scaling> parse_scaling(std::string_view name) {
  if (name == "sharp") return Scaling::sharp;
  if (name == "nearest") return Scaling::nearest;
  if (name == "integer") return Scaling::integer;
  return std::nullopt;
}

ScalePlan plan_scaling(Size out, PixelShape shape, Scaling scaling) {
  if (out.w <= 0 || out.h <= 0) return {};
  if (scaling == Scaling::nearest) return {fit_shape(out, shape), {kWidth, kHeight}, false};
  if (scaling == Scaling::integer) {
    if (shape == PixelShape::square) {
      const int k = std::min(out.w / kWidth, out.h / kHeight);
      if (k > 0) {
        const Rect dst = centred(out, kWidth * k, kHeight * k);
        return {dst, {dst.w, dst.h}, false};
      }
    } else {
      // Whole factors of the rows; the width at 4:3 of that height, as near as whole pixels go.
      for (int k = out.h / kHeight; k > 0; --k) {
        const int w = (kWidth * 5 * k + 3) / 6;  // 4/3 of 200k, rounded
        if (w <= out.w) return sharp(centred(out, w, kHeight * k));
      }
    }
  }
  return sharp(fit_shape(out, shape));
}

Rect first_window(int scale, PixelShape shape, Rect usable, Borders borders) {
  const int h_per_k = shape == PixelShape::square ? 200 : 240;
  const Size room{usable.w - borders.left - borders.right, usable.h - borders.top - borders.bottom};
  int k = scale > 0 ? scale : 3;
  while (k > 1 && (kWidth * k > room.w || h_per_k * k > room.h)) --k;
  const Size inside{std::max(kWidth * k, kMinWindow.w), std::max(h_per_k * k, kMinWindow.h)};
  const int outer_w = inside.w + borders.left + borders.right;
  const int outer_h = inside.h + borders.top + borders.bottom;
  return {usable.x + std::max(0, (usable.w - outer_w) / 2) + borders.left,
          usable.y + std::max(0, (usable.h - outer_h) / 2) + borders.top, inside.w, inside.h};
}

}  // namespace vgazine::desktop
