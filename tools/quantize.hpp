// A picture's colours chosen and its pixels mapped to them through libimagequant, on the
// colour table's grid of 6-bit levels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vgazine::tools {

using Colour = std::array<std::uint8_t, 3>;

// The 8-bit colour that the colour table shows for `c`'s nearest levels.
Colour on_grid(Colour c);

// Up to `count` colours for `rgba` (width x height, 4 bytes a pixel), on the colour table's
// grid; `fixed` among them. Pixels of `importance` 0 have no say.
std::vector<Colour> choose_colours(const std::vector<std::uint8_t>& rgba, int width, int height,
                                   int count, const std::vector<Colour>& fixed,
                                   std::vector<std::uint8_t>* importance = nullptr);

// The indices of `rgba` in `palette`, chosen by libimagequant's remapping (with dithering or
// not); the palette comes out unchanged.
std::vector<std::uint8_t> remap(const std::vector<std::uint8_t>& rgba, int width, int height,
                                const std::vector<Colour>& palette, bool dither);

}  // namespace vgazine::tools
