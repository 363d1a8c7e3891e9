// build ISSUE_DIR -o IMAGE [--room]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "tools/commands.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/issue.hpp"
#include "tools/room.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

int run_build(const std::string& dir, const std::string& out, bool room) {
  // No issue folder (or none with a manifest) is an input that is not there, as for room.
  // The reader's own reason: missing, a FIFO, a folder.
  const auto manifest = std::filesystem::path(dir) / "manifest.txt";
  try {
    read_file(manifest, kMaxSourceBytes);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "; give the folder of an issue's sources\n";
    return kBadUse;
  }
  const BuildResult r = build_issue(dir);
  if (room && r.manifest_read) {
    std::cout << format_room(r, (std::filesystem::path(dir) / "articles").string());
  }
  for (const auto& n : r.notes) std::cout << "note: " << n << "\n";
  for (const auto& w : r.warnings) std::cerr << "warning: " << w << "\n";
  for (const auto& e : r.errors) std::cerr << "error: " << e << "\n";
  if (!r.image) {
    std::cerr << "build refused: " << r.errors.size()
              << (r.errors.size() == 1 ? " error" : " errors") << ", no image written\n";
    // A source that is there but cannot be read is the input's failure, not the content's.
    return r.unreadable ? kBadUse : kContentErrors;
  }
  try {
    write_binary(out, r.image->bytes(), fileio::or_standard_output(issue_source_paths(dir)));
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  status_stream(out) << "wrote " << out << ": " << content::summarize(r.findings) << "\n";
  return kSuccess;
}

}  // namespace

void add_build_command(CLI::App& app, int& code) {
  struct Args {
    std::string dir, out;
    bool room = false;
  };
  auto args = std::make_shared<Args>();
  auto* build = app.add_subcommand("build", "build a content image from an issue folder");
  build
      ->add_option("ISSUE_DIR", args->dir,
                   "the issue folder: manifest.txt, articles/, font.txt, labels.txt, the pictures")
      ->required()
      ->type_name("");
  build->add_option("-o,--output", args->out, "the content image to write (- for standard output)")
      ->required()
      ->type_name("IMAGE");
  build->add_flag("--room", args->room, "first print the room report (see `room`)");
  build->callback([args, &code] { code = run_build(args->dir, args->out, args->room); });
}

}  // namespace vgazine::tools
