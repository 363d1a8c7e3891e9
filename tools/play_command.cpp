// vgazine-tool play: the desktop reader for any content image.
#include <memory>

#include "tools/play_command.hpp"

#include "frontends/desktop/desktop.hpp"
#include "tools/commands.hpp"

namespace vgazine::tools {

void add_play_command(CLI::App& app, int& code) {
  struct Args {
    std::string image;
    desktop::PlayOptions options;
  };
  auto args = std::make_shared<Args>();
  auto* play = app.add_subcommand("play", "show a content image in a window, by the real clock");
  play->add_option("--image", args->image, "content image (default: the embedded issue)");
  play->add_flag("--fullscreen", args->options.fullscreen, "start in fullscreen");
  play->add_option("--scale", args->options.scale, "window size: 320K x 240K (320K x 200K square)")
      ->check(CLI::Range(1, 16));
  play->add_flag("--square-pixels", args->options.square_pixels, "1:1 pixels instead of 4:3");
  play->add_flag("--integer", args->options.integer, "whole-number scale factors only");
  play->add_option("--stats", args->options.stats,
                   "write one line per retrace: n t_begin t_presented hash [BB@t ...]");
  play->callback([args, &code] {
    auto image = load_image_or_embedded(args->image);
    code = image ? desktop::play(*image, args->options) : 2;
  });
}

}  // namespace vgazine::tools
