// Reflowing paragraphs of a UTF-8 text to a line width, for authors of articles.
#pragma once

#include <string>

namespace vgazine::tools {

// Paragraphs are separated by blank lines. A paragraph whose first line is indented, or that
// holds box-drawing characters, is kept as it is (listings, tables). With `justify`, every line
// of a paragraph but its last is widened to exactly `width` characters by spreading spaces.
std::string wrap_text(const std::string& text, int width, bool justify);

}  // namespace vgazine::tools
