// The CPU scaler: each screen row that shows a changed source row, as that row scaled across or a
// blend of two. Enlarging with filtering, each screen pixel takes the source
// pixels under it in proportion to the area they cover: every source pixel comes out exactly the
// same size, and only the one screen row or column where two meet is a blend. That is what the
// renderers reach in two steps, nearest neighbour to the prescaled size and then a linear
// stretch, here in one step and without the intermediate picture.
#include "frontends/desktop/scaler.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vgazine::desktop {
namespace {

constexpr int kWidth = 320, kHeight = 200;

// p + (q - p) * w / 256 on each 8-bit channel, alpha opaque.
std::uint32_t mix(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = (((p & 0xFF00FFu) * v + (q & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((p & 0x00FF00u) * v + (q & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// A row of a + (b - a) * weight / 256, byte by byte: a loop the compiler turns into vector code.
void blend_row(const std::uint32_t* a, const std::uint32_t* b, unsigned weight, std::uint32_t* out,
               std::size_t pixels) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(a);
  const auto* q = reinterpret_cast<const std::uint8_t*>(b);
  auto* o = reinterpret_cast<std::uint8_t*>(out);
  const auto w = static_cast<std::uint16_t>(weight), v = static_cast<std::uint16_t>(256 - weight);
  for (std::size_t i = 0; i < pixels * 4; ++i) {
    o[i] = static_cast<std::uint8_t>((p[i] * v + q[i] * w) >> 8);
  }
}

}  // namespace

std::vector<FrameScaler::Tap> FrameScaler::taps(int out, int pre, int source, bool filtered) {
  std::vector<Tap> t(static_cast<std::size_t>(std::max(out, 0)));
  const int k = std::max(1, pre / source);
  for (int i = 0; i < out; ++i) {
    Tap& tap = t[static_cast<std::size_t>(i)];
    if (!filtered) {
      // The prescaled pixel under the output pixel's centre, (i + 1/2) pre / out.
      const long long p = (2LL * i + 1) * pre / (2LL * out);
      tap.a = tap.b = static_cast<std::uint16_t>(p / k);
      continue;
    }
    long long a = 0, b = 0, w = 0;
    if (out >= source) {
      // Enlarging: the output pixel covers [i, i + 1) source / out, at most two source pixels;
      // the second takes its share of that span.
      const long long lo = 1LL * i * source, hi = lo + source;
      a = lo / out;
      b = (hi - 1) / out;
      w = ((hi - b * out) * 256 + source / 2) / source;
    } else {
      // Reducing: the two source pixels around the output pixel's centre, linearly.
      const long long num = (2LL * i + 1) * source - out;  // the centre, less 1/2, times 2 out
      if (num > 0) {
        a = num / (2LL * out);
        b = std::min<long long>(a + 1, source - 1);
        w = ((num % (2LL * out)) * 256 + out) / (2LL * out);
      }
    }
    if (a == b || w <= 0) {
      b = a;
    } else if (w >= 256) {
      a = b;
    } else {
      tap.w = static_cast<std::uint16_t>(w);
    }
    tap.a = static_cast<std::uint16_t>(a);
    tap.b = static_cast<std::uint16_t>(b);
  }
  return t;
}

void FrameScaler::set_plan(const ScalePlan& plan) {
  plan_ = plan;
  columns_ = taps(plan.dst.w, plan.prescale.w, kWidth, plan.filtered);
  rows_ = taps(plan.dst.h, plan.prescale.h, kHeight, plan.filtered);
  for (auto& buffer : expanded_) buffer.assign(columns_.size(), 0);
  blended_columns_.clear();
  column_source_.clear();
  repeat_ = plan.dst.w % kWidth == 0 ? plan.dst.w / kWidth : 0;
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    column_source_.push_back(columns_[x].a);
    if (columns_[x].w != 0) blended_columns_.push_back(x);
    if (columns_[x].w != 0 || columns_[x].a != x / static_cast<std::size_t>(std::max(repeat_, 1))) {
      repeat_ = 0;
    }
  }
}

namespace {

// Each of the 320 pixels of `in` R times into `out`.
template <int R>
void repeat_pixels(const std::uint32_t* in, std::uint32_t* out) {
#if defined(__SSE2__)
  if constexpr (R == 2 || R == 3 || R == 4) {
    // Four pixels at a time, spread over R vectors of four. Into the window's memory, which the
    // X server reads, they go past the cache: a cached write would first have to fetch each line
    // back from the server's core.
    const bool aligned = reinterpret_cast<std::uintptr_t>(out) % 16 == 0;
    for (int x = 0; x < kWidth; x += 4, out += 4 * R) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      auto put = [&](int i, __m128i v) {
        auto* at = reinterpret_cast<__m128i*>(out + 4 * i);
        if (aligned) {
          _mm_stream_si128(at, v);
        } else {
          _mm_storeu_si128(at, v);
        }
      };
      if constexpr (R == 2) {
        put(0, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 0, 0)));
        put(1, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 2, 2)));
      } else if constexpr (R == 3) {
        put(0, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
        put(1, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
        put(2, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
      } else {
        put(0, _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0)));
        put(1, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1)));
        put(2, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2)));
        put(3, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
      }
    }
    return;
  }
#endif
  for (int x = 0; x < kWidth; ++x) {
    for (int j = 0; j < R; ++j) out[x * R + j] = in[x];
  }
}

}  // namespace

void FrameScaler::expand(const std::uint32_t* in, std::uint32_t* out) const {
  // A whole factor across, the common case: each pixel `repeat_` times.
  switch (repeat_) {
    case 1:
      std::memcpy(out, in, kWidth * sizeof *out);
      return;
    case 2:
      return repeat_pixels<2>(in, out);
    case 3:
      return repeat_pixels<3>(in, out);
    case 4:
      return repeat_pixels<4>(in, out);
    case 5:
      return repeat_pixels<5>(in, out);
    case 6:
      return repeat_pixels<6>(in, out);
    default:
      break;
  }
  // Otherwise each column's own source pixel, then the few columns that blend two.
  const std::size_t w = columns_.size();
  const std::uint16_t* source = column_source_.data();
  for (std::size_t x = 0; x < w; ++x) out[x] = in[source[x]];
  for (const std::size_t x : blended_columns_) {
    const Tap& t = columns_[x];
    out[x] = mix(in[t.a], in[t.b], t.w);
  }
}

std::vector<FrameScaler::Rows> FrameScaler::draw(std::span<const std::uint32_t, 64'000> frame,
                                                 const RowSet& changed, std::uint32_t* pixels,
                                                 int pitch) {
  std::vector<Rows> drawn;
  const std::size_t w = columns_.size();
  // Each screen row straight into the output: its source row scaled across, or a blend of two.
  // With a whole factor across, every row is scaled from the source (which stays in the cache)
  // and a blended row is two source rows blended, then scaled. Otherwise a row that shows the
  // same source row as one drawn before it is a copy of that one (the screen row above, or the
  // buffer a blend used), so that each source row is scaled across once per draw. Nothing is
  // kept between draws but the plan.
  int known = -1;                            // the source row that `known_row` shows scaled across
  const std::uint32_t* known_row = nullptr;  // in the output or in one of expanded_
  for (std::size_t y = 0; y < rows_.size() && w > 0; ++y) {
    const Tap& t = rows_[y];
    if (!changed[t.a] && !changed[t.b]) {
      known = -1;
      continue;
    }
    std::uint32_t* out =
        pixels + (plan_.dst.y + static_cast<std::ptrdiff_t>(y)) * pitch + plan_.dst.x;
    if (t.w == 0) {
      if (known == t.a && repeat_ == 0) {
        std::memcpy(out, known_row, w * sizeof *out);
      } else {
        expand(frame.data() + t.a * kWidth, out);
      }
      known = t.a;
      known_row = out;
    } else if (blended_columns_.empty()) {
      // No column blends: the blend of the two source rows, scaled across, is the blend of the
      // two rows scaled across, at a fraction of the work.
      blend_row(frame.data() + t.a * kWidth, frame.data() + t.b * kWidth, t.w, blended_.data(),
                kWidth);
      expand(blended_.data(), out);
      known = -1;
    } else {
      const std::uint32_t* upper = known == t.a ? known_row : nullptr;
      if (!upper) {
        expand(frame.data() + t.a * kWidth, expanded_[0].data());
        upper = expanded_[0].data();
      }
      std::uint32_t* lower = expanded_[upper == expanded_[0].data() ? 1 : 0].data();
      expand(frame.data() + t.b * kWidth, lower);
      blend_row(upper, lower, t.w, out, w);
      known = t.b;
      known_row = lower;
    }
    const int row = static_cast<int>(y);
    if (!drawn.empty() && drawn.back().last == row) {
      drawn.back().last = row + 1;
    } else {
      drawn.push_back({row, row + 1});
    }
  }
#if defined(__SSE2__)
  _mm_sfence();  // the rows written past the cache are seen before the window is updated
#endif
  return drawn;
}

}  // namespace vgazine::desktop
