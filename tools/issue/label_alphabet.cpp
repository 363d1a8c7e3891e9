// The label alphabet file (labels.txt): a form of six rows of five pixels per character.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "tools/cp866.hpp"
#include "tools/issue/label.hpp"
#include "tools/pixel_text.hpp"

namespace vgazine::tools {

// Turns the text of labels.txt into a table of forms indexed by character code. The line reader
// read_pixel_text gets three callbacks that share one form buffer: one checks a header and clears
// the buffer, one fills a row of it, one stores it under the header's code. A table without a
// single form counts as empty.
bool LabelAlphabet::empty() const {
  return std::none_of(forms.begin(), forms.end(), [](const auto& f) { return f.has_value(); });
}

LabelAlphabet parse_label_alphabet(std::string_view text, const std::string& file_name) {
  LabelAlphabet alphabet;
  LabelForm form{};  // the form being read
  auto fail = [&](int line, const std::string& what) { pixel_text_error(file_name, line, what); };
  auto header = [&](int number, std::string_view line) {
    // "label 0xNN C": the code, then the character it stands for.
    const std::string_view rest = line.size() > 6 ? line.substr(6) : std::string_view{};
    const std::size_t space = rest.find(' ');
    const std::string_view hex = rest.substr(0, space);
    const std::string_view ch =
        space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    // The size test comes first because it guards line[5]. Exactly two hex digits keep the code
    // within 0xFF, so stoul cannot fail and the index fits the 256 forms: "label 0x41 A" gives 65
    // and "A".
    const bool hex_ok =
        line.size() > 6 && line[5] == ' ' && hex.size() == 4 && hex.substr(0, 2) == "0x" &&
        std::all_of(hex.begin() + 2, hex.end(),
                    [](char x) { return std::isxdigit(static_cast<unsigned char>(x)) != 0; });
    if (!hex_ok) fail(number, "expected \"label 0xNN C\": the character's code in hex, then it");
    const auto c = static_cast<unsigned>(std::stoul(std::string(hex.substr(2)), nullptr, 16));
    if (c < 0x20) fail(number, "label " + code_name(c) + ": a label shows codes 0x20..0xFF only");
    const std::string want = c == 0x20 ? "space" : cp866_to_utf8({static_cast<std::uint8_t>(c)});
    if (ch != want) {
      fail(number, "label " + code_name(c) + " is \"" + want + "\" in code page 866, not \"" +
                       std::string(ch) + "\"");
    }
    if (alphabet.forms[c]) fail(number, "label " + code_name(c) + " given twice");
    // The buffer is shared by all forms, so each header starts it blank.
    form = {};
    return c;
  };
  auto row = [&](unsigned code, std::size_t row, int number, std::string_view line) {
    if (!is_pixel_row(line, 5)) {
      fail(number, "label " + code_name(code) + ", row " + std::to_string(row + 1) +
                       ": a label row is 5 characters of '.' and '#'");
    }
    // Rows count from 0 here, so row 2, column 3 is element 13.
    for (std::size_t x = 0; x < 5; ++x) form[row * 5 + x] = line[x] == '#';
  };
  auto done = [&](unsigned code) { alphabet.forms[code] = form; };
  read_pixel_text(text, file_name, {"label", "\"label 0xNN C\"", "a label form", 6},
                  {header, row, done});
  // The layout takes a blank next cell for a space, and drawing drops trailing spaces, so ink in
  // this form would upset both.
  if (alphabet.forms[0x20] && std::any_of(alphabet.forms[0x20]->begin(),
                                          alphabet.forms[0x20]->end(), [](bool b) { return b; })) {
    throw std::runtime_error(file_name + ": the space (label 0x20) must be blank");
  }
  return alphabet;
}

}  // namespace vgazine::tools
