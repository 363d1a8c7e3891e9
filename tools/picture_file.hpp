// Pictures read from PNG (libpng), JPEG (libjpeg) and WebP (libwebp) files, bounded in the bytes
// read, the pixels decoded and the decoder's own memory, and decoded at a reduced scale by the
// decoder itself when the picture is to become much smaller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace vgazine::tools {

// The largest picture file read: 64 MiB.
inline constexpr std::size_t kMostPictureBytes = 64u << 20;
// The most pixels a picture may have as its file declares it (JPEG and WebP are decoded at a
// reduced scale, so the pixels held can be far fewer), and the most held decoded, 3 bytes each.
inline constexpr std::uint64_t kMostDeclaredPixels = 100'000'000;
inline constexpr std::uint64_t kMostDecodedPixels = 40'000'000;

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row-major
  // The picture's size in its file, when it was decoded at a reduced scale.
  int file_width = 0, file_height = 0;
};

// How far a picture of `width` x `height` may be reduced while it is decoded: a factor in
// (0, 1], 1 for none.
using LeastScale = std::function<double(int width, int height)>;

// Reads a PNG of any colour type (transparency composed over black), a JPEG (greyscale, colour,
// CMYK or YCCK) or a still WebP, told apart by their first bytes; a JPEG or WebP is decoded at
// the smallest scale the decoder offers that is still at least `least_scale` of its size. Throws
// std::runtime_error naming the file and saying why (the decoder's own word for a damaged file).
RgbPicture read_picture(const std::filesystem::path& path, const LeastScale& least_scale = {});

// The same, from bytes already read; `name` names them in messages.
RgbPicture decode_picture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                          const LeastScale& least_scale = {});

}  // namespace vgazine::tools
