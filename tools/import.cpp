// Picture import: decoding, resampling, quantizing under each picture's colour rules.
#include "tools/import.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "fileio/output.hpp"
#include "pixels/levels.hpp"
#include "tools/commands.hpp"
#include "tools/quantize.hpp"

namespace vgazine::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::uint8_t, 8> kCapColours{0, 2, 3, 4, 7, 8, 9, 15};
constexpr std::uint8_t kHeaderBackground = 49;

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

// The reader shows its 320 x 200 screen at 4:3: a pixel is 5 units wide and 6 high. The input's
// pixels are square.
constexpr double kPixelWidth = 5, kPixelHeight = 6;

// The part of the input that fills a box of `w` x `h` screen pixels, and the part of the box it
// fills, as `fit` says.
struct Mapping {
  int cx, cy, cw, ch;  // in the input
  int ox, oy, ow, oh;  // in the box
};

Mapping mapping_of(int in_w, int in_h, int w, int h, Fit fit) {
  if (fit == Fit::stretch) return {0, 0, in_w, in_h, 0, 0, w, h};
  // Input pixels to screen units, so that the shape is kept on the screen.
  const double sx = w * kPixelWidth / in_w, sy = h * kPixelHeight / in_h;
  if (fit == Fit::crop) {
    // The middle of the input with the box's shape on the screen.
    const double s = std::max(sx, sy);
    const int cw = std::clamp(static_cast<int>(std::lround(w * kPixelWidth / s)), 1, in_w);
    const int ch = std::clamp(static_cast<int>(std::lround(h * kPixelHeight / s)), 1, in_h);
    return {(in_w - cw) / 2, (in_h - ch) / 2, cw, ch, 0, 0, w, h};
  }
  const double s = std::min(sx, sy);
  const int fw = std::clamp(static_cast<int>(std::lround(in_w * s / kPixelWidth)), 1, w);
  const int fh = std::clamp(static_cast<int>(std::lround(in_h * s / kPixelHeight)), 1, h);
  return {0, 0, in_w, in_h, (w - fw) / 2, (h - fh) / 2, fw, fh};
}

// `in` brought to `w` x `h` as `fit` says; bars are black.
RgbPicture fit_into(const RgbPicture& in, int w, int h, Fit fit) {
  const Mapping m = mapping_of(in.width, in.height, w, h, fit);
  const RgbPicture small = resample(in, {m.cx, m.cy, m.cw, m.ch}, m.ow, m.oh);
  if (m.ow == w && m.oh == h) return small;
  RgbPicture out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3, 0)};
  for (int y = 0; y < m.oh; ++y) {
    std::copy(&small.rgb[std::size_t(y) * m.ow * 3], &small.rgb[std::size_t(y + 1) * m.ow * 3],
              &out.rgb[(std::size_t(y + m.oy) * w + m.ox) * 3]);
  }
  return out;
}

// The mean over `pixels` of the RGB distance between `a` and `b` (w x h x 3 each), pixel by
// pixel with `radius` 0, else between the means of each pixel's (2 radius + 1)-square
// neighbourhood; only pixels whose neighbourhood lies wholly within the counted ones count.
double mean_distance(const std::vector<float>& a, const std::vector<float>& b, int w, int h,
                     const std::vector<bool>& counted, int radius) {
  double sum = 0;
  long n = 0;
  for (int y = radius; y < h - radius; ++y) {
    for (int x = radius; x < w - radius; ++x) {
      std::array<double, 3> ma{}, mb{};
      bool inside = true;
      for (int dy = -radius; dy <= radius && inside; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          const std::size_t i = std::size_t(y + dy) * w + std::size_t(x + dx);
          if (!counted[i]) {
            inside = false;
            break;
          }
          for (std::size_t c = 0; c < 3; ++c) ma[c] += a[i * 3 + c], mb[c] += b[i * 3 + c];
        }
      }
      if (!inside) continue;
      const double k = (2 * radius + 1) * (2 * radius + 1);
      double d = 0;
      for (std::size_t c = 0; c < 3; ++c) d += (ma[c] - mb[c]) * (ma[c] - mb[c]) / (k * k);
      sum += std::sqrt(d), ++n;
    }
  }
  return n ? sum / static_cast<double>(n) : 0;
}

}  // namespace

namespace {

// The weights of one output sample: a triangle whose half-width is the larger of one input
// pixel and one output step, over the input samples first .. first + weights.size() - 1.
struct Taps {
  int first = 0;
  std::vector<float> weights;
  float sum = 0;
};

std::vector<Taps> taps_of(int n_in, int n_out) {
  std::vector<Taps> taps(static_cast<std::size_t>(n_out));
  const double scale = static_cast<double>(n_in) / n_out;
  const double radius = std::max(1.0, scale);
  for (int o = 0; o < n_out; ++o) {
    Taps& t = taps[static_cast<std::size_t>(o)];
    const double centre = (o + 0.5) * scale - 0.5;
    t.first = std::max(0, static_cast<int>(std::floor(centre - radius)) + 1);
    const int last = std::min(n_in - 1, static_cast<int>(std::ceil(centre + radius)) - 1);
    for (int i = t.first; i <= last; ++i) {
      t.weights.push_back(static_cast<float>(std::max(0.0, 1.0 - std::abs(i - centre) / radius)));
      t.sum += t.weights.back();
    }
    if (t.sum <= 0) {  // a point between samples, at the very edge
      t.weights.assign(1, 1.0f);
      t.sum = 1;
    }
  }
  return taps;
}

}  // namespace

RgbPicture resample(const RgbPicture& in, int width, int height) {
  return resample(in, {0, 0, in.width, in.height}, width, height);
}

RgbPicture resample(const RgbPicture& in, Region part, int width, int height) {
  // Across each row of the part, then down the columns of the result: only one picture of
  // width x part.h floats is held besides the input.
  const auto across_taps = taps_of(part.w, width);
  const auto down_taps = taps_of(part.h, height);
  std::vector<float> across(std::size_t(width) * part.h * 3);
  for (std::size_t y = 0; y < static_cast<std::size_t>(part.h); ++y) {
    const std::uint8_t* row =
        &in.rgb[((y + static_cast<std::size_t>(part.y)) * static_cast<std::size_t>(in.width) +
                 static_cast<std::size_t>(part.x)) *
                3];
    float* to = &across[y * static_cast<std::size_t>(width) * 3];
    for (std::size_t o = 0; o < across_taps.size(); ++o) {
      const Taps& t = across_taps[o];
      for (std::size_t c = 0; c < 3; ++c) {
        float acc = 0;
        for (std::size_t i = 0; i < t.weights.size(); ++i)
          acc += t.weights[i] * static_cast<float>(row[(std::size_t(t.first) + i) * 3 + c]);
        to[o * 3 + c] = acc / t.sum;
      }
    }
  }
  RgbPicture out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  const std::size_t stride = std::size_t(width) * 3;
  for (std::size_t o = 0; o < down_taps.size(); ++o) {
    const Taps& t = down_taps[o];
    for (std::size_t j = 0; j < stride; ++j) {
      float acc = 0;
      for (std::size_t i = 0; i < t.weights.size(); ++i)
        acc += t.weights[i] * across[(std::size_t(t.first) + i) * stride + j];
      out.rgb[o * stride + j] =
          static_cast<std::uint8_t>(std::clamp(std::lround(acc / t.sum), 0L, 255L));
    }
  }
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
  const std::size_t box_pixels = std::size_t(box.width) * box.height;
  std::vector<float> wanted(box.rgb.begin(), box.rgb.end()), got(box_pixels * 3);
  std::vector<bool> counted(box_pixels);
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      const std::size_t i = std::size_t(y) * box.width + x;
      const int px = place.x + x, py = place.y + y;
      if (o.target == ImportTarget::title && in_menu_frame(px, py)) continue;
      const std::uint8_t slot = slots[indices[i]];
      r.picture.pixels[std::size_t(py) * place.width + px] = slot;
      used[slot] = true;
      counted[i] = true;
      for (std::size_t c = 0; c < 3; ++c) got[i * 3 + c] = palette[slot][c];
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
  r.mean_error = mean_distance(wanted, got, box.width, box.height, counted, 0);
  r.blended_error = mean_distance(wanted, got, box.width, box.height, counted, 1);
  r.colours = static_cast<int>(std::count(used.begin(), used.end(), true));
  return r;
}

double least_decode_scale(int width, int height, const ImportOptions& o) {
  const Place place = place_of(o.target);
  const Mapping m = mapping_of(width, height, place.w, place.h, o.fit);
  const double step = std::max(static_cast<double>(m.ow) / m.cw, static_cast<double>(m.oh) / m.ch);
  return std::min(1.0, 2 * step);
}

void add_import_command(CLI::App& app, int& code) {
  struct Args {
    std::string target, in, out;
    bool fit = false, fill = false, dither = false;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "import",
      "bring a PNG, JPEG or WebP picture into an issue folder as its title, header or a menu "
      "cap: scaled and quantized under that picture's colour rules. By default the picture is "
      "stretched to its place and mapped to the nearest colours; --fit and --fill keep its shape "
      "as the reader shows it (320 x 200 at 4:3, a pixel 5 wide to 6 high)");
  cmd->add_option("PICTURE", args->target,
                  "the issue's picture to make: title (320 x 200), header (320 x 48), cap-top or "
                  "cap-bottom (80 x 16)")
      ->required()
      ->type_name("")
      ->check(CLI::IsMember({"title", "header", "cap-top", "cap-bottom"}).description(""));
  cmd->add_option("IN", args->in,
                  "the picture to bring in: PNG, JPEG or still WebP, up to 100 million pixels")
      ->required()
      ->type_name("");
  cmd->add_option("-o,--output", args->out,
                  "the PNG to write, e.g. issue/title.png; its palette is the picture's")
      ->required()
      ->type_name("FILE");
  auto* fit = cmd->add_flag("--fit", args->fit,
                            "keep the shape on the reader's screen, with black bars (letterbox) "
                            "instead of stretching");
  cmd->add_flag("--fill", args->fill,
                "keep the shape on the reader's screen, cropping what overhangs, instead of "
                "stretching")
      ->excludes(fit);
  cmd->add_flag("--dither", args->dither,
                "dither (error diffusion) instead of the nearest colours");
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
      const RgbPicture in =
          read_picture(args->in, [&o](int w, int h) { return least_decode_scale(w, h, o); });
      const ImportResult r = import_picture(in, o);
      // Whole or not at all, through fileio: a message names the output, never its temporary.
      fileio::write_output(args->out, pixels::encode_indexed_png(r.picture),
                           {.inputs = {args->in}});
      char error[96];
      std::snprintf(error, sizeof error, "%.2f a pixel, %.2f over 3 x 3 neighbourhoods",
                    r.mean_error, r.blended_error);
      std::cout << "wrote " << args->out << ": " << args->target << " " << r.picture.width << " x "
                << r.picture.height << " from " << in.file_width << " x " << in.file_height;
      if (in.width != in.file_width)
        std::cout << " (decoded at " << in.width << " x " << in.height << ")";
      std::cout << ", " << r.colours << " colours, entries 0..15 from " << shared_from
                << ", mean colour error " << error << " (RGB distance, 0..441)\n";
      code = 0;
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
    }
  });
}

}  // namespace vgazine::tools
