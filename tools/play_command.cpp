// vgazine-tool play: the desktop reader for any content image.
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "tools/play_command.hpp"
#include "tools/source_watch.hpp"

#include "frontends/desktop/desktop.hpp"
#include "frontends/desktop/options.hpp"

namespace vgazine::tools {
namespace {

// The live preview: the issue in `dir` built and shown, built again and the reader restarted
// (back where it was) when a source changes. A build with errors is reported, and says so in the
// title over the last good build's picture, marked stale, until the sources build again.
int play_watched(const std::string& dir, desktop::PlayOptions options) {
  if (!std::filesystem::is_directory(dir)) {
    std::cerr << "error: " << dir << ": not an issue folder\n";
    return 2;
  }
  Rebuilder rebuild(dir, std::chrono::milliseconds(250));
  auto image = build_and_report(dir);
  if (!image) std::cerr << "waiting for the sources to build (Ctrl-C to give up)\n";
  while (!image) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    image = rebuild();
  }
  options.title = watch_title(dir, std::nullopt);
  options.reload = [&rebuild, &dir] {
    desktop::Reload r;
    r.image = rebuild();
    if (rebuild.failure()) r.failed_title = watch_title(dir, rebuild.failure());
    return r;
  };
  return desktop::play(*image, options);
}

}  // namespace

void add_play_command(CLI::App& app, int& code) {
  struct Args {
    std::string image, watch;
    bool force = false;
    desktop::PlayOptions options;
  };
  auto args = std::make_shared<Args>();
  auto* play = app.add_subcommand("play", "show a content image in a window, by the real clock");
  auto* image = play->add_option("--image", args->image,
                                 "the content image to show (default: the embedded issue)")
                    ->type_name("FILE");
  play->add_option("--watch", args->watch,
                   "build the issue folder, show it, and build again and restart (back where it "
                   "was) whenever a source changes; while a build fails, the title says why and "
                   "the last good picture is shown dimmed, in an amber frame")
      ->excludes(image)
      ->type_name("DIR");
  desktop::add_window_options(*play, args->options, args->force);
  play->add_option("--stats", args->options.stats,
                   "write a line per retrace to FILE as it comes: n t_begin t_presented hash "
                   "[BB@t ...], the times in seconds (for benches and tests)")
      ->type_name("FILE");
  play->callback([args, &code] {
    if ((code = desktop::check_screenshot_dir(args->options)) != 0) return;
    if (!args->watch.empty()) {
      code = play_watched(args->watch, args->options);
      return;
    }
    auto shown = desktop::image_to_show(args->image, args->force);
    if (!shown.image) {
      code = shown.code;
      return;
    }
    args->options.title = shown.title;
    args->options.inputs = {args->image};
    code = desktop::play(*shown.image, args->options);
  });
}

}  // namespace vgazine::tools
