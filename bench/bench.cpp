// Benchmarks: simulated retraces per second for menu and scrolling sessions, the cost of the
// page renderer and of one scroll frame, and of the content checker. The renderer, the scroll
// frame and the scrolling session also report their floor, the time of the bare memory work
// they must do (as memset, memcpy and memmove do it on this machine), and their ratio to it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "frontends/sim/simulator.hpp"
#include "shell/program.hpp"

namespace vgazine {
namespace {

std::vector<frontend::KeyEvent> parse(const std::string& text) {
  auto parsed = frontend::parse_key_script(text);
  if (parsed.error || parsed.events.empty()) std::abort();
  return parsed.events;
}

std::vector<frontend::KeyEvent> script(const char* name) {
  std::ifstream in(std::string(VGAZINE_BENCH_DIR) + "/keys/" + name);
  return parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Article 5 (the longest) opened and scrolled to where its text has left the window, then back
// to its top, six times; each key is held for exactly as long as the text moves: released at the
// last retrace whose frame changes, which a run of the simulator finds. Made afresh from the
// issue, so that it follows the text as it is edited.
std::string scroll_script() {
  const content::Image image(content::embedded_issue());
  std::string s =
      "# Article 5 scrolled to its end and back six times, keys held while the text moves\n"
      "10 50\n11 D0\n20 50\n21 D0\n30 50\n31 D0\n40 50\n41 D0\n50 50\n51 D0\n60 39\n61 B9\n";
  std::uint64_t t = 70;
  for (int round = 0; round < 6; ++round) {
    for (const char* keys : {"50", "48"}) {
      const std::string held = s + std::to_string(t) + " " + keys + "\n";
      sim::Options options;
      options.script = parse(held);
      options.max_retraces = t + 100'000;
      std::uint64_t last = t;
      options.on_frame = [&](const sim::Frame& f) { last = std::max(last, f.retrace); };
      sim::simulate(image, options);
      s = held + std::to_string(last) + (keys[0] == '5' ? " D0\n" : " C8\n");
      t = last + 1;
    }
  }
  return s + std::to_string(t) + " 01\n" + std::to_string(t + 100) + " 01\n";
}

using Clock = std::chrono::steady_clock;

// The memory work of a render: the text copy into line_window, the page cleared, and every page
// byte written once more (22 lines of 64 cells of 40 bytes fill the page).
struct RenderFloor {
  std::vector<std::uint8_t> area = std::vector<std::uint8_t>(content::field::text_area_size, 1);
  std::vector<std::uint8_t> window = std::vector<std::uint8_t>(content::field::line_window_size);
  std::vector<std::uint8_t> page = std::vector<std::uint8_t>(content::kPageBytes);
  std::vector<std::uint8_t> glyphs = std::vector<std::uint8_t>(content::kPageBytes, 7);
  void run() {
    std::memcpy(window.data(), area.data() + 2, window.size());
    std::memset(page.data(), 0, page.size());
    std::memcpy(page.data(), glyphs.data(), page.size());
    benchmark::ClobberMemory();
  }
};

// The memory work of a scroll frame: one shift of 174 page rows and one present_page.
struct ShiftFloor {
  std::vector<std::uint8_t> page = std::vector<std::uint8_t>(content::kPageBytes, 3);
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(64'000);
  void run() {
    std::memmove(page.data(), page.data() + 640, 55'680);
    std::memcpy(screen.data() + 15'360, page.data() + 5'120, 48'640);
    benchmark::ClobberMemory();
  }
};

// Nanoseconds per call of `work`: the least over batches of calls, the machine's best.
template <class Work>
double floor_ns(Work& work) {
  double best = 1e18;
  for (int batch = 0; batch < 20; ++batch) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 2'000; ++i) work.run();
    best =
        std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 2'000);
  }
  return best;
}

// The benchmark's own time per iteration, beside the floor.
void report_floor(benchmark::State& state, Clock::time_point t0, double floor) {
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                    static_cast<double>(state.iterations());
  state.counters["floor_ns"] = floor;
  state.counters["x_floor"] = ns / floor;
}

void run_session(benchmark::State& state, std::vector<frontend::KeyEvent> keys,
                 double floor_retrace_ns = 0) {
  const content::Image image(content::embedded_issue());
  sim::Options options;
  options.script = std::move(keys);
  // Once, before the timing: the share of the session's retraces that show a new frame.
  std::uint64_t frames = 0;
  sim::Options counted = options;
  counted.on_frame = [&](const sim::Frame&) { ++frames; };
  const auto once = sim::simulate(image, counted);
  std::uint64_t retraces = 0;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    const auto r = sim::simulate(image, options);
    retraces += r.retraces;
    benchmark::DoNotOptimize(r);
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  state.counters["retraces/s"] =
      benchmark::Counter(static_cast<double>(retraces), benchmark::Counter::kIsRate);
  state.counters["new_frames_%"] = 100.0 * static_cast<double>(frames) /
                                   static_cast<double>(std::max<std::uint64_t>(once.retraces, 1));
  if (floor_retrace_ns > 0) {
    state.counters["floor_retraces/s"] = 1e9 / floor_retrace_ns;
    state.counters["x_floor"] = s * 1e9 / static_cast<double>(retraces) / floor_retrace_ns;
  }
}

void BM_MenuHeldDownAndUp(benchmark::State& state) {
  run_session(state, script("menu-held.keys"));
}
BENCHMARK(BM_MenuHeldDownAndUp)->Unit(benchmark::kMillisecond);

// Article 5 scrolled to its end and back, keys held only while the text moves. Its floor per
// retrace: one scroll frame's memory work and a quarter of a render's (a render follows every
// fourth frame).
void BM_ScrollArticleToItsEndAndBack(benchmark::State& state) {
  RenderFloor render;
  ShiftFloor shift;
  run_session(state, parse(scroll_script()), floor_ns(shift) + floor_ns(render) / 4);
}
BENCHMARK(BM_ScrollArticleToItsEndAndBack)->Unit(benchmark::kMillisecond);

struct NoFrontend final : hw::Frontend {
  void wait_retrace(const hw::Pc&) override {}
  std::uint8_t read_keyboard_port(const hw::Pc&) override { return 0; }
};

void BM_RenderPageOf22FullLines(benchmark::State& state) {
  content::Image image(content::embedded_issue());
  NoFrontend fe;
  hw::Pc pc(fe);
  Program p(pc, image);
  auto area = image.text_area();
  for (std::size_t line = 0; line < 22; ++line) {
    for (std::size_t c = 0; c < 64; ++c)
      area[2 + line * 66 + c] = static_cast<std::uint8_t>(0x80 + (line + c) % 48);
    area[2 + line * 66 + 64] = 0x0D;
    area[2 + line * 66 + 65] = 0x0A;
  }
  image.text_pos() = 2;
  RenderFloor floor;
  const double floor_time = floor_ns(floor);
  const auto t0 = Clock::now();
  for (auto _ : state) {
    p.render_page();
    benchmark::ClobberMemory();
  }
  report_floor(state, t0, floor_time);
}
BENCHMARK(BM_RenderPageOf22FullLines)->Unit(benchmark::kMicrosecond);

void BM_ShiftPageUpAndPresent(benchmark::State& state) {
  content::Image image(content::embedded_issue());
  NoFrontend fe;
  hw::Pc pc(fe);
  Program p(pc, image);
  ShiftFloor floor;
  const double floor_time = floor_ns(floor);
  const auto t0 = Clock::now();
  for (auto _ : state) {
    p.shift_page_up();
    p.present_page();
    benchmark::ClobberMemory();
  }
  report_floor(state, t0, floor_time);
}
BENCHMARK(BM_ShiftPageUpAndPresent)->Unit(benchmark::kMicrosecond);

// The content checker on the shipped issue (every article valid, so every page is walked), and
// on an all-zero image, where every text rule is broken many times over.
void BM_CheckShippedIssue(benchmark::State& state) {
  const auto bytes = content::embedded_issue();
  for (auto _ : state) {
    auto findings = content::check_image(bytes);
    benchmark::DoNotOptimize(findings);
  }
}
BENCHMARK(BM_CheckShippedIssue)->Unit(benchmark::kMicrosecond);

void BM_CheckAllZeroImage(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(content::kImageSize, 0);
  for (auto _ : state) {
    auto findings = content::check_image(bytes);
    benchmark::DoNotOptimize(findings);
  }
}
BENCHMARK(BM_CheckAllZeroImage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vgazine

// With --scroll-keys, writes the scrolling session's key script for bench/sim.sh and ends.
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--scroll-keys") {
    std::fputs(vgazine::scroll_script().c_str(), stdout);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
