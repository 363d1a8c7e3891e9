// Pictures of any size brought into an issue: read (`picture_file`), scaled to the size of the
// picture they become as the reader shows it (a pixel of its screen is 5 wide to 6 high), and
// quantized with libimagequant under that picture's colour rules, so that the build
// takes the result as it stands.
#pragma once

#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pixels/png_io.hpp"
#include "tools/picture_file.hpp"

namespace vgazine::tools {

// `in` resampled to `width` x `height` with a triangle filter as wide as the scale step, so that
// a reduction averages every input pixel it covers.
RgbPicture resample(const RgbPicture& in, int width, int height);
// The part of `in` at (x, y), w x h, resampled the same way.
struct Region {
  int x = 0, y = 0, w = 0, h = 0;
};
RgbPicture resample(const RgbPicture& in, Region part, int width, int height);

enum class ImportTarget { title, header, cap_top, cap_bottom };
std::optional<ImportTarget> parse_import_target(const std::string& name);

// How a picture of another shape fills its place: stretched (the default), or with its shape
// kept on the reader's screen, letterboxed (--fit) or cropped (--fill).
enum class Fit { stretch, letterbox, crop };

struct ImportOptions {
  ImportTarget target = ImportTarget::title;
  Fit fit = Fit::stretch;
  bool dither = false;
  // Palette entries 0..15, which both palettes share; the text-mode colours by default.
  std::optional<std::array<std::array<std::uint8_t, 3>, 16>> shared_colours;
};

struct ImportResult {
  pixels::IndexedPicture picture;  // 256 palette entries, levels on the colour table's grid
  // Mean RGB distance (0..441) from the scaled input over the picture's own pixels: pixel by
  // pixel, and between the means of each pixel's 3 x 3 neighbourhood, as the eye blends a
  // dither (whose pixels lie far from the input but whose neighbourhoods come close).
  double mean_error = 0;
  double blended_error = 0;
  int colours = 0;  // palette entries the picture's own pixels use
};

ImportResult import_picture(const RgbPicture& in, const ImportOptions& options);

// The least scale at which a picture of `width` x `height` may be decoded for `options` and
// still give every pixel of its place two of its own across and down (1: none).
double least_decode_scale(int width, int height, const ImportOptions& options);

// `vgazine-tool import`.
void add_import_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
