// vgazine-tool as a user runs it: exit codes, messages and the files it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "frontends/common/keyscript.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::read_file;
using test::scratch;
using test::write_file;

using test::Output;
using test::tool;

// Each row runs one command line through tool() and checks its exit code and one fragment of its
// output. The rows share the scratch folder and run in order, so a row may read what an earlier
// one wrote.
TEST(Tool, ExitCodesAndMessages) {
  write_file(scratch() / "small.img", std::string(1000, 'x'));
  // The second line fails at its byte "4G", which starts at column 4 after "20 "; the expected
  // message points there, not at the G.
  write_file(scratch() / "bad.keys", "10 50\n20 4G\n");
  // 10^12 is the largest retrace number the messages allow, yet it lies far past the default bound
  // of 100000000, so sim stops before this key arrives.
  write_file(scratch() / "late.keys", "1000000000000 01\n");
  // A release is the press code with the top bit set: 39 becomes B9 and 01 becomes 81. The last
  // 01, at retrace 100, is what ends the program.
  write_file(
      scratch() / "ok.keys",
      "# open the first article, then close it and leave\n10 39\n11 B9\n20 01\n21 81\n100 01\n");
  struct Case {
    const char* name;
    std::string args;
    int code;
    std::string expected;  // in the output
  };
  const std::string small = (scratch() / "small.img").string();
  // Written by the "image" row and read by the check rows after it, so that row must stay ahead of
  // them.
  const std::string img = (scratch() / "issue.img").string();
  // Files one byte past their bounds, sparse (they take no room on the disk).
  const std::string big = (scratch() / "big.img").string(),
                    huge = (scratch() / "huge.keys").string();
  // resize_file works only on a file that exists, so each one is created empty before it is
  // stretched.
  write_file(big, "");
  fs::resize_file(big, 479'601);
  write_file(huge, "");
  // 16 << 20 is 16777216, and one more gives 16777217; the expected message quotes both numbers.
  fs::resize_file(huge, (16u << 20) + 1);
  // Two rows use numbers at the edge of 64 bits: 18446744073709551616 is 2^64 and
  // 9223372036854775808 is 2^63, so a parser that wrapped or cut them would be caught. The shot at
  // retrace 30 expects the frame of retrace 11, because the keys at 20 and 21 have not yet changed
  // the picture by then.
  const Case cases[] = {
      {"help", "--help", 0, "Subcommands:"},
      {"no command", "", 2, "A subcommand is required"},
      {"image", "image -o " + img, 0, ""},
      {"check the shipped issue", "check " + img, 0, "0 errors, 1 warning"},
      {"check --strict fails on the warning", "check --strict " + img, 1,
       "warning: article 18 (ЮМОР), line"},
      {"check --strict on the issue folder: its manifest declares the warning",
       "check --strict " VGAZINE_SOURCE_DIR "/issue", 0, "(declared intended in "},
      {"check a wrong-sized file", "check " + small, 2,
       "error: " + small + ": 1000 bytes, a content image is 479600 bytes"},
      {"check a file larger than an image", "check " + big, 2,
       "error: " + big + ": more than 479600 bytes (479601), a content image is 479600 bytes"},
      {"check a device, which never ends", "check /dev/zero", 2,
       "error: /dev/zero: is a device, not a regular file; not read"},
      {"check a folder", "check " + scratch().string(), 2,
       "error: " + scratch().string() + ": is a folder, not a file"},
      {"a key script without end", "sim --keys /dev/zero", 2,
       "error: /dev/zero: is a device, not a regular file; not read"},
      {"a key script past the bound", "sim --keys " + huge, 2,
       "error: " + huge + ": more than 16777216 bytes (16777217), the most this command reads"},
      {"build a folder that is not there",
       "build " + (scratch() / "nope").string() + " -o " + (scratch() / "x.img").string(), 2,
       "nope/manifest.txt: cannot read"},
      {"room of a folder that is not there", "room " + (scratch() / "nope").string(), 2,
       "nope/manifest.txt: cannot read"},
      {"an unknown command", "bogus", 2,
       "error: unknown command \"bogus\"; the commands are: build room check extract"},
      {"the exit codes in --help", "--help", 0,
       "Exit codes: 0 success, 1 the content has errors, 2 bad use or an input/output failure."},
      {"shot at retrace 0", "shot --at 0 -o " + (scratch() / "z.png").string(), 2,
       "error: --at 0: the first retrace is 1"},
      {"shot at no number", "shot --at abc -o " + (scratch() / "z.png").string(), 2,
       "error: --at abc: takes a retrace number from 1 to 1000000000000"},
      {"shot past the bound", "shot --at 18446744073709551616 -o " + (scratch() / "z.png").string(),
       2, "takes a retrace number from 1 to 1000000000000"},
      {"--max-retraces 0", "sim --max-retraces 0", 2,
       "error: --max-retraces takes a whole number of retraces from 1 to 1000000000000, not \"0\""},
      {"--max-retraces -1", "sim --max-retraces -1", 2, "not \"-1\""},
      {"--max-retraces past the bound", "sim --max-retraces 9223372036854775808", 2,
       "not \"9223372036854775808\""},
      {"a key at retrace 10^12 meets the default bound",
       "sim --keys " + (scratch() / "late.keys").string(), 0,
       "stopped at retrace 100000000 (--max-retraces), the default bound of 100000000 retraces"},
      {"check a missing file", "check " + (scratch() / "none.img").string(), 2, "cannot read"},
      {"sim with a bad script", "sim --keys " + (scratch() / "bad.keys").string(), 2,
       "bad.keys, line 2, column 4: expected a byte in hex"},
      {"sim on a wrong-sized image", "sim --image " + small, 2,
       "1000 bytes, a content image is 479600 bytes"},
      {"sim runs the script to the end", "sim --keys " + (scratch() / "ok.keys").string(), 0,
       "program ended with return code 0 at retrace 100"},
      {"sim with no input goes idle", "sim", 0, "idle, no more input at retrace 0"},
      {"sim bounded", "sim --keys " + (scratch() / "ok.keys").string() + " --max-retraces 50", 0,
       "stopped at retrace 50"},
      {"bad --pic-mask", "sim --pic-mask 1FF", 2, "--pic-mask takes a byte in hex"},
      {"shot",
       "shot --at 30 --keys " + (scratch() / "ok.keys").string() + " -o " +
           (scratch() / "s.png").string(),
       0, "frame of retrace 11"},
  };
  // Only EXPECT checks are used here, so one failing row does not hide the rows after it; the
  // row's name is printed to tell them apart.
  for (const auto& c : cases) {
    const Output o = tool(c.args);
    EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.text;
    // An empty expected text is found at position 0 of any output, so the "image" row checks the
    // exit code alone.
    EXPECT_NE(o.text.find(c.expected), std::string::npos) << c.name << "\n" << o.text;
  }
  // The last row writes this picture, so the check has to follow the loop.
  EXPECT_TRUE(fs::exists(scratch() / "s.png"));
}

// An output named by a FIFO (or a device) is written into and left what it is, never replaced by
// a file; an output in a missing folder is named in the message, not its temporary.
TEST(Tool, OutputsIntoAFifoStayAFifoAndMessagesNameThem) {
  const auto dir = test::fresh_folder("outputs");
  const auto fifo = dir / "fifo";
  // mkfifo fails when the name is already taken, so the folder must not hold a FIFO from an
  // earlier run.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A reader that drains the FIFO for as long as the commands write.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  // On Linux, opening a FIFO for reading and writing returns at once, where a read-only open would
  // wait for a writer. It also keeps a write end open, so the reader sees no end of file between
  // one command and the next.
  ASSERT_GE(reader, 0);
  // Atomic because this thread sets it while the draining thread reads it.
  std::atomic<bool> done{false};
  // A plain counter is enough: only the draining thread changes it, and it is read here after
  // join().
  std::size_t drained = 0;
  // From here to join() the test must not return early, since destroying a thread that is still
  // joinable ends the process. That is why the loop below uses EXPECT and not ASSERT.
  std::thread drain([&] {
    char buffer[1 << 16];
    pollfd p{reader, POLLIN, 0};
    while (!done) {
      // The 20 ms limit lets the loop look at done again when nothing arrives; a plain read would
      // block for good once the last command had finished.
      if (::poll(&p, 1, 20) > 0) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        // A failed read returns -1, which would become a huge number if it were cast and added.
        if (n > 0) drained += static_cast<std::size_t>(n);
      }
    }
  });
  // Each prefix ends in "-o ", so the same loop can append first the FIFO and then a path that
  // cannot be created.
  for (const std::string c : {"shot --at 5 -o ", "font -o ", "image -o "}) {
    const auto r = test::run_tool(c + test::quoted(fifo.string()));
    EXPECT_EQ(r.code, 0) << c << r.out << r.err;
    // A tool that wrote a temporary and renamed it over the target would leave a regular file
    // here.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << c;
    const auto missing = (dir / "no-folder" / "a.png").string();
    const auto m = test::run_tool(c + test::quoted(missing));
    EXPECT_EQ(m.code, 2) << c;
    // The search includes the whole requested path right before ": cannot write", so a message
    // naming a temporary would not match.
    EXPECT_NE(m.err.find(missing + ": cannot write"), std::string::npos) << c << m.err;
  }
  // Set only after every command has returned, so the FIFO has a reader for as long as something
  // writes to it.
  done = true;
  drain.join();
  ::close(reader);
  // The image alone is 479,600 bytes, so a larger total needs bytes from the picture or the font
  // as well.
  EXPECT_GT(drained, 479'600u);
}

// Linux fails every write to /dev/full with "no space left", which stands in for a full disk on
// standard output. Exit code 2 is the one --help gives for an input/output failure.
TEST(Tool, OutputThatCannotBeWrittenIsAFailure) {
  const std::string img = (scratch() / "out-issue.img").string();
  ASSERT_EQ(tool("image -o " + img).code, 0);
  // The second item is spelled as a std::string so that both items have one type and the list can
  // be deduced.
  for (const std::string& args : {"check " + img, std::string("sim --log")}) {
    const std::string cmd =
        std::string("'") + VGAZINE_TOOL + "' " + args + " > /dev/full 2>/dev/null";
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code. A tool killed by a signal gives -1 here,
    // which cannot pass for the expected 2.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
  }
  // An output into a folder that does not exist: exit 2, and no file anywhere.
  const Output o = tool("image -o " + (scratch() / "no-such" / "x.img").string());
  EXPECT_EQ(o.code, 2) << o.text;
  EXPECT_NE(o.text.find("no-such/x.img: cannot write"), std::string::npos) << o.text;
}

// One image of zeros goes through check, check --all, sim and extract, to compare how each treats
// the same errors.
TEST(Tool, AnImageFullOfErrorsIsSummedUpAndNotExtracted) {
  const fs::path zero = scratch() / "zero.img";
  // The size is exactly that of an image, so the file passes the size check and its content is
  // judged: exit 1, where a wrong size gives 2.
  write_file(zero, std::string(479'600, '\0'));
  const Output few = tool("check " + zero.string());
  EXPECT_EQ(few.code, 1);
  // The match stops at "(and " and the next check resumes after the number, so the count of
  // repeats is left open.
  EXPECT_NE(few.text.find("error: article 1, line 1: two NUL bytes in a row end the text for Up "
                          "and Down; what follows cannot be reached (and "),
            std::string::npos)
      << few.text.substr(0, 2000);
  EXPECT_NE(few.text.find("more like this in article 1)"), std::string::npos);
  EXPECT_NE(few.text.find("(--all lists every finding)"), std::string::npos);
  EXPECT_EQ(few.text.find("warning: article"), std::string::npos);  // errors are labelled errors
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  EXPECT_LT(lines(few.text), 400);
  const Output all = tool("check --all " + zero.string());
  // The same image gives under 400 lines by default and over 100,000 with --all, which shows that
  // the short form really groups its findings.
  EXPECT_GT(lines(all.text), 100'000);
  // The summary counts every finding either way.
  const auto summary = [](const std::string& t) { return t.substr(t.rfind(": ") + 2); };
  // The lambda keeps what follows the last ": " of each output, so the closing totals are compared
  // and the differing lists are not.
  EXPECT_EQ(summary(few.text), summary(all.text));

  // sim prints the same findings on stderr, labelled alike, and runs the image.
  const Output sim = tool("sim --image " + zero.string());
  // Errors in the content do not stop sim: it reports them and still exits 0, where check exits 1.
  EXPECT_EQ(sim.code, 0) << sim.text.substr(0, 2000);
  EXPECT_NE(sim.text.find("error: " + zero.string() + ": article 1, line 1: two NUL"),
            std::string::npos);
  EXPECT_LT(lines(sim.text), 400);

  // extract writes nothing for it, unless --force.
  const fs::path out = scratch() / "zero-sources";
  const Output refused = tool("extract " + zero.string() + " " + out.string());
  EXPECT_EQ(refused.code, 1) << refused.text.substr(0, 2000);
  EXPECT_NE(refused.text.find("its sources would not build, so nothing was written"),
            std::string::npos);
  // This holds only if no earlier run left the folder behind.
  EXPECT_FALSE(fs::exists(out));
}

TEST(Tool, BuildWarnsOfLabelsThatDoNotShowWholeAndExtractTakesAnAlphabet) {
  const fs::path dir = scratch() / "lower-label";
  // fs::copy reports an error for files that already exist unless told to overwrite, so leftovers
  // of an earlier run go first. Removing a missing folder is no error.
  fs::remove_all(dir);
  fs::copy(fs::path(VGAZINE_SOURCE_DIR) / "issue", dir, fs::copy_options::recursive);
  std::string manifest = read_file(dir / "manifest.txt");
  const std::string old = "article 13 crlf-nul ЗВЁЗДЫ";
  // If the shipped manifest no longer has this entry, find gives npos and replace throws, so the
  // test cannot go on with an unchanged manifest.
  manifest.replace(manifest.find(old), old.size(), "article 13 crlf-nul Звёзды");
  write_file(dir / "manifest.txt", manifest);
  const std::string img = (scratch() / "lower-label.img").string();
  const Output b = tool("build " + dir.string() + " -o " + img);
  EXPECT_EQ(b.code, 0) << b.text;
  // Column 2 counts letters, not bytes: "З" takes two bytes in UTF-8, so "в" starts at byte 3.
  EXPECT_NE(b.text.find("warning: manifest: label of article 13, column 2, \"в\" (0xA2) has no "
                        "form in the label alphabet"),
            std::string::npos)
      << b.text;
  // Read back with the alphabet it was built with, named or built in.
  write_file(scratch() / "broken-labels.txt", "label 0x80 Б\n");
  const Output bad = tool("extract " + img + " " + (scratch() / "x1").string() + " --labels " +
                          (scratch() / "broken-labels.txt").string());
  EXPECT_EQ(bad.code, 2) << bad.text;
  // Code 0x80 is "А" in code page 866, so a file that calls it "Б" is refused at that line.
  EXPECT_NE(bad.text.find("broken-labels.txt, line 1: label 0x80 is \"А\""), std::string::npos)
      << bad.text;
  const Output good = tool("extract " + img + " " + (scratch() / "x2").string() + " --labels " +
                           (dir / "labels.txt").string());
  ASSERT_EQ(good.code, 0) << good.text;
  const std::string extracted = read_file(scratch() / "x2" / "manifest.txt");
  EXPECT_NE(extracted.find("article 13 crlf-nul Звёзды\n"), std::string::npos) << extracted;
}

TEST(Tool, ExtractWritesANewFolderWholeAndNeverOverwrites) {
  const std::string img = (scratch() / "x-issue.img").string();
  ASSERT_EQ(tool("image -o " + img).code, 0);
  const fs::path out = scratch() / "sources";
  const Output o = tool("extract " + img + " " + out.string());
  ASSERT_EQ(o.code, 0) << o.text;
  // The labels come back as the Cyrillic letters they were built from, and the intended long
  // line as an allow line: the manifest reads as the issue's own.
  auto entries = [](const std::string& manifest) {
    // rfind with position 0 tests only the start of the line. Other lines of the manifest are
    // dropped, and the order of the kept ones counts when two lists are compared.
    std::vector<std::string> lines;
    std::istringstream in(manifest);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("article ", 0) == 0 || l.rfind("allow ", 0) == 0) lines.push_back(l);
    }
    return lines;
  };
  const auto extracted = entries(read_file(out / "manifest.txt"));
  auto expected = entries(read_file(fs::path(VGAZINE_SOURCE_DIR) / "issue" / "manifest.txt"));
  EXPECT_EQ(extracted, expected);
  // Two empty lists would also be equal, so a few known entries are looked up by their full text.
  for (const char* label : {"article 0 none ОТ РЕДАКЦИИ", "article 3 crlf-nul РЕЖИМ 13H",
                            "article 15 nul ПАМЯТЬ DOS", "article 23 crlf-nul СЕТИ И BBS",
                            "article 26 crlf-nul В СЛЕДУЮЩЕМ", "allow 17 long-line 1"}) {
    EXPECT_NE(std::find(extracted.begin(), extracted.end(), label), extracted.end()) << label;
  }
  // The label alphabet they were read with comes with them.
  EXPECT_EQ(read_file(out / "labels.txt"),
            read_file(fs::path(VGAZINE_SOURCE_DIR) / "issue" / "labels.txt"));
  // The sources build the image again, byte for byte.
  const fs::path rebuilt = scratch() / "rebuilt.img";
  const Output b = tool("build " + out.string() + " -o " + rebuilt.string());
  ASSERT_EQ(b.code, 0) << b.text;
  // Compared inside EXPECT_TRUE so that a mismatch does not print two binary images.
  EXPECT_TRUE(read_file(rebuilt) == read_file(img));

  // Into a folder with files in it: refused, the folder as it was.
  write_file(out / "manifest.txt", "mine\n");
  const Output again = tool("extract " + img + " " + out.string());
  EXPECT_EQ(again.code, 2) << again.text;
  EXPECT_NE(again.text.find("a folder with files in it"), std::string::npos) << again.text;
  EXPECT_EQ(read_file(out / "manifest.txt"), "mine\n");
  const Output forced = tool("extract --force " + img + " " + out.string());
  EXPECT_EQ(forced.code, 0) << forced.text;
  EXPECT_EQ(entries(read_file(out / "manifest.txt")), extracted);
  // No staging folder is left beside it.
  for (const auto& e : fs::directory_iterator(scratch())) {
    // Checked last, so it covers the first, the refused and the forced extract together.
    EXPECT_EQ(e.path().filename().string().find(".sources.tmp-"), std::string::npos);
  }
}

TEST(Tool, FramesFileHoldsRecordsOfChangedRetraces) {
  write_file(scratch() / "open.keys", "10 39\n11 B9\n20 50\n21 D0\n40 01\n41 81\n100 01\n");
  const auto frames = scratch() / "frames.bin";
  const Output o = tool("sim --keys " + (scratch() / "open.keys").string() + " --frames " +
                        frames.string() + " --log");
  ASSERT_EQ(o.code, 0) << o.text;
  const std::string bytes = read_file(frames);
  // A record is a 4-byte retrace number followed by 768 and 64,000 bytes, 64,772 in all.
  constexpr std::size_t kRecord = 4 + 768 + 64'000;
  // Whole records only; the loop below relies on this to read four bytes at each step without
  // running past the end.
  ASSERT_EQ(bytes.size() % kRecord, 0u);
  std::vector<std::uint32_t> retraces;
  for (std::size_t at = 0; at < bytes.size(); at += kRecord) {
    // Read as unsigned, since a plain char may be signed and a byte from 0x80 up would then spread
    // its sign into the higher bits.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // Lowest byte first: 5B 00 00 00 is retrace 91. The top byte is widened before its shift
    // because a value from 128 up would overflow an int.
    retraces.push_back(p[0] | (p[1] << 8) | (p[2] << 16) |
                       (static_cast<std::uint32_t>(p[3]) << 24));
  }
  // Title; the article at 11; four scroll frames; the title again after the 50-retrace pause.
  EXPECT_EQ(retraces, (std::vector<std::uint32_t>{1, 11, 22, 23, 24, 25, 91}));
  EXPECT_NE(o.text.find("{\"retrace\": 100, \"event\": \"exit\", \"value\": 0}"), std::string::npos)
      << o.text;
}

TEST(KeyScript, ParsesAndReportsWhereItFails) {
  // The text mixes a comment line, leading spaces, a trailing comment, a blank line and hex in
  // both cases; only two events may come out of it.
  const auto ok = frontend::parse_key_script("# comment\n  120 E0 48  # Up\n\n130 e0 c8\n");
  ASSERT_FALSE(ok.error);
  ASSERT_EQ(ok.events.size(), 2u);
  EXPECT_EQ(ok.events[0].retrace, 120u);
  // Bytes on one line stay together as one event, so the E0 prefix is not split from its code.
  EXPECT_EQ(ok.events[0].bytes, (std::vector<std::uint8_t>{0xE0, 0x48}));
  EXPECT_EQ(ok.events[1].bytes, (std::vector<std::uint8_t>{0xE0, 0xC8}));
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns count from 1 and point at the start of the faulty item. For "10" that is column 3,
  // just past the end; for "10 150" it is column 4, where the three-digit byte begins.
  for (const Case& c :
       {Case{"x 50", "line 1, column 1: expected a retrace number (decimal)"},
        Case{"10", "line 1, column 3: expected at least one byte after the retrace number"},
        Case{"10 0x50", "line 1, column 4: expected a byte in hex (00..FF, no prefix)"},
        Case{"10 150", "line 1, column 4: expected a byte in hex (00..FF, no prefix)"},
        Case{"10,50", "line 1, column 3: expected a space after the retrace number"},
        Case{"20 50\n10 D0", "line 2, column 1: retrace 10 comes before the previous line's 20"}}) {
    const auto r = frontend::parse_key_script(c.text);
    // ASSERT, because the next line dereferences the error.
    ASSERT_TRUE(r.error) << c.text;
    EXPECT_EQ(r.error->describe(), c.error);
  }
}

}  // namespace
}  // namespace vgazine
