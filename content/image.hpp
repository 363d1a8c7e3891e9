// The content image: one 479,600-byte array holding the pictures, palettes, font, article table
// and texts, and also the program's working areas and state, each at its fixed place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/layout.hpp"

namespace vgazine::content {

// A 16-bit little-endian field inside the image, used like a plain integer.
class Word {
 public:
  explicit Word(std::uint8_t* at) : at_(at) {}
  operator std::uint16_t() const { return static_cast<std::uint16_t>(at_[0] | (at_[1] << 8)); }
  Word& operator=(std::uint16_t v) {
    at_[0] = static_cast<std::uint8_t>(v & 0xFF);
    at_[1] = static_cast<std::uint8_t>(v >> 8);
    return *this;
  }
  Word& operator=(const Word& other) { return *this = static_cast<std::uint16_t>(other); }
  Word(const Word&) = default;

 private:
  std::uint8_t* at_;
};

class Image {
 public:
  // All zero bytes: a blank layout that a builder or a test fills in.
  Image();
  // A copy of `bytes`, which must be exactly kImageSize long (see from_bytes for a checked form).
  explicit Image(std::span<const std::uint8_t> bytes);

  std::span<std::uint8_t> bytes() { return data_; }
  std::span<const std::uint8_t> bytes() const { return data_; }

  std::span<std::uint8_t, kFrameBytes> title_picture() {
    return fixed<kFrameBytes>(block::title_picture.offset());
  }
  std::span<std::uint8_t, kPaletteBytes> title_palette() {
    return fixed<kPaletteBytes>(field::title_palette);
  }
  std::span<std::uint8_t, 15'360> header_picture() { return fixed<15'360>(field::header_picture); }
  std::span<std::uint8_t, kPaletteBytes> viewer_palette() {
    return fixed<kPaletteBytes>(field::viewer_palette);
  }
  std::span<std::uint8_t, field::menu_strip_size> menu_strip() {
    return fixed<field::menu_strip_size>(field::menu_strip);
  }
  std::span<std::uint8_t, field::font_size> font() { return fixed<field::font_size>(field::font); }
  std::span<std::uint8_t, field::line_window_size> line_window() {
    return fixed<field::line_window_size>(field::line_window);
  }
  std::span<std::uint8_t, kPageBytes> page_buffer() {
    return fixed<kPageBytes>(block::page_buffer.offset());
  }
  std::span<std::uint8_t, 128> article_table() { return fixed<128>(block::article_table.offset()); }
  std::span<std::uint8_t, field::text_area_size> text_area() {
    return fixed<field::text_area_size>(field::text_area);
  }
  // Text block 1..5.
  std::span<std::uint8_t> text_block(int number);

  Word text_pos() { return Word(&data_[field::text_pos]); }
  Word menu_scroll() { return Word(&data_[field::menu_scroll]); }
  std::uint8_t& menu_selection() { return data_[field::menu_selection]; }
  std::uint8_t& saved_pic_mask() { return data_[field::saved_pic_mask]; }

 private:
  template <std::size_t N>
  std::span<std::uint8_t, N> fixed(std::size_t offset) {
    return std::span<std::uint8_t, N>(data_.data() + offset, N);
  }

  std::vector<std::uint8_t> data_;
};

// The article table's segments are paragraphs counted from the start of the image, as if the
// image were loaded at paragraph 0, so an entry's segment * 16 + offset is the byte offset of the
// article in the image.
inline constexpr std::uint16_t kLoadParagraph = 0;

// Writes the 27 entries of article_table: segment word first, then offset word.
void build_article_table(Image& image);

// The byte offset in the image that an article_table entry names.
std::size_t entry_address(std::uint16_t segment, std::uint16_t offset);

}  // namespace vgazine::content
