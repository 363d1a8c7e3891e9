// vgazine: the reader. It shows the embedded issue, or a content image named on the command line,
// in a window, and reads no settings.
#include <CLI/CLI.hpp>

#include <string>

#include "frontends/desktop/desktop.hpp"
#include "frontends/desktop/options.hpp"
#include "vgazine/version.hpp"

int main(int argc, char** argv) {
  using namespace vgazine::desktop;
  CLI::App app{
      "vgazine: the reader of a 320x200 VGA electronic magazine, in a window, on the issue built "
      "into it or on a content image",
      "vgazine"};
  app.set_version_flag("--version", std::string("vgazine ") + vgazine::kVersion);
  std::string path;
  PlayOptions options;
  bool force = false;
  app.add_option("IMAGE", path, "a content image to show instead of the embedded issue")
      ->type_name("");
  add_window_options(app, options, force);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (const int code = check_screenshot_dir(options)) return code;
  auto shown = image_to_show(path, force);
  if (!shown.image) return shown.code;
  options.title = shown.title;
  options.inputs = {path};
  return play(*shown.image, options);
}
