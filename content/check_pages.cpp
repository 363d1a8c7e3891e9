// The checker's rule for the pages of an article: every position that Down and Up reach must give
// a page whose 22 lines lie in line_window, and Down must stop at the two zero bytes after the
// text.
//
// The renderer reads a page from p as walk_lines does: a line ends at the first NUL or CR at or
// after its start, and the next line starts two bytes on. So the check lists the NUL and CR bytes
// once and steps from line end to line end, instead of walking up to 1,452 bytes for each of the
// two pages at every line of the article.
#include <algorithm>
#include <cstddef>
#include <string>

#include "content/check_rules.hpp"
#include "content/text_format.hpp"

namespace vgazine::content::checks {

// The first line end at or after i, searching ends_ from `from` on.
std::size_t PageCheck::line_end_from(std::size_t i, std::size_t& from) const {
  if (i >= zeros_from_) return i;
  while (from < ends_.size() && ends_[from] < i) ++from;
  return from < ends_.size() ? ends_[from] : zeros_from_;
}

// Makes chain_ the line ends of the page at the Down position p, kept from one position to the
// next: a Down step usually moves one line on, which drops one end and adds one. chain_[head_]
// is the end of the line at start_; ends_ before cursor_ lie before chain_.back().
void PageCheck::move_to(std::size_t p) {
  while (head_ < chain_.size() && chain_[head_] + 2 < p) ++head_;
  if (head_ < chain_.size() && chain_[head_] + 2 == p) {
    ++head_;
  } else {
    chain_.clear();
    head_ = 0;
  }
  start_ = p;
  if (chain_.size() == head_) {
    cursor_ =
        static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), p) - ends_.begin());
    chain_.push_back(line_end_from(p, cursor_));
  }
  while (chain_.size() - head_ < kPageLines && chain_.back() < t_.size()) {
    chain_.push_back(line_end_from(chain_.back() + 2, cursor_));
  }
}

// Whether the page from p, whose last line ends at `end`, lies in line_window.
bool PageCheck::fits(std::size_t p, std::size_t end) const {
  return end < t_.size() && end - p <= field::line_window_size - 2;
}

// The page from p: its 22nd line end, found by walking from p.
bool PageCheck::page_fits(std::size_t p) const {
  std::size_t from =
      static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), p) - ends_.begin());
  std::size_t end = line_end_from(p, from);
  for (int line = 1; line < kPageLines && end < t_.size(); ++line) {
    end = line_end_from(end + 2, from);
  }
  return fits(p, end);
}

// The page at the Down position, from chain_.
bool PageCheck::down_page_fits() const {
  return chain_.size() - head_ >= kPageLines && fits(start_, chain_[head_ + kPageLines - 1]);
}

// The page one line up from the Down position: when that line is the empty one (or one ended at
// its first byte) just before start_, its page is that line and 21 lines of this page.
bool PageCheck::up_page_fits(std::size_t p) const {
  const bool ends_at_once = p >= zeros_from_ || t_[p] == kNUL || t_[p] == kCR;
  if (ends_at_once && p + 2 == start_ && chain_.size() - head_ >= kPageLines - 1) {
    return fits(p, chain_[head_ + kPageLines - 2]);
  }
  return page_fits(p);
}

// Down's step, next_line_pos, looks only at NUL NUL and CR LF, which begin at a line end.
std::size_t PageCheck::next_down(std::size_t p) {
  for (std::size_t i = line_end_from(p, down_cursor_); i + 1 < t_.size();
       i = line_end_from(i + 1, down_cursor_)) {
    if (t_[i] == kNUL && t_[i + 1] == kNUL) return i;
    if (t_[i] == kCR && t_[i + 1] == kLF) return i + 2;
  }
  return p;
}

void PageCheck::run(int k, std::span<const std::uint8_t> text, Report& report) {
  const std::size_t copied = std::min(text.size(), field::text_body_size);
  std::copy(field::text_prefix.begin(), field::text_prefix.end(), area_.begin());
  std::copy_n(text.begin(), copied, area_.begin() + field::text_prefix_size);
  t_ = std::span<const std::uint8_t>(area_);
  // Behind the copied text the area is zero, and every zero byte ends a line; before it, the
  // line ends are the NUL and CR bytes, listed in order.
  zeros_from_ = field::text_prefix_size + copied;
  ends_.clear();
  for (std::size_t i = skip_plain(t_, 0); i < zeros_from_; i = skip_plain(t_, i + 1)) {
    if (t_[i] == kNUL || t_[i] == kCR) ends_.push_back(i);
  }
  start_ = 0;
  chain_.clear();
  head_ = 0;
  cursor_ = 0;
  down_cursor_ = 0;

  int line_of_pos = 0;  // article line at a Down position (0 = the prefix)
  std::size_t pos = kTopOfText;
  int bad = 0;
  std::string first;
  const auto count = [&](bool ok, int line) {
    if (!ok && bad++ == 0) first = cat("line ", std::max(line, 1));
  };
  for (;;) {
    move_to(pos);
    count(down_page_fits(), line_of_pos - 1);
    if (pos > kTopOfText) count(up_page_fits(prev_line_pos(t_, pos)), line_of_pos - 1);
    const std::size_t next = next_down(pos);
    if (next == pos) break;
    pos = next;
    ++line_of_pos;
  }
  if (bad > 0) {
    report.error(
        cat(report.article(k), ", ", first, ": the 22 lines of the page from here need more ",
            "than the 1,452 bytes of line_window (", bad, bad == 1 ? " position" : " positions",
            " that Up and Down reach)"),
        k);
  }
  if (pos + 1 >= t_.size() || t_[pos] != kNUL || t_[pos + 1] != kNUL) {
    report.error(
        cat(report.article(k), ": Down runs to the end of the text area without finding two ",
            "zero bytes after the text"),
        k);
  }
  std::fill_n(area_.begin(), zeros_from_, std::uint8_t{0});
}

}  // namespace vgazine::content::checks
