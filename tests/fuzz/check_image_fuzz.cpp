// The content checker on the shipped issue changed by the input's edits.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "tests/fuzz/image_edits.hpp"

// Findings are expected here; the target traps only on one with an empty message or an article
// outside -1..kArticleCount - 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vgazine;
  static const auto shipped = content::embedded_issue();
  // Edits go to a fresh copy, so each input starts from the shipped issue and a failure can be
  // repeated alone.
  std::vector<std::uint8_t> image(shipped.begin(), shipped.end());
  FuzzedDataProvider in(data, size);
  fuzz::apply_edits(in, image);
  const auto findings = content::check_image(image, 3);
  for (const auto& f : findings) {
    if (f.message.empty() || f.article < -1 || f.article >= content::kArticleCount) {
      __builtin_trap();
    }
  }
  return 0;
}
