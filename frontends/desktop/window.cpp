// The window, its place on the screen, and the presenter that draws into it.
#include "frontends/desktop/window.hpp"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <langinfo.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The usable area of the first display (the screen less its panels), or the whole screen.
Rect usable_area() {
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) {
    return {0, 0, 1 << 14, 1 << 14};
  }
  return {r.x, r.y, r.w, r.h};
}

// The character type of the user's locale, and UTF-8 where that is not UTF-8 (the C locale of a
// bare environment): the titles are UTF-8, and X11 takes the window's title in the locale's
// encoding, so only under a UTF-8 locale does SDL set _NET_WM_NAME and a readable WM_NAME. Only
// the character type: numbers are written and read in the C locale everywhere.
void use_utf8_characters() {
  if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

// WM_NAME in the form every X client reads, Latin-1 or compound text (SDL writes it in the
// locale's own encoding, which a client in another locale cannot read).
void set_wm_name(Display* display, ::Window window, const std::string& title) {
  char* list[] = {const_cast<char*>(title.c_str())};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(display, window, &name);
    XFree(name.value);
  }
}

}  // namespace

struct Window::Sdl {
  struct Video {
    Video() : ok(SDL_Init(SDL_INIT_VIDEO) == 0) {}
    ~Video() { SDL_Quit(); }
    bool ok;
  } video;
  std::unique_ptr<SDL_Window, SdlDeleter> window;
  std::unique_ptr<Presenter> presenter;
};

Window::Window(const PlayOptions& options)
    : sdl_(std::make_unique<Sdl>()),
      shape_(options.square_pixels ? PixelShape::square : PixelShape::tall),
      scaling_(options.scaling),
      fullscreen_(options.fullscreen) {}

Window::~Window() = default;

std::unique_ptr<Window> Window::open(const PlayOptions& options,
                                     const std::vector<std::uint8_t>& icon) {
  use_utf8_characters();
  // The window's class, for the desktop to match it with the desktop entry (StartupWMClass on X11,
  // the entry's name as the app id on Wayland); the same for `vgazine-tool play`.
  // SDL reads them from the environment, where a user's own setting stays.
  setenv("SDL_VIDEO_X11_WMCLASS", "vgazine", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.vgazine.vgazine", 0);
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
  // Made hidden, given its icon and least size, then placed and shown; the window manager's
  // frame, once known, is made room for.
  const Rect usable = usable_area();
  Rect place = first_window(options.scale, w->shape_, usable, {});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window.reset(
      SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags));
  if (!sdl.window) {
    no_display(SDL_GetError());
    return nullptr;
  }
  SDL_SetWindowMinimumSize(sdl.window.get(), kMinWindow.w, kMinWindow.h);
  const int side = static_cast<int>(std::sqrt(static_cast<double>(icon.size() / 4)));
  if (side > 0 && static_cast<std::size_t>(side * side * 4) == icon.size()) {
    std::unique_ptr<SDL_Surface, SdlDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon.data()), side, side, 32, side * 4, SDL_PIXELFORMAT_RGBA32));
    if (surface) SDL_SetWindowIcon(sdl.window.get(), surface.get());
  }
  SDL_ShowWindow(sdl.window.get());
  Borders b;
  if (!options.fullscreen &&
      SDL_GetWindowBordersSize(sdl.window.get(), &b.top, &b.left, &b.bottom, &b.right) == 0) {
    const Rect framed = first_window(options.scale, w->shape_, usable, b);
    if (!(framed == place)) {
      SDL_SetWindowSize(sdl.window.get(), framed.w, framed.h);
      SDL_SetWindowPosition(sdl.window.get(), framed.x, framed.y);
    }
  }
  // On an X server without direct rendering (Xvfb, VNC, a forwarded display) OpenGL is
  // emulated on the CPU at a high cost in time and memory: there the frame is scaled on the CPU
  // straight into the window's shared memory, row by changed row. SDL_RENDER_DRIVER, when set,
  // asks for a renderer instead.
  bool on_cpu = false;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(sdl.window.get(), &wm) && wm.subsystem == SDL_SYSWM_X11) {
    Display* display = wm.info.x11.display;
    w->x11_ = display;
    w->x11_window_ = wm.info.x11.window;
    set_wm_name(display, w->x11_window_, options.title);
    int op = 0, event = 0, error = 0;
    const bool direct = XQueryExtension(display, "DRI3", &op, &event, &error) ||
                        XQueryExtension(display, "DRI2", &op, &event, &error);
    if (!direct && !SDL_getenv("SDL_RENDER_DRIVER")) {
      on_cpu = true;
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
  }
  // SDL's software renderer draws into the window's framebuffer, which SDL would otherwise back
  // with an OpenGL context: on a display without direct rendering, Mesa's emulation, with its
  // threads and memory, to show a picture already drawn on the CPU.
  if (const char* asked = SDL_getenv("SDL_RENDER_DRIVER");
      asked && SDL_strcasecmp(asked, "software") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  sdl.presenter = Presenter::create(sdl.window.get(), on_cpu, w->shape_, w->scaling_);
  if (!sdl.presenter) {
    no_display(SDL_GetError());
    return nullptr;
  }
  w->description_ = sdl.presenter->description() + ", video driver " + driver;
  SDL_StopTextInput();
  return w;
}

void Window::show(const frontend::Frame& frame) {
  sdl_->presenter->show(frame.vram, frame.dac);
}

void Window::render() {
  sdl_->presenter->present(false);
}

void Window::redraw() {
  sdl_->presenter->present(true);
}

void Window::set_title(const std::string& title) {
  SDL_SetWindowTitle(sdl_->window.get(), title.c_str());
  if (x11_) set_wm_name(x11_, x11_window_, title);
  // Sent now: a reader at rest sleeps on the connection without flushing Xlib's queue.
  if (x11_) XFlush(x11_);
}

void Window::set_stale(bool stale) {
  if (!sdl_->presenter->set_stale(stale)) return;
  redraw();
  if (x11_) XFlush(x11_);
}

void Window::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(sdl_->window.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  redraw();
}

}  // namespace vgazine::desktop
