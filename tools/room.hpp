// The room report: per article its size in code page 866 bytes, its slot, and the room left or
// the excess, for `vgazine-tool room` and `build --room`.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "tools/issue/issue.hpp"

namespace vgazine::tools {

// The report's table, one line per article and a closing line; `articles_dir` names the files.
std::string format_room(const BuildResult& build, const std::string& articles_dir);

// Whether every article fits its slot as the build fills it.
bool all_articles_fit(const BuildResult& build);

// Adds `room ISSUE_DIR` to `app`; sets `code` when it runs.
void add_room_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
