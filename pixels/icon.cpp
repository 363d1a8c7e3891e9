// The program's icon, drawn from the header picture.
#include "pixels/icon.hpp"

#include <algorithm>
#include <cmath>

#include "pixels/levels.hpp"

namespace vgazine::pixels {
namespace {

// The 48 x 48 icon at full size, RGBA.
std::vector<std::uint8_t> base_icon(std::span<const std::uint8_t> pixels,
                                    std::span<const std::uint8_t> dac) {
  // Zero filling makes each pixel transparent black; the margin around the emblem stays that way.
  std::vector<std::uint8_t> out(kIconSize * kIconSize * 4, 0);
  // The margins come to (48 - 46) / 2 = 1 column and (48 - 36) / 2 = 6 rows.
  const int ox = (kIconSize - kEmblemWidth) / 2;
  const int oy = (kIconSize - kEmblemHeight) / 2;
  for (int y = 0; y < kEmblemHeight; ++y) {
    for (int x = 0; x < kEmblemWidth; ++x) {
      // Rows are kHeaderWidth apart, so the header must reach at least index 40 * 320 + 50 =
      // 12850.
      const std::uint8_t index = pixels[(kEmblemY + y) * kHeaderWidth + kEmblemX + x];
      std::uint8_t* p = &out[((oy + y) * kIconSize + ox + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = widen_level(dac[index * 3 + c]);
      p[3] = 255;
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> header_icon_rgba(std::span<const std::uint8_t> header,
                                           std::span<const std::uint8_t> palette, int size) {
  const auto base = base_icon(header, palette);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4, 0);
  if (size % kIconSize == 0) {
    const int k = size / kIconSize;
    // At size 96, k is 2 and target columns 0 and 1 both copy base column 0.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        std::copy_n(&base[((y / k) * kIconSize + x / k) * 4], 4, &out[(y * size + x) * 4]);
    return out;
  }
  // Area average: each target pixel covers a square of the base icon of side 48 / size.
  const double step = static_cast<double>(kIconSize) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[4] = {0, 0, 0, 0};
      double area = 0;
      const double x0 = x * step, x1 = x0 + step, y0 = y * step, y1 = y0 + step;
      // At size 32 the step is 1.5, so target row 1 spans 1.5 to 3.0: half of base row 1 and all
      // of row 2. Rounding the end up takes in partly covered rows, and the min stops a rounding
      // error from reaching row 48.
      for (int by = static_cast<int>(y0); by < std::min(kIconSize, static_cast<int>(std::ceil(y1)));
           ++by) {
        const double h = std::min<double>(by + 1, y1) - std::max<double>(by, y0);
        for (int bx = static_cast<int>(x0);
             bx < std::min(kIconSize, static_cast<int>(std::ceil(x1))); ++bx) {
          const double w = (std::min<double>(bx + 1, x1) - std::max<double>(bx, x0)) * h;
          const std::uint8_t* p = &base[(by * kIconSize + bx) * 4];
          const double a = p[3] / 255.0;
          // Weighting colour by alpha keeps the black of transparent pixels from darkening the
          // emblem's edge.
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * a * w;
          sum[3] += p[3] * w;
          area += w;
        }
      }
      std::uint8_t* q = &out[(y * size + x) * 4];
      const double alpha = sum[3] / area;
      q[3] = static_cast<std::uint8_t>(std::lround(alpha));
      // Divides the alpha back out. A pixel half opaque 255 and half transparent has a mean of
      // 127.5 and an alpha of 127.5, which gives 255 again. Zero alpha would divide by zero, so it
      // yields black.
      for (int c = 0; c < 3; ++c)
        q[c] = alpha > 0 ? static_cast<std::uint8_t>(
                               std::clamp(std::lround(sum[c] / area * 255.0 / alpha), 0L, 255L))
                         : 0;
    }
  }
  return out;
}

}  // namespace vgazine::pixels
