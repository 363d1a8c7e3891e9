// The simulator's virtual clock, keyboard and frame recording.
#include "frontends/sim/simulator.hpp"

#include <algorithm>

#include "frontends/common/keyboard.hpp"
#include "shell/program.hpp"

namespace vgazine::sim {
namespace {

struct RunStop {
  End end;
};

// Time is kept in half retrace periods, so that events at R + 0.5 are exact.
class Clock final : public hw::Frontend {
 public:
  Clock(const Options& options, const content::Image& image) : opt_(options), image_(image) {
    if (opt_.max_retraces) bound_ = std::min(*opt_.max_retraces, kMaxBound);
  }

  void wait_retrace(const hw::Pc& pc) override {
    if (opt_.on_retrace) opt_.on_retrace(pc, image_);
    if (opt_.on_progress && (half_ / 2) % kProgressEvery == 0) opt_.on_progress(half_ / 2);
    port_.begin_wait();
    advance(pc, (half_ / 2 + 1) * 2);
    port_.end_wait();
  }

  std::uint8_t read_keyboard_port(const hw::Pc& pc) override {
    if (port_.at_rest()) {
      if (next_ == opt_.script.size()) {
        // A program polling with no input left shows the same frame for ever.
        if (opt_.hold_when_idle && bound_) advance(pc, *bound_ * 2 + 1);
        throw RunStop{End::idle};
      }
      advance(pc, opt_.script[next_].retrace * 2 + 1);
    }
    return port_.read();
  }

  void note(const hw::Pc&, hw::Event event, unsigned value) override {
    if (!opt_.on_log) return;
    opt_.on_log("{\"retrace\": " + std::to_string(half_ / 2) + ", \"event\": \"" +
                hw::event_name(event) + "\", \"value\": " + std::to_string(value) + "}");
  }

  std::uint64_t retrace() const { return half_ / 2; }

 private:
  void advance(const hw::Pc& pc, std::uint64_t to) {
    const std::uint64_t n = half_ / 2 + 1;  // the first retrace after now
    if (bound_ && to > *bound_ * 2) {
      if (n <= *bound_) capture(pc, n);
      half_ = *bound_ * 2;
      throw RunStop{End::bound};
    }
    // Every retrace up to `to` shows the same frame: nothing runs in between.
    if (n * 2 <= to) capture(pc, n);
    half_ = to;
    while (next_ < opt_.script.size() && opt_.script[next_].retrace * 2 + 1 <= half_) {
      port_.arrive(opt_.script[next_].bytes);
      ++next_;
    }
  }

  void capture(const hw::Pc& pc, std::uint64_t n) {
    if (!opt_.on_frame || pc.mode() != hw::kModeVga || !watch_.take(pc)) return;
    static_cast<frontend::Frame&>(frame_) = watch_.frame();
    frame_.retrace = n;
    opt_.on_frame(frame_);
  }

  static constexpr std::uint64_t kProgressEvery = 1u << 16;

  const Options& opt_;
  const content::Image& image_;
  std::optional<std::uint64_t> bound_;
  std::uint64_t half_ = 0;
  std::size_t next_ = 0;  // first script event not yet delivered
  frontend::KeyboardPort port_;
  frontend::FrameWatch watch_;
  Frame frame_;
};

}  // namespace

std::string Result::describe() const {
  switch (end) {
    case End::exited:
      return "program ended with return code " + std::to_string(return_code) + " at retrace " +
             std::to_string(retraces);
    case End::idle:
      return "idle, no more input at retrace " + std::to_string(retraces);
    case End::bound:
      return "stopped at retrace " + std::to_string(retraces) + " (--max-retraces)";
  }
  return {};
}

Result simulate(const content::Image& image, const Options& options) {
  content::Image img = image;
  Clock clock(options, img);
  hw::Pc pc(clock, img, options.pic_mask);
  Result result;
  try {
    result.return_code = run_program(pc, img);
    result.end = End::exited;
  } catch (const RunStop& stop) {
    result.end = stop.end;
  }
  result.retraces = clock.retrace();
  result.pic_mask = pc.pic_mask();
  result.mode = pc.mode();
  return result;
}

}  // namespace vgazine::sim
