// Indexed PNG reading and writing through libpng.
#include "pixels/png_io.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "pixels/levels.hpp"

namespace vgazine::pixels {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_file(const std::filesystem::path& path, const char* mode) {
  File f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error(path.string() + ": cannot open");
  return f;
}

// libpng reports errors by longjmp; these wrappers keep C++ objects out of the jumped-over frames.
bool read_png(std::FILE* f, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  return true;
}

bool read_info(std::FILE* f, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_read_info(png, info);
  return true;
}

void write_to_vector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

bool write_png(std::vector<std::uint8_t>* out, png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, write_to_vector, nullptr);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

IndexedPicture read_indexed_png(const std::filesystem::path& path) {
  File f = open_file(path, "rb");
  png_byte sig[8];
  if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    throw std::runtime_error(path.string() + ": not a PNG file");
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  png_set_sig_bytes(png, 8);
  const bool ok = read_png(f.get(), png, info);
  IndexedPicture pic;
  std::string error;
  if (!ok) {
    error = path.string() + ": damaged PNG file";
  } else if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    error = path.string() + ": not an indexed (palette) PNG";
  } else {
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp plte = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &plte, &count);
    for (int i = 0; i < count; ++i)
      pic.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    png_bytepp rows = png_get_rows(png, info);
    pic.pixels.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
      std::copy_n(rows[y], pic.width,
                  pic.pixels.begin() + static_cast<std::ptrdiff_t>(y) * pic.width);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!error.empty()) throw std::runtime_error(error);
  return pic;
}

PixelAspect read_png_aspect(const std::filesystem::path& path) {
  File f = open_file(path, "rb");
  png_byte sig[8];
  if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    throw std::runtime_error(path.string() + ": not a PNG file");
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  png_set_sig_bytes(png, 8);
  const bool ok = read_info(f.get(), png, info);
  PixelAspect aspect;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (ok && png_get_pHYs(png, info, &x, &y, &unit) != 0) aspect = {x, y};
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error(path.string() + ": damaged PNG file");
  return aspect;
}

// The PNG file of a picture, in memory.
static std::vector<std::uint8_t> encode_any(int width, int height, int colour_type,
                                            const std::vector<std::array<std::uint8_t, 3>>* palette,
                                            std::span<const std::uint8_t> data, int bytes_per_pixel,
                                            PixelAspect aspect = {}) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (aspect.x > 0 && aspect.y > 0) {
    png_set_pHYs(png, info, aspect.x, aspect.y, PNG_RESOLUTION_UNKNOWN);
  }
  std::vector<png_color> plte;
  if (palette) {
    for (const auto& c : *palette) plte.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(data.data() + static_cast<std::size_t>(y * width * bytes_per_pixel));
  }
  std::vector<std::uint8_t> out;
  const bool ok = write_png(&out, png, info, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("libpng: cannot encode a picture");
  return out;
}

static void write_any(const std::filesystem::path& path, int width, int height, int colour_type,
                      const std::vector<std::array<std::uint8_t, 3>>* palette,
                      std::span<const std::uint8_t> data, int bytes_per_pixel,
                      PixelAspect aspect = {}) {
  const auto bytes = encode_any(width, height, colour_type, palette, data, bytes_per_pixel, aspect);
  File f = open_file(path, "wb");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  if (std::fclose(f.release()) != 0 || !written) {
    throw std::runtime_error(path.string() + ": cannot write PNG");
  }
}

std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb) {
  return encode_any(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, 3);
}

void write_indexed_png(const std::filesystem::path& path, const IndexedPicture& picture) {
  write_any(path, picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, &picture.palette,
            picture.pixels, 1);
}

void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   std::span<const std::uint8_t> rgb, PixelAspect aspect) {
  write_any(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, 3, aspect);
}

void write_rgba_png(const std::filesystem::path& path, int width, int height,
                    std::span<const std::uint8_t> rgba) {
  write_any(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, rgba, 4);
}

std::vector<std::array<std::uint8_t, 3>> palette_from_dac(std::span<const std::uint8_t, 768> dac) {
  std::vector<std::array<std::uint8_t, 3>> out(256);
  for (std::size_t i = 0; i < 768; ++i) out[i / 3][i % 3] = widen_level(dac[i]);
  return out;
}

std::array<std::uint8_t, 768> dac_from_palette(
    const std::vector<std::array<std::uint8_t, 3>>& palette) {
  std::array<std::uint8_t, 768> dac{};
  for (std::size_t i = 0; i < 256 && i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      dac[i * 3 + c] = static_cast<std::uint8_t>((palette[i][c] * 63 + 127) / 255);
    }
  }
  return dac;
}

}  // namespace vgazine::pixels
