// The window's options and the image it shows.
#include "frontends/desktop/options.hpp"

#include <filesystem>
#include <iostream>
#include <map>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "content/layout.hpp"
#include "fileio/image_file.hpp"
#include "frontends/common/article_keys.hpp"

namespace vgazine::desktop {
namespace {

// These two double as exit codes: the caller returns them from main unchanged, and kKeys spells
// the same numbers out as text, so a new value has to be changed there too.
constexpr int kContentErrors = 1;
constexpr int kBadInput = 2;

constexpr const char* kKeys =
    "Keys of the magazine:\n"
    "  Up, Down        choose an article in the menu; scroll its text a line at a time\n"
    "  Space           open the chosen article\n"
    "  Esc             back to the menu; in the menu, quit\n"
    "Keys of the window:\n"
    "  Alt+Enter, F11  fullscreen on and off\n"
    "  F12             save the frame as vgazine-YYYYMMDD-HHMMSS.png (in --screenshot-dir)\n"
    "Exit status: the magazine's own when it ends (0), 0 when the window is closed, 1 when the\n"
    "image has errors (--force shows it), 2 on bad use, an input or output failure (a file\n"
    "that cannot be read or written) or no window (no display), 128 + N on signal N.";

}  // namespace

// CLI11 keeps references to `options` and `force` and writes through them only while parsing, so
// both must outlive `app`. An option left off the command line leaves its field at the value the
// caller gave it.
void add_window_options(CLI::App& app, PlayOptions& options, bool& force) {
  app.add_flag("--fullscreen", options.fullscreen, "start in fullscreen");
  app.add_option("--scale", options.scale,
                 "window size: 320N x 240N (320N x 200N with square pixels), N from 1 to 16, at "
                 "most the screen's (default 3)")
      ->type_name("N")
      ->check(CLI::Range(1, 16).description(""));
  // Copied into the callback below, since this local map is gone by the time the command line is
  // parsed.
  const std::map<std::string, Scaling> scalings{
      {"sharp", Scaling::sharp}, {"nearest", Scaling::nearest}, {"integer", Scaling::integer}};
  // Checked by name first, so that a wrong one is answered with the names.
  app.add_option_function<std::string>(
         "--scaling",
         [&options, scalings](const std::string& name) {
           // The check accepts any letter case but leaves the text as typed, so "Nearest" is
           // lowered here to match its key. With the names checked first, at() finds its entry; a
           // name added to one list must go into the other.
           options.scaling = scalings.at(CLI::detail::to_lower(name));
         },
         "sharp: every pixel the same size, edges crisp (default); nearest: repeated pixels; "
         "integer: whole factors of the rows, 4:3 kept")
      ->check(CLI::IsMember({"sharp", "nearest", "integer"}, CLI::ignore_case))
      ->option_text("sharp|nearest|integer");
  // Writes the same field as --scaling. CLI11 runs callbacks in the order the options were added,
  // so this one wins when both are given.
  app.add_flag_callback(
      "--integer", [&options] { options.scaling = Scaling::integer; },
      "short for --scaling integer");
  app.add_flag("--square-pixels", options.square_pixels, "1:1 pixels (16:10) instead of 4:3");
  app.add_option("--screenshot-dir", options.screenshot_dir,
                 "the folder for F12's pictures (default: the current folder)")
      ->type_name("DIR");
  app.add_flag("--force", force, "show an image even when the content checker finds errors in it");
  app.add_option("--article", options.article,
                 "open article N (1 to 27, as the menu counts) at once: its keys go in virtual "
                 "time before the first frame, and the stats and the saved key script count "
                 "retraces from its first page (replay them with --article N)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // An empty string accepts the value; any other text is the error shown to the user.
            if (frontend::parse_article_number(text)) return {};
            return frontend::article_number_rule(text);
          },
          ""));
  app.add_option("--save-keys", options.save_keys,
                 "write the session as a key script (see vgazine-tool(1), KEY SCRIPTS) that "
                 "vgazine-tool sim, shot and record replay frame for frame")
      ->type_name("FILE");
  app.footer(kKeys);
}

// The caller tests `image` first and uses `code` only when it is empty, so each refusal below must
// set a code other than 0.
ImageToShow image_to_show(const std::string& path, bool force) {
  ImageToShow r;
  if (path.empty()) {
    r.image.emplace(content::embedded_issue());
    r.title = "Тринадцатый режим — vgazine";
    return r;
  }
  content::Opened opened;
  // Failure comes in two forms, an exception here or an empty image with a refusal text below;
  // both end as code 2.
  try {
    opened = fileio::open_image_file(path, content::Shown::all);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    r.code = kBadInput;
    return r;
  }
  if (!opened.image) {
    std::cerr << "error: " << path << ": " << opened.refusal << "\n";
    r.code = kBadInput;
    return r;
  }
  const auto& findings = opened.findings;
  // The first findings, as `check` prints them all.
  constexpr std::size_t kShown = 20;
  for (std::size_t i = 0; i < findings.size() && i < kShown; ++i) {
    const auto& f = findings[i];
    std::cerr << (f.level == content::Level::error ? "error: " : "warning: ") << path << ": "
              << f.message << "\n";
  }
  // The strict comparison keeps the unsigned subtraction from wrapping: 23 findings print 20 and
  // "3 more", exactly 20 print no such line.
  if (findings.size() > kShown) {
    std::cerr << "... and " << findings.size() - kShown
              << " more (vgazine-tool check lists them all)\n";
  }
  // Tested after the listing, so a forced image still has its findings printed. Warnings alone
  // don't count towards `errors`.
  if (opened.errors > 0 && !force) {
    std::cerr << path << ": " << content::summarize(findings)
              << "; not shown (--force shows it anyway)\n";
    r.code = kContentErrors;
    return r;
  }
  r.image = std::move(opened.image);
  // Only the last part of the path: "issues/may.img" gives "may.img — vgazine".
  r.title = std::filesystem::path(path).filename().string() + " — vgazine";
  return r;
}

int check_screenshot_dir(const PlayOptions& options) {
  // With an error code is_directory doesn't throw; a path that can't be examined counts as no
  // folder. An empty setting means the current folder and isn't looked up.
  std::error_code ec;
  if (options.screenshot_dir.empty() || std::filesystem::is_directory(options.screenshot_dir, ec))
    return 0;
  std::cerr << "error: --screenshot-dir " << options.screenshot_dir
            << ": no such folder; create it or name another\n";
  return kBadInput;
}

}  // namespace vgazine::desktop
