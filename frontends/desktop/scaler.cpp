// The CPU scaler: each screen row that shows a changed source row, as that row scaled across or a
// blend of two. Enlarging with filtering, each screen pixel takes the source
// pixels under it in proportion to the area they cover: every source pixel comes out exactly the
// same size, and only the one screen row or column where two meet is a blend. That is what the
// renderers reach in two steps, nearest neighbour to the prescaled size and then a linear
// stretch, here in one step and without the intermediate picture.
#include "frontends/desktop/scaler.hpp"

#include <algorithm>
#include <cstring>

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
  upper_.assign(columns_.size(), 0);
  lower_.assign(columns_.size(), 0);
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

void FrameScaler::expand(std::span<const std::uint32_t, 64'000> frame, int s,
                         std::uint32_t* out) const {
  const std::uint32_t* in = frame.data() + s * kWidth;
  if (repeat_ > 0) {
    // Every pixel `repeat_` times: the common case, a whole factor across.
    for (int x = 0; x < kWidth; ++x) std::fill_n(out + x * repeat_, repeat_, in[x]);
    return;
  }
  for (std::size_t x = 0; x < columns_.size(); ++x) out[x] = in[column_source_[x]];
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
  // Each screen row straight into the output: a source row scaled across, a copy of the screen
  // row above when that showed the same source row, or a blend of two rows scaled across.
  // Nothing is kept between draws but the plan.
  const std::uint32_t* above = nullptr;  // the screen row just drawn, when unblended
  for (std::size_t y = 0; y < rows_.size() && w > 0; ++y) {
    const Tap& t = rows_[y];
    if (!changed[t.a] && !changed[t.b]) {
      above = nullptr;
      continue;
    }
    std::uint32_t* out =
        pixels + (plan_.dst.y + static_cast<std::ptrdiff_t>(y)) * pitch + plan_.dst.x;
    if (t.w == 0) {
      if (above && rows_[y - 1].a == t.a) {
        std::memcpy(out, above, w * sizeof *out);
      } else {
        expand(frame, t.a, out);
      }
      above = out;
    } else {
      expand(frame, t.a, upper_.data());
      expand(frame, t.b, lower_.data());
      blend_row(upper_.data(), lower_.data(), t.w, out, w);
      above = nullptr;
    }
    const int row = static_cast<int>(y);
    if (!drawn.empty() && drawn.back().last == row) {
      drawn.back().last = row + 1;
    } else {
      drawn.push_back({row, row + 1});
    }
  }
  return drawn;
}

}  // namespace vgazine::desktop
