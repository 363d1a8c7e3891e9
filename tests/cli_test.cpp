// vgazine-tool as a user runs it: exit codes, messages and the files it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontends/sim/keyscript.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

struct Output {
  int code;
  std::string text;  // stdout and stderr
};

const fs::path& scratch() {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / ("vgazine-cli-test-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

Output tool(const std::string& args) {
  // One output file per call: ctest runs the tests of this file side by side.
  static int calls = 0;
  const auto out =
      scratch() / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(++calls) + ".txt");
  const std::string cmd =
      std::string("'") + VGAZINE_TOOL + "' " + args + " > '" + out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          std::string(std::istreambuf_iterator<char>(in), {})};
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Tool, ExitCodesAndMessages) {
  write(scratch() / "small.img", std::string(1000, 'x'));
  write(scratch() / "bad.keys", "10 50\n20 4G\n");
  write(scratch() / "ok.keys",
        "# open the first article, then close it and leave\n10 39\n11 B9\n20 01\n21 81\n100 01\n");
  struct Case {
    const char* name;
    std::string args;
    int code;
    std::string expected;  // in the output
  };
  const std::string small = (scratch() / "small.img").string();
  const std::string img = (scratch() / "issue.img").string();
  const Case cases[] = {
      {"help", "--help", 0, "Subcommands:"},
      {"no command", "", 2, "A subcommand is required"},
      {"image", "image -o " + img, 0, ""},
      {"check the shipped issue", "check " + img, 0, "0 errors, 1 warning"},
      {"check --strict fails on the warning", "check --strict " + img, 1,
       "warning: article 17, line"},
      {"check a wrong-sized file", "check " + small, 1,
       "error: image: 1000 bytes, a content image is 479600 bytes"},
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
  for (const auto& c : cases) {
    const Output o = tool(c.args);
    EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.text;
    EXPECT_NE(o.text.find(c.expected), std::string::npos) << c.name << "\n" << o.text;
  }
  EXPECT_TRUE(fs::exists(scratch() / "s.png"));
}

TEST(Tool, FramesFileHoldsRecordsOfChangedRetraces) {
  write(scratch() / "open.keys", "10 39\n11 B9\n20 50\n21 D0\n40 01\n41 81\n100 01\n");
  const auto frames = scratch() / "frames.bin";
  const Output o = tool("sim --keys " + (scratch() / "open.keys").string() + " --frames " +
                        frames.string() + " --log");
  ASSERT_EQ(o.code, 0) << o.text;
  std::ifstream in(frames, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  constexpr std::size_t kRecord = 4 + 768 + 64'000;
  ASSERT_EQ(bytes.size() % kRecord, 0u);
  std::vector<std::uint32_t> retraces;
  for (std::size_t at = 0; at < bytes.size(); at += kRecord) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    retraces.push_back(p[0] | (p[1] << 8) | (p[2] << 16) |
                       (static_cast<std::uint32_t>(p[3]) << 24));
  }
  // Title; the article at 11; four scroll frames; the title again after the 50-retrace pause.
  EXPECT_EQ(retraces, (std::vector<std::uint32_t>{1, 11, 22, 23, 24, 25, 91}));
  EXPECT_NE(o.text.find("{\"retrace\": 100, \"event\": \"exit\", \"value\": 0}"), std::string::npos)
      << o.text;
}

TEST(KeyScript, ParsesAndReportsWhereItFails) {
  const auto ok = sim::parse_key_script("# comment\n  120 E0 48  # Up\n\n130 e0 c8\n");
  ASSERT_FALSE(ok.error);
  ASSERT_EQ(ok.events.size(), 2u);
  EXPECT_EQ(ok.events[0].retrace, 120u);
  EXPECT_EQ(ok.events[0].bytes, (std::vector<std::uint8_t>{0xE0, 0x48}));
  EXPECT_EQ(ok.events[1].bytes, (std::vector<std::uint8_t>{0xE0, 0xC8}));
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c :
       {Case{"x 50", "line 1, column 1: expected a retrace number (decimal)"},
        Case{"10", "line 1, column 3: expected at least one byte after the retrace number"},
        Case{"10 0x50", "line 1, column 4: expected a byte in hex (00..FF, no prefix)"},
        Case{"10 150", "line 1, column 4: expected a byte in hex (00..FF, no prefix)"},
        Case{"10,50", "line 1, column 3: expected a space after the retrace number"},
        Case{"20 50\n10 D0", "line 2, column 1: retrace 10 comes before the previous line's 20"}}) {
    const auto r = sim::parse_key_script(c.text);
    ASSERT_TRUE(r.error) << c.text;
    EXPECT_EQ(r.error->describe(), c.error);
  }
}

}  // namespace
}  // namespace vgazine
