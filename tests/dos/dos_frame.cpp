// vgazine-dos-frame: holds a screenshot that DOSBox took of VGAZINE.EXE against the simulator's
// frame for the same key bytes.
//
//   vgazine-dos-frame IMAGE SHOT.png SCRIPT AT [PRESS RELEASE LO HI BY]
//
// SCRIPT is the key script of the session so far (a file, possibly empty). Without PRESS, the
// shot is compared with the frame at rest after SCRIPT (at retrace AT + 300). With it, the
// bytes PRESS (hex, comma-separated: E0,50) come at retrace AT and RELEASE at AT + h, and the
// shot must equal the frame at rest for one hold h in LO, LO + BY, ... HI (the first found): the
// key was held for a real person's ~80 ms, which DOSBox's own clock turns into a number of retraces
// that this program finds. On a match it prints "h H" and the two script lines, and exits 0;
// otherwise it says how far the closest frame was and exits 1.
//
// A shot matches when every pixel holds the frame's palette index and its palette holds the
// frame's colour table as DOSBox widens 6-bit levels to 8 bits: (v << 2) | (v >> 4).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/keyscript.hpp"
#include "frontends/sim/simulator.hpp"
#include "pixels/png_io.hpp"

namespace {

using namespace vgazine;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::uint8_t> bytes_of(const std::string& list) {
  std::vector<std::uint8_t> out;
  std::istringstream in(list);
  std::string b;
  while (std::getline(in, b, ','))
    out.push_back(static_cast<std::uint8_t>(std::stoul(b, nullptr, 16)));
  return out;
}

// "E0,50" as a key script line's bytes: " E0 50".
std::string spaced(std::string list) {
  for (char& c : list) c = c == ',' ? ' ' : c;
  return " " + list;
}

struct Difference {
  int pixels = 0;   // pixels whose index differs
  int entries = 0;  // palette entries that differ
  bool shape = false;
  int total() const { return shape ? 1'000'000 : pixels + entries; }
};

Difference compare(const pixels::IndexedPicture& shot, const sim::Frame& frame) {
  Difference d;
  if (shot.width != 320 || shot.height != 200 || shot.palette.size() < 256) {
    d.shape = true;
    return d;
  }
  for (std::size_t i = 0; i < frame.vram.size(); ++i) d.pixels += shot.pixels[i] != frame.vram[i];
  for (std::size_t e = 0; e < 256; ++e) {
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned v = frame.dac[3 * e + c];
      if (shot.palette[e][c] != ((v << 2) | (v >> 4))) {
        ++d.entries;
        break;
      }
    }
  }
  return d;
}

std::optional<sim::Frame> frame_at_rest(const content::Image& image,
                                        std::vector<frontend::KeyEvent> script,
                                        std::uint64_t until) {
  sim::Options options;
  options.script = std::move(script);
  options.max_retraces = until;
  options.hold_when_idle = true;
  std::optional<sim::Frame> last;
  options.on_frame = [&last](const sim::Frame& f) { last = f; };
  sim::simulate(image, options);
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 10) {
    std::cerr << "usage: vgazine-dos-frame IMAGE SHOT.png SCRIPT AT [PRESS RELEASE LO HI BY]\n";
    return 2;
  }
  try {
    const std::string bytes = read_all(argv[1]);
    const content::Image image(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const auto shot = pixels::read_indexed_png(argv[2]);
    auto parsed = frontend::parse_key_script(read_all(argv[3]));
    if (parsed.error)
      throw std::runtime_error(std::string(argv[3]) + ", " + parsed.error->describe());
    const std::uint64_t at = std::stoull(argv[4]);
    if (argc == 5) {
      const auto frame = frame_at_rest(image, parsed.events, at + 300);
      const Difference d = frame ? compare(shot, *frame) : Difference{.shape = true};
      if (d.total() == 0) {
        std::cout << "at rest\n";
        return 0;
      }
      std::cerr << "the shot differs from the frame at rest: " << d.pixels << " pixels, "
                << d.entries << " palette entries" << (d.shape ? " (not a 320 x 200 frame)" : "")
                << "\n";
      return 1;
    }
    const auto press = bytes_of(argv[5]), release = bytes_of(argv[6]);
    const int lo = std::atoi(argv[7]), hi = std::atoi(argv[8]),
              by = std::max(1, std::atoi(argv[9]));
    Difference best{.shape = true};
    int best_h = lo;
    for (int h = lo; h <= hi; h += by) {
      auto script = parsed.events;
      script.push_back({at, press});
      script.push_back({at + static_cast<std::uint64_t>(h), release});
      const auto frame = frame_at_rest(image, script, at + static_cast<std::uint64_t>(h) + 300);
      const Difference d = frame ? compare(shot, *frame) : Difference{.shape = true};
      if (d.total() == 0) {
        std::cout << "h " << h << "\n"
                  << at << spaced(argv[5]) << "\n"
                  << at + static_cast<std::uint64_t>(h) << spaced(argv[6]) << "\n";
        return 0;
      }
      if (d.total() < best.total()) best = d, best_h = h;
    }
    std::cerr << "no hold of " << lo << ".." << hi << " retraces gives the shot; the closest, "
              << best_h << ", differs in " << best.pixels << " pixels and " << best.entries
              << " palette entries" << (best.shape ? " (not a 320 x 200 frame)" : "") << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}
