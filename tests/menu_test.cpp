// The title screen and the menu, run under the simulator on a fixture image: scripts of key
// bytes at given retraces, and the frames and machine events they must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "frontends/sim/simulator.hpp"
#include "shell/program.hpp"
#include "tests/fixtures.hpp"

namespace vgazine {
namespace {
using sim::Frame;
using testing::SimRun;
using testing::simulate_script;

// What the menu window must show for a scroll value: strip rows scroll / 80 + r, and in the
// band (window rows 16..23) the zero bytes as colour 12.
std::vector<std::uint8_t> expected_window(content::Image& image, int scroll) {
  std::vector<std::uint8_t> w(80 * 40);
  for (int r = 0; r < 40; ++r) {
    for (int x = 0; x < 80; ++x) {
      std::uint8_t c = image.menu_strip()[static_cast<std::size_t>(scroll + r * 80 + x)];
      if (r >= 16 && r <= 23 && c == 0) c = 12;
      w[static_cast<std::size_t>(r * 80 + x)] = c;
    }
  }
  return w;
}

std::vector<std::uint8_t> window_of(const Frame& f) {
  std::vector<std::uint8_t> w(80 * 40);
  for (int r = 0; r < 40; ++r) {
    std::copy_n(f.vram.begin() + (4 + r) * 320 + 5, 80, w.begin() + r * 80);
  }
  return w;
}

// The scroll value whose window a frame shows, or -1.
int scroll_shown(content::Image& image, const Frame& f) {
  const auto w = window_of(f);
  for (int s = 0; s <= 16'640; s += 80) {
    if (expected_window(image, s) == w) return s;
  }
  return -1;
}

std::vector<std::uint64_t> retraces(const SimRun& r) {
  std::vector<std::uint64_t> n;
  for (const auto& f : r.frames) n.push_back(f.retrace);
  return n;
}

std::vector<std::uint64_t> range(std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint64_t> v;
  for (auto i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST(Menu, TitleScreenInItsPaletteWithTheFirstArticleAtRest) {
  auto image = testing::make_valid_image();
  const SimRun r = simulate_script(image, "");
  ASSERT_EQ(r.frames.size(), 1u);
  const Frame& f = r.frames[0];
  EXPECT_EQ(f.retrace, 1u);
  EXPECT_TRUE(std::equal(f.dac.begin(), f.dac.end(), image.title_palette().begin()));
  EXPECT_EQ(window_of(f), expected_window(image, 0));
  // Outside the window, the title picture as it stands (the frame's black columns included).
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x >= 5 && x <= 84 && y >= 4 && y <= 43) continue;
      ASSERT_EQ(f.vram[static_cast<std::size_t>(y * 320 + x)],
                image.title_picture()[static_cast<std::size_t>(y * 320 + x)])
          << x << "," << y;
    }
  }
}

TEST(Menu, ScriptedMoves) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::uint64_t> frames;  // retraces of the changed frames after retrace 1
    int final_scroll;
  };
  const Case cases[] = {
      // One press at 10.5: 8 frames, one retrace apart, one strip row each. Each row is drawn
      // after a wait returns, so retrace n + 1 is the first to show what was drawn at n. The
      // release at 11.5 lets the move finish.
      {"one step", "10 50\n11 D0\n", range(12, 19), 640},
      // Held from 10.5 to 50.5: a move every 8 retraces; the pass that starts at 50 still sees
      // Down and makes a sixth.
      {"held", "10 50\n50 D0\n", range(12, 59), 6 * 640},
      {"up on article 0", "10 48\n20 C8\n", {}, 0},
      {"grey Down as E0 50", "10 E0 50\n11 E0 D0\n", range(12, 19), 640},
      {"down then up", "10 50\n11 D0\n30 48\n31 C8\n",
       [] {
         auto v = range(12, 19);
         for (auto n : range(32, 39)) v.push_back(n);
         return v;
       }(),
       0},
      // Held past article 26: the strip stops at its last 40 rows; Down there does nothing.
      {"down on article 26", "10 50\n300 D0\n310 50\n320 D0\n", range(12, 219), 16'640},
      // A key pressed and released inside a move is lost: Up at 12.5, released at 13.5.
      {"lost key", "10 50\n11 D0\n12 48\n13 C8\n", range(12, 19), 640},
      // A tap moves one article while its release comes within the move (7 retraces after the
      // press here); released 8 retraces after it, the key is still down when the next pass
      // looks, and a second move follows.
      {"a tap of 7 retraces", "10 50\n17 D0\n", range(12, 19), 640},
      {"a tap of 8 retraces moves two", "10 50\n18 D0\n", range(12, 27), 2 * 640},
      // Only Space opens an article: Enter, the key a PC user might try, does nothing.
      {"Enter", "10 1C\n11 9C\n", {}, 0},
  };
  for (const auto& c : cases) {
    auto image = testing::make_valid_image();
    const SimRun r = simulate_script(image, c.script);
    ASSERT_FALSE(r.frames.empty()) << c.name;
    std::vector<std::uint64_t> expected{1};
    expected.insert(expected.end(), c.frames.begin(), c.frames.end());
    EXPECT_EQ(retraces(r), expected) << c.name;
    EXPECT_EQ(scroll_shown(image, r.frames.back()), c.final_scroll) << c.name;
    // Every moving frame is one strip row on from the frame before.
    for (std::size_t i = 2; i < r.frames.size(); ++i) {
      if (r.frames[i].retrace != r.frames[i - 1].retrace + 1) continue;
      EXPECT_EQ(std::abs(scroll_shown(image, r.frames[i]) - scroll_shown(image, r.frames[i - 1])),
                80)
          << c.name << " at retrace " << r.frames[i].retrace;
    }
  }
}

TEST(Menu, SelectionChangesOnlyAfterTheEighthFrame) {
  auto image = testing::make_valid_image();
  testing::ProbeFrontend fe;
  fe.reads = {0x50, 0x9C, 0x9C, 0x9C, 0x01};  // Down, then nothing, then Esc for ever
  std::vector<int> selection_at_wait;
  fe.on_wait = [&](const hw::Pc&) { selection_at_wait.push_back(image.menu_selection()); };
  hw::Pc pc(fe);
  EXPECT_EQ(run_program(pc, image), 0);
  EXPECT_EQ(selection_at_wait, std::vector<int>(8, 0));
  EXPECT_EQ(image.menu_selection(), 4);
  EXPECT_EQ(static_cast<int>(image.menu_scroll()), 640);
}

TEST(Menu, EscEndsAfterThePassWithTheMaskWrittenBackThenTextMode) {
  for (const std::uint8_t mask : {0xB8, 0x00, 0x02, 0xFF, 0xFD}) {
    auto image = testing::make_valid_image();
    const SimRun r = simulate_script(image, "10 01\n", mask);
    auto ev = [](int retrace, const char* e, unsigned v) {
      return "{\"retrace\": " + std::to_string(retrace) + ", \"event\": \"" + e +
             "\", \"value\": " + std::to_string(v) + "}";
    };
    unsigned sum = 0;
    for (auto b : image.title_palette()) sum += b;
    const std::vector<std::string> expected{
        ev(0, "pic_read", mask), ev(0, "pic_write", mask | 2u), ev(0, "mode", 0x13),
        ev(0, "palette", sum),   ev(10, "pic_write", mask),     ev(10, "mode", 3),
        ev(10, "exit", 0)};
    EXPECT_EQ(r.log, expected) << int(mask);
    EXPECT_EQ(r.result.end, sim::End::exited);
    EXPECT_EQ(r.result.return_code, 0);
  }
}

TEST(Menu, EscDuringAMoveEndsAfterThatPass) {
  auto image = testing::make_valid_image();
  const SimRun r = simulate_script(image, "10 50\n12 01\n");
  EXPECT_EQ(r.result.end, sim::End::exited);
  EXPECT_EQ(r.result.retraces, 18u);
  // The move's last row is drawn at 18, when the program ends: retrace 18 is the last frame.
  EXPECT_EQ(r.frames.back().retrace, 18u);
  EXPECT_EQ(scroll_shown(image, r.frames.back()), 560);
}

TEST(Menu, SpacePressedDuringAMoveOpensTheArticleSelectedAtItsEnd) {
  auto image = testing::make_valid_image();
  testing::put_article(image, 1, testing::article_text(1, {"ARTICLE ONE"}));
  auto opened = [&](const std::string& script) {
    const auto r = testing::simulate_script(image, script, 0xB8, 100);
    // The first frame in the viewer's palette: the article as opened.
    auto img = image;
    for (const auto& f : r.frames) {
      if (std::equal(img.viewer_palette().begin(), img.viewer_palette().end(), f.dac.begin())) {
        return std::optional<sim::Frame>(f);
      }
    }
    return std::optional<sim::Frame>();
  };
  // Down at 10.5 moves the strip in the frames of 11..18; Space comes at 12.5 and is still the
  // latest byte when the move ends: article 1 opens in that same pass, seen at retrace 19.
  const auto during = opened("10 50\n12 39\n40 B9\n");
  // Article 1 chosen at rest, then opened.
  const auto at_rest = opened("10 50\n11 D0\n30 39\n31 B9\n");
  const auto first = opened("30 39\n31 B9\n");
  ASSERT_TRUE(during && at_rest && first);
  EXPECT_EQ(during->retrace, 19u);
  EXPECT_TRUE(during->vram == at_rest->vram);
  EXPECT_FALSE(during->vram == first->vram);  // not article 0
}

// The menu's two ends hold: Down on article 26 and Up on article 0 move nothing, and Space then
// opens the article at that end, as it does when reached without pressing past it.
TEST(Menu, SpaceAfterPressingPastAnEndOpensTheArticleAtThatEnd) {
  auto image = testing::make_valid_image();
  testing::put_article(image, 0, testing::article_text(0, {"ARTICLE ZERO"}));
  testing::put_article(image, 26, testing::article_text(26, {"ARTICLE 26"}));
  // The first frame in the viewer's palette: the article as opened.
  auto opened = [&](const std::string& script) {
    const auto r = testing::simulate_script(image, script, 0xB8, 1'000);
    for (const auto& f : r.frames) {
      if (std::equal(image.viewer_palette().begin(), image.viewer_palette().end(), f.dac.begin())) {
        return std::optional<sim::Frame>(f);
      }
    }
    return std::optional<sim::Frame>();
  };
  // 26 taps of Down, 20 retraces apart: article 26 reached without pressing past it.
  std::string to_last;
  for (int k = 0; k < 26; ++k) {
    to_last += std::to_string(10 + 20 * k) + " 50\n" + std::to_string(11 + 20 * k) + " D0\n";
  }
  struct Case {
    const char* name;
    std::string script;
    std::string reference;  // opens the same article without pressing past the end
  };
  const Case cases[] = {
      {"Down on article 26 then Space", to_last + "600 50\n601 D0\n700 39\n701 B9\n",
       to_last + "700 39\n701 B9\n"},
      {"Up on article 0 then Space", "10 48\n11 C8\n100 39\n101 B9\n", "100 39\n101 B9\n"},
  };
  for (const auto& c : cases) {
    const auto got = opened(c.script);
    const auto want = opened(c.reference);
    ASSERT_TRUE(got && want) << c.name;
    EXPECT_TRUE(got->vram == want->vram) << c.name;
  }
  // The two ends are different articles: the comparison above tells them apart.
  EXPECT_FALSE(opened("100 39\n101 B9\n")->vram == opened(to_last + "700 39\n701 B9\n")->vram);
}

}  // namespace
}  // namespace vgazine
