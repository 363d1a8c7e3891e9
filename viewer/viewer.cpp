// The article viewer: loading the selected article into the text area, drawing pages of it in
// the 5 x 8 font, and the viewer loop with its smooth scrolling.
#include <algorithm>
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

  std::size_t origin = 0, pen = 0;
  std::uint8_t* const out = page.data();
  content::walk_lines(
      window, content::kPageLines,
      [&](std::size_t, std::uint8_t b) {
        // Codes below 0x20 have no glyph (their cells would lie past the font): a blank cell,
        // already there since the page was cleared.
        if (b >= 0x20) {
          const std::uint8_t* glyph = font.data() + kGlyphBytes * (b - 32u);
          if (pen + kRowBytes * 7 + kGlyphRowBytes <= page.size()) {
            for (std::size_t k = 0; k < 8; ++k) {
              std::memcpy(out + pen + kRowBytes * k, glyph + kGlyphRowBytes * k, kGlyphRowBytes);
            }
          } else {
            // A 65th and later character on a line lands where the pen arithmetic puts it (one
            // pixel row lower per 64 cells, from x 0); on the last line, its rows that would
            // fall past the page are dropped.
            for (std::size_t k = 0; k < 8 && pen + kRowBytes * k + kGlyphRowBytes <= page.size();
                 ++k) {
              std::memcpy(out + pen + kRowBytes * k, glyph + kGlyphRowBytes * k, kGlyphRowBytes);
            }
          }
        }
        pen += kGlyphRowBytes;
      },
      [&] {
        origin += kLineBytes;
        pen = origin;
      });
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
