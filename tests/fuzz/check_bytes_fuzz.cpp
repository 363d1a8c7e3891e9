// The content checker on arbitrary bytes: the input as a file handed to `check`, whatever its
// length, and the input repeated to fill an image of the right size, so that every rule sees
// arbitrary content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/check.hpp"
#include "content/layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vgazine::content;
  const auto as_file = check_image(std::span<const std::uint8_t>(data, size));
  if (size != kImageSize && (as_file.size() != 1 || count_errors(as_file) != 1)) __builtin_trap();
  if (size == 0) return 0;
  std::vector<std::uint8_t> image(kImageSize);
  std::copy_n(data, std::min(size, image.size()), image.begin());
  for (std::size_t filled = std::min(size, image.size()); filled < image.size(); filled *= 2) {
    std::copy_n(image.begin(), std::min(filled, image.size() - filled),
                image.begin() + static_cast<std::ptrdiff_t>(filled));
  }
  const auto findings = check_image(image, 3);
  for (const auto& f : findings) {
    if (f.message.empty() || f.article < -1 || f.article >= kArticleCount) __builtin_trap();
  }
  return 0;
}
