// The issue builder on the shipped issue's sources changed by structure-aware edits. It must
// refuse what is wrong with a message, and an image it builds must pass the checker.
#include <fuzzer/FuzzedDataProvider.h>

#include "content/check.hpp"
#include "tests/fuzz/scratch_folder.hpp"
#include "tools/issue/issue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vgazine;
  static const fuzz::Sources shipped = fuzz::read_sources(VGAZINE_FUZZ_ISSUE_DIR);
  fuzz::Sources sources = shipped;
  FuzzedDataProvider in(data, size);
  fuzz::edit_sources(in, sources);
  const tools::BuildResult r = tools::build_issue(fuzz::lay_out(sources));
  if (r.image) {
    if (!r.errors.empty() || content::count_errors(content::check_image(r.image->bytes(), 1)) > 0) {
      __builtin_trap();
    }
  } else {
    if (r.errors.empty()) __builtin_trap();
    for (const auto& e : r.errors) {
      if (e.empty()) __builtin_trap();
    }
  }
  return 0;
}
