// The issue builder over a whole issue folder: the shipped issue builds, the reserved names and
// unread bytes come back through their files, and bad sources are refused with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "pixels/png_io.hpp"
#include "tests/support/scratch.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

// Works on a copy of the shipped issue, so that tests can overwrite and delete sources without
// touching the real folder.
class IssueFolder : public ::testing::Test {
 public:
  void SetUp() override { dir = test::copy_of(fs::path(VGAZINE_SOURCE_DIR) / "issue", "build"); }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    test::write_file(dir / name, text);
  }
  std::string read(const std::string& name) { return test::read_file(dir / name); }
  // Gives failure messages something to print when the build reported no error, where front() on
  // the empty list would be undefined.
  std::string first_error(const tools::BuildResult& r) {
    return r.errors.empty() ? "(none)" : r.errors.front();
  }
  // Matches a part of any error, so a test does not depend on the order of the messages or on what
  // else a broken source sets off.
  bool has_error(const tools::BuildResult& r, const std::string& text) {
    return std::any_of(r.errors.begin(), r.errors.end(),
                       [&](const std::string& e) { return e.find(text) != std::string::npos; });
  }
  fs::path dir;
};

TEST(Extract, BytesNoOperationReadsComeBackThroughTheirFile) {
  content::Image image(content::embedded_issue());
  // Multiplying by 7 and keeping the low 8 bits runs through all 256 values before repeating (1,
  // 8, 15, ...), so bytes lost, zeroed or shifted by a few places would show in the comparison.
  for (std::size_t i = 0; i < 2032; ++i) image.bytes()[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // The program stores the interrupt mask here at start-up before it reads it back at exit, so the
  // image's own value has no effect on a run.
  image.saved_pic_mask() = 0xB8;
  const auto findings = content::check_image(image.bytes());
  EXPECT_EQ(content::count_errors(findings), 0);
  // Filling these two places may only warn: were it an error, an image that runs unharmed would be
  // rejected.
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
  EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), r.image->bytes().begin()));
  // Without the file, the build writes zeros there, as it does for the shipped issue.
  fs::remove(dir / tools::kUnreadBytesFile);
  // The rest of the folder was extracted from the altered image, so equality with the shipped
  // issue also shows that the altered bytes reached no other source file.
  const auto plain = tools::build_issue(dir);
  ASSERT_TRUE(plain.image);
  EXPECT_TRUE(std::equal(plain.image->bytes().begin(), plain.image->bytes().end(),
                         content::embedded_issue().begin()));
  fs::remove_all(dir);
}

// The ground for the tests below: as the untouched copy builds, a refusal there comes from what
// the test changed.
TEST_F(IssueFolder, TheIssueBuilds) {
  const auto r = tools::build_issue(dir);
  EXPECT_TRUE(r.image) << first_error(r);
}

// The data group's two file names: the magazine's own unless the manifest names others, and
// what extract reads is what the build writes again.
TEST_F(IssueFolder, ReservedNamesAreTheMagazinesOwnOrTheManifests) {
  auto names_of = [](content::Image& image) {
    return content::reserved_names(
        std::span<const std::uint8_t>(image.bytes())
            .subspan<content::field::reserved_names, content::field::reserved_names_size>());
  };
  auto r = tools::build_issue(dir);
  ASSERT_TRUE(r.image) << first_error(r);
  // The parentheses around the braced value are needed: the preprocessor does not group by braces
  // and would split the macro's arguments at the comma.
  EXPECT_EQ(names_of(*r.image), (tools::ReservedNames{"TITLE.PIC", "FONT"}));
  // Both names with a NUL after each: 9 + 1 + 4 + 1 = 15 bytes, the whole field.
  const char expected[15] = {'T', 'I', 'T', 'L', 'E', '.', 'P', 'I', 'C', 0, 'F', 'O', 'N', 'T', 0};
  EXPECT_TRUE(std::equal(expected, expected + 15,
                         r.image->bytes().begin() + content::field::reserved_names));
  // These names fill the field exactly too: 10 + 1 + 3 + 1 = 15. Appending relies on the manifest
  // ending in a newline; otherwise the text would join its last line.
  write("manifest.txt", read("manifest.txt") + "names ISSUE1.DAT R13\n");
  r = tools::build_issue(dir);
  ASSERT_TRUE(r.image) << first_error(r);
  EXPECT_EQ(names_of(*r.image), (tools::ReservedNames{"ISSUE1.DAT", "R13"}));
  // Lies inside the test's folder, so read() reaches it and TearDown removes it.
  const fs::path out = dir / "extracted";
  tools::extract_issue(*r.image, out);
  // The newlines on both sides make this match a whole line only.
  EXPECT_NE(read("extracted/manifest.txt").find("\nnames ISSUE1.DAT R13\n"), std::string::npos);
  auto again = tools::build_issue(out);
  ASSERT_TRUE(again.image) << first_error(again);
  EXPECT_EQ(names_of(*again.image), (tools::ReservedNames{"ISSUE1.DAT", "R13"}));
}

TEST_F(IssueFolder, SourcesSavedWithCrLfBuildTheSameImage) {
  // Built before the loop, which overwrites the sources in place.
  const auto lf = tools::build_issue(dir);
  ASSERT_TRUE(lf.image) << first_error(lf);
  for (const char* name : {"manifest.txt", "font.txt", "articles/00.txt", "articles/17.txt"}) {
    std::string crlf;
    // Doubles each line end into CR LF and leaves other bytes alone, so UTF-8 letters pass through
    // whole.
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
  // 20 is the length of the text sought, and an empty line stays in its place. If the manifest no
  // longer holds the text, find gives npos and replace throws, so the test cannot pass unnoticed.
  // The manifest counts articles from 0, the message from 1: 17 becomes article 18.
  manifest.replace(manifest.find("allow 17 long-line 1"), 20, "");
  write("manifest.txt", manifest);
  const auto r = tools::build_issue(dir);
  EXPECT_FALSE(r.image);
  EXPECT_TRUE(has_error(r, "undeclared warning: article 18 (ЮМОР), line ")) << first_error(r);
}

TEST_F(IssueFolder, BadSourcesAreRefused) {
  struct Case {
    const char* name;
    // Damages the folder in one way; it gets the fixture as an argument because the table's
    // lambdas capture nothing.
    std::function<void(IssueFolder&)> breaks;
    std::string expected;
  };
  const Case cases[] = {
      {"manifest ending",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         // 18 is the length of "article 4 crlf-nul"; the label after it stays, so the ending is
         // the one thing wrong.
         m.replace(m.find("article 4 crlf-nul"), 18, "article 4 crlf-zero");
         f.write("manifest.txt", m);
       },
       "manifest.txt, line 8: unknown ending \"crlf-zero\""},
      {"manifest label too long",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         // The length is taken in bytes, as each Cyrillic letter has two in UTF-8. The limit is in
         // characters: the new label has 20.
         m.replace(m.find("ПАЛИТРА"), std::string("ПАЛИТРА").size(), "ПАЛИТРА И ЕЩЁ ЧТО-ТО");
         f.write("manifest.txt", m);
       },
       "label \"ПАЛИТРА И ЕЩЁ ЧТО-ТО\" over 16 characters"},
      {"manifest names that do not fit the 15 bytes",
       [](IssueFolder& f) {
         // 10 + 1 + 9 + 1 = 21 bytes with their NULs, over the 15 of the field.
         f.write("manifest.txt", f.read("manifest.txt") + "names ISSUE1.DAT TITLE.PIC\n");
       },
       "expected \"names NAME1 NAME2\""},
      {"font row",
       [](IssueFolder& f) {
         auto t = f.read("font.txt");
         // Overwrites the first row after the glyph's heading with five characters again, so the
         // "x" is at fault and not the row's length.
         t.replace(t.find("\n", t.find("glyph 0x41")) + 1, 5, "..x..");
         f.write("font.txt", t);
       },
       "a glyph row is 5 characters of '.' and '#'"},
      {"font glyph missing",
       [](IssueFolder& f) {
         auto t = f.read("font.txt");
         // Glyph 0xFF is the last of the 224, so cutting the file there leaves 223 whole ones.
         t.resize(t.find("glyph 0xFF"));
         f.write("font.txt", t);
       },
       "223 complete glyphs, a font has 224"},
      {"picture not indexed",
       [](IssueFolder& f) {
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
         fs::remove(f.dir / "articles" / "05.txt");
         // The file has to go first: a folder cannot be created under a name that a file holds.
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
         // With the tab the label has 8 characters, well under 16, so its length cannot be the
         // reason for the refusal.
         m.replace(m.find("ПАЛИТРА"), std::string("ПАЛИТРА").size(), "ПАЛ\tИТРА");
         f.write("manifest.txt", m);
       },
       "a tab, which a label cannot show; use spaces"},
      {"an empty label",
       [](IssueFolder& f) {
         auto m = f.read("manifest.txt");
         const auto at = m.find("article 4 crlf-nul");
         // Erases from behind the ending up to the newline, which stays, so the following lines
         // keep their numbers.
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
         // 29 bytes are the signature (8), the chunk's length and type (4 + 4) and the header's
         // data (13), counted out because they contain NULs. 0x000F4240 is 1,000,000. Only zeros
         // follow, so the size must be refused from the header, before any pixels are decoded.
         f.write("title.png", png + std::string(820, '\0'));
       },
       "title.png: 1000000 x 1000000 pixels, must be 320 x 200"},
      {"picture not a PNG", [](IssueFolder& f) { f.write("header.png", "not a png"); },
       "header.png: not a PNG file"},
      {"picture of the wrong size",
       [](IssueFolder& f) {
         // A valid palette PNG of the wrong size. Without overwrite_existing the copy would fail,
         // as title.png is already there.
         fs::copy_file(f.dir / "cap-top.png", f.dir / "title.png",
                       fs::copy_options::overwrite_existing);
       },
       "title.png: 80 x 16 pixels, must be 320 x 200"},
      {"article too long",
       [](IssueFolder& f) {
         // The expected text is just the file's name, so whichever error names the article
         // satisfies this case, be it about the long line or the size.
         f.write("articles/04.txt", f.read("articles/04.txt") + std::string(100, 'w') + "\n");
       },
       "04.txt: "},
  };
  for (const auto& c : cases) {
    // Called again for each case, so that it starts from the shipped sources and not from those
    // the case before it damaged.
    SetUp();
    c.breaks(*this);
    const auto r = tools::build_issue(dir);
    EXPECT_FALSE(r.image) << c.name;
    EXPECT_TRUE(has_error(r, c.expected))
        << c.name << ": expected \"" << c.expected << "\", got \"" << first_error(r) << "\"";
  }
}

}  // namespace
}  // namespace vgazine
