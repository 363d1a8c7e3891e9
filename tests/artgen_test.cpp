// The issue's pictures are what artgen draws from the issue's current sources: its font for the
// lettering, masthead.txt for the number and date.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pixels/png_io.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

const fs::path kIssue = fs::path(VGAZINE_SOURCE_DIR) / "issue";

class Artgen : public ::testing::Test {
 public:
  void SetUp() override {
    dir = test::fresh_folder("artgen");
    fs::create_directories(dir / "issue");
    fs::create_directories(dir / "out");
    fs::copy_file(kIssue / "font.txt", dir / "issue" / "font.txt");
    fs::copy_file(kIssue / "masthead.txt", dir / "issue" / "masthead.txt");
  }
  void TearDown() override { fs::remove_all(dir); }
  int run() {
    const std::string cmd = std::string(VGAZINE_ARTGEN) + " " + (dir / "issue").string() + " " +
                            (dir / "out").string() + " > " + (dir / "log").string() + " 2>&1";
    return std::system(cmd.c_str());
  }
  fs::path dir;
};

TEST_F(Artgen, TheShippedPicturesAreDrawnFromTheCurrentSources) {
  ASSERT_EQ(run(), 0);
  for (const char* name : {"title.png", "header.png", "cap-top.png", "cap-bottom.png"}) {
    SCOPED_TRACE(name);
    const auto shipped = pixels::read_indexed_png(kIssue / name);
    const auto drawn = pixels::read_indexed_png(dir / "out" / name);
    EXPECT_EQ(drawn.width, shipped.width);
    EXPECT_EQ(drawn.height, shipped.height);
    EXPECT_TRUE(drawn.pixels == shipped.pixels) << "run vgazine-artgen issue (see issue/ART.md)";
    EXPECT_TRUE(drawn.palette == shipped.palette);
  }
}

// Another number and date change the captions and nothing else.
TEST_F(Artgen, TheNumberAndDateComeFromTheMasthead) {
  test::write_file(dir / "issue" / "masthead.txt", "# issue 2\nnumber 2\ndate АПРЕЛЬ 1996\n");
  ASSERT_EQ(run(), 0);
  struct Case {
    const char* name;
    int first_row, last_row;  // where the captions lie
  };
  for (const Case& c : {Case{"title.png", 110, 140}, Case{"header.png", 28, 38}}) {
    SCOPED_TRACE(c.name);
    const auto shipped = pixels::read_indexed_png(kIssue / c.name);
    const auto drawn = pixels::read_indexed_png(dir / "out" / c.name);
    ASSERT_EQ(drawn.pixels.size(), shipped.pixels.size());
    int changed = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
      if (drawn.pixels[i] == shipped.pixels[i]) continue;
      ++changed;
      const int y = static_cast<int>(i) / drawn.width;
      EXPECT_TRUE(y >= c.first_row && y <= c.last_row) << "row " << y;
    }
    EXPECT_GT(changed, 20);
  }
  // A masthead without its date is refused, naming the file.
  test::write_file(dir / "issue" / "masthead.txt", "number 2\n");
  EXPECT_NE(run(), 0);
  const std::string text = test::read_file(dir / "log");
  EXPECT_NE(text.find("masthead.txt: needs a \"number\" and a \"date\" line"), std::string::npos)
      << text;
}

// The font is read as the build reads it: a comment between a glyph's rows is passed over (the
// pictures stay the shipped ones), and a row the build refuses is refused with the build's message
// (artgen once took it, a bad character as background, a comment as a row).
TEST_F(Artgen, ReadsTheFontAsTheBuildDoes) {
  const std::string font = test::read_file(kIssue / "font.txt");
  const std::size_t a = font.find("\n", font.find("glyph 0x80")) + 1;
  test::write_file(dir / "issue" / "font.txt", font.substr(0, a) + "; a note\n" + font.substr(a));
  ASSERT_EQ(run(), 0) << test::read_file(dir / "log");
  for (const char* name : {"title.png", "header.png", "cap-top.png"}) {
    EXPECT_TRUE(pixels::read_indexed_png(dir / "out" / name).pixels ==
                pixels::read_indexed_png(kIssue / name).pixels)
        << name;
  }
  struct Case {
    std::string font, message;
  };
  const Case cases[] = {
      {font.substr(0, a) + "x" + font.substr(a + 1),
       "font.txt, line 875: glyph 0x80, row 1, column 1: 'x': a glyph row is 5 characters"},
      {font.substr(0, font.find("glyph 0xFF")),
       "font.txt: 223 complete glyphs, a font has 224 (0x20..0xFF)"},
  };
  for (const Case& c : cases) {
    test::write_file(dir / "issue" / "font.txt", c.font);
    EXPECT_NE(run(), 0);
    const std::string log = test::read_file(dir / "log");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace vgazine
