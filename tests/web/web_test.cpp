// The browser front end without a browser: the front end under a fake page with a clock the
// test moves, the held-key bookkeeping, the keys of an article link and the text view.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/embedded_issue.hpp"
#include "content/text_format.hpp"
#include "frontends/common/article_keys.hpp"
#include "frontends/common/key_feed.hpp"
#include "frontends/sim/simulator.hpp"
#include "frontends/web/article.hpp"
#include "frontends/web/keymap.hpp"
#include "frontends/web/web_frontend.hpp"
#include "pixels/levels.hpp"
#include "shell/program.hpp"

namespace vgazine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using web::kRgbaBytes;
using Rgba = std::array<std::uint8_t, kRgbaBytes>;

constexpr double kPeriodMs = 800.0 * 449.0 / 25'175.0;

// A page whose clock moves only when the program sleeps: to the deadline it sleeps to, or to
// the next scheduled input, whichever is first. Past `end_ms` the run is over.
class FakePage final : public web::Page {
 public:
  struct Done {};
  struct Input {
    double at;
    std::function<void()> run;
  };

  double t = 0;
  double end_ms = 10'000;
  std::deque<Input> inputs;
  std::vector<std::pair<int, bool>> articles;
  std::vector<std::pair<int, int>> positions;
  std::vector<Rgba> shown;
  std::vector<std::uint64_t> shown_at;
  std::optional<double> origin;
  std::vector<std::uint64_t> began;
  Bytes latched;
  std::vector<frontend::KeyEvent> script;  // the key log as the simulator replays it
  double late_ms = 0;                      // how late every timed wake is
  std::uint64_t lost = 0;

  double now_ms() override { return t; }
  void sleep_until(double until) override {
    if (!inputs.empty() && inputs.front().at <= until) {
      t = std::max(t, inputs.front().at);
      const auto input = inputs.front();
      inputs.pop_front();
      input.run();
      return;
    }
    if (std::isinf(until) || until > end_ms) throw Done{};
    t = std::max(t, until + late_ms);
  }
  void show(std::span<const std::uint8_t, kRgbaBytes> rgba) override {
    shown.emplace_back();
    std::copy(rgba.begin(), rgba.end(), shown.back().begin());
  }
  void article_changed(int article, bool open) override { articles.emplace_back(article, open); }
  void position_changed(int line, int lines) override { positions.emplace_back(line, lines); }
  void clock_started(double origin_ms) override { origin = origin_ms; }
  void retrace_began(std::uint64_t n, double) override { began.push_back(n); }
  void retraces_lost(std::uint64_t total) override { lost = total; }
  void key_latched(std::uint64_t retrace, std::uint8_t byte) override {
    latched.push_back(byte);
    if (script.empty() || script.back().retrace != retrace) script.push_back({retrace, {}});
    script.back().bytes.push_back(byte);
  }
  void frame_shown(std::uint64_t retrace, std::uint64_t) override { shown_at.push_back(retrace); }
};

struct PageRun {
  FakePage page;
  bool ended = false;  // the program ended by itself
  bool stopped = false;
};

// Runs the embedded issue under a fake page; `inputs` get the front end to press keys on.
void run_page(PageRun& r, std::vector<frontend::KeyEvent> start_keys,
              std::vector<std::pair<double, std::function<void(web::WebFrontend&)>>> inputs) {
  content::Image image(content::embedded_issue());
  web::WebFrontend fe(r.page, image, std::move(start_keys));
  for (auto& [at, f] : inputs) r.page.inputs.push_back({at, [&fe, f] { f(fe); }});
  hw::Pc pc(fe);
  try {
    run_program(pc, image);
    r.ended = true;
  } catch (const FakePage::Done&) {
  } catch (const web::RunStopped&) {
    r.stopped = true;
  }
}

Rgba to_rgba(const sim::Frame& f) {
  Rgba out{};
  for (std::size_t i = 0; i < f.vram.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c)
      out[i * 4 + c] = pixels::widen_level(f.dac[f.vram[i] * 3u + c]);
    out[i * 4 + 3] = 255;
  }
  return out;
}

// The simulator's frame for a script, left at rest well after its last key.
Rgba simulator_rest_frame(const std::vector<frontend::KeyEvent>& keys) {
  sim::Options o;
  o.script = keys;
  o.hold_when_idle = true;
  o.max_retraces = (keys.empty() ? 0 : keys.back().retrace) + 200;
  sim::Frame last;
  o.on_frame = [&](const sim::Frame& f) { last = f; };
  sim::simulate(content::Image(content::embedded_issue()), o);
  return to_rgba(last);
}

class NoHardware final : public hw::Frontend {
 public:
  void wait_retrace(const hw::Pc&) override {}
  std::uint8_t read_keyboard_port(const hw::Pc&) override { return 0; }
};

auto press(const char* code, bool down) {
  return [code, down](web::WebFrontend& fe) { fe.key(code, down, false); };
}

TEST(WebFrontend, AnArticleLinkOpensItsArticleBeforeTheFirstFrame) {
  for (int n = 1; n <= frontend::kArticles; ++n) {
    SCOPED_TRACE("article " + std::to_string(n));
    PageRun r;
    r.page.end_ms = 100;
    run_page(r, frontend::keys_to_article(n), {});
    ASSERT_FALSE(r.ended);
    ASSERT_EQ(r.page.shown.size(), 1u) << "only the article's first page is shown";
    EXPECT_EQ(r.page.shown[0], simulator_rest_frame(frontend::keys_to_article(n)));
    EXPECT_EQ(r.page.articles, (std::vector<std::pair<int, bool>>{{n, true}}));
    // Real time goes on from the virtual time the keys took, starting now (t = 0).
    ASSERT_TRUE(r.page.origin);
    EXPECT_LE(*r.page.origin, -static_cast<double>(r.page.shown_at[0]) * kPeriodMs + 1e-6);
    EXPECT_GT(*r.page.origin, -static_cast<double>(r.page.shown_at[0] + 1) * kPeriodMs);
    // The viewer has come to rest by the time Space's release reaches the port: virtual time
    // stands there, mid-retrace, and the page's clock goes on from that instant, not from the
    // start of a retrace (the retraces after it keep the virtual clock's phase).
    const auto keys = frontend::keys_to_article(n);
    const double last_key_ms =
        static_cast<double>(frontend::key_time(keys.back().retrace).count()) / 1e6;
    EXPECT_NEAR(*r.page.origin, -last_key_ms, 1e-6);
    // The key log holds the link's keys as the simulator replays them.
    ASSERT_EQ(r.page.script.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(r.page.script[i].retrace, keys[i].retrace) << i;
      EXPECT_EQ(r.page.script[i].bytes, keys[i].bytes) << i;
    }
  }
  for (int n : {0, 28, -1}) EXPECT_TRUE(frontend::keys_to_article(n).empty()) << n;
}

TEST(WebFrontend, KeysAtRestAreHandedOverOneByteAtATime) {
  struct Case {
    const char* name;
    double release_ms;  // after the press at 100 ms
    std::pair<int, bool> article;
    bool ends;
  };
  const Case cases[] = {
      {"a press and release in one go still moves the menu", 0, {2, false}, false},
      {"a tap of 80 ms moves it once", 80, {2, false}, false},
      {"a hold of 200 ms moves it twice", 200, {3, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRun r;
    r.page.end_ms = 2'000;
    run_page(r, {},
             {{100,
               [&](web::WebFrontend& fe) {
                 fe.key("ArrowDown", true, false);
                 if (c.release_ms == 0) fe.key("ArrowDown", false, false);
               }},
              {100 + std::max(c.release_ms, 1.0), press("ArrowDown", false)}});
    EXPECT_EQ(r.page.latched, (Bytes{0xE0, 0x50, 0xE0, 0xD0}));
    ASSERT_FALSE(r.page.articles.empty());
    EXPECT_EQ(r.page.articles.back(), c.article);
  }
  PageRun esc;
  run_page(esc, {}, {{100, [](web::WebFrontend& fe) {
                        fe.key("Escape", true, false);
                        fe.key("Escape", false, false);
                      }}});
  EXPECT_TRUE(esc.ended) << "Esc pressed and released in one go ends the program";
}

TEST(WebFrontend, RepeatsAreIgnoredAndBlurReleasesEveryHeldKey) {
  PageRun r;
  r.page.end_ms = 1'000;
  run_page(r, {},
           {{100, press("KeyA", true)},
            {110, [](web::WebFrontend& fe) { fe.key("KeyA", true, true); }},
            {120, press("ShiftLeft", true)},
            {130, [](web::WebFrontend& fe) { fe.release_all(); }},
            {140, press("KeyA", false)}});
  EXPECT_EQ(r.page.latched, (Bytes{0x1E, 0x2A, 0x9E, 0xAA}));
}

TEST(WebFrontend, ALatePageGoesOnFromTheNextRetraceWithoutCatchingUp) {
  // Down held; while the menu moves, the page sleeps 10 s too long (a hidden tab).
  PageRun r;
  r.page.end_ms = 12'000;
  run_page(r, {},
           {{100, press("ArrowDown", true)},
            {130, [&r](web::WebFrontend&) { r.page.t += 10'000; }},
            {10'200, press("ArrowDown", false)}});
  const auto& shown = r.page.shown_at;
  ASSERT_GT(shown.size(), 10u);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GT(shown[i], shown[i - 1]) << "two frames at one retrace: a burst of catch-up frames";
  }
  // By the clock, the first retrace after the pause is the one in progress when the page
  // wakes, and the move goes on one retrace at a time from there.
  const auto& n = r.page.began;
  const auto late = std::find_if(n.begin(), n.end(), [](auto x) { return x > 700; });
  ASSERT_NE(late, n.end());
  EXPECT_EQ(*late, static_cast<std::uint64_t>(10'130 / kPeriodMs));
  ASSERT_GT(n.end() - late, 3);
  EXPECT_EQ(late[1], late[0] + 1);
  EXPECT_EQ(late[2], late[0] + 2);
  // The program saw one retrace for the 10 s: the others are told as lost.
  EXPECT_NEAR(static_cast<double>(r.page.lost), 10'000 / kPeriodMs, 2);
}

TEST(WebFrontend, AWakeAFrameLateLosesNoRetraceAndAnOverlongSleepSkips) {
  // Down held in the menu; every wake of a wait comes `late` ms after its deadline, as the
  // browser's animation frames bring them.
  struct Case {
    double late;
    bool loses;
  };
  for (const Case c : {Case{5.0, false}, Case{16.0, false}, Case{30.0, false}, Case{60.0, true}}) {
    SCOPED_TRACE("late by " + std::to_string(c.late) + " ms");
    PageRun r;
    r.page.late_ms = c.late;
    r.page.end_ms = 1'500;
    run_page(r, {}, {{100, press("ArrowDown", true)}, {1'100, press("ArrowDown", false)}});
    EXPECT_EQ(r.page.lost > 0, c.loses) << r.page.lost << " retraces lost";
    if (!c.loses) {
      // Every retrace of the move was seen, one after the other.
      const auto& n = r.page.began;
      ASSERT_GT(n.size(), 50u);
      for (std::size_t i = 1; i < n.size(); ++i) ASSERT_EQ(n[i], n[i - 1] + 1) << "at " << i;
      EXPECT_EQ(r.page.shown.back(), simulator_rest_frame(r.page.script));
    }
  }
}

TEST(WebFrontend, ThePositionInTheOpenArticleIsToldAtRest) {
  PageRun r;
  r.page.end_ms = 2'000;
  run_page(r, frontend::keys_to_article(2),
           {{100, press("ArrowDown", true)},
            {100 + 10 * kPeriodMs, press("ArrowDown", false)},
            {1'000, press("Escape", true)},
            {1'080, press("Escape", false)}});
  ASSERT_GE(r.page.positions.size(), 2u);
  const int lines = r.page.positions[0].second;
  EXPECT_EQ(r.page.positions[0].first, 1);
  EXPECT_GT(lines, 50);
  // Down held for 10 retraces: two lines of 4 retraces each, and the third begun.
  EXPECT_EQ(r.page.positions[1], (std::pair{4, lines}));
  EXPECT_EQ(r.page.articles.back(), (std::pair<int, bool>{2, false}));
  EXPECT_EQ(r.page.positions.size(), 2u) << "nothing is told in the menu";
}

TEST(WebText, ThePositionCountsLinesFromTheTopToTheEnd) {
  content::Image image(content::embedded_issue());
  content::build_article_table(image);
  image.menu_selection() = 4;  // article 2
  NoHardware none;
  hw::Pc pc(none);
  Program(pc, image).load_article();
  image.text_pos() = content::kTopOfText;
  const auto top = web::article_position(image);
  EXPECT_EQ(top.line, 1);
  int line = 1;
  for (;;) {
    const auto next = content::next_line_pos(image.text_area(), image.text_pos());
    if (next == image.text_pos()) break;
    image.text_pos() = static_cast<std::uint16_t>(next);
    ++line;
    ASSERT_EQ(web::article_position(image).line, line);
  }
  EXPECT_EQ(line, top.lines) << "the last line is the end of the text";
}

TEST(WebFrontend, AKeyLogReplaysInTheSimulatorToTheFrameAtRest) {
  // Wakes late by more than the blanking interval: the frame of a retrace is then shown at a
  // read between the title picture and the menu window that Esc in an article draws.
  for (double late : {0.0, 2.0, 20.0}) {
    SCOPED_TRACE("wakes late by " + std::to_string(late) + " ms");
    PageRun r;
    r.page.late_ms = late;
    r.page.end_ms = 3'000;
    run_page(r, frontend::keys_to_article(2),
             {{100, press("ArrowDown", true)},
              {400, press("ArrowDown", false)},
              {1'000, press("Escape", true)},
              {1'080, press("Escape", false)}});
    ASSERT_FALSE(r.page.shown.empty());
    EXPECT_EQ(r.page.shown.back(), simulator_rest_frame(r.page.script));
    EXPECT_EQ(r.page.articles.back(), (std::pair<int, bool>{2, false}));
  }
}

TEST(WebFrontend, StopEndsTheRunAtTheNextWaitAndAnEndedRunWaitsForIt) {
  PageRun r;
  run_page(r, {}, {{100, [](web::WebFrontend& fe) { fe.stop(); }}});
  EXPECT_TRUE(r.stopped);

  FakePage page;
  content::Image image(content::embedded_issue());
  web::WebFrontend fe(page, image, frontend::keys_to_article(0));
  page.inputs.push_back({50, [&fe] { fe.key("Escape", true, false); }});
  page.inputs.push_back({5'000, [&fe] { fe.stop(); }});
  hw::Pc pc(fe);
  EXPECT_EQ(run_program(pc, image), 0);
  EXPECT_EQ(pc.mode(), hw::kModeText);
  fe.wait_for_stop();
  EXPECT_EQ(page.t, 5'000);
}

TEST(WebText, TheTextIsWhatTheReaderLoadsWithItsLineEnds) {
  content::Image image(content::embedded_issue());
  content::build_article_table(image);
  // Article 1's text, replaced: a heading, a line, a NUL line that hides the space after it.
  const std::string text = std::string("\r\nHEADING\r\nfirst\r\n\0 second\r\n\0\0", 29) + '\xFF';
  const auto table = image.article_table();
  const std::size_t at = content::entry_address(content::Word(&table[0]), content::Word(&table[2]));
  std::copy(text.begin(), text.end(), image.bytes().begin() + static_cast<std::ptrdiff_t>(at));
  image.menu_selection() = 0;
  EXPECT_EQ(web::article_text(image), "\nHEADING\nfirst\n\nsecond\n");
  EXPECT_EQ(web::selected_article(image), 1);
  image.menu_selection() = 26 * 4;
  EXPECT_EQ(web::selected_article(image), 27);
  EXPECT_FALSE(web::article_text(image).empty());
}

}  // namespace
}  // namespace vgazine
