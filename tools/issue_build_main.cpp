// Build step: turns the issue folder into its content image and into a C++ source that embeds
// it (a plain array, which every target compiler, WebAssembly included, takes as it is).
#include <iostream>
#include <string>

#include "content/check.hpp"
#include "fileio/output.hpp"
#include "tools/issue/issue.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vgazine-issue-build ISSUE_DIR IMAGE_OUT CPP_OUT\n";
    return 2;
  }
  const auto r = vgazine::tools::build_issue(argv[1]);
  for (const auto& n : r.notes) std::cout << "note: " << n << "\n";
  for (const auto& w : r.warnings) std::cout << "warning: " << w << "\n";
  for (const auto& e : r.errors) std::cerr << "error: " << e << "\n";
  if (!r.image) {
    std::cerr << "the issue does not build: no image written\n";
    return 1;
  }
  const auto bytes = r.image->bytes();
  std::string cpp =
      "// Generated from issue/ by vgazine-issue-build; do not edit.\n"
      "#include \"content/embedded_issue.hpp\"\n\n"
      "namespace {\nalignas(16) const std::uint8_t kIssue[" +
      std::to_string(bytes.size()) + "] = {\n";
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    cpp += "0x";
    cpp += digits[bytes[i] >> 4];
    cpp += digits[bytes[i] & 15];
    cpp += ',';
    if (i % 24 == 23 || i + 1 == bytes.size()) cpp += '\n';
  }
  cpp +=
      "};\n}  // namespace\n\n"
      "std::span<const std::uint8_t> vgazine::content::embedded_issue() { return kIssue; }\n";
  try {
    vgazine::fileio::write_output(argv[2], bytes);
    vgazine::fileio::write_output(argv[3], cpp);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
  std::cout << "issue image: " << vgazine::content::summarize(r.findings) << "\n";
  return 0;
}
