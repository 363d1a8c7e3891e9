// The content image's accessors land at the layout's offsets, and the article table.
#include <gtest/gtest.h>

#include "content/image.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"

namespace vgazine {
namespace {
using namespace content;

// Each accessor's address minus the start of the image must give the layout's offset, so a shifted
// or resized field fails under its own name.
TEST(Image, AccessorsLandAtTheLayoutsOffsets) {
  Image img;
  const std::uint8_t* base = img.bytes().data();
  struct Case {
    const char* name;
    const std::uint8_t* at;
    std::size_t size;
    std::size_t offset;
    std::size_t expected_size;
  };
  // Sums are a block's start plus a place inside it. Neighbours meet exactly: the font's 8,960
  // bytes are 0x2300, where line_window begins, and text block 1 at 0x34230 plus 62,320 bytes ends
  // at 0x435A0, the start of block 2.
  const Case cases[] = {
      {"text_area", img.text_area().data(), img.text_area().size(), 0x7F0, 60'006},
      {"title_palette", img.title_palette().data(), 768, 0x7F0 + 0xEA7C, 768},
      {"font", img.font().data(), img.font().size(), 0xF570, 8'960},
      {"line_window", img.line_window().data(), img.line_window().size(), 0xF570 + 0x2300, 1'452},
      {"page_buffer", img.page_buffer().data(), img.page_buffer().size(), 0x11E20, 56'320},
      {"menu_strip", img.menu_strip().data(), img.menu_strip().size(), 0x1FA20, 19'840},
      {"title_picture", img.title_picture().data(), img.title_picture().size(), 0x247B0, 64'000},
      {"article_table", img.article_table().data(), img.article_table().size(), 0x341B0, 128},
      {"text block 1", img.text_block(1).data(), img.text_block(1).size(), 0x34230, 62'320},
      {"text block 2", img.text_block(2).data(), img.text_block(2).size(), 0x435A0, 60'096},
      {"text block 3", img.text_block(3).data(), img.text_block(3).size(), 0x52060, 50'208},
      {"text block 4", img.text_block(4).data(), img.text_block(4).size(), 0x5E480, 55'888},
      {"text block 5", img.text_block(5).data(), img.text_block(5).size(), 0x6BED0, 21'408},
      {"header_picture", img.header_picture().data(), img.header_picture().size(), 0x71270, 15'360},
      {"viewer_palette", img.viewer_palette().data(), 768, 0x71270 + 0x3C00, 768},
      {"menu_selection", &img.menu_selection(), 1, 0x1FA20 + 0x4D82, 1},
      {"saved_pic_mask", &img.saved_pic_mask(), 1, 0x7F0 + 0xEA75, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::size_t>(c.at - base), c.offset) << c.name;
    EXPECT_EQ(c.size, c.expected_size) << c.name;
  }
  EXPECT_EQ(img.bytes().size(), 479'600u);
  // The header picture and the 768-byte palette after it end on the image's last byte, so nothing
  // follows them.
  EXPECT_EQ(img.header_picture().data() + 15'360 + 768 - base, 479'600);
}

TEST(Image, WordFieldsAreLittleEndianAtTheirOffsets) {
  Image img;
  // The two bytes of each value differ, so swapped bytes would show: 0x1234 must be stored as 34
  // 12.
  img.text_pos() = 0x1234;
  img.menu_scroll() = 0xABCD;
  EXPECT_EQ(img.bytes()[0x7F0 + 0xEA7A], 0x34);
  EXPECT_EQ(img.bytes()[0x7F0 + 0xEA7B], 0x12);
  EXPECT_EQ(img.bytes()[0x1FA20 + 0x4D80], 0xCD);
  EXPECT_EQ(img.bytes()[0x1FA20 + 0x4D81], 0xAB);
  EXPECT_EQ(static_cast<std::uint16_t>(img.menu_scroll()), 0xABCD);
}

// An entry is four bytes, segment then offset, each low byte first. Article 5 takes bytes 20 to
// 23: 23 34 6A 66.
TEST(Image, ArticleTableHoldsSegmentThenOffset) {
  Image img;
  build_article_table(img);
  const auto t = img.article_table();
  struct Entry {
    int article;
    std::uint16_t segment, offset;
  };
  for (const Entry e :
       {Entry{0, 0x3423, 0}, Entry{5, 0x3423, 0x666A}, Entry{11, 0x435A, 0x8431},
        Entry{17, 0x5206, 0x93DD}, Entry{24, 0x5E48, 0xA794}, Entry{26, 0x6BED, 0x2CFB}}) {
    const std::size_t o = static_cast<std::size_t>(e.article) * 4;
    EXPECT_EQ(t[o] | (t[o + 1] << 8), e.segment) << e.article;
    EXPECT_EQ(t[o + 2] | (t[o + 3] << 8), e.offset) << e.article;
    // A segment counts units of 16 bytes: article 5 lies at 0x3423 * 16 + 0x666A = 0x3A89A, inside
    // text block 1, which starts at 0x34230.
    EXPECT_EQ(entry_address(e.segment, e.offset), e.segment * 16u + e.offset);
  }
  // Articles 0 to 26 fill 27 * 4 = 108 bytes; the rest of the table must stay zero.
  for (std::size_t i = 108; i < 128; ++i) EXPECT_EQ(t[i], 0) << i;
}

TEST(TextFormat, LineStepsStopAtTheEndsOfTheText) {
  // Texts holding NUL bytes are passed with an explicit length, since a string made from a bare
  // literal would stop at the first NUL.
  auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> text;
    std::size_t from, next, prev;
  };
  // In the first text "ab" starts at 6 and its CR LF sits at 8. Going forward from 6 lands past
  // that pair, at 10; going back lands on the line before, at 4. With no pair ahead, or at two
  // zeros, the forward step stays where it is.
  const Case cases[] = {
      {"line start", bytes(std::string("\0\0\r\n\r\nab\r\ncd\r\n", 14)), 6, 10, 4},
      {"at a CR LF", bytes(std::string("\0\0\r\n\r\nab\r\ncd\r\n", 14)), 8, 10, 4},
      {"two zeros end the text", bytes(std::string("\0\0\r\n\r\nab\0\0\0\0", 12)), 8, 8, 4},
      {"no pair before the end", bytes(std::string("\0\0\r\nabcdef", 10)), 4, 4, 2},
      {"nothing above byte 2", bytes(std::string("\r\n\r\n", 4)), 2, 4, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_line_pos(c.text, c.from), c.next) << c.name;
    EXPECT_EQ(prev_line_pos(c.text, c.from), c.prev) << c.name;
  }
}

}  // namespace
}  // namespace vgazine
