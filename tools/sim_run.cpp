// A simulated run made ready from the command line.
#include "tools/sim_run.hpp"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <sstream>

#include "frontends/common/article_keys.hpp"
#include "tools/commands.hpp"

namespace vgazine::tools {
namespace {

// Opening an article takes a few hundred retraces; a reader not at rest on it by then never is.
constexpr std::uint64_t kMostOpeningRetraces = 100'000;

}  // namespace

// At most 13 digits keep the value below 10^13, far inside 64 bits, so the multiplication cannot
// overflow before the range is checked. Leading zeros count towards the 13. A sign or a space
// fails the digit test.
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

std::optional<std::vector<frontend::KeyEvent>> read_key_script(const std::string& path) {
  std::string text;
  try {
    const auto bytes = read_binary(path, kMaxTextBytes);
    text.assign(bytes.begin(), bytes.end());
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return std::nullopt;
  }
  auto parsed = frontend::parse_key_script(text);
  if (parsed.error) {
    std::cerr << "error: " << path << ", " << parsed.error->describe() << "\n";
    return std::nullopt;
  }
  // The move is spelled out because a member of a local is not moved by a plain return; the events
  // would be copied.
  return std::move(parsed.events);
}

// Checks the image, the keys, the mask and the bound in that order and stops at the first bad one.
// The frames and log arguments are not looked at here: their hooks are the caller's to set.
std::optional<std::pair<content::Image, sim::Options>> prepare_run(const SimArgs& a) {
  auto image = load_image_or_embedded(a.image);
  if (!image) return std::nullopt;
  sim::Options options;
  if (!a.keys.empty()) {
    auto script = read_key_script(a.keys);
    if (!script) return std::nullopt;
    options.script = std::move(*script);
  }
  unsigned mask = 0;
  std::istringstream hex(a.pic_mask);
  // Reading stops at the first character that is not part of a hex number, so eof() tells whether
  // the whole text was used. "B8" gives 184; "B8h" leaves the h unread and is refused; "1FF" is
  // read whole but is 511, above 0xFF.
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
          // Silent for the first three seconds, then at most one update a second. `start` is taken
          // when the options are made, not when the simulation begins.
          if (now - start < std::chrono::seconds(3) || now - shown < std::chrono::seconds(1))
            return;
          shown = now;
          std::cerr << "\rretrace " << retrace << "..." << std::flush;
        };
  }
  return std::make_pair(std::move(*image), std::move(options));
}

std::optional<int> parse_article_option(const std::string& text) {
  auto n = frontend::parse_article_number(text);
  if (!n) std::cerr << "error: --article " << frontend::article_number_rule(text) << "\n";
  return n;
}

std::optional<std::uint64_t> start_on_article(const content::Image& image, int article,
                                              sim::Options& options) {
  // The article's keys alone, run to the reader's rest: where the open article begins.
  sim::Options opening;
  opening.script = frontend::keys_to_article(article);
  // The opening is timed under the mask of the real run, since `origin` is only right if the
  // reader behaves the same in both.
  opening.pic_mask = options.pic_mask;
  opening.max_retraces = kMostOpeningRetraces;
  const sim::Result r = sim::simulate(image, opening);
  // Only a run that ended idle has a resting point to count from; one stopped by the bound has
  // none.
  if (r.end != sim::End::idle) {
    std::cerr << "error: article " << article << " does not come to rest after it is opened ("
              << r.describe() << ")\n";
    return std::nullopt;
  }
  const std::uint64_t origin = r.retraces;
  std::vector<frontend::KeyEvent> script = std::move(opening.script);
  // With an origin of 300, a key at retrace 10 moves to 310, behind the opening keys.
  // options.max_retraces is not shifted, so it still counts from the start of the whole run,
  // opening included.
  for (auto& e : options.script) {
    e.retrace += origin;
    script.push_back(std::move(e));
  }
  options.script = std::move(script);
  return origin;
}

}  // namespace vgazine::tools
