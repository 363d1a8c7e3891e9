// vgazine-tool: build, check, extract and run content images headless. Each command lives in its
// own file and adds itself to the command line; main only picks the one named and runs it.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "fileio/cleanup.hpp"
#include "tools/commands.hpp"
#include "tools/font_sheet.hpp"
#include "tools/import.hpp"
#include "tools/record.hpp"
#include "tools/room.hpp"
#include "tools/subcommands.hpp"
#include "tools/text_out.hpp"
#include "tools/wrap_command.hpp"
#include "vgazine/version.hpp"
#ifdef VGAZINE_WITH_PLAY
#include "tools/play_command.hpp"
#endif

namespace {

using AddCommand = void (*)(CLI::App&, int&);

// The commands, in the order --help lists them.
constexpr AddCommand kCommands[] = {
    vgazine::tools::add_build_command,  vgazine::tools::add_room_command,
    vgazine::tools::add_check_command,  vgazine::tools::add_extract_command,
    vgazine::tools::add_image_command,  vgazine::tools::add_wrap_command,
    vgazine::tools::add_sim_command,    vgazine::tools::add_shot_command,
    vgazine::tools::add_text_command,   vgazine::tools::add_font_command,
#ifdef VGAZINE_WITH_PLAY
    vgazine::tools::add_play_command,
#endif
    vgazine::tools::add_record_command, vgazine::tools::add_import_command,
    vgazine::tools::add_dos_command,
};

bool names_a_command(const CLI::App& app, const std::string& word) {
  const auto commands = app.get_subcommands({});
  return std::any_of(commands.begin(), commands.end(),
                     [&](const CLI::App* c) { return c->get_name() == word; });
}

}  // namespace

int main(int argc, char** argv) {
  using vgazine::tools::kBadUse;
  CLI::App app{"vgazine-tool: build, check, extract, simulate and play vgazine content images",
               "vgazine-tool"};
  app.require_subcommand(1);
  app.footer(vgazine::tools::kExitCodes);
  app.set_version_flag("--version", std::string("vgazine-tool ") + vgazine::kVersion);
  int code = 0;
  for (const AddCommand add : kCommands) add(app, code);
  // A command stopped by SIGINT or SIGTERM leaves none of its temporaries behind.
  vgazine::fileio::remove_temporaries_on_signal();

  // A first word that names no command: say so, and which there are.
  if (argc > 1 && argv[1][0] != '-' && !names_a_command(app, argv[1])) {
    std::cerr << "error: unknown command \"" << argv[1] << "\"; the commands are:";
    for (const auto* c : app.get_subcommands({})) std::cerr << " " << c->get_name();
    std::cerr << " (vgazine-tool --help says what each does)\n";
    return kBadUse;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int parse_code = app.exit(e) == 0 ? 0 : kBadUse;
    std::cout.flush();
    return parse_code;
  }
  // Output that could not be written is a failure too (a full disk, a closed pipe).
  if (!std::cout.flush()) {
    std::cerr << "error: cannot write to standard output (" << std::strerror(errno) << ")\n";
    return kBadUse;
  }
  return code;
}
