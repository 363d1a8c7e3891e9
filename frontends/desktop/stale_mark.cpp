// The stale picture's mark.
#include "frontends/desktop/stale_mark.hpp"

#include <algorithm>

namespace vgazine::desktop {

// A 64th of the shorter side, never under 2 pixels: 640 x 480 gives 480 / 64 = 7.
int stale_frame_width(Size size) {
  return std::max(2, std::min(size.w, size.h) / 64);
}

void mark_stale(std::uint32_t* pixels, int pitch, const Rect& picture, int first, int last) {
  const int edge = stale_frame_width({picture.w, picture.h});
  first = std::max(first, 0);
  last = std::min(last, picture.h);
  for (int y = first; y < last; ++y) {
    std::uint32_t* row = pixels + static_cast<long>(picture.y + y) * pitch + picture.x;
    if (y < edge || y >= picture.h - edge) {
      std::fill_n(row, picture.w, kStaleFrameColour);
      continue;
    }
    const int side = std::min(edge, picture.w);
    for (int x = 0; x < picture.w; ++x) {
      const bool on_frame = x < side || x >= picture.w - side;
      // The mask drops the bit each channel shifts into its neighbour: 0xFF8040 becomes 0x7F4020.
      // Rows must be freshly drawn, since marking them twice would leave a quarter of the level.
      row[x] = on_frame ? kStaleFrameColour : 0xFF000000u | ((row[x] >> 1) & 0x7F7F7Fu);
    }
  }
}

}  // namespace vgazine::desktop
