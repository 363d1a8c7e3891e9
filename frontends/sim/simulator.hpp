// The deterministic simulator: runs the reader under virtual time and a key script.
//
// Time t counts retrace periods; retrace n begins at t = n, the program starts at t = 0 and its
// own work takes no time. A wait returns at the smallest integer n > t. A script event at
// retrace R delivers its bytes at t = R + 0.5, one at a time as a front end's keyboard port does
// (frontends/common/keyboard.hpp); before the first, the latest byte is the power-on byte 0x9C.
// After 1,000 keyboard reads with no wait between them and no byte waiting, time moves on to
// the next event's instant; with none left the run ends, idle. The frame of retrace n is the
// colour table and display memory as they stand when retrace n begins; frames exist while the
// mode is 0x13.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/image.hpp"
#include "frontends/common/frame.hpp"
#include "frontends/common/keyscript.hpp"
#include "hw/pc.hpp"

namespace vgazine::sim {

// The frame of one retrace.
struct Frame : frontend::Frame {
  std::uint64_t retrace = 0;
};

struct Options {
  std::vector<frontend::KeyEvent> script;
  std::uint8_t pic_mask = hw::kPowerOnPicMask;
  std::optional<std::uint64_t> max_retraces;
  // With no input left, let time run on to max_retraces (the screen stays as it stands) instead
  // of ending the run idle: how a shot of a late retrace sees a reader left at rest.
  bool hold_when_idle = false;
  // Called for retrace 1 and for every later retrace whose frame differs from the previous
  // one passed; left empty, frames are not compared at all.
  std::function<void(const Frame&)> on_frame;
  // Called with one JSON line per machine event.
  std::function<void(const std::string&)> on_log;
  // Called at every retrace wait with the machine and the program's image as they stand.
  std::function<void(const hw::Pc&, const content::Image&)> on_retrace;
  // Called now and then with the retrace reached, for a front end that shows how far a long
  // run has come.
  std::function<void(std::uint64_t)> on_progress;
};

// The most retraces a run can be bounded to, the latest a key script may name: 10^12 retraces,
// about 450 years at 70 a second.
inline constexpr std::uint64_t kMaxBound = 1'000'000'000'000ull;

enum class End { exited, idle, bound };

struct Result {
  End end = End::exited;
  int return_code = 0;
  std::uint64_t retraces = 0;  // floor(t) when the run ended
  std::uint8_t pic_mask = 0;   // the interrupt mask and the video mode as the run left them
  std::uint8_t mode = 0;
  std::string describe() const;
};

// Runs the program on a copy of `image`. A bound past kMaxBound is taken as kMaxBound.
Result simulate(const content::Image& image, const Options& options);

}  // namespace vgazine::sim
