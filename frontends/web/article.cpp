// The text view.
#include "frontends/web/article.hpp"

#include <algorithm>

#include "content/text_format.hpp"
#include "hw/pc.hpp"
#include "shell/program.hpp"

namespace vgazine::web {
namespace {

// A machine that is never waited on nor read: loading an article touches no hardware.
class NoHardware final : public hw::Frontend {
 public:
  void wait_retrace(const hw::Pc&) override {}
  std::uint8_t read_keyboard_port(const hw::Pc&) override { return 0; }
};

}  // namespace

int selected_article(content::Image& image) {
  return image.menu_selection() / 4 + 1;
}

std::string article_text(const content::Image& image) {
  // The reader's own loading, on a copy, so that the text is what the reader shows.
  content::Image copy = image;
  NoHardware none;
  hw::Pc pc(none);
  Program(pc, copy).load_article();
  const auto area = copy.text_area();
  const auto body = area.subspan(content::field::text_prefix_size);
  std::string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const std::uint8_t b = body[i];
    if (b == content::kNUL && (i + 1 == body.size() || body[i + 1] == content::kNUL)) break;
    if (b == content::kNUL || b == content::kCR) {
      text += '\n';
      ++i;  // the byte after it is never shown
    } else {
      text += static_cast<char>(b);
    }
  }
  return text;
}

Position article_position(content::Image& image) {
  const auto area = image.text_area();
  const std::size_t at = image.text_pos();
  Position p;
  std::size_t pos = content::kTopOfText;
  for (;;) {
    if (pos < at) ++p.line;
    const std::size_t next = content::next_line_pos(area, pos);
    if (next == pos) break;
    ++p.lines;
    pos = next;
  }
  p.line = std::min(p.line, p.lines);
  return p;
}

}  // namespace vgazine::web
