// shot [--image IMAGE] [--keys SCRIPT] --at RETRACE -o PNG [--scale N]
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "tools/commands.hpp"
#include "tools/sim_run.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

int run_shot(const SimArgs& a, const std::string& at, const std::string& out, int scale) {
  if (!parse_count(at)) {
    std::cerr << "error: --at " << at
              << (at == "0"
                      ? ": the first retrace is 1"
                      : ": takes a retrace number from 1 to " + std::to_string(sim::kMaxBound))
              << "\n";
    return kBadUse;
  }
  SimArgs bounded = a;
  bounded.max_retraces = at;
  auto run = prepare_run(bounded);
  if (!run) return kBadUse;
  auto& [image, options] = *run;
  options.hold_when_idle = true;
  std::optional<sim::Frame> last;
  options.on_frame = [&last](const sim::Frame& f) { last = f; };
  const sim::Result r = sim::simulate(image, options);
  if (options.on_progress) std::cerr << "\r\033[K";
  if (!last) {
    std::cerr << "error: no frame was shown (" << r.describe() << ")\n";
    return kContentErrors;
  }
  try {
    write_frame_png(out, *last, scale, fileio::or_standard_output({a.image, a.keys}));
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  status_stream(out) << "wrote " << out << ": frame of retrace " << last->retrace << " ("
                     << r.describe() << ")\n";
  return kSuccess;
}

}  // namespace

void add_shot_command(CLI::App& app, int& code) {
  struct Args {
    SimArgs sim;
    std::string at, out;
    int scale = 1;
  };
  auto args = std::make_shared<Args>();
  auto* shot = app.add_subcommand("shot", "write the frame of one retrace as a PNG");
  shot->add_option("--image", args->sim.image, "content image (default: the embedded issue)");
  shot->add_option("--keys", args->sim.keys, "key script (as for sim), at most 16 MiB");
  shot->add_option("--at", args->at, "retrace number, from 1")->required();
  shot->add_flag("--all", args->sim.all, "list every finding, not a few of each kind per article");
  shot->add_option("-o,--output", args->out, "PNG file to write (- for standard output)")
      ->required();
  shot->add_option("--scale", args->scale, "whole-number scale")->check(CLI::Range(1, 16));
  shot->callback([args, &code] { code = run_shot(args->sim, args->at, args->out, args->scale); });
}

}  // namespace vgazine::tools
