// Frames: taking them from the machine, their colours and their hash.
#include "frontends/common/frame.hpp"

#include <algorithm>

#include "pixels/levels.hpp"

namespace vgazine::frontend {
namespace {

using Colour = std::array<std::uint8_t, 3>;

}  // namespace

// Colour levels from the machine's table are widened to 8 bits here once, and the converters for
// ARGB, RGBA and scaled RGB look each pixel up in the result. FrameWatch supplies the frames: it
// copies display memory and table out of the machine when they have changed. The hash works on the
// raw bytes instead, before any widening.
std::array<std::array<std::uint8_t, 3>, 256> rgb_colours(Dac dac) {
  std::array<Colour, 256> out;
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) out[i][c] = pixels::widen_level(dac[i * 3 + c]);
  }
  return out;
}

std::array<std::uint32_t, 256> argb_colours(Dac dac) {
  std::array<std::uint32_t, 256> argb;
  const auto rgb = rgb_colours(dac);
  for (std::size_t i = 0; i < 256; ++i) {
    argb[i] = 0xFF000000u | static_cast<std::uint32_t>(rgb[i][0]) << 16 |
              static_cast<std::uint32_t>(rgb[i][1]) << 8 | rgb[i][2];
  }
  return argb;
}

bool FrameWatch::take(const hw::Pc& pc) {
  const std::uint64_t version = pc.frame_version();
  // The version is a cheap first test. A new version only means something was touched, so the
  // contents are compared below before a frame is reported as new.
  if (seen_ && *seen_ == version) return false;
  // frame_ starts as zeros, so without this flag a first frame that is black would look unchanged
  // and not be taken.
  const bool first = !seen_;
  seen_ = version;
  const bool vga = pc.mode() == hw::kModeVga;
  if (!vga) {
    // No frames outside mode 13h: black.
    const auto zero = [](std::uint8_t b) { return b == 0; };
    // An earlier frame that is already all zeros is not reported again, so leaving mode 13h gives
    // one black frame at most.
    if (!first && std::all_of(frame_.vram.begin(), frame_.vram.end(), zero) &&
        std::all_of(frame_.dac.begin(), frame_.dac.end(), zero)) {
      return false;
    }
    frame_.vram.fill(0);
    frame_.dac.fill(0);
    return true;
  }
  if (!first && std::equal(pc.vram().begin(), pc.vram().end(), frame_.vram.begin()) &&
      std::equal(pc.dac().begin(), pc.dac().end(), frame_.dac.begin())) {
    return false;
  }
  std::copy(pc.vram().begin(), pc.vram().end(), frame_.vram.begin());
  std::copy(pc.dac().begin(), pc.dac().end(), frame_.dac.begin());
  return true;
}

void frame_to_argb(Vram vram, Dac dac, std::span<std::uint32_t, 64'000> out) {
  const auto argb = argb_colours(dac);
  for (std::size_t i = 0; i < vram.size(); ++i) out[i] = argb[vram[i]];
}

void frame_to_rgba(Vram vram, Dac dac, std::span<std::uint8_t, 256'000> out) {
  const auto rgb = rgb_colours(dac);
  for (std::size_t i = 0; i < vram.size(); ++i) {
    const Colour& c = rgb[vram[i]];
    out[i * 4] = c[0];
    out[i * 4 + 1] = c[1];
    out[i * 4 + 2] = c[2];
    out[i * 4 + 3] = 255;
  }
}

std::vector<std::uint8_t> frame_to_rgb(Vram vram, Dac dac, int scale) {
  const auto rgb = rgb_colours(dac);
  // A scale below 1 counts as 1, so the divisions below never divide by zero.
  const std::size_t s = static_cast<std::size_t>(std::max(scale, 1));
  const std::size_t w = 320 * s, h = 200 * s;
  std::vector<std::uint8_t> out(w * h * 3);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      // Integer division repeats each source pixel: at scale 2, output columns 2 and 3 both read
      // source column 1, and rows repeat likewise.
      const Colour& c = rgb[vram[(y / s) * 320 + x / s]];
      std::copy(c.begin(), c.end(), out.begin() + static_cast<std::ptrdiff_t>((y * w + x) * 3));
    }
  }
  return out;
}

std::uint64_t frame_hash(Vram vram, Dac dac) {
  // Order matters: the same bytes taken table first would give another hash. The product wraps at
  // 64 bits, as FNV-1a intends.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : vram) h = (h ^ b) * 0x100000001B3ull;
  for (std::uint8_t b : dac) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

}  // namespace vgazine::frontend
