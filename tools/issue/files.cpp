// The issue folder's text files.
#include "tools/issue/files.hpp"

#include <fstream>
#include <stdexcept>

namespace vgazine::tools {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path, std::size_t limit) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw std::runtime_error(path.string() + ": is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(path.string() +
                             (fs::exists(path, ec) ? ": cannot read" : ": no such file"));
  }
  std::string text(limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw std::runtime_error(path.string() + ": cannot read");
  if (text.size() > limit) {
    throw std::runtime_error(path.string() + ": more than " + std::to_string(limit) +
                             " bytes, larger than any source of an issue");
  }
  return text;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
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

}  // namespace vgazine::tools
