// Room in the slots: the report an author reads after adding or cutting text, and the check of an
// image against the warnings its manifest declares intended.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/issue/issue.hpp"
#include "tools/room.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::read_file;
using test::run_tool;
using test::write_file;

// The report's line for one article.
// The row of article `article` (0..26), which room numbers as a person counts, from 1.
std::string line_of(const std::string& report, int article) {
  const int shown = article + 1;
  const std::string start = (shown < 10 ? "      " : "     ") + std::to_string(shown) + "  ";
  for (std::size_t at = 0, nl; (nl = report.find('\n', at)) != std::string::npos; at = nl + 1) {
    if (report.compare(at, start.size(), start) == 0) return report.substr(at, nl - at);
  }
  return "";
}

// A run of vgazine-tool and what it gives: its exit code, and a piece of its standard output and
// of its standard error.
struct Case {
  const char* name;
  std::string args;
  int code;
  std::string out, err;
};

void expect_runs(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const test::Run o = run_tool(c.args);
    EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.out << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << c.name << "\n" << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.name << "\n" << o.err;
  }
}

class Room : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::copy_of(fs::path(VGAZINE_SOURCE_DIR) / "issue", "room"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path article(int k) const {
    return dir_ / "articles" / ((k < 10 ? "0" : "") + std::to_string(k) + ".txt");
  }
  fs::path dir_;
};

TEST_F(Room, TellsEachArticleItsSizeSlotAndRoomAsTheBuildFillsIt) {
  const tools::BuildResult before = tools::build_issue(dir_);
  ASSERT_TRUE(before.image) << (before.errors.empty() ? "" : before.errors.front());
  ASSERT_TRUE(tools::all_articles_fit(before));
  for (const auto& a : before.room) {
    ASSERT_TRUE(a.size);
    EXPECT_LE(a.slot - *a.size, 2u * tools::kMaxFillerLines + 1) << a.label;
  }
  const test::Run ok = run_tool("room " + dir_.string());
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(ok.out.find("every article fits its slot"), std::string::npos) << ok.out;

  // Article 3 grows by a line of Cyrillic letters, 10 more than its room: one byte each in code
  // page 866 (two in UTF-8), and two for the line end. Article 7 loses all but a line; article 9
  // has no source; article 12 holds a character code page 866 lacks.
  const std::size_t left3 = before.room[3].slot - *before.room[3].size;
  std::string letters;
  for (std::size_t i = 0; i < left3 + 10; ++i) letters += "Ж";
  write_file(article(3), read_file(article(3)) + letters + "\n");
  write_file(article(7), "\nКоротко.\n");
  fs::remove(article(9));
  write_file(article(12), "\nЦена: 5 €\n" + read_file(article(12)));

  const tools::BuildResult after = tools::build_issue(dir_);
  EXPECT_FALSE(after.image);
  EXPECT_FALSE(tools::all_articles_fit(after));
  EXPECT_EQ(*after.room[3].size, *before.room[3].size + left3 + 12);
  EXPECT_FALSE(after.room[3].fits);
  EXPECT_TRUE(after.room[9].placeholder);
  EXPECT_TRUE(after.room[9].fits);
  EXPECT_FALSE(after.room[12].size);

  const std::string report = tools::format_room(after, "articles");
  const std::string over = "12";
  EXPECT_NE(line_of(report, 3).find(" -" + over + "  over: cut " + over + " byte"),
            std::string::npos)
      << line_of(report, 3);
  EXPECT_NE(line_of(report, 7).find("short: add "), std::string::npos) << line_of(report, 7);
  EXPECT_NE(line_of(report, 7).find("at most 19 empty lines and a space"), std::string::npos);
  EXPECT_NE(line_of(report, 9).find("no articles/09.txt: a placeholder fills the slot"),
            std::string::npos)
      << line_of(report, 9);
  EXPECT_NE(line_of(report, 12).find("not measured"), std::string::npos) << line_of(report, 12);
  EXPECT_NE(line_of(report, 0).find("fits"), std::string::npos) << line_of(report, 0);
  EXPECT_NE(report.find("3 articles do not fit its slot"), std::string::npos) << report;

  expect_runs({
      {"room", "room " + dir_.string(), 1, line_of(report, 7).substr(0, 30),
       "12.txt, line 2, column 9: \"€\" is not in code page 866"},
      {"build --room", "build --room " + dir_.string() + " -o " + (dir_ / "x.img").string(), 1,
       "over: cut " + over, "no image written"},
      {"room on a folder without a manifest", "room " + (dir_ / "articles").string(), 2, "",
       "manifest.txt: cannot read"},
  });
  EXPECT_FALSE(fs::exists(dir_ / "x.img"));
}

TEST_F(Room, StrictCheckPassesOnTheWarningsTheManifestDeclares) {
  const std::string image = (dir_ / "issue.img").string();
  ASSERT_EQ(run_tool("image -o " + image).code, 0);
  const std::string manifest = (dir_ / "manifest.txt").string();
  std::string none = read_file(manifest);
  none.replace(none.find("allow 17 long-line 1"), 20, "allow 17 long-line 0");
  write_file(dir_ / "none.txt", none);
  write_file(dir_ / "bad.txt", "article 0 sideways X\n");
  expect_runs({
      {"--strict with the shipped manifest", "check --strict --manifest " + manifest + " " + image,
       0, "65 characters, at most 64 (declared intended in " + manifest + ")", ""},
      {"the summary counts the declared", "check --manifest " + manifest + " " + image, 0,
       "0 errors, 1 warning (1 declared in the manifest)", ""},
      {"--strict without a manifest stays strict", "check --strict " + image, 1,
       "warning: article 18 (ЮМОР), line", ""},
      {"a manifest that allows none",
       "check --strict --manifest " + (dir_ / "none.txt").string() + " " + image, 1,
       "0 errors, 1 warning\n", ""},
      {"a manifest that cannot be read",
       "check --strict --manifest " + (dir_ / "missing.txt").string() + " " + image, 2, "",
       "missing.txt: cannot read"},
      {"a malformed manifest", "check --manifest " + (dir_ / "bad.txt").string() + " " + image, 2,
       "", "bad.txt, line 1: unknown ending"},
  });
}

}  // namespace
}  // namespace vgazine
