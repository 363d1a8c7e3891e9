// The issue's 5 x 8 font as a reader meets it: letters that are easily taken for one another
// differ in at least 3 pixels, and only the letters that are wide by nature reach the fifth
// column, the gap between letters.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tools/cp866.hpp"
#include "tools/font_text.hpp"
#include "tools/issue/files.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

const tools::FontBytes& font() {
  static const tools::FontBytes f = tools::parse_font_text(
      tools::read_file(fs::path(VGAZINE_SOURCE_DIR) / "issue" / "font.txt"), "font.txt");
  return f;
}

std::uint8_t code(const char* utf8) {
  const auto b = tools::utf8_to_cp866(utf8).bytes;
  EXPECT_EQ(b.size(), 1u) << utf8;
  return b.empty() ? 0 : b.front();
}

bool ink(std::uint8_t c, int row, int col) {
  return font()[(c - 32u) * 40 + static_cast<unsigned>(row * 5 + col)] != 0;
}

int distance(std::uint8_t a, std::uint8_t b) {
  int d = 0;
  for (int i = 0; i < 40; ++i) d += ink(a, i / 5, i % 5) != ink(b, i / 5, i % 5);
  return d;
}

std::string chars(std::uint8_t a, std::uint8_t b) {
  return tools::cp866_to_utf8({a}) + "/" + tools::cp866_to_utf8({b});
}

// The letters and digits a reader tells apart within one script.
std::vector<std::uint8_t> cyrillic_and_digits() {
  std::vector<std::uint8_t> v;
  for (unsigned c = 0x80; c <= 0xAF; ++c) v.push_back(static_cast<std::uint8_t>(c));
  for (unsigned c = 0xE0; c <= 0xF1; ++c) v.push_back(static_cast<std::uint8_t>(c));
  for (unsigned c = '0'; c <= '9'; ++c) v.push_back(static_cast<std::uint8_t>(c));
  return v;
}
std::vector<std::uint8_t> latin_and_digits() {
  std::vector<std::uint8_t> v;
  for (unsigned c = 'A'; c <= 'Z'; ++c) v.push_back(static_cast<std::uint8_t>(c));
  for (unsigned c = 'a'; c <= 'z'; ++c) v.push_back(static_cast<std::uint8_t>(c));
  for (unsigned c = '0'; c <= '9'; ++c) v.push_back(static_cast<std::uint8_t>(c));
  return v;
}

TEST(IssueFont, ConfusablePairsDifferInAtLeastThreePixels) {
  // The pairs readers took for one another, named first; then every two letters or digits of
  // one script, but for the pairs that differ only by a mark of two pixels by design.
  for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{{"З", "8"},
                                                                             {"з", "э"},
                                                                             {"а", "о"},
                                                                             {"в", "ь"},
                                                                             {"М", "Н"},
                                                                             {"М", "И"},
                                                                             {"И", "Н"},
                                                                             {"З", "3"},
                                                                             {"Д", "Л"},
                                                                             {"Ц", "Щ"},
                                                                             {"Ц", "И"},
                                                                             {"О", "С"},
                                                                             {"О", "0"},
                                                                             {"б", "6"},
                                                                             {"б", "5"},
                                                                             {"P", "R"},
                                                                             {"I", "l"},
                                                                             {"l", "1"},
                                                                             {"D", "O"}}) {
    EXPECT_GE(distance(code(a), code(b)), 3) << a << "/" << b;
  }
  const std::set<std::string> two_pixel_marks{
      "е/ё",         // the dots
      "Ш/Щ", "ш/щ",  // the tail below the line
      "Ь/ь",         // one sign in two sizes
      "I/T", "h/n",  // the foot of I, the stem of h above the x-height
  };
  std::map<int, std::vector<std::string>> closest;
  for (const auto& set : {cyrillic_and_digits(), latin_and_digits()}) {
    for (std::size_t i = 0; i < set.size(); ++i) {
      for (std::size_t j = i + 1; j < set.size(); ++j) {
        const int d = distance(set[i], set[j]);
        const std::string pair = chars(set[i], set[j]);
        if (d < 3) closest[d].push_back(pair);
        if (two_pixel_marks.count(pair)) {
          EXPECT_EQ(d, 2) << pair << ": no longer two pixels apart; take it off the list";
        } else {
          EXPECT_GE(d, 3) << pair;
        }
      }
    }
  }
  EXPECT_EQ(closest[2].size(), two_pixel_marks.size());
  EXPECT_TRUE(closest[0].empty() && closest[1].empty());
}

TEST(IssueFont, OnlyWideLettersAndJoiningCharactersReachTheFifthColumn) {
  std::set<std::uint8_t> wide;
  for (const char* c : {"Ж", "Ф", "Ш", "Щ", "Ъ", "Ы", "Ю", "М", "ж", "ф", "ш", "щ", "ъ", "ы", "ю",
                        "м", "m", "w", "M"})  // M: the Latin twin of М
    wide.insert(code(c));
  // Signs that need five columns and stand between spaces: # $ % & * + @ № ¤ and the box of
  // 0xFF, which marks the no-break space.
  for (const char* c : {"#", "$", "%", "&", "*", "+", "@", "№", "¤"}) wide.insert(code(c));
  wide.insert(0xFF);
  for (unsigned c = 0xB0; c <= 0xDF; ++c) wide.insert(static_cast<std::uint8_t>(c));
  for (unsigned c = 0x21; c <= 0xFF; ++c) {
    bool fifth = false;
    for (int row = 1; row <= 6; ++row) fifth = fifth || ink(static_cast<std::uint8_t>(c), row, 4);
    if (!wide.count(static_cast<std::uint8_t>(c))) {
      EXPECT_FALSE(fifth) << tools::cp866_to_utf8({static_cast<std::uint8_t>(c)}) << " (0x"
                          << std::hex << c << ") has ink in the fifth column";
    }
  }
  // Д, Ц and their small forms keep their feet and tails, below the line.
  for (const char* c : {"Д", "Ц", "д", "ц"}) {
    bool below = false;
    for (int col = 0; col < 5; ++col) below = below || ink(code(c), 7, col);
    EXPECT_TRUE(below) << c;
  }
}

}  // namespace
}  // namespace vgazine
