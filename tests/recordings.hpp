// For the recording tests: a session of key presses, the simulator's screens for a script, and
// recordings decoded again (libwebp's demux, giflib).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/image.hpp"
#include "frontends/sim/simulator.hpp"
#include "tests/support/run.hpp"

namespace vgazine::test {

// Retraces a second.
inline constexpr double kHz = 70.086;

// Opens the first article, scrolls down and up, goes back, scrolls the menu, opens the
// second article and quits: palettes change, the page and the menu move.
inline constexpr const char* kSession =
    "70 39\n71 B9\n120 50\n190 D0\n240 48\n262 C8\n300 01\n301 81\n380 50\n381 D0\n"
    "400 39\n401 B9\n440 50\n441 D0\n480 01\n481 81\n560 01\n561 81\n";

// The simulator's screens for a script: every changed frame, and where the session ends.
struct Screens {
  std::vector<sim::Frame> frames;
  std::uint64_t end = 0;
  // The screen at retrace r, scaled, as RGB.
  std::vector<std::uint8_t> at(std::uint64_t r, int scale) const;
};

Screens simulate(const content::Image& image, const std::string& script);

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // RGB canvas after each frame
  std::vector<long> starts;                       // in the file's units
  long length = 0;
};

// vgazine-tool record of kSession on the shipped issue into `out` (its keys in a file beside it),
// with `options`; its exit code and all it wrote.
Output record_session(const std::filesystem::path& out, const std::string& options = "");

Decoded decode_webp(const std::filesystem::path& path);
Decoded decode_gif(const std::filesystem::path& path);

}  // namespace vgazine::test
