// Menu labels: text in the issue font as an 80 x 8 block of the menu strip, and back.
#include "tools/issue/label.hpp"

#include <algorithm>

namespace vgazine::tools {
namespace {

constexpr std::uint8_t kLabelInk = 14;

// A label cell: rows 1..6 of the label's block, 5 pixels each, true where there is ink.
using LabelCell = std::array<bool, 30>;

// How a glyph shows in a label cell. `shift` moves it down; a label too tall for six rows
// (`shift` 0 there) keeps glyph rows 1..6, but first a top row with ink moves into a blank row
// below it, so that the dots of Ё stay over its shorter body.
LabelCell label_cell(const FontBytes& font, std::uint8_t code, int shift, bool tall) {
  std::array<bool, 40> g{};
  if (code >= 0x20) {
    for (std::size_t i = 0; i < 40; ++i) g[i] = font[(code - 32u) * 40 + i] != 0;
  }
  auto row_blank = [&](int r) {
    return std::none_of(g.begin() + r * 5, g.begin() + r * 5 + 5, [](bool b) { return b; });
  };
  if (tall && !row_blank(0) && row_blank(1)) {
    std::copy_n(g.begin(), 5, g.begin() + 5);
    std::fill_n(g.begin(), 5, false);
  }
  LabelCell cell{};
  for (int r = 0; r < 8; ++r) {
    const int y = r + shift;
    if (y < 1 || y > 6) continue;
    std::copy_n(g.begin() + r * 5, 5, cell.begin() + (y - 1) * 5);
  }
  return cell;
}

// The vertical placement of a label: ink centred in rows 1..6, or, for letters that together
// need more than six rows, the glyphs' own rows 1..6.
std::pair<int, bool> label_placement(const std::vector<std::uint8_t>& text, const FontBytes& font) {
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

void put_cell(std::array<std::uint8_t, 640>& out, int x, const LabelCell& cell) {
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (cell[static_cast<std::size_t>(r * 5 + c)]) {
        out[static_cast<std::size_t>((r + 1) * 80 + x + c)] = kLabelInk;
      }
    }
  }
}

LabelCell cell_at(std::span<const std::uint8_t> pixels, int x) {
  LabelCell cell{};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      cell[static_cast<std::size_t>(r * 5 + c)] =
          pixels[static_cast<std::size_t>((r + 1) * 80 + x + c)] != 0;
    }
  }
  return cell;
}

}  // namespace

std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& text,
                                           const FontBytes& font) {
  std::array<std::uint8_t, 640> out{};
  const auto [shift, tall] = label_placement(text, font);
  const int n = static_cast<int>(std::min<std::size_t>(text.size(), kLabelCells));
  const int x0 = (80 - 5 * n) / 2;
  for (int i = 0; i < n; ++i) {
    put_cell(out, x0 + 5 * i, label_cell(font, text[static_cast<std::size_t>(i)], shift, tall));
  }
  return out;
}

// Finds the label text that renders to `pixels`: for each length and placement, the glyph of
// each cell, then the whole label drawn again to confirm it.
namespace {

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

}  // namespace

std::optional<std::vector<std::uint8_t>> read_label(std::span<const std::uint8_t> pixels,
                                                    const FontBytes& font) {
  if (std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; })) {
    return std::vector<std::uint8_t>{};
  }
  // How every code shows in a cell, for each placement: -8 for a tall label, else the shift.
  std::array<std::array<LabelCell, 224>, 16> shown;
  for (int placement = -8; placement <= 7; ++placement) {
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
      shown[static_cast<std::size_t>(placement + 8)][code - 0x20] = label_cell(
          font, static_cast<std::uint8_t>(code), placement == -8 ? 0 : placement, placement == -8);
    }
  }
  for (int n = 1; n <= kLabelCells; ++n) {
    const int x0 = (80 - 5 * n) / 2;
    for (int placement = -8; placement <= 7; ++placement) {
      const auto& cells_of = shown[static_cast<std::size_t>(placement + 8)];
      std::vector<std::vector<std::uint8_t>> cells;  // the codes each cell can be
      for (int i = 0; i < n; ++i) {
        const LabelCell want = cell_at(pixels, x0 + 5 * i);
        std::vector<std::uint8_t> found;
        for (unsigned code = 0x20; code <= 0xFF; ++code) {
          if (cells_of[code - 0x20] == want) found.push_back(static_cast<std::uint8_t>(code));
        }
        if (found.empty()) break;
        cells.push_back(std::move(found));
      }
      if (static_cast<int>(cells.size()) != n) continue;
      const std::vector<std::uint8_t> text = pick_script(cells);
      std::vector<std::uint8_t> trimmed = text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
      const auto again = render_label(trimmed, font);
      if (std::equal(again.begin(), again.end(), pixels.begin())) return trimmed;
    }
  }
  return std::nullopt;
}

}  // namespace vgazine::tools
