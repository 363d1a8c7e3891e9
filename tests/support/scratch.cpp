// Scratch folders: one per process, removed at its end.
#include "tests/support/scratch.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vgazine::test {
namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path path;
  pid_t owner;
  // Only the process that made it removes it: a child made by fork() ends without touching it.
  ~Folder() {
    if (::getpid() != owner) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path make_folder() {
  // mkdtemp replaces the six X in place, so the template has to be a writable string, and the same
  // string is then the folder's path.
  std::string name = (fs::temp_directory_path() / "vgazine-test-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
  }
  return name;
}

}  // namespace

const fs::path& scratch() {
  // Made at the first call and destroyed at normal process exit; exec_tool's child leaves by execv
  // or _exit, and neither runs the destructor.
  static const Folder folder{make_folder(), ::getpid()};
  return folder.path;
}

fs::path fresh_folder(const std::string& stem) {
  // One counter serves all stems: a call with run and then one with text give run-1 and text-2.
  static int made = 0;
  const fs::path dir = scratch() / (stem + "-" + std::to_string(++made));
  fs::create_directories(dir);
  return dir;
}

fs::path copy_of(const fs::path& from, const std::string& stem) {
  const fs::path dir = fresh_folder(stem);
  fs::copy(from, dir, fs::copy_options::recursive);
  return dir;
}

TestFolder::TestFolder(const std::string& stem) : dir_(fresh_folder(stem)) {}

// The unmount comes first, since a folder with a file system mounted on it cannot be removed;
// where nothing is mounted the call fails and its result is ignored.
TestFolder::~TestFolder() {
  ::umount2((dir_ / "disk").c_str(), MNT_DETACH);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bool mount_small_disk(const std::string& at, const char* size) {
  fs::create_directories(at);
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

std::vector<std::string> debris(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  // An error ends the walk and the paths found so far are returned; a missing folder gives an
  // empty list.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".vgz-") || name.find(".tmp") != std::string::npos ||
        name.ends_with(".part"))
      found.push_back(it->path().string());
  }
  return found;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text can be read back as soon
  // as the call returns.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vgazine::test
