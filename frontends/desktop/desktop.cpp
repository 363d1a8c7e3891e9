// The SDL2 front end: window, retrace clock, keyboard and the --stats log.
#include "frontends/desktop/desktop.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "frontends/desktop/frame.hpp"
#include "frontends/desktop/geometry.hpp"
#include "frontends/desktop/keymap.hpp"
#include "frontends/desktop/retrace_clock.hpp"
#include "frontends/desktop/stats.hpp"
#include "hw/pc.hpp"
#include "pixels/png_io.hpp"
#include "shell/program.hpp"

namespace vgazine::desktop {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// The start of the process, near enough: the origin of the times in the stats log.
const Clock::time_point g_process_start = Clock::now();

volatile std::sig_atomic_t g_signal = 0;
extern "C" void on_signal(int sig) {
  g_signal = sig;
}

// Thrown out of the machine's waits and reads to end the run: the window closed or a signal.
struct Stop {
  int code;
};

// After this many keyboard reads with no retrace wait, the program is polling at rest.
constexpr int kIdleReads = 1'000;
// From the start of the retrace to the first visible line of mode 13h: about 37 of its 449
// lines. Drawing done by then is in the picture of that refresh.
constexpr nanoseconds kBlanking{1'000'000};
// While the program runs, input is looked at least this often.
constexpr nanoseconds kPumpInterval{500'000};

// One ppoll on `fd` for `ns` nanoseconds; the time type is ppoll's own.
template <class Time>
int poll_for(pollfd& fd, long long ns, int (*poll)(pollfd*, nfds_t, const Time*, const sigset_t*)) {
  Time t{};
  t.tv_sec = static_cast<decltype(t.tv_sec)>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<decltype(t.tv_nsec)>(ns % 1'000'000'000);
  return poll(&fd, 1, &t, nullptr);
}

double seconds_since_start(Clock::time_point t) {
  return std::chrono::duration<double>(t - g_process_start).count();
}

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

class SdlVideo {
 public:
  SdlVideo() : ok_(SDL_Init(SDL_INIT_VIDEO) == 0) {}
  ~SdlVideo() { SDL_Quit(); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

class DesktopFrontend final : public hw::Frontend {
 public:
  DesktopFrontend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                  const PlayOptions& options, std::FILE* stats, Display* x11)
      : window_(window),
        renderer_(renderer),
        texture_(texture),
        shape_(options.square_pixels ? PixelShape::square : PixelShape::tall),
        integer_(options.integer),
        fullscreen_(options.fullscreen),
        stats_(stats),
        x11_(x11) {}

  // Retrace 0 begins now; the program starts at once.
  void start() {
    origin_ = Clock::now();
    last_pump_ = origin_;
    next_ = 1;
    next_deadline_ = deadline(next_);
  }

  void wait_retrace(const hw::Pc& pc) override {
    service(pc, Clock::now());
    // The program has drawn what it draws after the last retrace: that is the picture the
    // display scans out from the end of the blanking interval on.
    present_pending(pc);
    const std::uint64_t target = next_;
    sleep_until(pc, deadline(target), false);
    if (next_ <= target) service(pc, Clock::now());
    reads_ = 0;
  }

  std::uint8_t read_keyboard_port(const hw::Pc& pc) override {
    if (++reads_ > kIdleReads) {
      // Polling at rest: sleep until the next key or the next retrace, whichever is first. A
      // key gives the program a fresh run of reads; a retrace alone changes nothing it can see.
      present_pending(pc);
      if (sleep_until(pc, deadline(next_), true)) reads_ = 0;
      service(pc, Clock::now());
    } else {
      const auto now = Clock::now();
      if (now >= next_deadline_) service(pc, now);
      if (pending_ && now >= deadline(*pending_) + kBlanking) present_pending(pc);
      if (now - last_pump_ >= kPumpInterval) pump(pc);
    }
    return port_.latest();
  }

  // Draws the last frame again, e.g. once before the program starts.
  void redraw() { render(); }

 private:
  Clock::time_point deadline(std::uint64_t n) const {
    return origin_ + nanoseconds(retrace_start_ns(n));
  }

  // Handles input until `until`. With `stop_on_key`, returns true as soon as a key byte has
  // been delivered; otherwise returns false at `until`. Sleeps; never spins.
  bool sleep_until(const hw::Pc& pc, Clock::time_point until, bool stop_on_key) {
    for (;;) {
      if (g_signal) throw Stop{128 + g_signal};
      if (x11_) {
        // Events are handled before sleeping on the connection: those it has brought, those Xlib
        // has queued on the way (e.g. while presenting) and those SDL has made itself.
        if (readable_ || XEventsQueued(x11_, QueuedAlready) > 0 ||
            SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
          readable_ = false;
          if (pump(pc) && stop_on_key) return true;
        }
        const auto now = Clock::now();
        if (now >= until) return false;
        const auto left = std::chrono::duration_cast<nanoseconds>(until - now).count();
        pollfd fd{ConnectionNumber(x11_), POLLIN, 0};
        // Input, the deadline, or a signal.
        if (poll_for(fd, left, &ppoll) != 0) readable_ = true;
        continue;
      }
      const auto now = Clock::now();
      if (now >= until) return false;
      const auto left = until - now;
      if (left > std::chrono::milliseconds(2)) {
        // SDL's wait has millisecond steps: wake a little early, then sleep exactly.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() - 1;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) {
          bool delivered = handle(pc, e);
          delivered = pump(pc) || delivered;
          if (delivered && stop_on_key) return true;
        }
      } else {
        std::this_thread::sleep_until(until);
      }
    }
  }

  // Handles every pending event; true if a key byte was delivered.
  bool pump(const hw::Pc& pc) {
    if (g_signal) throw Stop{128 + g_signal};
    last_pump_ = Clock::now();
    bool delivered = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) delivered = handle(pc, e) || delivered;
    return delivered;
  }

  bool handle(const hw::Pc& pc, const SDL_Event& e) {
    // A retrace that has begun is shown before any later input is latched.
    const auto now = Clock::now();
    if (now >= next_deadline_) service(pc, now);
    switch (e.type) {
      case SDL_QUIT:
        throw Stop{0};
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            throw Stop{0};
          case SDL_WINDOWEVENT_FOCUS_LOST:
            return latch(port_.release_all());
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_RESTORED:
            render();
            return false;
          default:
            return false;
        }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const auto& k = e.key;
        auto r = port_.key(k.keysym.scancode, k.state == SDL_PRESSED, k.repeat != 0,
                           (k.keysym.mod & KMOD_ALT) != 0);
        if (r.action == HostAction::toggle_fullscreen) toggle_fullscreen();
        if (r.action == HostAction::save_frame) save_frame();
        return latch(r.bytes);
      }
      default:
        return false;
    }
  }

  bool latch(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return false;
    const double t = seconds_since_start(Clock::now());
    for (std::uint8_t b : bytes) stats_.key(b, t);
    return true;
  }

  // Begins the latest retrace begun by `now`. Its frame is shown once the program has done the
  // drawing it does in the blanking interval (at its next wait or rest), as a VGA shows what is
  // written right after the retrace starts; retraces before it that passed unseen are logged.
  void service(const hw::Pc& pc, Clock::time_point now) {
    const auto since = std::chrono::duration_cast<nanoseconds>(now - origin_).count();
    const std::uint64_t k =
        retraces_begun(static_cast<std::uint64_t>(std::max<long long>(0, since)));
    if (k < next_) return;
    present_pending(pc);
    const double t_begin = seconds_since_start(now);
    for (; next_ < k; ++next_) stats_.retrace(next_, t_begin, std::nullopt, hash_);
    pending_ = k;
    pending_begin_ = t_begin;
    next_ = k + 1;
    next_deadline_ = deadline(next_);
  }

  // Shows the frame of the retrace begun last, as the machine holds it now.
  void present_pending(const hw::Pc& pc) {
    if (!pending_) return;
    take_frame(pc);
    render_if_changed();
    stats_.retrace(*pending_, pending_begin_, seconds_since_start(Clock::now()), hash_);
    pending_.reset();
  }

  // Takes the machine's frame if it differs from the one shown.
  void take_frame(const hw::Pc& pc) {
    if (!pc.take_frame_touched() && have_frame_) return;
    const bool vga = pc.mode() == hw::kModeVga;
    if (have_frame_ && vga == shown_vga_ &&
        (!vga || (std::ranges::equal(pc.vram(), vram_) && std::ranges::equal(pc.dac(), dac_)))) {
      return;
    }
    have_frame_ = true;
    shown_vga_ = vga;
    if (vga) {
      std::ranges::copy(pc.vram(), vram_.begin());
      std::ranges::copy(pc.dac(), dac_.begin());
    } else {
      vram_.fill(0);  // no frames outside mode 13h: black
      dac_.fill(0);
    }
    frame_to_argb(vram_, dac_, argb_);
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), 320 * 4);
    if (stats_.enabled()) hash_ = frame_hash(vram_, dac_);
    changed_ = true;
  }

  void render_if_changed() {
    if (changed_) render();
  }

  void render() {
    changed_ = false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);  // the drawable size: right on HiDPI too
    const Rect r = plan_scaling({w, h}, shape_, integer_ ? Scaling::integer : Scaling::nearest).dst;
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (have_frame_) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  void toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    render();
  }

  // F12: the frame on screen as a 320 x 200 PNG in the current folder.
  void save_frame() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path;
    for (int i = 1; i < 100'000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "vgazine-%04d.png", i);
      path = fs::absolute(name, ec);
      if (!fs::exists(path, ec)) break;
    }
    try {
      pixels::write_rgb_png(path, 320, 200, frame_to_rgb(vram_, dac_));
      std::cout << "saved " << path.string() << std::endl;
    } catch (const std::exception& e) {
      std::cerr << "vgazine: cannot save the frame: " << e.what() << std::endl;
    }
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  PixelShape shape_;
  bool integer_;
  bool fullscreen_;
  StatsLog stats_;
  KeyPort port_;

  Clock::time_point origin_{};
  Clock::time_point last_pump_{};
  std::uint64_t next_ = 1;                // the first retrace not yet begun
  std::optional<std::uint64_t> pending_;  // begun, its frame not yet shown
  double pending_begin_ = 0;
  Clock::time_point next_deadline_ = Clock::time_point::max();
  Display* x11_;  // the X connection, to sleep on with nanosecond timeouts; null: other systems
  bool readable_ = true;
  int reads_ = 0;

  bool have_frame_ = false;
  bool shown_vga_ = false;
  bool changed_ = false;
  std::uint64_t hash_ = 0;
  std::array<std::uint8_t, 64'000> vram_{};
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint32_t, 64'000> argb_{};
};

void no_display(const char* what) {
  std::cerr << "vgazine: no display available (" << what
            << "); the headless tools need none: `vgazine-tool sim` runs the reader, "
               "`vgazine-tool shot` writes a frame as PNG\n";
}

}  // namespace

int play(content::Image& image, const PlayOptions& options) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stats(nullptr, &std::fclose);
  if (!options.stats.empty()) {
    stats.reset(std::fopen(options.stats.c_str(), "w"));
    if (!stats) {
      std::cerr << "error: " << options.stats << ": cannot write\n";
      return 2;
    }
    std::setvbuf(stats.get(), nullptr, _IOLBF, 1 << 16);
    const double origin = std::chrono::duration<double>(g_process_start.time_since_epoch()).count();
    std::fprintf(stats.get(),
                 "# n t_begin t_presented hash [BB@t ...]; t in s since %.6f on the monotonic "
                 "clock\n",
                 origin);
  }

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Presenting must never wait for the display's refresh.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  // Without a Wayland display, SDL's attempt at one only prints libwayland's complaint.
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
  }
  SdlVideo video;
  if (!video.ok()) {
    no_display(SDL_GetError());
    return 1;
  }
  // With no display SDL falls back to drivers that draw nowhere; only asked for, they are kept.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    no_display("no X11 or Wayland display found");
    return 1;
  }
  const PixelShape shape = options.square_pixels ? PixelShape::square : PixelShape::tall;
  const Rect size = first_window(options.scale, shape, {0, 0, 1 << 14, 1 << 14}, {});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<SDL_Window, SdlDeleter> window(SDL_CreateWindow(
      "vgazine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags));
  if (!window) {
    no_display(SDL_GetError());
    return 1;
  }
  // On an X server without direct rendering (Xvfb, VNC, a forwarded display) OpenGL is
  // emulated on the CPU at a high cost in time and memory: SDL's software renderer, drawing
  // straight into shared memory, is cheaper there. SDL_RENDER_DRIVER still decides if set.
  Display* x11 = nullptr;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window.get(), &wm) && wm.subsystem == SDL_SYSWM_X11) {
    Display* display = wm.info.x11.display;
    x11 = display;
    int op = 0, event = 0, error = 0;
    const bool direct = XQueryExtension(display, "DRI3", &op, &event, &error) ||
                        XQueryExtension(display, "DRI2", &op, &event, &error);
    if (!direct && !SDL_getenv("SDL_RENDER_DRIVER")) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
  }
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer(SDL_CreateRenderer(window.get(), -1, 0));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer) {
    no_display(SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer.get(), &info);
  if (stats)
    std::fprintf(stats.get(), "# renderer %s, video driver %s\n", info.name, driver.c_str());
  std::unique_ptr<SDL_Texture, SdlDeleter> texture(SDL_CreateTexture(
      renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200));
  if (!texture) {
    std::cerr << "vgazine: " << SDL_GetError() << "\n";
    return 1;
  }
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);  // sharp, never blurred
  SDL_StopTextInput();

  struct sigaction action {};
  action.sa_handler = on_signal;  // no SA_RESTART: a signal cuts a wait short
  sigemptyset(&action.sa_mask);
  struct sigaction old_int {
  }, old_term{};
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);

  DesktopFrontend frontend(window.get(), renderer.get(), texture.get(), options, stats.get(), x11);
  frontend.redraw();
  hw::Pc pc(frontend, image);
  frontend.start();
  int code = 0;
  try {
    code = run_program(pc, image);
  } catch (const Stop& stop) {
    code = stop.code;
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  return code;
}

}  // namespace vgazine::desktop
