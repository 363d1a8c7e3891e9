// The retrace clock of mode 13h: a pixel clock of 25.175 MHz, 800 pixels a line and 449 lines a
// refresh give 70.086 Hz, one retrace every 14,268,123.14 ns. Kept as exact whole-nanosecond
// deadlines from an origin, retrace n at n * 14,368,000,000 / 1,007 ns, so that it never drifts.
#pragma once

#include <cstdint>

namespace vgazine::frontend {

// One period is kPeriodNum / kPeriodDen nanoseconds (800 * 449 / 25.175 MHz, 14,268,123.14 ns).
inline constexpr std::uint64_t kPeriodNum = 14'368'000'000;
inline constexpr std::uint64_t kPeriodDen = 1'007;

// Nanoseconds from the origin to the start of retrace n (rounded down).
constexpr std::uint64_t retrace_start_ns(std::uint64_t n) {
  return n / kPeriodDen * kPeriodNum + n % kPeriodDen * kPeriodNum / kPeriodDen;
}

// The latest retrace begun at `t` ns after the origin (retrace 0 begins at the origin).
constexpr std::uint64_t retraces_begun(std::uint64_t t) {
  const std::uint64_t n = t / kPeriodNum * kPeriodDen + t % kPeriodNum * kPeriodDen / kPeriodNum;
  // Deadlines are rounded down, so the quotient may be one short of a deadline just reached.
  return retrace_start_ns(n + 1) <= t ? n + 1 : n;
}

// From the start of a retrace to the first visible line: the 37 lines of 800 pixels of the
// vertical blanking interval, 1.176 ms at 25.175 MHz. Drawing done by then is in the picture of
// that refresh.
inline constexpr std::uint64_t kBlankingNs = 37ull * 800 * 1'000'000'000 / 25'175'000;

}  // namespace vgazine::frontend
