// What `sim` and `shot` share: their arguments, and a simulated run made ready from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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
  bool all = false;
};

// A count given on the command line: decimal digits only, 1..sim::kMaxBound.
std::optional<std::uint64_t> parse_count(const std::string& text);

// Reads the image and the key script for a simulated run; prints why and returns nothing on
// bad input.
std::optional<std::pair<content::Image, sim::Options>> prepare_run(const SimArgs& a);

}  // namespace vgazine::tools
