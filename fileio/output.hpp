// Writing a command's outputs: whole or not at all, and never replacing what is not a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/cleanup.hpp"

namespace vgazine::fileio {

struct OutputOptions {
  bool standard_output = false;     // "-" means standard output
  std::vector<std::string> inputs;  // the command's input files: refused as its output
  bool sync = true;                 // false: not synced to the disk (scratch files of tests)
  // Written into the file itself, each write() passed on at once, instead of to a temporary
  // renamed into place at the end: a log that is read while it grows (--stats) and that keeps
  // every line written before a crash. The file is emptied when opened; commit() syncs and
  // closes it, and without commit() what was written stays.
  bool live = false;
};

// The options of a command whose output may be "-", reading `inputs`.
inline OutputOptions or_standard_output(std::vector<std::string> inputs = {}) {
  OutputOptions o;
  o.standard_output = true;
  o.inputs = std::move(inputs);
  return o;
}

// One output file. A regular file (or a new name) is written under a short temporary name in the
// same folder and renamed onto the target by commit(), so that a failure or a signal leaves the
// old file as it was; the temporary is listed for removal on SIGINT and SIGTERM. A symbolic link
// is followed: its target is replaced, the link stays. A device, a FIFO or another file that is
// not regular is written in place and never replaced. A new file's mode is 0666 less the umask;
// a replaced file keeps its own. Every failure throws std::runtime_error naming the path and the
// reason (the system's own words: "No space left on device").
class Output {
 public:
  explicit Output(const std::string& path, const OutputOptions& options = {});
  ~Output();  // without commit(): the temporary removed, the old file untouched
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);
  // Written out, synced to the disk, closed and moved into place, each step checked.
  void commit();

  const std::string& path() const { return path_; }
  bool in_place() const { return in_place_; }

 private:
  void flush();
  [[noreturn]] void fail(int error);

  std::string path_;       // as given, for messages
  std::string target_;     // the file replaced or written: a link's target
  std::string temporary_;  // empty when written in place
  int fd_ = -1;
  bool in_place_ = false;
  bool standard_output_ = false;
  bool replacing_ = false;  // a regular file is there
  bool committed_ = false;
  bool sync_ = true;
  bool live_ = false;
  std::vector<std::uint8_t> buffer_;
  Temporary listed_;
};

// An Output written with `bytes` and committed.
void write_output(const std::string& path, std::span<const std::uint8_t> bytes,
                  const OutputOptions& options = {});
void write_output(const std::string& path, std::string_view text,
                  const OutputOptions& options = {});

// The file a chain of symbolic links at `path` ends in (`path` itself when it is no link); the
// end may not exist yet. Throws for a loop.
std::string follow_links(const std::string& path);

// A fresh temporary name in `folder`, short enough beside any legal name: ".vgz-" and 8 letters.
std::string temporary_name(const std::string& folder);

}  // namespace vgazine::fileio
