// The browser front end: the program on the virtual PC, paced by the shared Pacer on the page's
// monotonic clock. The page itself (clock, sleeping, the canvas, the address) is behind `Page`,
// so that the front end runs the same under a test's fake page as in the browser.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/image.hpp"
#include "frontends/common/frame.hpp"
#include "frontends/common/key_feed.hpp"
#include "frontends/common/keyscript.hpp"
#include "frontends/common/pacer.hpp"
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
  // program (a key, a request); the caller looks again at what has changed. The browser wakes
  // at its first animation frame at or after `until_ms`, so a wake may come a frame late.
  virtual void sleep_until(double until_ms) = 0;
  // A new frame for the canvas: 320 x 200 pixels, R, G, B, A each.
  virtual void show(std::span<const std::uint8_t, kRgbaBytes> rgba) = 0;
  // The article the reader has selected (1..27), and whether it is open; told at rest, when
  // either has changed.
  virtual void article_changed(int article, bool open) = 0;
  // The open article's top line on the page (1-based) and its number of lines; told at rest,
  // when either has changed while an article is open.
  virtual void position_changed(int line, int lines) {
    (void)line;
    (void)lines;
  }
  // Whether frame_shown wants the frames' hashes (computing one reads the whole frame).
  virtual bool wants_hashes() const { return true; }

  // For the page's statistics, when it keeps them. Retraces of keys and frames are counted as
  // the program saw them, as the simulator counts them: the clock's count less the retraces
  // that passed while the page was late for a wait (busy or hidden), told by retraces_lost.
  // Retrace 0 of the clock began at `origin_ms` (retrace n at origin_ms + n * 14.268 ms).
  virtual void clock_started(double origin_ms) { (void)origin_ms; }
  // Retrace `n` of the clock began; the page saw it at `t_ms`.
  virtual void retrace_began(std::uint64_t n, double t_ms) {
    (void)n;
    (void)t_ms;
  }
  virtual void retraces_lost(std::uint64_t total) { (void)total; }
  // A key byte became the port's latest, to be seen from retrace `retrace` on (as a key script
  // line "retrace byte" gives it to the simulator).
  virtual void key_latched(std::uint64_t retrace, std::uint8_t byte) {
    (void)retrace;
    (void)byte;
  }
  // A frame differing from the last was shown at retrace `retrace` (hash 0 unless
  // wants_hashes()).
  virtual void frame_shown(std::uint64_t retrace, std::uint64_t hash) {
    (void)retrace;
    (void)hash;
  }
};

// Thrown out of the machine's waits and reads when the page asks for a new run.
struct RunStopped {};

class WebFrontend final : public hw::Frontend, private frontend::PacerHost {
 public:
  // `start_keys` are fed in virtual time before the first frame is shown (frontend::VirtualStart):
  // the program runs through them at once, and when it has come to rest after the last, real
  // time goes on from where virtual time stands.
  WebFrontend(Page& page, content::Image& image, std::vector<frontend::KeyEvent> start_keys);

  // The machine's waits and reads go to the pacer; the front end watches the palette loads.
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
  // The pacer's host once virtual time has handed over (clock_): the page's clock, sleeping,
  // frames, keys.
  frontend::Nanos now() override;
  void sleep_until(frontend::Nanos until, bool wake_on_input) override;
  void poll_input() override {}  // the page's events come only while the program sleeps
  void present(const hw::Pc& pc, std::uint64_t n, frontend::Nanos begun) override;
  void skipped(std::uint64_t n, frontend::Nanos begun) override;
  void handed_over(std::uint8_t byte) override;

  void start(const hw::Pc& pc);
  double to_page_ms(frontend::Nanos t) const;
  frontend::Nanos real_now() const;
  void check_stopped() const;
  void begin_real_time();
  // Passes the key events that came while the program slept to the pacer; true if any.
  bool deliver();
  void show(const hw::Pc& pc, std::uint64_t retrace);
  void tell_article();
  std::uint64_t clock_retrace() const;

  Page& page_;
  content::Image& image_;
  std::vector<frontend::KeyEvent> start_keys_;  // for the page's key log
  frontend::VirtualStart clock_;                // the start keys, then the page's clock
  frontend::Pacer pacer_;
  const hw::Pc* pc_ = nullptr;
  bool started_ = false;
  bool stopped_ = false;
  double offset_ms_ = 0;  // page time of the clock's 0

  // A wake that came late for a wait (the browser wakes at animation frames) goes on from the
  // wait's deadline, not from the clock: retraces then follow each other without a sleep, up
  // to the clock, so none is skipped for the browser's lateness. Only while `burst_`.
  bool burst_ = false;
  frontend::Nanos burst_now_{0};
  frontend::Nanos burst_end_{0};  // the clock when the page woke

  bool resting_ = false;    // in a sleep at rest, or just back from one
  std::uint64_t lost_ = 0;  // retraces that passed while the page was late for a wait
  bool in_wait_ = false;
  std::vector<std::uint8_t> seen_after_wait_;  // handed over during the current wait

  HeldKeys held_;
  std::vector<std::vector<std::uint8_t>> arrived_;  // key events not yet passed on

  int palette_loads_ = 0;
  bool article_open_ = false;
  std::optional<std::pair<int, bool>> told_;
  std::optional<std::pair<int, int>> told_position_;

  frontend::FrameWatch watch_;
  std::array<std::uint8_t, kRgbaBytes> rgba_{};
};

}  // namespace vgazine::web
