// Menu labels: an article's label text as the menu strip shows it, and back.
//
// A label is drawn from the label alphabet (labels.txt): for each character a form of
// six rows of five pixels, the rows 1..6 of a label's block, the only ones the menu shows. A
// character with no form there takes rows 1..6 of its glyph in the font. Without an alphabet
// (an issue folder with no labels.txt) a label is the font's glyphs, centred on their ink.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/font_text.hpp"

namespace vgazine::tools {

// A label holds at most this many characters (16 cells of 5 pixels in the 80-pixel strip).
inline constexpr int kLabelCells = 16;

// Rows 1..6 of a label's block in one cell: 6 rows of 5 pixels, true where there is ink.
using LabelForm = std::array<bool, 30>;

// A form with ink in its fifth column is wide: where the label has room, a blank column follows
// it, so that it does not touch the next letter.
bool is_wide(const LabelForm& form);

// The label alphabet: a form for each code page 866 code that has one.
struct LabelAlphabet {
  std::array<std::optional<LabelForm>, 256> forms;
  bool empty() const;
};

// labels.txt: per form a header "label 0xNN C" (the code in hex, then the character itself,
// which must be that code's; "space" for 0x20) and 6 rows of 5 characters, '.' background and
// '#' ink. Lines starting with ';' are comments; blank lines are ignored. Throws
// std::runtime_error "FILE, line N: ..." on a malformed file.
LabelAlphabet parse_label_alphabet(std::string_view text, const std::string& file_name);

// How `code` shows in a label: its form in `alphabet`, else rows 1..6 of its glyph.
LabelForm label_form(const LabelAlphabet& alphabet, const FontBytes& font, std::uint8_t code);

// The label of one article as the menu strip shows it: 80 x 8 pixels, colour 14 on 0.
std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& cp866,
                                           const FontBytes& font,
                                           const LabelAlphabet& alphabet = {});

// The label text (code page 866) that renders to a label block's 640 pixels, or nothing when
// they are not a label in `font` and `alphabet`.
std::optional<std::vector<std::uint8_t>> read_label(std::span<const std::uint8_t> pixels,
                                                    const FontBytes& font,
                                                    const LabelAlphabet& alphabet = {});

// What a reader would miss in a label drawn with `alphabet`: characters with no form of their
// own (drawn from the font), and ink of the font's glyph that falls outside the six rows (a
// descender, an accent). One message per character, naming it and its column.
std::vector<std::string> label_warnings(const std::vector<std::uint8_t>& cp866,
                                        const FontBytes& font, const LabelAlphabet& alphabet);

// The label alphabet of the issue that ships with the tools (issue/labels.txt, built in), by
// which images made from it are read back.
std::string_view shipped_label_alphabet();

}  // namespace vgazine::tools
