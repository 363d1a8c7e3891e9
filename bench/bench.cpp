// Benchmarks: simulated retraces per second for menu and scrolling sessions, the cost of the
// page renderer and of one scroll frame, and of the content checker.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "frontends/sim/simulator.hpp"
#include "shell/program.hpp"

namespace vgazine {
namespace {

std::vector<frontend::KeyEvent> script(const char* name) {
  std::ifstream in(std::string(VGAZINE_BENCH_DIR) + "/keys/" + name);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  auto parsed = frontend::parse_key_script(text);
  if (parsed.error || parsed.events.empty()) std::abort();
  return parsed.events;
}

void run_session(benchmark::State& state, const char* keys) {
  const content::Image image(content::embedded_issue());
  sim::Options options;
  options.script = script(keys);
  std::uint64_t retraces = 0;
  for (auto _ : state) {
    const auto r = sim::simulate(image, options);
    retraces += r.retraces;
    benchmark::DoNotOptimize(r);
  }
  state.counters["retraces/s"] =
      benchmark::Counter(static_cast<double>(retraces), benchmark::Counter::kIsRate);
}

void BM_MenuHeldDownAndUp(benchmark::State& state) {
  run_session(state, "menu-held.keys");
}
BENCHMARK(BM_MenuHeldDownAndUp)->Unit(benchmark::kMillisecond);

void BM_ScrollArticleDownHeld(benchmark::State& state) {
  run_session(state, "scroll-held.keys");
}
BENCHMARK(BM_ScrollArticleDownHeld)->Unit(benchmark::kMillisecond);

struct NoFrontend final : hw::Frontend {
  void wait_retrace(const hw::Pc&) override {}
  std::uint8_t read_keyboard_port(const hw::Pc&) override { return 0; }
};

void BM_RenderPageOf22FullLines(benchmark::State& state) {
  content::Image image(content::embedded_issue());
  NoFrontend fe;
  hw::Pc pc(fe, image);
  Program p(pc, image);
  auto area = image.text_area();
  for (std::size_t line = 0; line < 22; ++line) {
    for (std::size_t c = 0; c < 64; ++c)
      area[2 + line * 66 + c] = static_cast<std::uint8_t>(0x80 + (line + c) % 48);
    area[2 + line * 66 + 64] = 0x0D;
    area[2 + line * 66 + 65] = 0x0A;
  }
  image.text_pos() = 2;
  for (auto _ : state) {
    p.render_page();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderPageOf22FullLines)->Unit(benchmark::kMicrosecond);

void BM_ShiftPageUpAndPresent(benchmark::State& state) {
  content::Image image(content::embedded_issue());
  NoFrontend fe;
  hw::Pc pc(fe, image);
  Program p(pc, image);
  for (auto _ : state) {
    p.shift_page_up();
    p.present_page();
    benchmark::ClobberMemory();
  }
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

BENCHMARK_MAIN();
