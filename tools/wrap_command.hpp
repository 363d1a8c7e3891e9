// The `wrap` command of vgazine-tool.
#pragma once

#include <CLI/CLI.hpp>

namespace vgazine::tools {

// Adds `wrap` to `app`; sets `code` to the command's exit code when it runs.
void add_wrap_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
