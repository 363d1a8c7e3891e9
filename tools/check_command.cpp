// check IMAGE [--strict] [--manifest FILE] [--report FILE] [--all]
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "fileio/read.hpp"
#include "tools/commands.hpp"
#include "tools/issue/issue.hpp"
#include "tools/report.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

// With a manifest, the warnings it declares intended are marked so and pass --strict.
// `read` tells whether the file could be read at all (a report can still be made of it).
int run_check(const std::string& path, bool strict, const std::string& manifest_path, bool all,
              bool& read) {
  std::vector<std::uint8_t> bytes;
  std::optional<Manifest> manifest;
  try {
    bytes = read_binary(path, content::kImageSize);
    read = true;
    if (!manifest_path.empty()) {
      const auto text = read_binary(manifest_path);
      manifest = parse_manifest(std::string(text.begin(), text.end()), manifest_path);
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  if (bytes.size() != content::kImageSize) {
    std::cerr << "error: " << path << ": " << bytes.size() << " bytes, a content image is "
              << content::kImageSize << " bytes\n";
    return kBadUse;
  }
  const auto findings = findings_for(bytes, all);
  const auto declared =
      manifest ? declared_findings(findings, *manifest) : std::vector<bool>(findings.size(), false);
  int undeclared_warnings = 0, declared_warnings = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    std::cout << content::describe(findings[i]);
    if (declared[i]) std::cout << " (declared intended in " << manifest_path << ")";
    std::cout << "\n";
    if (findings[i].level == content::Level::warning)
      (declared[i] ? declared_warnings : undeclared_warnings) += 1 + findings[i].more;
  }
  if (std::any_of(findings.begin(), findings.end(),
                  [](const content::Finding& f) { return f.more > 0; })) {
    std::cout << "(--all lists every finding)\n";
  }
  std::cout << path << ": " << content::summarize(findings);
  if (declared_warnings > 0) std::cout << " (" << declared_warnings << " declared in the manifest)";
  std::cout << "\n";
  if (content::count_errors(findings) > 0) return kContentErrors;
  if (strict && undeclared_warnings > 0) return kContentErrors;
  return kSuccess;
}

// An issue folder: built here, its build errors or its image's findings printed.
int run_check_folder(const std::string& path, bool all, bool strict) {
  const BuildResult built = build_issue(path);
  for (const auto& e : built.errors) std::cout << "error: " << e << "\n";
  if (!built.image) {
    std::cout << path << ": does not build: " << built.errors.size()
              << (built.errors.size() == 1 ? " error" : " errors") << "\n";
    return built.unreadable ? kBadUse : kContentErrors;
  }
  // The folder's manifest declares the warnings intended, as --manifest does for an image.
  const std::string manifest_path = (std::filesystem::path(path) / "manifest.txt").string();
  const Manifest manifest =
      parse_manifest(fileio::read_text(manifest_path, kMaxTextBytes), manifest_path);
  const auto findings = findings_for(built.image->bytes(), all);
  const auto declared = declared_findings(findings, manifest);
  int undeclared_warnings = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    std::cout << content::describe(findings[i]);
    if (declared[i]) std::cout << " (declared intended in " << manifest_path << ")";
    std::cout << "\n";
    if (findings[i].level == content::Level::warning && !declared[i])
      undeclared_warnings += 1 + findings[i].more;
  }
  std::cout << path << ": " << content::summarize(findings) << "\n";
  if (content::count_errors(findings) > 0) return kContentErrors;
  return strict && undeclared_warnings > 0 ? kContentErrors : kSuccess;
}

}  // namespace

void add_check_command(CLI::App& app, int& code) {
  struct Args {
    std::string path, manifest, report;
    bool strict = false, all = false;
  };
  auto args = std::make_shared<Args>();
  auto* check = app.add_subcommand(
      "check",
      "print the content checker's findings: a rule broken many times a few times per article "
      "with a count of the rest (--all lists every one); exit 1 on an error");
  check
      ->add_option("IMAGE", args->path,
                   "content image, or an issue folder (built first; its report is made even "
                   "when it does not build)")
      ->required()
      ->type_name("");
  check->add_flag("--strict", args->strict,
                  "fail on warnings too, except those the --manifest declares intended");
  check
      ->add_option("--manifest", args->manifest,
                   "an issue's manifest.txt, whose \"allow\" lines declare warnings intended")
      ->type_name("FILE");
  check
      ->add_option("--report", args->report,
                   "also write a one-page HTML report to FILE: the findings with the lines they "
                   "are about, the articles against their slots, the pictures")
      ->type_name("FILE");
  check->add_flag("--all", args->all, "list every finding, not a few of each kind per article");
  check->callback([args, &code] {
    bool read = false;
    std::error_code ec;
    // An issue folder is one with a manifest; any other folder is refused as no image.
    if (std::filesystem::is_directory(args->path, ec) &&
        std::filesystem::exists(std::filesystem::path(args->path) / "manifest.txt", ec)) {
      read = true;
      code = run_check_folder(args->path, args->all, args->strict);
    } else {
      code = run_check(args->path, args->strict, args->manifest, args->all, read);
    }
    if (!args->report.empty() && read &&
        write_check_report(args->path, args->report, args->all, args->manifest) != 0) {
      code = kBadUse;
    }
  });
}

}  // namespace vgazine::tools
