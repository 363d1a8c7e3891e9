// The desktop reader: the program on the virtual PC, paced by the real clock, in an SDL window.
#include "frontends/desktop/desktop.hpp"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileio/output.hpp"
#include "frontends/common/article_keys.hpp"
#include "frontends/common/pacer.hpp"
#include "frontends/desktop/host.hpp"
#include "frontends/desktop/replay.hpp"
#include "frontends/desktop/window.hpp"
#include "hw/pc.hpp"
#include "pixels/icon.hpp"
#include "shell/program.hpp"

namespace vgazine::desktop {
namespace {

// How often a live preview at rest looks at its sources: a saved edit shows within about this.
constexpr std::chrono::milliseconds kLookAtRestEvery{250};

// An output of the session (--stats, --save-keys), written as it comes through fileio: a device
// or a FIFO in place, a link followed, a folder or an input of the run refused, every failure
// naming the file. Each line goes out at once, so that a reader can follow it and a crash loses
// none: the files are written in place, not staged and renamed at the end.
void open_log(std::optional<fileio::Output>& log, const std::string& path,
              const PlayOptions& options) {
  log.reset();
  if (!path.empty())
    log.emplace(path, fileio::OutputOptions{.inputs = options.inputs, .live = true});
}

}  // namespace

int play(content::Image& image, const PlayOptions& options) {
  std::optional<fileio::Output> stats, keys_file;
  // The key script is written afresh by each run: after a reload, the run on screen replays the
  // keys of the one before and goes on.
  auto open_keys = [&] {
    open_log(keys_file, options.save_keys, options);
    if (keys_file) {
      keys_file->write(KeyScriptLog::kHeader);
      if (options.article) {
        keys_file->write("# begun on article " + std::to_string(options.article) +
                         ": retraces count from its first page; replay it with --article " +
                         std::to_string(options.article) + "\n");
      }
    }
  };
  try {
    open_log(stats, options.stats, options);
    if (stats) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "# n t_begin t_presented hash [BB@t ...]; t in s since %.6f on the monotonic "
                    "clock\n",
                    process_start_seconds());
      stats->write(line);
    }
    open_keys();
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
  const std::unique_ptr<Window> window = Window::open(
      options, pixels::header_icon_rgba(image.header_picture(), image.viewer_palette(), 48));
  // No display, or none that takes a window: a failure of the output, not of the content.
  if (!window) return 2;

  int code = 0;
  try {
    if (stats) stats->write("# " + window->description() + "\n");
    const SignalStop signals;
    window->redraw();  // black until the first retrace
    // Each pass is one run of the program; a reload starts the next on the new image.
    std::optional<content::Image> reloaded;
    // The first run opens the article asked for; a reload replays those keys with the rest.
    std::vector<SeenKey> keys;
    for (const auto& e : frontend::keys_to_article(options.article))
      for (const std::uint8_t b : e.bytes) keys.push_back({e.retrace, b});
    for (content::Image* shown = &image;; shown = &*reloaded) {
      DesktopHost host(*window, stats ? &*stats : nullptr, options.screenshot_dir, options.title);
      if (shown != &image) open_keys();
      host.save_keys(keys_file ? &*keys_file : nullptr);
      // A restart follows a good build: the title and the picture are as before any failure.
      if (shown != &image) {
        window->set_stale(false);
        window->set_title(options.title);
      }
      ReplayFrontend::Reload reload;
      if (options.reload) {
        host.look_at_rest_every(kLookAtRestEvery);
        reload = [&options, &host] {
          Reload r = options.reload();
          host.show_build_failure(r.failed_title);
          return std::move(r.image);
        };
      }
      ReplayFrontend front(host, keys, reload);
      host.attach(front.pacer());
      hw::Pc pc(front);
      try {
        front.start();
        code = run_program(pc, *shown);
        break;
      } catch (const Stop& stop) {
        code = stop.code;
        break;
      } catch (const Restart&) {
        keys = front.keys();
        reloaded = std::move(front.next_image());
      }
    }
    // Synced and closed, each step checked.
    if (stats) stats->commit();
    if (keys_file) keys_file->commit();
  } catch (const std::runtime_error& e) {
    // A log that could not be written (a full disk): the session ends there.
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
  return code;
}

}  // namespace vgazine::desktop
