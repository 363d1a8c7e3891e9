// The issue builder: what it makes of an article's source, and how it refuses bad sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <algorithm>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "pixels/png_io.hpp"
#include "tests/support/scratch.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/issue.hpp"
#include "tools/wrap.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using tools::Ending;

// Source lines "", 40-character lines, a filler line and "yyyy" that build to `target` bytes
// before any filling.
std::vector<std::string> lines_building_to(std::size_t target, Ending ending) {
  // The flags say what follows the last line: CR LF, a NUL, both or neither. Lines before it end
  // in CR LF whatever the ending.
  const bool crlf = ending == Ending::crlf || ending == Ending::crlf_nul;
  const bool nul = ending == Ending::nul || ending == Ending::crlf_nul;
  // Worked for a target of 3449: crlf_nul gives 3449 - 1 = 3448, none gives 3449 + 2 = 3451
  // because its last line has no line end to count.
  const std::size_t raw = target + (crlf ? 0 : 2) - (nul ? 1 : 0);  // with a line end per line
  // The 10 is the fixed part: 2 for the empty line, 2 for the filler line's end, 6 for "yyyy" with
  // its end. A raw of 3448 gives m = 3438 / 42 = 81. The target must leave raw at 10 or more,
  // since the subtraction is unsigned.
  const std::size_t m = (raw - 10) / 42;
  std::vector<std::string> lines{""};
  lines.insert(lines.end(), m, std::string(40, 'x'));
  // Takes up the remainder, 0 to 41 characters: 3438 - 81 * 42 = 36 in the example. It is empty
  // when the remainder is 0, as in the case 39 bytes short.
  lines.push_back(std::string(raw - 10 - 42 * m, 'z'));
  lines.push_back("yyyy");
  return lines;
}

TEST(BuildArticle, EndingsAndFiller) {
  const std::size_t slot = tools::article_slot_size(13);
  // An ASSERT, because the byte counts quoted in the refusal messages of the next test rest on
  // this size too.
  ASSERT_EQ(slot, 3449u);
  struct Case {
    const char* name;
    Ending ending;
    std::size_t short_by;  // bytes under the slot before filling
    std::string tail;      // how the built article must end
    int filler_lines;
    bool space;
  };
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
    // The source builds to short_by bytes under the slot, so whatever the result holds beyond it
    // is filling: two bytes per empty line, and one space when the gap is odd.
    const auto r = tools::build_article(13, lines_building_to(slot - c.short_by, c.ending),
                                        c.ending, "13.txt");
    ASSERT_TRUE(r.build) << (r.errors.empty() ? "" : r.errors[0]);
    const auto& b = r.build->bytes;
    EXPECT_EQ(b.size(), slot);
    EXPECT_EQ(r.build->filler_lines, c.filler_lines);
    EXPECT_EQ(r.build->filler_space, c.space);
    // Here "yyyy" stands after the filling, so the end is checked in pieces. The slice starts 4 +
    // 38 + 3 = 45 bytes from the end: a space and its CR LF, 19 empty lines, then "yyyy". The gap
    // adds up as 1 + 2 * 19 = 39.
    if (c.ending == Ending::none && c.short_by == 39) {
      // The space goes on the last line with room before the final one; 19 empty lines follow.
      const std::string end(b.end() - 4 - 2 * 19 - 3, b.end());
      EXPECT_EQ(end.substr(0, 3), " \r\n");
      EXPECT_EQ(end.substr(end.size() - 6), "\r\nyyyy");
      continue;
    }
    EXPECT_EQ(std::string(b.end() - static_cast<std::ptrdiff_t>(c.tail.size()), b.end()), c.tail);
    // Filling must leave the top of the article alone: the empty first line is still the first two
    // bytes.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "\r\n");
  }
}

TEST(BuildArticle, RefusesBadSourcesWithTheirMessages) {
  const std::size_t slot = tools::article_slot_size(13);
  // A source that fills the slot exactly, so each case is refused for its one change.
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
  // Some literals are split in two because a hex escape takes in every hex digit after it: "\x94"
  // followed directly by "def" would be read as one escape. Columns count characters, not bytes:
  // the three-byte character at column 4 and the "d" after it put the next one at column 6.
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
         // The added line costs 5 characters and a CR LF, so 3449 + 7 = 3456 bytes. In the case
         // after it the source is 100 short, of which 39 can be filled, hence "add 61 to 100".
         auto l = fitting;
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
    // Searches all the errors for a part of the message, so a source may raise other errors as
    // well and their order does not matter.
    const bool found = std::any_of(r.errors.begin(), r.errors.end(), [&](const std::string& e) {
      return e.find(c.expected) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.name << ": expected \"" << c.expected << "\", got \""
                       << (r.errors.empty() ? "" : r.errors[0]) << "\"";
  }
}

TEST(BuildArticle, NulMarkerBecomesANulByte) {
  auto lines = lines_building_to(tools::article_slot_size(13), Ending::crlf_nul);
  // The marker takes three bytes in UTF-8 but builds to one, which is why it replaces a single x
  // and the article still fits its slot.
  lines[2] = "\u2400   " + lines[2].substr(4);  // the same length: NUL and 3 spaces for 4 x
  const auto r = tools::build_article(13, lines, Ending::crlf_nul, "13.txt");
  ASSERT_TRUE(r.build) << r.errors.front();
  const auto& b = r.build->bytes;
  EXPECT_EQ(std::string(b.begin() + 42, b.begin() + 50),
            std::string("\r\n\0   xx", 9).substr(0, 8));
}

// Gives each test its own copy of the issue's source folder to break, so the sources in the tree
// stay as they are.
class IssueFolder : public ::testing::Test {
 public:
  // BadSourcesAreRefused calls this again before each case, so it has to give a whole copy
  // whatever the last case did to the folder.
  void SetUp() override { dir = test::copy_of(fs::path(VGAZINE_SOURCE_DIR) / "issue", "build"); }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces the whole file. Binary mode keeps line ends as given, which the CR LF test needs, and
  // the temporary stream is closed at the end of the statement, before a build reads the file.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Returns the file's bytes unchanged, or an empty string if it cannot be opened. Positions found
  // in the result are byte offsets, not characters, which matters for the Cyrillic labels.
  std::string read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string first_error(const tools::BuildResult& r) {
    return r.errors.empty() ? "(none)" : r.errors.front();
  }
  bool has_error(const tools::BuildResult& r, const std::string& text) {
    return std::any_of(r.errors.begin(), r.errors.end(),
                       [&](const std::string& e) { return e.find(text) != std::string::npos; });
  }
  // Public, like the helpers, because the lambdas in BadSourcesAreRefused reach it through an
  // IssueFolder&, which a derived test class could not do with protected members.
  fs::path dir;
};

TEST(Extract, BytesNoOperationReadsComeBackThroughTheirFile) {
  content::Image image(content::embedded_issue());
  // Neighbouring bytes differ and the pattern repeats only after 256 (1, 8, 15 and so on, wrapping
  // at 256), so bytes shifted or swapped on the way through the file would show.
  for (std::size_t i = 0; i < 2032; ++i) image.bytes()[i] = static_cast<std::uint8_t>(i * 7 + 1);
  image.saved_pic_mask() = 0xB8;
  // Such bytes must give warnings and no errors, exactly two of the unread_bytes rule.
  const auto findings = content::check_image(image.bytes());
  EXPECT_EQ(content::count_errors(findings), 0);
  EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                          [](const content::Finding& f) {
                            return f.rule == content::Rule::unread_bytes &&
                                   f.level == content::Level::warning;
                          }),
            2);
  const fs::path dir = test::fresh_folder("unread") / "issue";
  tools::extract_issue(image, dir);
  EXPECT_EQ(fs::file_size(dir / tools::kUnreadBytesFile), tools::kUnreadBytes);
  const auto r = tools::build_issue(dir);
  ASSERT_TRUE(r.image) << (r.errors.empty() ? "" : r.errors.front());
  // Compares the whole image, so the pattern, the mask and everything else must survive extract
  // and build.
  EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), r.image->bytes().begin()));
  // Without the file, the build writes zeros there, as it does for the shipped issue.
  fs::remove(dir / tools::kUnreadBytesFile);
  const auto plain = tools::build_issue(dir);
  ASSERT_TRUE(plain.image);
  EXPECT_TRUE(std::equal(plain.image->bytes().begin(), plain.image->bytes().end(),
                         content::embedded_issue().begin()));
  fs::remove_all(dir);
}

// The untouched copy must build; otherwise a refusal in the tests below would say nothing about
// the change they make.
TEST_F(IssueFolder, TheIssueBuilds) {
  const auto r = tools::build_issue(dir);
  EXPECT_TRUE(r.image) << first_error(r);
}

// The data group's two file names: the magazine's own unless the manifest names others, and
// what extract reads is what the build writes again.
TEST_F(IssueFolder, ReservedNamesAreTheMagazinesOwnOrTheManifests) {
  // The subspan takes its offset and size as template arguments, so the slice has a fixed extent
  // of 15 bytes. A field that does not hold two valid names gives an empty optional and fails the
  // comparison.
  auto names_of = [](content::Image& image) {
    return content::reserved_names(
        std::span<const std::uint8_t>(image.bytes())
            .subspan<content::field::reserved_names, content::field::reserved_names_size>());
  };
  auto r = tools::build_issue(dir);
  ASSERT_TRUE(r.image) << first_error(r);
  EXPECT_EQ(names_of(*r.image), (tools::ReservedNames{"TITLE.PIC", "FONT"}));
  // Both names with their NULs fill the field exactly: 9 + 1 + 4 + 1 = 15.
  const char expected[15] = {'T', 'I', 'T', 'L', 'E', '.', 'P', 'I', 'C', 0, 'F', 'O', 'N', 'T', 0};
  EXPECT_TRUE(std::equal(expected, expected + 15,
                         r.image->bytes().begin() + content::field::reserved_names));
  // These names also take all 15 bytes: 10 + 1 + 3 + 1.
  write("manifest.txt", read("manifest.txt") + "names ISSUE1.DAT R13\n");
  r = tools::build_issue(dir);
  ASSERT_TRUE(r.image) << first_error(r);
  EXPECT_EQ(names_of(*r.image), (tools::ReservedNames{"ISSUE1.DAT", "R13"}));
  // Inside dir, so that read() can reach the extracted manifest and TearDown removes it with the
  // rest.
  const fs::path out = dir / "extracted";
  tools::extract_issue(*r.image, out);
  // The newlines on both sides make this match a whole line of the manifest.
  EXPECT_NE(read("extracted/manifest.txt").find("\nnames ISSUE1.DAT R13\n"), std::string::npos);
  auto again = tools::build_issue(out);
  ASSERT_TRUE(again.image) << first_error(again);
  EXPECT_EQ(names_of(*again.image), (tools::ReservedNames{"ISSUE1.DAT", "R13"}));
}

TEST_F(IssueFolder, SourcesSavedWithCrLfBuildTheSameImage) {
  // The reference image has to be built before the loop below rewrites the sources.
  const auto lf = tools::build_issue(dir);
  ASSERT_TRUE(lf.image) << first_error(lf);
  for (const char* name : {"manifest.txt", "font.txt", "articles/00.txt", "articles/17.txt"}) {
    std::string crlf;
    // build_article refuses a line ending in a carriage return, so the CR added here has to be
    // dropped when the file is read.
    for (char c : read(name)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write(name, crlf);
  }
  const auto r = tools::build_issue(dir);
  ASSERT_TRUE(r.image) << first_error(r);
  EXPECT_TRUE(
      std::equal(r.image->bytes().begin(), r.image->bytes().end(), lf.image->bytes().begin()));
}

TEST_F(IssueFolder, UndeclaredLongLineIsRefused) {
  auto manifest = read("manifest.txt");
  // Blanks the 20 characters but keeps the line end, so the later lines keep their numbers. The
  // manifest counts articles from 0, the message from 1: 17 here is article 18 there.
  manifest.replace(manifest.find("allow 17 long-line 1"), 20, "");
  write("manifest.txt", manifest);
  const auto r = tools::build_issue(dir);
  EXPECT_FALSE(r.image);
  EXPECT_TRUE(has_error(r, "undeclared warning: article 18 (ЮМОР), line ")) << first_error(r);
}

TEST_F(IssueFolder, BadSourcesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(IssueFolder&)> breaks;
    std::string expected;
  };
  const Case cases[] = {
      {"manifest ending",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         // Replaces the 18 characters of "article 4 crlf-nul" and leaves the label after them. If
         // the text were not in the manifest, find would give npos and replace would throw, so the
         // case could not pass unnoticed.
         m.replace(m.find("article 4 crlf-nul"), 18, "article 4 crlf-zero");
         f.write("manifest.txt", m);
       },
       "manifest.txt, line 8: unknown ending \"crlf-zero\""},
      {"manifest label too long",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         // The length to replace is in bytes, two per Cyrillic letter, while the limit counts
         // characters: the new label has 20, over 16.
         m.replace(m.find("ПАЛИТРА"), std::string("ПАЛИТРА").size(), "ПАЛИТРА И ЕЩЁ ЧТО-ТО");
         f.write("manifest.txt", m);
       },
       "label \"ПАЛИТРА И ЕЩЁ ЧТО-ТО\" over 16 characters"},
      {"manifest names that do not fit the 15 bytes",
       [](IssueFolder& f) {
         // These need 10 + 1 + 9 + 1 = 21 bytes.
         f.write("manifest.txt", f.read("manifest.txt") + "names ISSUE1.DAT TITLE.PIC\n");
       },
       "expected \"names NAME1 NAME2\""},
      {"font row",
       [](IssueFolder& f) {
         auto t = f.read("font.txt");
         // Overwrites the first row under the glyph's heading with five characters, so the row's
         // length is right and only the "x" is wrong.
         t.replace(t.find("\n", t.find("glyph 0x41")) + 1, 5, "..x..");
         f.write("font.txt", t);
       },
       "a glyph row is 5 characters of '.' and '#'"},
      {"font glyph missing",
       [](IssueFolder& f) {
         auto t = f.read("font.txt");
         // Cuts the file before its last glyph, leaving 223 of 224.
         t.resize(t.find("glyph 0xFF"));
         f.write("font.txt", t);
       },
       "223 complete glyphs, a font has 224"},
      {"picture not indexed",
       [](IssueFolder& f) {
         // Three bytes per pixel make this a true-colour PNG, with no palette to index.
         pixels::write_rgb_png(f.dir / "cap-bottom.png", 80, 16,
                               std::vector<std::uint8_t>(80 * 16 * 3, 9));
       },
       "cap-bottom.png: not an indexed (palette) PNG"},
      {"a missing article", [](IssueFolder& f) { fs::remove(f.dir / "articles" / "09.txt"); },
       "articles/09.txt: no such file; every article of the issue needs its source"},
      {"no articles folder", [](IssueFolder& f) { fs::remove_all(f.dir / "articles"); },
       "articles: no such folder"},
      {"an article file of no article",
       [](IssueFolder& f) { f.write("articles/5.txt", f.read("articles/05.txt")); },
       "articles/5.txt: not an article of this issue; the articles are 00.txt to 26.txt"},
      {"an article past the last",
       [](IssueFolder& f) { f.write("articles/27.txt", "\nЛишняя.\n"); },
       "articles/27.txt: not an article of this issue"},
      {"a folder for an article",
       [](IssueFolder& f) {
         // The file has to go first, as a folder cannot be created under a name in use.
         fs::remove(f.dir / "articles" / "05.txt");
         fs::create_directory(f.dir / "articles" / "05.txt");
       },
       "articles/05.txt: is a folder, not a file"},
      {"a folder for the font",
       [](IssueFolder& f) {
         fs::remove(f.dir / "font.txt");
         fs::create_directory(f.dir / "font.txt");
       },
       "font.txt: is a folder, not a file"},
      {"a tab in a label",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         m.replace(m.find("ПАЛИТРА"), std::string("ПАЛИТРА").size(), "ПАЛ\tИТРА");
         f.write("manifest.txt", m);
       },
       "a tab, which a label cannot show; use spaces"},
      {"an empty label",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         const auto at = m.find("article 4 crlf-nul");
         m.erase(at + 18, m.find('\n', at) - at - 18);
         f.write("manifest.txt", m);
       },
       "manifest.txt, line 8: article 4 has no label"},
      {"junk after an allow line",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         m.replace(m.find("allow 17 long-line 1"), 20, "allow 17 long-line 1 2");
         f.write("manifest.txt", m);
       },
       "expected \"allow N long-line COUNT\" and nothing after it"},
      {"a huge picture's header",
       [](IssueFolder& f) {
         // A palette PNG's signature and header declaring 1,000,000 x 1,000,000 pixels.
         std::string png(
             "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x0F\x42\x40\0\x0F\x42\x40\x08\x03\0\0\0", 29);
         // Only the 29 bytes of signature and header have content; 0x000F4240 is 1,000,000. The
         // size must be refused from the header, as no pixels follow it.
         f.write("title.png", png + std::string(820, '\0'));
       },
       "title.png: 1000000 x 1000000 pixels, must be 320 x 200"},
      {"picture not a PNG", [](IssueFolder& f) { f.write("header.png", "not a png"); },
       "header.png: not a PNG file"},
      {"picture of the wrong size",
       [](IssueFolder& f) {
         fs::copy_file(f.dir / "cap-top.png", f.dir / "title.png",
                       fs::copy_options::overwrite_existing);
       },
       "title.png: 80 x 16 pixels, must be 320 x 200"},
      {"article too long",
       [](IssueFolder& f) {
         // A source that builds is at most 39 bytes under its slot, so 100 more characters must
         // overflow it. Only the file name is matched, as the byte counts depend on the article's
         // text.
         f.write("articles/04.txt", f.read("articles/04.txt") + std::string(100, 'w') + "\n");
       },
       "04.txt: "},
  };
  for (const auto& c : cases) {
    // Starts each case from a whole folder, so that faults do not add up. The checks below are
    // EXPECTs, so one failing case does not hide the rest.
    SetUp();
    c.breaks(*this);
    const auto r = tools::build_issue(dir);
    EXPECT_FALSE(r.image) << c.name;
    EXPECT_TRUE(has_error(r, c.expected))
        << c.name << ": expected \"" << c.expected << "\", got \"" << first_error(r) << "\"";
  }
}

TEST(Cp866, AgreesWithIconvBothWaysOnAllCodes) {
  // Fixed points for the table. The round trip below would pass even if both directions shared the
  // same mistake.
  struct Known {
    std::uint8_t code;
    const char* utf8;
  };
  for (const Known k :
       {Known{0x41, "A"}, Known{0x80, "А"}, Known{0xAF, "п"}, Known{0xB0, "░"}, Known{0xC5, "┼"},
        Known{0xDB, "█"}, Known{0xE0, "р"}, Known{0xF0, "Ё"}, Known{0xF1, "ё"}, Known{0xFC, "№"},
        Known{0xFE, "■"}, Known{0xFF, "\u00A0"}}) {
    EXPECT_EQ(tools::cp866_to_utf8({k.code}), k.utf8) << int(k.code);
  }
  for (int code = 0; code < 256; ++code) {
    const auto utf8 = tools::cp866_to_utf8({static_cast<std::uint8_t>(code)});
    const auto back = tools::utf8_to_cp866(utf8);
    ASSERT_FALSE(back.bad_column) << code;
    // Each code must come back as itself and as one byte, so no two codes can share a UTF-8 form.
    EXPECT_EQ(back.bytes, std::vector<std::uint8_t>{static_cast<std::uint8_t>(code)}) << code;
  }
  // A NUL becomes a visible marker, the same one that build_article turns back into a NUL byte.
  EXPECT_EQ(tools::cp866_to_utf8({0}), "\u2400");
}

}  // namespace
}  // namespace vgazine

namespace vgazine {
namespace {

TEST(Wrap, JustifiesParagraphsAndKeepsListingsAndTables) {
  const std::string text =
      "Первый абзац: слова, которые надо разложить по строкам ровно в шестьдесят четыре символа, "
      "а последнюю строку оставить как есть. Вот.\n"
      "\n"
      "    mov ax, 0013h   ; indented: kept as it is\n"
      "    int 10h\n"
      "\n"
      "┌────┬────┐\n"
      "│ a  │ b  │\n"
      "└────┴────┘\n";
  const std::string out = tools::wrap_text(text, 64, true);
  std::vector<std::string> lines;
  // The split relies on a newline after each line, the last one included.
  for (std::size_t at = 0; at < out.size();) {
    const auto nl = out.find('\n', at);
    lines.push_back(out.substr(at, nl - at));
    at = nl + 1;
  }
  // The index of the first empty line is also the number of lines the paragraph was wrapped to. At
  // least two are needed, or no justified line would be checked.
  const auto blank =
      static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "") - lines.begin());
  ASSERT_GE(blank, 2u);
  // Seven lines follow the paragraph unchanged: an empty one, two of listing, another empty one
  // and three of table.
  ASSERT_EQ(lines.size(), blank + 7);
  // Lengths are in characters, as a Cyrillic letter takes two bytes. Every line but the
  // paragraph's last is stretched to exactly 64.
  for (std::size_t i = 0; i + 1 < blank; ++i) EXPECT_EQ(tools::utf8_length(lines[i]), 64) << i;
  EXPECT_LT(tools::utf8_length(lines[blank - 1]), 64);
  EXPECT_EQ(lines[blank - 1].back(), '.');
  EXPECT_EQ(lines[blank + 1], "    mov ax, 0013h   ; indented: kept as it is");
  EXPECT_EQ(lines[blank + 2], "    int 10h");
  EXPECT_EQ(lines[blank + 4], "┌────┬────┐");
  EXPECT_EQ(lines[blank + 6], "└────┴────┘");
  // Ragged: single spaces between words, no line past the width.
  const std::string ragged = tools::wrap_text(text.substr(0, text.find("\n")), 30, false);
  // Without justification no spaces are added, so a double space would mean that padding got in.
  EXPECT_EQ(ragged.find("  "), std::string::npos);
  for (std::size_t at = 0, nl; (nl = ragged.find('\n', at)) != std::string::npos; at = nl + 1) {
    EXPECT_LE(tools::utf8_length(ragged.substr(at, nl - at)), 30);
  }
}

}  // namespace
}  // namespace vgazine
