// Line steps over the text area.
#include "content/text_format.hpp"

namespace vgazine::content {

std::size_t next_line_pos(std::span<const std::uint8_t> text, std::size_t pos) {
  for (std::size_t i = pos; i + 1 < text.size(); ++i) {
    // When pos already stands on two NULs this returns pos itself, so further steps stay at the
    // end.
    if (text[i] == kNUL && text[i + 1] == kNUL) return i;
    if (text[i] == kCR && text[i + 1] == kLF) return i + 2;
  }
  return pos;
}

std::size_t prev_line_pos(std::span<const std::uint8_t> text, std::size_t pos) {
  for (std::size_t i = pos; i-- > kFirstReadable;) {
    // With a CR LF at 10 and 11, pos 12 steps back to 10, and next_line_pos leads from 10 to 12
    // again.
    if (i + 1 < text.size() && text[i] == kCR && text[i + 1] == kLF) return i;
  }
  return pos;
}

}  // namespace vgazine::content
