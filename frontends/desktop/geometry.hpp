// Where the 320 x 200 frame goes in the window: its shape, its scale and the letterbox; and
// where the window goes on the screen.
#pragma once

#include <optional>
#include <string_view>

namespace vgazine::desktop {

// A 4:3 screen shows each mode 13h pixel 1.2 times as tall as wide; square pixels give 16:10.
enum class PixelShape { tall, square };

// sharp: the largest rectangle of the frame's shape, every pixel the same size, edges crisp.
// nearest: the same rectangle, each pixel repeated by nearest neighbour (some rows one screen
// row taller than others). integer: whole factors of the rows (both ways with square pixels).
enum class Scaling { sharp, nearest, integer };
std::optional<Scaling> parse_scaling(std::string_view name);

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// How the frame is drawn into an output of `out` pixels: first by nearest neighbour at
// `prescale` (whole factors of 320 x 200), then stretched into `dst`, centred in the output,
// with linear filtering when `filtered`. Filtering blends only the screen rows and columns where
// one source pixel meets the next, so all pixels show the same size.
struct ScalePlan {
  Rect dst;
  Size prescale;
  bool filtered = false;
  bool operator==(const ScalePlan&) const = default;
};
ScalePlan plan_scaling(Size out, PixelShape shape, Scaling scaling);

// The smallest window: the frame at its own size, with room for 4:3.
inline constexpr Size kMinWindow{320, 240};

// The frame a window manager adds around a window, in pixels.
struct Borders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// The first window's inside, on a screen whose usable area (without panels) is `usable`:
// 320K x 240K for tall pixels, 320K x 200K for square ones, K = `scale` (0: the default, 3).
// When that window and its `borders` would not fit, the largest whole K that does, and never
// less than kMinWindow. Centred in `usable`, and never placed above or left of it.
Rect first_window(int scale, PixelShape shape, Rect usable, Borders borders);

}  // namespace vgazine::desktop
