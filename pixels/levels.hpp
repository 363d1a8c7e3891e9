// Colour levels: the VGA colour table holds 6-bit levels (0..63); pictures and screens use 8.
#pragma once

#include <cstdint>

namespace vgazine::pixels {

// A 6-bit DAC level widened to 8 bits, round(v * 255 / 63).
constexpr std::uint8_t widen_level(std::uint8_t v6) {
  return static_cast<std::uint8_t>(((v6 & 63) * 255 + 31) / 63);
}

}  // namespace vgazine::pixels
