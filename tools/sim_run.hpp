// What `sim` and `shot` share: their arguments, and a simulated run made ready from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/image.hpp"
#include "frontends/sim/simulator.hpp"

namespace vgazine::tools {

// The default bound of a simulated run: 10^8 retraces, about 16 days of reading at 70 a second.
inline constexpr std::uint64_t kDefaultMaxRetraces = 100'000'000;

struct SimArgs {
  std::string image;
  std::string keys;
  std::string frames;
  bool log = false;
  std::string pic_mask = "B8";
  std::string max_retraces;  // empty: kDefaultMaxRetraces
};

// A count given on the command line: decimal digits only, 1..sim::kMaxBound.
std::optional<std::uint64_t> parse_count(const std::string& text);

// The key script in the file at `path` (at most kMaxTextBytes); prints why and returns nothing
// when it cannot be read or does not parse.
std::optional<std::vector<frontend::KeyEvent>> read_key_script(const std::string& path);

// Reads the image and the key script for a simulated run; prints why and returns nothing on
// bad input.
std::optional<std::pair<content::Image, sim::Options>> prepare_run(const SimArgs& a);

// --article N: the number, 1..frontend::kArticles; prints why and returns nothing otherwise.
std::optional<int> parse_article_option(const std::string& text);

// A run that begins on article `article`: the keys that open it from the title screen
// (frontend::keys_to_article) come first, and the script of `options` is counted from the rest
// on the article's first page, its retrace R being retrace `origin + R` of the run. Rewrites
// `options.script` so and returns `origin`: the retrace in which the reader came to rest on the
// article, so that retrace 1 is the first frame of the open article. Prints why and returns
// nothing when the reader does not come to rest on it (an image whose program never waits for
// a key there).
std::optional<std::uint64_t> start_on_article(const content::Image& image, int article,
                                              sim::Options& options);

}  // namespace vgazine::tools
