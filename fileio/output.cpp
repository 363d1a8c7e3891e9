// Output files: a temporary renamed into place, or a special file written in place.
#include "fileio/output.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <random>
#include <stdexcept>

#include "fileio/read.hpp"

namespace vgazine::fileio {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// "out.bin" gives "." and "/out.bin" gives "/". The temporary is made in this folder because
// rename cannot move a file to another file system.
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// One write may take just part of the data, so the loop goes on from where it stopped, and repeats
// a call that a signal interrupted. A result of 0 is reported as ENOSPC, since trying again could
// loop forever.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Resolves the links by hand because a rename onto a link would replace the link and not the file
// it names. The end of a dangling link is returned too, so the file can be created there. After 40
// links it gives up, which ends a circle of links.
std::string follow_links(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link - 1);
    if (n < 0) return at;
    const std::string to(link, static_cast<std::size_t>(n));
    // A relative link counts from its own folder: /a/b pointing to c gives /a/c.
    at = to.front() == '/' ? to : parent_of(at) + "/" + to;
  }
  throw std::runtime_error(path + ": cannot write (" + error_text(ELOOP) + ")");
}

// Gives just a candidate name; whether it is free is settled by O_EXCL when the constructor
// creates the file.
std::string temporary_name(const std::string& folder) {
  static std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = folder + "/.vgz-";
  for (int i = 0; i < 8; ++i) name += letters[rng() % (sizeof letters - 1)];
  return name;
}

// Chooses between writing in place (standard output, a device or pipe, a live file) and filling a
// temporary that commit renames. The checks against folders and inputs come before any open,
// because O_TRUNC would already have emptied the file.
Output::Output(const std::string& path, const OutputOptions& options)
    : path_(path), sync_(options.sync), live_(options.live) {
  if (path.empty()) throw std::runtime_error("an empty name: give a file name to write");
  standard_output_ = path == "-" && options.standard_output;
  if (!standard_output_) target_ = follow_links(path);
  struct stat st {};
  const bool exists = standard_output_ ? ::fstat(1, &st) == 0 : ::stat(path.c_str(), &st) == 0;
  // A link whose end is no name (/dev/stdout: /proc/self/fd/1 stands for an open file or a
  // pipe) is written through in place, into what it opens: a file renamed over the name it
  // gives would leave the open file empty.
  bool through_link = false;
  if (exists && !standard_output_) {
    struct stat end {};
    through_link =
        ::stat(target_.c_str(), &end) != 0 || end.st_dev != st.st_dev || end.st_ino != st.st_ino;
  }
  if (exists) {
    // Device and inode are compared, not names, so an input reached through another path or a hard
    // link is recognised as well.
    const FileId id{st.st_dev, st.st_ino};
    for (const auto& input : options.inputs) {
      if (file_id(input) == id) {
        throw std::runtime_error(path + ": is also an input of this command (" + input +
                                 "); write the output to another file");
      }
    }
  }
  if (standard_output_) {
    in_place_ = true;
    fd_ = 1;
    // Text still waiting in the C and C++ streams must go out first, as the bytes written here go
    // straight to descriptor 1 and would overtake it.
    std::cout.flush();
    std::fflush(stdout);
    return;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    throw std::runtime_error(path + ": is a folder; give a file name to write");
  }
  if (exists && (!S_ISREG(st.st_mode) || through_link)) {
    // A device, a FIFO: written into, never replaced by a file.
    in_place_ = true;
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (through_link ? O_TRUNC : 0));
    if (fd_ < 0) {
      // errno is saved before the message is built, since building it may change errno.
      const int error = errno;
      throw std::runtime_error(path + ": cannot write into " + kind_of(st.st_mode) + " (" +
                               error_text(error) + ")");
    }
    return;
  }
  if (live_) {
    // The file itself, emptied; a link's target, which the link keeps naming.
    in_place_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int error = errno;
      throw std::runtime_error(path + ": cannot write (" + error_text(error) + ")");
    }
    return;
  }
  replacing_ = exists;
  const std::string folder = parent_of(target_);
  const SignalsHeld held;  // created and listed together
  for (int tries = 0; fd_ < 0; ++tries) {
    temporary_ = temporary_name(folder);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Just a name already taken is worth another try, with a new random name; any other error, or
    // the 101st failure, ends the loop.
    if (fd_ < 0 && (errno != EEXIST || tries == 100)) {
      const int error = errno;
      temporary_.clear();
      throw std::runtime_error(path + ": cannot write (" + error_text(error) + ")");
    }
  }
  try {
    listed_ = Temporary(temporary_, false);
  } catch (...) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
    // The destructor does not run for a constructor that throws, so the file has to be closed and
    // removed here.
    throw;
  }
  if (exists) {
    // The replaced file keeps its mode and owner; a new one has 0666 less the umask.
    ::fchmod(fd_, st.st_mode & 0777);
    struct stat made {};
    if (::fstat(fd_, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid)) {
      // Changing the owner usually needs privileges; if it is refused, the new file stays with the
      // running user and writing goes on.
      [[maybe_unused]] const int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
    }
  }
}

// Without a commit the temporary is removed and the target stays as it was. Output written in
// place has no temporary, so what has reached it remains.
Output::~Output() {
  if (committed_) return;
  if (fd_ >= 0 && !standard_output_) ::close(fd_);
  if (!temporary_.empty()) {
    const SignalsHeld held;
    ::unlink(temporary_.c_str());
    listed_.release();
  }
}

void Output::fail(int error) {
  std::string what = path_ + ": cannot write (" + error_text(error) + ")";
  // In place, some bytes may already have gone out, so the message promises nothing about the old
  // content.
  if (!in_place_) what += replacing_ ? "; the old file is kept" : "; nothing written";
  throw std::runtime_error(what);
}

void Output::flush() {
  int error = 0;
  if (!buffer_.empty() && !write_all(fd_, buffer_.data(), buffer_.size(), error)) fail(error);
  buffer_.clear();
}

// Small pieces are gathered up to 1 MiB. With 1,000,000 bytes waiting, 100,000 more would pass
// 1,048,576, so the buffer is flushed and the new bytes start the next one. A piece of 1 MiB or
// more skips the buffer, but after the flush, to keep the order.
void Output::write(std::span<const std::uint8_t> bytes) {
  if (committed_) throw std::logic_error("Output::write after commit");
  // Live output bypasses the buffer, so each piece is in the file when the call returns.
  if (live_) {
    int error = 0;
    if (!write_all(fd_, bytes.data(), bytes.size(), error)) fail(error);
    return;
  }
  if (buffer_.size() + bytes.size() <= kBufferBytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return;
  }
  flush();
  int error = 0;
  if (bytes.size() >= kBufferBytes) {
    if (!write_all(fd_, bytes.data(), bytes.size(), error)) fail(error);
  } else {
    buffer_.assign(bytes.begin(), bytes.end());
  }
}

void Output::write(std::string_view text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Until this succeeds the target keeps its old content, unless it is written in place. A failure
// throws with committed_ still false, which leaves the cleanup to the destructor.
void Output::commit() {
  flush();
  if (in_place_) {
    // A device or a pipe may not sync; what matters is that every write went through.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) fail(errno);
    if (!standard_output_) {
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0 && errno != EINTR) fail(errno);
    }
    committed_ = true;
    return;
  }
  // Synced before the rename, so that after a crash the final name does not stand for data that
  // never reached the disk.
  if (sync_ && ::fsync(fd_) != 0) fail(errno);
  const int fd = fd_;
  // Forgotten before the close, so that the destructor does not close the same number again if
  // fail throws.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  {
    // No stop signal can come between the rename and the unlisting; if the rename fails, the
    // temporary is still listed for the destructor to remove.
    const SignalsHeld held;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    listed_.release();
  }
  committed_ = true;
  if (!sync_) return;
  // The new name itself on the disk; a folder that cannot be synced changes nothing written.
  const int dir = ::open(parent_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void write_output(const std::string& path, std::span<const std::uint8_t> bytes,
                  const OutputOptions& options) {
  // If write or commit throws, the destructor of out removes the unfinished temporary.
  Output out(path, options);
  out.write(bytes);
  out.commit();
}

void write_output(const std::string& path, std::string_view text, const OutputOptions& options) {
  write_output(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               options);
}

}  // namespace vgazine::fileio
