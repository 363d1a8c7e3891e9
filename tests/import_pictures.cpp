// Pictures for the import tests.
#include "tests/import_pictures.hpp"

#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "tests/support/scratch.hpp"

namespace vgazine::test {
namespace fs = std::filesystem;
using tools::RgbPicture;

RgbPicture photo(int w, int h) {
  RgbPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  // The fixed seed gives the same grain on every run, so the bounds the tests set hold steady. It
  // must not be zero, as the shifts and xors would then yield zero for ever.
  std::uint32_t seed = 2'463'534'242u;
  auto noise = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return static_cast<int>(seed % 17) - 8;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      // v grows downwards, so a pixel is ground where v passes this wavy line, which stays between
      // 0.50 and 0.74 of the height.
      const double hill = 0.62 + 0.08 * std::sin(u * 9) + 0.04 * std::sin(u * 23 + 1);
      double r, g, b;
      if (v > hill) {
        r = 40 + 60 * u, g = 90 + 80 * (v - hill), b = 30;
      } else {
        r = 30 + 220 * v, g = 20 + 120 * v * v, b = 120 - 80 * v + 60 * u;
        // Both terms are in picture widths, so the disc is round in pixels: at 600 x 375 its
        // radius of 0.09 is 54 pixels.
        const double d = std::hypot(u - 0.7, (v - 0.45) * h / w);
        if (d < 0.09) r = 255, g = 220 - 600 * d, b = 90;
        r += 60 * std::exp(-d * 8), g += 30 * std::exp(-d * 8);
      }
      const std::size_t i = (std::size_t(y) * w + x) * 3;
      for (int c = 0; c < 3; ++c) {
        // Each channel draws its own noise of -8 to 8. The glow can push red past 255, so the
        // clamp has to come before the cast.
        const double val = (c == 0 ? r : c == 1 ? g : b) + noise();
        p.rgb[i + std::size_t(c)] = static_cast<std::uint8_t>(std::clamp(val, 0.0, 255.0));
      }
    }
  }
  return p;
}

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  const std::string bytes = read_file(p);
  return {bytes.begin(), bytes.end()};
}

void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  write_file(p, std::string(bytes.begin(), bytes.end()));
}

void write_jpeg(const fs::path& path, const RgbPicture& p, Jpeg kind) {
  const int components = kind == Jpeg::grey ? 1 : kind == Jpeg::cmyk ? 4 : 3;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error handler must be set before jpeg_create_compress, which reports through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed assertion returns from this function only; the calling test runs on.
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = components;
  info.in_color_space = kind == Jpeg::grey   ? JCS_GRAYSCALE
                        : kind == Jpeg::cmyk ? JCS_CMYK
                                             : JCS_RGB;
  // The defaults depend on in_color_space, so it is set first; for CMYK they also turn on Adobe's
  // marker.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kind == Jpeg::cmyk ? 95 : 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t(p.width) * std::size_t(components));
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* line = &p.rgb[std::size_t(y) * p.width * 3];
    if (kind == Jpeg::rgb) {
      std::copy(line, line + row.size(), row.begin());
    } else if (kind == Jpeg::grey) {
      for (int x = 0; x < p.width; ++x)
        row[std::size_t(x)] =
            static_cast<std::uint8_t>((line[x * 3] + line[x * 3 + 1] + line[x * 3 + 2]) / 3);
    } else {
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t* src = &line[std::size_t(x) * 3];
        const int k = 255 - std::max({src[0], src[1], src[2]});
        for (int c = 0; c < 3; ++c) {
          // Pure black has k = 255 and would divide by zero. For 200, 100, 50, k is 55, the inks
          // are 0, 127, 191, and the row stores 255, 128, 64, 200.
          const int ink = k == 255 ? 0 : (255 - src[c] - k) * 255 / (255 - k);
          row[std::size_t(x) * 4 + std::size_t(c)] = static_cast<std::uint8_t>(255 - ink);
        }
        row[std::size_t(x) * 4 + 3] = static_cast<std::uint8_t>(255 - k);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Closed last, since jpeg_finish_compress still writes to the file and libjpeg leaves closing it
  // to the caller.
  std::fclose(f);
}

}  // namespace vgazine::test
