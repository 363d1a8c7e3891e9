// The machine's frame as front ends take it: display memory and colour table, compared with the
// frame taken last, and turned into 8-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hw/pc.hpp"

namespace vgazine::frontend {

using Vram = std::span<const std::uint8_t, 64'000>;
using Dac = std::span<const std::uint8_t, 768>;

struct Frame {
  std::array<std::uint8_t, 768> dac{};
  std::array<std::uint8_t, 64'000> vram{};
};

// The frame a front end took from the machine last. Each part of a front end that needs one
// keeps its own: taking changes nothing in the machine.
class FrameWatch {
 public:
  // Takes the machine's frame if it differs from the one taken last, and says whether it did;
  // the first call always takes one. Outside mode 13h the frame is black. While the machine
  // has not touched its display memory, colour table or mode since the last call, nothing is
  // compared.
  bool take(const hw::Pc& pc);
  const Frame& frame() const { return frame_; }

 private:
  std::optional<std::uint64_t> seen_;  // the machine's frame_version() at the last call
  Frame frame_;
};

// The colour table's 256 entries, levels widened to 8 bits: as R, G, B, and as 0xFFRRGGBB (SDL's
// ARGB8888). Every picture of a frame takes its colours from these.
std::array<std::array<std::uint8_t, 3>, 256> rgb_colours(Dac dac);
std::array<std::uint32_t, 256> argb_colours(Dac dac);

// 0xFFRRGGBB per pixel (SDL's ARGB8888), row-major.
void frame_to_argb(Vram vram, Dac dac, std::span<std::uint32_t, 64'000> out);

// R, G, B, 255 per pixel, row-major (a canvas's ImageData).
void frame_to_rgba(Vram vram, Dac dac, std::span<std::uint8_t, 256'000> out);

// 3 bytes (R, G, B) per pixel, row-major, each pixel `scale` x `scale`: 192,000 * scale^2 bytes,
// for a PNG.
std::vector<std::uint8_t> frame_to_rgb(Vram vram, Dac dac, int scale = 1);

// FNV-1a 64 over display memory, then the colour table.
std::uint64_t frame_hash(Vram vram, Dac dac);

}  // namespace vgazine::frontend
