// What the page adds around the reader without changing it: the keys that lead to an article,
// and the text of the selected article for the page's text view.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "content/image.hpp"
#include "frontends/common/keyscript.hpp"

namespace vgazine::web {

inline constexpr int kArticles = 27;

// The key bytes that open article `number` (1..27, as the menu counts) from the title screen
// at rest: `number - 1` taps of Down, one retrace each and each after the menu's 8-frame move
// has ended, then a tap of Space. Empty for a number outside 1..27.
std::vector<frontend::KeyEvent> keys_to_article(int number);

// The article that menu_selection names, 1..27 (menu_selection counts 4 per article).
int selected_article(content::Image& image);

// The selected article's text as the reader loads it into text_area, in code page 866, with
// each line ended by '\n' where the page renderer ends one (CR LF, or a NUL and the byte after
// it), up to the end of the text (two zero bytes).
std::string article_text(const content::Image& image);

// Where the open article's page stands: the line at its top (1-based, as text_pos counts lines
// from the top of the text) and the number of lines the page can scroll to (the last of which
// is the end of the text).
struct Position {
  int line = 1;
  int lines = 1;
};
Position article_position(content::Image& image);

}  // namespace vgazine::web
