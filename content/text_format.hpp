// How the article text is read: where a page's lines end, and where a line step moves the page
// position. The viewer and the content checker share these rules, so that what the checker
// promises is what the reader does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vgazine::content {

inline constexpr std::uint8_t kCR = 0x0D;
inline constexpr std::uint8_t kLF = 0x0A;
inline constexpr std::uint8_t kNUL = 0x00;
inline constexpr std::uint8_t kTerminator = 0xFF;
inline constexpr int kPageLines = 22;
inline constexpr int kLineCells = 64;
// The text area is read from this byte on; its two leading zero bytes are never looked at.
inline constexpr std::size_t kFirstReadable = 2;
inline constexpr std::uint16_t kTopOfText = 2;

// Reads `window` as the page renderer does, for `lines` lines: a NUL or a CR ends a line and
// takes the byte after it along unseen; any other byte is one character cell. Calls
// on_char(index, byte) for every character and on_line_end() after every line but the last.
// Returns the index of the last line's end, or nothing when the window runs out first.
template <class OnChar, class OnLineEnd>
std::optional<std::size_t> walk_lines(std::span<const std::uint8_t> window, int lines,
                                      OnChar&& on_char, OnLineEnd&& on_line_end) {
  std::size_t r = 0;
  while (r < window.size()) {
    const std::uint8_t b = window[r];
    if (b == kNUL || b == kCR) {
      if (--lines == 0) return r;
      on_line_end();
      r += 2;
    } else {
      on_char(r, b);
      r += 1;
    }
  }
  return std::nullopt;
}

// The position one line on from `pos`: past the next CR LF, or onto the first of two zero
// bytes (the end of the text), whichever comes first. Stays at `pos` if neither is found
// before the end of `text`.
std::size_t next_line_pos(std::span<const std::uint8_t> text, std::size_t pos);

// The position one line back from `pos`: the CR of the nearest CR LF that begins before `pos`.
// Stays at `pos` if there is none at or after byte kFirstReadable.
std::size_t prev_line_pos(std::span<const std::uint8_t> text, std::size_t pos);

}  // namespace vgazine::content
