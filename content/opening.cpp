// Opening bytes as a content image.
#include "content/opening.hpp"

#include "content/layout.hpp"

namespace vgazine::content {

// The size is checked first, so the checker and Image see exactly 479,600 bytes; a refusal returns
// with no image, no findings and errors at 0.
Opened open_image(std::span<const std::uint8_t> bytes, Shown shown) {
  Opened r;
  if (bytes.size() != kImageSize) {
    r.refusal = std::to_string(bytes.size()) + " bytes, a content image is " +
                std::to_string(kImageSize) + " bytes";
    return r;
  }
  r.findings = findings_shown(bytes, shown);
  r.errors = count_errors(r.findings);
  r.image.emplace(bytes);
  return r;
}

}  // namespace vgazine::content
