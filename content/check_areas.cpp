// The checker's rules for the working areas: the bytes the reader fills or keeps at run time
// must hold what a fresh image holds.
#include <algorithm>
#include <cstddef>
#include <string>

#include "content/check_rules.hpp"
#include "content/text_format.hpp"

namespace vgazine::content::checks {
namespace {

// Compares the run-time areas with their fresh values, reading the image at fixed offsets without
// bounds checks. The image must therefore have its full size, which check_image makes sure of
// before it gets here.
class AreaCheck {
 public:
  AreaCheck(std::span<const std::uint8_t> image, Report& report) : img_(image), report_(report) {}

  // Findings come out in the order of these checks. Values the reader depends on are errors;
  // leftovers it can live with are warnings.
  void run() {
    if (!std::equal(field::text_prefix.begin(), field::text_prefix.end(),
                    img_.begin() + field::text_area)) {
      report_.error("text_area: the prefix is not 00 00 0D 0A 0D 0A");
    }
    expect_fill(field::text_area + field::text_prefix_size, field::text_body_size, 0,
                "text_area body");
    // The fixed-size subspan gives reserved_names the 15-byte span its signature asks for. The
    // offset in the message is written out by hand and must be changed along with the field.
    if (!reserved_names(img_.subspan<field::reserved_names, field::reserved_names_size>())) {
      report_.repeated(Level::warning, Rule::reserved_names, -1, [] {
        return std::string(
            "data group: the 15 reserved bytes at 0xEA66 are not two NUL-terminated file names");
      });
    }
    // The program block holds the DOS edition's code (dos/) or nothing; past the code's room it
    // is the stack's, zero in the image. The builder writes zeros, and extract keeps any other
    // bytes so that the image comes back as it was.
    if (const auto n = static_cast<std::size_t>(std::count_if(
            img_.begin() + field::program_code_size, img_.begin() + field::program_size,
            [](std::uint8_t b) { return b != 0; }));
        n > 0) {
      // The 1507 is written out in the message, while the count starts at
      // field::program_code_size; the two must be kept in step.
      report_.repeated(Level::warning, Rule::unread_bytes, -1, [n] {
        return cat("program block: ", n, " of its bytes from offset 1507 on are not zero; they ",
                   "are the room of the DOS program's stack");
      });
    }
    if (at(field::saved_pic_mask) != 0) {
      report_.repeated(Level::warning, Rule::unread_bytes, -1, [&] {
        return cat("saved_pic_mask: initial value ", hex2(at(field::saved_pic_mask)),
                   ", not 0; start-up writes it before it is read");
      });
    }
    expect_fill(field::reserved_words, 4, 0, "data group: reserved words");
    // Position 2 is just past the two zero bytes that open the text prefix, where the first 0D 0A
    // begins.
    const unsigned pos = word(field::text_pos);
    if (pos != kTopOfText) report_.error(cat("text_pos: initial value ", pos, ", must be 2"));
    expect_fill(field::data_tail, 4, 0, "data group: tail");
    // An empty line window holds spaces, not zeros like the other areas.
    expect_fill(field::line_window, field::line_window_size, 0x20, "line_window");
    expect_fill(field::font_tail, 4, 0, "font block: tail");
    expect_fill(block::page_buffer.offset(), kPageBytes, 0, "page_buffer");
    const unsigned scroll = word(field::menu_scroll);
    if (scroll != 0) report_.error(cat("menu_scroll: initial value ", scroll, ", must be 0"));
    if (at(field::menu_selection) != 0) {
      report_.error(
          cat("menu_selection: initial value ", int(at(field::menu_selection)), ", must be 0"));
    }
    expect_fill(field::menu_tail, 13, 0, "menu block: tail");
    expect_fill(block::article_table.offset(), block::article_table.size, 0,
                "article_table (filled at start-up)");
  }

 private:
  std::uint8_t at(std::size_t offset) const { return img_[offset]; }
  // Words are stored low byte first: 02 00 reads as 2.
  unsigned word(std::size_t offset) const { return at(offset) | (at(offset + 1) << 8u); }

  // Reports an area once, however many of its bytes are wrong. In a 13-byte tail that must be
  // zero, with bytes 4 and 9 set, the message says 2 of 13, the first at byte 4. That position
  // counts from the start of the area, not of the image.
  void expect_fill(std::size_t offset, std::size_t size, std::uint8_t value,
                   const std::string& what) {
    const auto bytes = img_.subspan(offset, size);
    const std::size_t first = skip_equal(bytes, 0, value);
    if (first == size) return;
    // Counting starts at `first`, since the bytes before it have already been found equal.
    const auto bad = static_cast<std::size_t>(
        std::count_if(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(),
                      [value](std::uint8_t b) { return b != value; }));
    if (bad > 0) {
      report_.error(cat(what, ": ", bad, " of ", size, " bytes are not ", hex2(value),
                        " in the image, the first at byte ", first));
    }
  }

  std::span<const std::uint8_t> img_;
  // The caller's report, shared with the other checks, so it must outlive this object.
  Report& report_;
};

}  // namespace

void check_working_areas(std::span<const std::uint8_t> image, Report& report) {
  AreaCheck(image, report).run();
}

}  // namespace vgazine::content::checks
