// The content checker's rules.
#include "content/check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "content/layout.hpp"
#include "content/text_format.hpp"

namespace vgazine::content {
namespace {

// The colours the menu and the text window rely on, shared by both palettes. Entries 0..15 are
// the text-mode colours, except entry 9, a light grey here.
constexpr std::array<std::array<int, 3>, 4> kFixedEntries{{
    {0, 0, 0},     // 0: background of the text window and the labels
    {55, 55, 55},  // 9
    {21, 63, 21},  // 10: ink of the glyphs
    {63, 21, 21},  // 12: the menu's highlight
}};
constexpr std::array<int, 4> kFixedIndices{0, 9, 10, 12};
constexpr int kInk = 10;
constexpr int kLabelInk = 14;
constexpr int kHeaderBackground = 49;

void put(std::string& s, std::string_view v) {
  s += v;
}
void put(std::string& s, char c) {
  s += c;
}
template <class T>
requires std::is_integral_v<T>
void put(std::string& s, T v) {
  s += std::to_string(v);
}

template <class... T>
std::string cat(const T&... parts) {
  std::string s;
  (put(s, parts), ...);
  return s;
}

std::string hex2(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

std::string hex4(unsigned v) {
  return hex2(v >> 8) + hex2(v & 0xFF).substr(2);
}

// The checker reads every byte of the image, so its scans go eight bytes at a time.
constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

std::uint64_t word_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The index of the first byte below `limit` (at most 0x80) at or after `i`, or bytes.size(): a
// word holds such a byte exactly when (w - limit * 0x01..01) & ~w & 0x80..80 is not zero.
std::size_t skip_at_least(std::span<const std::uint8_t> bytes, std::size_t i, std::uint8_t limit) {
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t w = word_at(bytes.data() + i);
    if (((w - limit * kOnes) & ~w & kHighs) != 0) break;
  }
  while (i < bytes.size() && bytes[i] >= limit) ++i;
  return i;
}

// The index of the first byte other than `value` at or after `i`, or bytes.size().
std::size_t skip_equal(std::span<const std::uint8_t> bytes, std::size_t i, std::uint8_t value) {
  for (; i + 8 <= bytes.size(); i += 8) {
    if (word_at(bytes.data() + i) != value * kOnes) break;
  }
  while (i < bytes.size() && bytes[i] == value) ++i;
  return i;
}

// Text bytes of 0x20 and above are plain characters; the ones below need a closer look.
std::size_t skip_plain(std::span<const std::uint8_t> text, std::size_t i) {
  return skip_at_least(text, i, 0x20);
}

// Collects findings; a rule broken by many pixels is reported once, with a count.
// A rule that can be broken many times over (once per byte of a text, say) is reported up to
// `per_kind` times per article; the rest only raise the last one's count of more like it, and
// their messages are never made.
class Report {
 public:
  explicit Report(int per_kind) : per_kind_(per_kind) {}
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

class Checker {
 public:
  Checker(std::span<const std::uint8_t> image, int per_kind) : img_(image), report_(per_kind) {}

  std::vector<Finding> run() {
    check_title_picture();
    check_header_picture();
    check_palettes();
    check_menu_strip();
    check_font();
    check_working_areas();
    for (int b = 0; b < static_cast<int>(kTextBlocks.size()); ++b) check_text_block(b);
    return std::move(report_.out);
  }

 private:
  std::uint8_t at(std::size_t offset) const { return img_[offset]; }
  unsigned word(std::size_t offset) const { return at(offset) | (at(offset + 1) << 8u); }

  void check_title_picture() {
    const std::size_t base = block::title_picture.offset();
    PixelRule field(report_, "title_picture: menu field (x 4..85, y 4..43) not colour 0");
    PixelRule band(report_,
                   "title_picture: menu frame band (2 pixels around the field) not colour 1");
    PixelRule outline(report_,
                      "title_picture: menu frame outline (x 1..88, y 1..46) not colour 11");
    PixelRule rest(report_, "title_picture: outside the menu frame, colour below 16");
    // Row by row; the frame's columns one by one, the rest of each row in one run. Each rule
    // still meets its pixels in reading order, so its first offender is the same.
    constexpr int kFrameRight = 88, kFrameBottom = 46;
    for (int y = 0; y < kScreenHeight; ++y) {
      const std::uint8_t* row = &img_[base + static_cast<std::size_t>(y * kScreenWidth)];
      int x = 0;
      if (y <= kFrameBottom) {
        for (; x <= kFrameRight; ++x) {
          const int c = row[x];
          const bool in_field = x >= 4 && x <= 85 && y >= 4 && y <= 43;
          const bool in_band = !in_field && x >= 2 && x <= 87 && y >= 2 && y <= 45;
          const bool in_outline = !in_field && !in_band && x >= 1 && y >= 1;
          if (in_field && c != 0) field.bad(x, y, c);
          if (in_band && c != 1) band.bad(x, y, c);
          if (in_outline && c != 11) outline.bad(x, y, c);
          if (!in_field && !in_band && !in_outline && c < 16) rest.bad(x, y, c);
        }
      }
      const std::span<const std::uint8_t> line(row, kScreenWidth);
      for (auto i = skip_at_least(line, static_cast<std::size_t>(x), 16); i < line.size();
           i = skip_at_least(line, i + 1, 16)) {
        rest.bad(static_cast<int>(i), y, line[i]);
      }
    }
  }

  void check_header_picture() {
    const std::size_t base = field::header_picture;
    PixelRule colours(report_, "header_picture: colour outside 16..49");
    PixelRule border(report_, "header_picture: top and bottom two rows not background colour 49");
    for (int y = 0; y < kHeaderHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int c = at(base + static_cast<std::size_t>(y * kScreenWidth + x));
        if (c < 16 || c > kHeaderBackground) colours.bad(x, y, c);
        if ((y < 2 || y >= kHeaderHeight - 2) && c != kHeaderBackground) border.bad(x, y, c);
      }
    }
  }

  void check_palette_levels(std::size_t base, const char* name) {
    for (int i = 0; i < 768; ++i) {
      if (at(base + static_cast<std::size_t>(i)) > 63) {
        report_.repeated(Level::error, Rule::palette_level, -1, [&] {
          return cat(name, ": entry ", i / 3, " ", "RGB"[i % 3], " is ",
                     int(at(base + static_cast<std::size_t>(i))), ", DAC levels are 0..63");
        });
      }
    }
  }

  std::array<int, 3> entry(std::size_t base, int index) const {
    const std::size_t o = base + static_cast<std::size_t>(index * 3);
    return {at(o), at(o + 1), at(o + 2)};
  }

  static std::string rgb(const std::array<int, 3>& e) {
    return cat("(", e[0], ", ", e[1], ", ", e[2], ")");
  }

  void check_palettes() {
    check_palette_levels(field::title_palette, "title_palette");
    check_palette_levels(field::viewer_palette, "viewer_palette");
    for (int i = 0; i < 16; ++i) {
      const auto t = entry(field::title_palette, i);
      const auto v = entry(field::viewer_palette, i);
      if (t != v) {
        report_.repeated(Level::error, Rule::palette_shared, -1, [&] {
          return cat("palettes: entry ", i, " is ", rgb(t), " in title_palette but ", rgb(v),
                     " in viewer_palette; entries 0..15 are shared");
        });
      }
    }
    for (std::size_t k = 0; k < kFixedIndices.size(); ++k) {
      const auto t = entry(field::title_palette, kFixedIndices[k]);
      if (t != kFixedEntries[k]) {
        report_.error(cat("title_palette: entry ", kFixedIndices[k], " is ", rgb(t), ", must be ",
                          rgb(kFixedEntries[k])));
      }
    }
    const auto bg = entry(field::viewer_palette, kHeaderBackground);
    if (bg != std::array<int, 3>{0, 0, 0}) {
      report_.error(cat("viewer_palette: entry 49, the header background, is ", rgb(bg),
                        ", must be (0, 0, 0)"));
    }
  }

  void check_menu_strip() {
    const std::size_t base = field::menu_strip;
    for (int blk = 0; blk < kStripBlocks; ++blk) {
      const bool cap = blk < 2 || blk >= kStripBlocks - 2;
      const std::string name =
          cap ? cat("menu_strip: ", blk < 2 ? "top" : "bottom", " cap (block ", blk, ")")
              : cat("menu_strip: label of article ", blk - 2, " (block ", blk, ")");
      PixelRule colours(report_, cap ? name + ": colour other than 0, 2, 3, 4, 7, 8, 9, 15"
                                     : name + ": colour other than 0 and 14");
      PixelRule margin(report_, name + ": ink in row 0 or 7 of the label");
      for (int r = 0; r < kStripBlockRows; ++r) {
        for (int x = 0; x < kStripWidth; ++x) {
          const int y = blk * kStripBlockRows + r;
          const int c = at(base + static_cast<std::size_t>(y * kStripWidth + x));
          if (cap) {
            constexpr unsigned kCapColours =
                1u << 0 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 15;
            if (c > 15 || (kCapColours >> c & 1u) == 0) colours.bad(x, y, c);
          } else {
            if (c != 0 && c != kLabelInk) colours.bad(x, y, c);
            if ((r == 0 || r == kStripBlockRows - 1) && c != 0) margin.bad(x, y, c);
          }
        }
      }
    }
  }

  void check_font() {
    for (int g = 0; g < kGlyphCount; ++g) {
      const std::size_t base = field::font + kGlyphBytes * static_cast<std::size_t>(g);
      int ink = 0;
      std::optional<int> other;
      for (std::size_t i = 0; i < kGlyphBytes; ++i) {
        const int c = at(base + i);
        if (c == kInk) ++ink;
        if (c != 0 && c != kInk && !other) other = c;
      }
      auto name = [g] {
        return cat("font: glyph ", g, " (code ", hex2(static_cast<unsigned>(g + 32)), ")");
      };
      if (other) {
        report_.repeated(Level::error, Rule::glyph_colour, -1, [&] {
          return cat(name(), " uses colour ", *other, "; the glyphs have the single ink colour 10");
        });
      }
      if (g == 0 && (ink > 0 || other)) report_.error(name() + ", the space, is not blank");
      if (g != 0 && ink == 0 && !other) {
        report_.repeated(Level::error, Rule::glyph_blank, -1,
                         [&] { return name() + " is blank; only the space may be"; });
      }
    }
  }

  void expect_fill(std::size_t offset, std::size_t size, std::uint8_t value,
                   const std::string& what) {
    const auto bytes = img_.subspan(offset, size);
    const std::size_t first = skip_equal(bytes, 0, value);
    if (first == size) return;
    const auto bad = static_cast<std::size_t>(
        std::count_if(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(),
                      [value](std::uint8_t b) { return b != value; }));
    if (bad > 0) {
      report_.error(cat(what, ": ", bad, " of ", size, " bytes are not ", hex2(value),
                        " in the image, the first at byte ", first));
    }
  }

  void check_working_areas() {
    if (!std::equal(field::text_prefix.begin(), field::text_prefix.end(),
                    img_.begin() + field::text_area)) {
      report_.error("text_area: the prefix is not 00 00 0D 0A 0D 0A");
    }
    expect_fill(field::text_area + field::text_prefix_size, field::text_body_size, 0,
                "text_area body");
    if (!reserved_names(img_.subspan<field::reserved_names, field::reserved_names_size>())) {
      report_.repeated(Level::warning, Rule::reserved_names, -1, [] {
        return std::string(
            "data group: the 15 reserved bytes at 0xEA66 are not two NUL-terminated file names");
      });
    }
    // Bytes no operation reads before writing them: the builder writes zeros, and extract keeps
    // any others so that the image comes back as it was.
    if (const auto n =
            field::program_size - static_cast<std::size_t>(std::count(
                                      img_.begin(), img_.begin() + field::program_size, 0));
        n > 0) {
      report_.repeated(Level::warning, Rule::unread_bytes, -1, [n] {
        return cat("program block: ", n,
                   " of 2032 bytes are not zero; the reader runs no code "
                   "from it");
      });
    }
    if (at(field::saved_pic_mask) != 0) {
      report_.repeated(Level::warning, Rule::unread_bytes, -1, [&] {
        return cat("saved_pic_mask: initial value ", hex2(at(field::saved_pic_mask)),
                   ", not 0; start-up writes it before it is read");
      });
    }
    expect_fill(field::reserved_words, 4, 0, "data group: reserved words");
    const unsigned pos = word(field::text_pos);
    if (pos != kTopOfText) report_.error(cat("text_pos: initial value ", pos, ", must be 2"));
    expect_fill(field::data_tail, 4, 0, "data group: tail");
    expect_fill(field::line_window, field::line_window_size, 0x20, "line_window");
    expect_fill(field::font_tail, 4, 0, "font block: tail");
    expect_fill(block::page_buffer.offset(), kPageBytes, 0, "page_buffer");
    const unsigned scroll = word(field::menu_scroll);
    if (scroll != 0) report_.error(cat("menu_scroll: initial value ", scroll, ", must be 0"));
    if (at(field::menu_selection) != 0) {
      report_.error(
          cat("menu_selection: initial value ", int(at(field::menu_selection)), ", must be 0"));
    }
    expect_fill(field::menu_tail, 13, 0, "menu block: tail");
    expect_fill(block::article_table.offset(), block::article_table.size, 0,
                "article_table (filled at start-up)");
  }

  void check_text_block(int b) {
    const BlockInfo& blk = kTextBlocks[static_cast<std::size_t>(b)];
    const std::span<const std::uint8_t> data = img_.subspan(blk.offset(), blk.size);
    for (int k = 0; k < kArticleCount; ++k) {
      const ArticleSlot& slot = kArticleSlots[static_cast<std::size_t>(k)];
      if (slot.text_block != b) continue;
      const std::size_t start = slot.offset;
      if (start > 0 && data[start - 1] != kTerminator) {
        report_.error(cat("article ", k, ": the byte before its start (offset ", hex4(slot.offset),
                          " of ", blk.name, ") is ", hex2(data[start - 1]),
                          ", not the previous article's terminator"),
                      k);
      }
      const void* found = std::memchr(data.data() + start, kTerminator, data.size() - start);
      const std::size_t end =
          found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data.data())
                : data.size();
      if (!found) {
        report_.error(cat("article ", k, ": no terminator 0xFF inside ", blk.name), k);
      } else if (!is_last_in_block(k)) {
        const std::size_t next = kArticleSlots[static_cast<std::size_t>(k) + 1].offset;
        if (end + 1 != next) {
          report_.error(cat("article ", k, ": its terminator is at offset ",
                            hex4(static_cast<unsigned>(end)), " of ", blk.name, ", but article ",
                            k + 1, " starts at ", hex4(static_cast<unsigned>(next))),
                        k);
        }
      } else {
        std::size_t nonzero = 0;
        for (std::size_t i = end + 1; i < data.size(); ++i) nonzero += data[i] != 0;
        const std::size_t tail = data.size() - end - 1;
        if (nonzero > 0) {
          report_.error(cat(blk.name, ": ", nonzero, " non-zero bytes after its last terminator"));
        }
        if (tail >= kParagraph) {
          report_.error(cat(blk.name, ": ", tail,
                            " bytes after its last terminator; the last article ",
                            "ends within the block's final paragraph (at most 15)"));
        }
      }
      check_article(k, data.subspan(start, end - start));
    }
  }

  void check_article(int k, std::span<const std::uint8_t> text) {
    const std::string name = cat("article ", k);
    if (text.size() > field::text_body_size) {
      report_.error(cat(name, ": ", text.size(), " bytes, the text area holds at most 60,000"), k);
    }
    if (text.size() < 2 || text[0] != kCR || text[1] != kLF) {
      report_.error(cat(name, ": does not begin with CR LF (its first line must be empty)"), k);
    }
    check_lines(k, text);
    check_pages(k, text);
  }

  // Line by line as the renderer reads them; lines are numbered by their CR LF, from 1.
  void check_lines(int k, std::span<const std::uint8_t> text) {
    int line = 1, cells = 0;
    auto end_of_line = [&] {
      if (cells > kLineCells) {
        report_.repeated(Level::warning, Rule::long_line, k, [&] {
          return cat("article ", k, ", line ", line, ": ", cells, " characters, at most 64");
        });
      }
      cells = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
      const std::uint8_t b = text[i];
      if (b >= 0x20) {  // a run of plain characters, the common case
        const std::size_t from = i;
        i = skip_plain(text, i);
        cells += static_cast<int>(i - from);
      } else if (b == kCR) {
        end_of_line();
        if (i + 1 >= text.size() || text[i + 1] != kLF) {
          report_.repeated(Level::error, Rule::cr_without_lf, k,
                           [&] { return cat("article ", k, ", line ", line, ": CR without LF"); });
        }
        ++line;
        i += 2;
      } else if (b == kNUL) {
        end_of_line();
        if (i + 1 < text.size()) {
          const std::uint8_t eaten = text[i + 1];
          if (eaten == kNUL) {
            if (i + 2 < text.size()) {
              report_.repeated(Level::error, Rule::nul_pair, k, [&] {
                return cat("article ", k, ", line ", line, ": two NUL bytes in a row end the ",
                           "text for Up and Down; what follows cannot be reached");
              });
            }
          } else if (eaten < 0x20) {
            report_.repeated(Level::error, Rule::nul_control, k, [&] {
              return cat("article ", k, ", line ", line, ": NUL followed by ", hex2(eaten),
                         "; the byte after a NUL is dropped unseen");
            });
          }
        }
        i += 2;
      } else {
        if (b == kLF) {
          report_.repeated(Level::error, Rule::lf_without_cr, k,
                           [&] { return cat("article ", k, ", line ", line, ": LF without CR"); });
        } else if (b < 0x20) {
          report_.repeated(Level::error, Rule::control_byte, k, [&] {
            return cat("article ", k, ", line ", line, ", column ", cells + 1, ": control byte ",
                       hex2(b), " (shown as a blank cell)");
          });
        }
        ++cells;
        ++i;
      }
    }
    end_of_line();
  }

  // Every position that Down and Up reach must give a page whose 22 lines lie in line_window.
  // The renderer reads a page from p as walk_lines does: a line ends at the first NUL or CR at or
  // after its start, and the next line starts two bytes on. So the checker lists the NUL and CR
  // bytes once and steps from line end to line end, instead of walking up to 1,452 bytes for each
  // of the two pages at every line of the article.
  void check_pages(int k, std::span<const std::uint8_t> text) {
    const std::size_t copied = std::min(text.size(), field::text_body_size);
    std::copy(field::text_prefix.begin(), field::text_prefix.end(), area_.begin());
    std::copy_n(text.begin(), copied, area_.begin() + field::text_prefix_size);
    const std::span<const std::uint8_t> t(area_);
    // Behind the copied text the area is zero, and every zero byte ends a line; before it, the
    // line ends are the NUL and CR bytes, listed in order.
    const std::size_t zeros_from = field::text_prefix_size + copied;
    ends_.clear();
    for (std::size_t i = skip_plain(t, 0); i < zeros_from; i = skip_plain(t, i + 1)) {
      if (t[i] == kNUL || t[i] == kCR) ends_.push_back(i);
    }
    // The first line end at or after i, searching ends_ from `from` on.
    auto line_end_from = [&](std::size_t i, std::size_t& from) -> std::size_t {
      if (i >= zeros_from) return i;
      while (from < ends_.size() && ends_[from] < i) ++from;
      return from < ends_.size() ? ends_[from] : zeros_from;
    };
    // The line ends of the page at the current Down position, kept from one position to the
    // next: a Down step usually moves one line on, which drops one end and adds one.
    std::size_t start = 0;
    chain_.clear();
    std::size_t head = 0;    // chain_[head] is the end of the line at `start`
    std::size_t cursor = 0;  // ends_ before this index lie before chain_.back()
    auto move_to = [&](std::size_t p) {
      while (head < chain_.size() && chain_[head] + 2 < p) ++head;
      if (head < chain_.size() && chain_[head] + 2 == p) {
        ++head;
      } else {
        chain_.clear();
        head = 0;
      }
      start = p;
      if (chain_.size() == head) {
        cursor = static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), p) -
                                          ends_.begin());
        chain_.push_back(line_end_from(p, cursor));
      }
      while (chain_.size() - head < kPageLines && chain_.back() < t.size()) {
        chain_.push_back(line_end_from(chain_.back() + 2, cursor));
      }
    };
    auto fits = [&](std::size_t p, std::size_t end) {
      return end < t.size() && end - p <= field::line_window_size - 2;
    };
    // The page from p: its 22nd line end, found by walking from p.
    auto page_fits = [&](std::size_t p) {
      std::size_t from =
          static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), p) - ends_.begin());
      std::size_t end = line_end_from(p, from);
      for (int line = 1; line < kPageLines && end < t.size(); ++line) {
        end = line_end_from(end + 2, from);
      }
      return fits(p, end);
    };
    auto down_page_fits = [&] {
      return chain_.size() - head >= kPageLines && fits(start, chain_[head + kPageLines - 1]);
    };
    // The page one line up from the Down position: when that line is the empty one (or one ended
    // at its first byte) just before `start`, its page is that line and 21 lines of this page.
    auto up_page_fits = [&](std::size_t p) {
      const bool ends_at_once = p >= zeros_from || t[p] == kNUL || t[p] == kCR;
      if (ends_at_once && p + 2 == start && chain_.size() - head >= kPageLines - 1) {
        return fits(p, chain_[head + kPageLines - 2]);
      }
      return page_fits(p);
    };

    int line_of_pos = 0;  // article line at a Down position (0 = the prefix)
    std::size_t pos = kTopOfText;
    int bad = 0;
    std::string first;
    auto count = [&](bool ok, int line) {
      if (!ok && bad++ == 0) first = cat("line ", std::max(line, 1));
    };
    // Down's step, next_line_pos, looks only at NUL NUL and CR LF, which begin at a line end.
    std::size_t down_cursor = 0;
    auto next_down = [&](std::size_t p) {
      for (std::size_t i = line_end_from(p, down_cursor); i + 1 < t.size();
           i = line_end_from(i + 1, down_cursor)) {
        if (t[i] == kNUL && t[i + 1] == kNUL) return i;
        if (t[i] == kCR && t[i + 1] == kLF) return i + 2;
      }
      return p;
    };
    for (;;) {
      move_to(pos);
      count(down_page_fits(), line_of_pos - 1);
      if (pos > kTopOfText) count(up_page_fits(prev_line_pos(t, pos)), line_of_pos - 1);
      const std::size_t next = next_down(pos);
      if (next == pos) break;
      pos = next;
      ++line_of_pos;
    }
    if (bad > 0) {
      report_.error(
          cat("article ", k, ", ", first, ": the 22 lines of the page from here need more ",
              "than the 1,452 bytes of line_window (", bad, bad == 1 ? " position" : " positions",
              " that Up and Down reach)"),
          k);
    }
    if (pos + 1 >= t.size() || t[pos] != kNUL || t[pos + 1] != kNUL) {
      report_.error(
          cat("article ", k, ": Down runs to the end of the text area without finding two ",
              "zero bytes after the text"),
          k);
    }
    std::fill_n(area_.begin(), zeros_from, std::uint8_t{0});
  }

  std::span<const std::uint8_t> img_;
  Report report_;
  // The text area as load_article leaves it for the article being checked; zero between uses.
  std::vector<std::uint8_t> area_ = std::vector<std::uint8_t>(field::text_area_size, 0);
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> chain_;
};

}  // namespace

std::vector<Finding> check_image(std::span<const std::uint8_t> bytes, int per_kind) {
  if (bytes.size() != kImageSize) {
    return {{Level::error, Rule::image_size, -1,
             cat("image: ", bytes.size(), " bytes, a content image is ", kImageSize, " bytes")}};
  }
  return Checker(bytes, per_kind).run();
}

std::optional<std::array<std::string, 2>> reserved_names(std::span<const std::uint8_t, 15> bytes) {
  std::array<std::string, 2> names;
  std::size_t i = 0;
  for (std::string& name : names) {
    for (; i < bytes.size() && bytes[i] > 0x20 && bytes[i] < 0x7F; ++i) {
      name += static_cast<char>(bytes[i]);
    }
    if (name.empty() || i == bytes.size() || bytes[i] != 0) return std::nullopt;
    ++i;
  }
  if (!std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                   [](std::uint8_t b) { return b == 0; })) {
    return std::nullopt;
  }
  return names;
}

namespace {

long count_at(const std::vector<Finding>& findings, Level level) {
  long n = 0;
  for (const auto& f : findings) n += f.level == level ? 1 + f.more : 0;
  return n;
}

}  // namespace

int count_errors(const std::vector<Finding>& findings) {
  return static_cast<int>(count_at(findings, Level::error));
}

int count_warnings(const std::vector<Finding>& findings) {
  return static_cast<int>(count_at(findings, Level::warning));
}

std::string describe(const Finding& finding) {
  std::string s = (finding.level == Level::error ? "error: " : "warning: ") + finding.message;
  if (finding.more > 0) {
    s += cat(" (and ", finding.more, " more like this",
             finding.article >= 0 ? cat(" in article ", finding.article) : std::string(), ")");
  }
  return s;
}

std::string summarize(const std::vector<Finding>& findings) {
  const int e = count_errors(findings), w = count_warnings(findings);
  return cat(e, e == 1 ? " error, " : " errors, ", w, w == 1 ? " warning" : " warnings");
}

}  // namespace vgazine::content
