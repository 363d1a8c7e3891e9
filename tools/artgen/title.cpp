// The title picture: a sunset over a grid, the magazine's name and the menu window's frame.
#include <cmath>

#include "tools/artgen/pictures.hpp"

namespace vgazine::artgen {

// Title picture, 320x200, title palette.

namespace {

namespace title {
constexpr int black = 16;
constexpr int sky = 17, sky_n = 48;
constexpr int sun = 65, sun_n = 32;
constexpr int ground = 97, ground_n = 8;
constexpr int grid = 105, grid_n = 8;
constexpr int chrome_hi = 113, chrome_hi_n = 16;  // upper half of the big logo: cold sky
constexpr int chrome_lo = 129, chrome_lo_n = 16;  // lower half: warm ground
constexpr int outline = 145, shadow = 146, white = 147, edge = 148;
constexpr int extrude = 149, extrude_n = 6;
constexpr int star = 155, star_n = 8;
constexpr int hill = 163, hill_n = 16;
constexpr int caption = 179, caption_n = 8;
constexpr int hot = 187, hot_n = 16;  // face of the first logo line
constexpr int spare = 203;            // 203..255: a grey ramp, unused by the picture

constexpr int horizon = 150;
constexpr int sun_x = 160, sun_y = 140, sun_r = 42;
}  // namespace title

}  // namespace

Palette title_palette() {
  using namespace title;
  Palette p = base_palette();
  p[black] = {0, 0, 0};
  ramp(p, sky, sky_n,
       {{0.0, {1, 0, 7}},
        {0.35, {8, 2, 22}},
        {0.62, {28, 5, 38}},
        {0.84, {52, 14, 38}},
        {1.0, {63, 36, 30}}});
  ramp(p, sun, sun_n,
       {{0.0, {63, 63, 40}}, {0.3, {63, 52, 14}}, {0.65, {63, 26, 18}}, {1.0, {56, 8, 40}}});
  ramp(p, ground, ground_n, {{0.0, {28, 6, 38}}, {0.3, {11, 2, 22}}, {1.0, {3, 0, 8}}});
  ramp(p, grid, grid_n, {{0.0, {32, 8, 44}}, {0.6, {54, 16, 58}}, {1.0, {63, 44, 63}}});
  ramp(p, chrome_hi, chrome_hi_n, {{0.0, {6, 10, 34}}, {0.55, {26, 40, 62}}, {1.0, {60, 63, 63}}});
  ramp(p, chrome_lo, chrome_lo_n, {{0.0, {22, 8, 6}}, {0.45, {50, 26, 10}}, {1.0, {63, 58, 32}}});
  p[outline] = {2, 0, 6};
  p[shadow] = {5, 0, 12};
  p[white] = {63, 63, 63};
  p[edge] = {14, 4, 24};
  ramp(p, extrude, extrude_n, {{0.0, {16, 4, 34}}, {1.0, {5, 1, 16}}});
  ramp(p, star, star_n, {{0.0, {14, 12, 30}}, {0.6, {40, 40, 56}}, {1.0, {63, 63, 63}}});
  ramp(p, hill, hill_n, {{0.0, {52, 16, 46}}, {0.12, {30, 6, 36}}, {1.0, {7, 1, 16}}});
  ramp(p, caption, caption_n, {{0.0, {63, 63, 63}}, {0.5, {30, 60, 63}}, {1.0, {12, 34, 58}}});
  ramp(p, hot, hot_n,
       {{0.0, {63, 63, 44}}, {0.35, {63, 46, 10}}, {0.7, {63, 18, 20}}, {1.0, {40, 4, 44}}});
  ramp(p, spare, 256 - spare, {{0.0, {0, 0, 0}}, {1.0, {63, 63, 63}}});
  return p;
}

namespace {

bool in_frame(int x, int y) {
  return x >= 1 && x <= 88 && y >= 1 && y <= 46;
}

// The frame of the menu window: field 0, band 1, outline 11.
int frame_colour(int x, int y) {
  if (x >= 4 && x <= 85 && y >= 4 && y <= 43) return 0;
  if (x >= 2 && x <= 87 && y >= 2 && y <= 45) return 1;
  return 11;
}

}  // namespace

Image make_title(const std::map<std::uint32_t, Glyph>& font, const Masthead& issue_data) {
  using namespace title;
  Image img(320, 200, black);
  XorShift rng{0x13131996};

  // Sky: a dithered gradient, warmer and brighter around the sun.
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < img.w; ++x) {
      const double t = std::pow(static_cast<double>(y) / (horizon - 1), 1.5);
      const double d = std::hypot(x - sun_x, (y - sun_y) * 1.3);
      const double glow = 0.30 * std::exp(-std::max(0.0, d - sun_r) / 26.0);
      img.at(x, y) = static_cast<std::uint8_t>(dither(sky, sky_n, t + glow, x, y));
    }

  // Stars, thinning out towards the horizon; none near the menu window.
  for (int i = 0; i < 150; ++i) {
    const int x = rng.below(320);
    const int y = static_cast<int>(std::pow(rng.unit(), 1.4) * 112);
    const int b = rng.below(star_n);
    if (x <= 94 && y <= 52) continue;
    const double fade = 1.0 - static_cast<double>(y) / 130;
    img.set(x, y, star + std::clamp(static_cast<int>(b * fade), 0, star_n - 1));
  }
  const std::array<std::array<int, 2>, 7> big{
      {{118, 58}, {286, 60}, {30, 72}, {232, 100}, {300, 6}, {58, 108}, {146, 4}}};
  for (const auto& s : big) {
    for (int k = 1; k <= 2; ++k) {
      const int c = star + (k == 1 ? 4 : 1);
      img.set(s[0] - k, s[1], c), img.set(s[0] + k, s[1], c);
      img.set(s[0], s[1] - k, c), img.set(s[0], s[1] + k, c);
    }
    img.set(s[0], s[1], star + star_n - 1);
  }

  // The sun: a gradient disc cut by widening slits towards the horizon.
  const std::array<std::array<int, 2>, 6> slits{
      {{124, 1}, {130, 1}, {135, 2}, {140, 2}, {144, 3}, {148, 3}}};
  for (int y = sun_y - sun_r; y < horizon; ++y) {
    bool slit = false;
    for (const auto& s : slits) slit = slit || (y >= s[0] && y < s[0] + s[1]);
    if (slit) continue;
    for (int x = sun_x - sun_r; x <= sun_x + sun_r; ++x) {
      const double dx = x - sun_x + 0.5, dy = y - sun_y + 0.5;
      if (dx * dx + dy * dy > sun_r * sun_r) continue;
      const double t = static_cast<double>(y - (sun_y - sun_r)) / (horizon - (sun_y - sun_r));
      img.at(x, y) = static_cast<std::uint8_t>(dither(sun, sun_n, t, x, y));
    }
  }

  // Hills: midpoint displacement with a fixed seed, low in front of the sun.
  std::vector<double> hm(513, 0.0);
  hm[0] = 0.7, hm[256] = 0.9, hm[512] = 0.6;
  for (int step = 256; step > 1; step /= 2) {
    const double amp = 1.2 * std::pow(step / 256.0, 0.8);
    for (int x = step / 2; x < 512; x += step)
      hm[x] = (hm[x - step / 2] + hm[x + step / 2]) / 2 + (rng.unit() - 0.5) * amp;
  }
  const auto [lo, hi] = std::minmax_element(hm.begin(), hm.begin() + 320);
  for (double& v : hm) v = (v - *lo) / (*hi - *lo);
  std::vector<int> hill_h(320);
  for (int x = 0; x < 320; ++x) {
    const double side = std::clamp((std::abs(x - sun_x) - 26.0) / 90.0, 0.0, 1.0);
    const double env = side * side * (3 - 2 * side);
    hill_h[static_cast<std::size_t>(x)] =
        static_cast<int>((0.25 + hm[static_cast<std::size_t>(x)]) * 20 * env);
  }
  for (int x = 0; x < 320; ++x) {
    const int h = hill_h[static_cast<std::size_t>(x)];
    // Slopes facing the sun are lit: their top pixels stay bright longer.
    const int next = hill_h[static_cast<std::size_t>(std::clamp(x + (x < sun_x ? 1 : -1), 0, 319))];
    const int lit = next < h ? 2 : 0;
    for (int d = 0; d < h; ++d) {
      const int y = horizon - h + d;
      const int c = d < 1 + lit ? 0 : 1 + (d - 1) * (hill_n - 2) / std::max(1, h);
      img.set(x, y, hill + std::clamp(c, 0, hill_n - 1));
    }
  }

  // Ground with a grid receding to the vanishing point on the horizon.
  for (int y = horizon; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      img.at(x, y) = static_cast<std::uint8_t>(
          dither(ground, ground_n, std::sqrt((y - horizon) / 49.0), x, y));
  auto grid_colour = [](int, int y) {
    const double t = std::clamp((y - horizon) / 36.0, 0.0, 1.0);
    return grid + static_cast<int>(t * (grid_n - 1) + 0.5);
  };
  for (int n = 1; n < 40; ++n) {
    const double dy = 150.0 / (n + 2.2);
    const int y = horizon + static_cast<int>(dy);
    const double next = 150.0 / (n + 3.2);
    if (dy - next < 1.5 || y >= img.h) continue;  // closer lines would merge into a band
    for (int x = 0; x < img.w; ++x) img.at(x, y) = static_cast<std::uint8_t>(grid_colour(x, y));
  }
  // Vertical lines from the vanishing point; the first rows stay in the haze of the horizon.
  for (int m = -30; m <= 30; ++m)
    line(img, sun_x, horizon, sun_x + m * 28, horizon + 50, [&](int x, int y) {
      return y - horizon < 3 ? static_cast<int>(img.at(x, y)) : grid_colour(x, y);
    });
  for (int x = 0; x < img.w; ++x) img.at(x, horizon) = static_cast<std::uint8_t>(grid + grid_n - 1);

  // Captions either side of the sun.
  const Mask issue = text_mask(font, "ВЫПУСК " + issue_data.number, 2, 2, 1, false);
  const Mask month = text_mask(font, issue_data.date, 2, 2, 1, false);
  const int cap_y = 115;
  draw_caption(img, issue, (sun_x - sun_r - issue.w) / 2 - 2, cap_y, caption, caption_n, outline,
               shadow);
  draw_caption(img, month, sun_x + sun_r + (320 - sun_x - sun_r - month.w) / 2 + 2, cap_y, caption,
               caption_n, outline, shadow);

  // The name: first line right of the menu window, second line big over the sun.
  const Mask line1 = text_mask(font, "ТРИНАДЦАТЫЙ", 4, 4, 1, true);
  LogoStyle hot_style;
  hot_style.face_first = hot, hot_style.face_count = hot_n, hot_style.scan_step = 2;
  hot_style.highlight = white, hot_style.edge_dark = edge, hot_style.outline = outline;
  hot_style.extrude = {extrude + 1, extrude + 3, extrude + 5};
  const int l1x = 92 + (320 - 92 - line1.w) / 2 - 2;
  draw_logo(img, line1, l1x, 8, hot_style);

  const Mask line2 = text_mask(font, "РЕЖИМ", 8, 9, 1, true);
  LogoStyle chrome;
  chrome.face_first = chrome_hi, chrome.face_count = chrome_hi_n;
  chrome.split = 0.5, chrome.lower_first = chrome_lo, chrome.lower_count = chrome_lo_n;
  chrome.scan_step = 2, chrome.highlight = white, chrome.edge_dark = edge, chrome.outline = outline;
  chrome.extrude = {extrude, extrude + 1, extrude + 3, extrude + 5};
  draw_logo(img, line2, (320 - line2.w) / 2 - 2, 50, chrome);

  // The frame of the menu window, drawn last over a clean corner.
  for (int y = 1; y <= 46; ++y)
    for (int x = 1; x <= 88; ++x) img.at(x, y) = static_cast<std::uint8_t>(frame_colour(x, y));

  // Rules: 0 only in the field, 1 and 11 only in the frame as laid out, all else 16..255.
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const int c = img.at(x, y);
      if (in_frame(x, y) ? c != frame_colour(x, y) : c < 16)
        fail("title.png breaks the frame rules");
    }
  return img;
}

}  // namespace vgazine::artgen
