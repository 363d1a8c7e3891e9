// Shared pieces of the command-line tools: files, images, frame pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/image.hpp"
#include "frontends/sim/simulator.hpp"

namespace vgazine::tools {

std::vector<std::uint8_t> read_binary(const std::string& path);
void write_binary(const std::string& path, std::span<const std::uint8_t> bytes);

// The image in `path`, or the embedded issue when `path` is empty. An image of the wrong size
// is refused with a message on stderr; the checker's other findings are printed there as
// warnings, and the image is used, since the reader stays inside its buffers whatever it holds.
std::optional<content::Image> load_image_or_embedded(const std::string& path);

// A frame as an RGB PNG, each pixel `scale` x `scale`, levels widened to 8 bits.
void write_frame_png(const std::string& path, const sim::Frame& frame, int scale);

}  // namespace vgazine::tools
