// The table of temporaries and the signal handler that removes them.
#include "fileio/cleanup.hpp"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

namespace vgazine::fileio {
namespace {

enum : int { kFree = 0, kFile = 1, kFolder = 2 };

// A fixed table, so that the handler reads nothing but plain memory: an extract lists 35 files
// and two folders.
constexpr int kSlots = 128;
char g_paths[kSlots][PATH_MAX];
volatile std::sig_atomic_t g_kinds[kSlots];

extern "C" void remove_and_exit(int sig) {
  for (int i = kSlots - 1; i >= 0; --i) {
    if (g_kinds[i] == kFile) ::unlink(g_paths[i]);
  }
  // Inner folders first: a pass removes what has emptied, until a pass removes nothing.
  for (bool removed = true; removed;) {
    removed = false;
    for (int i = kSlots - 1; i >= 0; --i) {
      if (g_kinds[i] == kFolder && ::rmdir(g_paths[i]) == 0) {
        g_kinds[i] = kFree;
        removed = true;
      }
    }
  }
  ::_exit(128 + sig);
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void remove_temporaries_on_signal() {
  struct sigaction action {};
  action.sa_handler = remove_and_exit;
  action.sa_mask = stop_signals();  // one signal's cleanup is not cut short by the other
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A file size limit (ulimit -f) makes a write fail with EFBIG, reported as any other write
  // error, instead of killing the process with its temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = stop_signals();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

Temporary::Temporary(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) throw std::runtime_error(path + ": name too long");
  const SignalsHeld held;
  for (int i = 0; i < kSlots; ++i) {
    if (g_kinds[i] != kFree) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    g_kinds[i] = folder ? kFolder : kFile;
    slot_ = i;
    return;
  }
  throw std::runtime_error(path + ": too many temporary files at once");
}

Temporary& Temporary::operator=(Temporary&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void Temporary::release() {
  if (slot_ < 0) return;
  g_kinds[slot_] = kFree;
  slot_ = -1;
}

}  // namespace vgazine::fileio
