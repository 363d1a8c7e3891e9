// The issue folder's text files.
#include "tools/issue/files.hpp"

#include "fileio/output.hpp"
#include "fileio/read.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path, std::size_t limit) {
  return fileio::read_text(path.string(), limit, "larger than any source of an issue");
}

void write_file(const fs::path& path, const std::string& text) {
  fileio::OutputOptions unsynced;
  unsynced.sync = false;
  fileio::write_output(path.string(), text, unsynced);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    lines.push_back(text.substr(at, end - at - (end > at && text[end - 1] == '\r' ? 1 : 0)));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

namespace {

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
