// The program's icon: the sunset emblem at the left of the header picture, on a transparent
// square. Used for the installed desktop icons (and anywhere else a picture of the program is
// wanted).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vgazine::pixels {

// The header picture: 320 x 48 colour indices, shown through the viewer's colour table.
inline constexpr int kHeaderWidth = 320;
inline constexpr int kHeaderHeight = 48;
// The emblem's place in the header picture: a framed 46 x 36 box at x 5..50, y 5..40.
inline constexpr int kEmblemX = 5;
inline constexpr int kEmblemY = 5;
inline constexpr int kEmblemWidth = 46;
inline constexpr int kEmblemHeight = 36;
// The icon's own size: the emblem centred on a 48 x 48 transparent square.
inline constexpr int kIconSize = 48;

// The icon at `size` x `size` pixels, RGBA, row-major. Multiples of 48 are scaled with whole
// pixels; other sizes are averaged over each target pixel's area (premultiplied alpha), so small
// icons stay smooth rather than dropping rows.
// `header` is the header picture's colour indices, `palette` the 256 entries of 6-bit levels it
// is shown with.
std::vector<std::uint8_t> header_icon_rgba(std::span<const std::uint8_t> header,
                                           std::span<const std::uint8_t> palette, int size);

}  // namespace vgazine::pixels
