// Article text out: the page's line breaks, and the round trip with the issue's sources.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/embedded_issue.hpp"
#include "tests/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/commands.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/issue.hpp"
#include "tools/text_out.hpp"
#include "tools/wrap.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

// Goes by the string's size, so NUL bytes inside it are kept, and code page bytes above 0x7F come
// out as 128 to 255.
std::vector<std::uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

// A line end closes a line and does not open another: "a\n\nb\n" gives a, an empty line and b,
// with no empty line after b.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

using test::read_file;

TEST(TextOut, BreaksLinesAsThePageDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // Bytes that hold a NUL are given with their length, since a string made from a bare literal
  // stops at the first NUL. In "\r\nab\0xcd\r\n" the escape is \0 alone, then come the letters x,
  // c and d: ten bytes, of which x is the one dropped after the break. The control byte case
  // splits its literal because \x01b would be read as a single hex escape.
  const Case cases[] = {
      {"CR LF ends a line", std::string("\r\nab\r\ncd\r\n"), "\nab\ncd\n"},
      {"no final line end", std::string("\r\nab\r\ncd"), "\nab\ncd\n"},
      {"closing NUL after a line end adds nothing", std::string("\r\nab\r\n\0", 7), "\nab\n"},
      {"closing NUL after a character ends the line", std::string("\r\nab\0", 5), "\nab\n"},
      {"NUL inside a line breaks it and drops the next byte", std::string("\r\nab\0xcd\r\n", 10),
       "\nab\ncd\n"},
      {"NUL at a line start after an empty line", std::string("\r\n\r\n\0   x\r\n", 11),
       "\n\n\n  x\n"},
      {"two NULs inside: one line end, the second eaten", std::string("\r\nab\0\0cd\r\n", 10),
       "\nab\ncd\n"},
      {"control bytes show as blank cells",
       std::string("\r\na\x01"
                   "b\r\n"),
       "\na b\n"},
      {"code page 866", std::string("\r\n\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\r\n"), "\nПривет Ё\n"},
      {"box drawing", std::string("\r\n\xC9\xCD\xBB\r\n"), "\n╔═╗\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::article_as_text(bytes_of(c.bytes)), c.text) << c.name;
  }
}

// The text of the shipped issue is its sources with the builder's filler lines (and filler
// space) added and each NUL mark turned into the break the page shows.
TEST(TextOut, RoundTripsWithTheIssueSources) {
  const fs::path dir = fs::path(VGAZINE_SOURCE_DIR) / "issue";
  const content::Image image(content::embedded_issue());
  const auto manifest = tools::parse_manifest(read_file(dir / "manifest.txt"), "manifest.txt");
  int nul_marks = 0, fillers = 0;
  for (int k = 0; k < content::kArticleCount; ++k) {
    SCOPED_TRACE("article " + std::to_string(k));
    char name[8];
    // Article 5 is read from 05.txt; the name is also what build_article is given for the source.
    std::snprintf(name, sizeof name, "%02d.txt", k);
    const auto source = lines_of(read_file(dir / "articles" / name));
    const auto ending = manifest.articles[static_cast<std::size_t>(k)].ending;
    // The builder is run again on the source to learn how many filler lines it adds and whether it
    // adds the filler space; the shipped text is then checked against those figures.
    const auto build = tools::build_article(k, source, ending, name).build;
    ASSERT_TRUE(build);

    // The lines the page should show before any filler. A source line made of ab, the marker and
    // xcd becomes two lines, ab and cd.
    std::vector<std::string> want;
    for (const auto& line : source) {
      const auto at = line.find(tools::kNulMarker);
      if (at == std::string::npos) {
        want.push_back(line);
        continue;
      }
      ++nul_marks;
      want.push_back(line.substr(0, at));
      // The marker needs at least one byte after it on the line, or substr throws. The skip is one
      // byte of the source string, so the character there has to be a single-byte one.
      want.push_back(line.substr(at + tools::kNulMarker.size() + 1));  // one byte eaten
    }
    auto got = lines_of(tools::article_as_text(tools::article_bytes(image, k)));
    // Filler lines stand at the end, or before the final line of an article with no final line
    // end; the filler space ends the last line with room for it.
    const bool final_line_end = ending == tools::Ending::crlf || ending == tools::Ending::crlf_nul;
    // With 30 lines and 4 fillers, the fillers start at index 26 when the article has a final line
    // end, and at 25 when it has none, which leaves index 29 for the last line of text.
    const auto filler_at =
        static_cast<std::ptrdiff_t>(got.size()) - (final_line_end ? 0 : 1) - build->filler_lines;
    // A negative start would make the indexing and the erase below run outside the vector, so the
    // test stops here instead.
    ASSERT_GE(filler_at, 0);
    for (int i = 0; i < build->filler_lines; ++i) EXPECT_EQ(got[filler_at + i], "");
    // With the fillers gone, line i of got and line i of want are the same line of the article.
    got.erase(got.begin() + filler_at, got.begin() + filler_at + build->filler_lines);
    fillers += build->filler_lines;
    ASSERT_EQ(got.size(), want.size());
    int spaces = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // The one difference allowed is a single space added at the end of a line. The count after
      // the loop then requires exactly one such line when the builder reports a filler space, and
      // none otherwise.
      if (got[i] != want[i]) {
        ++spaces;
        EXPECT_EQ(got[i], want[i] + " ") << "line " << i + 1;
      }
    }
    EXPECT_EQ(spaces, build->filler_space ? 1 : 0);
  }
  EXPECT_EQ(nul_marks, 2);  // the two of article 5
  // Shows that the filler checks had something to check: with no fillers in any article they would
  // pass without testing anything.
  EXPECT_GT(fillers, 0);
}

TEST(TextOut, HeadingsReadTheLabelsInTheirScript) {
  const content::Image shipped(content::embedded_issue());
  struct Case {
    // An index from 0, so Case{3, ...} expects a heading with the number 4.
    int article;
    std::string heading;
  };
  // Numbered as the menu counts them, from 1.
  for (const Case& c : {Case{0, "== 1 ОТ РЕДАКЦИИ =="}, Case{3, "== 4 РЕЖИМ 13H =="},
                        Case{9, "== 10 КОДИРОВКА 866 =="}, Case{15, "== 16 ПАМЯТЬ DOS =="},
                        Case{23, "== 24 СЕТИ И BBS =="}, Case{26, "== 27 В СЛЕДУЮЩЕМ =="}}) {
    EXPECT_EQ(tools::article_heading(shipped, c.article), c.heading + "\n");
  }
  // Labels that are not text in the image's font leave the number alone.
  EXPECT_EQ(tools::article_heading(testing::make_valid_image(), 4), "== 5 ==\n");
}

TEST(TextOut, PlainJoinsProseAndKeepsListings) {
  struct Case {
    const char* name;
    std::string text;
    // Expected from plain_text with false as its second argument; the next field is expected with
    // true, where listings and tables are left out.
    std::string plain;
    std::string prose;
  };
  // A table runs to the next blank line: in the table case the third line has no box drawing but
  // stands right under the frame, so it keeps its doubled space and --prose drops it too. The line
  // after the blank is prose again and its spaces are reduced to one.
  const Case cases[] = {
      {"justified lines become one line of single spaces",
       "\nНа  каждой  пати  находится\nчеловек,   который\nсмотрит.\n",
       "На каждой пати находится человек, который смотрит.\n",
       "На каждой пати находится человек, который смотрит.\n"},
      {"paragraphs keep one blank line between them; none before or after",
       "\n\nодин  два\nтри\n\n\n\nчетыре\n\n\n", "один два три\n\nчетыре\n",
       "один два три\n\nчетыре\n"},
      {"a line that begins with a dash stays a line", "Он сказал:\n- Да,  конечно.\n- Нет.\n",
       "Он сказал:\n- Да, конечно.\n- Нет.\n", "Он сказал:\n- Да, конечно.\n- Нет.\n"},
      {"a dash inside a line is a word", "Демо  -  это\nпросто.\n", "Демо - это просто.\n",
       "Демо - это просто.\n"},
      {"a listing stays as it is; --prose leaves it out",
       "Код:\n\n  mov  ax,13h\n  int  10h\n\nКонец  текста.\n",
       "Код:\n\n  mov  ax,13h\n  int  10h\n\nКонец текста.\n", "Код:\n\nКонец текста.\n"},
      {"a table stays as it is, all its lines; --prose leaves it out",
       "┌──┬──┐\n│ a  │ b │\nтекст  под\n\nа  б\n", "┌──┬──┐\n│ a  │ b │\nтекст  под\n\nа б\n",
       "а б\n"},
      {"a text of listings only", "  x  =  1\n", "  x  =  1\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::plain_text(c.text, false), c.plain) << c.name;
    EXPECT_EQ(tools::plain_text(c.text, true), c.prose) << c.name;
  }
}

// On the shipped issue: no prose line keeps the page's doubled spaces, every word of the page is
// still there, and --prose holds no listing or table.
TEST(TextOut, PlainShippedIssueKeepsEveryWord) {
  const content::Image shipped(content::embedded_issue());
  for (int k = 0; k < content::kArticleCount; ++k) {
    const auto page = tools::article_as_text(tools::article_bytes(shipped, k));
    const auto plain = tools::plain_text(page, false);
    // Splits on any white space, so the comparison overlooks changed line breaks and spacing but
    // catches a word lost, added or moved.
    auto words = [](const std::string& t) {
      std::istringstream in(t);
      std::vector<std::string> w;
      for (std::string x; in >> x;) w.push_back(x);
      return w;
    };
    EXPECT_EQ(words(plain), words(page)) << "article " << k;
    // The prose form is used here because listings and tables keep their doubled spaces in the
    // plain form.
    for (const auto& line : lines_of(tools::plain_text(page, true))) {
      EXPECT_EQ(line.find("  "), std::string::npos) << "article " << k << ": " << line;
      EXPECT_FALSE(tools::is_preformatted_line(line)) << "article " << k << ": " << line;
    }
  }
}

TEST(TextOut, CommandWritesOneArticleOrAll) {
  const auto dir = test::fresh_folder("text");
  auto synthetic = testing::make_valid_image();
  // Nineteen bytes with the NUL counted. The NUL stands at a line start, so it makes an empty line
  // and takes the space before "second" with it.
  const std::string body("\r\nfirst\r\n\0 second\r\n", 19);
  auto text = testing::article_text(7, {});
  // Only the start of the article is overwritten and the rest stays as article_text made it, so
  // the check on the literal text below looks at the first 15 characters alone.
  std::copy(body.begin(), body.end(), text.begin());
  testing::put_article(synthetic, 7, text);
  tools::write_binary((dir / "s.img").string(), synthetic.bytes());

  std::string log;
  // The arguments reach the shell unquoted, so the paths in them must hold no spaces or shell
  // characters. Each call replaces log, and a failure message or a search of log refers to the
  // latest run.
  auto run = [&](const std::string& args) {
    const test::Run r = test::run_tool("text " + args, "", test::Streams::together);
    log = r.out;
    return r.code;
  };
  ASSERT_EQ(
      run("--image " + (dir / "s.img").string() + " --article 8 -o " + (dir / "7.txt").string()), 0)
      << log;
  const auto seven = read_file(dir / "7.txt");
  EXPECT_EQ(seven.substr(0, 15), "\nfirst\n\nsecond\n");
  EXPECT_EQ(seven, tools::article_as_text(tools::article_bytes(synthetic, 7)));
  // --article counts as the menu does: 8 is the eighth article, index 7.
  EXPECT_NE(log.find("wrote " + (dir / "7.txt").string() + ": article 8, "), std::string::npos)
      << log;

  // With no --image the output is expected to match the embedded issue: each heading followed at
  // once by its article, with nothing between articles.
  ASSERT_EQ(run("-o " + (dir / "all.txt").string()), 0) << log;
  const content::Image shipped(content::embedded_issue());
  std::string all;
  for (int k = 0; k < content::kArticleCount; ++k)
    all += tools::article_heading(shipped, k) +
           tools::article_as_text(tools::article_bytes(shipped, k));
  EXPECT_EQ(read_file(dir / "all.txt"), all);

  // --plain and --prose: one article's paragraph on one line; every article set apart.
  ASSERT_EQ(run("--article 6 --plain -o " + (dir / "5.txt").string()), 0);
  EXPECT_EQ(read_file(dir / "5.txt"),
            tools::plain_text(tools::article_as_text(tools::article_bytes(shipped, 5)), false));
  ASSERT_EQ(run("--prose -o " + (dir / "prose.txt").string()), 0);
  std::string prose;
  for (int k = 0; k < content::kArticleCount; ++k) {
    // Unlike the page text above, the prose output has an empty line before each heading except
    // the first.
    prose += (k ? "\n" : "") + tools::article_heading(shipped, k) +
             tools::plain_text(tools::article_as_text(tools::article_bytes(shipped, k)), true);
  }
  EXPECT_EQ(read_file(dir / "prose.txt"), prose);

  EXPECT_EQ(run("--article 27 -o " + (dir / "27.txt").string()), 0) << log;
  EXPECT_NE(log.find(": article 27 (В СЛЕДУЮЩЕМ), "), std::string::npos) << log;
  EXPECT_EQ(read_file(dir / "27.txt"),
            tools::article_as_text(tools::article_bytes(shipped, content::kArticleCount - 1)));
  // The numbers 28 and 0 lie just outside the accepted range, 1 to 27; 27 itself is the last
  // article, index kArticleCount - 1.
  EXPECT_EQ(run("--article 28"), 2);
  EXPECT_EQ(run("--article 0"), 2);
  EXPECT_EQ(run("--image " + (dir / "missing.img").string()), 2);
  EXPECT_NE(log.find("missing.img: cannot read"), std::string::npos);
  EXPECT_EQ(run("-o " + (dir / "no-such-dir" / "x.txt").string()), 2);
  // An ASSERT that fails earlier returns before this line; the folder then goes with the process's
  // scratch folder.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vgazine
