// Recording a session: the simulator's changed frames, timed and written as WebP or GIF.
#include "tools/record.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "tools/commands.hpp"
#include "tools/record_writers.hpp"
#include "tools/sim_run.hpp"

namespace vgazine::tools {
namespace {

namespace fs = std::filesystem;

// A session with no input left holds its last screen this long, so that it is seen.
constexpr std::uint64_t kIdleHold = 70;
// Without --to, a session that never rests is recorded for at most half an hour.
constexpr std::uint64_t kLongestSession = 30 * 60 * 70'086 / 1'000;

// A recording is refused past this estimated size unless asked for (--large): it is also about
// what a WebP recording holds in memory until it is written.
constexpr std::size_t kMostEstimatedBytes = 100u << 20;

// What the first run saw of the frames to record.
struct Survey {
  std::uint64_t frames = 0;
  std::uint64_t changed_rows = 0;  // source rows that differ from the frame before, in all
};

// The file's size as the encoders' figures on the shipped issue's sessions give it: per frame
// (GIF: a 768-byte colour table) and per changed source pixel, growing with the scale by about
// the 0.7th power of the area (larger runs of one colour compress better), plus the frames that
// carry a screen held longer than a frame lasts.
std::size_t estimate_bytes(RecordFormat format, const Survey& s, const FrameShape& shape,
                           std::uint64_t retraces) {
  const double area = shape.width() * static_cast<double>(shape.height()) / 64'000;
  const double pixels = static_cast<double>(s.changed_rows) * 320 * std::pow(area, 0.7);
  const double seconds = static_cast<double>(retraces) / kRetracesPerSecond;
  const double first = 0.3 * 64'000 * area;
  double bytes = 0;
  if (format == RecordFormat::webp) {
    bytes = 100.0 * static_cast<double>(s.frames) + 0.08 * pixels + 200 * (seconds / 8'388) + first;
  } else {
    // Sampled at every second retrace: a screen that moves on every retrace keeps half of its
    // frames.
    const double frames = (static_cast<double>(s.frames) + 1) / 2;
    bytes = 800 * (frames + seconds / 655.35) + 0.055 * pixels / 2 + first;
  }
  return static_cast<std::size_t>(bytes);
}

}  // namespace

std::int64_t recording_time(std::uint64_t from, std::uint64_t r, int per_second) {
  return std::llround(static_cast<double>(r - from) * per_second / kRetracesPerSecond);
}

RecordResult record_session(const content::Image& image,
                            const std::vector<frontend::KeyEvent>& script,
                            const RecordOptions& given, const std::string& path) {
  if (given.to && *given.to <= given.from) {
    throw std::runtime_error("nothing to record: --to " + std::to_string(*given.to) +
                             " is not after --from " + std::to_string(given.from));
  }
  // Retraces of the run from here on; those in messages and in the result are counted from the
  // origin again.
  RecordOptions o = given;
  o.from += o.origin;
  if (o.to) *o.to += o.origin;
  const auto shown = [&o](std::uint64_t r) { return std::to_string(r - o.origin); };
  const FrameShape shape(o.scale, o.four_three, o.format == RecordFormat::webp);
  // A first run finds where the session ends and what it shows; the second records it.
  sim::Options run;
  run.script = script;
  run.max_retraces = o.to.value_or(o.origin + kLongestSession);
  run.hold_when_idle = o.to.has_value();
  Survey survey;
  std::array<std::uint8_t, 64'000> last{};
  run.on_frame = [&](const sim::Frame& f) {
    if (f.retrace > o.from && (!o.to || f.retrace < *o.to)) {
      ++survey.frames;
      for (std::size_t y = 0; y < 200; ++y)
        if (!std::equal(&f.vram[y * 320], &f.vram[y * 320] + 320, &last[y * 320]))
          ++survey.changed_rows;
    }
    std::copy(f.vram.begin(), f.vram.end(), last.begin());
  };
  const sim::Result first = sim::simulate(image, run);
  std::uint64_t end = first.retraces;
  if (first.end == sim::End::idle) end += kIdleHold;
  if (o.to) end = std::min(end, *o.to);
  if (end <= o.from) {
    throw std::runtime_error("nothing to record: the session ends at retrace " + shown(end) +
                             ", not after --from " + shown(o.from));
  }
  const std::size_t estimate = estimate_bytes(o.format, survey, shape, end - o.from);
  if (estimate > kMostEstimatedBytes && !o.large) {
    throw std::runtime_error(path + ": about " + std::to_string(estimate >> 20) + " MiB (" +
                             std::to_string(survey.frames) + " frames, retraces " + shown(o.from) +
                             ".." + shown(end) + "), more than the " +
                             std::to_string(kMostEstimatedBytes >> 20) +
                             " MiB a recording may be without --large; nothing written");
  }

  std::unique_ptr<Writer> writer = o.format == RecordFormat::webp ? webp_writer(path, o.from, shape)
                                                                  : gif_writer(path, o.from, shape);
  std::optional<sim::Frame> before;  // the screen as it stands at `from`
  bool started = false;
  std::uint64_t done = 0;
  run.max_retraces = end;
  run.hold_when_idle = true;
  run.on_frame = [&](const sim::Frame& f) {
    if (f.retrace <= o.from) {
      before = f;
      return;
    }
    if (f.retrace >= end) return;
    if (!started && before) writer->show(*before, o.from);
    started = true;
    writer->show(f, f.retrace);
    if (o.on_progress) o.on_progress(++done, survey.frames + 1);
  };
  sim::simulate(image, run);
  if (!started && before) writer->show(*before, o.from);
  if (!started && !before)
    throw std::runtime_error("nothing to record: the session shows no frame");
  RecordResult r;
  r.bytes = writer->finish(end);
  if (o.on_progress) o.on_progress(survey.frames + 1, survey.frames + 1);
  r.width = shape.width();
  r.height = shape.height();
  r.frames = writer->frames;
  r.from = given.from;
  r.to = end - o.origin;
  r.duration = recording_time(o.from, end, o.format == RecordFormat::webp ? 1'000 : 100);
  r.estimate = estimate;
  return r;
}

void add_record_command(CLI::App& app, int& code) {
  struct Args {
    std::string image, article, keys, out;
    int scale = 1;
    std::string from = "1", to, aspect = "1:1";
    bool large = false;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "record",
      "record a session as an animation: OUT.webp (lossless, 70.086 frames a second) or "
      "OUT.gif (35.043 frames a second)");
  cmd->add_option("--image", args->image, "the content image to run (default: the embedded issue)")
      ->type_name("FILE");
  cmd->add_option("--article", args->article,
                  "open article N (1 to 27, as the menu counts) first, in virtual time: the "
                  "recording begins on its first page at rest, and --keys, --from and --to count "
                  "retraces from there")
      ->type_name("N");
  cmd->add_option("--keys", args->keys,
                  "the keys to press, a key script as for sim (needed without --article)")
      ->type_name("SCRIPT");
  cmd->add_option("-o,--output", args->out,
                  "the animation to write: a name ending in .webp or .gif")
      ->required()
      ->type_name("FILE");
  cmd->add_option("--scale", args->scale, "each pixel N x N, 1 to 8 (default 1)")
      ->type_name("N")
      ->check(CLI::Range(1, 8).description(""));
  cmd->add_option("--aspect", args->aspect,
                  "1:1 (default): square pixels, 320 x 200 times the scale; 4:3: the reader's "
                  "screen, 320 x 240 times the scale, each pixel 5 wide to 6 high (whole rows at "
                  "--scale 5, else rows blended; a GIF takes the nearest row)")
      ->type_name("RATIO")
      ->check(CLI::IsMember({"1:1", "4:3"}).description(""));
  cmd->add_option("--from", args->from, "the first retrace recorded (default 1, the first frame)")
      ->type_name("RETRACE");
  cmd->add_option("--to", args->to,
                  "the retrace the recording ends at, at most " +
                      std::to_string(kDefaultMaxRetraces) +
                      " (default: the session's end, at most half an hour; a session left "
                      "waiting for keys is held one second more)")
      ->type_name("RETRACE");
  cmd->add_flag("--large", args->large,
                "write a recording estimated past " + std::to_string(kMostEstimatedBytes >> 20) +
                    " MiB (it is held in memory until written, as WebP)");
  cmd->callback([args, &code] {
    code = 2;
    std::string ext = fs::path(args->out).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    RecordOptions o;
    if (ext == ".webp") {
      o.format = RecordFormat::webp;
    } else if (ext == ".gif") {
      o.format = RecordFormat::gif;
    } else {
      std::cerr << "error: " << args->out << ": the name must end in .webp or .gif\n";
      return;
    }
    if (args->keys.empty() && args->article.empty()) {
      std::cerr << "error: --keys is required, unless --article N opens an article\n";
      return;
    }
    std::optional<int> article;
    if (!args->article.empty() && !(article = parse_article_option(args->article))) return;
    const auto image = load_image_or_embedded(args->image);
    if (!image) return;
    sim::Options session;
    if (!args->keys.empty()) {
      auto script = read_key_script(args->keys);
      if (!script) return;
      session.script = std::move(*script);
    }
    if (article) {
      const auto origin = start_on_article(*image, *article, session);
      if (!origin) {
        code = 1;
        return;
      }
      o.origin = *origin;
    }
    // Retraces: whole numbers within the simulator's default bound, --from before --to.
    const auto retrace = [](const std::string& name, const std::string& text) {
      auto r = parse_count(text);
      if (!r || *r > kDefaultMaxRetraces) {
        std::cerr << "error: " << name << " takes a whole number of retraces from 1 to "
                  << kDefaultMaxRetraces << ", not \"" << text << "\"\n";
        r.reset();
      }
      return r;
    };
    const auto from = retrace("--from", args->from);
    if (!from) return;
    o.from = *from;
    if (!args->to.empty()) {
      o.to = retrace("--to", args->to);
      if (!o.to) return;
      if (*o.to <= o.from) {
        std::cerr << "error: --to " << *o.to << " is not after --from " << o.from << "\n";
        return;
      }
    }
    o.scale = args->scale;
    o.four_three = args->aspect == "4:3";
    o.large = args->large;
    // A bar on a terminal, for sessions longer than a few seconds.
    bool bar = false;
    if (::isatty(STDERR_FILENO)) {
      o.on_progress = [&bar, shown = -1](std::uint64_t done, std::uint64_t all) mutable {
        if (all < 100) return;
        const int pct = static_cast<int>(done * 100 / all);
        if (pct == shown) return;
        shown = pct;
        bar = true;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(pct / 4), '#')
                  << std::string(static_cast<std::size_t>(25 - pct / 4), ' ') << "] " << pct << "%"
                  << std::flush;
      };
    }
    try {
      const RecordResult r = record_session(*image, session.script, o, args->out);
      if (bar) std::cerr << "\n";
      const bool webp = o.format == RecordFormat::webp;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f",
                    static_cast<double>(r.duration) / (webp ? 1'000.0 : 100.0));
      std::cout << "wrote " << args->out << ": " << r.width << " x " << r.height << ", " << r.frames
                << " frames, retraces " << r.from << ".." << r.to << ", " << seconds << " s, "
                << r.bytes << " bytes (estimated " << r.estimate << ")\n";
      code = 0;
    } catch (const std::exception& e) {
      if (bar) std::cerr << "\n";
      std::cerr << "error: " << e.what() << "\n";
    }
  });
}

}  // namespace vgazine::tools
