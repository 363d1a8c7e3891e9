// Reading and writing the issue folder's text files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vgazine::tools {

// The largest source file the build reads: 16 MiB.
inline constexpr std::size_t kMaxSourceBytes = 16u << 20;

// The whole file, read by its size (fileio::read_file): throws std::runtime_error naming it when
// it cannot be read, is not a regular file (a FIFO in the folder never blocks a build), or is
// longer than `limit`. write_file is a plain write, each step checked, for scratch folders
// (the tests' and fuzz targets'): a command's outputs go through fileio::Output.
std::string read_file(const std::filesystem::path& path, std::size_t limit = kMaxSourceBytes);
void write_file(const std::filesystem::path& path, const std::string& text);

// The lines of `text` without their '\n' (or CR LF, as a file saved on Windows has them); a
// last line without one counts too.
std::vector<std::string> split_lines(const std::string& text);

// Every source file a build of `dir` may read, for refusing one of them as the build's output.
std::vector<std::string> issue_source_paths(const std::filesystem::path& dir);

// DIR/articles/NN.txt, the source of article `k`.
std::filesystem::path article_path(const std::filesystem::path& dir, int k);

}  // namespace vgazine::tools
