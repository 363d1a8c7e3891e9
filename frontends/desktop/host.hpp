// The desktop's side of the pacing: its clock, its sleep on the window system, its keys, and
// what it does with a frame (draw it, log it). The Pacer decides when.
#pragma once

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "frontends/common/frame.hpp"
#include "frontends/common/pacer.hpp"
#include "frontends/desktop/keymap.hpp"
#include "frontends/desktop/stats.hpp"
#include "frontends/desktop/window.hpp"

namespace vgazine::desktop {

// Thrown out of the machine's waits and reads to end the run: the window closed or a signal.
struct Stop {
  int code;
};

// While it lives, SIGINT and SIGTERM end the run (Stop with 128 + the signal) at the next look
// at input; a signal cuts a sleep short.
class SignalStop {
 public:
  SignalStop();
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

class DesktopHost final : public frontend::PacerHost {
 public:
  // `stats`: the --stats log (a live fileio::Output, not owned), or null. F12 saves the frame
  // into `screenshot_dir` (empty: the current folder); the window's title is `title`.
  DesktopHost(Window& window, fileio::Output* stats, std::string screenshot_dir, std::string title);
  void attach(frontend::Pacer& pacer) { pacer_ = &pacer; }
  // `keys`: the --save-keys script (a live fileio::Output, not owned), or null.
  void save_keys(fileio::Output* keys) { keys_ = KeyScriptLog(keys); }
  // A live preview: at rest, the sleep ends at least this often, so that the program's next read
  // looks at the sources again.
  void look_at_rest_every(frontend::Nanos every) { look_every_ = every; }
  // While the sources of a live preview do not build: `title` in the title bar and the picture
  // marked stale; none: the window's own title and the picture as it is.
  void show_build_failure(const std::optional<std::string>& title);

  frontend::Nanos now() override;
  void sleep_until(frontend::Nanos until, bool wake_on_input) override;
  void poll_input() override;
  void present(const hw::Pc& pc, std::uint64_t n, frontend::Nanos begun) override;
  void skipped(std::uint64_t n, frontend::Nanos begun) override;
  void handed_over(std::uint8_t byte) override;
  void retraces_lost(std::uint64_t total) override;

 private:
  // Handles every pending event; true if key bytes went to the pacer.
  bool pump();
  bool handle(const SDL_Event& e);
  bool send(const std::vector<std::uint8_t>& bytes);
  void save_frame();
  void log_retrace(std::uint64_t n, frontend::Nanos begun, std::optional<double> presented);
  // Puts the window's title back once a note in it has been shown long enough.
  void restore_title(frontend::Nanos t);
  // The window's own title, or the failed build's while there is one.
  const std::string& title() const { return failed_title_ ? *failed_title_ : title_; }

  Window& window_;
  frontend::Pacer* pacer_ = nullptr;
  StatsLog stats_;
  KeyScriptLog keys_{nullptr};
  KeyPort port_;
  frontend::FrameWatch watch_;
  const hw::Pc* pc_ = nullptr;  // the machine, known from its first frame presented
  std::uint64_t hash_ = 0;      // of the frame on screen, for the stats log
  std::uint64_t retrace_ = 0;   // the last retrace the stats log has a line for
  bool resting_ = false;        // the program's rest has been logged, and nothing came since
  bool running_ = false;        // looking at input while the program runs (not in a sleep)
  bool readable_ = true;        // the X connection may have input to read
  std::string screenshot_dir_;
  std::string title_;
  std::optional<frontend::Nanos> title_until_;  // while a note stands in the title
  std::optional<std::string> failed_title_;     // while the live preview's build fails
  std::optional<frontend::Nanos> look_every_;
};

// Seconds from the start of the process to `t` on the host's clock, as the stats log gives
// times; and the start on the monotonic clock, for its header.
double seconds_since_start(frontend::Nanos t);
double process_start_seconds();

}  // namespace vgazine::desktop
