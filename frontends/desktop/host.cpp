// The desktop's clock, sleep, keys and frames for the Pacer.
#include "frontends/desktop/host.hpp"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "frontends/desktop/screenshot.hpp"

namespace vgazine::desktop {
namespace {

using Clock = std::chrono::steady_clock;
using frontend::Nanos;

frontend::Nanos clock_now() {
  return std::chrono::duration_cast<Nanos>(Clock::now().time_since_epoch());
}

// The start of the process, near enough: the origin of the times in the stats log.
const Nanos g_process_start = clock_now();

volatile std::sig_atomic_t g_signal = 0;
extern "C" void on_signal(int sig) {
  g_signal = sig;
}

void stop_on_signal() {
  if (g_signal) throw Stop{128 + g_signal};
}

// One ppoll on `fd` for `ns` nanoseconds, or with no time limit when `ns` is negative; the time
// type is ppoll's own.
template <class Time>
int poll_for(pollfd& fd, long long ns, int (*poll)(pollfd*, nfds_t, const Time*, const sigset_t*)) {
  if (ns < 0) return poll(&fd, 1, nullptr, nullptr);
  Time t{};
  t.tv_sec = static_cast<decltype(t.tv_sec)>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<decltype(t.tv_nsec)>(ns % 1'000'000'000);
  return poll(&fd, 1, &t, nullptr);
}

}  // namespace

double seconds_since_start(Nanos t) {
  return std::chrono::duration<double>(t - g_process_start).count();
}

double process_start_seconds() {
  return std::chrono::duration<double>(g_process_start).count();
}

SignalStop::SignalStop() {
  struct sigaction action {};
  action.sa_handler = on_signal;  // no SA_RESTART: a signal cuts a wait short
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
}

SignalStop::~SignalStop() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
}

DesktopHost::DesktopHost(Window& window, fileio::Output* stats, std::string screenshot_dir,
                         std::string title)
    : window_(window),
      stats_(stats),
      screenshot_dir_(std::move(screenshot_dir)),
      title_(std::move(title)) {}

Nanos DesktopHost::now() {
  return clock_now();
}

void DesktopHost::sleep_until(Nanos wanted, bool wake_on_input) {
  // The pacer sleeps with wake_on_input only while the program polls at rest.
  if (wake_on_input && !resting_) stats_.rest(retrace_);
  resting_ = wake_on_input;
  // At rest the reader sleeps until a key, past the retrace the pacer names: a retrace alone
  // changes nothing the program can see, and waking for each costs more than all the rest of an
  // idle reader. Whatever the program drew since the last frame shown, which the next retrace
  // would show, is shown now. The pacer takes the retraces that passed as retraces at rest. With
  // --stats the reader wakes for each, so that the log has every retrace's line.
  if (wake_on_input && !stats_.enabled() && pc_) {
    if (watch_.take(*pc_)) {
      window_.show(watch_.frame());
      window_.render();
    }
    wanted = Nanos::max();
  }
  // A live preview looks at its sources now and then, at rest too.
  if (wake_on_input && look_every_) wanted = std::min(wanted, now() + *look_every_);
  for (;;) {
    stop_on_signal();
    restore_title(now());
    const Nanos until = title_until_ ? std::min(wanted, *title_until_) : wanted;
    if (until < wanted && now() >= until) continue;
    if (Display* x11 = window_.x11()) {
      // Events are handled before sleeping on the connection: those it has brought, those Xlib
      // has queued on the way (e.g. while presenting) and those SDL has made itself.
      if (readable_ || XEventsQueued(x11, QueuedAlready) > 0 ||
          SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        readable_ = false;
        if (pump() && wake_on_input) return;
      }
      const Nanos t = now();
      if (t >= until) {
        if (until < wanted) continue;
        return;
      }
      pollfd fd{ConnectionNumber(x11), POLLIN, 0};
      // Input, the deadline (none at rest), or a signal.
      const long long ns = until == Nanos::max() ? -1 : (until - t).count();
      if (poll_for(fd, ns, &ppoll) != 0) readable_ = true;
      continue;
    }
    const Nanos t = now();
    if (t >= until) {
      if (until < wanted) continue;
      return;
    }
    const Nanos left = until - t;
    if (left > std::chrono::milliseconds(2)) {
      // SDL's wait has millisecond steps: wake a little early, then sleep exactly.
      const auto ms = std::min<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(left).count() - 1, 1'000'000);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) {
        bool sent = handle(e);
        sent = pump() || sent;
        if (sent && wake_on_input) return;
      }
    } else {
      std::this_thread::sleep_for(left);
    }
  }
}

void DesktopHost::poll_input() {
  restore_title(now());
  running_ = true;
  try {
    pump();
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
}

void DesktopHost::restore_title(Nanos t) {
  if (title_until_ && t >= *title_until_) {
    window_.set_title(title());
    title_until_.reset();
  }
}

void DesktopHost::show_build_failure(const std::optional<std::string>& title) {
  if (title == failed_title_) return;
  failed_title_ = title;
  window_.set_stale(failed_title_.has_value());
  if (!title_until_) window_.set_title(this->title());
}

bool DesktopHost::pump() {
  stop_on_signal();
  bool sent = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) sent = handle(e) || sent;
  return sent;
}

bool DesktopHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      throw Stop{0};
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw Stop{0};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return send(port_.release_all());
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
          window_.redraw();
          return false;
        default:
          return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const auto& k = e.key;
      auto r = port_.key(k.keysym.scancode, k.state == SDL_PRESSED, k.repeat != 0,
                         (k.keysym.mod & KMOD_ALT) != 0);
      if (r.action == HostAction::toggle_fullscreen) window_.toggle_fullscreen();
      if (r.action == HostAction::save_frame) save_frame();
      return send(r.bytes);
    }
    default:
      return false;
  }
}

bool DesktopHost::send(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty() || !pacer_) return false;
  pacer_->input(bytes);
  return true;
}

void DesktopHost::present(const hw::Pc& pc, std::uint64_t n, Nanos begun) {
  pc_ = &pc;
  if (watch_.take(pc)) {
    window_.show(watch_.frame());
    if (stats_.enabled()) hash_ = frontend::frame_hash(watch_.frame().vram, watch_.frame().dac);
    window_.render();
  }
  log_retrace(n, begun, seconds_since_start(now()));
}

void DesktopHost::skipped(std::uint64_t n, Nanos begun) {
  log_retrace(n, begun, std::nullopt);
}

// A key line comes before the rest it leads to: the next rest is logged after it.
void DesktopHost::log_retrace(std::uint64_t n, Nanos begun, std::optional<double> presented) {
  if (stats_.has_keys()) resting_ = false;
  stats_.retrace(n, seconds_since_start(begun), presented, hash_);
  keys_.retrace(n);
  retrace_ = n;
}

void DesktopHost::retraces_lost(std::uint64_t total) {
  stats_.lost(total);
  keys_.lost(total);
}

void DesktopHost::handed_over(std::uint8_t byte) {
  resting_ = false;  // the byte ends the rest: the program acts on it
  if (running_) {
    stats_.key_after_pass(byte, seconds_since_start(now()));
    keys_.key_after_pass(byte);
  } else {
    stats_.key(byte, seconds_since_start(now()));
    keys_.key(byte);
  }
}

// F12: the frame on screen as a 320 x 200 PNG; where it went is said on stdout and, for two
// seconds, in the window's title.
void DesktopHost::save_frame() {
  namespace fs = std::filesystem;
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  try {
    const auto& f = watch_.frame();
    const fs::path dir =
        screenshot_dir_.empty() ? fs::current_path() : fs::absolute(screenshot_dir_);
    const fs::path path =
        save_screenshot(dir, local, frontend::frame_to_rgb(f.vram, f.dac), window_.shape());
    std::cout << "saved " << path.string() << std::endl;
    window_.set_title("saved " + path.filename().string() + " — " + title());
  } catch (const std::exception& e) {
    std::cerr << "error: cannot save the frame: " << e.what() << std::endl;
    window_.set_title("the frame could not be saved — " + title());
  }
  title_until_ = now() + std::chrono::seconds(2);
}

}  // namespace vgazine::desktop
