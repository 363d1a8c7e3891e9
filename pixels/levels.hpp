// Colour levels: the VGA colour table holds 6-bit levels (0..63); pictures and screens use 8.
#pragma once

#include <array>
#include <cstdint>

namespace vgazine::pixels {

// A 6-bit DAC level widened to 8 bits, round(v * 255 / 63).
constexpr std::uint8_t widen_level(std::uint8_t v6) {
  return static_cast<std::uint8_t>(((v6 & 63) * 255 + 31) / 63);
}

// The first 16 entries of both palettes: the text-mode colours, except entry 9, the magazine's
// light grey (55,55,55) instead of (21,21,63). As 6-bit levels.
inline constexpr std::array<std::array<std::uint8_t, 3>, 16> kTextModeLevels{{{0, 0, 0},
                                                                              {0, 0, 42},
                                                                              {0, 42, 0},
                                                                              {0, 42, 42},
                                                                              {42, 0, 0},
                                                                              {42, 0, 42},
                                                                              {42, 21, 0},
                                                                              {42, 42, 42},
                                                                              {21, 21, 21},
                                                                              {55, 55, 55},
                                                                              {21, 63, 21},
                                                                              {21, 63, 63},
                                                                              {63, 21, 21},
                                                                              {63, 21, 63},
                                                                              {63, 63, 21},
                                                                              {63, 63, 63}}};

}  // namespace vgazine::pixels
