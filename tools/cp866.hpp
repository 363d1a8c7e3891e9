// Code page 866 <-> UTF-8, through the C library's iconv.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vgazine::tools {

// U+2400 SYMBOL FOR NULL: how a source text writes a NUL byte.
inline constexpr std::string_view kNulMarker = "\u2400";

// A character of a line that code page 866 lacks: its 1-based column (in characters), and what
// is usually written for it instead ("-" for a dash, "..." for an ellipsis), if anything.
struct Cp866Miss {
  int column = 0;
  std::string character;
  std::string_view substitute;
};

struct Cp866Result {
  std::vector<std::uint8_t> bytes;
  // On failure: every character code page 866 lacks, in order, and the first one's column and
  // character again.
  std::vector<Cp866Miss> missing;
  std::optional<int> bad_column;
  std::string bad_character;
};

// Converts one UTF-8 line; the NUL marker becomes a 0x00 byte.
Cp866Result utf8_to_cp866(std::string_view utf8);

// What is usually written for `character` (one UTF-8 character) in a text of code page 866:
// "-" for the dashes and the minus, "..." for the ellipsis, a straight quote for the curly and
// angle quotes, a space for the no-break and thin spaces (0xFF, code page 866's no-break space,
// ends an article). Empty when there is none.
std::string_view usual_substitute(std::string_view character);

// `utf8` with every character that has a usual substitute replaced by it; `count` says how many.
std::string substitute_usual(std::string_view utf8, int& count);

// "; write - instead (wrap --substitute does)" for a character with a usual substitute, else "".
std::string substitute_hint(std::string_view character);

// Converts code page 866 bytes to UTF-8; 0x00 bytes become the NUL marker.
std::string cp866_to_utf8(const std::vector<std::uint8_t>& bytes);

// The byte offset of the first sequence in `text` that is not UTF-8, if any.
std::optional<std::size_t> invalid_utf8_offset(std::string_view text);

// Number of characters (code points) in a UTF-8 string.
int utf8_length(std::string_view utf8);

}  // namespace vgazine::tools
