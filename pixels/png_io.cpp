// PNG reading and writing through libpng, in memory; the files through fileio.
#include "pixels/png_io.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>

#include "fileio/output.hpp"
#include "fileio/read.hpp"
#include "pixels/levels.hpp"

namespace vgazine::pixels {
namespace {

// Bytes in memory as libpng's input.
struct Source {
  // Only a view: the caller's bytes must outlive the read.
  std::span<const std::uint8_t> bytes;
  // Never passes bytes.size(), which the subtraction in read_from_memory relies on.
  std::size_t at = 0;
};

// libpng expects exactly size bytes from this callback, so a short input has to end in png_error,
// which does not return but jumps to the setjmp of the running wrapper.
void read_from_memory(png_structp png, png_bytep data, png_size_t size) {
  auto* in = static_cast<Source*>(png_get_io_ptr(png));
  // Comparing with what is left, rather than adding size to at, cannot overflow.
  if (size > in->bytes.size() - in->at) png_error(png, "the file ends early");
  std::copy_n(in->bytes.data() + in->at, size, data);
  in->at += size;
}

void write_to_memory(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Given a null flush function, libpng would use its default, which treats the I/O pointer as a
// FILE*; here that pointer is a vector.
void flush_nothing(png_structp) {}

// A PNG costs no more than its pixels: the chunks nothing here uses (texts, colour profiles,
// suggested palettes, unknown ones) are skipped without being inflated, and the rest are bounded.
void bound_reading(png_structp png) {
  // A picture wider or higher than this fails while its header is read, before memory for its rows
  // is allocated.
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_cache_max(png, 32);
  png_set_chunk_malloc_max(png, 1 << 20);
  // libpng reads this list as 5-byte records, four letters and a zero; the literal's own
  // terminator closes the last. The count passed below must match the number of names.
  static const png_byte kSkipped[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt\0eXIf";
  // With a count of 0 this sets the default for unknown chunks; the call after it names chunks
  // libpng would otherwise handle itself.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
}

// libpng reports errors by longjmp; these wrappers keep C++ objects out of the jumped-over frames.
bool read_png(Source* in, png_structp png, png_infop info) {
  // setjmp gives 0 on the first pass; a later libpng error comes back here with a nonzero value
  // and becomes false. The calls that can fail must therefore follow this line.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, in, read_from_memory);
  bound_reading(png);
  // PACKING spreads pixels of 1, 2 or 4 bits to one byte each, which decode_indexed_png counts on
  // when it copies width bytes per row.
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  return true;
}

bool read_info(Source* in, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, in, read_from_memory);
  bound_reading(png);
  // Stops before the image data. PNG places pHYs ahead of it, so the aspect is known without
  // inflating any pixels.
  png_read_info(png, info);
  return true;
}

bool write_png(std::vector<std::uint8_t>* out, png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, write_to_memory, flush_nothing);
  // libpng keeps only the pointer, so the row table must live until png_write_png returns.
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

bool is_png(std::span<const std::uint8_t> bytes) {
  // The size test comes first because png_sig_cmp reads 8 bytes.
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

// Shared by the three kinds of output. The data is 8 bits per channel, row by row without padding,
// so it must hold width * height * bytes_per_pixel bytes. A palette is passed only for indexed
// pictures.
std::vector<std::uint8_t> encode(int width, int height, int colour_type,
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
    // The unknown unit makes x and y a bare ratio, not a density.
    png_set_pHYs(png, info, aspect.x, aspect.y, PNG_RESOLUTION_UNKNOWN);
  }
  std::vector<png_color> plte;
  if (palette) {
    for (const auto& c : *palette) plte.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // libpng's row type is not const, but writing without transforms copies each row and leaves
    // the data unchanged.
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
        data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) *
                          static_cast<std::size_t>(bytes_per_pixel));
  }
  std::vector<std::uint8_t> out;
  const bool ok = write_png(&out, png, info, rows.data());
  // Freed before the check, so the failing path releases the structs too.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("libpng: cannot encode a picture");
  return out;
}

}  // namespace

IndexedPicture decode_indexed_png(std::span<const std::uint8_t> bytes, const std::string& name) {
  if (!is_png(bytes)) throw std::runtime_error(name + ": not a PNG file");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  Source in{bytes, 0};
  const bool ok = read_png(&in, png, info);
  IndexedPicture pic;
  // Errors are collected here and thrown only after the libpng structs are destroyed.
  std::string error;
  if (!ok) {
    error = name + ": damaged PNG file";
  } else if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    error = name + ": not an indexed (palette) PNG";
  } else {
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp plte = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &plte, &count);
    // The palette keeps the file's own length, which may be under 256 entries.
    for (int i = 0; i < count; ++i)
      pic.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    // The rows belong to libpng and go with the structs, hence the copy into pic.pixels.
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

IndexedPicture read_indexed_png(const std::filesystem::path& path) {
  return decode_indexed_png(fileio::read_file(path.string(), kMaxPngBytes, kPngBound),
                            path.string());
}

PixelAspect read_png_aspect(const std::filesystem::path& path) {
  const auto bytes = fileio::read_file(path.string(), kMaxPngBytes, kPngBound);
  if (!is_png(bytes)) throw std::runtime_error(path.string() + ": not a PNG file");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  Source in{bytes, 0};
  const bool ok = read_info(&in, png, info);
  PixelAspect aspect;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // Without a pHYs chunk aspect keeps its default. The unit is not used, since the ratio of x to y
  // does not depend on it.
  if (ok && png_get_pHYs(png, info, &x, &y, &unit) != 0) aspect = {x, y};
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error(path.string() + ": damaged PNG file");
  return aspect;
}

std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb,
                                         PixelAspect aspect) {
  return encode(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, 3, aspect);
}

std::vector<std::uint8_t> encode_indexed_png(const IndexedPicture& picture) {
  return encode(picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, &picture.palette,
                picture.pixels, 1);
}

void write_indexed_png(const std::filesystem::path& path, const IndexedPicture& picture) {
  // The picture is encoded in full before write_output is called, so an encoding error throws
  // before any output starts.
  fileio::write_output(path.string(), encode_indexed_png(picture));
}

void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   std::span<const std::uint8_t> rgb, PixelAspect aspect) {
  fileio::write_output(path.string(), encode_rgb_png(width, height, rgb, aspect));
}

void write_rgba_png(const std::filesystem::path& path, int width, int height,
                    std::span<const std::uint8_t> rgba) {
  fileio::write_output(path.string(),
                       encode(width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, rgba, 4));
}

std::vector<std::array<std::uint8_t, 3>> palette_from_dac(std::span<const std::uint8_t, 768> dac) {
  std::vector<std::array<std::uint8_t, 3>> out(256);
  // Byte 5 is entry 1, component 2: the blue of the second colour.
  for (std::size_t i = 0; i < 768; ++i) out[i / 3][i % 3] = widen_level(dac[i]);
  return out;
}

std::array<std::uint8_t, 768> dac_from_palette(
    const std::vector<std::array<std::uint8_t, 3>>& palette) {
  std::array<std::uint8_t, 768> dac{};
  // Entries past 256 are dropped, and those a short palette lacks stay black.
  for (std::size_t i = 0; i < 256 && i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Adding 127, half of 255, rounds to the nearest level and so undoes widen_level: 42 widens
      // to 170, and (170 * 63 + 127) / 255 is 42 again.
      dac[i * 3 + c] = static_cast<std::uint8_t>((palette[i][c] * 63 + 127) / 255);
    }
  }
  return dac;
}

}  // namespace vgazine::pixels
