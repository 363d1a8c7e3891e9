// Where the frame goes in the window and how it is scaled there; where the first window goes.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "frontends/desktop/geometry.hpp"
#include "frontends/desktop/scaler.hpp"

namespace vgazine::desktop {
namespace {

using enum PixelShape;
using enum Scaling;

// Gives a rectangle as "x,y wxh" for failure messages, so {80, 60, 800, 600} reads "80,60
// 800x600".
std::string str(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

// A plan has two stages: whole-number enlargement to prescale, then a stretch to dst. For 1001 x
// 700 with 4:3 pixels, 700 rows allow 933 columns (700 * 4 / 3, rounded), centred at x = (1001 -
// 933) / 2 = 34. The whole factors that fit in 933 x 700 are 2 across and 3 down, which gives a
// prescale of 640 x 600.
TEST(Geometry, ScalePlansForWindowSizes) {
  struct Case {
    Size out;
    PixelShape shape;
    Scaling scaling;
    Rect dst;
    // The factors across and down are chosen separately and do not go below 1: a 288 x 180 target
    // still has a prescale of 320 x 200. With nearest it stays at 320 x 200 whatever the target.
    Size prescale;
    // True when prescale and dst differ in size, except with nearest, which goes straight from the
    // frame to dst without blending.
    bool filtered;
  };
  const Case cases[] = {
      // The default window: 3 x 3 by nearest neighbour, then 600 rows stretched to 720.
      {{960, 720}, tall, sharp, {0, 0, 960, 720}, {960, 600}, true},
      {{960, 720}, tall, nearest, {0, 0, 960, 720}, {320, 200}, false},
      // Whole factors of the rows, 4:3 kept: 3 rows a pixel, 800 = 4/3 of 600 columns.
      {{960, 720}, tall, integer, {80, 60, 800, 600}, {640, 600}, true},
      // Exact whole factors need no filtering.
      {{640, 400}, square, sharp, {0, 0, 640, 400}, {640, 400}, false},
      {{1920, 1200}, tall, integer, {160, 0, 1600, 1200}, {1600, 1200}, false},
      // HiDPI: the drawable is twice the window.
      {{1920, 1440}, tall, sharp, {0, 0, 1920, 1440}, {1920, 1400}, true},
      // Letterbox and pillarbox, centred.
      {{1920, 1080}, tall, sharp, {240, 0, 1440, 1080}, {1280, 1000}, true},
      {{1920, 1080}, square, sharp, {96, 0, 1728, 1080}, {1600, 1000}, true},
      {{1920, 1080}, tall, nearest, {240, 0, 1440, 1080}, {320, 200}, false},
      {{800, 1000}, tall, sharp, {0, 200, 800, 600}, {640, 600}, true},
      {{641, 401}, square, sharp, {0, 0, 641, 401}, {640, 400}, true},
      {{1001, 700}, tall, sharp, {34, 0, 933, 700}, {640, 600}, true},
      // The smallest window.
      {{320, 240}, tall, sharp, {0, 0, 320, 240}, {320, 200}, true},
      {{320, 240}, tall, integer, {26, 20, 267, 200}, {320, 200}, true},
      // Whole factors: 5 rows a pixel on a 1080-line screen; fewer when narrow.
      {{1920, 1080}, tall, integer, {293, 40, 1333, 1000}, {1280, 1000}, true},
      {{1000, 1080}, tall, integer, {100, 240, 800, 600}, {640, 600}, true},
      {{1920, 1080}, square, integer, {160, 40, 1600, 1000}, {1600, 1000}, false},
      {{959, 719}, square, integer, {159, 159, 640, 400}, {640, 400}, false},
      // Smaller than the frame: the largest rectangle of the right shape, scaled down.
      {{300, 180}, square, integer, {6, 0, 288, 180}, {320, 200}, true},
      {{300, 180}, square, sharp, {6, 0, 288, 180}, {320, 200}, true},
      {{0, 0}, tall, sharp, {0, 0, 0, 0}, {0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.out.w << "x" << c.out.h << (c.shape == tall ? " 4:3 " : " 1:1 ")
                 << static_cast<int>(c.scaling));
    const ScalePlan p = plan_scaling(c.out, c.shape, c.scaling);
    EXPECT_EQ(p.dst, c.dst) << str(p.dst);
    EXPECT_EQ(p.prescale, c.prescale) << p.prescale.w << "x" << p.prescale.h;
    EXPECT_EQ(p.filtered, c.filtered);
  }
  // An unknown name gives no value rather than a default, so a caller can tell it from a valid
  // choice.
  EXPECT_EQ(parse_scaling("sharp"), sharp);
  EXPECT_EQ(parse_scaling("integer"), integer);
  EXPECT_EQ(parse_scaling("nearest"), nearest);
  EXPECT_EQ(parse_scaling("linear"), std::nullopt);
}

// The expected rectangle is the window's inside, while fitting and centring count its borders too.
// On the laptop screen, 3 x needs 720 + 28 + 2 = 750 rows and only 740 are usable, so 2 x is
// taken. With borders that is 644 x 510, centred at 361,115; adding the left border of 2 and the
// top one of 28 gives 363,143.
TEST(Geometry, FirstWindowFitsTheUsableArea) {
  struct Case {
    const char* name;
    // 0 means no scale was asked for, and starts from 3 x. A given scale is an upper limit: 8
    // comes down to 4 where 5 x 240 rows would not fit in 1053.
    int scale;
    PixelShape shape;
    // In desktop coordinates, so its origin has to be added to the centred position: on the second
    // monitor x is 1920 + (1280 - 960) / 2 = 2080.
    Rect usable;
    Borders borders;
    Rect window;
  };
  const Case cases[] = {
      {"the default, centred", 0, tall, {0, 0, 1920, 1080}, {}, {480, 180, 960, 720}},
      {"square pixels", 0, square, {0, 0, 1920, 1080}, {}, {480, 240, 960, 600}},
      {"--scale 2", 2, tall, {0, 0, 1920, 1080}, {}, {640, 300, 640, 480}},
      {"--scale 8 on a 1080-line screen with a panel and a title bar",
       8,
       tall,
       {0, 27, 1920, 1053},
       {30, 0, 0, 0},
       {320, 88, 1280, 960}},
      {"a small laptop screen: 2 x instead of 3 x",
       0,
       tall,
       {0, 0, 1366, 740},
       {28, 2, 2, 2},
       {363, 143, 640, 480}},
      {"a second monitor right of the first",
       0,
       tall,
       {1920, 0, 1280, 1024},
       {},
       {2080, 152, 960, 720}},
      {"too small for 320 x 240: the minimum, at the usable area's corner",
       1,
       tall,
       {10, 20, 300, 200},
       {},
       {10, 20, 320, 240}},
      {"too small for 640 x 480: 1 x", 0, tall, {0, 0, 600, 400}, {}, {140, 80, 320, 240}},
      {"square pixels at 1 x: the minimum height",
       1,
       square,
       {0, 0, 1920, 1080},
       {},
       {800, 420, 320, 240}},
  };
  for (const auto& c : cases) {
    const Rect w = first_window(c.scale, c.shape, c.usable, c.borders);
    EXPECT_EQ(w, c.window) << c.name << ": " << str(w);
  }
}

// How many output rows (in 256ths) each source row fills along an axis.
std::vector<int> coverage(const std::vector<FrameScaler::Tap>& taps, int source) {
  std::vector<int> c(static_cast<std::size_t>(source));
  for (const auto& t : taps) {
    // Each tap shares out 256 between its two source rows: w = 64 gives 192 to a and 64 to b. Both
    // are indexed even when w is 0, so b has to stay inside the source on the last row too.
    c[t.a] += 256 - t.w;
    c[t.b] += t.w;
  }
  return c;
}

TEST(Scaler, SharpScalingGivesEveryPixelTheSameSizeAndBlendsOnlyAtItsEdges) {
  struct Case {
    // Lengths along one axis, in pixels: the output, the prescaled frame and the source. The same
    // taps serve rows (source 200) and columns (source 320).
    int out, pre, source;
  };
  for (const Case c : {Case{720, 600, 200}, Case{1080, 1000, 200}, Case{1440, 1280, 320},
                       Case{933, 640, 320}, Case{240, 200, 200}, Case{1400, 1400, 200}}) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.pre << " -> " << c.out);
    const auto taps = FrameScaler::taps(c.out, c.pre, c.source, true);
    const auto cover = coverage(taps, c.source);
    // Each pixel covers out / source rows, to within the rounding of the weights.
    const double exact = 256.0 * c.out / c.source;
    // For 720 rows from 200 the exact share is 921.6, which whole 256ths cannot give, hence the
    // tolerance of 2.
    for (int s = 0; s < c.source; ++s) EXPECT_NEAR(cover[s], exact, 2) << "pixel " << s;
    // A tap adds 256 whatever its weight, so this total holds when there is one tap for each
    // output row.
    EXPECT_EQ(std::accumulate(cover.begin(), cover.end(), 0), 256 * c.out);
    // A blend is of two neighbours; where a pixel takes two rows or more, never two blended
    // rows in a row: the edges stay crisp.
    for (std::size_t y = 0; y < taps.size(); ++y) {
      if (taps[y].w == 0) continue;
      EXPECT_EQ(taps[y].b, taps[y].a + 1) << y;
      // At 240 rows from 200 a pixel has just 1.2 rows, so blended rows may follow one another;
      // that case is left out here. The first row has no row before it to compare.
      if (y > 0 && c.out >= 2 * c.source) {
        EXPECT_EQ(taps[y - 1].w, 0) << y;
      }
    }
  }
  // Nearest neighbour at 3.6 rows a pixel: rows of 3 and of 4, the unevenness sharp removes.
  const auto nearest = coverage(FrameScaler::taps(720, 200, 200, false), 200);
  // The mean is 921.6, between these two: 720 rows are made of 120 pixels with four rows and 80
  // with three.
  EXPECT_EQ(*std::min_element(nearest.begin(), nearest.end()), 3 * 256);
  EXPECT_EQ(*std::max_element(nearest.begin(), nearest.end()), 4 * 256);
}

// An opaque 320 x 200 test frame whose neighbouring pixels differ widely, so that sampling one
// pixel off shows up. The seed shifts the sequence: pixel i of pattern(7) is pixel i + 7 of
// pattern(0).
std::array<std::uint32_t, 64'000> pattern(std::uint32_t seed) {
  std::array<std::uint32_t, 64'000> f{};
  for (std::size_t i = 0; i < f.size(); ++i) {
    // The product wraps at 32 bits; the shift by 8 then leaves 24 bits of colour and keeps the top
    // byte free for the 0xFF.
    f[i] = 0xFF000000u | ((static_cast<std::uint32_t>(i) + seed) * 2654435761u >> 8);
  }
  return f;
}

// One scaler draws the old frame and then just the changed rows into the same buffer; a second
// draws the new frame at once. Equal buffers show that no row was left stale and that nothing kept
// from the first draw leaks into the second.
TEST(Scaler, DrawingChangedRowsGivesTheWholeDrawAndExactFactorsRepeatPixels) {
  struct Case {
    Size out;
    PixelShape shape;
    Scaling scaling;
  };
  for (const Case c : {Case{{960, 720}, tall, sharp}, Case{{1001, 700}, tall, sharp},
                       Case{{960, 720}, tall, nearest}, Case{{640, 400}, square, sharp},
                       Case{{960, 720}, tall, integer}}) {
    const ScalePlan plan = plan_scaling(c.out, c.shape, c.scaling);
    SCOPED_TRACE(testing::Message() << c.out.w << "x" << c.out.h << " " << str(plan.dst));
    // Rows 50..60 and 120..121 change; the second draw names only them.
    const auto a = pattern(0), b = pattern(7);
    auto mixed = a;
    FrameScaler::RowSet all, changed{};
    all.fill(true);
    // The ends are exclusive, as std::copy and std::fill take them, so 61 stands for a last
    // changed row of 60.
    for (const auto& [from, to] : {std::pair{50, 61}, std::pair{120, 122}}) {
      std::copy(b.begin() + from * 320, b.begin() + to * 320, mixed.begin() + from * 320);
      std::fill(changed.begin() + from, changed.begin() + to, true);
    }
    const std::size_t size = static_cast<std::size_t>(c.out.w) * static_cast<std::size_t>(c.out.h);
    std::vector<std::uint32_t> step(size, 0), whole(size, 0);
    FrameScaler s1, s2;
    s1.set_plan(plan);
    s2.set_plan(plan);
    const auto first = s1.draw(a, all, step.data(), c.out.w);
    ASSERT_EQ(first.size(), 1u);
    // The spans count rows from the top of dst, not of the window, and last is exclusive: in the
    // integer case dst starts at row 60 and the span is still 0 to 600.
    EXPECT_EQ(first[0].first, 0);
    EXPECT_EQ(first[0].last, plan.dst.h);
    const auto part = s1.draw(mixed, changed, step.data(), c.out.w);
    s2.draw(mixed, all, whole.data(), c.out.w);
    EXPECT_EQ(step, whole);
    // The rows drawn are those that show the changed rows, in part or whole.
    ASSERT_EQ(part.size(), 2u);
    // At 3.6 output rows a source row, rows 50 to 60 cover 180 to 219.6. A span has whole rows, so
    // each end may be off by one.
    const double rows = plan.dst.h / 200.0;
    EXPECT_NEAR(part[0].first, 50 * rows, 1.0);
    EXPECT_NEAR(part[0].last, 61 * rows, 1.0);
    EXPECT_NEAR(part[1].first, 120 * rows, 1.0);
    EXPECT_NEAR(part[1].last, 122 * rows, 1.0);
    // Among these cases just 640 x 400 with square pixels passes: every source pixel becomes a k x
    // k block, with k = 2. Output pixel 5,7 must then equal source pixel 2,3, at index 3 * 320 + 2
    // = 962.
    if (!plan.filtered && plan.prescale == Size{plan.dst.w, plan.dst.h}) {
      const int k = plan.dst.w / 320;
      for (int y = 0; y < plan.dst.h; y += 7) {
        for (int x = 0; x < plan.dst.w; x += 5) {
          ASSERT_EQ(whole[static_cast<std::size_t>((plan.dst.y + y) * c.out.w + plan.dst.x + x)],
                    mixed[static_cast<std::size_t>(y / k * 320 + x / k)]);
        }
      }
    }
  }
}

// Each screen pixel from the taps alone: the two source rows, each scaled across by its column's
// taps, then blended byte by byte by the row's weight.
std::vector<std::uint32_t> drawn_pixel_by_pixel(const ScalePlan& plan, Size out,
                                                const std::array<std::uint32_t, 64'000>& f) {
  // The taps come from the scaler itself, so this is a reference for the drawing alone; the taps
  // are checked by the sharp scaling test.
  const auto cols = FrameScaler::taps(plan.dst.w, plan.prescale.w, 320, plan.filtered);
  const auto rows = FrameScaler::taps(plan.dst.h, plan.prescale.h, 200, plan.filtered);
  auto across = [&](int row, const FrameScaler::Tap& c) {
    const std::uint32_t p = f[static_cast<std::size_t>(row * 320 + c.a)];
    const std::uint32_t q = f[static_cast<std::size_t>(row * 320 + c.b)];
    std::uint32_t v = 0xFF000000u;
    for (int sh : {0, 8, 16}) {
      const std::uint32_t a = p >> sh & 0xFF, b = q >> sh & 0xFF;
      // The shift drops the fraction: 100 and 200 with w = 64 give 32000 >> 8 = 125. It is dropped
      // once here and again between rows, so blending in the other order could differ in the last
      // bit.
      v |= ((a * (256 - c.w) + b * c.w) >> 8) << sh;
    }
    return v;
  };
  // Pixels outside dst stay 0, so the comparison also requires the scaler to leave the bars around
  // the picture untouched.
  std::vector<std::uint32_t> px(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
  for (int y = 0; y < plan.dst.h; ++y) {
    const auto& r = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < plan.dst.w; ++x) {
      const auto& c = cols[static_cast<std::size_t>(x)];
      const std::uint32_t p = across(r.a, c), q = across(r.b, c);
      std::uint32_t v = 0;
      // The top byte is blended here as well: both inputs have 0xFF there, and 255 * 256 >> 8 is
      // 255 again, so the result stays opaque.
      for (int sh : {0, 8, 16, 24}) {
        const std::uint32_t a = p >> sh & 0xFF, b = q >> sh & 0xFF;
        v |= ((a * (256u - r.w) + b * r.w) >> 8) << sh;
      }
      px[static_cast<std::size_t>((plan.dst.y + y) * out.w + plan.dst.x + x)] = v;
    }
  }
  return px;
}

TEST(Scaler, DrawsEachPixelAsItsColumnAndRowTapsGiveIt) {
  struct Case {
    Size out;
    PixelShape shape;
    Scaling scaling;
  };
  // The sizes mix whole and fractional factors, with and without bars. At 333 x 250 the picture is
  // hardly larger than the frame, so its prescale stays at 320 x 200.
  for (const Case c : {Case{{960, 720}, tall, sharp}, Case{{640, 480}, tall, sharp},
                       Case{{1280, 960}, tall, sharp}, Case{{1920, 1080}, tall, sharp},
                       Case{{1001, 700}, tall, sharp}, Case{{1920, 1200}, square, sharp},
                       Case{{333, 250}, tall, sharp}, Case{{960, 720}, tall, nearest},
                       Case{{1920, 1080}, tall, nearest}, Case{{960, 720}, tall, integer}}) {
    const ScalePlan plan = plan_scaling(c.out, c.shape, c.scaling);
    SCOPED_TRACE(testing::Message() << c.out.w << "x" << c.out.h << " " << str(plan.dst));
    const auto f = pattern(3);
    FrameScaler::RowSet all;
    all.fill(true);
    std::vector<std::uint32_t> drawn(static_cast<std::size_t>(c.out.w) *
                                     static_cast<std::size_t>(c.out.h));
    FrameScaler s;
    s.set_plan(plan);
    s.draw(f, all, drawn.data(), c.out.w);
    ASSERT_EQ(drawn, drawn_pixel_by_pixel(plan, c.out, f));
  }
}

}  // namespace
}  // namespace vgazine::desktop
