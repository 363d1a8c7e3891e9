// Start-up, the article menu and shutdown.
#include <algorithm>
#include <array>
#include <cstring>

#include "shell/program.hpp"

namespace vgazine {
namespace {

constexpr std::size_t kRowBytes = 320;
constexpr std::size_t kStripRowBytes = 80;
constexpr std::size_t kStripBlockBytes = 640;
constexpr std::uint16_t kLastScroll = 16'640;  // 26 articles down: the strip's last 40 rows
constexpr std::uint8_t kLastSelection = 104;   // article 26 * 4
constexpr std::size_t kWindowOrigin = 0x505;   // screen (5, 4)
constexpr int kWindowRows = 40;
constexpr int kBandFirst = 16, kBandLast = 23;  // window rows of the highlight band
constexpr std::uint8_t kHighlight = 12;

// At the largest scroll the window's last row is the strip's last row, so the window never
// reads past the strip, and the band sees strip rows 16..231 only: never the caps.
static_assert(kLastScroll == 26 * kStripBlockBytes);
static_assert(kLastScroll / kStripRowBytes + kWindowRows == 248);
static_assert(kLastScroll / kStripRowBytes + kBandLast == 231);

}  // namespace

void Program::show_title_screen() {
  pc_.load_palette(img_.title_palette());
  const auto title = img_.title_picture();
  std::copy(title.begin(), title.end(), pc_.frame_buffer().begin());
}

void Program::draw_menu_window() {
  const auto strip = img_.menu_strip();
  const auto screen = pc_.frame_buffer();
  const std::size_t first = img_.menu_scroll();
  static constexpr std::array<std::uint8_t, kStripRowBytes> kBlankRow{};
  for (int r = 0; r < kWindowRows; ++r) {
    const std::size_t at = first + static_cast<std::size_t>(r) * kStripRowBytes;
    // The scroll stays within the strip for any image whose menu_scroll starts as the layout
    // has it; for one that starts elsewhere, rows past the strip show as background.
    const std::uint8_t* src =
        at + kStripRowBytes <= strip.size() ? strip.data() + at : kBlankRow.data();
    std::uint8_t* dst = screen.data() + kWindowOrigin + static_cast<std::size_t>(r) * kRowBytes;
    if (r >= kBandFirst && r <= kBandLast) {
      for (std::size_t x = 0; x < kStripRowBytes; ++x) dst[x] = src[x] == 0 ? kHighlight : src[x];
    } else {
      std::memcpy(dst, src, kStripRowBytes);
    }
  }
}

void Program::menu_step() {
  draw_menu_window();
  if (pc_.latest_scan_code() == hw::kDown) {
    for (int i = 0; i < 8; ++i) {
      if (img_.menu_scroll() != kLastScroll) {
        img_.menu_scroll() = static_cast<std::uint16_t>(img_.menu_scroll() + kStripRowBytes);
        pc_.wait_retrace();
        draw_menu_window();
      }
    }
    if (img_.menu_selection() != kLastSelection) img_.menu_selection() += 4;
  } else if (pc_.latest_scan_code() == hw::kUp) {
    for (int i = 0; i < 8; ++i) {
      if (img_.menu_scroll() != 0) {
        img_.menu_scroll() = static_cast<std::uint16_t>(img_.menu_scroll() - kStripRowBytes);
        pc_.wait_retrace();
        draw_menu_window();
      }
    }
    if (img_.menu_selection() != 0) img_.menu_selection() -= 4;
  }
  // The open-article check ends every pass.
  if (pc_.latest_scan_code() == hw::kSpace) open_article();
}

void Program::start() {
  img_.saved_pic_mask() = pc_.mask_keyboard_irq();
  pc_.set_video_mode(hw::kModeVga);
  pc_.load_palette(img_.title_palette());
  content::build_article_table(img_);
  const auto title = img_.title_picture();
  std::copy(title.begin(), title.end(), pc_.frame_buffer().begin());
  do {
    menu_step();
  } while (pc_.latest_scan_code() != hw::kEsc);
  pc_.restore_irq_mask(img_.saved_pic_mask());
  pc_.set_video_mode(hw::kModeText);
  pc_.exit_to_dos(0);
}

int run_program(hw::Pc& pc, content::Image& image) {
  try {
    Program(pc, image).start();
  } catch (const hw::ProgramExit&) {
  }
  return pc.return_code();
}

}  // namespace vgazine
