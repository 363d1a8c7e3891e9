// Fuzz inputs that change an issue's sources the way an author's slip or a hostile file would:
// edits to whole lines (deleted, repeated, swapped, replaced), lines made to the formats' own
// shapes (glyph headers with any number, glyph rows of any width, manifest "article" and
// "allow" lines with any field), CR LF line ends, cut files, changed PNG header fields, files
// missing or replaced by folders. Plain byte mutation seldom makes such whole-line changes.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vgazine::fuzz {

// An issue folder as file name -> contents; a file mapped to nothing is a folder of that name.
using Sources = std::map<std::string, std::optional<std::string>>;

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A line in one of the shapes the sources use, its fields from the input.
inline std::string shaped_line(FuzzedDataProvider& in) {
  char buf[96];
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      std::snprintf(buf, sizeof buf, "glyph 0x%X", in.ConsumeIntegralInRange<unsigned>(0, 0x1FF));
      return buf;
    case 1: {
      std::string row;
      const auto width = in.ConsumeIntegralInRange<int>(0, 7);
      for (int i = 0; i < width; ++i) row += in.ConsumeBool() ? '#' : '.';
      return row;
    }
    case 2: {
      static const char* kEndings[] = {"none", "nul", "crlf", "crlf-nul", "crlf-zero", ""};
      std::snprintf(buf, sizeof buf, "article %d %s ", in.ConsumeIntegralInRange<int>(-1, 30),
                    kEndings[in.ConsumeIntegralInRange<int>(0, 5)]);
      return buf + in.ConsumeRandomLengthString(24);
    }
    case 3:
      std::snprintf(buf, sizeof buf, "allow %d long-line %d",
                    in.ConsumeIntegralInRange<int>(-1, 30),
                    in.ConsumeIntegralInRange<int>(-2, 100));
      return buf + in.ConsumeRandomLengthString(4);
    case 4:
      return std::string(in.ConsumeIntegralInRange<std::size_t>(0, 80), 'x');
    default:
      return in.ConsumeRandomLengthString(100);
  }
}

inline void edit_text(FuzzedDataProvider& in, std::string& text) {
  auto lines = lines_of(text);
  const auto pick = [&] {
    return lines.empty() ? 0 : in.ConsumeIntegralInRange<std::size_t>(0, lines.size() - 1);
  };
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      if (!lines.empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pick()));
      break;
    case 1: {  // repeat a run of lines, a glyph's block say
      if (lines.empty()) break;
      const std::size_t from = pick();
      const std::size_t n =
          std::min(lines.size() - from, in.ConsumeIntegralInRange<std::size_t>(1, 10));
      const std::vector<std::string> run(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                         lines.begin() + static_cast<std::ptrdiff_t>(from + n));
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lines.empty() ? 0 : pick()),
                   run.begin(), run.end());
      break;
    }
    case 2: {
      const std::size_t at = lines.empty() ? 0 : pick();
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), shaped_line(in));
      break;
    }
    case 3:
      if (!lines.empty()) lines[pick()] = shaped_line(in);
      break;
    case 4:
      if (!lines.empty()) std::swap(lines[pick()], lines[pick()]);
      break;
    case 5:
      for (auto& l : lines) l += '\r';
      break;
    case 6:
      text.resize(in.ConsumeIntegralInRange<std::size_t>(0, text.size()));
      return;
    default:
      if (!lines.empty()) {
        auto& l = lines[pick()];
        if (!l.empty())
          l[in.ConsumeIntegralInRange<std::size_t>(0, l.size() - 1)] = in.ConsumeIntegral<char>();
      }
      break;
  }
  text = joined(lines);
}

inline void edit_binary(FuzzedDataProvider& in, std::string& bytes) {
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:  // a header field (width, height, depth, colour type) or any byte
      if (!bytes.empty()) {
        const std::size_t at = in.ConsumeBool()
                                   ? in.ConsumeIntegralInRange<std::size_t>(16, 25)
                                   : in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1);
        if (at < bytes.size()) bytes[at] = in.ConsumeIntegral<char>();
      }
      break;
    case 1:
      bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
      break;
    default:
      bytes = in.ConsumeRandomLengthString(200);
      break;
  }
}

// Applies edits read from `in` until it runs out.
inline void edit_sources(FuzzedDataProvider& in, Sources& sources) {
  std::vector<std::string> names;
  for (const auto& [name, _] : sources) names.push_back(name);
  names.push_back("articles/5.txt");
  names.push_back("articles/27.txt");
  while (in.remaining_bytes() > 0) {
    const std::string name = names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
    auto& file = sources[name];
    const auto what = in.ConsumeIntegralInRange<int>(0, 15);
    if (what == 0) {
      sources.erase(name);
    } else if (what == 1) {
      file.reset();  // a folder in its place
    } else {
      if (!file) file = std::string();
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        edit_binary(in, *file);
      } else {
        edit_text(in, *file);
      }
    }
  }
}

}  // namespace vgazine::fuzz
