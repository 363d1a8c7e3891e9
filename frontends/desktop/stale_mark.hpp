// The mark of a stale picture: a live preview whose sources no longer build shows the last good
// build's picture marked so. The mark is drawn over the picture in the window's own pixels, never
// into the frame the reader drew: every colour at half its level, in a frame of amber.
#pragma once

#include <cstdint>

#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

inline constexpr std::uint32_t kStaleFrameColour = 0xFFFFB000;  // 0xAARRGGBB

// The width of the frame, inside the picture's edges, for a picture of `size` on screen.
int stale_frame_width(Size size);

// Marks rows [first, last) of `picture` (counted from its top) in `pixels`, 0xAARRGGBB with
// `pitch` pixels a row, where the picture has just been drawn: halves every level and draws the
// frame's part in those rows. Nothing outside the picture changes.
void mark_stale(std::uint32_t* pixels, int pitch, const Rect& picture, int first, int last);

}  // namespace vgazine::desktop
