// Reading and writing the issue folder's text files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vgazine::tools {

// The whole file; throws std::runtime_error naming it when it cannot be read or written.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// The lines of `text` without their '\n'; a last line without one counts too.
std::vector<std::string> split_lines(const std::string& text);

// DIR/articles/NN.txt, the source of article `k`.
std::filesystem::path article_path(const std::filesystem::path& dir, int k);

}  // namespace vgazine::tools
