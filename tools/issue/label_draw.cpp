// Menu labels drawn: text in the label alphabet (or the issue font) as an 80 x 8 block of the
// menu strip, and what of it a reader would miss.
#include <algorithm>

#include "tools/cp866.hpp"
#include "tools/issue/label.hpp"
#include "tools/issue/label_cells.hpp"
#include "tools/pixel_text.hpp"

namespace vgazine::tools {
namespace {
using namespace label_cells;

// Draws a label into an 80 x 8 block by one of two paths. With an alphabet, each character gets a
// form, label_layout spaces the forms and render_label centres them; without one,
// render_font_label sets the glyphs in plain 5-column cells, at one vertical placement found from
// the ink of the whole text. Both paths end in put_cell, which leaves rows 0 and 7 of the block
// blank. label_warnings draws nothing but works out again which glyph rows would be lost.
constexpr std::uint8_t kLabelInk = 14;

// Writes ink only and never clears, so the block must start out zeroed. Cell row 0 lands in block
// row 1: with x = 10 its first pixel is element 90. Columns outside the strip are dropped.
void put_cell(std::array<std::uint8_t, 640>& out, int x, const LabelForm& cell) {
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (cell[static_cast<std::size_t>(r * 5 + c)] && x + c >= 0 && x + c < kStripWidth) {
        out[static_cast<std::size_t>((r + 1) * kStripWidth + x + c)] = kLabelInk;
      }
    }
  }
}

// The left edge of each character of a label drawn with the alphabet, and the label's width.
// Every cell is 5 columns; where the whole label still fits the strip, a wide letter followed
// by another letter gets one blank column more.
struct Layout {
  std::vector<int> x;
  int width = 0;
};

// Two wide letters get x = 0 and 6 and a width of 11: the last character adds no gap, nor does one
// before a space, whose blank form already separates.
Layout layout(const std::vector<LabelForm>& forms, bool gaps) {
  Layout l;
  int at = 0;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    l.x.push_back(at);
    at += 5;
    const bool next_letter =
        i + 1 < forms.size() &&
        std::any_of(forms[i + 1].begin(), forms[i + 1].end(), [](bool b) { return b; });
    if (gaps && is_wide(forms[i]) && next_letter) ++at;
  }
  l.width = at;
  return l;
}

// Gaps are kept or dropped for the whole label. Fifteen letters take 75 columns and leave room for
// five gaps; a sixth makes 81, and then all go.
Layout label_layout(const std::vector<LabelForm>& forms) {
  const Layout gapped = layout(forms, true);
  return gapped.width <= kStripWidth ? gapped : layout(forms, false);
}

}  // namespace

namespace label_cells {

Glyph glyph_of(const FontBytes& font, std::uint8_t code) {
  Glyph g{};
  // The font starts at code 0x20 with 40 bytes per glyph, so 'A' (0x41) begins at byte 1320. Lower
  // codes have no glyph and stay blank; without this test the unsigned subtraction would wrap.
  if (code >= 0x20) {
    for (std::size_t i = 0; i < 40; ++i) g[i] = font[(code - 32u) * 40 + i] != 0;
  }
  return g;
}

bool row_blank(const Glyph& g, int r) {
  return std::none_of(g.begin() + r * 5, g.begin() + r * 5 + 5, [](bool b) { return b; });
}

LabelForm font_cell(const FontBytes& font, std::uint8_t code, int shift, bool tall) {
  Glyph g = glyph_of(font, code);
  if (tall && !row_blank(g, 0) && row_blank(g, 1)) {
    std::copy_n(g.begin(), 5, g.begin() + 5);
    std::fill_n(g.begin(), 5, false);
  }
  LabelForm cell{};
  for (int r = 0; r < 8; ++r) {
    const int y = r + shift;
    // Glyph rows that land outside 1..6 are lost: shift 1 shows glyph rows 0..5, shift -1 shows
    // rows 2..7.
    if (y < 1 || y > 6) continue;
    std::copy_n(g.begin() + r * 5, 5, cell.begin() + (y - 1) * 5);
  }
  return cell;
}

std::pair<int, bool> font_placement(const std::vector<std::uint8_t>& text, const FontBytes& font) {
  int top = 8, bottom = -1;
  for (std::uint8_t c : text) {
    for (int i = 0; c >= 0x20 && i < 40; ++i) {
      if (font[(c - 32u) * 40 + static_cast<unsigned>(i)] != 0) {
        top = std::min(top, i / 5), bottom = std::max(bottom, i / 5);
      }
    }
  }
  // Without ink, top is still 8 and bottom -1, and any shift would do.
  if (bottom < top) return {0, false};
  const int height = bottom - top + 1;
  if (height > 6) return {0, true};
  // Ink in rows 0..4 has height 5 and gives 1 + 0 - 0 = 1, so it shows in rows 1..5; the division
  // rounds down, leaving an odd spare row below.
  return {1 + (6 - height) / 2 - top, false};
}

std::array<std::uint8_t, 640> render_font_label(const std::vector<std::uint8_t>& text,
                                                const FontBytes& font) {
  std::array<std::uint8_t, 640> out{};
  const auto [shift, tall] = font_placement(text, font);
  const int n = static_cast<int>(std::min<std::size_t>(text.size(), kLabelCells));
  // Three characters start at (80 - 15) / 2 = 32. read_font_label computes its left edge the same
  // way, so the two must change together.
  const int x0 = (kStripWidth - 5 * n) / 2;
  for (int i = 0; i < n; ++i) {
    put_cell(out, x0 + 5 * i, font_cell(font, text[static_cast<std::size_t>(i)], shift, tall));
  }
  return out;
}

}  // namespace label_cells

bool is_wide(const LabelForm& form) {
  for (int r = 0; r < 6; ++r) {
    if (form[static_cast<std::size_t>(r * 5 + 4)]) return true;
  }
  return false;
}

LabelForm label_form(const LabelAlphabet& alphabet, const FontBytes& font, std::uint8_t code) {
  if (alphabet.forms[code]) return *alphabet.forms[code];
  // The fixed placement makes a character look the same in every label, which lets
  // read_alphabet_label work from a single table of cells.
  return font_cell(font, code, 0, true);
}

std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& text_in,
                                           const FontBytes& font, const LabelAlphabet& alphabet) {
  if (alphabet.empty()) return render_font_label(text_in, font);
  // Trailing spaces go before the cut to 16 and the centring, so they do not push the text to the
  // left. Leading spaces stay and take up cells.
  std::vector<std::uint8_t> text = text_in;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() > static_cast<std::size_t>(kLabelCells)) text.resize(kLabelCells);
  std::vector<LabelForm> forms;
  for (std::uint8_t c : text) forms.push_back(label_form(alphabet, font, c));
  const Layout l = label_layout(forms);
  const int x0 = (kStripWidth - l.width) / 2;
  std::array<std::uint8_t, 640> out{};
  for (std::size_t i = 0; i < forms.size(); ++i) put_cell(out, x0 + l.x[i], forms[i]);
  return out;
}

std::vector<std::string> label_warnings(const std::vector<std::uint8_t>& text,
                                        const FontBytes& font, const LabelAlphabet& alphabet) {
  std::vector<std::string> out;
  // Without an alphabet, only a tall label can lose ink: any other is shifted until all its ink
  // fits the six rows.
  const bool tall = alphabet.empty() && font_placement(text, font).second;
  for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(kLabelCells); ++i) {
    const std::uint8_t c = text[i];
    if (c == ' ') continue;
    const std::string where = "column " + std::to_string(i + 1) + ", \"" + cp866_to_utf8({c}) +
                              "\" (" + code_name(c) + ")";
    const bool from_font = !alphabet.forms[c];
    if (from_font && !alphabet.empty()) {
      out.push_back(where + " has no form in the label alphabet; it is drawn from the font");
    }
    if (!from_font || (alphabet.empty() && !tall)) continue;
    // Rows 1..6 of the glyph show, after the dots of a tall letter move down into a blank row.
    Glyph g = glyph_of(font, c);
    const bool top_moves = !row_blank(g, 0) && row_blank(g, 1);
    // A top row that moves down stays visible, so it does not count as cut. Row 7 has no such
    // escape.
    const bool cut_top = !row_blank(g, 0) && !top_moves, cut_bottom = !row_blank(g, 7);
    if (!cut_top && !cut_bottom) continue;
    // The code page 866 lower-case letters: Latin, then Cyrillic in two separate runs, and ё at
    // 0xF1.
    const bool lower =
        (c >= 'a' && c <= 'z') || (c >= 0xA0 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF) || c == 0xF1;
    std::string what = lower && cut_bottom && !cut_top ? "a lower-case letter whose descender"
                       : cut_bottom && cut_top         ? "ink above and below the label's rows"
                       : cut_bottom                    ? "ink below the label's rows"
                                                       : "ink above the label's rows";
    // The joining words hang on the first letter of the phrase: only the descender phrase begins
    // with 'a'. A reworded phrase must keep to that.
    out.push_back(where + ": " + what +
                  (what.front() == 'a' ? " the menu window cuts" : ", which the menu window cuts"));
  }
  return out;
}

}  // namespace vgazine::tools
