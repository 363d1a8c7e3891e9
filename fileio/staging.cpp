// Staging folders: files written whole, then renamed into their folder.
#include "fileio/staging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

#include "fileio/output.hpp"
#include "fileio/read.hpp"

namespace vgazine::fileio {
namespace {

// Files are collected in a hidden folder by add() and moved to the target by commit(). For a new
// target the hidden folder stands beside it and becomes it by one rename; for an existing one it
// stands inside, and the files are renamed one by one after all names have passed the checks.
// Folders and files are listed for removal as they are made, and files_ and folders_ record what
// remove_staging() has to clear. A throw at any stage leaves that clearing to the destructor.
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Can be moved, so that a map can own it; the source is set to -1, and the descriptor is closed
// once.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(Descriptor&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// "articles" of "articles/00.txt", empty for a plain name.
std::string folder_of(const std::string& relative) {
  const auto slash = relative.find('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// Cuts at the first slash as folder_of() does, so the two parts together are the whole name:
// "articles/00.txt" gives "00.txt", and a plain name is returned as it is.
std::string name_of(const std::string& relative) {
  const auto slash = relative.find('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// A new folder at a fresh hidden name in `parent`, listed.
std::string make_folder(const std::string& parent, Temporary& listed) {
  // mkdir fails on a name that exists, so success proves the folder is new. Only that clash is
  // tried again, with a fresh name, up to 101 attempts in all; another error ends the loop at
  // once.
  for (int tries = 0;; ++tries) {
    const std::string name = temporary_name(parent);
    // Held over both the mkdir and the listing, so that a signal cannot fall between them and
    // leave a folder that is not listed.
    const SignalsHeld held;
    if (::mkdir(name.c_str(), 0777) == 0) {
      listed = Temporary(name, true);
      return name;
    }
    if (errno != EEXIST || tries == 100) {
      const int error = errno;
      throw std::runtime_error(parent + ": cannot make a folder in it (" + error_text(error) + ")");
    }
  }
}

}  // namespace

// Trailing slashes go first: parent_of("out/") would give "out" itself instead of the folder it is
// in. A lone "/" is kept.
StagingFolder::StagingFolder(std::string target) : target_(std::move(target)) {
  while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
  struct stat st {};
  // stat follows links, so a link to a folder counts as an existing target.
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      throw std::runtime_error(target_ + ": is " + kind_of(st.st_mode) + ", not a folder");
    }
    inside_ = true;
  }
  // The entry with an empty name stands for the staging folder itself. It comes first, so that
  // removal in reverse order reaches it last.
  folders_.push_back({"", Temporary()});
  staging_ = make_folder(inside_ ? target_ : parent_of(target_), folders_.back().listed);
}

StagingFolder::~StagingFolder() {
  remove_staging();
}

// rmdir takes only empty folders, hence files first, then subfolders, then the staging folder.
// Results are ignored: after commit() the files have already moved away and unlink finds nothing.
// Clearing staging_ makes a second call do nothing.
void StagingFolder::remove_staging() {
  if (staging_.empty()) return;
  const SignalsHeld held;
  for (auto& f : files_) {
    ::unlink((staging_ + "/" + f.relative).c_str());
    f.listed.release();
  }
  for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
    ::rmdir((it->relative.empty() ? staging_ : staging_ + "/" + it->relative).c_str());
    it->listed.release();
  }
  files_.clear();
  folders_.clear();
  staging_.clear();
}

void StagingFolder::add(const std::string& relative, std::span<const std::uint8_t> bytes) {
  const std::string shown = target_ + "/" + relative;
  const std::string folder = folder_of(relative);
  // A subfolder is made when the first file in it arrives; later files find its entry in folders_.
  if (!folder.empty() && std::none_of(folders_.begin(), folders_.end(),
                                      [&](const Entry& e) { return e.relative == folder; })) {
    const SignalsHeld held;
    if (::mkdir((staging_ + "/" + folder).c_str(), 0777) != 0) {
      const int error = errno;
      throw std::runtime_error(target_ + "/" + folder + ": cannot write (" + error_text(error) +
                               ")");
    }
    folders_.push_back({folder, Temporary(staging_ + "/" + folder, true)});
  }
  const std::string path = staging_ + "/" + relative;
  int fd = -1;
  {
    const SignalsHeld held;
    // O_EXCL makes a second add() of the same name throw instead of overwriting the first file.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int error = errno;
      throw std::runtime_error(shown + ": cannot write (" + error_text(error) + ")");
    }
    // Listed before any byte is written, so that a file left half written by an error is still
    // found and removed.
    files_.push_back({relative, Temporary(path, false)});
  }
  const Descriptor d(fd);
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  // write may take fewer bytes than asked, so the rest is offered again. Empty input skips the
  // loop and leaves an empty file.
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno; it is reported as a full disk, which also keeps
      // the loop from spinning.
      const int error = n < 0 ? errno : ENOSPC;
      throw std::runtime_error(shown + ": cannot write (" + error_text(error) + ")");
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // Synced before commit() renames it, so that a crash does not leave the final name on contents
  // that never reached the disk.
  if (::fsync(fd) != 0) {
    const int error = errno;
    throw std::runtime_error(shown + ": cannot write (" + error_text(error) + ")");
  }
}

std::vector<std::string> StagingFolder::replaced() const {
  std::vector<std::string> names;
  if (!inside_) return names;
  for (const auto& f : files_) {
    // lstat looks at the name itself, so a link counts even if it points nowhere, and so does a
    // name that commit() would refuse.
    struct stat st {};
    if (::lstat((target_ + "/" + f.relative).c_str(), &st) == 0) names.push_back(f.relative);
  }
  return names;
}

std::vector<std::string> StagingFolder::commit() {
  std::vector<std::string> names;
  // Copied now, because both ways through commit() empty files_.
  for (const auto& f : files_) names.push_back(f.relative);
  if (!inside_) {
    {
      const SignalsHeld held;
      // Both names have the same parent, so this stays on one file system. If a folder has
      // appeared at the target since, the rename succeeds only when it is empty.
      if (::rename(staging_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        throw std::runtime_error(target_ + ": cannot write (" + error_text(error) + ")");
      }
      // The listed paths no longer exist once the folder has its new name, so the entries are
      // dropped under the same hold as the rename.
      for (auto& f : files_) f.listed.release();
      for (auto& f : folders_) f.listed.release();
    }
    files_.clear();
    folders_.clear();
    staging_.clear();
    return names;
  }
  // Used only before the first renameat, which is what makes "nothing was moved" true.
  const auto refuse = [&](const std::string& relative, const std::string& why) {
    throw std::runtime_error(target_ + "/" + relative + ": " + why + "; nothing was moved into " +
                             target_);
  };
  // Later calls work relative to these two descriptors, so they stay in the same folders even if a
  // path is renamed meanwhile. The target itself may be a link; the staging folder may not.
  const Descriptor top(::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const Descriptor from(::open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (top.fd < 0 || from.fd < 0) {
    const int error = errno;
    throw std::runtime_error(target_ + ": cannot write (" + error_text(error) + ")");
  }
  // Every folder on the way checked, made if missing and opened without following a link.
  std::map<std::string, Descriptor> into, out_of;
  // This pass and the next only look, so that a refusal comes before any folder is made in the
  // target. A name that is absent passes.
  for (const auto& f : folders_) {
    if (f.relative.empty()) continue;
    struct stat st {};
    if (::fstatat(top.fd, f.relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode))
        refuse(f.relative,
               "is a symbolic link, and extract writes only "
               "inside the folder");
      if (!S_ISDIR(st.st_mode))
        refuse(f.relative, std::string("is ") + kind_of(st.st_mode) + ", where a folder belongs");
    }
  }
  for (const auto& f : files_) {
    struct stat st {};
    if (::fstatat(top.fd, f.relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode))
      refuse(f.relative,
             "is a symbolic link, and extract writes only "
             "inside the folder");
    if (!S_ISREG(st.st_mode))
      refuse(f.relative, std::string("is ") + kind_of(st.st_mode) + ", where a file belongs");
  }
  for (const auto& f : folders_) {
    if (f.relative.empty()) continue;
    // EEXIST is accepted because the openat below decides: it refuses a link or a plain file put
    // there since the check.
    if (::mkdirat(top.fd, f.relative.c_str(), 0777) != 0 && errno != EEXIST) {
      const int error = errno;
      refuse(f.relative, "cannot make the folder (" + error_text(error) + ")");
    }
    Descriptor d(
        ::openat(top.fd, f.relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    Descriptor s(
        ::openat(from.fd, f.relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (d.fd < 0 || s.fd < 0) {
      const int error = errno;
      refuse(f.relative, error == ELOOP || error == ENOTDIR
                             ? "is a symbolic link, and extract writes only inside the folder"
                             : "cannot open the folder (" + error_text(error) + ")");
    }
    into.emplace(f.relative, std::move(d));
    out_of.emplace(f.relative, std::move(s));
  }
  std::size_t moved = 0;
  // The set is not moved as one: if the third of five renames fails, the message says 2 of 5, and
  // those two stay in the target.
  for (const auto& f : files_) {
    const std::string folder = folder_of(f.relative), name = name_of(f.relative);
    // at() finds the folder, since add() records a file's folder before the file.
    const int to = folder.empty() ? top.fd : into.at(folder).fd;
    const int at = folder.empty() ? from.fd : out_of.at(folder).fd;
    // A rename replaces a name in the folder itself, never what a link there points at.
    if (::renameat(at, name.c_str(), to, name.c_str()) != 0) {
      const int error = errno;
      throw std::runtime_error(target_ + "/" + f.relative + ": cannot move into place (" +
                               error_text(error) + "); " + std::to_string(moved) + " of " +
                               std::to_string(files_.size()) + " files were moved into " + target_ +
                               " before it");
    }
    ++moved;
  }
  remove_staging();
  return names;
}

}  // namespace vgazine::fileio
