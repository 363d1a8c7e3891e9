// The checker's page rule against a walk of every page that Down and Up reach, on random
// articles.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "content/check.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "tests/fixtures.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
using namespace content;
using testing::make_valid_image;
using testing::put_article;

// The page rule read straight from its statement: load the article as load_article does, walk
// every position that Down and Up reach, and read each page as the renderer does.
struct PageVerdict {
  int bad = 0;
  int first_line = 0;
  bool ends_in_two_zeros = false;
};

PageVerdict walk_every_page(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> area(field::text_area_size, 0);
  std::copy(field::text_prefix.begin(), field::text_prefix.end(), area.begin());
  std::copy_n(text.begin(), std::min(text.size(), field::text_body_size),
              area.begin() + field::text_prefix_size);
  const std::span<const std::uint8_t> t(area);
  PageVerdict v;
  auto page = [&](std::size_t p, int line) {
    const auto window = t.subspan(p, std::min(field::line_window_size, t.size() - p));
    const auto end = walk_lines(
        window, kPageLines, [](std::size_t, std::uint8_t) {}, [] {});
    if ((!end || *end > field::line_window_size - 2) && v.bad++ == 0) v.first_line = line;
  };
  std::size_t pos = kTopOfText;
  for (int line = 0;; ++line) {
    page(pos, std::max(line - 1, 1));
    if (pos > kTopOfText) page(prev_line_pos(t, pos), std::max(line - 1, 1));
    const std::size_t next = next_line_pos(t, pos);
    if (next == pos) break;
    pos = next;
  }
  v.ends_in_two_zeros = pos + 1 < t.size() && t[pos] == kNUL && t[pos + 1] == kNUL;
  return v;
}

// Random articles whose lines are about as long as a page allows (their mean length differs
// from one article to the next), ended mostly by CR LF and now and then by a NUL, a lone CR or
// two NULs, so that some pages fit and some do not.
std::vector<std::uint8_t> random_article(std::mt19937& rng, std::size_t size) {
  std::vector<std::uint8_t> t{kCR, kLF};
  const std::size_t shortest = 35 + rng() % 30;
  while (t.size() < size) {
    const std::size_t length = rng() % 10 == 0 ? rng() % 3 : shortest + rng() % 30;
    for (std::size_t i = 0; i < length; ++i)
      t.push_back(static_cast<std::uint8_t>('a' + rng() % 26));
    const auto r = rng() % 100;
    if (r < 85) {
      t.insert(t.end(), {kCR, kLF});
    } else if (r < 93) {
      t.push_back(kNUL);
    } else if (r < 97) {
      t.push_back(kCR);
    } else if (r < 99) {
      t.insert(t.end(), {kNUL, kNUL});
    }
  }
  t.resize(size);
  return t;
}

TEST(Checker, PageRuleAgreesWithAWalkOfEveryReachablePage) {
  std::mt19937 rng(13);
  int overflowing = 0;
  for (int round = 0; round < 60; ++round) {
    const int k = round % kArticleCount;
    Image img = make_valid_image();
    const auto text = random_article(rng, tools::article_slot_size(k));
    put_article(img, k, text);
    const PageVerdict want = walk_every_page(text);
    std::string pages, down;
    for (const auto& f : check_image(img.bytes())) {
      if (f.article != k) continue;
      if (f.message.find("need more than the 1,452 bytes") != std::string::npos) pages = f.message;
      if (f.message.find("Down runs to the end") != std::string::npos) down = f.message;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    if (want.bad == 0) {
      EXPECT_EQ(pages, "");
    } else {
      ++overflowing;
      EXPECT_EQ(pages, "article " + std::to_string(k + 1) + ", line " +
                           std::to_string(want.first_line) +
                           ": the 22 lines of the page from here need more than the 1,452 bytes "
                           "of line_window (" +
                           std::to_string(want.bad) + (want.bad == 1 ? " position" : " positions") +
                           " that Up and Down reach)");
    }
    EXPECT_EQ(down.empty(), want.ends_in_two_zeros);
  }
  // The random articles reach both outcomes of the rule.
  EXPECT_GT(overflowing, 5);
  EXPECT_LT(overflowing, 55);
}

}  // namespace
}  // namespace vgazine
