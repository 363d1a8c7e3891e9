// The retrace clock: 25.175 MHz / (800 x 449) = 70.086 Hz, as exact whole-nanosecond deadlines
// from an origin, so that retrace n falls at n * 14,368,000,000 / 1,007 ns and never drifts.
#pragma once

#include <cstdint>

namespace vgazine::desktop {

// One period is kPeriodNum / kPeriodDen nanoseconds (14,268,520.36 ns).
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

}  // namespace vgazine::desktop
