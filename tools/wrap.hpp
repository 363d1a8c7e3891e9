// Reflowing paragraphs of a UTF-8 text to a line width, for authors of articles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vgazine::tools {

// A place in a text: 1-based line, and 1-based column counted in characters.
struct TextPosition {
  int line = 0;
  int column = 0;
};

// Where `text` first stops being UTF-8 (a stray, truncated or overlong sequence), if anywhere.
std::optional<TextPosition> find_invalid_utf8(std::string_view text);

// Reflows the paragraphs of plain prose in `text`, a valid UTF-8 text, to `width` characters.
// Paragraphs are separated by blank lines; CR LF reads as LF, and the result ends its lines with
// LF. Preformatted blocks stay exactly as they are: a paragraph is kept whole when one of its
// lines begins with a space, a tab or the NUL marker, or holds a box-drawing or block
// character (listings, tables, hanging-indented lists). A line that begins with a dash starts a
// line of its own (dialogue, dash lists); a lone dash stays with the word before it, so no
// line begins with one. With `justify`, every line of a paragraph but its last is widened to
// exactly `width` characters by spreading the spaces between words.
std::string wrap_text(std::string_view text, int width, bool justify);

// A line that keeps its paragraph as it is (a listing, a table, a hanging-indented list): it
// begins with a space, a tab or the NUL marker, or holds a box-drawing or block character.
bool is_preformatted_line(std::string_view line);

}  // namespace vgazine::tools
