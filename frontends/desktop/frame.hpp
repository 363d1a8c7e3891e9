// A frame as pixels: display memory through the colour table, 6-bit levels widened to 8 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vgazine::desktop {

using Vram = std::span<const std::uint8_t, 64'000>;
using Dac = std::span<const std::uint8_t, 768>;

// 0xFFRRGGBB per pixel (SDL's ARGB8888), row-major.
void frame_to_argb(Vram vram, Dac dac, std::span<std::uint32_t, 64'000> out);

// 3 bytes (R, G, B) per pixel, row-major: 192,000 bytes, for a PNG.
std::vector<std::uint8_t> frame_to_rgb(Vram vram, Dac dac);

// FNV-1a 64 over display memory, then the colour table.
std::uint64_t frame_hash(Vram vram, Dac dac);

}  // namespace vgazine::desktop
