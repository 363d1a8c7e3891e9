// How the article text is read: where a page's lines end, and where a line step moves the page
// position. The viewer and the content checker share these rules, so that what the checker
// promises is what the reader does.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The index of the first NUL or CR in window[from, window.size()), or window.size() if none.
// Eight bytes are looked at a time.
inline std::size_t find_line_end(std::span<const std::uint8_t> window, std::size_t from) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101'0101'0101'0101u, highs = 0x8080'8080'8080'8080u;
    for (; i + 8 <= window.size(); i += 8) {
      std::uint64_t v;
      std::memcpy(&v, window.data() + i, 8);
      const std::uint64_t cr = v ^ (ones * kCR);
      // The lowest byte flagged here is the first NUL or CR (a flag may only be wrong above it).
      const std::uint64_t hit = ((v - ones) & ~v & highs) | ((cr - ones) & ~cr & highs);
      if (hit) return i + static_cast<std::size_t>(std::countr_zero(hit) / 8);
    }
  }
  for (; i < window.size(); ++i) {
    if (window[i] == kNUL || window[i] == kCR) return i;
  }
  return i;
}

// Reads `window` as the page renderer does, for `lines` lines: a NUL or a CR ends a line and
// takes the byte after it along unseen; any other byte is one character cell. Calls
// on_line(first, end) with the index range of every line's characters (it may be empty; the
// last line's ends at its line end or at the window's end) and on_line_end() after every line
// but the last. Returns the index of the last line's end, or nothing when the window runs out
// first.
template <class OnLine, class OnLineEnd>
std::optional<std::size_t> walk_line_runs(std::span<const std::uint8_t> window, int lines,
                                          OnLine&& on_line, OnLineEnd&& on_line_end) {
  std::size_t r = 0;
  while (r < window.size()) {
    const std::size_t end = find_line_end(window, r);
    on_line(r, end);
    if (end == window.size()) break;
    if (--lines == 0) return end;
    on_line_end();
    r = end + 2;
  }
  return std::nullopt;
}

// walk_line_runs a character at a time: on_char(index, byte) for every character.
template <class OnChar, class OnLineEnd>
std::optional<std::size_t> walk_lines(std::span<const std::uint8_t> window, int lines,
                                      OnChar&& on_char, OnLineEnd&& on_line_end) {
  return walk_line_runs(
      window, lines,
      [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) on_char(i, window[i]);
      },
      on_line_end);
}

// The position one line on from `pos`: past the next CR LF, or onto the first of two zero
// bytes (the end of the text), whichever comes first. Stays at `pos` if neither is found
// before the end of `text`.
std::size_t next_line_pos(std::span<const std::uint8_t> text, std::size_t pos);

// The position one line back from `pos`: the CR of the nearest CR LF that begins before `pos`.
// Stays at `pos` if there is none at or after byte kFirstReadable.
std::size_t prev_line_pos(std::span<const std::uint8_t> text, std::size_t pos);

}  // namespace vgazine::content
