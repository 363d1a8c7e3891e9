// The live preview's replay: keys replayed in virtual time bring the program to the screen the
// simulator shows for the same key script, then the real clock takes over; a reload ends the
// run with the keys kept for the next.
#include <gtest/gtest.h>

#include <sstream>

#include "content/embedded_issue.hpp"
#include "frontends/desktop/replay.hpp"
#include "frontends/sim/simulator.hpp"
#include "shell/program.hpp"

namespace vgazine::desktop {
namespace {

struct Rested {};

// A host on a clock of its own: the first sleep (the program at rest, live) ends the run.
class StopAtRest final : public frontend::PacerHost {
 public:
  frontend::Nanos now() override { return t_; }
  void sleep_until(frontend::Nanos until, bool) override {
    t_ = until;
    throw Rested{};
  }
  void poll_input() override {}
  void present(const hw::Pc&, std::uint64_t, frontend::Nanos) override {}

 private:
  frontend::Nanos t_{0};
};

std::vector<SeenKey> keys_of(const std::string& script) {
  std::vector<SeenKey> keys;
  for (const auto& e : frontend::parse_key_script(script).events)
    for (std::uint8_t b : e.bytes) keys.push_back({e.retrace, b});
  return keys;
}

TEST(Replay, ReachesTheSimulatorsScreenThenGoesLive) {
  const content::Image shipped(content::embedded_issue());
  const char* scripts[] = {
      "9 E0 50\n18 E0 D0\n",                                     // the menu, one article on
      "9 E0 50\n18 E0 D0\n41 39\n50 B9\n80 E0 50\n131 E0 D0\n",  // an article, scrolled
      "9 E0 50\n30 E0 D0\n41 39\n50 B9\n80 01\n85 81\n",         // opened and closed again
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    sim::Options o;
    o.script = frontend::parse_key_script(script).events;
    std::optional<sim::Frame> last;
    o.on_frame = [&](const sim::Frame& f) { last = f; };
    o.hold_when_idle = true;  // until the screen drawn at rest is a frame
    o.max_retraces = o.script.back().retrace + 200;
    sim::simulate(shipped, o);
    ASSERT_TRUE(last);

    content::Image image = shipped;
    StopAtRest host;
    ReplayFrontend front(host, keys_of(script), {});
    front.start();
    hw::Pc pc(front);
    EXPECT_THROW(run_program(pc, image), Rested);
    EXPECT_TRUE(front.live());
    EXPECT_TRUE(std::equal(pc.vram().begin(), pc.vram().end(), last->vram.begin()));
    EXPECT_TRUE(std::equal(pc.dac().begin(), pc.dac().end(), last->dac.begin()));
    EXPECT_EQ(front.keys().size(), keys_of(script).size());
  }
}

TEST(Replay, AReloadEndsTheRunAndKeepsTheKeys) {
  content::Image image(content::embedded_issue());
  StopAtRest host;
  int asked = 0;
  const auto keys = keys_of("9 E0 50\n18 E0 D0\n");
  ReplayFrontend front(host, keys, [&]() -> std::optional<content::Image> {
    ++asked;
    return content::Image(content::embedded_issue());
  });
  front.start();
  hw::Pc pc(front);
  EXPECT_THROW(run_program(pc, image), Restart);
  EXPECT_EQ(asked, 1) << "asked only once live, not while replaying";
  EXPECT_TRUE(front.next_image().has_value());
  ASSERT_EQ(front.keys().size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(front.keys()[i].retrace, keys[i].retrace);
    EXPECT_EQ(front.keys()[i].byte, keys[i].byte);
  }
}

}  // namespace
}  // namespace vgazine::desktop
