// Indexed PNG files: 8-bit palette pictures whose PLTE is the picture's palette.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vgazine::pixels {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;                  // row-major palette indices
  std::vector<std::array<std::uint8_t, 3>> palette;  // 8-bit RGB, as stored in PLTE
};

// The largest PNG file read (4 MiB), and the widest and tallest picture (pixels).
inline constexpr std::size_t kMaxPngBytes = 4u << 20;
inline constexpr std::uint32_t kMaxPngSide = 8192;
inline constexpr const char* kPngBound = "the most a picture of this program may be";

// Reads a palette PNG (bit depth 1..8); throws std::runtime_error naming the file otherwise.
// A file is read whole within kMaxPngBytes; in any PNG, the chunks of text, colour profiles and
// suggested palettes are skipped uninflated, so that decoding costs no more than the pixels.
IndexedPicture read_indexed_png(const std::filesystem::path& path);
// The same from bytes in memory; `name` names them in messages.
IndexedPicture decode_indexed_png(std::span<const std::uint8_t> bytes, const std::string& name);

// Writes an 8-bit palette PNG through fileio's output writer (whole, or the old file kept);
// throws std::runtime_error on failure.
void write_indexed_png(const std::filesystem::path& path, const IndexedPicture& picture);
std::vector<std::uint8_t> encode_indexed_png(const IndexedPicture& picture);

// The shape of a pixel as a PNG's pHYs chunk gives it: `x` pixels per unit across, `y` down, the
// unit unstated. Mode 13h on a 4:3 screen, pixels 5 wide to 6 tall: {6, 5}. {0, 0}: no chunk.
struct PixelAspect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// An RGB PNG of `width` x `height` pixels (3 bytes each), in memory (a data URI's, say), and
// written to a file.
std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb,
                                         PixelAspect aspect = {});
void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   std::span<const std::uint8_t> rgb, PixelAspect aspect = {});

// Reads the pHYs chunk of a PNG file, {0, 0} when it has none; throws std::runtime_error naming
// the file when it is no PNG.
PixelAspect read_png_aspect(const std::filesystem::path& path);

// Writes an RGBA PNG of `width` x `height` pixels (4 bytes each, straight alpha).
void write_rgba_png(const std::filesystem::path& path, int width, int height,
                    std::span<const std::uint8_t> rgba);

// DAC levels <-> PNG palette bytes: v8 = round(v6 * 255 / 63), v6 = round(v8 * 63 / 255).
std::vector<std::array<std::uint8_t, 3>> palette_from_dac(std::span<const std::uint8_t, 768> dac);
std::array<std::uint8_t, 768> dac_from_palette(
    const std::vector<std::array<std::uint8_t, 3>>& palette);

}  // namespace vgazine::pixels
