// Drawing 320 x 200 frames into a window by a scale plan, in the way the display allows: on an X
// server without direct rendering (Xvfb, VNC) straight into the window's surface with the CPU
// scaler, redrawing and sending only the rows that changed; otherwise with an SDL renderer,
// which prescales through a target texture and stretches on the graphics card.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // A presenter for `window`: the surface kind when `on_cpu` (the renderer kind when the
  // surface's pixels are not 32-bit RGB), else the renderer kind. Null when neither can be
  // made; SDL_GetError() says why.
  static std::unique_ptr<Presenter> create(SDL_Window* window, bool on_cpu, PixelShape shape,
                                           Scaling scaling);

  // The frame to draw at the next present: display memory through the colour table.
  void show(std::span<const std::uint8_t, 64'000> vram, std::span<const std::uint8_t, 768> dac);
  // Draws what changed since the last present; with `everything`, the whole window, as after
  // it was exposed, resized or made fullscreen.
  virtual void present(bool everything) = 0;
  // Marks the picture stale (stale_mark.hpp) from the next present on, or unmarks it; true when
  // that changes what is drawn (present everything then).
  bool set_stale(bool stale) {
    if (stale == stale_) return false;
    stale_ = stale;
    return true;
  }
  // How it draws, for the stats log: "renderer NAME" or "window surface".
  virtual std::string description() const = 0;

 protected:
  Presenter(PixelShape shape, Scaling scaling) : shape_(shape), scaling_(scaling) {}
  // The source rows changed since the last present.
  std::array<bool, 200> changed_{};
  bool any_changed_ = false;
  bool have_frame_ = false;
  bool stale_ = false;
  std::array<std::uint32_t, 64'000> frame_{};  // 0xAARRGGBB
  std::array<std::uint8_t, 64'000> vram_{};
  std::array<std::uint8_t, 768> dac_{};
  PixelShape shape_;
  Scaling scaling_;
};

}  // namespace vgazine::desktop
