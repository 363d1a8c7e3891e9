// The browser front end: the program on the virtual PC, paced by the page's monotonic clock.
// The page itself (clock, sleeping, the canvas, the address) is behind `Page`, so that the
// front end runs the same under a test's fake page as in the browser.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/image.hpp"
#include "frontends/sim/keyscript.hpp"
#include "frontends/web/keymap.hpp"
#include "hw/pc.hpp"

namespace vgazine::web {

inline constexpr std::size_t kRgbaBytes = 320 * 200 * 4;

class Page {
 public:
  virtual ~Page() = default;
  // The page's monotonic clock, in milliseconds (performance.now()).
  virtual double now_ms() = 0;
  // Returns to the browser until `until_ms` (infinity: no timer) or until the page wakes the
  // program (a key, a request); the caller looks again at what has changed.
  virtual void sleep_until(double until_ms) = 0;
  // A new frame for the canvas: 320 x 200 pixels, R, G, B, A each.
  virtual void show(std::span<const std::uint8_t, kRgbaBytes> rgba) = 0;
  // The article the reader has selected (1..27), and whether it is open; told at rest, when
  // either has changed.
  virtual void article_changed(int article, bool open) = 0;
  // For the page's statistics, when it keeps them: retrace 0 of real time began at
  // `origin_ms` (retrace n at origin_ms + n * 14.268 ms); a retrace began, seen at `t_ms`; a key
  // byte was latched, to be seen from retrace `retrace` on (as a key script line "retrace byte"
  // gives it to the simulator); a frame differing from the last was shown at retrace `retrace`.
  virtual void clock_started(double origin_ms) { (void)origin_ms; }
  virtual void retrace_began(std::uint64_t n, double t_ms) {
    (void)n;
    (void)t_ms;
  }
  // Retraces the program did not see because the page woke late (busy or hidden) while it
  // waited, `total` since the start. The retraces of key_latched and frame_shown are counted as
  // the program saw them: the clock's count less these, as the simulator would count them.
  virtual void retraces_lost(std::uint64_t total) { (void)total; }
  virtual void key_latched(std::uint64_t retrace, std::uint8_t byte) {
    (void)retrace;
    (void)byte;
  }
  virtual void frame_shown(std::uint64_t retrace, std::uint64_t hash) {
    (void)retrace;
    (void)hash;
  }
};

// Thrown out of the machine's waits and reads when the page asks for a new run.
struct RunStopped {};

class WebFrontend final : public hw::Frontend {
 public:
  // `start_keys` are fed in virtual time before the first frame is shown: the program runs
  // through them at once, and real time begins when it has come to rest after the last.
  WebFrontend(Page& page, content::Image& image, std::vector<sim::KeyEvent> start_keys);

  void wait_retrace(const hw::Pc& pc) override;
  std::uint8_t read_keyboard_port(const hw::Pc& pc) override;
  void note(const hw::Pc& pc, hw::Event event, unsigned value) override;

  // Input from the page, while the program sleeps. True if bytes are on their way to the port.
  bool key(std::string_view code, bool pressed, bool repeat);
  bool release_all();
  // Ends the run at the program's next wait or read (it throws RunStopped).
  void stop() { stopped_ = true; }
  // After the program has ended: sleeps until stop() is called.
  void wait_for_stop();
  // The text of the selected article, for the page's text view (see article_text()).
  std::string article_text() const;

 private:
  double deadline(std::uint64_t n) const;
  std::uint64_t retraces_begun(double t) const;
  void check_stopped() const;
  // Virtual time: moves to half-retrace `to`, delivering the start keys due by then.
  void advance_virtual(std::uint64_t to);
  void begin_real_time(const hw::Pc& pc);
  // Notes the retraces begun since the last one seen.
  void catch_up(double now);
  void latch(std::uint8_t byte, std::uint64_t retrace);
  void present(const hw::Pc& pc);
  void tell_article();

  Page& page_;
  content::Image& image_;
  std::vector<sim::KeyEvent> start_keys_;
  std::size_t next_key_ = 0;
  bool virtual_ = true;
  std::uint64_t half_ = 0;  // virtual time in half retraces
  double origin_ms_ = 0;
  std::uint64_t seen_ = 0;  // the latest retrace begun that the front end has noted
  std::uint64_t lost_ = 0;  // retraces begun while the page was late for a wait
  std::uint64_t program_retrace() const { return seen_ - lost_; }
  bool stopped_ = false;

  HeldKeys held_;
  std::deque<std::uint8_t> queue_;  // bytes arrived, not yet latched
  std::uint8_t latest_;
  int reads_ = 0;

  int palette_loads_ = 0;
  bool article_open_ = false;
  int told_article_ = 0;
  bool told_open_ = false;

  bool have_frame_ = false;
  std::uint64_t frame_version_ = 0;  // the machine's, when the frame was last looked at
  std::array<std::uint8_t, 64'000> vram_{};
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, kRgbaBytes> rgba_{};
};

}  // namespace vgazine::web
