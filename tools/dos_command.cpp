// dos [--image IMAGE] [--force] -o VGAZINE.EXE
#include <iostream>
#include <memory>
#include <string>

#include "content/embedded_issue.hpp"
#include "content/findings.hpp"
#include "content/opening.hpp"
#include "dos/executable.hpp"
#include "fileio/image_file.hpp"
#include "fileio/output.hpp"
#include "tools/commands.hpp"
#include "tools/subcommands.hpp"
#ifdef VGAZINE_WITH_DOS
#include "dos/program.hpp"
#endif

namespace vgazine::tools {
namespace {

// Builds a DOS executable by joining a content image to the reader program, and registers the
// subcommand that asks for it. Parsing fills one shared argument block, and the callback then
// passes it to run_dos. There the image is opened, its findings printed and its error count
// weighed against the force flag before anything is written. The outcome travels back through the
// caller's exit code.
struct DosArgs {
  std::string image, out;
  bool force = false;
};

int run_dos(const DosArgs& a) {
#ifndef VGAZINE_WITH_DOS
  (void)a;
  // The subcommand is registered in this build too, so calling it ends here with a reason instead
  // of an unknown command.
  std::cerr << "error: this vgazine-tool was built without nasm, so it holds no DOS program; "
               "install nasm and build again\n";
  return kBadUse;
#else
  const std::string where = a.image.empty() ? "the embedded issue" : a.image;
  // Declared outside the try because the refusal, the findings and the image are all used after
  // it.
  content::Opened opened;
  try {
    opened = a.image.empty() ? content::open_image(content::embedded_issue(), content::Shown::few)
                             : fileio::open_image_file(a.image, content::Shown::few);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  // A refused image comes back as an empty result, not an exception, so this test must precede
  // each use of opened.image.
  if (!opened.image) {
    std::cerr << "error: " << where << ": " << opened.refusal << "\n";
    return kBadUse;
  }
  print_findings(std::cerr, where, opened.findings);
  // Findings are already printed by now, so a forced run still shows what is wrong with the image.
  if (opened.errors > 0 && !a.force) {
    std::cerr << "refused: " << where << " has " << opened.errors
              << (opened.errors == 1 ? " error" : " errors")
              << "; --force writes the executable all the same\n";
    return kContentErrors;
  }
  try {
    const auto exe = dos::make_executable(opened.image->bytes(), dos::program_block());
    fileio::write_output(a.out, exe, {.inputs = {a.image}});
    std::cout << "wrote " << a.out << ": " << exe.size() << " bytes, the program "
              << dos::program_size() << " of its block's 2032 bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  return kSuccess;
#endif
}

}  // namespace

void add_dos_command(CLI::App& app, int& code) {
  // The options and the callback use these fields after this function has returned; the callback's
  // copy of the pointer keeps them alive. The exit code is held by reference, so it must outlive
  // parsing.
  auto args = std::make_shared<DosArgs>();
  auto* dos = app.add_subcommand(
      "dos", "write the DOS edition: a content image with the reader's program, as an MZ .EXE");
  dos->add_option("--image", args->image,
                  "the content image to put in it (default: the embedded issue)")
      ->type_name("FILE");
  dos->add_flag("--force", args->force, "write it even when the checker finds errors");
  dos->add_option("-o,--output", args->out, "the DOS executable to write (VGAZINE.EXE)")
      ->required()
      ->type_name("FILE");
  dos->callback([args, &code] { code = run_dos(*args); });
}

}  // namespace vgazine::tools
