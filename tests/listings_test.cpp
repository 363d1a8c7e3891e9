// The programs printed in the articles: how listings.txt marks them, how a program is glued from
// its pieces, and that every marked program of the shipped issue assembles with nasm, without a
// warning, to the size listings.txt states.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scratch.hpp"
#include "tools/listings.hpp"

// Runs parse_listings and program_source first on small made-up inputs, then chains them over the
// real issue. The parser turns the list into programs, each a name, an optional size and an
// ordered set of line ranges. Gluing turns one program into source text plus an origin table with
// an entry per output line. That text goes to nasm through run, whose log is read back, and
// in_article_terms uses the origin table to point each message at the printed line. Scratch files
// live in the fixture's folder, so the tests that need them use TEST_F.
extern char** environ;

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::read_file;
using test::write_file;

// A fresh folder for one test, removed afterwards.
class Listings : public ::testing::Test {
 public:
  void SetUp() override { dir = test::fresh_folder("listings"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(ListingsFile, ReadsProgramsWithTheirPiecesInOrder) {
  const auto programs = tools::parse_listings(
      "# comment\n"
      "\n"
      "program demo size 816\n"
      "piece 5 103 130\n"
      "  piece 7 59 67   \n"
      "program fire\n"
      "piece 10 132 231\n",
      "listings.txt");
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0].name, "demo");
  EXPECT_EQ(programs[0].size, 816u);
  // Lines count from 1, and comment and empty lines count too: "program demo" is the third line of
  // the text.
  EXPECT_EQ(programs[0].line, 3);
  ASSERT_EQ(programs[0].pieces.size(), 2u);
  EXPECT_EQ(programs[0].pieces[1].article, 7);
  EXPECT_EQ(programs[0].pieces[1].first, 59);
  EXPECT_EQ(programs[0].pieces[1].last, 67);
  // Without "size" the optional stays empty, and the assembling test then skips the size
  // comparison for that program.
  EXPECT_FALSE(programs[1].size);
  ASSERT_EQ(programs[1].pieces.size(), 1u);
  EXPECT_EQ(programs[1].pieces[0].article, 10);
}

TEST(ListingsFile, NamesTheLineOfEveryMistake) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"piece 5 1 2\n", "line 1: a piece before any program"},
      {"program a\npiece 5 1\n", "line 2: expected \"piece ARTICLE FIRST LAST\""},
      {"program a\npiece 27 1 2\n", "line 2: article 0..26 expected"},
      {"program a\npiece 5 9 8\n", "line 2: lines FIRST..LAST expected"},
      {"program a\npiece 5 0 8\n", "line 2: lines FIRST..LAST expected"},
      {"program a\npiece 5 -1 8\n", "line 2: lines FIRST..LAST expected"},
      {"program a\npiece 5 1 2\nprogram a\npiece 5 1 2\n", "line 3: program a given twice"},
      {"program a\nprogram b\npiece 5 1 2\n", "line 1: program a has no piece"},
      {"program a\n", "line 1: program a has no piece"},
      {"program ../x\npiece 5 1 2\n", "line 1: program name \"../x\""},
      {"program a size\npiece 5 1 2\n", "line 1: expected \"program NAME\""},
      {"program a size 12b\npiece 5 1 2\n", "line 1: size \"12b\""},
      {"program a bytes 12\npiece 5 1 2\n", "line 1: expected \"program NAME\""},
      {"listing a\n", "line 1: expected \"program\" or \"piece\", found \"listing\""},
  };
  for (const auto& c : cases) {
    try {
      tools::parse_listings(c.text, "listings.txt");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      // Only a part of the message is compared, so more text may follow; the "listings.txt, " in
      // front is the name passed as the second argument.
      EXPECT_NE(std::string(e.what()).find(std::string("listings.txt, ") + c.error),
                std::string::npos)
          << c.text << "\ngot: " << e.what();
    }
  }
}

TEST_F(Listings, AProgramIsItsPiecesAsPrintedLessTheNulMark) {
  write_file(dir / "03.txt",
             "\n"
             "Text.\n"
             "\u2400       mov  ax, 13h    ; режим\n"
             "    ...\n"
             "        ret\n"
             "\n"
             "    nop\n");
  tools::ListingProgram p;
  p.name = "t";
  p.pieces = {{3, 5, 7}, {3, 3, 3}};
  const auto src = tools::program_source(p, dir);
  // "режим" in code page 866; the empty line inside the first piece is kept.
  EXPECT_EQ(src.text, "        ret\n\n    nop\n       mov  ax, 13h    ; \xE0\xA5\xA6\xA8\xAC\n");
  ASSERT_EQ(src.origin.size(), 4u);
  EXPECT_EQ(src.origin[0].first, 5);
  EXPECT_EQ(src.origin[3].article, 3);
  EXPECT_EQ(src.origin[3].first, 3);
}

TEST_F(Listings, AProgramThatCannotBeGluedNamesTheFileAndTheLine) {
  write_file(dir / "03.txt",
             "\n"
             "    mov ax, 1 ; \u2014\n"
             "Prose.\n"
             "    ret\n"
             "\n"
             "    ret\n");
  struct Case {
    tools::ListingPiece piece;
    const char* error;
  };
  const Case cases[] = {
      {{4, 1, 1}, "04.txt: cannot read (program t)"},
      {{3, 6, 7}, "03.txt has 6 lines; program t asks for 6..7"},
      {{3, 2, 2}, "03.txt, line 2, column 17"},
      {{3, 3, 4}, "03.txt, line 3: not a listing line, yet inside piece 3..4 of program t"},
      {{3, 4, 5}, "03.txt, line 5: not a listing line"},
      {{3, 1, 2}, "03.txt, line 1: not a listing line"},
  };
  for (const auto& c : cases) {
    tools::ListingProgram p;
    p.name = "t";
    p.pieces = {c.piece};
    try {
      tools::program_source(p, dir);
      ADD_FAILURE() << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// Runs `argv`, its standard output and error going to `log`; returns the exit status.
int run(const std::vector<std::string>& argv, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added: descriptor 2 must copy descriptor 1 after it has been
  // opened on the log, or errors would go to the old standard output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the call; the cast is needed because
  // posix_spawn takes pointers to non-const char.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number and does not search PATH, so args[0] must be a path. The
  // -1 used for a failed start, a failed wait or death by a signal cannot be confused with an exit
  // status, which is 0 to 255.
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// nasm's messages with each "FILE.asm:N:" turned into the article line it came from. (Parsed by
// hand: <regex> trips GCC's maybe-uninitialized warning under the sanitizers.)
std::string in_article_terms(const std::string& messages, const tools::ProgramSource& src) {
  std::istringstream in(messages);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const std::size_t asm_at = line.find(".asm:");
    if (asm_at != std::string::npos && line.find('\n') == std::string::npos) {
      const std::size_t digits = asm_at + 5;
      std::size_t end = digits;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
      if (end > digits && end < line.size() && line[end] == ':' && end - digits < 9) {
        const std::size_t n = std::stoul(line.substr(digits, end - digits));
        // nasm counts lines from 1 and the table from 0; a number outside the table leaves the
        // message as it was.
        if (n >= 1 && n <= src.origin.size()) {
          const auto& o = src.origin[n - 1];
          line = "article " + std::to_string(o.article) + ", line " + std::to_string(o.first) +
                 ":" + line.substr(end + 1);
        }
      }
    }
    // An empty log gives an empty string, which the check for warnings relies on.
    out += line + "\n";
  }
  return out;
}

TEST_F(Listings, EveryMarkedProgramOfTheIssueAssemblesToItsStatedSize) {
  const std::string nasm = VGAZINE_NASM;
  ASSERT_FALSE(nasm.empty()) << "nasm was not found when the build was configured: install it "
                                "(./test.sh does) and configure again";
  const fs::path issue = fs::path(VGAZINE_SOURCE_DIR) / "issue";
  const auto programs =
      tools::parse_listings(read_file(issue / "listings.txt"), (issue / "listings.txt").string());
  // With an empty list the loop below would check nothing and the test would pass.
  ASSERT_FALSE(programs.empty());
  for (const auto& p : programs) {
    SCOPED_TRACE("program " + p.name + " (listings.txt, line " + std::to_string(p.line) + ")");
    tools::ProgramSource src;
    try {
      src = tools::program_source(p, issue / "articles");
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    // The parser rejects repeated names, so no program overwrites another's files.
    const fs::path asm_file = dir / (p.name + ".asm");
    const fs::path bin_file = dir / (p.name + ".bin");
    const fs::path log_file = dir / (p.name + ".log");
    write_file(asm_file, src.text);
    // The bin format writes a flat file without headers, so its length is the size of the
    // assembled program.
    const int rc = run({nasm, "-f", "bin", "-o", bin_file.string(), asm_file.string()}, log_file);
    const std::string messages = in_article_terms(read_file(log_file), src);
    EXPECT_EQ(rc, 0) << messages;
    // After a failed run there may be no output file, and file_size would throw; the next program
    // is still tried.
    if (rc != 0) continue;
    EXPECT_TRUE(messages.empty()) << "nasm warns:\n" << messages;
    if (p.size) {
      EXPECT_EQ(fs::file_size(bin_file), *p.size) << "assembled size";
    }
  }
}

}  // namespace
}  // namespace vgazine
