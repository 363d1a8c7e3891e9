/*
 * Builds the content image that tests start from and runs key scripts against an image.
 * make_valid_image computes its pictures, strip and font from positions, so that a test can tell
 * from the pixels which part it sees. It then fills every article slot by handing article_text's
 * result to put_article. The two must agree on size, because put_article sets the terminator right
 * after the last byte it is given. simulate_script parses a script first, then collects frames and
 * log lines through callbacks while the simulator runs.
 */
#include "tests/fixtures.hpp"

#include <algorithm>
#include <stdexcept>

#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::testing {
using namespace content;

std::string all_messages(const std::vector<Finding>& findings) {
  std::string s;
  for (const auto& f : findings) s += describe(f) + "\n";
  return s;
}

std::vector<std::uint8_t> article_text(int article, const std::vector<std::string>& lines) {
  const std::size_t size = tools::article_slot_size(article);
  std::vector<std::uint8_t> t{0x0D, 0x0A};
  for (const auto& l : lines) {
    t.insert(t.end(), l.begin(), l.end());
    t.push_back(0x0D);
    t.push_back(0x0A);
  }
  // A filler line takes 42 bytes with its CR LF. For a slot of 100 bytes and the line "HEADING",
  // 11 bytes grow to 53 and then 95, leaving 5: three 'b' and a CR LF.
  while (t.size() + 42 <= size) {
    t.insert(t.end(), 40, 'a');
    t.push_back(0x0D);
    t.push_back(0x0A);
  }
  // The subtraction is unsigned, so the caller's lines with their line ends must fit the slot.
  const std::size_t rest = size - t.size();
  if (rest >= 2) {
    t.insert(t.end(), rest - 2, 'b');
    t.push_back(0x0D);
    t.push_back(0x0A);
  } else if (rest == 1) {
    // One byte cannot hold a CR LF, so here the text ends without a line break.
    t.push_back('b');
  }
  return t;
}

void put_article(Image& image, int article, const std::vector<std::uint8_t>& text) {
  const auto& slot = kArticleSlots[static_cast<std::size_t>(article)];
  // A slot's offset counts from its text block, so the block's own place in the image is added.
  const std::size_t at =
      kTextBlocks[static_cast<std::size_t>(slot.text_block)].offset() + slot.offset;
  std::ranges::copy(text, image.bytes().begin() + static_cast<std::ptrdiff_t>(at));
  image.bytes()[at + text.size()] = kTerminator;
}

SimRun simulate_script(const Image& image, const std::string& script, std::uint8_t pic_mask,
                       std::uint64_t max_retraces) {
  SimRun r;
  sim::Options o;
  auto parsed = frontend::parse_key_script(script);
  if (parsed.error) throw std::invalid_argument("bad test script: " + parsed.error->describe());
  o.script = parsed.events;
  o.pic_mask = pic_mask;
  o.max_retraces = max_retraces;
  o.hold_when_idle = true;
  // Both callbacks write into the local r by reference, so they are valid only during this call.
  o.on_frame = [&](const sim::Frame& f) { r.frames.push_back(f); };
  o.on_log = [&](const std::string& line) { r.log.push_back(line); };
  r.result = sim::simulate(image, o);
  return r;
}

Image make_valid_image() {
  Image img;
  std::ranges::copy(field::text_prefix, img.text_area().begin());
  img.text_pos() = kTopOfText;
  const auto names = tools::reserved_name_bytes(tools::kMagazineNames);
  std::copy(names->begin(), names->end(),
            img.bytes().begin() + static_cast<std::ptrdiff_t>(field::reserved_names));
  static constexpr std::uint8_t vga[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {55, 55, 55}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      // The remainder keeps components within 0..63. Colour 20, component 1, gives 153 % 64 = 25
      // here and 111 % 64 = 47 in the viewer palette.
      const auto v = static_cast<std::uint8_t>(i < 16 ? vga[i][c] : (i * 7 + c * 13) % 64);
      img.title_palette()[static_cast<std::size_t>(i * 3 + c)] = v;
      img.viewer_palette()[static_cast<std::size_t>(i * 3 + c)] =
          i < 16 ? v : static_cast<std::uint8_t>((i * 5 + c * 11) % 64);
    }
  }
  // Colour 49, which the header's top and bottom bars use, is black in the viewer. This must
  // follow the loop, which would overwrite it.
  for (int c = 0; c < 3; ++c) img.viewer_palette()[49 * 3 + c] = 0;
  // Title: the menu frame, and elsewhere colours 16.. that differ from pixel to pixel.
  auto title = img.title_picture();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      std::uint8_t c = static_cast<std::uint8_t>(16 + (x + 3 * y) % 240);
      // Each later rectangle paints over the one before, leaving a border one pixel wide in 11,
      // then two pixels in 1, around an area of 0.
      if (x >= 1 && x <= 88 && y >= 1 && y <= 46) c = 11;
      if (x >= 2 && x <= 87 && y >= 2 && y <= 45) c = 1;
      if (x >= 4 && x <= 85 && y >= 4 && y <= 43) c = 0;
      title[static_cast<std::size_t>(y * 320 + x)] = c;
    }
  }
  auto header = img.header_picture();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::size_t y = i / 320;
    // The pattern spans 16..48 and so never uses the bars' colour 49.
    header[i] = (y < 2 || y >= 46) ? 49 : static_cast<std::uint8_t>(16 + i % 33);
  }
  // Strip: caps in colours 2, 3, 4, 7; each label row 1..6 carries ink 14 at a column that
  // names its strip row, so a window's content tells which rows it shows.
  auto strip = img.menu_strip();
  for (int row = 0; row < 248; ++row) {
    const int block = row / 8, r = row % 8;
    for (int x = 0; x < 80; ++x) {
      std::uint8_t c = 0;
      if (block < 2 || block >= 29) {
        c = static_cast<std::uint8_t>(
            std::array<int, 4>{2, 3, 4, 7}[static_cast<std::size_t>((x + row) % 4)]);
        if (x == row % 80) c = 0;
      } else if (r >= 1 && r <= 6 && (x == row % 80 || x == 79 - block)) {
        c = 14;
      }
      strip[static_cast<std::size_t>(row * 80 + x)] = c;
    }
  }
  // Font: glyph g has ink at the pixels a = g % 40 and a + 1 + g / 40 (mod 40), two pixels 1 to 6
  // apart, so that no two glyphs are alike (glyph 0 stays blank).
  auto font = img.font();
  for (std::size_t g = 1; g < 224; ++g) {
    font[g * 40 + g % 40] = 10;
    // Glyph 45 has ink at 5 and 7; glyph 79 at 39 and, wrapped round, 1.
    font[g * 40 + (g % 40 + 1 + g / 40) % 40] = 10;
  }
  std::ranges::fill(img.line_window(), 0x20);
  for (int k = 0; k < kArticleCount; ++k) put_article(img, k, article_text(k, {"HEADING"}));
  return img;
}

}  // namespace vgazine::testing
