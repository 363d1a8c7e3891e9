// vgazine-tool: build, check, extract and run content images headless.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// Exit codes (commands.hpp): 0 success, 1 the content has errors, 2 bad use or an input or
// output failure (usage, unreadable files, a key script that does not parse, a file that is no
// content image, an unwritable output).
constexpr int kBadInput = kBadUse;

// The default bound of a simulated run: 10^8 retraces, about 16 days of reading at 70 a second.
constexpr std::uint64_t kDefaultMaxRetraces = 100'000'000;

// A count given on the command line: decimal digits only, 1..kMaxBound.
std::optional<std::uint64_t> parse_count(const std::string& text) {
  if (text.empty() || text.size() > 13) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v == 0 || v > sim::kMaxBound) return std::nullopt;
  return v;
}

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
// `read` tells whether the file could be read at all (a report can still be made of it).
int run_check(const std::string& path, bool strict, const std::string& manifest_path, bool all,
              bool& read) {
  std::vector<std::uint8_t> bytes;
  std::optional<Manifest> manifest;
  try {
    bytes = read_binary(path, content::kImageSize);
    read = true;
    if (!manifest_path.empty()) {
      const auto text = read_binary(manifest_path);
      manifest = parse_manifest(std::string(text.begin(), text.end()), manifest_path);
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  if (bytes.size() != content::kImageSize) {
    std::cerr << "error: " << path << ": " << bytes.size() << " bytes, a content image is "
              << content::kImageSize << " bytes\n";
    return kBadInput;
  }
  const auto findings = findings_for(bytes, all);
  const auto declared =
      manifest ? declared_findings(findings, *manifest) : std::vector<bool>(findings.size(), false);
  int undeclared_warnings = 0, declared_warnings = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    std::cout << content::describe(findings[i]);
    if (declared[i]) std::cout << " (declared intended in " << manifest_path << ")";
    std::cout << "\n";
    if (findings[i].level == content::Level::warning)
      (declared[i] ? declared_warnings : undeclared_warnings) += 1 + findings[i].more;
  }
  if (std::any_of(findings.begin(), findings.end(),
                  [](const content::Finding& f) { return f.more > 0; })) {
    std::cout << "(--all lists every finding)\n";
  }
  std::cout << path << ": " << content::summarize(findings);
  if (declared_warnings > 0) std::cout << " (" << declared_warnings << " declared in the manifest)";
  std::cout << "\n";
  if (content::count_errors(findings) > 0) return kContentErrors;
  if (strict && undeclared_warnings > 0) return kContentErrors;
  return 0;
}

// Writes the sources into a new folder beside `dir` and moves them into place only when all
// are written, so that a failure leaves nothing behind. An existing folder with files in it is
// left alone unless `force`, when the sources replace the files of the same names.
int run_extract(const std::string& path, const std::string& dir, bool force, bool all) {
  namespace fs = std::filesystem;
  const auto image = load_image_or_embedded(path, all);
  if (!image) return kBadInput;
  const std::string name = path.empty() ? "the embedded issue" : path;
  const int errors = content::count_errors(content::check_image(image->bytes(), 1));
  if (errors > 0 && !force) {
    std::cerr << "error: " << name << " has " << errors << (errors == 1 ? " error" : " errors")
              << "; its sources would not build, so nothing was written (--force writes them "
                 "anyway)\n";
    return kContentErrors;
  }
  std::error_code ec;
  const bool exists = fs::exists(dir, ec);
  if (exists && !fs::is_directory(dir, ec)) {
    std::cerr << "error: " << dir << ": exists and is not a folder\n";
    return kBadInput;
  }
  const bool empty = !exists || fs::is_empty(dir, ec);
  if (!empty && !force) {
    std::cerr << "error: " << dir << ": a folder with files in it; extract writes only into a new "
              << "or empty folder, and nothing was written (--force writes over its files)\n";
    return kBadInput;
  }
  const fs::path staging = temporary_beside(fs::absolute(dir));
  try {
    extract_issue(*image, staging);
    if (empty) {
      if (exists) fs::remove(dir);
      fs::rename(staging, dir);
    } else {
      for (const auto& e : fs::recursive_directory_iterator(staging)) {
        const fs::path to = fs::path(dir) / fs::relative(e.path(), staging);
        if (e.is_directory()) {
          fs::create_directories(to);
        } else {
          fs::rename(e.path(), to);
        }
      }
      fs::remove_all(staging);
    }
  } catch (const fs::filesystem_error& e) {
    fs::remove_all(staging, ec);
    std::cerr << "error: " << dir << ": cannot write (" << e.code().message()
              << "); nothing was written\n";
    return kBadInput;
  } catch (const std::exception& e) {
    fs::remove_all(staging, ec);
    std::cerr << "error: " << e.what() << "; nothing was written\n";
    return std::string(e.what()).find(": cannot ") != std::string::npos ? kBadInput
                                                                        : kContentErrors;
  }
  std::cout << "wrote the sources of " << name << " to " << dir << "\n";
  return 0;
}

struct SimArgs {
  std::string image;
  std::string keys;
  std::string frames;
  bool log = false;
  std::string pic_mask = "B8";
  std::string max_retraces;  // empty: kDefaultMaxRetraces
  bool all = false;
};

// Reads the image and the key script for a simulated run; prints why and returns nothing on
// bad input.
std::optional<std::pair<content::Image, sim::Options>> prepare_run(const SimArgs& a) {
  auto image = load_image_or_embedded(a.image, a.all);
  if (!image) return std::nullopt;
  sim::Options options;
  if (!a.keys.empty()) {
    std::string text;
    try {
      const auto bytes = read_binary(a.keys, kMaxTextBytes);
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
  options.max_retraces = kDefaultMaxRetraces;
  if (!a.max_retraces.empty()) {
    options.max_retraces = parse_count(a.max_retraces);
    if (!options.max_retraces) {
      std::cerr << "error: --max-retraces takes a whole number of retraces from 1 to "
                << sim::kMaxBound << ", not \"" << a.max_retraces << "\"\n";
      return std::nullopt;
    }
  }
  // A long run shows how far it has come, when someone is watching.
  if (::isatty(2)) {
    options.on_progress =
        [start = std::chrono::steady_clock::now(),
         shown = std::chrono::steady_clock::time_point{}](std::uint64_t retrace) mutable {
          const auto now = std::chrono::steady_clock::now();
          if (now - start < std::chrono::seconds(3) || now - shown < std::chrono::seconds(1))
            return;
          shown = now;
          std::cerr << "\rretrace " << retrace << "..." << std::flush;
        };
  }
  return std::make_pair(std::move(*image), std::move(options));
}

int run_sim(const SimArgs& a) {
  auto run = prepare_run(a);
  if (!run) return kBadInput;
  auto& [image, options] = *run;
  // The frames go to a file beside the target, renamed onto it only when all are written.
  std::optional<OutputFile> frames_file;
  std::ofstream frames;
  if (!a.frames.empty()) {
    try {
      frames_file.emplace(a.frames);
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return kBadInput;
    }
    frames.open(frames_file->temporary(), std::ios::binary);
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
  if (options.on_progress) std::cerr << "\r\033[K";
  std::cerr << r.describe();
  if (r.end == sim::End::bound && a.max_retraces.empty()) {
    std::cerr << ", the default bound of " << kDefaultMaxRetraces << " retraces";
  }
  std::cerr << "\n";
  if (frames.is_open()) {
    frames.close();
    try {
      if (!frames) throw std::runtime_error(a.frames + ": cannot write; nothing written");
      frames_file->commit();
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return kBadInput;
    }
  }
  return 0;
}

int run_shot(const SimArgs& a, const std::string& at, const std::string& out, int scale) {
  if (!parse_count(at)) {
    std::cerr << "error: --at " << at
              << (at == "0"
                      ? ": the first retrace is 1"
                      : ": takes a retrace number from 1 to " + std::to_string(sim::kMaxBound))
              << "\n";
    return kBadInput;
  }
  SimArgs bounded = a;
  bounded.max_retraces = at;
  auto run = prepare_run(bounded);
  if (!run) return kBadInput;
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
  app.footer(kExitCodes);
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
  bool all = false;
  check->add_flag("--all", all, "list every finding, not a few of each kind per article");
  check->callback([&] {
    bool read = false;
    code = run_check(path, strict, manifest, all, read);
    if (!report.empty() && read && write_check_report(path, report) != 0) code = 2;
  });

  auto* extract = app.add_subcommand("extract", "write an image's sources into a folder");
  extract->add_option("IMAGE", path, "content image")->required();
  extract->add_option("DIR", dir, "a new or empty folder for the sources")->required();
  bool force = false;
  extract->add_flag("--force", force,
                    "write into a folder with files in it, and for an image with errors");
  extract->add_flag("--all", all, "list every finding, not a few of each kind per article");
  extract->callback([&] { code = run_extract(path, dir, force, all); });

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
  sim->add_option("--keys", sim_args.keys,
                  "key script: lines \"R B1 [B2 ...]\", at most 16 MiB, R at most 10^12");
  sim->add_option("--frames", sim_args.frames, "write changed frames to this file");
  sim->add_flag("--log", sim_args.log, "print machine events as JSON lines");
  sim->add_option("--pic-mask", sim_args.pic_mask, "interrupt mask at power-on, hex (default B8)");
  sim->add_option("--max-retraces", sim_args.max_retraces,
                  "end the run at this retrace, 1.." + std::to_string(vgazine::sim::kMaxBound) +
                      " (default " + std::to_string(kDefaultMaxRetraces) + ", about 16 days)");
  sim->add_flag("--all", sim_args.all, "list every finding, not a few of each kind per article");
  sim->callback([&] { code = run_sim(sim_args); });

  SimArgs shot_args;
  std::string at;
  int scale = 1;
  auto* shot = app.add_subcommand("shot", "write the frame of one retrace as a PNG");
  shot->add_option("--image", shot_args.image, "content image (default: the embedded issue)");
  shot->add_option("--keys", shot_args.keys, "key script (as for sim), at most 16 MiB");
  shot->add_option("--at", at, "retrace number, from 1")->required();
  shot->add_flag("--all", shot_args.all, "list every finding, not a few of each kind per article");
  shot->add_option("-o,--output", out, "PNG file to write")->required();
  shot->add_option("--scale", scale, "whole-number scale")->check(CLI::Range(1, 16));
  shot->callback([&] { code = run_shot(shot_args, at, out, scale); });

  add_text_command(app, code);
#ifdef VGAZINE_WITH_PLAY
  add_play_command(app, code);
#endif
  add_record_command(app, code);
  add_import_command(app, code);

  // A first word that names no command: say so, and which there are.
  const auto names_a_command = [&app](const std::string& word) {
    const auto all_commands = app.get_subcommands({});
    return std::any_of(all_commands.begin(), all_commands.end(),
                       [&](const CLI::App* c) { return c->get_name() == word; });
  };
  if (argc > 1 && argv[1][0] != '-' && !names_a_command(argv[1])) {
    std::cerr << "error: unknown command \"" << argv[1] << "\"; the commands are:";
    for (const auto* c : app.get_subcommands({})) std::cerr << " " << c->get_name();
    std::cerr << " (vgazine-tool --help says what each does)\n";
    return kBadInput;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int parse_code = app.exit(e) == 0 ? 0 : kBadInput;
    std::cout.flush();
    return parse_code;
  }
  // Output that could not be written is a failure too (a full disk, a closed pipe).
  if (!std::cout.flush()) {
    std::cerr << "error: cannot write to standard output (" << std::strerror(errno) << ")\n";
    return kBadInput;
  }
  return code;
}
