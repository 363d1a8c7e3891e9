// Opening bytes as a content image: the one rule of the reader, play, the tools and the web page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/findings.hpp"
#include "content/image.hpp"

namespace vgazine::content {

struct Opened {
  // The image when the bytes have its size, whatever the checker finds in them: the reader stays
  // inside its buffers whatever they hold. Whether one with errors is shown is the caller's rule.
  std::optional<Image> image;
  std::vector<Finding> findings;  // the checker's, as findings_shown gives them
  int errors = 0;
  std::string refusal;  // without an image: why ("1000 bytes, a content image is 479600 bytes")
};

Opened open_image(std::span<const std::uint8_t> bytes, Shown shown = Shown::few);

}  // namespace vgazine::content
