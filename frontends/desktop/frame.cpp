// Frame colours and hashes.
#include "frontends/desktop/frame.hpp"

#include <array>

#include "pixels/levels.hpp"

namespace vgazine::desktop {

void frame_to_argb(Vram vram, Dac dac, std::span<std::uint32_t, 64'000> out) {
  std::array<std::uint32_t, 256> colour;
  for (std::size_t i = 0; i < 256; ++i) {
    colour[i] = 0xFF000000u | static_cast<std::uint32_t>(pixels::widen_level(dac[i * 3]) << 16) |
                static_cast<std::uint32_t>(pixels::widen_level(dac[i * 3 + 1]) << 8) |
                pixels::widen_level(dac[i * 3 + 2]);
  }
  for (std::size_t i = 0; i < vram.size(); ++i) out[i] = colour[vram[i]];
}

std::vector<std::uint8_t> frame_to_rgb(Vram vram, Dac dac) {
  std::vector<std::uint8_t> rgb(vram.size() * 3);
  for (std::size_t i = 0; i < vram.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = pixels::widen_level(dac[vram[i] * 3u + c]);
  }
  return rgb;
}

std::uint64_t frame_hash(Vram vram, Dac dac) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : vram) h = (h ^ b) * 0x100000001B3ull;
  for (std::uint8_t b : dac) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

}  // namespace vgazine::desktop
