// Finding the printed programs in the article sources.
#include "tools/listings.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "content/layout.hpp"
#include "tools/cp866.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;

namespace {

// The LF is dropped and a final one starts no further line, so "a\nb\n" gives two lines. Empty
// lines are kept: entry k is source line k + 1, which both callers count on.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Tests ASCII ranges, so the locale plays no part and the bytes of a UTF-8 letter fail.
bool valid_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// A whole non-negative decimal number, nothing else.
std::optional<long> number(const std::string& word) {
  // Nine digits at most: 999999999 fits a long and an int of 32 bits, so std::stol cannot overflow
  // here, nor can the casts to int in parse_listings.
  if (word.empty() || word.size() > 9 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(word);
}

// Built by insert, not by "0" + std::to_string(k): GCC 12 at -O2 warns of an overlap in that
// operator+ (-Wrestrict) that cannot happen.
std::string two_digits(int k) {
  // 7 becomes "07" and 12 stays "12", as the article files are named.
  std::string s = std::to_string(k);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

// Reads line by line; a piece belongs to the program declared last before it.
std::vector<ListingProgram> parse_listings(const std::string& text, const std::string& file_name) {
  std::vector<ListingProgram> programs;
  std::set<std::string> names;
  int line_number = 0;
  // Whether a program has pieces is known only once the next one starts or the text ends, so this
  // runs at both points. It names the line that declared the program, not the current one.
  auto check_last = [&] {
    if (!programs.empty() && programs.back().pieces.empty())
      throw std::runtime_error(file_name + ", line " + std::to_string(programs.back().line) +
                               ": program " + programs.back().name + " has no piece");
  };
  for (const std::string& raw : split_lines(text)) {
    // Counted before empty lines and comments are skipped, so messages give the true line of the
    // file.
    ++line_number;
    auto fail = [&](const std::string& what) {
      throw std::runtime_error(file_name + ", line " + std::to_string(line_number) + ": " + what);
    };
    std::istringstream in(raw);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // A '#' opens a comment only as the first character of the first word: "piece 3 10 20 # x" has
    // six words and is refused.
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "program") {
      if (words.size() != 2 && !(words.size() == 4 && words[2] == "size"))
        fail("expected \"program NAME\" or \"program NAME size BYTES\"");
      if (!valid_name(words[1]))
        fail("program name \"" + words[1] + "\": use letters, digits, '_', '-' and '.'");
      if (!names.insert(words[1]).second) fail("program " + words[1] + " given twice");
      // Must come before the new program is appended, as it looks at the last one in the list.
      check_last();
      ListingProgram p;
      p.name = words[1];
      p.line = line_number;
      if (words.size() == 4) {
        const auto bytes = number(words[3]);
        if (!bytes || *bytes == 0) fail("size \"" + words[3] + "\": a whole number of bytes");
        p.size = static_cast<std::size_t>(*bytes);
      }
      programs.push_back(p);
    } else if (words[0] == "piece") {
      if (programs.empty()) fail("a piece before any program");
      if (words.size() != 4) fail("expected \"piece ARTICLE FIRST LAST\"");
      const auto article = number(words[1]), first = number(words[2]), last = number(words[3]);
      // number() gives no negative value, so only the upper bound needs a test.
      if (!article || *article >= content::kArticleCount) fail("article 0..26 expected");
      if (!first || !last || *first < 1 || *last < *first)
        fail("lines FIRST..LAST expected, 1 <= FIRST <= LAST");
      programs.back().pieces.push_back(
          {static_cast<int>(*article), static_cast<int>(*first), static_cast<int>(*last)});
    } else {
      fail("expected \"program\" or \"piece\", found \"" + words[0] + "\"");
    }
  }
  check_last();
  return programs;
}

ProgramSource program_source(const ListingProgram& program, const fs::path& articles_dir) {
  ProgramSource out;
  for (const ListingPiece& piece : program.pieces) {
    const fs::path path = articles_dir / (two_digits(piece.article) + ".txt");
    std::ifstream in(path, std::ios::binary);
    if (!in)
      throw std::runtime_error(path.string() + ": cannot read (program " + program.name + ")");
    std::ostringstream s;
    s << in.rdbuf();
    const auto lines = split_lines(s.str());
    // Testing the last line is enough, as parse_listings lets through only 1 <= first <= last.
    if (static_cast<std::size_t>(piece.last) > lines.size())
      throw std::runtime_error(path.string() + " has " + std::to_string(lines.size()) +
                               " lines; program " + program.name + " asks for " +
                               std::to_string(piece.first) + ".." + std::to_string(piece.last));
    for (int n = piece.first; n <= piece.last; ++n) {
      std::string line = lines[static_cast<std::size_t>(n - 1)];
      // Listings are indented; a piece that takes in prose, or starts or ends on an empty
      // line, has lost its place in a text that was edited.
      const bool listing = line.rfind("    ", 0) == 0 || line.rfind(kNulMarker, 0) == 0;
      // An empty line passes only between the two ends; a piece of one line has no inner line.
      const bool inner = n != piece.first && n != piece.last;
      if (!listing && !(inner && line.empty()))
        throw std::runtime_error(path.string() + ", line " + std::to_string(n) +
                                 ": not a listing line, yet inside piece " +
                                 std::to_string(piece.first) + ".." + std::to_string(piece.last) +
                                 " of program " + program.name);
      // Done after the listing test, because a mark at the start may be all that makes the line a
      // listing line.
      for (auto at = line.find(kNulMarker); at != std::string::npos; at = line.find(kNulMarker))
        line.erase(at, kNulMarker.size());
      const Cp866Result enc = utf8_to_cp866(line);
      if (enc.bad_column)
        throw std::runtime_error(path.string() + ", line " + std::to_string(n) + ", column " +
                                 std::to_string(*enc.bad_column) + ": \"" + enc.bad_character +
                                 "\" is not in code page 866");
      out.text.append(enc.bytes.begin(), enc.bytes.end());
      out.text += '\n';
      out.origin.push_back({piece.article, n, n});
    }
  }
  return out;
}

}  // namespace vgazine::tools
