// extract IMAGE DIR [--force] [--all] [--labels FILE]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "content/check.hpp"
#include "tools/commands.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/issue.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

// Writes the sources into a new folder beside `dir` and moves them into place only when all
// are written, so that a failure leaves nothing behind. An existing folder with files in it is
// left alone unless `force`, when the sources replace the files of the same names.
int run_extract(const std::string& path, const std::string& dir, bool force, bool all,
                const std::string& labels_path) {
  namespace fs = std::filesystem;
  const auto image = load_image_or_embedded(path, all);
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
  std::error_code ec;
  const bool exists = fs::exists(dir, ec);
  if (exists && !fs::is_directory(dir, ec)) {
    std::cerr << "error: " << dir << ": exists and is not a folder\n";
    return kBadUse;
  }
  const bool empty = !exists || fs::is_empty(dir, ec);
  if (!empty && !force) {
    std::cerr << "error: " << dir << ": a folder with files in it; extract writes only into a new "
              << "or empty folder, and nothing was written (--force writes over its files)\n";
    return kBadUse;
  }
  const fs::path staging = temporary_beside(fs::absolute(dir));
  try {
    extract_issue(*image, staging, labels);
    if (empty) {
      if (exists) fs::remove(dir);
      fs::rename(staging, dir);
    } else {
      for (const auto& e : fs::recursive_directory_iterator(staging)) {
        const fs::path to = fs::path(dir) / fs::relative(e.path(), staging);
        if (e.is_directory()) {
          fs::create_directories(to);
        } else {
          fs::rename(e.path(), to);
        }
      }
      fs::remove_all(staging);
    }
  } catch (const fs::filesystem_error& e) {
    fs::remove_all(staging, ec);
    std::cerr << "error: " << dir << ": cannot write (" << e.code().message()
              << "); nothing was written\n";
    return kBadUse;
  } catch (const std::exception& e) {
    fs::remove_all(staging, ec);
    std::cerr << "error: " << e.what() << "; nothing was written\n";
    return std::string(e.what()).find(": cannot ") != std::string::npos ? kBadUse : kContentErrors;
  }
  std::cout << "wrote the sources of " << name << " to " << dir << "\n";
  return kSuccess;
}

}  // namespace

void add_extract_command(CLI::App& app, int& code) {
  struct Args {
    std::string path, dir, labels;
    bool force = false, all = false;
  };
  auto args = std::make_shared<Args>();
  auto* extract = app.add_subcommand("extract", "write an image's sources into a folder");
  extract->add_option("IMAGE", args->path, "content image")->required();
  extract->add_option("DIR", args->dir, "a new or empty folder for the sources")->required();
  extract->add_flag("--force", args->force,
                    "write into a folder with files in it, and for an image with errors");
  extract->add_flag("--all", args->all, "list every finding, not a few of each kind per article");
  extract->add_option("--labels", args->labels,
                      "the label alphabet (a labels.txt) to read the labels with; default: the "
                      "shipped issue's");
  extract->callback([args, &code] {
    code = run_extract(args->path, args->dir, args->force, args->all, args->labels);
  });
}

}  // namespace vgazine::tools
