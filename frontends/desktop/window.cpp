// The window, its renderer and the frame's texture.
#include "frontends/desktop/window.hpp"

#include <SDL_syswm.h>

#include <iostream>

namespace vgazine::desktop {
namespace {

void no_display(const char* what) {
  std::cerr << "vgazine: no display available (" << what
            << "); the headless tools need none: `vgazine-tool sim` runs the reader, "
               "`vgazine-tool shot` writes a frame as PNG\n";
}

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

}  // namespace

struct Window::Sdl {
  struct Video {
    Video() : ok(SDL_Init(SDL_INIT_VIDEO) == 0) {}
    ~Video() { SDL_Quit(); }
    bool ok;
  } video;
  std::unique_ptr<SDL_Window, SdlDeleter> window;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture;
};

Window::Window(const PlayOptions& options)
    : sdl_(std::make_unique<Sdl>()),
      shape_(options.square_pixels ? PixelShape::square : PixelShape::tall),
      integer_(options.integer),
      fullscreen_(options.fullscreen) {}

Window::~Window() = default;

std::unique_ptr<Window> Window::open(const PlayOptions& options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Presenting must never wait for the display's refresh.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  // Without a Wayland display, SDL's attempt at one only prints libwayland's complaint.
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
  }
  std::unique_ptr<Window> w(new Window(options));
  Sdl& sdl = *w->sdl_;
  if (!sdl.video.ok) {
    no_display(SDL_GetError());
    return nullptr;
  }
  // With no display SDL falls back to drivers that draw nowhere; only asked for, they are kept.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    no_display("no X11 or Wayland display found");
    return nullptr;
  }
  const Rect size = first_window(options.scale, w->shape_, {0, 0, 1 << 14, 1 << 14}, {});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window.reset(SDL_CreateWindow("vgazine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    size.w, size.h, flags));
  if (!sdl.window) {
    no_display(SDL_GetError());
    return nullptr;
  }
  // On an X server without direct rendering (Xvfb, VNC, a forwarded display) OpenGL is
  // emulated on the CPU at a high cost in time and memory: SDL's software renderer, drawing
  // straight into shared memory, is cheaper there. SDL_RENDER_DRIVER still decides if set.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(sdl.window.get(), &wm) && wm.subsystem == SDL_SYSWM_X11) {
    Display* display = wm.info.x11.display;
    w->x11_ = display;
    int op = 0, event = 0, error = 0;
    const bool direct = XQueryExtension(display, "DRI3", &op, &event, &error) ||
                        XQueryExtension(display, "DRI2", &op, &event, &error);
    if (!direct && !SDL_getenv("SDL_RENDER_DRIVER")) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
  }
  sdl.renderer.reset(SDL_CreateRenderer(sdl.window.get(), -1, 0));
  if (!sdl.renderer) {
    sdl.renderer.reset(SDL_CreateRenderer(sdl.window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!sdl.renderer) {
    no_display(SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdl.renderer.get(), &info);
  w->description_ = std::string("renderer ") + info.name + ", video driver " + driver;
  sdl.texture.reset(SDL_CreateTexture(sdl.renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, 320, 200));
  if (!sdl.texture) {
    std::cerr << "vgazine: " << SDL_GetError() << "\n";
    return nullptr;
  }
  SDL_SetTextureScaleMode(sdl.texture.get(), SDL_ScaleModeNearest);  // sharp, never blurred
  SDL_StopTextInput();
  return w;
}

void Window::show(const frontend::Frame& frame) {
  frontend::frame_to_argb(frame.vram, frame.dac, argb_);
  SDL_UpdateTexture(sdl_->texture.get(), nullptr, argb_.data(), 320 * 4);
  have_frame_ = true;
}

void Window::render() {
  SDL_Renderer* renderer = sdl_->renderer.get();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);  // the drawable size: right on HiDPI too
  const Rect r = plan_scaling({w, h}, shape_, integer_ ? Scaling::integer : Scaling::nearest).dst;
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (have_frame_) SDL_RenderCopy(renderer, sdl_->texture.get(), nullptr, &dst);
  SDL_RenderPresent(renderer);
}

void Window::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(sdl_->window.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  render();
}

}  // namespace vgazine::desktop
