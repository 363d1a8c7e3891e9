// The paragraph reflow for authors, and the `wrap` command as an author runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/cp866.hpp"
#include "tools/wrap.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

// Splits at '\n' and drops the line ends. A blank line comes back as an empty string, and text
// after the last '\n' is not returned: "a\n\nb\nc" gives "a", "" and "b". Callers pass text whose
// last line is ended.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  // The search sits in the condition, so the loop stops as soon as no further line end is found.
  // For "ab\nc\n" nl is 2, then at is 3 and nl is 4, then at is 5 and find returns npos.
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(text.substr(at, nl - at));
  }
  return lines;
}

using test::read_file;
using test::write_file;

// Runs wrap_text on small texts and compares the whole output, spaces and line ends included. A
// row that fails does not stop the rows after it, and its name tells which rule broke.
TEST(Wrap, ReflowsProseAndKeepsPreformattedBlocks) {
  struct Case {
    const char* name;
    std::string in;
    // Counted in characters, not bytes: "один два три" is 12 characters but 22 bytes in UTF-8, and
    // it fits a width of 14.
    int width;
    // True spreads spaces until a line fills the width. At 14, the ten letters of "один два три"
    // leave four spaces for two gaps, hence two in each; the paragraph's last line is left ragged.
    bool justify;
    std::string out;
  };
  // One preformatted line keeps its whole paragraph, and a blank line ends that paragraph. A dash
  // inside a sentence may not begin a line: at width 8 "ab cd ef" would fit exactly, but the dash
  // would then start the next line, so "ef" goes down with it. A paragraph laid out already is
  // kept if its lines fill the width: "весь  кадр  40 МГц" and "-   это  много,  и" are both 18
  // characters, so even the dash at the start stays. Once an edit leaves a line short or long, the
  // paragraph is reflowed.
  const Case cases[] = {
      {"prose joins and breaks at the width", "один два\nтри четыре пять шесть\n", 14, false,
       "один два три\nчетыре пять\nшесть\n"},
      {"justified: all lines but the last fill the width", "один два три четыре пять\n", 14, true,
       "один  два  три\nчетыре пять\n"},
      {"CR LF reads as LF", "один\r\nдва\r\n\r\nтри\r\n", 20, false, "один два\n\nтри\n"},
      {"a line without a final line end", "один\nдва", 20, false, "один два\n"},
      {"an indented listing", "    mov ax, 13h\n    int 10h\n", 8, true,
       "    mov ax, 13h\n    int 10h\n"},
      {"a tab-indented line", "\tx := 1;\nслово\n", 8, false, "\tx := 1;\nслово\n"},
      {"a table of box-drawing characters", "┌──┬──┐\n│ a│ b│\n└──┴──┘\n", 4, false,
       "┌──┬──┐\n│ a│ b│\n└──┴──┘\n"},
      {"a box-drawing character inside a line", "a ║ b c d\nвторая\n", 4, false,
       "a ║ b c d\nвторая\n"},
      {"a hanging-indented list is kept whole",
       "Правила:\n- первое  длинное\n  продолжение\n- второе\n", 10, true,
       "Правила:\n- первое  длинное\n  продолжение\n- второе\n"},
      {"a line that begins with the NUL marker", "␀   org 100h\nstart: cld\n", 8, false,
       "␀   org 100h\nstart: cld\n"},
      {"only the preformatted paragraph is kept", "a  b\nc\n\n  x   y\n\nd\ne\n", 20, false,
       "a b c\n\n  x   y\n\nd e\n"},
      {"a blank line of spaces stays as it is", "a\n   \nb\n", 20, false, "a\n   \nb\n"},
      {"dialogue: a dash after a full stop begins a line",
       "Кодер пришёл к врачу.\n- Доктор, я вижу всё в 256 цветах.\n- Это нормально.\n", 64, true,
       "Кодер пришёл к врачу.\n- Доктор, я вижу всё в 256 цветах.\n- Это нормально.\n"},
      {"questions and answers: a speaker's mark after a sentence begins a line",
       "В: Можно ли?\nО: Можно.\nQ: Why?\nA: So.\n", 64, false,
       "В: Можно ли?\nО: Можно.\nQ: Why?\nA: So.\n"},
      {"a dash that goes on a sentence joins it", "Сто шагов\n- это мало.\n", 64, false,
       "Сто шагов - это мало.\n"},
      {"a word with a colon is no speaker's mark", "Итак.\nИтог: да.\n", 64, false,
       "Итак. Итог: да.\n"},
      {"a lone dash never begins a line", "Сегмент - это много\n", 10, false,
       "Сегмент -\nэто много\n"},
      {"a dash goes down with the word before it", "ab cd ef - gh\n", 8, false, "ab cd\nef - gh\n"},
      {"a word longer than the width has a line of its own", "a\nдлинноеслово b\n", 5, true,
       "a\nдлинноеслово\nb\n"},
      {"a stage direction after a sentence begins a line",
       "- Уложится.\n(Бабушка уходит.)\nДальше.\n", 64, false,
       "- Уложится.\n(Бабушка уходит.) Дальше.\n"},
      // A text laid out already, by this tool or by an author's rules of their own, is kept.
      {"justified lines an author laid out: a number kept with its unit, a dash at a start",
       "весь  кадр  40 МГц\n-   это  много,  и\nконец.\n", 18, true,
       "весь  кадр  40 МГц\n-   это  много,  и\nконец.\n"},
      {"a justified line left short by an edit is reflowed", "один  два  три\nчетыре\nпять\n", 14,
       true, "один  два  три\nчетыре пять\n"},
      {"a justified line made long by an edit is reflowed", "один  два три  пять\nшесть\n", 14,
       true, "один  два  три\nпять шесть\n"},
      {"ragged lines whose breaks a reflow would keep", "один два три\nчетыре пять\n", 14, false,
       "один два три\nчетыре пять\n"},
      {"a ragged line the next word still fits on", "один два\nтри четыре\n", 14, false,
       "один два три\nчетыре\n"},
      {"a justified text wrapped without --justify gets single spaces", "один  два  три\nчетыре\n",
       14, false, "один два три\nчетыре\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::wrap_text(c.in, c.width, c.justify), c.out) << c.name;
  }
}

// The shipped articles, justified already, come out of a justified wrap unchanged; ragged, every
// preformatted line comes out as it went in, in order; prose lines keep the width; and a second
// run changes nothing.
TEST(Wrap, ShippedArticlesKeepTheirListingsAndTablesAndWrapOnlyOnce) {
  // The articles are numbered from 0 and their file names have two digits: 7 is read from 07.txt
  // and 26 from 26.txt.
  for (int k = 0; k < 27; ++k) {
    const auto path = fs::path(VGAZINE_SOURCE_DIR) / "issue" / "articles" /
                      (std::string(k < 10 ? "0" : "") + std::to_string(k) + ".txt");
    const std::string source = read_file(path);
    // An empty text would pass the comparisons below without testing anything, so the test stops
    // here instead.
    ASSERT_FALSE(source.empty()) << path;
    EXPECT_EQ(tools::wrap_text(source, 64, true), source) << path << " changed";
    const std::string once = tools::wrap_text(source, 64, false);
    EXPECT_EQ(tools::wrap_text(once, 64, false), once) << path;
    // Starts from the ragged text, so that justifying has real work to do, and asks that a second
    // pass leave the result alone. The result is not compared with the source, whose line breaks
    // may have been chosen by hand.
    EXPECT_EQ(tools::wrap_text(once, 64, true),
              tools::wrap_text(tools::wrap_text(once, 64, true), 64, true))
        << path;
    const auto out = lines_of(once);
    // This position in the output moves only forward through the loop below, which is what checks
    // the order: a kept line has to be found at or after the one before it. Once a line is not
    // found, the position stands at the end and the listing lines after it fail as well, so the
    // first message is the one to read.
    std::size_t at = 0;
    int kept = 0;
    for (const auto& line : lines_of(source)) {
      // The test's own sign of a preformatted line, narrower than the tool's: a tab-indented line,
      // for one, is kept by the tool but not counted here. The empty check comes first because
      // line[0] is read next.
      const bool listing = !line.empty() && (line[0] == ' ' || line.starts_with("␀") ||
                                             line.find("│") != std::string::npos);
      if (!listing) continue;
      ++kept;
      while (at < out.size() && out[at] != line) ++at;
      EXPECT_LT(at, out.size()) << path << ": lost or changed: " << line;
    }
    for (const auto& line : out) {
      // The limit holds for preformatted lines too, and article 17 is allowed one column more.
      // Length is in characters: 64 Cyrillic letters take 128 bytes.
      EXPECT_LE(tools::utf8_length(line), k == 17 ? 65 : 64) << path << ": " << line;
    }
    if (k == 5) {
      // Guards the search above against passing idly: if no line were recognised as a listing,
      // nothing would have been looked for.
      EXPECT_GT(kept, 20) << "article 5 holds two listings";
    }
  }
}

// Every character of a line that code page 866 lacks is found at once, each with the substitute
// usually written for it; substitute_usual writes them.
TEST(Wrap, CharactersOutsideCodePage866AndTheirUsualSubstitutes) {
  // Columns count characters from 1, so the two-byte letters do not shift them: in "«Да — это…»"
  // the dash is the fifth character and the ellipsis the tenth.
  const auto r = tools::utf8_to_cp866("«Да — это…» и € “x” ‘y’");
  struct Miss {
    int column;
    const char* character;
    const char* substitute;
  };
  const Miss want[] = {{1, "«", "\""},  {5, "—", "-"},  {10, "…", "..."},
                       {11, "»", "\""}, {15, "€", ""},  {17, "“", "\""},
                       {19, "”", "\""}, {21, "‘", "'"}, {23, "’", "'"}};
  // Has to be an ASSERT, because the loop below uses the index of r.missing to read want, and a
  // longer list would run past its end.
  ASSERT_EQ(r.missing.size(), std::size(want));
  for (std::size_t i = 0; i < r.missing.size(); ++i) {
    EXPECT_EQ(r.missing[i].column, want[i].column) << i;
    EXPECT_EQ(r.missing[i].character, want[i].character) << i;
    EXPECT_EQ(r.missing[i].substitute, want[i].substitute) << i;
  }
  // The first missing character's column is reported here as well, and one missing character is
  // enough for no bytes to be returned.
  EXPECT_EQ(r.bad_column, 1);
  EXPECT_TRUE(r.bytes.empty());
  int count = 0;
  // Seven replacements: both quotation marks, the dash, the ellipsis, the no-break space, the en
  // dash and the hyphen. The ellipsis counts once though it becomes three dots, and € stays as it
  // is and is not counted.
  EXPECT_EQ(tools::substitute_usual("«Да — это…»\u00A0и € – ‐", count), "\"Да - это...\" и € - -");
  EXPECT_EQ(count, 7);
  EXPECT_EQ(tools::substitute_usual("обычный текст", count), "обычный текст");
  // The count is set afresh by each call, not added to: it was 7 before this one.
  EXPECT_EQ(count, 0);
}

// The place reported is where the bad sequence begins, with line and column counted from 1 and the
// column in characters. In "ok\nпри\x80" three valid letters stand before the stray byte, so it is
// column 4 although it is the seventh byte of its line.
TEST(Wrap, FindsTheFirstByteThatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string text;
    int line, column;  // 0: valid
  };
  const Case cases[] = {
      {"valid, with Cyrillic and box drawing", "при\nвет ║\n", 0, 0},
      {"a stray continuation byte", "ok\nпри\x80", 2, 4},
      {"a truncated sequence at the end", "ok\nab\xD0", 2, 3},
      {"a lead byte before ASCII", "\xC3(x", 1, 1},
      {"an overlong slash", "abc\xC0\xAF", 1, 4},
      {"a UTF-16 surrogate", "x\n\n  \xED\xA0\x80", 3, 3},
      {"code page 866 itself", "\xAF\xE0\xA8", 1, 1},
  };
  for (const auto& c : cases) {
    const auto at = tools::find_invalid_utf8(c.text);
    // For a valid text there is no position to look at, so the row ends here, before the
    // dereferences below.
    if (c.line == 0) {
      EXPECT_FALSE(at) << c.name;
      continue;
    }
    ASSERT_TRUE(at) << c.name;
    EXPECT_EQ(at->line, c.line) << c.name;
    EXPECT_EQ(at->column, c.column) << c.name;
  }
}

using test::run_tool;

// Runs the command as a separate process on files in a folder of its own, then looks at what the
// runs left on disk. The rows share that folder and their order matters.
TEST(WrapCommand, ReadsStandardInputRewritesInPlaceAndRefusesWhatItCannotRead) {
  const auto dir = test::fresh_folder("wrap");
  const auto file = dir / "article.txt";
  const auto link = dir / "link.txt";
  write_file(file, "один\r\nдва\r\n");
  // Set to a particular mode so that the check after the runs can tell whether rewriting in place
  // kept it.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The target is relative and is resolved from the link's own folder, so it names the article.txt
  // beside it.
  fs::create_symlink("article.txt", link);
  write_file(dir / "latin1.txt", "ok\n\n  caf\xE9\n");
  const auto shipped = dir / "11.txt";
  // A copy, because the command is given this file to rewrite in place and must not touch the
  // source tree.
  fs::copy_file(fs::path(VGAZINE_SOURCE_DIR) / "issue" / "articles" / "11.txt", shipped);
  ::mkfifo((dir / "fifo").c_str(), 0600);
  write_file(dir / "huge.txt", "");
  // One byte past the bound: 16 << 20 is 16777216, and the file has 16777217, the two numbers the
  // error message is expected to name.
  fs::resize_file(dir / "huge.txt", (16u << 20) + 1);

  struct Case {
    const char* name;
    std::string args;
    std::string input;
    int code;
    std::string out;  // all of stdout
    // Needs only to occur somewhere in stderr, whereas stdout must match exactly.
    std::string err;  // in stderr
  };
  // The second in-place row depends on the first: that one joined article.txt through the link, so
  // this one finds nothing to change. The exit code is 1 for text that is not UTF-8 and 2 for
  // arguments or files the command refuses. Characters outside code page 866 are reported but
  // leave it 0, and the text is still written.
  const Case cases[] = {
      {"standard input", "wrap --width 10 -", "один два три\n", 0, "один два\nтри\n", ""},
      {"in place through a link", "wrap --in-place " + link.string(), "", 0,
       "wrote " + link.string() + "\n", ""},
      {"in place again", "wrap -i " + file.string(), "", 0, file.string() + ": unchanged\n", ""},
      {"a shipped article, justified again", "wrap --justify -i " + shipped.string(), "", 0,
       shipped.string() + ": unchanged\n", ""},
      {"--in-place with standard input", "wrap -i -", "a\n", 2, "",
       "error: --in-place rewrites a file; it cannot be used with \"-\""},
      {"invalid UTF-8 from a file", "wrap " + (dir / "latin1.txt").string(), "", 1, "",
       "error: " + (dir / "latin1.txt").string() + ", line 3, column 6: not UTF-8"},
      {"invalid UTF-8 from standard input", "wrap -", "\xFF", 1, "",
       "error: standard input, line 1, column 1: not UTF-8"},
      {"a missing file", "wrap " + (dir / "none.txt").string(), "", 2, "", "none.txt: cannot read"},
      {"characters code page 866 lacks, each named", "wrap -", "a — b…\n", 0, "a — b…\n",
       "standard input, line 1, column 6: \"…\" is not in code page 866; write ... instead"},
      {"--substitute writes the usual substitutes", "wrap --substitute -", "«a — b…»\n", 0,
       "\"a - b...\"\n", "standard input: 4 characters replaced by the usual substitutes"},
      {"a folder", "wrap " + dir.string(), "", 2, "", ": is a folder, not a file"},
      // Before, a FIFO blocked the command for ever and a device was read without end.
      {"a FIFO", "wrap " + (dir / "fifo").string(), "", 2, "",
       "fifo: is a FIFO (named pipe), not a regular file; not read"},
      {"a device", "wrap /dev/zero", "", 2, "", "/dev/zero: is a device, not a regular file"},
      {"a text past the bound", "wrap " + (dir / "huge.txt").string(), "", 2, "",
       "huge.txt: more than 16777216 bytes (16777217)"},
  };
  for (const auto& c : cases) {
    const test::Run o = run_tool(c.args, c.input);
    // A wrong exit code prints both streams, since the command's own message usually tells why.
    EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.out << o.err;
    EXPECT_EQ(o.out, c.out) << c.name;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.name << "\n" << o.err;
  }
  EXPECT_EQ(read_file(file), "один два\n");
  // The rewrite has to reach the file behind the link; replacing the link itself would leave a
  // regular file here and article.txt unchanged.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(read_file(dir / "latin1.txt"), "ok\n\n  caf\xE9\n");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  // The six are article.txt, link.txt, latin1.txt, 11.txt, fifo and huge.txt. A link counts as an
  // entry of its own.
  EXPECT_EQ(entries, 6u) << "no temporary file is left behind";
  fs::remove_all(dir);
}

// Puts prose, an indented listing and a table into one text, to see that justifying the first
// leaves the other two alone, and then wraps the prose again without justifying.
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
  // Counts on the output ending with a line end: stepping past the last one brings the position to
  // out.size() and ends the loop.
  for (std::size_t at = 0; at < out.size();) {
    const auto nl = out.find('\n', at);
    lines.push_back(out.substr(at, nl - at));
    at = nl + 1;
  }
  // The index of the first blank line is also the number of lines in the justified paragraph. If
  // there is none, it equals lines.size() and the size check below fails before anything is
  // indexed.
  const auto blank =
      static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "") - lines.begin());
  ASSERT_GE(blank, 2u);
  // Seven lines follow the paragraph: a blank, two of listing, a blank and three of table.
  ASSERT_EQ(lines.size(), blank + 7);
  // Stops before the paragraph's last line, which is not stretched and is checked on its own
  // below.
  for (std::size_t i = 0; i + 1 < blank; ++i) EXPECT_EQ(tools::utf8_length(lines[i]), 64) << i;
  EXPECT_LT(tools::utf8_length(lines[blank - 1]), 64);
  EXPECT_EQ(lines[blank - 1].back(), '.');
  EXPECT_EQ(lines[blank + 1], "    mov ax, 0013h   ; indented: kept as it is");
  EXPECT_EQ(lines[blank + 2], "    int 10h");
  EXPECT_EQ(lines[blank + 4], "┌────┬────┐");
  EXPECT_EQ(lines[blank + 6], "└────┴────┘");
  // Ragged: single spaces between words, no line past the width.
  const std::string ragged = tools::wrap_text(text.substr(0, text.find("\n")), 30, false);
  EXPECT_EQ(ragged.find("  "), std::string::npos);
  // No word of the paragraph is longer than 30 characters, so the exception for overlong words
  // does not come into play and the limit holds for the lines checked here.
  for (std::size_t at = 0, nl; (nl = ragged.find('\n', at)) != std::string::npos; at = nl + 1) {
    EXPECT_LE(tools::utf8_length(ragged.substr(at, nl - at)), 30);
  }
}

}  // namespace
}  // namespace vgazine
