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

struct Cp866Result {
  std::vector<std::uint8_t> bytes;
  // On failure: 1-based column (in characters) of the first character code page 866 lacks.
  std::optional<int> bad_column;
  std::string bad_character;
};

// Converts one UTF-8 line; the NUL marker becomes a 0x00 byte.
Cp866Result utf8_to_cp866(std::string_view utf8);

// Converts code page 866 bytes to UTF-8; 0x00 bytes become the NUL marker.
std::string cp866_to_utf8(const std::vector<std::uint8_t>& bytes);

// The byte offset of the first sequence in `text` that is not UTF-8, if any.
std::optional<std::size_t> invalid_utf8_offset(std::string_view text);

// Number of characters (code points) in a UTF-8 string.
int utf8_length(std::string_view utf8);

}  // namespace vgazine::tools
