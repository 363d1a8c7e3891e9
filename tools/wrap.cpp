// Paragraph reflow.
#include "tools/wrap.hpp"

#include <sstream>
#include <vector>

#include "tools/cp866.hpp"

namespace vgazine::tools {
namespace {

bool keep_as_is(const std::vector<std::string>& paragraph) {
  const std::string& first = paragraph.front();
  if (first[0] == ' ') return true;
  for (const auto& line : paragraph) {
    // Box drawing and block characters, U+2500..U+259F, begin with E2 94, E2 95 or E2 96.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      if (static_cast<unsigned char>(line[i]) == 0xE2) {
        const auto next = static_cast<unsigned char>(line[i + 1]);
        if (next >= 0x94 && next <= 0x96) return true;
      }
    }
  }
  return false;
}

void flush(std::vector<std::string>& paragraph, int width, bool justify, std::string& out) {
  if (paragraph.empty()) return;
  if (keep_as_is(paragraph)) {
    for (const auto& l : paragraph) out += l + "\n";
    paragraph.clear();
    return;
  }
  std::vector<std::string> words;
  for (const auto& l : paragraph) {
    std::istringstream in(l);
    for (std::string w; in >> w;) words.push_back(w);
  }
  paragraph.clear();
  std::vector<std::vector<std::string>> lines(1);
  int used = 0;
  for (const auto& w : words) {
    const int len = utf8_length(w);
    if (!lines.back().empty() && used + 1 + len > width) {
      lines.emplace_back();
      used = 0;
    }
    used += (lines.back().empty() ? 0 : 1) + len;
    lines.back().push_back(w);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& ws = lines[i];
    const bool last = i + 1 == lines.size();
    int letters = 0;
    for (const auto& w : ws) letters += utf8_length(w);
    const int gaps = static_cast<int>(ws.size()) - 1;
    const int room = width - letters;
    for (int j = 0; j <= gaps; ++j) {
      out += ws[static_cast<std::size_t>(j)];
      if (j == gaps) break;
      int spaces = 1;
      if (justify && !last && room > gaps) spaces = room / gaps + (j < room % gaps ? 1 : 0);
      out.append(static_cast<std::size_t>(spaces), ' ');
    }
    out += "\n";
  }
}

}  // namespace

std::string wrap_text(const std::string& text, int width, bool justify) {
  std::string out;
  std::vector<std::string> paragraph;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(' ') == std::string::npos) {
      flush(paragraph, width, justify, out);
      out += "\n";
    } else {
      paragraph.push_back(line);
    }
  }
  flush(paragraph, width, justify, out);
  return out;
}

}  // namespace vgazine::tools
