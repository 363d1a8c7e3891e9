// Menu labels: text in the label alphabet (or the issue font) as an 80 x 8 block of the menu
// strip, and back.
#include "tools/issue/label.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "tools/cp866.hpp"

namespace vgazine::tools {
namespace {

constexpr std::uint8_t kLabelInk = 14;
constexpr int kStripWidth = 80;

using Glyph = std::array<bool, 40>;

Glyph glyph_of(const FontBytes& font, std::uint8_t code) {
  Glyph g{};
  if (code >= 0x20) {
    for (std::size_t i = 0; i < 40; ++i) g[i] = font[(code - 32u) * 40 + i] != 0;
  }
  return g;
}

bool row_blank(const Glyph& g, int r) {
  return std::none_of(g.begin() + r * 5, g.begin() + r * 5 + 5, [](bool b) { return b; });
}

// How a glyph shows in a label cell. `shift` moves it down; a label too tall for six rows
// (`shift` 0 there) keeps glyph rows 1..6, but first a top row with ink moves into a blank row
// below it, so that the dots of Ё stay over its shorter body.
LabelForm font_cell(const FontBytes& font, std::uint8_t code, int shift, bool tall) {
  Glyph g = glyph_of(font, code);
  if (tall && !row_blank(g, 0) && row_blank(g, 1)) {
    std::copy_n(g.begin(), 5, g.begin() + 5);
    std::fill_n(g.begin(), 5, false);
  }
  LabelForm cell{};
  for (int r = 0; r < 8; ++r) {
    const int y = r + shift;
    if (y < 1 || y > 6) continue;
    std::copy_n(g.begin() + r * 5, 5, cell.begin() + (y - 1) * 5);
  }
  return cell;
}

// The vertical placement of a label in the font alone: ink centred in rows 1..6, or, for
// letters that together need more than six rows, the glyphs' own rows 1..6.
std::pair<int, bool> font_placement(const std::vector<std::uint8_t>& text, const FontBytes& font) {
  int top = 8, bottom = -1;
  for (std::uint8_t c : text) {
    for (int i = 0; c >= 0x20 && i < 40; ++i) {
      if (font[(c - 32u) * 40 + static_cast<unsigned>(i)] != 0) {
        top = std::min(top, i / 5), bottom = std::max(bottom, i / 5);
      }
    }
  }
  if (bottom < top) return {0, false};
  const int height = bottom - top + 1;
  if (height > 6) return {0, true};
  return {1 + (6 - height) / 2 - top, false};
}

void put_cell(std::array<std::uint8_t, 640>& out, int x, const LabelForm& cell) {
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (cell[static_cast<std::size_t>(r * 5 + c)] && x + c >= 0 && x + c < kStripWidth) {
        out[static_cast<std::size_t>((r + 1) * kStripWidth + x + c)] = kLabelInk;
      }
    }
  }
}

// The cell whose left column is x; columns outside the strip read as blank.
LabelForm cell_at(std::span<const std::uint8_t> pixels, int x) {
  LabelForm cell{};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (x + c < 0 || x + c >= kStripWidth) continue;
      cell[static_cast<std::size_t>(r * 5 + c)] =
          pixels[static_cast<std::size_t>((r + 1) * kStripWidth + x + c)] != 0;
    }
  }
  return cell;
}

bool columns_blank(std::span<const std::uint8_t> pixels, int from) {
  for (int r = 0; r < 8; ++r) {
    for (int x = std::max(from, 0); x < kStripWidth; ++x) {
      if (pixels[static_cast<std::size_t>(r * kStripWidth + x)] != 0) return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> trim(std::vector<std::uint8_t> text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// The left edge of each character of a label drawn with the alphabet, and the label's width.
// Every cell is 5 columns; where the whole label still fits the strip, a wide letter followed
// by another letter gets one blank column more.
struct Layout {
  std::vector<int> x;
  int width = 0;
};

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

Layout label_layout(const std::vector<LabelForm>& forms) {
  const Layout gapped = layout(forms, true);
  return gapped.width <= kStripWidth ? gapped : layout(forms, false);
}

std::array<std::uint8_t, 640> render_font_label(const std::vector<std::uint8_t>& text,
                                                const FontBytes& font) {
  std::array<std::uint8_t, 640> out{};
  const auto [shift, tall] = font_placement(text, font);
  const int n = static_cast<int>(std::min<std::size_t>(text.size(), kLabelCells));
  const int x0 = (kStripWidth - 5 * n) / 2;
  for (int i = 0; i < n; ++i) {
    put_cell(out, x0 + 5 * i, font_cell(font, text[static_cast<std::size_t>(i)], shift, tall));
  }
  return out;
}

enum class Script { none, latin, cyrillic };

Script script_of(std::uint8_t code) {
  if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return Script::latin;
  if ((code >= 0x80 && code <= 0xAF) || (code >= 0xE0 && code <= 0xF1)) return Script::cyrillic;
  return Script::none;
}

// One code per cell. Where a Latin and a Cyrillic letter share a picture (А and A, Р and P), the
// script of the other letters of its word decides (DOS, BBS), then that of the label's other
// letters; a word of digits and such letters alone is Latin (13H), and Cyrillic is the choice
// left when nothing tells.
std::vector<std::uint8_t> pick_script(const std::vector<std::vector<std::uint8_t>>& cells) {
  auto only = [](const std::vector<std::uint8_t>& c, Script s) {
    const bool latin = std::any_of(c.begin(), c.end(),
                                   [](std::uint8_t b) { return script_of(b) == Script::latin; });
    const bool cyrillic = std::any_of(
        c.begin(), c.end(), [](std::uint8_t b) { return script_of(b) == Script::cyrillic; });
    return s == Script::latin ? latin && !cyrillic : cyrillic && !latin;
  };
  auto majority = [&](std::size_t from, std::size_t to) {
    int latin = 0, cyrillic = 0, digits = 0;
    for (std::size_t i = from; i < to; ++i) {
      latin += only(cells[i], Script::latin);
      cyrillic += only(cells[i], Script::cyrillic);
      digits += cells[i].front() >= '0' && cells[i].front() <= '9';
    }
    if (latin != cyrillic) return latin > cyrillic ? Script::latin : Script::cyrillic;
    return digits > 0 && latin == 0 ? Script::latin : Script::none;
  };
  const Script label = majority(0, cells.size());
  std::vector<std::uint8_t> text;
  for (std::size_t word = 0; word < cells.size();) {
    std::size_t end = word;
    while (end < cells.size() && cells[end].front() != ' ') ++end;
    Script wanted = majority(word, end);
    if (wanted == Script::none) wanted = label == Script::latin ? Script::latin : Script::cyrillic;
    for (std::size_t i = word; i < end; ++i) {
      const auto& c = cells[i];
      const auto it =
          std::find_if(c.begin(), c.end(), [&](std::uint8_t b) { return script_of(b) == wanted; });
      text.push_back(it != c.end() ? *it : c.front());
    }
    for (; end < cells.size() && cells[end].front() == ' '; ++end) text.push_back(' ');
    word = end;
  }
  return text;
}

// The codes whose cell is `want`, in code order (the space first).
std::vector<std::uint8_t> codes_showing(const std::array<LabelForm, 224>& shown,
                                        const LabelForm& want) {
  std::vector<std::uint8_t> found;
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    if (shown[code - 0x20] == want) found.push_back(static_cast<std::uint8_t>(code));
  }
  return found;
}

std::optional<std::vector<std::uint8_t>> read_font_label(std::span<const std::uint8_t> pixels,
                                                         const FontBytes& font) {
  // How every code shows in a cell, for each placement: -8 for a tall label, else the shift.
  std::array<std::array<LabelForm, 224>, 16> shown;
  for (int placement = -8; placement <= 7; ++placement) {
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
      shown[static_cast<std::size_t>(placement + 8)][code - 0x20] = font_cell(
          font, static_cast<std::uint8_t>(code), placement == -8 ? 0 : placement, placement == -8);
    }
  }
  for (int n = 1; n <= kLabelCells; ++n) {
    const int x0 = (kStripWidth - 5 * n) / 2;
    for (int placement = -8; placement <= 7; ++placement) {
      const auto& cells_of = shown[static_cast<std::size_t>(placement + 8)];
      std::vector<std::vector<std::uint8_t>> cells;  // the codes each cell can be
      for (int i = 0; i < n; ++i) {
        auto found = codes_showing(cells_of, cell_at(pixels, x0 + 5 * i));
        if (found.empty()) break;
        cells.push_back(std::move(found));
      }
      if (static_cast<int>(cells.size()) != n) continue;
      const std::vector<std::uint8_t> text = trim(pick_script(cells));
      const auto again = render_font_label(text, font);
      if (std::equal(again.begin(), again.end(), pixels.begin())) return text;
    }
  }
  return std::nullopt;
}

// Reads the label cell by cell from a left edge x0: each cell's codes, then a blank column
// after a wide letter when `gaps` and the next cell is not blank.
std::optional<std::vector<std::uint8_t>> read_alphabet_label(std::span<const std::uint8_t> pixels,
                                                             const FontBytes& font,
                                                             const LabelAlphabet& alphabet) {
  std::array<LabelForm, 224> shown;
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    shown[code - 0x20] = label_form(alphabet, font, static_cast<std::uint8_t>(code));
  }
  int first_ink = kStripWidth;
  for (int r = 1; r <= 6; ++r) {
    for (int x = 0; x < kStripWidth; ++x) {
      if (pixels[static_cast<std::size_t>(r * kStripWidth + x)] != 0) {
        first_ink = std::min(first_ink, x);
      }
    }
  }
  for (int x0 = first_ink - 4; x0 <= first_ink; ++x0) {
    for (const bool gaps : {true, false}) {
      std::vector<std::vector<std::uint8_t>> cells;
      bool ok = true;
      for (int x = x0; !columns_blank(pixels, x);) {
        if (cells.size() == static_cast<std::size_t>(kLabelCells)) {
          ok = false;
          break;
        }
        auto found = codes_showing(shown, cell_at(pixels, x));
        if (found.empty()) {
          ok = false;
          break;
        }
        const bool wide = is_wide(shown[found.front() - 0x20u]);
        cells.push_back(std::move(found));
        x += 5;
        // After a wide letter, a blank column unless a space follows (or nothing does).
        const LabelForm next = cell_at(pixels, x);
        const bool space_next = std::none_of(next.begin(), next.end(), [](bool b) { return b; });
        if (gaps && wide && !space_next) ++x;
      }
      if (!ok || cells.empty()) continue;
      const std::vector<std::uint8_t> text = trim(pick_script(cells));
      const auto again = render_label(text, font, alphabet);
      if (std::equal(again.begin(), again.end(), pixels.begin())) return text;
    }
  }
  return std::nullopt;
}

std::string hex2(unsigned v) {
  static const char* d = "0123456789ABCDEF";
  return std::string("0x") + d[(v >> 4) & 15] + d[v & 15];
}

}  // namespace

bool is_wide(const LabelForm& form) {
  for (int r = 0; r < 6; ++r) {
    if (form[static_cast<std::size_t>(r * 5 + 4)]) return true;
  }
  return false;
}

bool LabelAlphabet::empty() const {
  return std::none_of(forms.begin(), forms.end(), [](const auto& f) { return f.has_value(); });
}

LabelAlphabet parse_label_alphabet(std::string_view text, const std::string& file_name) {
  LabelAlphabet alphabet;
  int number = 0, header_line = 0;
  std::optional<unsigned> code;  // the form being read
  std::size_t row = 6;
  LabelForm form{};
  auto fail = [&](int line, const std::string& what) {
    throw std::runtime_error(file_name + ", line " + std::to_string(line) + ": " + what);
  };
  auto finish = [&](int line) {
    if (!code) return;
    if (row != 6) {
      fail(line, "label " + hex2(*code) + " (line " + std::to_string(header_line) + ") has " +
                     std::to_string(row) + (row == 1 ? " row" : " rows") + ", a label form has 6");
    }
    alphabet.forms[*code] = form;
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line.substr(0, 5) == "label") {
      finish(number);
      // "label 0xNN C": the code, then the character it stands for.
      const std::string_view rest = line.size() > 6 ? line.substr(6) : std::string_view{};
      const std::size_t space = rest.find(' ');
      const std::string_view hex = rest.substr(0, space);
      const std::string_view ch =
          space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
      unsigned c = 0;
      const bool hex_ok =
          line.size() > 6 && line[5] == ' ' && hex.size() == 4 && hex.substr(0, 2) == "0x" &&
          std::all_of(hex.begin() + 2, hex.end(),
                      [](char x) { return std::isxdigit(static_cast<unsigned char>(x)) != 0; });
      if (!hex_ok) fail(number, "expected \"label 0xNN C\": the character's code in hex, then it");
      c = static_cast<unsigned>(std::stoul(std::string(hex.substr(2)), nullptr, 16));
      if (c < 0x20) fail(number, "label " + hex2(c) + ": a label shows codes 0x20..0xFF only");
      const std::string want = c == 0x20 ? "space" : cp866_to_utf8({static_cast<std::uint8_t>(c)});
      if (ch != want) {
        fail(number, "label " + hex2(c) + " is \"" + want + "\" in code page 866, not \"" +
                         std::string(ch) + "\"");
      }
      if (alphabet.forms[c]) fail(number, "label " + hex2(c) + " given twice");
      code = c, row = 0, form = {}, header_line = number;
      continue;
    }
    if (!code) fail(number, "pixel row before the first \"label 0xNN C\" line");
    const std::string name = "label " + hex2(*code);
    if (row == 6) fail(number, name + " has more than 6 rows");
    if (line.size() != 5 ||
        std::any_of(line.begin(), line.end(), [](char x) { return x != '.' && x != '#'; })) {
      fail(number, name + ", row " + std::to_string(row + 1) +
                       ": a label row is 5 characters of '.' and '#'");
    }
    for (std::size_t x = 0; x < 5; ++x) form[row * 5 + x] = line[x] == '#';
    ++row;
  }
  finish(number);
  if (alphabet.forms[0x20] && std::any_of(alphabet.forms[0x20]->begin(),
                                          alphabet.forms[0x20]->end(), [](bool b) { return b; })) {
    throw std::runtime_error(file_name + ": the space (label 0x20) must be blank");
  }
  return alphabet;
}

LabelForm label_form(const LabelAlphabet& alphabet, const FontBytes& font, std::uint8_t code) {
  if (alphabet.forms[code]) return *alphabet.forms[code];
  return font_cell(font, code, 0, true);
}

std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& text_in,
                                           const FontBytes& font, const LabelAlphabet& alphabet) {
  if (alphabet.empty()) return render_font_label(text_in, font);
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

std::optional<std::vector<std::uint8_t>> read_label(std::span<const std::uint8_t> pixels,
                                                    const FontBytes& font,
                                                    const LabelAlphabet& alphabet) {
  if (pixels.size() != 640) return std::nullopt;
  if (std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; })) {
    return std::vector<std::uint8_t>{};
  }
  return alphabet.empty() ? read_font_label(pixels, font)
                          : read_alphabet_label(pixels, font, alphabet);
}

std::vector<std::string> label_warnings(const std::vector<std::uint8_t>& text,
                                        const FontBytes& font, const LabelAlphabet& alphabet) {
  std::vector<std::string> out;
  const bool tall = alphabet.empty() && font_placement(text, font).second;
  for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(kLabelCells); ++i) {
    const std::uint8_t c = text[i];
    if (c == ' ') continue;
    const std::string where =
        "column " + std::to_string(i + 1) + ", \"" + cp866_to_utf8({c}) + "\" (" + hex2(c) + ")";
    const bool from_font = !alphabet.forms[c];
    if (from_font && !alphabet.empty()) {
      out.push_back(where + " has no form in the label alphabet; it is drawn from the font");
    }
    if (!from_font || (alphabet.empty() && !tall)) continue;
    // Rows 1..6 of the glyph show, after the dots of a tall letter move down into a blank row.
    Glyph g = glyph_of(font, c);
    const bool top_moves = !row_blank(g, 0) && row_blank(g, 1);
    const bool cut_top = !row_blank(g, 0) && !top_moves, cut_bottom = !row_blank(g, 7);
    if (!cut_top && !cut_bottom) continue;
    const bool lower =
        (c >= 'a' && c <= 'z') || (c >= 0xA0 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF) || c == 0xF1;
    std::string what = lower && cut_bottom && !cut_top ? "a lower-case letter whose descender"
                       : cut_bottom && cut_top         ? "ink above and below the label's rows"
                       : cut_bottom                    ? "ink below the label's rows"
                                                       : "ink above the label's rows";
    out.push_back(where + ": " + what +
                  (what.front() == 'a' ? " the menu window cuts" : ", which the menu window cuts"));
  }
  return out;
}

}  // namespace vgazine::tools
