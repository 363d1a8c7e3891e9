// Opening bytes as a content image.
#include "content/opening.hpp"

#include "content/layout.hpp"

namespace vgazine::content {

Opened open_image(std::span<const std::uint8_t> bytes, int per_kind) {
  Opened r;
  if (bytes.size() != kImageSize) {
    r.refusal = std::to_string(bytes.size()) + " bytes, a content image is " +
                std::to_string(kImageSize) + " bytes";
    return r;
  }
  r.findings = check_image(bytes, per_kind);
  r.errors = count_errors(r.findings);
  r.image.emplace(bytes);
  return r;
}

}  // namespace vgazine::content
