// The SDL window that shows the frame: made once, then drawn into. It reads no events and keeps
// no time.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "frontends/common/frame.hpp"
#include "frontends/desktop/desktop.hpp"
#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

class Window {
 public:
  // Opens the window that `options` ask for; prints why and returns null when there is no
  // display (or SDL cannot draw on it).
  static std::unique_ptr<Window> open(const PlayOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The frame to draw from now on; drawn at the next render().
  void show(const frontend::Frame& frame);
  // Draws the frame shown last (nothing before the first), letterboxed in black.
  void render();
  void toggle_fullscreen();

  // The X connection to sleep on with nanosecond timeouts; null on other systems.
  Display* x11() const { return x11_; }
  // "renderer NAME, video driver NAME", for the stats log.
  const std::string& description() const { return description_; }

 private:
  struct Sdl;  // SDL's objects, in the order they are destroyed
  explicit Window(const PlayOptions& options);

  std::unique_ptr<Sdl> sdl_;
  PixelShape shape_;
  bool integer_;
  bool fullscreen_;
  bool have_frame_ = false;
  Display* x11_ = nullptr;
  std::string description_;
  std::array<std::uint32_t, 64'000> argb_{};
};

}  // namespace vgazine::desktop
