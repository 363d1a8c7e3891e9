// What the page adds around the reader without changing it: the text of the selected article for
// the page's text view. (The keys that lead to an article are frontends/common/article_keys.hpp.)
#pragma once

#include <string>

#include "content/image.hpp"

namespace vgazine::web {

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
