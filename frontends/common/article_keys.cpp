// The keys that open an article.
#include "frontends/common/article_keys.hpp"

#include <cstdint>

#include "hw/pc.hpp"

namespace vgazine::frontend {
namespace {

// An article is opened by stepping down the menu and pressing Space, each tap a make byte and, one
// retrace later, the break byte with bit 7 set. Typed numbers are checked against the same range.
constexpr std::uint8_t kDownMake = hw::kDown, kDownBreak = hw::kDown | 0x80;
constexpr std::uint8_t kSpaceMake = hw::kSpace, kSpaceBreak = hw::kSpace | 0x80;
// A menu step moves for 8 retraces; a tap every 10 starts each step at rest.
constexpr std::uint64_t kTapEvery = 10;

}  // namespace

std::vector<KeyEvent> keys_to_article(int number) {
  std::vector<KeyEvent> keys;
  if (number < 1 || number > kArticles) return keys;
  std::uint64_t r = 1;
  // Article 3 gives Down at retraces 1 and 11 and Space at 21, each released one retrace later;
  // article 1 needs Space alone.
  for (int i = 1; i < number; ++i, r += kTapEvery) {
    keys.push_back({r, {kDownMake}});
    keys.push_back({r + 1, {kDownBreak}});
  }
  keys.push_back({r, {kSpaceMake}});
  keys.push_back({r + 1, {kSpaceBreak}});
  return keys;
}

std::optional<int> parse_article_number(std::string_view text) {
  // Nine digits, at most 999999999, cannot overflow an int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kArticles) return std::nullopt;
  return n;
}

std::string article_number_rule(std::string_view text) {
  return "takes an article number from 1 to " + std::to_string(kArticles) +
         ", as the menu counts them, not \"" + std::string(text) + "\"";
}

}  // namespace vgazine::frontend
