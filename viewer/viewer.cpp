// The article viewer: loading the selected article into the text area, drawing pages of it in
// the 5 x 8 font, and the viewer loop with its smooth scrolling.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "content/text_format.hpp"
#include "shell/program.hpp"

namespace vgazine {
namespace {

using content::kTopOfText;

constexpr std::size_t kRowBytes = 320;
constexpr std::size_t kLineBytes = 2'560;      // 8 pixel rows of the page
constexpr std::size_t kShiftBytes = 640;       // 2 pixel rows
constexpr std::size_t kShiftedBytes = 55'680;  // 174 rows move on every shift
constexpr std::size_t kVisibleFirst = 5'120;   // page row 16: the window's first line
constexpr std::size_t kVisibleBytes = 48'640;  // 19 lines
constexpr std::size_t kHeaderBytes = 15'360;   // screen rows 0..47
constexpr std::size_t kGlyphBytes = 40;
constexpr std::size_t kGlyphRowBytes = 5;
constexpr std::uint16_t kPauseRetraces = 50;

// Glyphs are read 8 bytes at a time, up to 3 bytes before a glyph row or after it, the bytes
// that are not the row's masked or shifted away. The font's neighbours in the image give those
// bytes at its ends; the blank cell of a code with no glyph has its own.
constexpr std::size_t kGlyphSlack = 3;
static_assert(content::field::font >= kGlyphSlack &&
              content::field::font + content::field::font_size + kGlyphSlack <=
                  content::kImageSize);
constexpr std::array<std::uint8_t, kGlyphSlack + kGlyphBytes + kGlyphSlack> kBlankCell{};

// A cell at a pen up to this far into the page has all its rows inside it, and so has the cell
// that follows it, whose rows cover the 3 bytes behind each of its 8-byte stores.
constexpr std::size_t kWideRowsEnd = content::kPageBytes - kRowBytes * 7 - 2 * kGlyphRowBytes;

constexpr bool kLittle = std::endian::native == std::endian::little;

// The 8 bytes at `p` as a number whose lowest byte is p[0].
std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (!kLittle) v = __builtin_bswap64(v);
  return v;
}

void store8(std::uint8_t* p, std::uint64_t v) {
  if constexpr (!kLittle) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Bytes [from, to) of an 8-byte number.
constexpr std::uint64_t bytes_mask(int from, int to) {
  return (to == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * to)) - 1) &
         ~((std::uint64_t{1} << (8 * from)) - 1);
}

// The 8 rows of the glyph at `g`, 320 bytes apart from `at`, each as one 8-byte store: the row's
// 5 bytes, then 3 zero bytes.
void write_wide_rows(const std::uint8_t* g, std::uint8_t* at) {
  for (std::size_t k = 0; k < 8; ++k) {
    store8(at + kRowBytes * k, load8(g + kGlyphRowBytes * k) & bytes_mask(0, 5));
  }
}

}  // namespace

void Program::open_article() {
  show_header();
  load_article();
  viewer_loop();
  show_title_screen();
}

void Program::show_header() {
  const auto header = img_.header_picture();
  std::copy(header.begin(), header.end(), pc_.frame_buffer().begin());
  pc_.load_palette(img_.viewer_palette());
}

// Copies the article named by menu_selection into the body of text_area, byte by byte, up to its
// 0xFF. Nothing else ends the copy: an article whose 0xFF lies in a later block runs on into it.
// The only other stops are the bounds: the end of the body, past which nothing is written, and
// the end of the image, outside which nothing is read.
void Program::load_article() {
  const auto area = img_.text_area();
  const auto body = area.subspan(content::field::text_prefix_size);
  std::fill(body.begin(), body.end(), 0);
  const auto table = img_.article_table();
  const std::size_t entry = img_.menu_selection();
  if (entry + 4 > table.size()) return;
  const std::uint16_t segment = content::Word(&table[entry]);
  const std::uint16_t offset = content::Word(&table[entry + 2]);
  const std::size_t from = content::entry_address(segment, offset);
  const auto image = img_.bytes();
  if (from >= image.size()) return;
  const std::size_t n = std::min(body.size(), image.size() - from);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = image[from + i];
    if (b == content::kTerminator) break;
    body[i] = b;
  }
}

void Program::render_page() {
  const auto area = img_.text_area();
  const auto window = img_.line_window();
  const auto font = img_.font();
  const auto page = img_.page_buffer();
  // The copy stops at the end of text_area; what it cannot fill stays zero, which reads as
  // empty lines.
  const std::size_t pos = std::min<std::size_t>(img_.text_pos(), area.size());
  const std::size_t n = std::min(window.size(), area.size() - pos);
  std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(pos), n, window.begin());
  std::fill(window.begin() + static_cast<std::ptrdiff_t>(n), window.end(), 0);
  std::fill(page.begin(), page.end(), 0);

  // Each line's characters are drawn in turn, each cell's 8 glyph rows from the pen on, as the
  // pen moves. The 64 cells of a line's first pixel row never reach past the page, nor into the
  // cells of another line; eight of them side by side go out as whole 8-byte rows. The cells
  // after them go one at a time, each row as one 8-byte store whose last 3 bytes are zero: they
  // fall on the first 3 bytes of the same row of the cell at pen + 5, which the next character
  // then writes over. The last character of a line has no such follower (what lies there may be
  // drawn already: the row a 65th character of the line above left there), so its rows are
  // written as 5 bytes; so are those of cells near the end of the page, where only the rows that
  // fit are written.
  const std::uint8_t* const glyphs = img_.bytes().data() + content::field::font;
  const std::uint8_t* const blank = kBlankCell.data() + kGlyphSlack;
  std::uint8_t* const out = page.data();
  std::size_t origin = 0;
  const auto glyph = [&](std::uint8_t b) {
    // Codes below 0x20 have no glyph (their cells would lie past the font): a blank cell,
    // which replaces what is below it as a glyph does.
    return b >= 0x20 ? glyphs + kGlyphBytes * (b - 32u) : blank;
  };
  content::walk_line_runs(
      window, content::kPageLines,
      [&](std::size_t first, std::size_t end) {
        std::size_t pen = origin;
        for (std::size_t i = first; i < end; ++i, pen += kGlyphRowBytes) {
          const std::uint8_t* const g = glyph(window[i]);
          if (i + 1 < end && pen <= kWideRowsEnd) {
            write_wide_rows(g, out + pen);
            continue;
          }
          for (std::size_t k = 0; k < 8 && pen + kRowBytes * k + kGlyphRowBytes <= page.size();
               ++k) {
            std::memcpy(out + pen + kRowBytes * k, g + kGlyphRowBytes * k, kGlyphRowBytes);
          }
        }
      },
      [&] { origin += kLineBytes; });
}

void Program::present_page() {
  const auto page = img_.page_buffer();
  std::memcpy(pc_.frame_buffer().data() + kHeaderBytes, page.data() + kVisibleFirst, kVisibleBytes);
}

void Program::shift_page_up() {
  const auto page = img_.page_buffer();
  std::memmove(page.data(), page.data() + kShiftBytes, kShiftedBytes);
}

void Program::shift_page_down() {
  const auto page = img_.page_buffer();
  std::memmove(page.data() + kShiftBytes, page.data(), kShiftedBytes);
}

void Program::next_line() {
  img_.text_pos() =
      static_cast<std::uint16_t>(content::next_line_pos(img_.text_area(), img_.text_pos()));
}

void Program::prev_line() {
  img_.text_pos() =
      static_cast<std::uint16_t>(content::prev_line_pos(img_.text_area(), img_.text_pos()));
}

void Program::viewer_loop() {
  render_page();
  present_page();
  for (;;) {
    if (pc_.latest_scan_code() == hw::kDown) {
      for (int i = 0; i < 4; ++i) {
        shift_page_up();
        pc_.wait_retrace();
        present_page();
      }
      next_line();
      render_page();
    }
    if (pc_.latest_scan_code() == hw::kUp && img_.text_pos() != kTopOfText) {
      for (int i = 0; i < 4; ++i) {
        shift_page_down();
        pc_.wait_retrace();
        present_page();
      }
      prev_line();
      render_page();
    }
    if (pc_.latest_scan_code() == hw::kEsc) break;
  }
  // The key that closes the article would also end the program from the menu; the pause lets a
  // short press close only the article.
  pc_.wait_retraces(kPauseRetraces);
  img_.text_pos() = kTopOfText;
}

}  // namespace vgazine
