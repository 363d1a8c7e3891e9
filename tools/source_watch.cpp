// The issue folder's watch and rebuild for the live preview.
#include "tools/source_watch.hpp"

#include <iostream>
#include <system_error>

#include "content/check.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;

SourceWatch::SourceWatch(fs::path dir) : dir_(std::move(dir)), last_(take()) {}

SourceWatch::Snapshot SourceWatch::take() const {
  Snapshot s;
  std::error_code ec;
  // A file may go while the folder is read (an editor's save): what is there is enough.
  for (fs::recursive_directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e) || e) continue;
    const auto size = it->file_size(e);
    const auto time = it->last_write_time(e);
    if (!e) s[it->path().string()] = {size, time};
  }
  return s;
}

bool SourceWatch::changed() {
  Snapshot now = take();
  if (now == last_) return false;
  last_ = std::move(now);
  return true;
}

std::optional<content::Image> build_and_report(const fs::path& dir, BuildFailure* failure) {
  BuildResult r = build_issue(dir);
  for (const auto& e : r.errors) std::cerr << "error: " << e << "\n";
  for (const auto& w : r.warnings) std::cerr << "warning: " << w << "\n";
  if (!r.image) {
    if (failure) {
      failure->first = r.errors.empty() ? "no image" : r.errors.front();
      failure->errors = r.errors.size();
    }
    std::cerr << "build of " << dir.string() << " refused: " << r.errors.size()
              << (r.errors.size() == 1 ? " error" : " errors") << "\n";
    return std::nullopt;
  }
  std::cout << "built " << dir.string() << ": " << content::summarize(r.findings) << std::endl;
  return std::move(r.image);
}

Rebuilder::Rebuilder(fs::path dir, std::chrono::milliseconds every)
    : dir_(dir), every_(every), last_(std::chrono::steady_clock::now()), watch_(std::move(dir)) {}

std::optional<content::Image> Rebuilder::operator()() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < every_) return std::nullopt;
  last_ = now;
  // A change is built once the folder has stayed as it is for a whole interval, so that a save
  // of several files (or one written in steps) is built once, whole.
  if (watch_.changed()) {
    pending_ = true;
    return std::nullopt;
  }
  if (!pending_) return std::nullopt;
  pending_ = false;
  BuildFailure failure;
  auto image = build_and_report(dir_, &failure);
  if (!image) {
    std::cerr << "the reader keeps the last good build; save a fix to try again\n";
    failure_ = std::move(failure);
  } else {
    std::cout << "restarting the reader on the new build" << std::endl;
    failure_.reset();
  }
  return image;
}

std::string watch_title(const std::string& dir, const std::optional<BuildFailure>& failure) {
  const std::string title = "vgazine: " + dir;
  if (!failure) return title + " (watching)";
  std::string error = failure->first;
  // The error names a file of the folder in full: the folder is in the title already.
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  if (error.starts_with(prefix)) error.erase(0, prefix.size());
  // One line, whole characters.
  for (char& c : error)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  constexpr std::size_t kMost = 120;
  std::size_t chars = 0, cut = 0;
  for (std::size_t i = 0; i < error.size(); ++i) {
    if ((static_cast<unsigned char>(error[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars++ == kMost) {
      cut = i;
      break;
    }
  }
  if (cut != 0) error = error.substr(0, cut) + "…";
  std::string more;
  if (failure->errors > 1) {
    more = "; " + std::to_string(failure->errors - 1) +
           (failure->errors == 2 ? " more error" : " more errors");
  }
  return title + " (build failed: " + error + more + ")";
}

}  // namespace vgazine::tools
