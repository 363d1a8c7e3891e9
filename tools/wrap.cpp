// Paragraph reflow.
#include "tools/wrap.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "tools/cp866.hpp"

namespace vgazine::tools {
namespace {

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t") == line.npos;
}

// Box drawing, block elements and geometric shapes, U+2500..U+25BF, begin with E2 94..E2 96.
bool has_box_drawing(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) == 0xE2) {
      const auto next = static_cast<unsigned char>(line[i + 1]);
      if (next >= 0x94 && next <= 0x96) return true;
    }
  }
  return false;
}

bool is_preformatted(std::string_view line) {
  return line[0] == ' ' || line[0] == '\t' || line.starts_with(kNulMarker) || has_box_drawing(line);
}

bool is_dash(std::string_view word) {
  return word == "-" || word == "\u2013" || word == "\u2014";
}

bool ends_sentence(std::string_view line) {
  while (line.ends_with(' ')) line.remove_suffix(1);
  for (const std::string_view end : {".", "!", "?", ":", ";", "\"", ")", "\u00BB", "\u2026"}) {
    if (line.ends_with(end)) return true;
  }
  return false;
}

// After a line that ends a sentence, a line that begins with a dash (dialogue, a dash list),
// with a parenthesis (a stage direction) or with a speaker's mark of one or two letters and a
// colon ("В:", "О:") begins a new line of the text. A dash after a word that goes on is a line
// break an author left in a sentence.
bool begins_new_line(std::string_view previous, std::string_view line) {
  if (!ends_sentence(previous)) return false;
  if (line.starts_with('(')) return true;
  const std::string_view first = line.substr(0, line.find(' '));
  if (is_dash(first)) return true;
  if (!first.ends_with(':')) return false;
  const std::string mark(first.substr(0, first.size() - 1));
  const int letters = utf8_length(mark);
  return letters >= 1 && letters <= 2 && std::none_of(mark.begin(), mark.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u < 0x80 && !std::isalpha(u);
         });
}

struct Word {
  std::string text;
  int length = 0;
  bool keep_with_previous = false;  // a lone dash: never the first word of a line
};

std::vector<Word> words_of(const std::vector<std::string_view>& lines) {
  std::vector<Word> words;
  for (const auto line : lines) {
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) {
      const bool dash = is_dash(w) && !words.empty();
      const int length = utf8_length(w);
      words.push_back({std::move(w), length, dash});
    }
  }
  return words;
}

// Lays the words out in rows of at most `width` characters (a longer word has a row of its
// own); a dash goes down to the next row together with the word before it.
std::vector<std::vector<Word>> rows_of(const std::vector<Word>& words, int width) {
  std::vector<std::vector<Word>> rows(1);
  int used = 0;
  for (const auto& w : words) {
    auto& row = rows.back();
    if (!row.empty() && used + 1 + w.length > width) {
      std::vector<Word> next;
      if (w.keep_with_previous && row.size() > 1) {
        next.push_back(row.back());
        row.pop_back();
      }
      rows.push_back(std::move(next));
      used = rows.back().empty() ? 0 : rows.back().front().length;
    }
    used += (rows.back().empty() ? 0 : 1) + w.length;
    rows.back().push_back(w);
  }
  return rows;
}

void reflow(const std::vector<std::string_view>& lines, int width, bool justify, std::string& out) {
  const auto rows = rows_of(words_of(lines), width);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& ws = rows[i];
    const bool last = i + 1 == rows.size();
    int letters = 0;
    for (const auto& w : ws) letters += w.length;
    const int gaps = static_cast<int>(ws.size()) - 1;
    const int room = width - letters;
    for (int j = 0; j <= gaps; ++j) {
      out += ws[static_cast<std::size_t>(j)].text;
      if (j == gaps) break;
      int spaces = 1;
      if (justify && !last && room > gaps) spaces = room / gaps + (j < room % gaps ? 1 : 0);
      out.append(static_cast<std::size_t>(spaces), ' ');
    }
    out += "\n";
  }
}

int first_word_length(std::string_view line) {
  return utf8_length(line.substr(0, line.find(' ')));
}

// Whether `run` is laid out already, as a reflow would leave it or as an author (or another
// tool) left it with rules of their own (a number kept with its unit, a line that begins with a
// dash): no line wider than `width` but a single word, no line that the next one's first word
// would still fit on, and with `justify` every line but the last exactly `width` wide; without,
// single spaces. Such a run is kept as it is, so that wrapping a wrapped text changes nothing.
bool laid_out(const std::vector<std::string_view>& run, int width, bool justify) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const std::string_view line = run[i];
    const bool one_word = line.find(' ') == line.npos;
    const int length = utf8_length(line);
    if (line.ends_with(' ') || (length > width && !one_word)) return false;
    if (!justify && line.find("  ") != line.npos) return false;
    if (i + 1 == run.size()) break;
    if (justify && !one_word && length != width) return false;
    if (length + 1 + first_word_length(run[i + 1]) <= width) return false;
  }
  return true;
}

void keep_or_reflow(const std::vector<std::string_view>& run, int width, bool justify,
                    std::string& out) {
  if (laid_out(run, width, justify)) {
    for (const auto line : run) (out += line) += "\n";
  } else {
    reflow(run, width, justify, out);
  }
}

// One paragraph: kept whole when preformatted, otherwise reflowed in runs that each begin at
// the paragraph's start or at a line that begins a new line of the text; a run laid out
// already is kept.
void flush(std::vector<std::string_view>& paragraph, int width, bool justify, std::string& out) {
  if (paragraph.empty()) return;
  bool keep = false;
  for (const auto line : paragraph) keep = keep || is_preformatted(line);
  if (keep) {
    for (const auto line : paragraph) (out += line) += "\n";
  } else {
    std::vector<std::string_view> run;
    for (const auto line : paragraph) {
      if (!run.empty() && begins_new_line(run.back(), line)) {
        keep_or_reflow(run, width, justify, out);
        run.clear();
      }
      run.push_back(line);
    }
    keep_or_reflow(run, width, justify, out);
  }
  paragraph.clear();
}

}  // namespace

std::optional<TextPosition> find_invalid_utf8(std::string_view text) {
  const auto bad = invalid_utf8_offset(text);
  if (!bad) return std::nullopt;
  const std::string_view before = text.substr(0, *bad);
  const std::size_t line_start = before.rfind('\n') == before.npos ? 0 : before.rfind('\n') + 1;
  TextPosition at;
  at.line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
  at.column = 1 + utf8_length(before.substr(line_start));
  return at;
}

std::string wrap_text(std::string_view text, int width, bool justify) {
  std::string out;
  std::vector<std::string_view> paragraph;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == text.npos ? text.size() : nl + 1);
    if (nl != text.npos && line.ends_with('\r')) line.remove_suffix(1);
    if (is_blank(line)) {
      flush(paragraph, width, justify, out);
      (out += line) += "\n";
    } else {
      paragraph.push_back(line);
    }
  }
  flush(paragraph, width, justify, out);
  return out;
}

bool is_preformatted_line(std::string_view line) {
  return !line.empty() && is_preformatted(line);
}

}  // namespace vgazine::tools
