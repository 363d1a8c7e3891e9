// The desktop reader's CPU scaler, per frame of a scroll (source rows 48..199 changed) and per
// whole frame, at the default window and at a 1080-line fullscreen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
  for (auto _ : state) {
    frame[static_cast<std::size_t>(first) * 320] ^= 1;
    benchmark::DoNotOptimize(scaler.draw(frame, changed, pixels.data(), out.w));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(scale, sharp_960x720_scroll, Size{960, 720}, Scaling::sharp, 48);
BENCHMARK_CAPTURE(scale, sharp_960x720_whole, Size{960, 720}, Scaling::sharp, 0);
BENCHMARK_CAPTURE(scale, nearest_960x720_scroll, Size{960, 720}, Scaling::nearest, 48);
BENCHMARK_CAPTURE(scale, sharp_1920x1080_scroll, Size{1920, 1080}, Scaling::sharp, 48);

}  // namespace
}  // namespace vgazine::desktop

BENCHMARK_MAIN();
