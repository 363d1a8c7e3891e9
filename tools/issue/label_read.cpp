// Menu labels read back: the label text (code page 866) that a block of the strip shows.
#include <algorithm>
#include <span>

#include "tools/issue/label.hpp"
#include "tools/issue/label_cells.hpp"

namespace vgazine::tools {
namespace {
using namespace label_cells;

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

}  // namespace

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

}  // namespace vgazine::tools
