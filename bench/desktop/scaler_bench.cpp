// The desktop reader's CPU scaler, per frame of a scroll (source rows 48..199 changed) and per
// whole frame, at the default window and at a 1080-line fullscreen; beside each, its floor: a
// plain copy of the screen rows it draws (memcpy, row by row), and the ratio to it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontends/desktop/scaler.hpp"

namespace vgazine::desktop {
namespace {

void scale(benchmark::State& state, Size out, Scaling scaling, int first) {
  const ScalePlan plan = plan_scaling(out, PixelShape::tall, scaling);
  std::array<std::uint32_t, 64'000> frame{};
  for (std::size_t i = 0; i < frame.size(); ++i) {
    frame[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 2654435761u >> 8);
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(out.w) *
                                    static_cast<std::size_t>(out.h));
  FrameScaler scaler;
  scaler.set_plan(plan);
  FrameScaler::RowSet all, changed{};
  all.fill(true);
  std::fill(changed.begin() + first, changed.end(), true);
  scaler.draw(frame, all, pixels.data(), out.w);
  // The floor: the rows a draw gives, copied from elsewhere; the least over batches.
  const auto rows = scaler.draw(frame, changed, pixels.data(), out.w);
  const std::vector<std::uint32_t> source(pixels.size(), 0xFF123456u);
  using Clock = std::chrono::steady_clock;
  double floor = 1e18;
  for (int batch = 0; batch < 10; ++batch) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 50; ++i) {
      for (const auto& run : rows) {
        for (int y = plan.dst.y + run.first; y < plan.dst.y + run.last; ++y) {
          const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(out.w) +
                                 static_cast<std::size_t>(plan.dst.x);
          std::memcpy(pixels.data() + at, source.data() + at,
                      static_cast<std::size_t>(plan.dst.w) * 4);
        }
      }
      benchmark::ClobberMemory();
    }
    floor =
        std::min(floor, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 50);
  }
  const auto t0 = Clock::now();
  for (auto _ : state) {
    frame[static_cast<std::size_t>(first) * 320] ^= 1;
    benchmark::DoNotOptimize(scaler.draw(frame, changed, pixels.data(), out.w));
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                    static_cast<double>(state.iterations());
  state.counters["floor_ns"] = floor;
  state.counters["x_floor"] = ns / floor;
}

BENCHMARK_CAPTURE(scale, sharp_960x720_scroll, Size{960, 720}, Scaling::sharp, 48);
BENCHMARK_CAPTURE(scale, sharp_960x720_whole, Size{960, 720}, Scaling::sharp, 0);
BENCHMARK_CAPTURE(scale, nearest_960x720_scroll, Size{960, 720}, Scaling::nearest, 48);
BENCHMARK_CAPTURE(scale, sharp_1920x1080_scroll, Size{1920, 1080}, Scaling::sharp, 48);

}  // namespace
}  // namespace vgazine::desktop

BENCHMARK_MAIN();
