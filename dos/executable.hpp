// The DOS edition: a content image with the reader's own program in its program block, behind
// an MZ header, as one file that DOS loads whole and starts at the image's first byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vgazine::dos {

inline constexpr std::size_t kHeaderBytes = 32;  // two paragraphs, no relocations
inline constexpr std::uint16_t kStackTop = 0x7E0;

// The header's fields that the loader reads (all little-endian words).
struct MzHeader {
  std::uint16_t last_page_bytes = 0;  // bytes in the last 512-byte page, 0 for a full one
  std::uint16_t pages = 0;            // 512-byte pages of the file, header included
  std::uint16_t relocations = 0;
  std::uint16_t header_paragraphs = 0;
  std::uint16_t min_extra_paragraphs = 0;
  std::uint16_t max_extra_paragraphs = 0;
  std::uint16_t ss = 0, sp = 0;  // relative to the load paragraph
  std::uint16_t ip = 0, cs = 0;
  std::uint16_t relocation_table = 0;
};

// The executable: the header, then `image` with its program block replaced by `program`
// (padded with zeros to the block's 2,032 bytes). `image` must be a content image and `program`
// at most a block long; throws std::invalid_argument otherwise.
std::vector<std::uint8_t> make_executable(std::span<const std::uint8_t> image,
                                          std::span<const std::uint8_t> program);

// The header of an MZ file, or nothing when `file` is none (too short, no "MZ").
struct ParsedHeader {
  MzHeader header;
  bool valid = false;
};
ParsedHeader read_header(std::span<const std::uint8_t> file);

}  // namespace vgazine::dos
