// Where every block and field of the content image lies. All positions are fixed: the program's
// state and working areas live inside the image beside the content, at these offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vgazine::content {

inline constexpr std::size_t kParagraph = 16;
inline constexpr std::size_t kImageSize = 479'600;

struct BlockInfo {
  const char* name;
  std::size_t paragraph;
  std::size_t size;
  constexpr std::size_t offset() const { return paragraph * kParagraph; }
  constexpr std::size_t end() const { return offset() + size; }
};

// The blocks in image order; each starts where the previous one ends.
namespace block {
inline constexpr BlockInfo program{"program", 0x0000, 2'032};
inline constexpr BlockInfo data_group{"data group", 0x007F, 60'800};
inline constexpr BlockInfo font{"font block", 0x0F57, 10'416};
inline constexpr BlockInfo page_buffer{"page_buffer", 0x11E2, 56'320};
inline constexpr BlockInfo menu{"menu block", 0x1FA2, 19'856};
inline constexpr BlockInfo title_picture{"title_picture", 0x247B, 64'000};
inline constexpr BlockInfo article_table{"article_table", 0x341B, 128};
inline constexpr BlockInfo text1{"text block 1", 0x3423, 62'320};
inline constexpr BlockInfo text2{"text block 2", 0x435A, 60'096};
inline constexpr BlockInfo text3{"text block 3", 0x5206, 50'208};
inline constexpr BlockInfo text4{"text block 4", 0x5E48, 55'888};
inline constexpr BlockInfo text5{"text block 5", 0x6BED, 21'408};
inline constexpr BlockInfo header{"header block", 0x7127, 16'128};
}  // namespace block

inline constexpr std::array<BlockInfo, 13> kBlocks{
    block::program,       block::data_group,    block::font,  block::page_buffer, block::menu,
    block::title_picture, block::article_table, block::text1, block::text2,       block::text3,
    block::text4,         block::text5,         block::header};

inline constexpr std::array<BlockInfo, 5> kTextBlocks{block::text1, block::text2, block::text3,
                                                      block::text4, block::text5};

constexpr bool blocks_tile_the_image() {
  std::size_t at = 0;
  for (const auto& b : kBlocks) {
    if (b.offset() != at) return false;
    at = b.end();
  }
  return at == kImageSize;
}
static_assert(blocks_tile_the_image(), "blocks must follow one another without gaps");

// Fields, as absolute byte offsets in the image.
namespace field {
// Program block.
inline constexpr std::size_t program_size = block::program.size;
// The DOS edition's code lies in the block's first bytes; the rest is zero, the room in which its
// stack grows down from 0x7E0.
inline constexpr std::size_t program_code_size = 1'507;
inline constexpr std::size_t program_stack_top = 0x7E0;
// Data group.
inline constexpr std::size_t text_area = block::data_group.offset() + 0x0000;
inline constexpr std::size_t text_area_size = 60'006;
inline constexpr std::size_t text_prefix_size = 6;
// Two zero bytes never read, then two empty lines that stand before every article.
inline constexpr std::array<std::uint8_t, text_prefix_size> text_prefix{0x00, 0x00, 0x0D,
                                                                        0x0A, 0x0D, 0x0A};
inline constexpr std::size_t text_body_size = 60'000;
// Two NUL-terminated file names that no operation opens.
inline constexpr std::size_t reserved_names = block::data_group.offset() + 0xEA66;
inline constexpr std::size_t reserved_names_size = 15;
inline constexpr std::size_t saved_pic_mask = block::data_group.offset() + 0xEA75;
inline constexpr std::size_t reserved_words = block::data_group.offset() + 0xEA76;  // 4 bytes
inline constexpr std::size_t text_pos = block::data_group.offset() + 0xEA7A;
inline constexpr std::size_t title_palette = block::data_group.offset() + 0xEA7C;
inline constexpr std::size_t data_tail = block::data_group.offset() + 0xED7C;  // 4 zero bytes
// Font block.
inline constexpr std::size_t font = block::font.offset() + 0x0000;
inline constexpr std::size_t font_size = 8'960;
inline constexpr std::size_t line_window = block::font.offset() + 0x2300;
inline constexpr std::size_t line_window_size = 1'452;
inline constexpr std::size_t font_tail = block::font.offset() + 0x28AC;  // 4 zero bytes
// Menu block.
inline constexpr std::size_t menu_strip = block::menu.offset() + 0x0000;
inline constexpr std::size_t menu_strip_size = 19'840;
inline constexpr std::size_t menu_scroll = block::menu.offset() + 0x4D80;
inline constexpr std::size_t menu_selection = block::menu.offset() + 0x4D82;
inline constexpr std::size_t menu_tail = block::menu.offset() + 0x4D83;  // 13 zero bytes
// Header block.
inline constexpr std::size_t header_picture = block::header.offset() + 0x0000;
inline constexpr std::size_t viewer_palette = block::header.offset() + 0x3C00;
}  // namespace field

static_assert(field::text_area + field::text_area_size == field::reserved_names);
static_assert(field::reserved_names + field::reserved_names_size == field::saved_pic_mask);
static_assert(field::title_palette + 768 == field::data_tail);
static_assert(field::data_tail + 4 == block::data_group.end());
static_assert(field::line_window + field::line_window_size == field::font_tail);
static_assert(field::font_tail + 4 == block::font.end());
static_assert(field::menu_tail + 13 == block::menu.end());
static_assert(field::viewer_palette + 768 == block::header.end());

// Picture and strip geometry.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kFrameBytes = 64'000;
inline constexpr std::size_t kPaletteBytes = 768;
inline constexpr int kHeaderHeight = 48;
inline constexpr int kStripWidth = 80;
inline constexpr int kStripBlockRows = 8;
inline constexpr int kStripBlocks = 31;
inline constexpr int kGlyphCount = 224;
inline constexpr std::size_t kGlyphBytes = 40;
inline constexpr std::size_t kPageBytes = 56'320;

// Articles: 27 in menu order, spread over the five text blocks.
inline constexpr int kArticleCount = 27;
struct ArticleSlot {
  int text_block;        // 0..4, index into kTextBlocks
  std::uint16_t offset;  // of the article's first byte within its block
};
inline constexpr std::array<ArticleSlot, kArticleCount> kArticleSlots{{
    {0, 0x0000}, {0, 0x05CB}, {0, 0x16BD}, {0, 0x30A1}, {0, 0x5630}, {0, 0x666A}, {1, 0x0000},
    {1, 0x1AC0}, {1, 0x2FF7}, {1, 0x4266}, {1, 0x5B0D}, {1, 0x8431}, {2, 0x0000}, {2, 0x1FD8},
    {2, 0x2D52}, {2, 0x49A2}, {2, 0x6EC8}, {2, 0x93DD}, {2, 0xA691}, {3, 0x0000}, {3, 0x41A9},
    {3, 0x530B}, {3, 0x7F99}, {3, 0x91F5}, {3, 0xA794}, {4, 0x0000}, {4, 0x2CFB},
}};

constexpr bool is_last_in_block(int article) {
  return article == kArticleCount - 1 ||
         kArticleSlots[article + 1].text_block != kArticleSlots[article].text_block;
}

}  // namespace vgazine::content
