// Recording as a user runs it: bad use refused, a size bound, the progress bar and its place,
// and the mode of what it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "content/embedded_issue.hpp"
#include "pixels/levels.hpp"
#include "tests/fixtures.hpp"
#include "tests/recordings.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/commands.hpp"
#include "tools/record.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace test;

TEST(Record, RefusesBadUse) {
  write_file(scratch() / "q.keys", "10 01\n");
  write_file(scratch() / "bad.keys", "10 4G\n");
  const std::string keys = " --keys " + (scratch() / "q.keys").string();
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"record" + keys + " -o " + (scratch() / "x.mp4").string(), "must end in .webp or .gif"},
      {"record -o " + (scratch() / "x.gif").string(), "--keys is required"},
      {"record --keys " + (scratch() / "bad.keys").string() + " -o " +
           (scratch() / "x.gif").string(),
       "bad.keys, line 1, column 4"},
      {"record" + keys + " --from 50 -o " + (scratch() / "x.webp").string(),
       "nothing to record: the session ends at retrace 10"},
      {"record" + keys + " -o " + (scratch() / "no" / "x.gif").string(), "cannot write"},
      {"record" + keys + " -o " + (scratch() / "no" / "x.webp").string(), "cannot write"},
      // Retraces: whole numbers within the simulator's default bound, --from before --to.
      {"record" + keys + " --to -5 -o " + (scratch() / "x.gif").string(),
       "--to takes a whole number of retraces from 1 to 100000000, not \"-5\""},
      {"record" + keys + " --to 2.5 -o " + (scratch() / "x.gif").string(), "not \"2.5\""},
      {"record" + keys + " --to 1000000000 -o " + (scratch() / "x.gif").string(),
       "not \"1000000000\""},
      {"record" + keys + " --from 0 -o " + (scratch() / "x.gif").string(),
       "--from takes a whole number"},
      {"record" + keys + " --from 50 --to 20 -o " + (scratch() / "x.gif").string(),
       "--to 20 is not after --from 50"},
      {"record" + keys + " --from 20 --to 20 -o " + (scratch() / "x.gif").string(),
       "--to 20 is not after --from 20"},
      {"record" + keys + " --aspect 16:9 -o " + (scratch() / "x.gif").string(), "16:9 not in"},
  };
  for (const auto& c : cases) {
    const Output r = tool(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.text;
    EXPECT_NE(r.text.find(c.message), std::string::npos) << c.args << "\n" << r.text;
  }
  EXPECT_FALSE(fs::exists(scratch() / "x.gif.part"));
}

// A recording whose estimated size passes 100 MiB is refused before anything is encoded, unless
// asked for; a long idle hold is cheap in both formats, and a WebP screen held past the 4.6
// hours a frame can last (--to 1176000 failed inside libwebp) keeps its time.
TEST(Record, BoundedBySizeUnlessAskedAndLongHoldsKeepTheirTime) {
  write_file(scratch() / "idle.keys", "10 39\n14 B9\n");
  // Article 5 (the longest) opened and Down held in it for ten minutes, at 2560 x 1600.
  write_file(scratch() / "scroll.keys",
             "10 50\n11 D0\n30 50\n31 D0\n50 50\n51 D0\n70 50\n71 D0\n90 50\n91 D0\n"
             "120 39\n121 B9\n200 50\n40000 D0\n");
  const std::string big = "record --keys " + (scratch() / "scroll.keys").string() +
                          " --scale 8 -o " + (scratch() / "big.webp").string();
  const Output refused = tool(big);
  EXPECT_EQ(refused.code, 2) << refused.text;
  EXPECT_NE(refused.text.find("more than the 100 MiB a recording may be without --large"),
            std::string::npos)
      << refused.text;
  EXPECT_FALSE(fs::exists(scratch() / "big.webp"));

  for (const char* name : {"long.webp", "long.gif"}) {
    SCOPED_TRACE(name);
    const auto out = scratch() / name;
    const Output r = tool("record --keys " + (scratch() / "idle.keys").string() +
                          " --to 1176000 -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    const bool webp = std::string(name).ends_with(".webp");
    const Decoded d = webp ? decode_webp(out) : decode_gif(out);
    EXPECT_LE(std::abs(d.length - 1175999.0 * (webp ? 1000 : 100) / kHz), 0.5);
    EXPECT_LT(fs::file_size(out), 100'000u);
  }
}

// The bar counts the work: one step per frame encoded and one for writing the file, whatever
// the retraces between them (a session that rests for most of its length is not done when its
// moves are).
TEST(Record, ProgressCountsTheFramesEncoded) {
  const content::Image image(content::embedded_issue());
  tools::RecordOptions o;
  o.format = tools::RecordFormat::gif;
  o.to = 20'000;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  o.on_progress = [&](std::uint64_t done, std::uint64_t all) { calls.emplace_back(done, all); };
  const auto script = frontend::parse_key_script(kSession).events;
  const auto r = tools::record_session(image, script, o, (scratch() / "progress.gif").string());
  ASSERT_GT(calls.size(), 10u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, i + 1);
    EXPECT_EQ(calls[i].second, calls.size());
  }
  EXPECT_GE(calls.size(), static_cast<std::size_t>(r.frames));
}

// A new recording's mode is 0666 less the umask, as every other output's (it was 0600).
TEST(Record, ModeIsTheUmasksAsEveryOutputs) {
  write_file(scratch() / "m.keys", "10 01\n");
  for (const char* name : {"m.gif", "m.webp"}) {
    const auto out = scratch() / name;
    fs::remove(out);
    const Output r = shell("umask 022; '" + std::string(VGAZINE_TOOL) + "' record --keys " +
                           (scratch() / "m.keys").string() + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(fs::status(out).permissions(), fs::perms(0644)) << name;
  }
}

// The bar is for people: on a terminal (script(1) gives the tool one), not in a log.
TEST(Record, ProgressBarOnATerminalOnly) {
  write_file(scratch() / "p.keys", kSession);
  const std::string args =
      "record --keys " + (scratch() / "p.keys").string() + " -o " + (scratch() / "p.gif").string();
  const Output plain = tool(args);
  ASSERT_EQ(plain.code, 0) << plain.text;
  EXPECT_EQ(plain.text.find('%'), std::string::npos) << plain.text;
  const Output tty =
      shell("script -qec \"'" + std::string(VGAZINE_TOOL) + "' " + args + "\" /dev/null");
  EXPECT_EQ(tty.code, 0) << tty.text;
  EXPECT_NE(tty.text.find("] 100%"), std::string::npos) << tty.text;
}

}  // namespace
}  // namespace vgazine
