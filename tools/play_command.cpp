// vgazine-tool play: the desktop reader for any content image.
#include <memory>

#include "tools/play_command.hpp"

#include "frontends/desktop/desktop.hpp"
#include "frontends/desktop/options.hpp"

namespace vgazine::tools {

void add_play_command(CLI::App& app, int& code) {
  struct Args {
    std::string image;
    bool force = false;
    desktop::PlayOptions options;
  };
  auto args = std::make_shared<Args>();
  auto* play = app.add_subcommand("play", "show a content image in a window, by the real clock");
  play->add_option("--image", args->image, "content image (default: the embedded issue)");
  desktop::add_window_options(*play, args->options, args->force);
  play->add_option("--stats", args->options.stats,
                   "write one line per retrace: n t_begin t_presented hash [BB@t ...]");
  play->callback([args, &code] {
    if ((code = desktop::check_screenshot_dir(args->options)) != 0) return;
    auto shown = desktop::image_to_show(args->image, args->force);
    if (!shown.image) {
      code = shown.code;
      return;
    }
    args->options.title = shown.title;
    code = desktop::play(*shown.image, args->options);
  });
}

}  // namespace vgazine::tools
