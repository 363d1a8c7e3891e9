// wrap [--justify] [--width N] [--in-place] FILE|-
#include "tools/wrap_command.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <system_error>

#include "tools/wrap.hpp"

namespace vgazine::tools {
namespace {
namespace fs = std::filesystem;

constexpr int kContentErrors = 1;
constexpr int kBadInput = 2;

struct WrapArgs {
  std::string path;
  int width = 64;
  bool justify = false;
  bool in_place = false;
};

// Replaces `path` with `text` through a new file beside it, so that the old text stays whole
// until the new one is complete. A symbolic link keeps pointing at the file it named.
void replace_file(const fs::path& path, const std::string& text) {
  const fs::path target = fs::canonical(path);
  std::string name =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), name);
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "wb"), &std::fclose);
  std::error_code ignored;
  const auto fail = [&](int err) {
    fs::remove(name, ignored);
    throw std::system_error(err, std::generic_category(), path.string() + ": cannot write");
  };
  if (!file) {
    ::close(fd);
    fail(errno);
  }
  fs::permissions(name, fs::status(target).permissions(), ignored);
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) fail(errno);
  if (std::fclose(file.release()) != 0) fail(errno);
  std::error_code renamed;
  fs::rename(name, target, renamed);
  if (renamed) fail(renamed.value());
}

int run_wrap(const WrapArgs& a) {
  const bool from_stdin = a.path == "-";
  const std::string name = from_stdin ? "standard input" : a.path;
  if (from_stdin && a.in_place) {
    std::cerr << "error: --in-place rewrites a file; it cannot be used with \"-\" (standard "
                 "input)\n";
    return kBadInput;
  }
  std::string text;
  if (from_stdin) {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::error_code ec;
    std::ifstream in;
    if (!fs::is_directory(a.path, ec)) in.open(a.path, std::ios::binary);
    try {
      if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
      in.close();
    }
    if (!in.is_open()) {
      std::cerr << "error: " << a.path << ": cannot read\n";
      return kBadInput;
    }
  }
  if (const auto bad = find_invalid_utf8(text)) {
    std::cerr << "error: " << name << ", line " << bad->line << ", column " << bad->column
              << ": not UTF-8; save the text as UTF-8 and run wrap again\n";
    return kContentErrors;
  }
  const std::string wrapped = wrap_text(text, a.width, a.justify);
  if (!a.in_place) {
    std::cout << wrapped << std::flush;
    return std::cout ? 0 : kBadInput;
  }
  if (wrapped == text) {
    std::cout << a.path << ": unchanged\n";
    return 0;
  }
  try {
    replace_file(a.path, wrapped);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  std::cout << "wrote " << a.path << "\n";
  return 0;
}

}  // namespace

void add_wrap_command(CLI::App& app, int& code) {
  auto args = std::make_shared<WrapArgs>();
  auto* wrap = app.add_subcommand(
      "wrap",
      "reflow the paragraphs of plain prose in a UTF-8 text; listings, tables and indented "
      "lines stay as they are");
  wrap->add_option("FILE", args->path, "text file, or - for standard input")->required();
  wrap->add_option("--width", args->width, "line width in characters (default 64)")
      ->check(CLI::Range(8, 1000));
  wrap->add_flag("--justify", args->justify, "spread spaces so that lines fill the width");
  wrap->add_flag("-i,--in-place", args->in_place, "rewrite FILE instead of printing the result");
  wrap->callback([args, &code] { code = run_wrap(*args); });
}

}  // namespace vgazine::tools
