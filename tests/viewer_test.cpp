// The article viewer: scripted reading sessions, frame by frame, and its line steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "shell/program.hpp"
#include "tests/fixtures.hpp"

namespace vgazine {
namespace {
using sim::Frame;
using testing::simulate_script;

constexpr int kLines = 30;

// The fixture with a short article 0: an empty line, "HEADING", then lines "line 3".."line 30",
// CR LF NUL and its terminator.
content::Image short_article_image() {
  auto image = testing::make_valid_image();
  std::string text = "\r\nHEADING\r\n";
  for (int i = 3; i <= kLines; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += '\0';
  text += '\xFF';
  std::copy(text.begin(), text.end(), image.text_block(1).begin());
  return image;
}

// The lower screen of a frame: rows 48..199.
std::vector<std::uint8_t> lower(const Frame& f) {
  return std::vector<std::uint8_t>(f.vram.begin() + 48 * 320, f.vram.end());
}

// The visible rows of the page that render_page draws for article 0 at `text_pos`.
std::vector<std::uint8_t> page_at(const content::Image& base, std::uint16_t text_pos) {
  content::Image image = base;
  testing::ProbeFrontend fe;
  hw::Pc pc(fe);
  Program p(pc, image);
  content::build_article_table(image);
  p.load_article();
  image.text_pos() = text_pos;
  p.render_page();
  const auto page = image.page_buffer();
  return std::vector<std::uint8_t>(page.begin() + 16 * 320, page.begin() + 168 * 320);
}

std::vector<std::uint64_t> retraces(const testing::SimRun& r) {
  std::vector<std::uint64_t> n;
  for (const auto& f : r.frames) n.push_back(f.retrace);
  return n;
}

TEST(Viewer, OpeningShowsHeaderPaletteAndTheFirstPage) {
  const auto image = short_article_image();
  const auto r = simulate_script(image, "10 39\n11 B9\n", 0xB8, 100);
  ASSERT_EQ(retraces(r), (std::vector<std::uint64_t>{1, 11}));
  const Frame& f = r.frames[1];
  auto img = image;
  EXPECT_TRUE(std::equal(img.header_picture().begin(), img.header_picture().end(), f.vram.begin()));
  EXPECT_TRUE(std::equal(img.viewer_palette().begin(), img.viewer_palette().end(), f.dac.begin()));
  EXPECT_EQ(lower(f), page_at(image, 2));
  // The window's first line is the article's empty first line; "HEADING" is the second.
  EXPECT_TRUE(std::all_of(f.vram.begin() + 48 * 320, f.vram.begin() + 56 * 320,
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(img.font().begin() + ('H' - 32) * 40,
                         img.font().begin() + ('H' - 32) * 40 + 5, f.vram.begin() + 56 * 320));
  // The viewer palette is loaded at the retrace Space was read at.
  EXPECT_NE(r.log[4].find("\"retrace\": 10, \"event\": \"palette\""), std::string::npos)
      << r.log[4];
}

TEST(Viewer, DownIsFourFramesOfTwoRowsThenThePageOneLineOn) {
  const auto image = short_article_image();
  const auto r = simulate_script(image, "10 39\n11 B9\n20 50\n21 D0\n", 0xB8, 100);
  ASSERT_EQ(retraces(r), (std::vector<std::uint64_t>{1, 11, 22, 23, 24, 25}));
  const auto base = lower(r.frames[1]);
  for (int k = 1; k <= 4; ++k) {
    const auto shifted = lower(r.frames[static_cast<std::size_t>(1 + k)]);
    // Rows move up by 2k; what comes in at the bottom is the hidden line below the window.
    EXPECT_TRUE(
        std::equal(shifted.begin(), shifted.end() - 2 * k * 320, base.begin() + 2 * k * 320))
        << k;
  }
  // One line on from the top is index 4, past the first of the two CR LF before the article.
  EXPECT_EQ(lower(r.frames[5]), page_at(image, 4));
}

TEST(Viewer, UpAtTheTopDoesNothing) {
  const auto image = short_article_image();
  const auto r = simulate_script(image, "10 39\n11 B9\n20 48\n40 C8\n", 0xB8, 100);
  EXPECT_EQ(retraces(r), (std::vector<std::uint64_t>{1, 11}));
}

// Drives the program through its reads: Space in the menu, `downs` Down passes, `ups` Up
// passes, then Esc; records text_pos at every fourth wait, i.e. the position each step left.
struct Walk {
  std::vector<std::uint16_t> down_positions, up_positions;
  int down_waits = 0, up_waits = 0;
};

Walk walk(content::Image image, int downs, int ups) {
  testing::ProbeFrontend fe;
  fe.reads = {0x39, 0x39, 0x39};
  for (int i = 0; i < downs; ++i) fe.reads.insert(fe.reads.end(), {0x50, 0x50, 0x50});
  for (int i = 0; i < ups; ++i) fe.reads.insert(fe.reads.end(), {0x48, 0x48, 0x48});
  fe.reads.insert(fe.reads.end(), {0x01, 0x01, 0x01});
  Walk w;
  fe.on_wait = [&](const hw::Pc&) {
    const std::size_t read = fe.next;  // reads so far, the last one the step's own
    if (read > 3 + 3 * static_cast<std::size_t>(downs + ups)) return;  // the pause after Esc
    const bool down_phase = read <= 3 + 3 * static_cast<std::size_t>(downs);
    int& waits = down_phase ? w.down_waits : w.up_waits;
    if (waits++ % 4 == 0)
      (down_phase ? w.down_positions : w.up_positions).push_back(image.text_pos());
  };
  hw::Pc pc(fe);
  run_program(pc, image);
  return w;
}

TEST(Viewer, DownPastTheEndKeepsPlayingItsFramesAndUpWalksBackToTheTop) {
  const auto image = short_article_image();
  const Walk w = walk(image, 60, 70);
  // Every Down plays its 4 frames, also once the text has run out.
  EXPECT_EQ(w.down_waits, 60 * 4);
  // Positions: the top, the prefix's second line, then the article's lines one by one until
  // the zero run after the text, where they stay.
  const auto& d = w.down_positions;
  ASSERT_EQ(d.size(), 60u);
  EXPECT_EQ(d[0], 2);
  EXPECT_EQ(d[1], 4);
  EXPECT_EQ(d[2], 6);
  const std::uint16_t end = d.back();
  const auto first_end = std::find(d.begin(), d.end(), end) - d.begin();
  EXPECT_EQ(first_end, kLines + 2);  // two prefix lines, then one step per article line
  EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
  // Up: one line per step back to the top, then nothing (no waits) at the top.
  const int steps_up = static_cast<int>(first_end);
  EXPECT_EQ(w.up_waits, 4 * steps_up);
  ASSERT_EQ(w.up_positions.size(), static_cast<std::size_t>(steps_up));
  // The window after each Up shows what it showed at the same place going Down.
  std::vector<std::uint16_t> up_after(w.up_positions.begin() + 1, w.up_positions.end());
  for (std::size_t i = 0; i + 1 < up_after.size(); ++i) {
    const std::size_t j = static_cast<std::size_t>(steps_up) - 1 - i;
    EXPECT_EQ(page_at(image, up_after[i]), page_at(image, d[j])) << "step " << i;
  }
}

TEST(Viewer, EscClosesAfterFiftyRetracesWithNothingDrawnBetween) {
  const auto image = short_article_image();
  const auto r = simulate_script(image, "10 39\n11 B9\n30 01\n31 81\n", 0xB8, 200);
  // Esc is read at 30.5; the pause's waits end at 31..80; the title is back in the frame of 81.
  ASSERT_EQ(retraces(r), (std::vector<std::uint64_t>{1, 11, 81}));
  auto img = image;
  EXPECT_TRUE(
      std::equal(img.title_palette().begin(), img.title_palette().end(), r.frames[2].dac.begin()));
  EXPECT_EQ(r.frames[2].vram[200 * 320 - 1], img.title_picture()[200 * 320 - 1]);
  std::vector<std::string> palettes;
  for (const auto& l : r.log) {
    if (l.find("palette") != std::string::npos) palettes.push_back(l.substr(0, l.find(',')));
  }
  EXPECT_EQ(palettes,
            (std::vector<std::string>{"{\"retrace\": 0", "{\"retrace\": 10", "{\"retrace\": 80"}));
}

TEST(Viewer, TitlePaletteIsLoadedBeforeTheTitlePictureAndHeldEscEndsTheProgram) {
  auto image = short_article_image();
  testing::ProbeFrontend fe;
  fe.reads = {0x39, 0x39, 0x39, 0x01};  // Space, then Esc held for ever
  int palettes = 0;
  bool header_on_screen_at_title_palette = false;
  bool title_without_window_at_exit = false;
  fe.on_note = [&](const hw::Pc& pc, hw::Event e, unsigned) {
    if (e == hw::Event::palette && ++palettes == 3) {
      header_on_screen_at_title_palette = std::equal(
          image.header_picture().begin(), image.header_picture().end(), pc.vram().begin());
    }
    if (e == hw::Event::pic_write && palettes == 3) {
      title_without_window_at_exit =
          std::equal(image.title_picture().begin(), image.title_picture().end(), pc.vram().begin());
    }
  };
  hw::Pc pc(fe);
  EXPECT_EQ(run_program(pc, image), 0);
  EXPECT_EQ(fe.waits, 50);
  EXPECT_TRUE(header_on_screen_at_title_palette);
  EXPECT_TRUE(title_without_window_at_exit);
  EXPECT_EQ(image.text_pos(), 2);
}

TEST(Viewer, ReopeningAnArticleStartsAtItsTopAndKeepsTheSelection) {
  const auto image = short_article_image();
  const auto r = simulate_script(
      image, "10 39\n11 B9\n20 50\n21 D0\n40 01\n41 81\n100 39\n101 B9\n", 0xB8, 200);
  ASSERT_GE(r.frames.size(), 3u);
  EXPECT_EQ(r.frames.back().retrace, 101u);
  EXPECT_EQ(lower(r.frames.back()), lower(r.frames[1]));
}

TEST(Viewer, ADownStepEndingOnUpGoesStraightOnToAnUpStepInTheSamePass) {
  auto image = short_article_image();
  testing::ProbeFrontend fe;
  // Space in the menu; in the viewer's pass, step a reads Down, step b Up, step c Esc; Esc is
  // then held through the pause and the menu's check.
  fe.reads = {0x39, 0x39, 0x39, 0x50, 0x48, 0x01};
  std::vector<std::uint16_t> pos_at_wait;
  fe.on_wait = [&](const hw::Pc&) { pos_at_wait.push_back(image.text_pos()); };
  hw::Pc pc(fe);
  EXPECT_EQ(run_program(pc, image), 0);
  // Four frames down, four up, the 50 of the pause: no read came between the two steps.
  ASSERT_EQ(fe.waits, 4 + 4 + 50);
  EXPECT_EQ(pos_at_wait[0], 2);  // the Down step's frames
  EXPECT_EQ(pos_at_wait[4], 4);  // the Up step's, after next_line
  EXPECT_EQ(pos_at_wait[8], 2);  // the pause, after prev_line
  EXPECT_EQ(fe.next, 6u);
}

// How many rows the content of the text window moved up from frame `a` to frame `b` (negative:
// down), for every shift of up to 16 rows under which the rows both frames show agree.
std::vector<int> moves(const Frame& a, const Frame& b) {
  const auto wa = lower(a), wb = lower(b);
  const int rows = 152;
  std::vector<int> found;
  for (int d = -16; d <= 16; ++d) {
    bool same = true;
    for (int y = std::max(0, -d); same && y < rows - std::max(0, d); ++y) {
      same =
          std::equal(wb.begin() + y * 320, wb.begin() + (y + 1) * 320, wa.begin() + (y + d) * 320);
    }
    if (same) found.push_back(d);
  }
  return found;
}

TEST(Viewer, ANulAndSpaceLineMakesTheFirstFrameOfTheNextStepJump) {
  // Article 0 with a line "NUL, spaces, text" after an empty line, as article 5 has them: the
  // renderer draws it as an empty line and the text, Down and Up count it as one line.
  std::vector<std::string> lines;
  for (int i = 2; i <= 40; ++i) lines.push_back("line " + std::to_string(i));
  lines[5] = "";
  lines[6] = std::string("\0   line 8", 10);
  auto image = testing::make_valid_image();
  testing::put_article(image, 0, testing::article_text(0, lines));
  // Space, then taps of a key every 10 retraces, each one step.
  auto session = [&](const std::string& keys) {
    std::string script = "10 39\n11 B9\n";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const int r = 20 + 10 * static_cast<int>(i);
      const char* key = keys[i] == 'D' ? "50" : "48";
      const char* release = keys[i] == 'D' ? "D0" : "C8";
      script += std::to_string(r) + " " + key + "\n" + std::to_string(r + 1) + " " + release + "\n";
    }
    const auto run = simulate_script(image, script, 0xB8, 20 + 10 * keys.size() + 10);
    // The moves of the text from frame to frame in each step (4 frames a step).
    std::vector<std::vector<int>> m;
    for (std::size_t f = 2; f < run.frames.size(); ++f)
      m.push_back(moves(run.frames[f - 1], run.frames[f]));
    return m;
  };
  const std::vector<int> two{2}, ten{10}, six{6}, back{-2};
  // Down, step by step: every frame moves the text up 2 rows, but the first one after the step
  // that crossed the line moves it 10, the line it drew one further and the 2 of its own shift.
  const auto down = session(std::string(12, 'D'));
  ASSERT_EQ(down.size(), 12u * 4);
  std::size_t jump = 0;
  for (std::size_t f = 0; f < down.size(); ++f) {
    if (down[f] == ten) {
      EXPECT_EQ(jump, 0u) << "a second jump at frame " << f;
      jump = f;
    } else {
      EXPECT_EQ(down[f], two) << "frame " << f;
    }
  }
  ASSERT_NE(jump, 0u);
  EXPECT_EQ(jump % 4, 0u);  // the first frame of a step
  // The same steps down to the crossing, then Up: its first frame still moves the text up, by
  // 6 rows, and the rest move it down 2.
  const std::size_t crossing = jump / 4;  // steps made before the jump
  const auto turn = session(std::string(crossing, 'D') + "U");
  ASSERT_EQ(turn.size(), (crossing + 1) * 4);
  EXPECT_EQ(turn[crossing * 4], six);
  for (std::size_t f = crossing * 4 + 1; f < turn.size(); ++f) EXPECT_EQ(turn[f], back) << f;
}

// The address of article k's first byte in the image.
std::size_t article_at(int k) {
  const auto& slot = content::kArticleSlots[static_cast<std::size_t>(k)];
  return content::kTextBlocks[static_cast<std::size_t>(slot.text_block)].offset() + slot.offset;
}

TEST(Viewer, LoadArticleCopiesUpToItsTerminatorWhereverItLies) {
  using content::kImageSize;
  constexpr std::size_t kBody = content::field::text_body_size;
  struct Case {
    const char* name;
    int article;
    // Changes the fixture; returns how many bytes the copy takes, from the article's start.
    std::function<std::size_t(content::Image&)> prepare;
  };
  const Case cases[] = {
      {"a short article", 0,
       [](content::Image& image) {
         image.text_block(1)[0] = 0x0D;
         image.text_block(1)[1] = 0xFF;
         return std::size_t{1};
       }},
      {"the last article of block 1 without its 0xFF runs on into block 2, to article 6's end", 5,
       [](content::Image& image) {
         auto bytes = image.bytes();
         const auto block1_end =
             bytes.begin() + static_cast<std::ptrdiff_t>(content::block::text1.end());
         const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(article_at(5));
         std::replace(start, block1_end, std::uint8_t{0xFF}, std::uint8_t{'q'});
         std::replace(start, block1_end, std::uint8_t{0x00}, std::uint8_t{'q'});
         const auto end = std::find(block1_end, bytes.end(), std::uint8_t{0xFF});
         EXPECT_EQ(static_cast<std::size_t>(end - bytes.begin()),
                   article_at(7) - 1);  // article 6's terminator, in block 2
         return static_cast<std::size_t>(end - start);
       }},
      {"the last article without a 0xFF up to the image's end: the copy ends there", 26,
       [](content::Image& image) {
         auto bytes = image.bytes();
         std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(article_at(26)), bytes.end(),
                      std::uint8_t{0xFF}, std::uint8_t{0xFE});
         return kImageSize - article_at(26);
       }},
      {"an article longer than the body: the copy stops when the body is full", 0,
       [](content::Image& image) {
         auto block1 = image.text_block(1);
         std::fill(block1.begin(), block1.end(), 'q');
         return kBody;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = testing::make_valid_image();
    testing::ProbeFrontend fe;
    hw::Pc pc(fe);
    Program p(pc, image);
    content::build_article_table(image);
    const std::size_t copied = c.prepare(image);
    ASSERT_LE(copied, kBody);
    // A long article first: nothing of it stays.
    image.menu_selection() = 3 * 4;
    p.load_article();
    ASSERT_NE(image.text_area()[6 + 5'000], 0);
    const auto after_body = std::vector<std::uint8_t>(
        image.bytes().begin() + static_cast<std::ptrdiff_t>(content::field::reserved_names),
        image.bytes().begin() + static_cast<std::ptrdiff_t>(content::field::text_pos));
    image.menu_selection() = static_cast<std::uint8_t>(c.article * 4);
    p.load_article();
    const auto body = image.text_area().subspan(content::field::text_prefix_size);
    const auto from = image.bytes().begin() + static_cast<std::ptrdiff_t>(article_at(c.article));
    EXPECT_TRUE(std::equal(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(copied), from));
    EXPECT_TRUE(std::all_of(body.begin() + static_cast<std::ptrdiff_t>(copied), body.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // The prefix and what follows the body are never written.
    const std::uint8_t prefix[] = {0, 0, 0x0D, 0x0A, 0x0D, 0x0A};
    EXPECT_TRUE(std::equal(prefix, prefix + 6, image.text_area().begin()));
    EXPECT_TRUE(std::equal(
        after_body.begin(), after_body.end(),
        image.bytes().begin() + static_cast<std::ptrdiff_t>(content::field::reserved_names)));
  }
}

}  // namespace
}  // namespace vgazine
