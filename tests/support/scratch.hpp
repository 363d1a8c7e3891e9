// Scratch folders and files for the tests. Every test process has a folder of its own, made with
// mkdtemp under the temporary folder ($TMPDIR, else /tmp) and removed with all it holds when the
// process ends, so that runs side by side never meet and a run leaves nothing behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vgazine::test {

// This process's scratch folder, made on first use.
const std::filesystem::path& scratch();

// A new, empty folder inside scratch(), named `stem` and a number not given out before.
std::filesystem::path fresh_folder(const std::string& stem);

// A copy of the folder `from` (the shipped issue, say) in a fresh folder named `stem`.
std::filesystem::path copy_of(const std::filesystem::path& from, const std::string& stem);

// A fresh folder for one test, removed with all it holds when the test ends; a small file system
// mounted on its "disk" (mount_small_disk) is detached first.
class TestFolder {
 public:
  explicit TestFolder(const std::string& stem);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }
  // The path of `name` in the folder, as a string for argument lists and messages.
  std::string operator/(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// Mounts a tmpfs of `size` ("64k") on the folder `at`, made if need be, so that a test can fill
// a disk; false where none can be mounted (not root), with errno telling why.
bool mount_small_disk(const std::string& at, const char* size);

// What a write may leave behind, anywhere under `dir`: hidden temporaries and staging folders
// (".vgz-..."), "*.tmp*" and "*.part" files.
std::vector<std::string> debris(const std::filesystem::path& dir);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes `text` as the whole file.
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vgazine::test
