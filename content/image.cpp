// The content image's storage, block accessors and the article table.
#include "content/image.hpp"

#include <algorithm>
#include <stdexcept>

namespace vgazine::content {

// Stores the content image as one byte vector, and converts article slots to table entries and
// entries to image offsets. Spans and Words point into that vector and must not outlive it.
Image::Image() : data_(kImageSize, 0) {}

Image::Image(std::span<const std::uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {
  if (data_.size() != kImageSize) throw std::invalid_argument("content image of the wrong size");
}

std::span<std::uint8_t> Image::text_block(int number) {
  // Number 0 becomes a huge index after the cast, so at() throws for it as for numbers past the
  // last block.
  const BlockInfo& b = kTextBlocks.at(static_cast<std::size_t>(number - 1));
  return std::span<std::uint8_t>(data_).subspan(b.offset(), b.size);
}

void build_article_table(Image& image) {
  auto table = image.article_table();
  for (int k = 0; k < kArticleCount; ++k) {
    const ArticleSlot& slot = kArticleSlots[static_cast<std::size_t>(k)];
    const auto segment = static_cast<std::uint16_t>(
        kTextBlocks[static_cast<std::size_t>(slot.text_block)].paragraph + kLoadParagraph);
    Word segment_word(&table[static_cast<std::size_t>(4 * k)]);
    Word offset_word(&table[static_cast<std::size_t>(4 * k + 2)]);
    segment_word = segment;
    offset_word = slot.offset;
  }
}

std::size_t entry_address(std::uint16_t segment, std::uint16_t offset) {
  // With kLoadParagraph 0, segment 0x10 and offset 5 give 16 * 16 + 5 = 261.
  return (static_cast<std::size_t>(segment) - kLoadParagraph) * kParagraph + offset;
}

}  // namespace vgazine::content
