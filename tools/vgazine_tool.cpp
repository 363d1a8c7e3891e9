// vgazine-tool: build, check, extract and run content images headless.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "frontends/sim/simulator.hpp"
#include "tools/commands.hpp"
#include "tools/import.hpp"
#include "tools/issue/issue.hpp"
#include "tools/record.hpp"
#include "tools/report.hpp"
#include "tools/room.hpp"
#include "tools/text_out.hpp"
#include "tools/wrap_command.hpp"
#include "vgazine/version.hpp"
#ifdef VGAZINE_WITH_PLAY
#include "tools/play_command.hpp"
#endif

namespace vgazine::tools {
namespace {

// Exit codes: 0 success, 1 the content has errors, 2 bad input (usage, unreadable files,
// a key script that does not parse, an image of the wrong size).
constexpr int kContentErrors = 1;
constexpr int kBadInput = 2;

int run_build(const std::string& dir, const std::string& out, bool room) {
  const BuildResult r = build_issue(dir);
  if (room && r.manifest_read) {
    std::cout << format_room(r, (std::filesystem::path(dir) / "articles").string());
  }
  for (const auto& n : r.notes) std::cout << "note: " << n << "\n";
  for (const auto& e : r.errors) std::cerr << "error: " << e << "\n";
  if (!r.image) {
    std::cerr << "build refused: " << r.errors.size()
              << (r.errors.size() == 1 ? " error" : " errors") << ", no image written\n";
    return kContentErrors;
  }
  try {
    write_binary(out, r.image->bytes());
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  std::cout << "wrote " << out << ": " << content::summarize(r.findings) << "\n";
  return 0;
}

// With a manifest, the warnings it declares intended are marked so and pass --strict.
int run_check(const std::string& path, bool strict, const std::string& manifest_path) {
  std::vector<std::uint8_t> bytes;
  std::optional<Manifest> manifest;
  try {
    bytes = read_binary(path);
    if (!manifest_path.empty()) {
      const auto text = read_binary(manifest_path);
      manifest = parse_manifest(std::string(text.begin(), text.end()), manifest_path);
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  const auto findings = content::check_image(bytes);
  const auto declared =
      manifest ? declared_findings(findings, *manifest) : std::vector<bool>(findings.size(), false);
  int undeclared_warnings = 0, declared_warnings = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    std::cout << content::describe(findings[i]);
    if (declared[i]) std::cout << " (declared intended in " << manifest_path << ")";
    std::cout << "\n";
    if (findings[i].level == content::Level::warning)
      ++(declared[i] ? declared_warnings : undeclared_warnings);
  }
  std::cout << path << ": " << content::summarize(findings);
  if (declared_warnings > 0) std::cout << " (" << declared_warnings << " declared in the manifest)";
  std::cout << "\n";
  if (content::count_errors(findings) > 0) return kContentErrors;
  if (strict && undeclared_warnings > 0) return kContentErrors;
  return 0;
}

int run_extract(const std::string& path, const std::string& dir) {
  try {
    const auto image = load_image_or_embedded(path);
    if (!image) return kBadInput;
    extract_issue(*image, dir);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kContentErrors;
  }
  std::cout << "wrote the sources of " << path << " to " << dir << "\n";
  return 0;
}

struct SimArgs {
  std::string image;
  std::string keys;
  std::string frames;
  bool log = false;
  std::string pic_mask = "B8";
  std::uint64_t max_retraces = 0;
};

// Reads the image and the key script for a simulated run; prints why and returns nothing on
// bad input.
std::optional<std::pair<content::Image, sim::Options>> prepare_run(const SimArgs& a) {
  auto image = load_image_or_embedded(a.image);
  if (!image) return std::nullopt;
  sim::Options options;
  if (!a.keys.empty()) {
    std::string text;
    try {
      const auto bytes = read_binary(a.keys);
      text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return std::nullopt;
    }
    auto parsed = sim::parse_key_script(text);
    if (parsed.error) {
      std::cerr << "error: " << a.keys << ", " << parsed.error->describe() << "\n";
      return std::nullopt;
    }
    options.script = std::move(parsed.events);
  }
  unsigned mask = 0;
  std::istringstream hex(a.pic_mask);
  if (!(hex >> std::hex >> mask) || !hex.eof() || mask > 0xFF) {
    std::cerr << "error: --pic-mask takes a byte in hex (00..FF), not \"" << a.pic_mask << "\"\n";
    return std::nullopt;
  }
  options.pic_mask = static_cast<std::uint8_t>(mask);
  if (a.max_retraces > 0) options.max_retraces = a.max_retraces;
  return std::make_pair(std::move(*image), std::move(options));
}

int run_sim(const SimArgs& a) {
  auto run = prepare_run(a);
  if (!run) return kBadInput;
  auto& [image, options] = *run;
  std::ofstream frames;
  if (!a.frames.empty()) {
    frames.open(a.frames, std::ios::binary);
    if (!frames) {
      std::cerr << "error: " << a.frames << ": cannot write\n";
      return kBadInput;
    }
    options.on_frame = [&frames](const sim::Frame& f) {
      const std::uint32_t n = static_cast<std::uint32_t>(f.retrace);
      const char le[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                          static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
      frames.write(le, 4);
      frames.write(reinterpret_cast<const char*>(f.dac.data()),
                   static_cast<std::streamsize>(f.dac.size()));
      frames.write(reinterpret_cast<const char*>(f.vram.data()),
                   static_cast<std::streamsize>(f.vram.size()));
    };
  }
  if (a.log) options.on_log = [](const std::string& line) { std::cout << line << "\n"; };
  const sim::Result r = sim::simulate(image, options);
  std::cerr << r.describe() << "\n";
  if (frames.is_open() && !frames.flush()) {
    std::cerr << "error: " << a.frames << ": write failed\n";
    return kBadInput;
  }
  return 0;
}

int run_shot(const SimArgs& a, std::uint64_t at, const std::string& out, int scale) {
  SimArgs bounded = a;
  bounded.max_retraces = at;
  auto run = prepare_run(bounded);
  if (!run) return kBadInput;
  auto& [image, options] = *run;
  options.hold_when_idle = true;
  std::optional<sim::Frame> last;
  options.on_frame = [&last](const sim::Frame& f) { last = f; };
  const sim::Result r = sim::simulate(image, options);
  if (!last) {
    std::cerr << "error: no frame was shown (" << r.describe() << ")\n";
    return kContentErrors;
  }
  try {
    write_frame_png(out, *last, scale);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  std::cout << "wrote " << out << ": frame of retrace " << last->retrace << " (" << r.describe()
            << ")\n";
  return 0;
}

}  // namespace
}  // namespace vgazine::tools

int main(int argc, char** argv) {
  using namespace vgazine::tools;
  CLI::App app{"vgazine-tool: build, check, extract, simulate and play vgazine content images",
               "vgazine-tool"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("vgazine-tool ") + vgazine::kVersion);
  int code = 0;

  std::string dir, out, path, manifest;
  bool strict = false, room = false;
  auto* build = app.add_subcommand("build", "build a content image from an issue folder");
  build->add_option("ISSUE_DIR", dir, "the issue's sources")->required();
  build->add_option("-o,--output", out, "the content image to write")->required();
  build->add_flag("--room", room, "first print the room report (see `room`)");
  build->callback([&] { code = run_build(dir, out, room); });

  add_room_command(app, code);

  auto* check = app.add_subcommand("check", "print every finding of the content checker");
  check->add_option("IMAGE", path, "content image")->required();
  check->add_flag("--strict", strict,
                  "fail on warnings too, except those the --manifest declares intended");
  check->add_option("--manifest", manifest,
                    "an issue's manifest.txt, whose \"allow\" lines declare warnings intended");
  std::string report;
  check->add_option("--report", report,
                    "also write a one-page HTML report: articles against their slots, the "
                    "pictures, every finding");
  check->callback([&] {
    code = run_check(path, strict, manifest);
    if (!report.empty() && code != 2 && write_check_report(path, report) != 0) code = 2;
  });

  auto* extract = app.add_subcommand("extract", "write an image's sources into a folder");
  extract->add_option("IMAGE", path, "content image")->required();
  extract->add_option("DIR", dir, "folder for the sources")->required();
  extract->callback([&] { code = run_extract(path, dir); });

  auto* image = app.add_subcommand("image", "write the embedded content image");
  image->add_option("-o,--output", out, "file to write")->required();
  image->callback([&] {
    try {
      write_binary(out, vgazine::content::embedded_issue());
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      code = 2;
    }
  });

  add_wrap_command(app, code);

  SimArgs sim_args;
  auto* sim = app.add_subcommand("sim", "run the reader under virtual time with a key script");
  sim->add_option("--image", sim_args.image, "content image (default: the embedded issue)");
  sim->add_option("--keys", sim_args.keys, "key script: lines \"R B1 [B2 ...]\"");
  sim->add_option("--frames", sim_args.frames, "write changed frames to this file");
  sim->add_flag("--log", sim_args.log, "print machine events as JSON lines");
  sim->add_option("--pic-mask", sim_args.pic_mask, "interrupt mask at power-on, hex (default B8)");
  sim->add_option("--max-retraces", sim_args.max_retraces, "end the run at this retrace");
  sim->callback([&] { code = run_sim(sim_args); });

  SimArgs shot_args;
  std::uint64_t at = 0;
  int scale = 1;
  auto* shot = app.add_subcommand("shot", "write the frame of one retrace as a PNG");
  shot->add_option("--image", shot_args.image, "content image (default: the embedded issue)");
  shot->add_option("--keys", shot_args.keys, "key script");
  shot->add_option("--at", at, "retrace number")->required()->check(CLI::PositiveNumber);
  shot->add_option("-o,--output", out, "PNG file to write")->required();
  shot->add_option("--scale", scale, "whole-number scale")->check(CLI::Range(1, 16));
  shot->callback([&] { code = run_shot(shot_args, at, out, scale); });

  add_text_command(app, code);
#ifdef VGAZINE_WITH_PLAY
  add_play_command(app, code);
#endif
  add_record_command(app, code);
  add_import_command(app, code);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  return code;
}
