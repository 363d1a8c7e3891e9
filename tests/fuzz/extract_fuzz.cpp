// extract on the shipped issue changed by edits: it writes sources or refuses with a message,
// and the sources of an image without errors build that image again, byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <stdexcept>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "tests/fuzz/image_edits.hpp"
#include "tests/fuzz/scratch_folder.hpp"
#include "tools/issue/issue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vgazine;
  content::Image image(content::embedded_issue());
  FuzzedDataProvider in(data, size);
  fuzz::apply_edits(in, image.bytes());
  const bool clean = content::count_errors(content::check_image(image.bytes(), 1)) == 0;
  const auto& dir = fuzz::scratch_folder();
  std::filesystem::remove_all(dir);
  try {
    tools::extract_issue(image, dir);
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).empty()) __builtin_trap();
    return 0;
  }
  if (!clean) return 0;
  const tools::BuildResult r = tools::build_issue(dir);
  if (!r.image) __builtin_trap();
  std::vector<std::uint8_t> rebuilt(r.image->bytes().begin(), r.image->bytes().end());
  // Reserved bytes that are not two file names come back as the magazine's own names, with the
  // checker's warning (see NOTES.md); everything else comes back as it was.
  const auto names = image.bytes().subspan<content::field::reserved_names, 15>();
  if (!content::reserved_names(names)) {
    std::copy(names.begin(), names.end(),
              rebuilt.begin() + static_cast<std::ptrdiff_t>(content::field::reserved_names));
  }
  if (!std::equal(rebuilt.begin(), rebuilt.end(), image.bytes().begin())) __builtin_trap();
  return 0;
}
