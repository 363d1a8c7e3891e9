// The commands of vgazine-tool that have no other home, one file each (build_command.cpp and
// so on). Each adds itself to `app`; when it has run, `code` holds its exit code.
#pragma once

#include <CLI/CLI.hpp>

namespace vgazine::tools {

void add_build_command(CLI::App& app, int& code);
void add_check_command(CLI::App& app, int& code);
void add_dos_command(CLI::App& app, int& code);
void add_extract_command(CLI::App& app, int& code);
void add_image_command(CLI::App& app, int& code);
void add_sim_command(CLI::App& app, int& code);
void add_shot_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
