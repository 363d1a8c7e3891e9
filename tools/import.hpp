// Pictures of any size brought into an issue: read (PNG through libpng, JPEG through libjpeg),
// scaled to the size of the picture they become, and quantized with libimagequant under that
// picture's colour rules, so that the build takes the result as it stands.
#pragma once

#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pixels/png_io.hpp"

namespace vgazine::tools {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row-major
};

// Reads a PNG of any colour type (transparency composed over black) or a JPEG (greyscale or
// colour), told apart by their first bytes. Throws std::runtime_error naming the file.
RgbPicture read_picture(const std::filesystem::path& path);

// `in` resampled to `width` x `height` with a triangle filter as wide as the scale step, so that
// a reduction averages every input pixel it covers.
RgbPicture resample(const RgbPicture& in, int width, int height);

enum class ImportTarget { title, header, cap_top, cap_bottom };
std::optional<ImportTarget> parse_import_target(const std::string& name);

// How a picture of another shape fills its place: stretched, letterboxed (--fit) or cropped
// (--fill).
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
  double mean_error = 0;           // mean RGB distance (0..441) over the picture's own pixels
  int colours = 0;                 // palette entries the picture's own pixels use
};

ImportResult import_picture(const RgbPicture& in, const ImportOptions& options);

// `vgazine-tool import`.
void add_import_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
