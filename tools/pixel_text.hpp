// Small pictures drawn in a text file, the form of the font (font_text) and of the label
// alphabet (issue/label): a header line that starts with a keyword ("glyph", "label") names each
// picture by its code, and its rows follow, one line each, '.' for background and '#' for ink.
// Lines starting with ';' are comments; blank lines are ignored; CR LF line ends read as LF.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vgazine::tools {

// What one file's pictures are called and how tall they are.
struct PixelTextForm {
  std::string_view keyword;  // a header line starts with it: "glyph"
  std::string_view header;   // the header's form, for messages: "\"glyph 0xNN\""
  std::string_view kind;  // one picture, for messages: "a glyph" ("... has 7 rows, a glyph has 8")
  std::size_t rows;       // rows of each picture
};

// What the reader of one file does with it. Each may throw through pixel_text_error.
struct PixelTextHandlers {
  // A header line (number, text): the code of the picture it starts.
  std::function<unsigned(int, std::string_view)> header;
  // Row `row` (from 0) of the picture `code`, from line (number, text).
  std::function<void(unsigned code, std::size_t row, int number, std::string_view text)> row;
  // The picture `code` has all its rows.
  std::function<void(unsigned code)> done;
};

// Reads `text`, throwing std::runtime_error "FILE, line N: ..." at a row before the first header,
// a picture with more rows or fewer than `form.rows`, or whatever a handler refuses. The code of
// the last picture, or nothing when there is none.
std::optional<unsigned> read_pixel_text(std::string_view text, const std::string& file_name,
                                        const PixelTextForm& form,
                                        const PixelTextHandlers& handlers);

// The std::runtime_error "FILE, line N: WHAT".
[[noreturn]] void pixel_text_error(const std::string& file_name, int line, const std::string& what);

// A code as the files name it: "0x41", "0x401", "0x2014" (past 0xFFFF: "0x10000 or more").
std::string code_name(unsigned code);

// True when `line` is `width` characters of '.' and '#'.
bool is_pixel_row(std::string_view line, std::size_t width);

}  // namespace vgazine::tools
