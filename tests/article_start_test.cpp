// Opening an article directly: the keys that open it, and `shot --article` and `record
// --article`, which must show what the same keys in a key script show, with --keys, --at,
// --from and --to counted from the open article's first page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "frontends/common/article_keys.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::read_file;
using test::tool;

// Down for 3 lines' worth of retraces, then Up for one, counted from the open article.
constexpr const char* kScroll = "5 50\n30 D0\n60 48\n61 C8\n";

// A key script file holding `text`.
std::string script_file(const std::string& name, const std::string& text) {
  const fs::path path = test::scratch() / name;
  test::write_file(path, text);
  return path.string();
}

// The keys that open article `n`, as a key script of the simulator's.
std::string opening_script(int n) {
  std::ostringstream s;
  for (const auto& e : frontend::keys_to_article(n)) {
    s << e.retrace;
    for (const auto b : e.bytes) s << ' ' << std::hex << static_cast<int>(b) << std::dec;
    s << '\n';
  }
  return s.str();
}

// Where the reader comes to rest on article `n`, as `sim` reports it for the opening keys
// alone: retrace 1 of the open article is the next.
std::uint64_t rest_on(int n) {
  const auto keys = script_file("open" + std::to_string(n) + ".keys", opening_script(n));
  const auto r = tool("sim --keys " + keys);
  const std::string said = "idle, no more input at retrace ";
  const auto at = r.text.find(said);
  EXPECT_NE(at, std::string::npos) << r.text;
  if (at == std::string::npos) return 0;
  return std::stoull(r.text.substr(at + said.size()));
}

// `script` (retraces counted from the open article) moved on behind article n's opening keys.
std::string after_opening(int n, const std::string& script) {
  const std::uint64_t origin = rest_on(n);
  std::istringstream in(script);
  std::string out = opening_script(n), line;
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    out += std::to_string(origin + std::stoull(line.substr(0, space))) + line.substr(space) + "\n";
  }
  return out;
}

TEST(ArticleKeys, NumbersAsTheMenuCountsThem) {
  EXPECT_EQ(frontend::keys_to_article(1).size(), 2u) << "Space alone opens the first";
  EXPECT_EQ(frontend::keys_to_article(27).size(), 54u) << "26 taps of Down, then Space";
  for (int n : {0, 28, -1}) EXPECT_TRUE(frontend::keys_to_article(n).empty()) << n;
  const struct {
    const char* text;
    int number;  // 0: refused
  } cases[] = {{"1", 1},  {"27", 27}, {"05", 5}, {"0", 0},  {"28", 0},  {"-1", 0},
               {"+3", 0}, {"abc", 0}, {"", 0},   {" 5", 0}, {"1.5", 0}, {"99999999999", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::parse_article_number(c.text).value_or(0), c.number) << c.text;
  }
}

// The first frame of the open article is the simulator's screen at rest after its keys, and the
// bounds 1 and 27 show articles of their own.
TEST(ShotArticle, ShowsWhatTheArticlesKeysShow) {
  std::string first;
  for (int n : {1, 14, 27}) {
    SCOPED_TRACE("article " + std::to_string(n));
    const auto direct = test::scratch() / ("direct" + std::to_string(n) + ".png");
    const auto keyed = test::scratch() / ("keyed" + std::to_string(n) + ".png");
    const auto a = tool("shot --article " + std::to_string(n) + " --at 1 -o " + direct.string());
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_NE(a.text.find("article " + std::to_string(n) +
                          ", the frame of retrace 1 after it "
                          "opened (retrace " +
                          std::to_string(rest_on(n) + 1) + " of the run"),
              std::string::npos)
        << a.text;
    const auto keys = script_file("k" + std::to_string(n), opening_script(n));
    const auto b = tool("shot --keys " + keys + " --at 5000 -o " + keyed.string());
    ASSERT_EQ(b.code, 0) << b.text;
    ASSERT_FALSE(read_file(direct).empty());
    EXPECT_EQ(read_file(direct), read_file(keyed));
    if (n == 1) {
      first = read_file(direct);
    } else {
      EXPECT_NE(read_file(direct), first) << "article " << n << " looks like article 1";
    }
  }
}

// --keys and --at count from the open article: the same frames as the opening keys followed by
// the script moved on to the rest.
TEST(ShotArticle, KeysAndAtCountFromTheOpenArticle) {
  const auto scroll = script_file("scroll.keys", kScroll);
  const auto whole = script_file("whole.keys", after_opening(3, kScroll));
  const std::uint64_t origin = rest_on(3);
  std::string before;
  for (std::uint64_t at : {1u, 20u, 45u, 100u}) {
    SCOPED_TRACE("--at " + std::to_string(at));
    const auto direct = test::scratch() / "scroll-direct.png";
    const auto keyed = test::scratch() / "scroll-keyed.png";
    const auto a = tool("shot --article 3 --keys " + scroll + " --at " + std::to_string(at) +
                        " -o " + direct.string());
    ASSERT_EQ(a.code, 0) << a.text;
    const auto b = tool("shot --keys " + whole + " --at " + std::to_string(origin + at) + " -o " +
                        keyed.string());
    ASSERT_EQ(b.code, 0) << b.text;
    EXPECT_EQ(read_file(direct), read_file(keyed));
    // The script moves the page: no two of these shots are alike.
    EXPECT_NE(read_file(direct), before);
    before = read_file(direct);
  }
}

TEST(RecordArticle, RecordsFromTheOpenArticle) {
  const auto scroll = script_file("rscroll.keys", kScroll);
  const auto whole = script_file("rwhole.keys", after_opening(3, kScroll));
  const std::uint64_t origin = rest_on(3);
  for (const char* ext : {".webp", ".gif"}) {
    SCOPED_TRACE(ext);
    const auto direct = test::scratch() / (std::string("direct") + ext);
    const auto keyed = test::scratch() / (std::string("keyed") + ext);
    const auto a =
        tool("record --article 3 --keys " + scroll + " --from 2 --to 90 -o " + direct.string());
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_NE(a.text.find("retraces 2..90,"), std::string::npos) << a.text;
    const auto b = tool("record --keys " + whole + " --from " + std::to_string(origin + 2) +
                        " --to " + std::to_string(origin + 90) + " -o " + keyed.string());
    ASSERT_EQ(b.code, 0) << b.text;
    ASSERT_FALSE(read_file(direct).empty());
    EXPECT_EQ(read_file(direct), read_file(keyed)) << "the same frames at the same times";
  }
  // Without --keys: the article's first page, held one second as a session at rest is; the
  // session's end counted from it too.
  const auto held = test::scratch() / "held.webp";
  const auto c = tool("record --article 27 -o " + held.string());
  ASSERT_EQ(c.code, 0) << c.text;
  EXPECT_NE(c.text.find("1 frames, retraces 1..70,"), std::string::npos) << c.text;
  const auto d = tool("record --article 27 --from 80 -o " + held.string());
  EXPECT_EQ(d.code, 2) << d.text;
  EXPECT_NE(d.text.find("the session ends at retrace 70, not after --from 80"), std::string::npos)
      << d.text;
}

TEST(ArticleOption, RefusesNumbersOutsideTheMenu) {
  const auto out = (test::scratch() / "never.png").string();
  const auto rec = (test::scratch() / "never.webp").string();
  for (const char* n : {"0", "28", "abc", "-1", "2x"}) {
    for (const std::string& command :
         {"shot --at 1 -o " + out + " --article ", "record -o " + rec + " --article "}) {
      SCOPED_TRACE(command + n);
      const auto r = tool(command + test::quoted(n));
      EXPECT_EQ(r.code, 2) << r.text;
      EXPECT_NE(r.text.find("error: --article takes an article number from 1 to 27, as the menu "
                            "counts them, not \"" +
                            std::string(n) + "\""),
                std::string::npos)
          << r.text;
      EXPECT_FALSE(fs::exists(out));
      EXPECT_FALSE(fs::exists(rec));
    }
  }
  const auto r = tool("record -o " + rec);
  EXPECT_EQ(r.code, 2) << r.text;
  EXPECT_NE(r.text.find("error: --keys is required, unless --article N opens an article"),
            std::string::npos)
      << r.text;
}

}  // namespace
}  // namespace vgazine
