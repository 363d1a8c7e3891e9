// Menu labels: the issue's label alphabet, every label of the issue read back as its text, the
// forms kept apart, the builder's warnings, and the alphabet file's errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "content/embedded_issue.hpp"
#include "content/image.hpp"
#include "tests/support/scratch.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using tools::LabelAlphabet;
using tools::LabelForm;

const fs::path kIssue = fs::path(VGAZINE_SOURCE_DIR) / "issue";

struct Issue {
  tools::FontBytes font;
  LabelAlphabet labels;
  tools::Manifest manifest;
};

const Issue& issue() {
  static const Issue loaded = [] {
    Issue i;
    i.font = tools::parse_font_text(tools::read_file(kIssue / "font.txt"), "font.txt");
    i.labels = tools::read_label_alphabet(kIssue);
    i.manifest = tools::parse_manifest(tools::read_file(kIssue / "manifest.txt"), "manifest.txt");
    return i;
  }();
  return loaded;
}

std::vector<std::uint8_t> cp866(const std::string& utf8) {
  return tools::utf8_to_cp866(utf8).bytes;
}

int distance(const LabelForm& a, const LabelForm& b) {
  int d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
  return d;
}

std::string name(std::uint8_t c) {
  return tools::cp866_to_utf8({c});
}

bool latin(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool cyrillic(std::uint8_t c) {
  return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// The ink columns of a label block, rows 1..6.
std::vector<bool> ink_columns(const std::array<std::uint8_t, 640>& px) {
  std::vector<bool> ink(80);
  for (int r = 1; r <= 6; ++r)
    for (int x = 0; x < 80; ++x) ink[static_cast<std::size_t>(x)] = ink[x] || px[r * 80 + x];
  return ink;
}

int runs(const std::vector<bool>& ink) {
  int n = 0;
  for (std::size_t x = 0; x < ink.size(); ++x) n += ink[x] && (x == 0 || !ink[x - 1]);
  return n;
}

TEST(Labels, EveryLabelOfTheIssueReadsBackAsItsText) {
  const auto& i = issue();
  ASSERT_FALSE(i.labels.empty());
  content::Image shipped(content::embedded_issue());
  const auto strip = shipped.menu_strip();
  for (int k = 0; k < content::kArticleCount; ++k) {
    const std::string& label = i.manifest.articles[static_cast<std::size_t>(k)].label;
    SCOPED_TRACE(label);
    const auto drawn = tools::render_label(cp866(label), i.font, i.labels);
    // The shipped image holds the label so drawn, and it reads back as the manifest has it.
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(),
                           strip.begin() + static_cast<std::ptrdiff_t>(k + 2) * 640));
    const auto back = tools::read_label(drawn, i.font, i.labels);
    ASSERT_TRUE(back);
    EXPECT_EQ(tools::cp866_to_utf8(*back), label);
    // Ink only in rows 1..6, colour 14.
    for (std::size_t p = 0; p < 640; ++p) {
      const bool edge_row = p < 80 || p >= 560;
      EXPECT_TRUE(drawn[p] == 0 || (drawn[p] == 14 && !edge_row)) << "pixel " << p;
    }
  }
}

// Every two forms of different characters differ in at least 3 pixels; only a Latin and a
// Cyrillic letter may share a picture (А and A), which the script of the word tells apart.
TEST(Labels, EveryTwoFormsOfTheAlphabetDifferInAtLeastThreePixels) {
  const auto& i = issue();
  std::vector<std::uint8_t> codes;
  for (unsigned c = 0x20; c <= 0xFF; ++c)
    if (i.labels.forms[c]) codes.push_back(static_cast<std::uint8_t>(c));
  EXPECT_GE(codes.size(), 70u);
  int closest = 30;
  for (std::size_t a = 0; a < codes.size(); ++a) {
    for (std::size_t b = a + 1; b < codes.size(); ++b) {
      const std::uint8_t x = codes[a], y = codes[b];
      const int d = distance(*i.labels.forms[x], *i.labels.forms[y]);
      const bool twins = (latin(x) && cyrillic(y)) || (cyrillic(x) && latin(y));
      if (d == 0 && twins) continue;
      // I is T with a foot, in two pixels, as in the font.
      if (d == 2 && x == 'I' && (y == 'T' || y == 0x92)) continue;
      closest = std::min(closest, d);
      EXPECT_GE(d, 3) << name(x) << " and " << name(y);
    }
  }
  EXPECT_GE(closest, 3);
}

// The forms the 27 labels use, as distinct pictures: any two differ in at least 3 pixels, every
// character has its own form (no warning), and no two letters of a label touch.
TEST(Labels, TheFormsTheLabelsUseStandApartAndNoLettersTouch) {
  const auto& i = issue();
  std::set<LabelForm> used;
  for (const auto& a : i.manifest.articles) {
    SCOPED_TRACE(a.label);
    const auto text = cp866(a.label);
    EXPECT_EQ(tools::label_warnings(text, i.font, i.labels), std::vector<std::string>{});
    for (std::uint8_t c : text) used.insert(tools::label_form(i.labels, i.font, c));
    // Letters that touch merge their runs of inked columns: the label has as many runs as its
    // letters have alone (Ы has two).
    int alone = 0;
    for (std::uint8_t c : text) {
      std::array<std::uint8_t, 640> one{};
      const auto form = tools::label_form(i.labels, i.font, c);
      for (std::size_t p = 0; p < 30; ++p) one[80 + (p / 5) * 80 + p % 5] = form[p] ? 14 : 0;
      alone += runs(ink_columns(one));
    }
    EXPECT_EQ(runs(ink_columns(tools::render_label(text, i.font, i.labels))), alone);
  }
  EXPECT_GE(used.size(), 30u);  // 39 today
  for (auto a = used.begin(); a != used.end(); ++a)
    for (auto b = std::next(a); b != used.end(); ++b)
      EXPECT_GE(distance(*a, *b), 3) << "forms #" << std::distance(used.begin(), a) << " and #"
                                     << std::distance(used.begin(), b);
}

TEST(Labels, AWideLetterGetsABlankColumnAfterItWhereTheLabelHasRoom) {
  const auto& i = issue();
  struct Case {
    const char* text;
    int width;  // columns from the first ink to the last, and back
  };
  for (const Case& c : {Case{"ЮМОР", 21}, Case{"МЕЛКИЙ ШРИФТ", 62},
                        // 16 wide letters fill the strip: no room for gaps.
                        Case{"ШШШШШШШШШШШШШШШШ", 80}, Case{"Ш Ш", 15}}) {
    SCOPED_TRACE(c.text);
    const auto px = tools::render_label(cp866(c.text), i.font, i.labels);
    const auto ink = ink_columns(px);
    const auto first = std::find(ink.begin(), ink.end(), true) - ink.begin();
    const auto last = ink.rend() - std::find(ink.rbegin(), ink.rend(), true) - 1;
    EXPECT_EQ(last - first + 1, c.width);
    const auto back = tools::read_label(px, i.font, i.labels);
    ASSERT_TRUE(back);
    EXPECT_EQ(tools::cp866_to_utf8(*back), c.text);
  }
}

TEST(Labels, WarnsOfCharactersWithNoFormAndOfCutDescenders) {
  const auto& i = issue();
  struct Case {
    const char* text;
    bool with_alphabet;
    std::vector<std::string> want;  // parts of each warning, in order
  };
  const Case cases[] = {
      {"ПАЛИТРА 13H", true, {}},
      {"Ура",
       true,
       {"column 2, \"р\" (0xE0) has no form",
        "column 2, \"р\" (0xE0): a lower-case letter whose "
        "descender the menu window cuts",
        "column 3, \"а\" (0xA0) has no form"}},
      {"Z;R", true, {"column 2, \";\" (0x3B) has no form", "\";\" (0x3B): ink below"}},
      // The font alone: letters that fit six rows are centred, nothing is cut...
      {"друг", false, {}},
      // ...but with a capital too, rows 1..6 show and the descenders go.
      {"Друг",
       false,
       {"column 1, \"Д\" (0x84): ink below", "column 2, \"р\" (0xE0): a lower-case letter",
        "column 3, \"у\" (0xE3): a lower-case letter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LabelAlphabet none;
    const auto& alphabet = c.with_alphabet ? i.labels : none;
    const auto got = tools::label_warnings(cp866(c.text), i.font, alphabet);
    ASSERT_EQ(got.size(), c.want.size()) << (got.empty() ? "" : got.front());
    for (std::size_t w = 0; w < got.size(); ++w) {
      EXPECT_NE(got[w].find(c.want[w]), std::string::npos) << got[w];
    }
    // Warned or not, the label reads back as it was written.
    const auto back =
        tools::read_label(tools::render_label(cp866(c.text), i.font, alphabet), i.font, alphabet);
    ASSERT_TRUE(back);
    EXPECT_EQ(tools::cp866_to_utf8(*back), c.text);
  }
}

TEST(Labels, NotALabelReadsAsNothing) {
  const auto& i = issue();
  std::array<std::uint8_t, 640> px{};
  px[3 * 80 + 40] = 14;  // one stray pixel
  EXPECT_FALSE(tools::read_label(px, i.font, i.labels));
  auto shifted = tools::render_label(cp866("ПЛАЗМА"), i.font, i.labels);
  std::rotate(shifted.begin(), shifted.begin() + 80, shifted.end());  // up a row
  EXPECT_FALSE(tools::read_label(shifted, i.font, i.labels));
  std::array<std::uint8_t, 640> blank{};
  EXPECT_EQ(tools::read_label(blank, i.font, i.labels), std::vector<std::uint8_t>{});
}

TEST(Labels, AlphabetFileErrorsNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string rows = "#####\n#...#\n#...#\n#...#\n#...#\n#####\n";
  const Case cases[] = {
      {"no code", "label А\n" + rows, "line 1: expected \"label 0xNN C\""},
      {"wrong character for the code", "label 0x80 Б\n" + rows,
       "line 1: label 0x80 is \"А\" in code page 866, not \"Б\""},
      {"Latin for Cyrillic", "label 0x80 A\n" + rows, "not \"A\""},
      {"space by name", "label 0x20 \n" + rows, "label 0x20 is \"space\""},
      {"control code", "label 0x0A x\n" + rows, "codes 0x20..0xFF only"},
      {"twice", "label 0x80 А\n" + rows + "label 0x80 А\n" + rows,
       "line 8: label 0x80 given twice"},
      {"short form", "label 0x80 А\n#####\n#####\nlabel 0x81 Б\n" + rows,
       "line 4: label 0x80 (line 1) has 2 rows, a label form has 6"},
      {"long form", "label 0x80 А\n" + rows + "#####\n", "line 8: label 0x80 has more than 6 rows"},
      {"short at the end", "label 0x80 А\n#####\n", "label 0x80 (line 1) has 1 row"},
      {"bad pixel", "label 0x80 А\n##x##\n", "line 2: label 0x80, row 1: a label row is 5"},
      {"wide row", "label 0x80 А\n######\n", "row 1: a label row is 5 characters"},
      {"row first", "; c\n#####\n", "line 2: pixel row before the first \"label 0xNN C\" line"},
      {"inked space", "label 0x20 space\n" + rows, "the space (label 0x20) must be blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      tools::parse_label_alphabet(c.text, "labels.txt");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("labels.txt", 0), 0u) << e.what();
    }
  }
  // CR LF line ends and comments are fine.
  const auto a = tools::parse_label_alphabet("; x\r\n\r\nlabel 0x80 А\r\n" + rows, "labels.txt");
  EXPECT_TRUE(a.forms[0x80]);
  EXPECT_FALSE(a.forms[0x81]);
}

class LabelFolder : public ::testing::Test {
 public:
  void SetUp() override {
    dir = test::fresh_folder("labels");
    fs::create_directories(dir / "issue");
    fs::copy(kIssue, dir / "issue", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// An issue folder without labels.txt draws its labels from the font, as issues did before the
// alphabet, and extract reads such an image back so: without a labels.txt, the same image again.
TEST_F(LabelFolder, ReadBackInTheFontAloneWithoutAnAlphabet) {
  fs::remove(dir / "issue" / "labels.txt");
  const auto built = tools::build_issue(dir / "issue");
  ASSERT_TRUE(built.image) << built.errors.front();
  // It warns of what the six rows cut: the breve of Й, the feet of Д, the tails of Ц and Щ.
  ASSERT_EQ(built.warnings.size(), 12u);
  EXPECT_EQ(built.warnings.back(),
            "manifest: label of article 26, column 9, \"Щ\" (0x99): ink below the label's rows, "
            "which the menu window cuts");
  tools::extract_issue(*built.image, dir / "out");
  EXPECT_FALSE(fs::exists(dir / "out" / "labels.txt"));
  const auto manifest = tools::read_file(dir / "out" / "manifest.txt");
  // In the font's rows 1..6, Щ is Ш: its tail lies in row 7.
  EXPECT_NE(manifest.find("article 26 crlf-nul В СЛЕДУЮШЕМ\n"), std::string::npos) << manifest;
  const auto again = tools::build_issue(dir / "out");
  ASSERT_TRUE(again.image) << again.errors.front();
  const auto a = built.image->bytes(), b = again.image->bytes();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

TEST_F(LabelFolder, TheBuildWarnsOfALabelThatDoesNotShowWhole) {
  auto manifest = tools::read_file(dir / "issue" / "manifest.txt");
  const std::string old = "article 4 crlf-nul ПАЛИТРА";
  manifest.replace(manifest.find(old), old.size(), "article 4 crlf-nul Палитра");
  tools::write_file(dir / "issue" / "manifest.txt", manifest);
  const auto built = tools::build_issue(dir / "issue");
  ASSERT_TRUE(built.image) << built.errors.front();
  ASSERT_FALSE(built.warnings.empty());
  EXPECT_EQ(built.warnings.front(),
            "manifest: label of article 4, column 2, \"а\" (0xA0) has no form in the label "
            "alphabet; it is drawn from the font");
  // Six lower-case letters without forms, and the descender of р.
  EXPECT_EQ(built.warnings.size(), 7u);
  // A broken alphabet stops the build, naming its line.
  tools::write_file(dir / "issue" / "labels.txt", "label 0x80 Б\n");
  const auto broken = tools::build_issue(dir / "issue");
  EXPECT_FALSE(broken.image);
  ASSERT_FALSE(broken.errors.empty());
  EXPECT_NE(broken.errors.front().find("labels.txt, line 1"), std::string::npos);
}

}  // namespace
}  // namespace vgazine
