// Scratch folders and files for the tests. Every test process has a folder of its own, made with
// mkdtemp under the temporary folder ($TMPDIR, else /tmp) and removed with all it holds when the
// process ends, so that runs side by side never meet and a run leaves nothing behind.
#pragma once

#include <filesystem>
#include <string>

namespace vgazine::test {

// This process's scratch folder, made on first use.
const std::filesystem::path& scratch();

// A new, empty folder inside scratch(), named `stem` and a number not given out before.
std::filesystem::path fresh_folder(const std::string& stem);

// A copy of the folder `from` (the shipped issue, say) in a fresh folder named `stem`.
std::filesystem::path copy_of(const std::filesystem::path& from, const std::string& stem);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes `text` as the whole file.
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vgazine::test
