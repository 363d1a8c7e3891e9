// vgazine-tool play: the desktop reader for any content image. Only builds with the desktop
// front end (VGAZINE_DESKTOP) have it.
#pragma once

#include <CLI/CLI.hpp>

namespace vgazine::tools {

// Adds the `play` subcommand to `app`; when it has run, `code` holds its exit code.
void add_play_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
