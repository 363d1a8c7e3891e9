// sim [--image IMAGE] [--keys SCRIPT] [--frames FILE] [--log] [--pic-mask HEX] [--max-retraces N]
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tools/commands.hpp"
#include "tools/sim_run.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

// Runs a content image under the simulator and reports on standard error how the run ended. The
// subcommand's callback passes its parsed arguments to run_sim, which has prepare_run turn them
// into an image and options, then hangs its own hooks for frames and log lines on those options
// before the simulation starts. The frame output is opened before the run and committed after it,
// so a run that throws never reaches the commit. The exit code travels back through the caller's
// `code`.
int run_sim(const SimArgs& a) {
  auto run = prepare_run(a);
  if (!run) return kBadUse;
  auto& [image, options] = *run;
  // The frames go to a file beside the target, renamed onto it only when all are written (or
  // into a FIFO or a device as they come).
  std::optional<fileio::Output> frames;
  if (!a.frames.empty()) {
    try {
      frames.emplace(a.frames, fileio::or_standard_output({a.image, a.keys}));
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return kBadUse;
    }
    // The hook holds `frames` by reference: it is filled before the hook is made and outlives the
    // call to simulate, so the hook can use it without a test.
    options.on_frame = [&frames](const sim::Frame& f) {
      const std::uint32_t n = static_cast<std::uint32_t>(f.retrace);
      // Low byte first whatever the host's own order: retrace 300 (0x12C) is written as 2C 01 00
      // 00.
      const std::uint8_t le[4] = {
          static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF),
          static_cast<std::uint8_t>((n >> 16) & 0xFF), static_cast<std::uint8_t>(n >> 24)};
      frames->write(le);
      frames->write(f.dac);
      frames->write(f.vram);
    };
  }
  if (a.log) options.on_log = [](const std::string& line) { std::cout << line << "\n"; };
  std::optional<sim::Result> result;
  try {
    result = sim::simulate(image, options);
  } catch (const std::runtime_error& e) {
    // With no frame output open, the error cannot come from writing one, so it goes on to the
    // caller.
    if (!frames) throw;
    // The frames could not be written (a full disk): the run ends there, the old file kept.
    if (options.on_progress) std::cerr << "\r\033[K";
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  const sim::Result& r = *result;
  // The progress text ends without a newline; it is wiped so that the summary starts on an empty
  // line.
  if (options.on_progress) std::cerr << "\r\033[K";
  std::cerr << r.describe();
  // The bound is explained only when the user did not choose it: an empty max_retraces means the
  // option was not given.
  if (r.end == sim::End::bound && a.max_retraces.empty()) {
    std::cerr << ", the default bound of " << kDefaultMaxRetraces << " retraces";
  }
  std::cerr << "\n";
  if (frames) {
    try {
      frames->commit();
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return kBadUse;
    }
  }
  return kSuccess;
}

}  // namespace

void add_sim_command(CLI::App& app, int& code) {
  // This function returns before the command line is parsed, while the options write into these
  // fields during the parse. The callback's copy of the pointer keeps them alive; `code` is held
  // by reference and must outlive the parse too.
  auto args = std::make_shared<SimArgs>();
  auto* sim = app.add_subcommand("sim", "run the reader under virtual time with a key script");
  sim->add_option("--image", args->image, "the content image to run (default: the embedded issue)")
      ->type_name("FILE");
  sim->add_option("--keys", args->keys,
                  "the keys to press: lines \"R B1 [B2 ...]\" (below), at most 16 MiB, R at most "
                  "10^12")
      ->type_name("SCRIPT");
  sim->add_option("--frames", args->frames,
                  "write each changed frame to FILE: its retrace (4 bytes, little-endian), the "
                  "palette, the screen (- for standard output)")
      ->type_name("FILE");
  sim->add_flag("--log", args->log, "print machine events as JSON lines");
  sim->add_option("--pic-mask", args->pic_mask,
                  "the interrupt controller's mask at power-on, a byte in hex (default B8)")
      ->type_name("HEX");
  sim->add_option("--max-retraces", args->max_retraces,
                  "end the run at this retrace, 1.." + std::to_string(sim::kMaxBound) +
                      " (default " + std::to_string(kDefaultMaxRetraces) + ", about 16 days)")
      ->type_name("RETRACE");
  sim->footer(
      "Key scripts (also for shot and record): each line is a retrace R (decimal, 70.086 a second\n"
      "from the start) and the bytes (hex) that reach the keyboard port halfway through it, so\n"
      "the frame of R + 1 is the first to show them. Scan codes, set 1: Up 48, Down 50, Space 39,\n"
      "Esc 01 pressed; + 80 released (C8, D0, B9, 81); E0 may come before a grey key's code.\n"
      "Several bytes on a line come together: while the program polls, each stays the latest\n"
      "for a thousand reads; while it waits for a retrace, only the last counts. A key held from\n"
      "one line to a later one repeats. '#' starts a comment. Example: Down, then open:\n"
      "  10 50\n  16 D0\n  40 39\n  46 B9\n"
      "vgazine --save-keys FILE writes a session played in the window as a key script.\n" +
      std::string(kExitCodes));
  sim->callback([args, &code] { code = run_sim(*args); });
}

}  // namespace vgazine::tools
