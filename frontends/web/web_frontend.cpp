// The page's side of the pacing: its clock (after an article link's keys, fed in virtual time by
// frontend::VirtualStart), its sleep, its keys, and what it does with a frame.
#include "frontends/web/web_frontend.hpp"

#include <cmath>
#include <limits>

#include "frontends/common/retrace_clock.hpp"
#include "frontends/web/article.hpp"

namespace vgazine::web {
namespace {

using frontend::Nanos;

constexpr double kForever = std::numeric_limits<double>::infinity();

// A wake later than this for a wait is a busy or hidden spell: the retraces it missed are
// skipped, as the pacer skips them. Up to it (an animation frame or two) they follow at once.
constexpr Nanos kLateAtMost{50'000'000};

}  // namespace

WebFrontend::WebFrontend(Page& page, content::Image& image,
                         std::vector<frontend::KeyEvent> start_keys)
    : page_(page),
      image_(image),
      start_keys_(start_keys),
      clock_(
          *this, std::move(start_keys), [this] { begin_real_time(); }, frontend::Handover::go_on),
      pacer_(clock_) {
  clock_.attach(pacer_);
}

void WebFrontend::start(const hw::Pc& pc) {
  pc_ = &pc;
  if (started_) return;
  started_ = true;
  // With no start keys the page's clock runs from the start.
  if (clock_.real_time()) begin_real_time();
  pacer_.start();
}

void WebFrontend::wait_retrace(const hw::Pc& pc) {
  start(pc);
  in_wait_ = true;
  pacer_.wait_retrace(pc);
  in_wait_ = false;
  // Bytes that came during the wait are seen now that it is over: the simulator must have them
  // before this retrace.
  for (std::uint8_t b : seen_after_wait_) page_.key_latched(clock_retrace() - lost_ - 1, b);
  seen_after_wait_.clear();
}

std::uint8_t WebFrontend::read_keyboard_port(const hw::Pc& pc) {
  start(pc);
  return pacer_.read_keyboard_port(pc);
}

void WebFrontend::note(const hw::Pc& pc, hw::Event event, unsigned value) {
  (void)pc;
  (void)value;
  // The menu loads the title palette at start and after each article; the viewer its own.
  if (event == hw::Event::palette) article_open_ = palette_loads_++ % 2 == 1;
}

Nanos WebFrontend::real_now() const {
  return Nanos(std::llround((page_.now_ms() - offset_ms_) * 1e6));
}

Nanos WebFrontend::now() {
  if (burst_) return burst_now_;
  return real_now();
}

double WebFrontend::to_page_ms(Nanos t) const {
  if (t == Nanos::max()) return kForever;
  return offset_ms_ + static_cast<double>(t.count()) / 1e6;
}

std::uint64_t WebFrontend::clock_retrace() const {
  const auto t = burst_ ? burst_now_ : real_now();
  return frontend::retraces_begun(static_cast<std::uint64_t>(std::max<Nanos::rep>(0, t.count())));
}

void WebFrontend::check_stopped() const {
  if (stopped_) throw RunStopped{};
}

void WebFrontend::begin_real_time() {
  offset_ms_ = page_.now_ms() - static_cast<double>(clock_.virtual_now().count()) / 1e6;
  // The start keys in the key log: the feed gives each event's bytes to the port at its
  // retrace, as the simulator replays a key script.
  for (const auto& k : start_keys_) {
    for (std::uint8_t b : k.bytes) page_.key_latched(k.retrace, b);
  }
  page_.clock_started(offset_ms_);
}

void WebFrontend::sleep_until(Nanos until, bool wake_on_input) {
  check_stopped();
  resting_ = wake_on_input;
  // At rest the page sleeps until a key, past the retrace the pacer names: a retrace alone
  // changes nothing the program can see, and waking for each would return to the program 70
  // times a second (4.5 % of a core in headless Chromium, against about 0.1 % without). The
  // pacer takes the late return as retraces that passed at rest. A hidden page costs nothing.
  if (wake_on_input) {
    burst_ = false;
    // The pacer shows a retrace's frame once; drawing done after that within the same retrace
    // (at the latest, the last before this rest) would wait for the next retrace: show it now.
    if (pc_) show(*pc_, clock_retrace() - lost_);
    tell_article();
  } else if (burst_ && until <= burst_end_) {
    // The page woke late for an earlier wait, and this retrace too had begun by then: the wait
    // ends without returning to the browser.
    burst_now_ = until;
    return;
  }
  burst_ = false;
  const double until_ms = wake_on_input ? kForever : to_page_ms(until);
  for (;;) {
    if (deliver() && wake_on_input) return;
    if (!wake_on_input) {
      const Nanos real = real_now();
      if (real >= until) {
        if (real - until < kLateAtMost) {
          burst_ = true;
          burst_now_ = until;
          burst_end_ = real;
        }
        return;
      }
    }
    page_.sleep_until(until_ms);
    check_stopped();
  }
}

bool WebFrontend::deliver() {
  if (arrived_.empty()) return false;
  // Taken out first: the pacer may call back into the host while it takes them.
  const auto events = std::move(arrived_);
  arrived_.clear();
  for (const auto& bytes : events) pacer_.input(bytes);
  return true;
}

void WebFrontend::present(const hw::Pc& pc, std::uint64_t n, Nanos begun) {
  (void)begun;
  page_.retrace_began(n, page_.now_ms());  // when the page saw it
  show(pc, n - lost_);
}

void WebFrontend::skipped(std::uint64_t n, Nanos begun) {
  (void)n;
  (void)begun;
  // At rest the program does not count retraces; in a wait it sees one for all that passed.
  if (resting_) return;
  page_.retraces_lost(++lost_);
}

void WebFrontend::handed_over(std::uint8_t byte) {
  if (in_wait_) {
    seen_after_wait_.push_back(byte);
  } else {
    page_.key_latched(clock_retrace() - lost_, byte);
  }
}

void WebFrontend::show(const hw::Pc& pc, std::uint64_t retrace) {
  if (!watch_.take(pc)) return;
  const auto& f = watch_.frame();
  frontend::frame_to_rgba(f.vram, f.dac, rgba_);
  page_.show(rgba_);
  page_.frame_shown(retrace, page_.wants_hashes() ? frontend::frame_hash(f.vram, f.dac) : 0);
}

void WebFrontend::tell_article() {
  const std::pair<int, bool> now{selected_article(image_), article_open_};
  if (told_ != now) {
    told_ = now;
    page_.article_changed(now.first, now.second);
  }
  if (!article_open_) {
    told_position_.reset();
    return;
  }
  const auto [line, lines] = article_position(image_);
  if (told_position_ == std::pair{line, lines}) return;
  told_position_ = {line, lines};
  page_.position_changed(line, lines);
}

bool WebFrontend::key(std::string_view code, bool pressed, bool repeat) {
  auto bytes = held_.key(code, pressed, repeat);
  if (bytes.empty()) return false;
  arrived_.push_back(std::move(bytes));
  return true;
}

bool WebFrontend::release_all() {
  auto bytes = held_.release_all();
  if (bytes.empty()) return false;
  arrived_.push_back(std::move(bytes));
  return true;
}

std::string WebFrontend::article_text() const {
  return web::article_text(image_);
}

void WebFrontend::wait_for_stop() {
  while (!stopped_) page_.sleep_until(kForever);
}

}  // namespace vgazine::web
