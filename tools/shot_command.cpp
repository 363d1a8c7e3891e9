// shot [--image IMAGE] [--article N] [--keys SCRIPT] --at RETRACE -o PNG [--scale N]
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "tools/commands.hpp"
#include "tools/sim_run.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {
namespace {

// Runs the simulator up to one retrace and writes the frame then on screen as a PNG. Options are
// checked first, then prepare_run loads the image and settings, an article is opened if one was
// asked for, and the simulation runs with the retrace as its limit. Each frame shown replaces the
// one kept before, so what is left at the end is the picture wanted. Bad options and a failed
// write return kBadUse; an article that does not open, or a run without a frame, returns
// kContentErrors.
int run_shot(const SimArgs& a, const std::string& article, const std::string& at,
             const std::string& out, int scale) {
  std::optional<int> number;
  if (!article.empty() && !(number = parse_article_option(article))) return kBadUse;
  if (!parse_count(at)) {
    std::cerr << "error: --at " << at
              << (at == "0"
                      ? ": the first retrace is 1"
                      : ": takes a retrace number from 1 to " + std::to_string(sim::kMaxBound))
              << "\n";
    return kBadUse;
  }
  SimArgs bounded = a;
  // The limit is what picks the frame: the run stops at the retrace asked for. It replaces any
  // limit in `a`, and is set on a copy as `a` is const.
  bounded.max_retraces = at;
  auto run = prepare_run(bounded);
  if (!run) return kBadUse;
  auto& [image, options] = *run;
  // With --article, --at and the key script count from the rest on the open article.
  std::uint64_t origin = 0;
  // Opening the article uses up retraces of the same run, so the limit moves by as many: at rest
  // on retrace 500, `--at 10` ends the run at 510.
  if (number) {
    const auto start = start_on_article(image, *number, options);
    if (!start) return kContentErrors;
    origin = *start;
    *options.max_retraces += origin;
  }
  options.hold_when_idle = true;
  std::optional<sim::Frame> last;
  options.on_frame = [&last](const sim::Frame& f) { last = f; };
  const sim::Result r = sim::simulate(image, options);
  // Carriage return and the erase sequence wipe the progress line, so the messages below start on
  // a clean one.
  if (options.on_progress) std::cerr << "\r\033[K";
  // A run can end before it shows anything; `last` is then empty and must not be dereferenced.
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
  auto& status = status_stream(out);
  status << "wrote " << out << ": ";
  // With an article both counts are printed, the one asked for and the one of the whole run, 10
  // and 510 in the example above. Without one, the number is the frame's own.
  if (number) {
    status << "article " << *number << ", the frame of retrace " << at
           << " after it opened (retrace " << *options.max_retraces << " of the run; "
           << r.describe() << ")\n";
  } else {
    status << "frame of retrace " << last->retrace << " (" << r.describe() << ")\n";
  }
  return kSuccess;
}

}  // namespace

void add_shot_command(CLI::App& app, int& code) {
  struct Args {
    SimArgs sim;
    std::string article, at, out;
    int scale = 1;
  };
  // The parser stores option values through references into this struct, and the callback reads
  // them after this function has returned. The callback's shared pointer keeps them alive.
  auto args = std::make_shared<Args>();
  auto* shot = app.add_subcommand("shot", "write the frame of one retrace as a PNG");
  shot->add_option("--image", args->sim.image,
                   "the content image to run (default: the embedded issue)")
      ->type_name("FILE");
  shot->add_option("--article", args->article,
                   "open article N (1 to 27, as the menu counts) first, in virtual time; --keys "
                   "and --at then count retraces from its first page at rest, retrace 1 its "
                   "first frame")
      ->type_name("N");
  shot->add_option("--keys", args->sim.keys,
                   "the keys to press, a key script as for sim, at most 16 MiB")
      ->type_name("SCRIPT");
  // Kept as text, so that run_shot can check the range itself and answer 0 with its own message.
  shot->add_option("--at", args->at,
                   "write the frame on screen at this retrace, 1.." +
                       std::to_string(sim::kMaxBound) + " (with --article: after it opened)")
      ->required()
      ->type_name("RETRACE");
  shot->add_option("-o,--output", args->out, "the PNG to write (- for standard output)")
      ->required()
      ->type_name("FILE");
  // The parser rejects a scale outside 1 to 16 before the callback runs, so run_shot does not test
  // it again.
  shot->add_option("--scale", args->scale, "each pixel N x N, 1 to 16 (default 1)")
      ->type_name("N")
      ->check(CLI::Range(1, 16).description(""));
  shot->callback([args, &code] {
    code = run_shot(args->sim, args->article, args->at, args->out, args->scale);
  });
}

}  // namespace vgazine::tools
