// extract IMAGE DIR [--force] [--labels FILE]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "content/check.hpp"
#include "fileio/staging.hpp"
#include "tools/commands.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/issue.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

// Writes the sources into a staging folder (inside `dir` when it exists, beside it otherwise)
// and moves them into place only when all are written, so that a failure or a signal leaves
// `dir` as it was. An existing folder with files in it is left alone unless `force`, when the
// sources replace the files of the same names; nothing is written through a symbolic link in it.
int run_extract(const std::string& path, const std::string& dir, bool force,
                const std::string& labels_path) {
  const auto image = load_image_or_embedded(path);
  if (!image) return kBadUse;
  // The label alphabet to read the labels with: the shipped issue's, or the one named.
  std::string labels(shipped_label_alphabet());
  if (!labels_path.empty()) {
    try {
      labels = read_file(labels_path, 1u << 20);
      parse_label_alphabet(labels, labels_path);
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return kBadUse;
    }
  }
  const std::string name = path.empty() ? "the embedded issue" : path;
  const int errors = content::count_errors(content::check_image(image->bytes(), 1));
  if (errors > 0 && !force) {
    std::cerr << "error: " << name << " has " << errors << (errors == 1 ? " error" : " errors")
              << "; its sources would not build, so nothing was written (--force writes them "
                 "anyway)\n";
    return kContentErrors;
  }
  struct stat st {};
  const bool exists = ::stat(dir.c_str(), &st) == 0;
  if (exists && !S_ISDIR(st.st_mode)) {
    std::cerr << "error: " << dir << ": exists and is not a folder\n";
    return kBadUse;
  }
  std::error_code ec;
  if (exists && !force && !std::filesystem::is_empty(dir, ec)) {
    std::cerr << "error: " << dir << ": a folder with files in it; extract writes only into a new "
              << "or empty folder, and nothing was written (--force writes over its files)\n";
    return kBadUse;
  }
  std::vector<SourceFile> sources;
  try {
    sources = extract_sources(*image, labels);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "; nothing was written\n";
    return kContentErrors;
  }
  std::size_t replaced = 0;
  try {
    fileio::StagingFolder staging(dir);
    for (const auto& f : sources) {
      staging.add(f.name,
                  std::span(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
    }
    replaced = staging.replaced().size();
    staging.commit();
  } catch (const std::exception& e) {
    // The staging folder is gone; the message says whether anything reached the folder.
    const std::string what = e.what();
    std::cerr << "error: " << what
              << (what.find(" were moved into ") != std::string::npos ||
                          what.find("nothing was moved") != std::string::npos
                      ? ""
                      : "; nothing was written to " + dir)
              << "\n";
    return kBadUse;
  }
  // A kept-bytes file of an earlier extract would make the folder build another image.
  if (force && exists && std::none_of(sources.begin(), sources.end(), [](const SourceFile& f) {
        return f.name == kUnreadBytesFile;
      })) {
    const std::string stale = dir + "/" + kUnreadBytesFile;
    struct stat old {};
    if (::lstat(stale.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::unlink(stale.c_str()) == 0)
      std::cout << "removed " << stale << ", which this image does not have\n";
  }
  std::cout << "wrote the sources of " << name << " to " << dir;
  if (replaced > 0) std::cout << " (" << replaced << " of " << sources.size() << " files replaced)";
  std::cout << "\n";
  return kSuccess;
}

}  // namespace

void add_extract_command(CLI::App& app, int& code) {
  struct Args {
    std::string path, dir, labels;
    bool force = false;
  };
  auto args = std::make_shared<Args>();
  auto* extract = app.add_subcommand("extract", "write an image's sources into a folder");
  extract->add_option("IMAGE", args->path, "the content image whose sources are written")
      ->required()
      ->type_name("");
  extract->add_option("DIR", args->dir, "a new or empty folder for the sources")
      ->required()
      ->type_name("");
  extract->add_flag("--force", args->force,
                    "write into a folder with files in it, and for an image with errors");
  extract
      ->add_option("--labels", args->labels,
                   "the label alphabet (a labels.txt) to read the labels with; default: the "
                   "shipped issue's")
      ->type_name("FILE");
  extract->callback(
      [args, &code] { code = run_extract(args->path, args->dir, args->force, args->labels); });
}

}  // namespace vgazine::tools
