// The font as an editable text file: per glyph a header "glyph 0xNN U+XXXX C" and 8 rows of 5
// characters, '.' for background 0 and '#' for the ink colour 10. Lines starting with ';' are
// comments; blank lines are ignored; CR LF line ends read as LF. The glyphs stand in code order,
// 0x20 to 0xFF, each exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vgazine::tools {

using FontBytes = std::array<std::uint8_t, 8'960>;

// Throws std::runtime_error with "FILE, line N: ..." on a malformed file, before writing
// anything outside the glyph being read.
FontBytes parse_font_text(std::string_view text, const std::string& file_name);

// Throws std::runtime_error if a glyph uses a colour other than 0 and 10.
std::string format_font_text(const FontBytes& font);

}  // namespace vgazine::tools
