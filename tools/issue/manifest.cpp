// The manifest: each article's ending and label, and the long lines the editors intend.
#include "tools/issue/manifest.hpp"

#include <sstream>
#include <stdexcept>

#include "tools/cp866.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/label.hpp"

namespace vgazine::tools {
using content::kArticleCount;

// Reads and writes the manifest text and applies its long-line allowances to findings.
// parse_manifest takes the lines in any order and throws at the first bad one, while a missing
// article shows only after the last line. format_manifest writes the same syntax back, and both
// directions take the words for endings from ending_name. reserved_name_bytes packs the two file
// names and also serves the parser as their validity check.
const char* ending_name(Ending e) {
  switch (e) {
    case Ending::none:
      return "none";
    case Ending::nul:
      return "nul";
    case Ending::crlf:
      return "crlf";
    case Ending::crlf_nul:
      return "crlf-nul";
  }
  return "?";
}

std::optional<Ending> parse_ending(const std::string& name) {
  // An ending left out of this list would be written by format_manifest but refused when read
  // back.
  for (Ending e : {Ending::none, Ending::nul, Ending::crlf, Ending::crlf_nul}) {
    if (name == ending_name(e)) return e;
  }
  return std::nullopt;
}

Manifest parse_manifest(const std::string& text, const std::string& file_name) {
  Manifest m;
  std::array<bool, kArticleCount> seen{};
  int number = 0;
  for (const std::string& line : split_lines(text)) {
    ++number;
    // The code after each check relies on this throwing; number is captured by reference and so
    // names the current line.
    auto fail = [&](const std::string& what) {
      throw std::runtime_error(file_name + ", line " + std::to_string(number) + ": " + what);
    };
    // A comment needs its '#' in the first column; after leading spaces it would be read as a
    // keyword and fail.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    // This form comes first because a name, not a number, follows the keyword. The prefix test
    // also lets "namesX" in, which the comparison with the whole word then refuses.
    if (line.rfind("names", 0) == 0) {
      ReservedNames names;
      std::string more;
      in >> word >> names[0] >> names[1];
      if (word != "names" || in.fail() || (in >> more) || !reserved_name_bytes(names)) {
        fail(
            "expected \"names NAME1 NAME2\": two file names of printable ASCII, 13 characters "
            "at most together");
      }
      if (m.names) fail("names given twice");
      m.names = names;
      continue;
    }
    int k = -1;
    in >> word >> k;
    if (in.fail() || k < 0 || k >= kArticleCount)
      fail("expected \"article N ...\" or \"allow N ...\" with N 0..26");
    if (word == "article") {
      std::string ending;
      in >> ending;
      const auto e = parse_ending(ending);
      if (!e) fail("unknown ending \"" + ending + "\" (none, nul, crlf, crlf-nul)");
      std::string label;
      // The label is the rest of the line, so it may contain spaces: "article 3 crlf MY TEXT"
      // gives "MY TEXT".
      std::getline(in >> std::ws, label);
      if (label.empty()) fail("article " + std::to_string(k) + " has no label");
      for (std::size_t i = 0; i < label.size(); ++i) {
        // Without the cast, bytes of UTF-8 letters could be negative where char is signed and
        // would pass for control characters.
        const auto c = static_cast<unsigned char>(label[i]);
        if (c < 0x20 || c == 0x7F) {
          fail("label \"" + label + "\", byte " + std::to_string(i + 1) + ": " +
               (c == '\t' ? std::string("a tab") : "control character " + std::to_string(c)) +
               ", which a label cannot show; use spaces");
        }
      }
      // The limit counts characters, not bytes: 16 Cyrillic letters take 32 bytes in UTF-8 and
      // still fit.
      if (utf8_length(label) > kLabelCells) fail("label \"" + label + "\" over 16 characters");
      if (seen[static_cast<std::size_t>(k)]) fail("article " + std::to_string(k) + " given twice");
      seen[static_cast<std::size_t>(k)] = true;
      m.articles[static_cast<std::size_t>(k)] = {*e, label};
    } else if (word == "allow") {
      std::string rule;
      int count = 0;
      std::string rest;
      in >> rule >> count;
      // The failure test must precede the read of rest, which is expected to fail on a good line.
      if (rule != "long-line" || in.fail() || count < 0 || (in >> rest))
        fail("expected \"allow N long-line COUNT\" and nothing after it");
      m.allowed_long_lines[static_cast<std::size_t>(k)] = count;
    } else {
      fail("expected \"article\", \"allow\" or \"names\"");
    }
  }
  for (int k = 0; k < kArticleCount; ++k) {
    if (!seen[static_cast<std::size_t>(k)]) {
      throw std::runtime_error(file_name + ": article " + std::to_string(k) + " is missing");
    }
  }
  return m;
}

std::string format_manifest(const Manifest& m) {
  std::string out =
      "# The articles in menu order.\n"
      "# article NUMBER ENDING LABEL   (ENDING: none, nul, crlf, crlf-nul; LABEL: up to 16 "
      "characters)\n"
      "# allow NUMBER long-line COUNT  (lines over 64 characters that the editors intend)\n"
      "# names NAME1 NAME2             (the data group's two file names; default TITLE.PIC FONT)\n";
  for (int k = 0; k < kArticleCount; ++k) {
    const auto& a = m.articles[static_cast<std::size_t>(k)];
    out += "article " + std::to_string(k) + " " + ending_name(a.ending) + " " + a.label + "\n";
  }
  for (int k = 0; k < kArticleCount; ++k) {
    if (const int n = m.allowed_long_lines[static_cast<std::size_t>(k)]; n > 0) {
      out += "allow " + std::to_string(k) + " long-line " + std::to_string(n) + "\n";
    }
  }
  if (m.names) out += "names " + (*m.names)[0] + " " + (*m.names)[1] + "\n";
  return out;
}

std::optional<std::array<std::uint8_t, 15>> reserved_name_bytes(const ReservedNames& names) {
  std::array<std::uint8_t, 15> bytes{};
  std::size_t at = 0;
  for (const std::string& name : names) {
    // Each name needs a zero byte after it, so 15 bytes hold 13 characters: TITLE.PIC takes 10 and
    // FONT the other 5. Shorter names leave zeros at the end.
    if (name.empty() || at + name.size() + 1 > bytes.size()) return std::nullopt;
    for (char c : name) {
      // Bytes from 0x80 up are refused whether char is signed or not: they are then either
      // negative or above 0x7F.
      if (c <= 0x20 || c >= 0x7F) return std::nullopt;
      bytes[at++] = static_cast<std::uint8_t>(c);
    }
    bytes[at++] = 0;
  }
  return bytes;
}

std::vector<bool> declared_findings(const std::vector<content::Finding>& findings,
                                    const Manifest& manifest) {
  std::vector<bool> declared;
  std::array<int, kArticleCount> long_lines{};
  for (const auto& f : findings) {
    // The order of the tests matters: the running total grows only for long-line warnings, and the
    // article is known to be in range before it is used as an index. A finding stands for 1 + more
    // lines. With 3 allowed, two findings with more = 1 bring the total to 2 and then 4, so the
    // first is declared and the second is not.
    declared.push_back(f.level == content::Level::warning && f.rule == content::Rule::long_line &&
                       f.article >= 0 && f.article < kArticleCount &&
                       (long_lines[static_cast<std::size_t>(f.article)] += 1 + f.more) <=
                           manifest.allowed_long_lines[static_cast<std::size_t>(f.article)]);
  }
  return declared;
}

}  // namespace vgazine::tools
