// Bounded reading of input files.
#include "fileio/read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace vgazine::fileio {
namespace {

// Both kinds of input, a path and an open descriptor, end in the same loop, read_until_end, which
// grows a buffer to at most one byte past the limit. A path is first opened without blocking and
// checked through its descriptor, so that a folder, a device or an oversized file is refused
// before a byte is read; a stream goes straight to the loop. Failures leave through fail() as a
// ReadError, marked missing just when open reported ENOENT.
[[noreturn]] void fail(const std::string& name, const std::string& what, bool missing = false) {
  throw ReadError(name + ": " + what, missing);
}

[[noreturn]] void too_long(const std::string& name, std::size_t limit, std::string_view why,
                           std::optional<std::uint64_t> size) {
  fail(name, "more than " + std::to_string(limit) + " bytes" +
                 (size ? " (" + std::to_string(*size) + ")" : std::string()) + ", " +
                 std::string(why));
}

// Reads into `bytes` from its current size until end of file or `limit` + 1 bytes.
void read_until_end(int fd, const std::string& name, std::size_t limit, std::string_view why,
                    std::vector<std::uint8_t>& bytes, std::size_t expected) {
  std::size_t have = bytes.size();
  // The expected size and one byte more, to see end of file without a second call for most files.
  bytes.resize(std::min(expected, limit) + 1);
  // The buffer doubles but stops at limit + 1, the one extra byte being what proves an input too
  // long. With a limit of 200000 and 65536 expected, it grows from 65537 to 131074 and then to
  // 200001 bytes.
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) too_long(name, limit, why, std::nullopt);
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(have * 2, 1 << 16)));
    }
    // There is room for at least one byte here: a read of zero bytes would return 0 and pass for
    // end of file.
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because building the message may change errno.
      const int error = errno;
      fail(name, "cannot read (" + error_text(error) + ")");
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > limit) too_long(name, limit, why, std::nullopt);
  bytes.resize(have);
}

// Closes on return and on a throw alike; a failed open leaves -1, which is skipped.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

const char* kind_of(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::vector<std::uint8_t> read_file(const std::string& path, std::size_t limit,
                                    std::string_view why) {
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; a device is
  // never made the controlling terminal.
  const Descriptor d{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (d.fd < 0) {
    // Kept before the stat below can overwrite it.
    const int error = errno;
    struct stat st {};
    if (error == EISDIR) fail(path, "is a folder, not a file");
    // A socket cannot be opened at all: say what it is.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      fail(path, std::string("is ") + kind_of(st.st_mode) + ", not a regular file; not read");
    fail(path, "cannot read (" + error_text(error) + ")", error == ENOENT);
  }
  struct stat st {};
  // Asked of the descriptor, not of the path, so that the file checked is the file read even if
  // the name is replaced meanwhile.
  if (::fstat(d.fd, &st) != 0) {
    const int error = errno;
    fail(path, "cannot read (" + error_text(error) + ")");
  }
  if (S_ISDIR(st.st_mode)) fail(path, "is a folder, not a file");
  if (!S_ISREG(st.st_mode)) {
    fail(path, std::string("is ") + kind_of(st.st_mode) + ", not a regular file; not read");
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Refused before any buffer is made. The loop still holds the limit if the file grows after this
  // check.
  if (size > limit) too_long(path, limit, why, size);
  std::vector<std::uint8_t> bytes;
  read_until_end(d.fd, path, limit, why, bytes, static_cast<std::size_t>(size));
  return bytes;
}

std::string read_text(const std::string& path, std::size_t limit, std::string_view why) {
  const auto bytes = read_file(path, limit, why);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> read_stream(int fd, const std::string& name, std::size_t limit,
                                      std::string_view why) {
  std::vector<std::uint8_t> bytes;
  // The length of a stream is unknown, so 65536 is just a first guess. The descriptor stays open
  // for the caller.
  read_until_end(fd, name, limit, why, bytes, 1 << 16);
  return bytes;
}

std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  // Any failure of stat gives nothing, not just a missing file.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

}  // namespace vgazine::fileio
