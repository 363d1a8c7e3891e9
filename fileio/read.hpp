// Reading a command's input files: bounded, never blocking, regular files only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vgazine::fileio {

// Why an input could not be read, naming it: `missing()` when there is nothing at the path (an
// issue folder's source that is not there is the fault; one that is there but is a FIFO,
// a device, a folder, unreadable or too long is a failure of the input).
class ReadError : public std::runtime_error {
 public:
  ReadError(const std::string& what, bool missing) : std::runtime_error(what), missing_(missing) {}
  bool missing() const { return missing_; }

 private:
  bool missing_;
};

// The whole regular file at `path`, at most `limit` bytes. It is opened without blocking (a FIFO
// never waits for a writer), checked with fstat before any byte is read, and read by its size,
// never into a buffer of the bound. Throws std::runtime_error naming `path` when the file is
// missing or unreadable, is a folder, a FIFO, a device or a socket, or holds more than `limit`
// bytes; `why` ends that last message ("a content image is 479600 bytes"). What it throws is a
// ReadError.
std::vector<std::uint8_t> read_file(const std::string& path, std::size_t limit,
                                    std::string_view why = "the most this command reads");
std::string read_text(const std::string& path, std::size_t limit,
                      std::string_view why = "the most this command reads");

// What is left on the open descriptor `fd` (standard input for "-"), at most `limit` bytes;
// `name` names it in messages.
std::vector<std::uint8_t> read_stream(int fd, const std::string& name, std::size_t limit,
                                      std::string_view why = "the most this command reads");

// What a path is, in the words of the messages: "a folder", "a FIFO (named pipe)", "a device",
// "a socket", "a regular file"; for a mode from stat.
const char* kind_of(mode_t mode);

// A file's identity, to tell when an output is one of the inputs: the file `path` names
// (links followed), or nothing when there is none.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(const std::string& path);

// "No such file or directory" and the like, for errno `error`.
std::string error_text(int error);

}  // namespace vgazine::fileio
