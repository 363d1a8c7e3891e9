// The issue folder's text files.
#include "tools/issue/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "fileio/read.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path, std::size_t limit) {
  return fileio::read_text(path.string(), limit, "larger than any source of an issue");
}

// An existing file is emptied on opening, so a failure midway leaves a short one. A symbolic link
// as the last part of the path is refused.
void write_file(const fs::path& path, const std::string& text) {
  // A plain write, every step checked: this writes scratch folders (tests, fuzz targets), which
  // need neither a temporary nor a sync; commands write through fileio's Output.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  int error = fd < 0 ? errno : 0;
  std::size_t done = 0;
  // write may take only part of the text, so `done` marks where the next call resumes. Empty text
  // skips the loop and leaves an empty file.
  while (error == 0 && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno; treating it as a full disk keeps the loop from spinning
    // forever.
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // close can report a late write failure, but an earlier error is kept, being the first cause.
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    throw std::runtime_error(path.string() + ": cannot write (" + fileio::error_text(error) + ")");
  }
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    // One CR before the line end is dropped. The end > at test keeps an empty line from looking at
    // the byte before its own start.
    lines.push_back(text.substr(at, end - at - (end > at && text[end - 1] == '\r' ? 1 : 0)));
    // Stepping past npos would wrap `at` to 0 and start over.
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

namespace {

// 7 becomes "07"; 12 stays as it is.
std::string two_digits(int k) {
  std::string s = std::to_string(k);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

fs::path article_path(const fs::path& dir, int k) {
  return dir / "articles" / (two_digits(k) + ".txt");
}

std::vector<std::string> issue_source_paths(const fs::path& dir) {
  std::vector<std::string> paths;
  for (const char* name : {"manifest.txt", "font.txt", "labels.txt", "masthead.txt", "title.png",
                           "header.png", "cap-top.png", "cap-bottom.png", kUnreadBytesFile})
    paths.push_back((dir / name).string());
  for (int k = 0; k < content::kArticleCount; ++k) paths.push_back(article_path(dir, k).string());
  return paths;
}

}  // namespace vgazine::tools
