// Where the 320 x 200 frame goes in the window: its shape, its scale and the letterbox.
#pragma once

namespace vgazine::desktop {

// A 4:3 screen shows each mode 13h pixel 1.2 times as tall as wide; square pixels give 16:10.
enum class PixelShape { tall, square };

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

// The frame's rectangle in an output of `out` pixels, centred. With `integer`, each axis is
// scaled by a whole factor (for tall pixels the nearest whole factors to 1 : 1.2 that fit), and
// an output smaller than the frame falls back to the largest rectangle of the right shape.
Rect frame_rect(Size out, PixelShape shape, bool integer);

// The window's size for a scale factor K (0: the default, K = 3): 320K x 240K for tall pixels,
// 320K x 200K for square ones.
Size window_size(int scale, PixelShape shape);

}  // namespace vgazine::desktop
