// The frame's rectangle in the window.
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

}  // namespace

Rect frame_rect(Size out, PixelShape shape, bool integer) {
  if (out.w <= 0 || out.h <= 0) return {};
  if (integer) {
    if (shape == PixelShape::square) {
      const int k = std::min(out.w / kWidth, out.h / kHeight);
      if (k > 0) return centred(out, kWidth * k, kHeight * k);
    } else {
      for (int sy = out.h / kHeight; sy > 0; --sy) {
        const int sx = std::max(1, (5 * sy + 3) / 6);  // round(sy / 1.2)
        if (kWidth * sx <= out.w) return centred(out, kWidth * sx, kHeight * sy);
      }
    }
  }
  return shape == PixelShape::square ? fit(out, 8, 5) : fit(out, 4, 3);
}

Size window_size(int scale, PixelShape shape) {
  const int k = scale > 0 ? scale : 3;
  return {320 * k, (shape == PixelShape::square ? 200 : 240) * k};
}

}  // namespace vgazine::desktop
