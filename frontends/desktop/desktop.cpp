// The desktop reader: the program on the virtual PC, paced by the real clock, in an SDL window.
#include "frontends/desktop/desktop.hpp"

#include <cstdio>
#include <iostream>
#include <memory>

#include "frontends/common/article_keys.hpp"
#include "frontends/common/pacer.hpp"
#include "frontends/desktop/host.hpp"
#include "frontends/desktop/replay.hpp"
#include "frontends/desktop/window.hpp"
#include "hw/pc.hpp"
#include "pixels/icon.hpp"
#include "shell/program.hpp"

namespace vgazine::desktop {

int play(content::Image& image, const PlayOptions& options) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stats(nullptr, &std::fclose);
  if (!options.stats.empty()) {
    stats.reset(std::fopen(options.stats.c_str(), "w"));
    if (!stats) {
      std::cerr << "error: " << options.stats << ": cannot write\n";
      return 2;
    }
    std::setvbuf(stats.get(), nullptr, _IOLBF, 1 << 16);
    std::fprintf(stats.get(),
                 "# n t_begin t_presented hash [BB@t ...]; t in s since %.6f on the monotonic "
                 "clock\n",
                 process_start_seconds());
  }
  // The key script is written afresh by each run: after a reload, the run on screen replays the
  // keys of the one before and goes on.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> keys_file(nullptr, &std::fclose);
  auto open_keys = [&] {
    if (options.save_keys.empty()) return true;
    keys_file.reset(std::fopen(options.save_keys.c_str(), "w"));
    if (!keys_file) return false;
    std::setvbuf(keys_file.get(), nullptr, _IOLBF, 1 << 16);
    std::fputs(KeyScriptLog::kHeader, keys_file.get());
    if (options.article) {
      std::fprintf(keys_file.get(),
                   "# begun on article %d: retraces count from its first page; replay it with "
                   "--article %d\n",
                   options.article, options.article);
    }
    return true;
  };
  if (!open_keys()) {
    std::cerr << "error: " << options.save_keys << ": cannot write\n";
    return 2;
  }
  const std::unique_ptr<Window> window = Window::open(
      options, pixels::header_icon_rgba(image.header_picture(), image.viewer_palette(), 48));
  if (!window) return 1;
  if (stats) std::fprintf(stats.get(), "# %s\n", window->description().c_str());

  const SignalStop signals;
  window->redraw();  // black until the first retrace
  // Each pass is one run of the program; a reload starts the next on the new image.
  std::optional<content::Image> reloaded;
  // The first run opens the article asked for; a reload replays those keys with the rest.
  std::vector<SeenKey> keys;
  for (const auto& e : frontend::keys_to_article(options.article))
    for (const std::uint8_t b : e.bytes) keys.push_back({e.retrace, b});
  for (content::Image* shown = &image;; shown = &*reloaded) {
    DesktopHost host(*window, stats.get(), options.screenshot_dir, options.title);
    if (shown != &image && !open_keys()) {
      std::cerr << "error: " << options.save_keys << ": cannot write\n";
      return 2;
    }
    host.save_keys(keys_file.get());
    ReplayFrontend front(host, keys, options.reload);
    host.attach(front.pacer());
    hw::Pc pc(front);
    try {
      front.start();
      return run_program(pc, *shown);
    } catch (const Stop& stop) {
      return stop.code;
    } catch (const Restart&) {
      keys = front.keys();
      reloaded = std::move(front.next_image());
    }
  }
}

}  // namespace vgazine::desktop
