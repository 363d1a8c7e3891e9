// Opening an article directly: the keys a reader would press on the title screen to open it,
// for the page's article links and the tools' --article. Fed in virtual time (key_feed.hpp),
// they show nothing of the menu on the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/layout.hpp"
#include "frontends/common/keyscript.hpp"

namespace vgazine::frontend {

// The articles, numbered 1..27 as the menu lists them.
inline constexpr int kArticles = content::kArticleCount;

// The key bytes that open article `number` (1..27, as the menu counts) from the title screen
// at rest: `number - 1` taps of Down, one retrace each and each after the menu's 8-frame move
// has ended, then a tap of Space. Empty for a number outside 1..27.
std::vector<KeyEvent> keys_to_article(int number);

// An article number as a command line gives it: decimal digits only, 1..27.
std::optional<int> parse_article_number(std::string_view text);

// What is wrong with `text` as an article number, for the option's error message: "takes an
// article number from 1 to 27, as the menu counts them, not "TEXT"".
std::string article_number_rule(std::string_view text);

}  // namespace vgazine::frontend
