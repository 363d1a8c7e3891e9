// Picture files: PNG, JPEG and WebP decoded into 8-bit RGB within their bounds.
#include "tools/picture_file.hpp"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <stdexcept>
#include <string>

#include "fileio/read.hpp"

namespace vgazine::tools {
namespace {

// What libjpeg may allocate: the whole-picture buffer of a progressive JPEG (2 bytes for each
// coefficient, at the file's full size whatever the output scale) beyond it is refused.
constexpr std::size_t kMostJpegMemory = 160u << 20;

std::string pixels_text(std::uint64_t w, std::uint64_t h) {
  return std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

// Works on the size in the header, before a pixel buffer is made. The sides come from 32-bit
// fields, so their product fits 64 bits. The limit itself passes: 10000 x 10000 is accepted.
void check_declared(const std::string& name, std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0) throw std::runtime_error(name + ": an empty picture");
  if (w * h > kMostDeclaredPixels) {
    throw std::runtime_error(name + ": " + pixels_text(w, h) + ", more than the " +
                             std::to_string(kMostDeclaredPixels / 1'000'000) +
                             " million pixels import reads");
  }
}

// Works on the size after any reduction: 12000 x 8000 is 96 million pixels and refused at full
// scale, but at 4/8 it is 6000 x 4000, 24 million, and passes.
void check_decoded(const std::string& name, std::uint64_t w, std::uint64_t h) {
  if (w * h > kMostDecodedPixels) {
    throw std::runtime_error(name + ": " + pixels_text(w, h) + ", more than the " +
                             std::to_string(kMostDecodedPixels / 1'000'000) +
                             " million pixels import decodes (a JPEG or WebP of this size is "
                             "decoded at a reduced scale)");
  }
}

// ---- JPEG -------------------------------------------------------------------------------------

struct JpegError {
  // Must stay the first member: on_jpeg_error casts libjpeg's pointer to the manager back to the
  // whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error handler never return. The text is formatted before the jump, so
// that read_jpeg can put it in the exception.
[[noreturn]] void on_jpeg_error(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// libjpeg only warns of a file that ends early ("Premature end of JPEG file") or of corrupt
// data, and goes on with a made-up rest of the picture: here, such a file is refused.
void on_jpeg_message(j_common_ptr info, int level) {
  // Warnings have level -1; trace messages, from 0 up, are dropped.
  if (level < 0) on_jpeg_error(info);
}

// libjpeg reports errors by longjmp: the three steps below have nothing with a destructor to
// skip, and each sets its own return point.
bool jpeg_header(JpegError& e, jpeg_decompress_struct& info, const unsigned char* data,
                 unsigned long size) {
  // Zero on the direct call, 1 when on_jpeg_error jumps back here. The jump is valid only while
  // this function is still running, so a step cannot rely on the return point of an earlier one.
  if (setjmp(e.jump)) return false;
  jpeg_mem_src(&info, data, size);
  // TRUE makes a file that holds only tables, without a picture, an error.
  jpeg_read_header(&info, TRUE);
  return true;
}

// Runs between header and decoding: it fixes scale and colour space and computes the output size,
// so that read_jpeg can check the limits and size its buffers before decoding starts.
bool jpeg_setup(JpegError& e, jpeg_decompress_struct& info, unsigned eighths, bool& multi_scan) {
  if (setjmp(e.jump)) return false;
  info.scale_num = eighths;
  info.scale_denom = 8;
  // libjpeg turns YCCK into CMYK but not either of them into RGB; jpeg_decode does that last step.
  info.out_color_space =
      info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  multi_scan = jpeg_has_multiple_scans(&info);
  return true;
}

// Decodes into `out` (output_width x output_height x 3); CMYK rows pass through `row`
// (output_width x 4) and become RGB, inverted as Adobe's marker says.
bool jpeg_decode(JpegError& e, jpeg_decompress_struct& info, unsigned char* out,
                 unsigned char* row) {
  if (setjmp(e.jump)) return false;
  jpeg_start_decompress(&info);
  const bool cmyk = info.out_color_space == JCS_CMYK;
  const bool inverted = info.saw_Adobe_marker;
  const std::size_t stride = std::size_t{info.output_width} * 3;
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which moves output_scanline on.
    unsigned char* dst = out + std::size_t{info.output_scanline} * stride;
    JSAMPROW r = cmyk ? row : dst;
    if (jpeg_read_scanlines(&info, &r, 1) != 1) continue;
    if (!cmyk) continue;
    for (std::size_t x = 0; x < info.output_width; ++x) {
      const unsigned char* p = row + x * 4;
      // After this, 255 means no black and 0 full black, whichever way the file stores it; the
      // colours below are treated alike.
      const unsigned k = inverted ? p[3] : 255u - p[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted ? p[c] : 255u - p[c];
        // Scales the colour by the black, rounded to nearest: 200 with k = 128 gives (25600 + 127)
        // / 255 = 100.
        dst[x * 3 + static_cast<std::size_t>(c)] =
            static_cast<unsigned char>((ink * k + 127) / 255);
      }
    }
  }
  // Reads on to the end of the image, so damage after the last row still fails the picture.
  jpeg_finish_decompress(&info);
  return true;
}

// Frees libjpeg's state on every way out of read_jpeg, exceptions included. It cannot be copied:
// info.err points into this very object, and two copies would destroy the same state twice.
struct JpegDecompress {
  JpegError error{};
  jpeg_decompress_struct info{};
  JpegDecompress() {
    // Set before jpeg_create_decompress, which already reports through it. jpeg_std_error fills in
    // all handlers, so the two replacements follow it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = on_jpeg_error;
    error.manager.emit_message = on_jpeg_message;
    jpeg_create_decompress(&info);
    // The memory manager exists only once jpeg_create_decompress has run.
    info.mem->max_memory_to_use = kMostJpegMemory;
  }
  ~JpegDecompress() { jpeg_destroy_decompress(&info); }
  JpegDecompress(const JpegDecompress&) = delete;
  JpegDecompress& operator=(const JpegDecompress&) = delete;
};

RgbPicture read_jpeg(const std::vector<std::uint8_t>& bytes, const std::string& name,
                     const LeastScale& least_scale) {
  JpegDecompress d;
  auto& info = d.info;
  const auto fail = [&] { return std::runtime_error(name + ": JPEG: " + d.error.message); };
  if (!jpeg_header(d.error, info, bytes.data(), bytes.size())) throw fail();
  check_declared(name, info.image_width, info.image_height);
  // The smallest of libjpeg's scales, in eighths, that keeps what the picture's use needs.
  unsigned eighths = 8;
  // For a least scale of 0.3 this stops at 3, as 3/8 = 0.375 is enough and 2/8 = 0.25 is not. It
  // never goes below 1/8.
  if (least_scale) {
    const double least =
        least_scale(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    while (eighths > 1 && (eighths - 1) / 8.0 >= least) --eighths;
  }
  bool multi_scan = false;
  if (!jpeg_setup(d.error, info, eighths, multi_scan)) throw fail();
  if (multi_scan) {
    // A progressive JPEG keeps every coefficient of the picture until its last scan.
    std::uint64_t coefficients = 0;
    // Three components of 5000 x 4000 without subsampling take 625 x 500 blocks of 64 each, 60
    // million coefficients or 120 million bytes, and pass; 8000 x 4000 needs 192 million bytes and
    // is refused.
    for (int c = 0; c < info.num_components; ++c) {
      coefficients += std::uint64_t{info.comp_info[c].width_in_blocks} *
                      info.comp_info[c].height_in_blocks * DCTSIZE2;
    }
    if (coefficients * sizeof(JCOEF) > kMostJpegMemory) {
      throw std::runtime_error(
          name + ": a progressive JPEG of " + pixels_text(info.image_width, info.image_height) +
          ", too large to decode within " + std::to_string(kMostJpegMemory >> 20) + " MiB");
    }
  }
  check_decoded(name, info.output_width, info.output_height);
  RgbPicture p;
  p.width = static_cast<int>(info.output_width);
  p.height = static_cast<int>(info.output_height);
  p.file_width = static_cast<int>(info.image_width);
  p.file_height = static_cast<int>(info.image_height);
  p.rgb.resize(std::size_t{info.output_width} * info.output_height * 3);
  // Both buffers are made here and not in jpeg_decode, where a longjmp would skip their
  // destructors.
  std::vector<unsigned char> row(std::size_t{info.output_width} * 4);
  if (!jpeg_decode(d.error, info, p.rgb.data(), row.data())) throw fail();
  return p;
}

// ---- PNG --------------------------------------------------------------------------------------

RgbPicture read_png(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&] { return std::runtime_error(name + ": PNG: " + image.message); };
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw fail();
  // From here on, each throw also releases what libpng holds for the read.
  std::unique_ptr<png_image, void (*)(png_image*)> owned(&image, png_image_free);
  check_declared(name, image.width, image.height);
  // A PNG is not reduced while it is read, so its full size must meet this lower limit too.
  check_decoded(name, image.width, image.height);
  // Has libpng convert any colour type to 8-bit RGB; PNG_IMAGE_SIZE below depends on it, so it is
  // set first.
  image.format = PNG_FORMAT_RGB;
  RgbPicture p{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  p.file_width = p.width, p.file_height = p.height;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};
  // The format has no alpha, so transparent pixels are blended with this background. A stride of 0
  // means rows without padding.
  if (!png_image_finish_read(&image, &black, p.rgb.data(), 0, nullptr)) throw fail();
  return p;
}

// ---- WebP -------------------------------------------------------------------------------------

const char* webp_status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "corrupt data (bitstream error)";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "a feature libwebp does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "the file ends early (not enough data)";
    default:
      return "cannot decode";
  }
}

RgbPicture read_webp(const std::vector<std::uint8_t>& bytes, const std::string& name,
                     const LeastScale& least_scale) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw std::runtime_error("libwebp: version mismatch");
  const auto fail = [&](VP8StatusCode s) {
    return std::runtime_error(name + ": WebP: " + webp_status_text(s));
  };
  // Parses only the headers, so size, alpha and animation are known before pixels are decoded.
  if (const auto s = WebPGetFeatures(bytes.data(), bytes.size(), &config.input); s != VP8_STATUS_OK)
    throw fail(s);
  if (config.input.has_animation) {
    throw std::runtime_error(name + ": an animated WebP; import takes a still picture");
  }
  const int w = config.input.width, h = config.input.height;
  check_declared(name, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
  RgbPicture p{w, h, {}};
  p.file_width = w, p.file_height = h;
  if (least_scale) {
    const double least = std::min(1.0, least_scale(w, h));
    // From half size up the picture is decoded whole. Below that, 4000 x 3000 with 0.25 becomes
    // 1000 x 750; sides are rounded up so as not to fall under the share asked for.
    if (least < 0.5) {
      p.width = std::max(1, static_cast<int>(std::ceil(w * least)));
      p.height = std::max(1, static_cast<int>(std::ceil(h * least)));
      config.options.use_scaling = 1;
      config.options.scaled_width = p.width;
      config.options.scaled_height = p.height;
    }
  }
  check_decoded(name, static_cast<std::uint64_t>(p.width), static_cast<std::uint64_t>(p.height));
  // Premultiplied alpha is the picture composed over black: its colour channels are kept.
  const bool alpha = config.input.has_alpha;
  // With alpha the buffer holds 4 bytes a pixel during decoding and is packed to 3 afterwards.
  const std::size_t channels = alpha ? 4 : 3;
  p.rgb.resize(std::size_t(p.width) * p.height * channels);
  config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
  // libwebp writes straight into p.rgb and does not free it, so the vector must not be resized
  // until WebPDecode has returned.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = p.rgb.data();
  config.output.u.RGBA.stride = p.width * static_cast<int>(channels);
  config.output.u.RGBA.size = p.rgb.size();
  const auto s = WebPDecode(bytes.data(), bytes.size(), &config);
  // Comes before the status test so that a failed decode is released too.
  WebPFreeDecBuffer(&config.output);
  if (s != VP8_STATUS_OK) throw fail(s);
  if (alpha) {
    // Packing in place works because o never passes i: the pixel at bytes 8..10 moves to 6..8, and
    // byte 8 is read before it is overwritten.
    for (std::size_t i = 0, o = 0; i < p.rgb.size(); i += 4, o += 3) {
      p.rgb[o] = p.rgb[i], p.rgb[o + 1] = p.rgb[i + 1], p.rgb[o + 2] = p.rgb[i + 2];
    }
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    p.rgb.shrink_to_fit();
  }
  return p;
}

}  // namespace

RgbPicture decode_picture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                          const LeastScale& least_scale) {
  // The content decides, not the file name's extension. Each length test comes first, so a short
  // file is not read past its end.
  if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0) return read_png(bytes, name);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return read_jpeg(bytes, name, least_scale);
  // RIFF holds other formats too, so the type at bytes 8..11 must match as well; the four bytes
  // between are a length.
  if (bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
      std::equal(bytes.begin() + 8, bytes.begin() + 12, "WEBP"))
    return read_webp(bytes, name, least_scale);
  throw std::runtime_error(name + ": neither a PNG, a JPEG nor a WebP file");
}

RgbPicture read_picture(const std::filesystem::path& path, const LeastScale& least_scale) {
  return decode_picture(
      fileio::read_file(path.string(), kMostPictureBytes, "the most import reads"), path.string(),
      least_scale);
}

}  // namespace vgazine::tools
