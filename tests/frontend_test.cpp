// The layer every front end shares: frames (colours, hash, the watch that tells a changed one),
// the retrace clock, and the pacing of a real-clock front end, driven here by a fake clock.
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

TEST(Frame, ColoursAreWidenedAndIndexedThroughTheTable) {
  std::array<std::uint8_t, 64'000> vram{};
  std::array<std::uint8_t, 768> dac{};
  // Entry e: red e % 64, green 63 - e % 64, blue 32 - e / 64.
  for (std::size_t e = 0; e < 256; ++e) {
    dac[e * 3] = static_cast<std::uint8_t>(e % 64);
    dac[e * 3 + 1] = static_cast<std::uint8_t>(63 - e % 64);
    dac[e * 3 + 2] = static_cast<std::uint8_t>(32 - e / 64);
  }
  for (std::size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<std::uint8_t>(255 - i % 256);
  std::array<std::uint32_t, 64'000> argb{};
  frame_to_argb(vram, dac, argb);
  const auto rgb = frame_to_rgb(vram, dac);
  ASSERT_EQ(rgb.size(), 192'000u);
  auto widen = [](std::size_t v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
  for (std::size_t i : {0u, 1u, 63u, 64u, 200u, 255u, 256u, 63'999u}) {
    SCOPED_TRACE(i);
    const std::size_t e = 255 - i % 256;
    const std::uint32_t r = widen(e % 64), g = widen(63 - e % 64), b = widen(32 - e / 64);
    EXPECT_EQ(argb[i], 0xFF000000u | r << 16 | g << 8 | b);
    EXPECT_EQ(rgb[i * 3], r);
    EXPECT_EQ(rgb[i * 3 + 1], g);
    EXPECT_EQ(rgb[i * 3 + 2], b);
  }
  // round(v * 255 / 63), level by level.
  const std::pair<int, std::uint32_t> widened[] = {{0, 0},    {1, 4},    {2, 8},   {31, 125},
                                                   {32, 130}, {62, 251}, {63, 255}};
  std::array<std::uint8_t, 768> grey{};
  vram.fill(0);
  for (auto [v6, v8] : widened) {
    grey[0] = grey[1] = grey[2] = static_cast<std::uint8_t>(v6);
    frame_to_argb(vram, grey, argb);
    EXPECT_EQ(argb[123], 0xFF000000u | v8 * 0x010101u) << v6;
  }
}

TEST(Frame, HashIsFnv1aOverVramThenDac) {
  std::array<std::uint8_t, 64'000> vram{};
  std::array<std::uint8_t, 768> dac{};
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < 64'768; ++i) h = h * 0x100000001B3ull;  // zero bytes
  EXPECT_EQ(frame_hash(vram, dac), h);
  const std::uint64_t blank = frame_hash(vram, dac);
  vram[63'999] = 1;
  const std::uint64_t one_pixel = frame_hash(vram, dac);
  EXPECT_NE(one_pixel, blank);
  vram[63'999] = 0;
  dac[0] = 1;
  EXPECT_NE(frame_hash(vram, dac), blank);
  EXPECT_NE(frame_hash(vram, dac), one_pixel);  // the order counts: vram first, then the table
}

TEST(RetraceClock, DeadlinesAreExactAndDoNotDrift) {
  EXPECT_EQ(retrace_start_ns(0), 0u);
  EXPECT_EQ(retrace_start_ns(1), 14'268'123u);          // 800 * 449 / 25.175 MHz
  EXPECT_EQ(retrace_start_ns(1'007), 14'368'000'000u);  // exactly 14.368 s
  // 70.086 retraces a second: an hour later the deadline is still exact to the nanosecond.
  const std::uint64_t hour = 252'310;  // retraces in 3600 s, rounded down
  EXPECT_LE(retrace_start_ns(hour), 3'600'000'000'000u);
  EXPECT_GT(retrace_start_ns(hour + 1), 3'600'000'000'000u);
  // A year of retraces does not overflow.
  const std::uint64_t year = 2'210'000'000;
  EXPECT_EQ(retrace_start_ns(year),
            year / 1'007 * 14'368'000'000 + year % 1'007 * 14'368'000'000 / 1'007);
  for (std::uint64_t n :
       {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{69}, std::uint64_t{1'006},
        std::uint64_t{1'007}, std::uint64_t{1'008}, std::uint64_t{123'456}, year}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(retraces_begun(retrace_start_ns(n)), n);
    EXPECT_EQ(retraces_begun(retrace_start_ns(n) - 1), n - 1);
    EXPECT_EQ(retraces_begun(retrace_start_ns(n + 1) - 1), n);
  }
  EXPECT_EQ(retraces_begun(0), 0u);
}

TEST(Frame, RgbScalesEachPixel) {
  std::array<std::uint8_t, 64'000> vram{};
  std::array<std::uint8_t, 768> dac{};
  vram[1] = 1;        // pixel (1, 0)
  vram[320 + 2] = 2;  // pixel (2, 1)
  dac[3] = 63;        // entry 1: red
  dac[6 + 2] = 63;    // entry 2: blue
  const auto rgb = frame_to_rgb(vram, dac, 3);
  ASSERT_EQ(rgb.size(), 960u * 600 * 3);
  auto at = [&](std::size_t x, std::size_t y) {
    const std::size_t i = (y * 960 + x) * 3;
    return std::array<std::uint8_t, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  using C = std::array<std::uint8_t, 3>;
  EXPECT_EQ(at(2, 2), (C{0, 0, 0}));
  for (std::size_t y = 0; y < 3; ++y) {
    EXPECT_EQ(at(3, y), (C{255, 0, 0}));
    EXPECT_EQ(at(5, y), (C{255, 0, 0}));
    EXPECT_EQ(at(6, 3 + y), (C{0, 0, 255}));
    EXPECT_EQ(at(8, 3 + y), (C{0, 0, 255}));
  }
  EXPECT_EQ(at(6, 2), (C{0, 0, 0}));
  EXPECT_EQ(at(9, 3), (C{0, 0, 0}));
  std::array<std::uint8_t, 256'000> rgba{};
  frame_to_rgba(vram, dac, rgba);
  EXPECT_EQ((std::array<std::uint8_t, 4>{rgba[4], rgba[5], rgba[6], rgba[7]}),
            (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(rgba[3], 255);  // opaque everywhere
}

// A machine with no time and no input, for looking at its frames.
struct Still final : hw::Frontend {
  void wait_retrace(const hw::Pc&) override {}
  std::uint8_t read_keyboard_port(const hw::Pc&) override { return kPowerOnKeyboardByte; }
};

TEST(FrameWatch, TakesChangedFramesAndEachWatchKeepsItsOwn) {
  content::Image image;
  Still still;
  hw::Pc pc(still);
  FrameWatch a, b;
  EXPECT_TRUE(a.take(pc));   // the first take always takes: black, in text mode
  EXPECT_FALSE(a.take(pc));  // nothing touched
  pc.set_video_mode(hw::kModeVga);
  EXPECT_FALSE(a.take(pc));  // cleared display memory, black table: the same picture
  pc.frame_buffer()[5] = 7;
  EXPECT_TRUE(a.take(pc));
  EXPECT_EQ(a.frame().vram[5], 7);
  pc.frame_buffer()[5] = 7;  // written, not changed
  EXPECT_FALSE(a.take(pc));
  // Another watch is not robbed by the first: it takes its own first frame, then every change.
  EXPECT_TRUE(b.take(pc));
  EXPECT_EQ(b.frame().vram[5], 7);
  pc.frame_buffer()[5] = 8;
  EXPECT_TRUE(a.take(pc));
  EXPECT_TRUE(b.take(pc));
  EXPECT_EQ(b.frame().vram[5], 8);
  std::array<std::uint8_t, 768> palette{};
  palette[0] = 63;
  pc.load_palette(palette);
  EXPECT_TRUE(a.take(pc));
  EXPECT_EQ(a.frame().dac[0], 63);
  // Back in text mode the frame is black again.
  pc.set_video_mode(hw::kModeText);
  EXPECT_TRUE(a.take(pc));
  EXPECT_TRUE(std::all_of(a.frame().vram.begin(), a.frame().vram.end(),
                          [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(a.frame().dac.begin(), a.frame().dac.end(),
                          [](std::uint8_t v) { return v == 0; }));
}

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
    word("P" + std::to_string(n) + ":" + shown + "@" + ms(t));
  }
  void skipped(std::uint64_t n, Nanos) override { word("S" + std::to_string(n)); }
  void handed_over(std::uint8_t byte) override { word("K" + hex(byte)); }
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
    log += "r" + hex(byte) + "x" + std::to_string(run_length_);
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
