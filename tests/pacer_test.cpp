// The pacing of a real-clock front end (frontends/common/pacer.hpp), driven here by a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "content/embedded_issue.hpp"
#include "content/image.hpp"
#include "frontends/common/frame.hpp"
#include "frontends/common/keyboard.hpp"
#include "frontends/common/pacer.hpp"
#include "frontends/common/retrace_clock.hpp"
#include "hw/pc.hpp"
#include "shell/program.hpp"

namespace vgazine::frontend {
namespace {

using namespace std::chrono_literals;

// Bytes that a front end's events bring at a time on the fake clock.
struct Batch {
  Nanos at;
  std::vector<std::uint8_t> bytes;
};

// A front end on a fake clock that moves only when the pacer sleeps or the test says the
// program works. It writes what happens as words: "P2:B@28.536" retrace 2 presented showing
// frame B at 28.536 ms, "S3" retrace 3 skipped, "K50" byte 0x50 handed over, "r50x1001" 1,001
// keyboard reads that gave 0x50.
class FakeHost final : public PacerHost {
 public:
  explicit FakeHost(std::vector<Batch> input) : input_(std::move(input)) {}

  Nanos now() override { return t; }
  void sleep_until(Nanos until, bool wake_on_input) override {
    if (t > limit) throw TimeUp{};
    // A host that sleeps at rest until the next key, past the retrace asked for, once it has
    // shown a frame.
    if (wake_on_input && rest_until_key && shown_ && next_ < input_.size()) {
      until = input_[next_].at;
    }
    for (;;) {
      if (deliver() && wake_on_input) return;
      if (next_ < input_.size() && input_[next_].at <= until) {
        t = std::max(t, input_[next_].at);
        continue;
      }
      t = std::max(t, until);
      return;
    }
  }
  void poll_input() override { deliver(); }
  void present(const hw::Pc& pc, std::uint64_t n, Nanos) override {
    shown_ = true;
    const char shown = pc.vram()[0] ? static_cast<char>(pc.vram()[0]) : '-';
    // std::string("P") + ..., not "P" + std::string: GCC 12 at -O2 warns of an overlap in that
    // operator+ (-Wrestrict) that cannot happen; so below.
    word(std::string("P") + std::to_string(n) + ":" + shown + "@" + ms(t));
  }
  void skipped(std::uint64_t n, Nanos) override { word(std::string("S") + std::to_string(n)); }
  void handed_over(std::uint8_t byte) override { word(std::string("K") + hex(byte)); }
  void retraces_lost(std::uint64_t total) override { lost = total; }

  // One keyboard read of the program, which gave `byte`.
  void read(std::uint8_t byte) {
    if (in_run_ && run_byte_ == byte) {
      ++run_length_;
      log.resize(run_at_);
    } else {
      if (!log.empty()) log += ' ';
      in_run_ = true;
      run_at_ = log.size();
      run_byte_ = byte;
      run_length_ = 1;
    }
    log += std::string("r") + hex(byte) + "x" + std::to_string(run_length_);
  }

  // Thrown from a sleep once the clock has passed `limit`: a program that never ends.
  struct TimeUp {};

  Pacer pacer{*this};
  Nanos t{0};
  Nanos limit = Nanos::max();
  bool rest_until_key = false;
  std::string log;
  std::uint64_t lost = 0;  // the latest total told by retraces_lost

 private:
  bool deliver() {
    bool any = false;
    for (; next_ < input_.size() && input_[next_].at <= t; ++next_, any = true) {
      pacer.input(input_[next_].bytes);
    }
    return any;
  }
  void word(const std::string& w) {
    if (!log.empty()) log += ' ';
    log += w;
    in_run_ = false;
  }
  static std::string hex(std::uint8_t b) {
    char s[3];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
  }
  static std::string ms(Nanos t) {
    char s[32];
    const long long us = t.count() / 1'000;
    std::snprintf(s, sizeof s, "%lld.%03lld", us / 1'000, us % 1'000);
    return s;
  }

  std::vector<Batch> input_;
  std::size_t next_ = 0;
  bool shown_ = false;
  bool in_run_ = false;  // the log ends with a run of reads
  std::size_t run_at_ = 0;
  std::uint8_t run_byte_ = 0;
  int run_length_ = 0;
};

// One thing the program does: draw a frame (its first byte), work for a while, wait for a
// retrace, or read the keyboard port `count` times in a row.
struct Step {
  enum { draw, work, wait, read } what;
  Nanos time{0};
  int count = 1;
  char frame = 0;
};
Step draw(char f) {
  return {Step::draw, {}, 1, f};
}
Step work(Nanos t) {
  return {Step::work, t};
}
Step wait() {
  return {Step::wait};
}
Step reads(int n) {
  return {Step::read, {}, n};
}

std::string run(const std::vector<Step>& program, std::vector<Batch> input,
                std::uint64_t* lost = nullptr, bool rest_until_key = false) {
  content::Image image;
  FakeHost host(std::move(input));
  host.rest_until_key = rest_until_key;
  hw::Pc pc(host.pacer);
  host.pacer.start();
  for (const Step& s : program) {
    switch (s.what) {
      case Step::draw:
        pc.frame_buffer()[0] = static_cast<std::uint8_t>(s.frame);
        break;
      case Step::work:
        host.t += s.time;
        break;
      case Step::wait:
        pc.wait_retrace();
        break;
      case Step::read:
        for (int i = 0; i < s.count; ++i) host.read(pc.latest_scan_code());
        break;
    }
  }
  if (lost) *lost = host.lost;
  return host.log;
}

TEST(Pacer, Table) {
  // Retraces begin at 14.268, 28.536, 42.804, 57.072, 71.340 ms; a frame is seen 1.176 ms after
  // its retrace begins at the latest while the program keeps reading.
  struct Case {
    const char* name;
    std::vector<Step> program;
    std::vector<Batch> input;
    const char* log;
  };
  const Case cases[] = {
      {"an idle program sleeps from its 1,001st read on, one retrace a read, and shows each "
       "retrace as it begins",
       {draw('A'), reads(1'003)},
       {},
       "r9Cx1001 P1:A@14.268 r9Cx1 P2:A@28.536 r9Cx1"},
      {"a program that runs late: each retrace shows what it drew by its next wait; one that "
       "passed unseen is skipped",
       {draw('A'), work(20ms), wait(), draw('B'), work(40ms), wait(), draw('C'), wait()},
       {},
       "P1:A@20.000 P2:B@68.536 S3 P4:B@68.536 P5:C@71.340"},
      {"a key wakes an idle program at once; a press and its release in one batch reach the "
       "port one after the other, with a run of 1,000 reads between them",
       {reads(1'000), reads(1'002)},
       {{5ms, {0x50, 0xD0}}},
       "r9Cx1000 K50 r50x1000 KD0 rD0x2"},
      {"the same batch while the program acts on the press: the release goes at its first wait, "
       "and the press was seen once",
       {draw('A'), reads(1'001), wait(), wait(), reads(1)},
       {{5ms, {0x50, 0xD0}}},
       "r9Cx1000 K50 r50x1 KD0 P1:A@14.268 rD0x1"},
      {"keys during a move go to the port as they come, one event or one batch alike: the "
       "program reads only the last",
       {draw('A'), wait(), wait(), wait(), wait(), reads(1)},
       {{20ms, {0x50}}, {25ms, {0xD0}}, {35ms, {0x48, 0xC8}}},
       "P1:A@14.268 K50 KD0 P2:A@28.536 K48 KC8 P3:A@42.804 rC8x1"},
      {"the blanking interval: what the program draws in the 1.176 ms after a retrace begins is "
       "in its picture, while it reads the port; input is looked at every 0.5 ms meanwhile",
       {wait(), draw('A'), work(500us), reads(1), work(500us), draw('B'), reads(1), work(500us),
        reads(1), draw('C'), reads(1), wait(), wait()},
       {{15ms, {0x39}}},
       "r9Cx1 K39 r39x1 P1:B@15.768 r39x2 P2:C@28.536"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.program, c.input), c.log);
  }
}

// The reader itself on the pacer, its own work taking no time: what the desktop's keys do.
struct Session {
  int code = -1;
  int selected = -1;  // the article selected when the program ended
};
Session session(std::vector<Batch> input) {
  content::Image image(content::embedded_issue());
  FakeHost host(std::move(input));
  host.limit = 60s;
  hw::Pc pc(host.pacer);
  host.pacer.start();
  Session s;
  try {
    s.code = run_program(pc, image);
  } catch (const FakeHost::TimeUp&) {
    return s;  // still running a minute on
  }
  s.selected = image.menu_selection() / 4;
  return s;
}

TEST(Pacer, TheReaderSeesKeysThatArriveTogether) {
  const std::vector<std::uint8_t> down_press{0xE0, 0x50}, down_release{0xE0, 0xD0};
  const std::vector<std::uint8_t> esc_press{0x01}, esc_release{0x81};
  struct Case {
    const char* name;
    std::vector<Batch> input;
    int selected;
  };
  const Case cases[] = {
      {"an instant tap of Down at rest moves one article",
       {{100ms, down_press}, {100ms, down_release}, {1s, esc_press}, {1s + 100ms, esc_release}},
       1},
      {"two instant taps, each at rest, move two",
       {{100ms, down_press},
        {100ms, down_release},
        {500ms, down_press},
        {500ms, down_release},
        {1s, esc_press},
        {1s + 100ms, esc_release}},
       2},
      {"a tap within a move is lost",
       {{100ms, down_press},
        {150ms, down_release},
        {160ms, down_press},
        {160ms, down_release},
        {1s, esc_press},
        {1s + 100ms, esc_release}},
       1},
      {"an instant tap of Esc at rest ends the program", {{100ms, {0x01, 0x81}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Session s = session(c.input);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.selected, c.selected);
  }
}

TEST(Pacer, CountsTheRetracesAProgramLosesToTheClock) {
  // A simulated machine is never late: a replay counts the clock's retrace n as n - lost.
  struct Case {
    const char* name;
    std::vector<Step> program;
    std::vector<Batch> input;
    std::uint64_t lost;
  };
  const Case cases[] = {
      {"a program that waits in time loses nothing", {draw('A'), wait(), work(5ms), wait()}, {}, 0},
      {"an idle program loses nothing, however long it rests", {reads(5'000)}, {}, 0},
      {"busy past one retrace, it loses that one", {work(20ms), wait()}, {}, 1},
      {"busy past two retraces, it loses both; a wait in time after them loses nothing",
       {work(20ms), wait(), work(40ms), wait(), wait()},
       {},
       3},
      {"a key that wakes it at rest costs nothing", {reads(2'000)}, {{20ms, {0x50}}}, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t lost = 0;
    const std::string log = run(c.program, c.input, &lost);
    EXPECT_EQ(lost, c.lost) << c.name << "\n  " << log;
  }
  // A host that sleeps at rest until a key (the desktop without --stats), once it has shown a
  // frame: the retraces that passed are skipped as the rest's, none lost, and the retrace the
  // key came in is the next shown, as with a host that wakes for each.
  std::uint64_t lost = 9;
  EXPECT_EQ(
      run({draw('A'), reads(1'002), wait(), draw('B'), wait()}, {{100ms, {0x50}}}, &lost, true),
      "r9Cx1001 P1:A@14.268 S2 S3 S4 S5 S6 K50 r50x1 P7:A@100.000 P8:B@114.144");
  EXPECT_EQ(lost, 0u);
}

}  // namespace
}  // namespace vgazine::frontend
