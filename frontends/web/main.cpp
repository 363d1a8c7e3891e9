// The WebAssembly module: the reader's runs one after another, and what the page calls. The
// page (site/reader.js) passes its hooks as Module.vg; the program's waits return to the
// browser through ASYNCIFY and resume where they were.
#include <emscripten.h>

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/embedded_issue.hpp"
#include "content/layout.hpp"
#include "content/opening.hpp"
#include "frontends/common/article_keys.hpp"
#include "frontends/web/article.hpp"
#include "frontends/web/web_frontend.hpp"
#include "shell/program.hpp"

// clang-format off
EM_JS(double, js_now, (), { return performance.now(); });
EM_ASYNC_JS(void, js_sleep_until, (double until), { await Module.vg.sleepUntil(until); });
EM_JS(void, js_show, (const std::uint8_t* rgba), { Module.vg.show(rgba); });
EM_JS(void, js_article_changed, (int article, int open), { Module.vg.articleChanged(article, !!open); });
EM_JS(void, js_position_changed, (int line, int lines), { Module.vg.positionChanged(line, lines); });
EM_JS(void, js_ended, (), { Module.vg.ended(); });
EM_JS(void, js_run_started, (), { Module.vg.runStarted(); });
EM_JS(void, js_clock_started, (double origin), { Module.vg.clockStarted(origin); });
EM_JS(void, js_retrace_began, (double n, double t), { Module.vg.retraceBegan(n, t); });
EM_JS(void, js_retraces_lost, (double total), { Module.vg.retracesLost(total); });
EM_JS(void, js_key_latched, (double retrace, int byte), { Module.vg.keyLatched(retrace, byte); });
EM_JS(void, js_frame_shown, (double retrace, const char* hash), { Module.vg.frameShown(retrace, UTF8ToString(hash)); });
EM_JS(int, js_keeps_stats, (), { return Module.vg.keepsStats ? 1 : 0; });
// clang-format on

namespace vgazine::web {
namespace {

class BrowserPage final : public Page {
 public:
  explicit BrowserPage(bool stats) : stats_(stats) {}
  double now_ms() override { return js_now(); }
  void sleep_until(double until_ms) override { js_sleep_until(until_ms); }
  void show(std::span<const std::uint8_t, kRgbaBytes> rgba) override { js_show(rgba.data()); }
  void article_changed(int article, bool open) override { js_article_changed(article, open); }
  void position_changed(int line, int lines) override { js_position_changed(line, lines); }
  bool wants_hashes() const override { return stats_; }
  void clock_started(double origin_ms) override {
    if (stats_) js_clock_started(origin_ms);
  }
  void retrace_began(std::uint64_t n, double t_ms) override {
    if (stats_) js_retrace_began(static_cast<double>(n), t_ms);
  }
  void retraces_lost(std::uint64_t total) override {
    if (stats_) js_retraces_lost(static_cast<double>(total));
  }
  void key_latched(std::uint64_t retrace, std::uint8_t byte) override {
    if (stats_) js_key_latched(static_cast<double>(retrace), byte);
  }
  void frame_shown(std::uint64_t retrace, std::uint64_t hash) override {
    if (!stats_) return;
    char text[17];
    static const char* digits = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) text[i] = digits[(hash >> (60 - 4 * i)) & 15];
    text[16] = 0;
    js_frame_shown(static_cast<double>(retrace), text);
  }

 private:
  bool stats_;
};

// The run in progress, and what the next run is to be.
WebFrontend* g_run = nullptr;
std::vector<std::uint8_t> g_image;  // the content image of the next runs
std::optional<std::vector<std::uint8_t>> g_next_image;
std::optional<std::vector<std::uint8_t>> g_checked;  // the latest image checked, with no error
int g_next_article = 0;
std::string g_reply;  // the text of the latest call that returns one

}  // namespace
}  // namespace vgazine::web

using namespace vgazine;
using namespace vgazine::web;

extern "C" {

// Runs the reader for ever: each run starts on the embedded issue or the image the page chose,
// on article `article` (1..27) or the title screen (0). Never returns.
EMSCRIPTEN_KEEPALIVE void web_run(int article) {
  const auto embedded = content::embedded_issue();
  g_image.assign(embedded.begin(), embedded.end());
  g_next_article = article;
  BrowserPage page(js_keeps_stats() != 0);
  for (;;) {
    if (g_next_image) g_image = std::move(*std::exchange(g_next_image, std::nullopt));
    content::Image image(g_image);
    WebFrontend run(page, image, frontend::keys_to_article(std::exchange(g_next_article, 0)));
    hw::Pc pc(run);
    g_run = &run;
    js_run_started();
    try {
      run_program(pc, image);
      js_ended();
      run.wait_for_stop();
    } catch (const RunStopped&) {
    }
    g_run = nullptr;
  }
}

// A key event; returns 1 when the program is to be woken.
EMSCRIPTEN_KEEPALIVE int web_key(const char* code, int pressed, int repeat) {
  return g_run && g_run->key(code, pressed != 0, repeat != 0) ? 1 : 0;
}

// The page lost the focus or was hidden: every held key goes up.
EMSCRIPTEN_KEEPALIVE int web_release_all() {
  return g_run && g_run->release_all() ? 1 : 0;
}

// Starts a new run (on `article`, or the title screen for 0) at the program's next wait; the
// page then wakes the program.
EMSCRIPTEN_KEEPALIVE void web_restart(int article) {
  g_next_article = article;
  if (g_run) g_run->stop();
}

// Opens `size` bytes as a content image, as the reader and the tools open one, and checks it.
// Returns a first line "ERRORS WARNINGS", the findings one a line, and their summary; or, when
// the bytes are no content image, the line "refused" and why.
EMSCRIPTEN_KEEPALIVE const char* web_check(const std::uint8_t* bytes, int size) {
  const std::span<const std::uint8_t> image{bytes, static_cast<std::size_t>(size)};
  const auto opened = content::open_image(image);
  g_checked.reset();
  if (!opened.image) {
    g_reply = "refused\n" + opened.refusal + "\n";
    return g_reply.c_str();
  }
  const auto& findings = opened.findings;
  g_reply = std::to_string(opened.errors) + " " +
            std::to_string(content::count_warnings(findings)) + "\n";
  for (const auto& f : findings) g_reply += content::describe(f) + "\n";
  g_reply += content::summarize(findings) + "\n";
  if (opened.errors == 0) g_checked.emplace(image.begin(), image.end());
  return g_reply.c_str();
}

// Makes the image web_check last found without errors the content image of the next runs, and
// starts a run on it; returns 1 if so.
EMSCRIPTEN_KEEPALIVE int web_open() {
  if (!g_checked) return 0;
  g_next_image = std::move(*std::exchange(g_checked, std::nullopt));
  web_restart(0);
  return 1;
}

// The size of a content image: the page refuses a larger file before reading it.
EMSCRIPTEN_KEEPALIVE int web_image_size() {
  return static_cast<int>(content::kImageSize);
}

// The selected article's text in code page 866, lines ended by '\n'.
EMSCRIPTEN_KEEPALIVE const char* web_article_text() {
  g_reply.clear();
  if (g_run) g_reply = g_run->article_text();
  return g_reply.c_str();
}

}  // extern "C"
