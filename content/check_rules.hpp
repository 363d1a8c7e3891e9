// What the checker's parts share: the report they add findings to, message building, fast byte
// scans, and the parts themselves, each in its own file. Used only by the checker's own files.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "content/check.hpp"
#include "content/layout.hpp"

namespace vgazine::content::checks {

inline void put(std::string& s, std::string_view v) {
  s += v;
}
inline void put(std::string& s, char c) {
  s += c;
}
template <class T>
requires std::is_integral_v<T>
inline void put(std::string& s, T v) {
  s += std::to_string(v);
}

template <class... T>
std::string cat(const T&... parts) {
  std::string s;
  (put(s, parts), ...);
  return s;
}

inline std::string hex2(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

inline std::string hex4(unsigned v) {
  return hex2(v >> 8) + hex2(v & 0xFF).substr(2);
}

// The checker reads every byte of the image, so its scans go eight bytes at a time.
inline constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

inline std::uint64_t word_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The index of the first byte below `limit` (at most 0x80) at or after `i`, or bytes.size(): a
// word holds such a byte exactly when (w - limit * 0x01..01) & ~w & 0x80..80 is not zero.
inline std::size_t skip_at_least(std::span<const std::uint8_t> bytes, std::size_t i,
                                 std::uint8_t limit) {
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t w = word_at(bytes.data() + i);
    if (((w - limit * kOnes) & ~w & kHighs) != 0) break;
  }
  while (i < bytes.size() && bytes[i] >= limit) ++i;
  return i;
}

// The index of the first byte other than `value` at or after `i`, or bytes.size().
inline std::size_t skip_equal(std::span<const std::uint8_t> bytes, std::size_t i,
                              std::uint8_t value) {
  for (; i + 8 <= bytes.size(); i += 8) {
    if (word_at(bytes.data() + i) != value * kOnes) break;
  }
  while (i < bytes.size() && bytes[i] == value) ++i;
  return i;
}

// Text bytes of 0x20 and above are plain characters; the ones below need a closer look.
inline std::size_t skip_plain(std::span<const std::uint8_t> text, std::size_t i) {
  return skip_at_least(text, i, 0x20);
}

// Collects findings; a rule broken by many pixels is reported once, with a count.
// A rule that can be broken many times over (once per byte of a text, say) is reported up to
// `per_kind` times per article; the rest only raise the last one's count of more like it, and
// their messages are never made.
class Report {
 public:
  Report(int per_kind, ArticleTitles titles) : per_kind_(per_kind), titles_(titles) {}
  // "article 18 (ЮМОР)" for index 17: see article_name.
  std::string article(int k) const { return article_name(k, titles_); }
  void error(std::string m, int article = -1, Rule rule = Rule::other) {
    out.push_back({Level::error, rule, article, std::move(m)});
  }
  template <class MakeMessage>
  void repeated(Level level, Rule rule, int article, MakeMessage&& make) {
    Seen& seen = seen_[static_cast<std::size_t>(rule)][static_cast<std::size_t>(article + 1)];
    if (per_kind_ > 0 && seen.count >= per_kind_) {
      ++out[seen.last].more;
      return;
    }
    ++seen.count;
    seen.last = out.size();
    out.push_back({level, rule, article, make()});
  }
  std::vector<Finding> out;

 private:
  struct Seen {
    int count = 0;
    std::size_t last = 0;
  };
  int per_kind_;
  ArticleTitles titles_;
  std::array<std::array<Seen, kArticleCount + 1>, kRuleCount> seen_{};
};

// Counts the pixels of a picture that break one rule and reports the first.
class PixelRule {
 public:
  PixelRule(Report& report, std::string what) : report_(report), what_(std::move(what)) {}
  void bad(int x, int y, int colour) {
    if (count_++ == 0) first_ = cat("(", x, ", ", y, ") is colour ", colour);
  }
  ~PixelRule() {
    if (count_ > 0)
      report_.error(
          cat(what_, ": ", count_, count_ == 1 ? " pixel" : " pixels", ", the first at ", first_));
  }

 private:
  Report& report_;
  std::string what_;
  int count_ = 0;
  std::string first_;
};

// The parts of check_image, in the order it runs them.
// check_pictures.cpp: the title and header pictures, the palettes, the menu strip, the font.
void check_pictures(std::span<const std::uint8_t> image, Report& report);
// check_areas.cpp: the working areas the reader fills or keeps at run time.
void check_working_areas(std::span<const std::uint8_t> image, Report& report);
// check_texts.cpp: the text blocks, each article's bytes and lines.
void check_texts(std::span<const std::uint8_t> image, Report& report);

// check_pages.cpp: the pages Up and Down reach in one article. Keeps its buffers from one
// article to the next.
class PageCheck {
 public:
  void run(int k, std::span<const std::uint8_t> text, Report& report);

 private:
  std::size_t line_end_from(std::size_t i, std::size_t& from) const;
  void move_to(std::size_t p);
  bool fits(std::size_t p, std::size_t end) const;
  bool page_fits(std::size_t p) const;
  bool down_page_fits() const;
  bool up_page_fits(std::size_t p) const;
  std::size_t next_down(std::size_t p);

  // The text area as load_article leaves it for the article being checked; zero between uses.
  std::vector<std::uint8_t> area_ = std::vector<std::uint8_t>(field::text_area_size, 0);
  std::span<const std::uint8_t> t_;
  std::size_t zeros_from_ = 0;
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> chain_;
  std::size_t start_ = 0;
  std::size_t head_ = 0;
  std::size_t cursor_ = 0;
  std::size_t down_cursor_ = 0;
};

}  // namespace vgazine::content::checks
