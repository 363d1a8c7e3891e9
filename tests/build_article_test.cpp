// The article builder: what it makes of an article's source (line ends, filler, the NUL marker),
// and how it refuses bad sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
using tools::Ending;

// Source lines "", 40-character lines, a filler line and "yyyy" that build to `target` bytes
// before any filling.
std::vector<std::string> lines_building_to(std::size_t target, Ending ending) {
  const bool crlf = ending == Ending::crlf || ending == Ending::crlf_nul;
  const bool nul = ending == Ending::nul || ending == Ending::crlf_nul;
  // The size the lines would have if each ended in CR LF and no NUL followed. Endings without a
  // final CR LF get 2 bytes added for it, and a NUL takes 1 off: 3449 bytes with crlf_nul give
  // 3448, with none 3451.
  const std::size_t raw = target + (crlf ? 0 : 2) - (nul ? 1 : 0);  // with a line end per line
  const std::size_t m = (raw - 10) / 42;
  std::vector<std::string> lines{""};
  lines.insert(lines.end(), m, std::string(40, 'x'));
  lines.push_back(std::string(raw - 10 - 42 * m, 'z'));
  lines.push_back("yyyy");
  return lines;
}

TEST(BuildArticle, EndingsAndFiller) {
  const std::size_t slot = tools::article_slot_size(13);
  // The case 39 bytes short depends on this size: 3410 bytes give raw 3412, and 3402 is exactly 81
  // * 42, so the filler line comes out empty and has room for the space.
  ASSERT_EQ(slot, 3449u);
  struct Case {
    const char* name;
    Ending ending;
    std::size_t short_by;  // bytes under the slot before filling
    std::string tail;      // how the built article must end
    int filler_lines;
    bool space;
  };
  // Each empty line fills 2 bytes, so an odd shortage also needs the one space: 3 = 1 + 2, 39 = 1
  // + 19 * 2. Tails holding a NUL are given with their length, as a plain literal would end at it.
  const Case cases[] = {
      {"crlf-nul exact", Ending::crlf_nul, 0, std::string("yyyy\r\n\0", 7), 0, false},
      {"crlf-nul 4 short: two empty lines before the NUL", Ending::crlf_nul, 4,
       std::string("yyyy\r\n\r\n\r\n\0", 11), 2, false},
      {"crlf 3 short: a space on the last line, one empty line", Ending::crlf, 3, "yyyy \r\n\r\n",
       1, true},
      {"nul 2 short: the empty line stands before the last line", Ending::nul, 2,
       std::string("\r\n\r\nyyyy\0", 9), 1, false},
      {"none exact", Ending::none, 0, "\r\nyyyy", 0, false},
      {"none 39 short: the most the build fills", Ending::none, 39, " \r\n\r\n\r\n", 19, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = tools::build_article(13, lines_building_to(slot - c.short_by, c.ending),
                                        c.ending, "13.txt");
    ASSERT_TRUE(r.build) << (r.errors.empty() ? "" : r.errors[0]);
    const auto& b = r.build->bytes;
    EXPECT_EQ(b.size(), slot);
    EXPECT_EQ(r.build->filler_lines, c.filler_lines);
    EXPECT_EQ(r.build->filler_space, c.space);
    if (c.ending == Ending::none && c.short_by == 39) {
      // The space goes on the last line with room before the final one; 19 empty lines follow.
      const std::string end(b.end() - 4 - 2 * 19 - 3, b.end());
      EXPECT_EQ(end.substr(0, 3), " \r\n");
      EXPECT_EQ(end.substr(end.size() - 6), "\r\nyyyy");
      continue;
    }
    EXPECT_EQ(std::string(b.end() - static_cast<std::ptrdiff_t>(c.tail.size()), b.end()), c.tail);
    // The source opens with an empty line, so the article still starts with its CR LF whatever
    // filling was done further down.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "\r\n");
  }
}

TEST(BuildArticle, RefusesBadSourcesWithTheirMessages) {
  const std::size_t slot = tools::article_slot_size(13);
  const auto fitting = lines_building_to(slot, Ending::crlf_nul);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
  };
  auto with = [&](std::size_t index, const std::string& line) {
    auto l = fitting;
    l[index] = line;
    return l;
  };
  // Columns count characters, not UTF-8 bytes: in the second case the ellipsis is column 6, though
  // it starts at byte 8. The literals are split after a hex escape because a following "d" or "b"
  // would be read as another of its digits.
  const Case cases[] = {
      {"a character code page 866 lacks",
       with(3,
            "abc\xE2\x80\x94"
            "def"),
       "13.txt, line 4, column 4: \"\xE2\x80\x94\" is not in code page 866"},
      {"the second of two such characters, with its substitute",
       with(3,
            "abc\xE2\x80\x94"
            "d\xE2\x80\xA6"),
       "13.txt, line 4, column 6: \"\xE2\x80\xA6\" is not in code page 866; write ... instead "
       "(wrap --substitute does)"},
      {"a tab", with(2, "ab\tc"), "13.txt, line 3, column 3: control character 9"},
      {"a carriage return", with(5, "text\r"), "13.txt, line 6, column 5: carriage return"},
      {"a no-break space",
       with(1,
            "a\xC2\xA0"
            "b"),
       "13.txt, line 2, column 2: no-break space (0xFF ends an article)"},
      {"too long",
       [&] {
         auto l = fitting;
         // Five characters and a CR LF add 7 bytes to the 3449 of the slot, hence 3456 and "cut 7
         // bytes".
         l.push_back("12345");
         return l;
       }(),
       "13.txt: 3456 bytes, the slot of article 14 holds 3449: cut 7 bytes"},
      {"too short", lines_building_to(slot - 100, Ending::crlf_nul),
       "13.txt: 3349 bytes, the slot of article 14 holds 3449: add 61 to 100 bytes"},
      {"empty", {}, "13.txt: empty"},
  };
  for (const auto& c : cases) {
    const auto r = tools::build_article(13, c.lines, Ending::crlf_nul, "13.txt");
    EXPECT_FALSE(r.build) << c.name;
    // The message may stand anywhere in the list, since a replaced line also changes the article's
    // size; the failure text shows just the first error.
    const bool found = std::any_of(r.errors.begin(), r.errors.end(), [&](const std::string& e) {
      return e.find(c.expected) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.name << ": expected \"" << c.expected << "\", got \""
                       << (r.errors.empty() ? "" : r.errors[0]) << "\"";
  }
}

TEST(BuildArticle, NulMarkerBecomesANulByte) {
  auto lines = lines_building_to(tools::article_slot_size(13), Ending::crlf_nul);
  // The marker is three bytes in UTF-8 but must count as one character and build to one byte, or
  // everything after it would shift.
  lines[2] = "\u2400   " + lines[2].substr(4);  // the same length: NUL and 3 spaces for 4 x
  const auto r = tools::build_article(13, lines, Ending::crlf_nul, "13.txt");
  ASSERT_TRUE(r.build) << r.errors.front();
  const auto& b = r.build->bytes;
  EXPECT_EQ(std::string(b.begin() + 42, b.begin() + 50),
            std::string("\r\n\0   xx", 9).substr(0, 8));
}

}  // namespace
}  // namespace vgazine
