// The simulator: the shared pacing on a virtual clock, and the frames it passes.
#include "frontends/sim/simulator.hpp"

#include <algorithm>

#include "frontends/common/key_feed.hpp"
#include "frontends/common/pacer.hpp"
#include "frontends/common/retrace_clock.hpp"
#include "shell/program.hpp"

namespace vgazine::sim {
namespace {

struct RunStop {
  End end;
};

// The program on the shared Pacer, whose clock is a KeyFeed's from start to end: time moves only
// at waits and at rest, and the frame of each retrace is taken as time passes its start.
class Machine final : public hw::Frontend, private frontend::PacerHost {
 public:
  Machine(const Options& options, const content::Image& image)
      : opt_(options), image_(image), feed_(options.script), pacer_(*this) {
    if (opt_.max_retraces) bound_ = std::min(*opt_.max_retraces, kMaxBound);
    pacer_.start();
  }

  void wait_retrace(const hw::Pc& pc) override {
    pc_ = &pc;
    if (opt_.on_retrace) opt_.on_retrace(pc, image_);
    if (opt_.on_progress && retrace() % kProgressEvery == 0) opt_.on_progress(retrace());
    pacer_.wait_retrace(pc);
  }

  std::uint8_t read_keyboard_port(const hw::Pc& pc) override {
    pc_ = &pc;
    return pacer_.read_keyboard_port(pc);
  }

  void note(const hw::Pc&, hw::Event event, unsigned value) override {
    if (!opt_.on_log) return;
    opt_.on_log("{\"retrace\": " + std::to_string(retrace()) + ", \"event\": \"" +
                hw::event_name(event) + "\", \"value\": " + std::to_string(value) + "}");
  }

  // The last retrace begun; where a bound stopped the run, the bound.
  std::uint64_t retrace() const {
    if (stopped_at_) return *stopped_at_;
    return feed_.base() + frontend::retraces_begun(static_cast<std::uint64_t>(feed_.now().count()));
  }

 private:
  using Nanos = frontend::Nanos;

  Nanos now() override { return feed_.now(); }

  void sleep_until(Nanos until, bool wake_on_input) override {
    if (!wake_on_input) {
      // A wait, for the start of the next retrace.
      const std::uint64_t n =
          feed_.base() + frontend::retraces_begun(static_cast<std::uint64_t>(until.count()));
      reach(2 * n);
      feed_.advance(pacer_, until);
      return;
    }
    // At rest nothing the program sees changes until the next key: time moves on to it.
    if (feed_.done()) {
      // A program polling with no input left shows the same frame for ever.
      if (opt_.hold_when_idle && bound_) reach(2 * *bound_ + 1);
      throw RunStop{End::idle};
    }
    const std::uint64_t r = feed_.next_retrace();
    reach(2 * r + 1);
    if (r - feed_.base() > frontend::KeyFeed::kFarthest) {
      feed_.rebase(r);
      pacer_.start();
    }
    feed_.advance(pacer_, feed_.next_time());
  }

  void poll_input() override {}
  void present(const hw::Pc&, std::uint64_t, Nanos) override {}

  // Time is about to reach `half` half retraces: each retrace begun on the way shows the frame as
  // it stands (nothing runs in between), and the bound stops the run.
  void reach(std::uint64_t half) {
    const std::uint64_t n = retrace() + 1;  // the first retrace after now
    if (bound_ && half > *bound_ * 2) {
      if (n <= *bound_) capture(n);
      stopped_at_ = *bound_;
      throw RunStop{End::bound};
    }
    if (n * 2 <= half) capture(n);
  }

  void capture(std::uint64_t n) {
    if (!opt_.on_frame || pc_->mode() != hw::kModeVga || !watch_.take(*pc_)) return;
    static_cast<frontend::Frame&>(frame_) = watch_.frame();
    frame_.retrace = n;
    opt_.on_frame(frame_);
  }

  static constexpr std::uint64_t kProgressEvery = 1u << 16;

  const Options& opt_;
  const content::Image& image_;
  std::optional<std::uint64_t> bound_;
  frontend::KeyFeed feed_;
  frontend::Pacer pacer_;
  const hw::Pc* pc_ = nullptr;
  std::optional<std::uint64_t> stopped_at_;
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
  Machine machine(options, img);
  hw::Pc pc(machine, options.pic_mask);
  Result result;
  try {
    result.return_code = run_program(pc, img);
    result.end = End::exited;
  } catch (const RunStop& stop) {
    result.end = stop.end;
  }
  result.retraces = machine.retrace();
  result.pic_mask = pc.pic_mask();
  result.mode = pc.mode();
  return result;
}

}  // namespace vgazine::sim
