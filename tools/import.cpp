// Picture import: decoding, resampling, quantizing under each picture's colour rules.
#include "tools/import.hpp"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "pixels/levels.hpp"

namespace vgazine::tools {
namespace {

namespace fs = std::filesystem;

// Larger inputs are refused rather than allocated: 100 million pixels.
constexpr std::uint64_t kMostInputPixels = 100'000'000;

constexpr std::array<std::uint8_t, 8> kCapColours{0, 2, 3, 4, 7, 8, 9, 15};
constexpr std::uint8_t kHeaderBackground = 49;

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_jpeg_error(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// libjpeg reports errors by longjmp: nothing here has a destructor to skip.
bool decode_jpeg(const unsigned char* data, unsigned long size, JpegError& error,
                 jpeg_decompress_struct& info, unsigned char*& pixels, int& width, int& height) {
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = on_jpeg_error;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  if (std::uint64_t{info.output_width} * info.output_height > kMostInputPixels) {
    std::snprintf(error.message, sizeof error.message, "%u x %u pixels, too large",
                  info.output_width, info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  pixels = static_cast<unsigned char*>(std::malloc(std::size_t{info.output_width} * height * 3));
  if (!pixels) {
    std::snprintf(error.message, sizeof error.message, "out of memory");
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + std::size_t{info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

RgbPicture read_jpeg(const fs::path& path, const std::vector<unsigned char>& bytes) {
  JpegError error{};
  jpeg_decompress_struct info{};
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  if (!decode_jpeg(bytes.data(), bytes.size(), error, info, pixels, width, height)) {
    throw std::runtime_error(path.string() + ": JPEG: " + error.message);
  }
  std::unique_ptr<unsigned char, void (*)(void*)> owned(pixels, std::free);
  RgbPicture p{width, height, {}};
  p.rgb.assign(pixels, pixels + std::size_t(width) * height * 3);
  return p;
}

RgbPicture read_png(const fs::path& path, const std::vector<unsigned char>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&] { return std::runtime_error(path.string() + ": PNG: " + image.message); };
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw fail();
  std::unique_ptr<png_image, void (*)(png_image*)> owned(&image, png_image_free);
  if (std::uint64_t{image.width} * image.height > kMostInputPixels) {
    throw std::runtime_error(path.string() + ": " + std::to_string(image.width) + " x " +
                             std::to_string(image.height) + " pixels, too large");
  }
  image.format = PNG_FORMAT_RGB;
  RgbPicture p{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, p.rgb.data(), 0, nullptr)) throw fail();
  return p;
}

std::uint8_t level_of(std::uint8_t v8) {
  return static_cast<std::uint8_t>((v8 * 63 + 127) / 255);
}

// The 8-bit colour that the colour table shows for `c`'s nearest levels.
std::array<std::uint8_t, 3> on_grid(std::array<std::uint8_t, 3> c) {
  for (auto& v : c) v = pixels::widen_level(level_of(v));
  return c;
}

struct LiqDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
template <class T>
using Liq = std::unique_ptr<T, LiqDeleter>;

void liq_check(liq_error e, const char* what) {
  if (e != LIQ_OK) throw std::runtime_error(std::string("libimagequant: ") + what + " failed");
}

// The indices of `rgba` (width x height) in `palette`, chosen by libimagequant's remapping
// (with dithering or not). The palette goes in as fixed colours, so it comes out unchanged.
std::vector<std::uint8_t> remap(const std::vector<std::uint8_t>& rgba, int width, int height,
                                const std::vector<std::array<std::uint8_t, 3>>& palette,
                                bool dither) {
  Liq<liq_attr> attr(liq_attr_create());
  liq_check(liq_set_max_colors(attr.get(), static_cast<int>(palette.size())), "max colours");
  Liq<liq_image> image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
  if (!image) throw std::runtime_error("libimagequant: cannot take the picture");
  for (const auto& c : palette)
    liq_check(liq_image_add_fixed_color(image.get(), {c[0], c[1], c[2], 255}), "fixed colour");
  liq_result* raw = nullptr;
  liq_check(liq_image_quantize(image.get(), attr.get(), &raw), "remapping");
  Liq<liq_result> result(raw);
  liq_check(liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f), "dithering");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
  liq_check(liq_write_remapped_image(result.get(), image.get(), out.data(), out.size()),
            "remapping");
  // The result's palette holds the fixed colours in an order of its own.
  const liq_palette* got = liq_get_palette(result.get());
  std::array<std::uint8_t, 256> slot{};
  for (unsigned i = 0; i < got->count; ++i) {
    const liq_color c = got->entries[i];
    const auto at =
        std::find(palette.begin(), palette.end(), std::array<std::uint8_t, 3>{c.r, c.g, c.b});
    if (at == palette.end()) throw std::runtime_error("libimagequant changed a fixed colour");
    slot[i] = static_cast<std::uint8_t>(at - palette.begin());
  }
  for (auto& p : out) p = slot[p];
  return out;
}

// Up to `count` colours for `rgba`, on the colour table's grid; `fixed` among them. Pixels of
// `importance` 0 have no say.
std::vector<std::array<std::uint8_t, 3>> choose_colours(
    const std::vector<std::uint8_t>& rgba, int width, int height, int count,
    const std::vector<std::array<std::uint8_t, 3>>& fixed,
    std::vector<std::uint8_t>* importance = nullptr) {
  Liq<liq_attr> attr(liq_attr_create());
  liq_check(liq_set_max_colors(attr.get(), count), "max colours");
  liq_check(liq_set_min_posterization(attr.get(), 2), "posterization");  // 6-bit levels
  liq_check(liq_set_speed(attr.get(), 3), "speed");
  Liq<liq_image> image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
  if (!image) throw std::runtime_error("libimagequant: cannot take the picture");
  if (importance) {
    liq_check(liq_image_set_importance_map(image.get(), importance->data(), importance->size(),
                                           LIQ_COPY_PIXELS),
              "importance map");
  }
  for (const auto& c : fixed)
    liq_check(liq_image_add_fixed_color(image.get(), {c[0], c[1], c[2], 255}), "fixed colour");
  liq_result* raw = nullptr;
  liq_check(liq_image_quantize(image.get(), attr.get(), &raw), "quantization");
  Liq<liq_result> result(raw);
  const liq_palette* got = liq_get_palette(result.get());
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (unsigned i = 0; i < got->count; ++i) {
    const auto c = on_grid({got->entries[i].r, got->entries[i].g, got->entries[i].b});
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  for (const auto& c : fixed) {
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  return colours;
}

// Where the imported picture goes inside the picture it becomes.
struct Place {
  int width, height;  // of the whole picture
  int x, y, w, h;     // the box the input fills
};

Place place_of(ImportTarget t) {
  switch (t) {
    case ImportTarget::title:
      return {320, 200, 0, 0, 320, 200};
    case ImportTarget::header:
      return {320, 48, 0, 2, 320, 44};  // rows 0, 1, 46 and 47 are background
    case ImportTarget::cap_top:
    case ImportTarget::cap_bottom:
      return {80, 16, 0, 0, 80, 16};
  }
  return {};
}

bool in_menu_frame(int x, int y) {
  return x >= 1 && x <= 88 && y >= 1 && y <= 46;
}

// `in` brought to `w` x `h` as `fit` says.
RgbPicture fit_into(const RgbPicture& in, int w, int h, Fit fit) {
  if (fit == Fit::stretch) return resample(in, w, h);
  const double sx = static_cast<double>(w) / in.width, sy = static_cast<double>(h) / in.height;
  if (fit == Fit::crop) {
    // The middle of the input with the box's shape.
    const double s = std::max(sx, sy);
    const int cw = std::clamp(static_cast<int>(std::lround(w / s)), 1, in.width);
    const int ch = std::clamp(static_cast<int>(std::lround(h / s)), 1, in.height);
    const int cx = (in.width - cw) / 2, cy = (in.height - ch) / 2;
    RgbPicture cut{cw, ch, std::vector<std::uint8_t>(std::size_t(cw) * ch * 3)};
    for (int y = 0; y < ch; ++y) {
      const auto* from = &in.rgb[(std::size_t(y + cy) * in.width + cx) * 3];
      std::copy(from, from + std::size_t(cw) * 3, &cut.rgb[std::size_t(y) * cw * 3]);
    }
    return resample(cut, w, h);
  }
  const double s = std::min(sx, sy);
  const int fw = std::clamp(static_cast<int>(std::lround(in.width * s)), 1, w);
  const int fh = std::clamp(static_cast<int>(std::lround(in.height * s)), 1, h);
  const RgbPicture small = resample(in, fw, fh);
  RgbPicture out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3, 0)};
  const int ox = (w - fw) / 2, oy = (h - fh) / 2;
  for (int y = 0; y < fh; ++y) {
    std::copy(&small.rgb[std::size_t(y) * fw * 3], &small.rgb[std::size_t(y + 1) * fw * 3],
              &out.rgb[(std::size_t(y + oy) * w + ox) * 3]);
  }
  return out;
}

}  // namespace

RgbPicture read_picture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot read");
  const std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(in), {});
  if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0) return read_png(path, bytes);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return read_jpeg(path, bytes);
  throw std::runtime_error(path.string() + ": neither a PNG nor a JPEG file");
}

RgbPicture resample(const RgbPicture& in, int width, int height) {
  // One pass a direction: weights of a triangle whose half-width is the larger of one input
  // pixel and one output step.
  auto pass = [](const std::vector<float>& src, int n_in, int n_out, int lines, int stride_in,
                 int step_in, int stride_out, int step_out, std::vector<float>& dst) {
    const double scale = static_cast<double>(n_in) / n_out;
    const double radius = std::max(1.0, scale);
    for (int o = 0; o < n_out; ++o) {
      const double centre = (o + 0.5) * scale - 0.5;
      const int first = std::max(0, static_cast<int>(std::floor(centre - radius)) + 1);
      const int last = std::min(n_in - 1, static_cast<int>(std::ceil(centre + radius)) - 1);
      std::vector<float> w;
      float sum = 0;
      for (int i = first; i <= last; ++i) {
        w.push_back(static_cast<float>(std::max(0.0, 1.0 - std::abs(i - centre) / radius)));
        sum += w.back();
      }
      if (sum <= 0) {  // a point between samples, at the very edge
        w.assign(1, 1.0f);
        sum = 1;
      }
      for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < 3; ++c) {
          float acc = 0;
          for (int i = first; i < first + static_cast<int>(w.size()); ++i)
            acc += w[static_cast<std::size_t>(i - first)] *
                   src[std::size_t(l) * stride_in + std::size_t(i) * step_in + c];
          dst[std::size_t(l) * stride_out + std::size_t(o) * step_out + c] = acc / sum;
        }
      }
    }
  };
  const std::vector<float> src(in.rgb.begin(), in.rgb.end());
  std::vector<float> across(std::size_t(width) * in.height * 3);
  pass(src, in.width, width, in.height, in.width * 3, 3, width * 3, 3, across);
  std::vector<float> down(std::size_t(width) * height * 3);
  // Columns as lines: a line is one column (3 floats apart), samples a row apart.
  pass(across, in.height, height, width, 3, width * 3, 3, width * 3, down);
  RgbPicture out{width, height, std::vector<std::uint8_t>(down.size())};
  for (std::size_t i = 0; i < down.size(); ++i)
    out.rgb[i] = static_cast<std::uint8_t>(std::clamp(std::lround(down[i]), 0L, 255L));
  return out;
}

std::optional<ImportTarget> parse_import_target(const std::string& name) {
  if (name == "title") return ImportTarget::title;
  if (name == "header") return ImportTarget::header;
  if (name == "cap-top") return ImportTarget::cap_top;
  if (name == "cap-bottom") return ImportTarget::cap_bottom;
  return std::nullopt;
}

ImportResult import_picture(const RgbPicture& in, const ImportOptions& o) {
  if (in.width <= 0 || in.height <= 0) throw std::runtime_error("an empty picture");
  const Place place = place_of(o.target);
  const RgbPicture box = fit_into(in, place.w, place.h, o.fit);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t(box.width) * box.height * 4);
  for (std::size_t i = 0; i < box.rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {box.rgb[i], box.rgb[i + 1], box.rgb[i + 2], 255});
  }

  // The palette: the shared entries, then what the picture's rules leave to it.
  std::vector<std::array<std::uint8_t, 3>> palette(256, {0, 0, 0});
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = o.shared_colours ? on_grid((*o.shared_colours)[i])
                                  : std::array<std::uint8_t, 3>{
                                        pixels::widen_level(pixels::kTextModeLevels[i][0]),
                                        pixels::widen_level(pixels::kTextModeLevels[i][1]),
                                        pixels::widen_level(pixels::kTextModeLevels[i][2])};
  }
  std::vector<std::uint8_t> slots;  // the palette entries the picture's pixels may take
  std::vector<std::array<std::uint8_t, 3>> colours;
  if (o.target == ImportTarget::title) {
    // The menu frame covers its corner, which then has no say in the colours.
    std::vector<std::uint8_t> importance(std::size_t(box.width) * box.height, 255);
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x)
        if (in_menu_frame(x, y)) importance[std::size_t(y) * box.width + x] = 0;
    colours = choose_colours(rgba, box.width, box.height, 240, {}, &importance);
    for (std::size_t i = 0; i < colours.size(); ++i)
      slots.push_back(static_cast<std::uint8_t>(16 + i));
  } else if (o.target == ImportTarget::header) {
    const std::array<std::uint8_t, 3> black{0, 0, 0};
    auto chosen = choose_colours(rgba, box.width, box.height, 34, {black});
    chosen.erase(std::find(chosen.begin(), chosen.end(), black));
    for (std::size_t i = 0; i < chosen.size() && i < 33; ++i) {
      colours.push_back(chosen[i]);
      slots.push_back(static_cast<std::uint8_t>(16 + i));
    }
    colours.push_back(black);
    slots.push_back(kHeaderBackground);
  } else {
    for (std::uint8_t c : kCapColours) {
      colours.push_back(palette[c]);
      slots.push_back(c);
    }
  }
  for (std::size_t i = 0; i < colours.size(); ++i) palette[slots[i]] = colours[i];

  const auto indices = remap(rgba, box.width, box.height, colours, o.dither);
  ImportResult r;
  r.picture.width = place.width;
  r.picture.height = place.height;
  r.picture.palette = palette;
  r.picture.pixels.assign(std::size_t(place.width) * place.height,
                          o.target == ImportTarget::header ? kHeaderBackground : 0);
  std::vector<bool> used(256);
  double error = 0;
  int counted = 0;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      const std::size_t i = std::size_t(y) * box.width + x;
      const int px = place.x + x, py = place.y + y;
      if (o.target == ImportTarget::title && in_menu_frame(px, py)) continue;
      const std::uint8_t slot = slots[indices[i]];
      r.picture.pixels[std::size_t(py) * place.width + px] = slot;
      used[slot] = true;
      double d = 0;
      for (int c = 0; c < 3; ++c) {
        const double diff = double(box.rgb[i * 3 + c]) - palette[slot][static_cast<std::size_t>(c)];
        d += diff * diff;
      }
      error += std::sqrt(d);
      ++counted;
    }
  }
  if (o.target == ImportTarget::title) {
    for (int y = 1; y <= 46; ++y) {
      for (int x = 1; x <= 88; ++x) {
        const bool field = x >= 4 && x <= 85 && y >= 4 && y <= 43;
        const bool band = x >= 2 && x <= 87 && y >= 2 && y <= 45;
        r.picture.pixels[std::size_t(y) * 320 + x] = field ? 0 : band ? 1 : 11;
      }
    }
  }
  r.mean_error = counted ? error / counted : 0;
  r.colours = static_cast<int>(std::count(used.begin(), used.end(), true));
  return r;
}

void add_import_command(CLI::App& app, int& code) {
  struct Args {
    std::string target, in, out;
    bool fit = false, fill = false, dither = false;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "import",
      "bring a PNG or JPEG picture into an issue folder as its title, header or a menu cap: "
      "scaled and quantized under that picture's colour rules");
  cmd->add_option("PICTURE", args->target,
                  "title (320 x 200), header (320 x 48), cap-top or "
                  "cap-bottom (80 x 16)")
      ->required()
      ->check(CLI::IsMember({"title", "header", "cap-top", "cap-bottom"}));
  cmd->add_option("IN", args->in, "the picture to bring in: PNG or JPEG, any size")->required();
  cmd->add_option("-o,--output", args->out,
                  "the PNG to write, e.g. issue/title.png; its palette is the picture's")
      ->required();
  auto* fit = cmd->add_flag("--fit", args->fit, "keep the shape, with black bars (letterbox)");
  cmd->add_flag("--fill", args->fill, "keep the shape, cropping what overhangs")->excludes(fit);
  cmd->add_flag("--dither", args->dither, "dither (error diffusion) instead of nearest colours");
  cmd->callback([args, &code] {
    code = 2;
    ImportOptions o;
    o.target = *parse_import_target(args->target);
    o.fit = args->fit ? Fit::letterbox : args->fill ? Fit::crop : Fit::stretch;
    o.dither = args->dither;
    // Entries 0..15 are shared by both palettes: taken from the folder's other picture.
    const fs::path out(args->out);
    const fs::path sibling =
        out.parent_path() / (o.target == ImportTarget::title ? "header.png" : "title.png");
    std::string shared_from = "the text-mode colours";
    if (fs::exists(sibling)) {
      try {
        const auto other = pixels::read_indexed_png(sibling);
        if (other.palette.size() >= 16) {
          std::array<std::array<std::uint8_t, 3>, 16> shared;
          std::copy_n(other.palette.begin(), 16, shared.begin());
          o.shared_colours = shared;
          shared_from = sibling.string();
        }
      } catch (const std::exception& e) {
        std::cerr << "warning: " << e.what() << "; entries 0..15 are the text-mode colours\n";
      }
    }
    try {
      const RgbPicture in = read_picture(args->in);
      const ImportResult r = import_picture(in, o);
      const fs::path part = out.string() + ".part";
      try {
        pixels::write_indexed_png(part, r.picture);
        fs::rename(part, out);
      } catch (...) {
        std::error_code ec;
        fs::remove(part, ec);
        throw;
      }
      char error[32];
      std::snprintf(error, sizeof error, "%.2f", r.mean_error);
      std::cout << "wrote " << args->out << ": " << args->target << " " << r.picture.width << " x "
                << r.picture.height << " from " << in.width << " x " << in.height << ", "
                << r.colours << " colours, entries 0..15 from " << shared_from
                << ", mean colour error " << error << " (RGB distance, 0..441)\n";
      code = 0;
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
    }
  });
}

}  // namespace vgazine::tools
