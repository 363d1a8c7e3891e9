// The SDL window that shows the frame: made once, then drawn into. It reads no events and keeps
// no time.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/common/frame.hpp"
#include "frontends/desktop/desktop.hpp"
#include "frontends/desktop/geometry.hpp"
#include "frontends/desktop/presenter.hpp"

namespace vgazine::desktop {

class Window {
 public:
  // Opens the window that `options` ask for, titled `options.title`, with `icon` (RGBA, square,
  // none when empty) as its icon; prints why and returns null when there is no display (or SDL
  // cannot draw on it). The first window fits the display's usable area.
  static std::unique_ptr<Window> open(const PlayOptions& options,
                                      const std::vector<std::uint8_t>& icon);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The frame to draw from now on; drawn at the next render().
  void show(const frontend::Frame& frame);
  // Draws what changed in the frame since the last render (nothing before the first frame).
  void render();
  // Draws the whole window again, letterboxed in black: after it was exposed or resized.
  void redraw();
  void toggle_fullscreen();
  // The title, in UTF-8: in _NET_WM_NAME, and in WM_NAME as the older X clients read it.
  void set_title(const std::string& title);
  // Marks the picture stale (a live preview whose sources do not build): drawn dimmed, in a
  // frame, until unmarked; the frame shown is the same, and F12 saves it as it is. Drawn now.
  void set_stale(bool stale);

  PixelShape shape() const { return shape_; }
  // The X connection to sleep on with nanosecond timeouts; null on other systems.
  Display* x11() const { return x11_; }
  // "renderer NAME, video driver NAME", for the stats log.
  const std::string& description() const { return description_; }

 private:
  struct Sdl;  // SDL's objects, in the order they are destroyed
  explicit Window(const PlayOptions& options);

  std::unique_ptr<Sdl> sdl_;
  PixelShape shape_;
  Scaling scaling_;
  bool fullscreen_;
  Display* x11_ = nullptr;
  ::Window x11_window_ = 0;
  std::string description_;
};

}  // namespace vgazine::desktop
