// What a command leaves if it is stopped: SIGINT and SIGTERM remove its temporaries first.
#pragma once

#include <signal.h>

#include <string>

namespace vgazine::fileio {

// From now on SIGINT and SIGTERM remove every listed temporary file and staging folder, then end
// the process with 128 + the signal (130, 143). The handler only unlinks and removes folders (a
// folder's files go first), so it is safe at any point of the program. SIGXFSZ is ignored: a
// write past the file size limit fails ("File too large") and is reported like any other.
void remove_temporaries_on_signal();

// One listed path: removed by the handler while listed. `folder` paths are removed with rmdir,
// after everything listed later. Not copyable; the destructor takes the path off the list (it
// does not remove the file: that is the owner's choice). Throws std::runtime_error when the list
// is full or the path too long.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const std::string& path, bool folder);
  ~Temporary() { release(); }
  Temporary(Temporary&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  Temporary& operator=(Temporary&& other) noexcept;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  void release();

 private:
  int slot_ = -1;
};

// While one lives, SIGINT and SIGTERM wait (blocked): around a file's creation and its listing,
// or a rename and its unlisting.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace vgazine::fileio
