// What `vgazine` and `vgazine-tool play` share: the window's options, the keys their --help
// lists, and the image a window may show.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "content/image.hpp"
#include "frontends/desktop/desktop.hpp"

namespace vgazine::desktop {

// Adds --fullscreen, --scale, --scaling, --integer, --square-pixels and --screenshot-dir, which
// set `options`, and --force, which sets `force`; and the keys of the magazine and of the window
// as the --help footer.
void add_window_options(CLI::App& app, PlayOptions& options, bool& force);

struct ImageToShow {
  std::optional<content::Image> image;  // none: refused, `code` says why
  int code = 0;                         // 1: the image has errors; 2: it cannot be read
  std::string title;                    // of the window
};

// The embedded issue for an empty `path`; otherwise the file, checked first. An image with
// checker errors is refused (its findings on stderr, code 1) unless `force`, since the reader
// stays inside its buffers on any image of the right size; warnings are printed and the image is
// shown. A file that cannot be read or is of the wrong size is refused with code 2.
ImageToShow image_to_show(const std::string& path, bool force);

// Exit code 2 with a message when `options.screenshot_dir` is no folder.
int check_screenshot_dir(const PlayOptions& options);

}  // namespace vgazine::desktop
