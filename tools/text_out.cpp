// Article text out: the page renderer's line breaks, code page 866 decoded through iconv.
#include "tools/text_out.hpp"

#include <algorithm>
#include <iostream>

#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "tools/commands.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::tools {

std::vector<std::uint8_t> article_bytes(const content::Image& image, int k) {
  const auto& slot = content::kArticleSlots.at(static_cast<std::size_t>(k));
  const auto& block = content::kTextBlocks[static_cast<std::size_t>(slot.text_block)];
  const auto bytes = image.bytes();
  const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(block.offset() + slot.offset);
  const auto to = bytes.begin() + static_cast<std::ptrdiff_t>(block.end());
  return std::vector<std::uint8_t>(from, std::find(from, to, content::kTerminator));
}

std::string article_as_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::vector<std::uint8_t> line;
  auto end_line = [&] {
    out += cp866_to_utf8(line);
    out += '\n';
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == content::kNUL && i + 1 == bytes.size() && line.empty()) break;
    if (b == content::kCR || b == content::kNUL) {
      end_line();
      ++i;  // the LF, or whatever follows a NUL, is consumed unseen
    } else {
      line.push_back(b < 0x20 ? ' ' : b);
    }
  }
  if (!line.empty()) end_line();
  return out;
}

namespace {

enum class Script { other, digit, latin, cyrillic };

Script script_of(std::uint8_t c) {
  if (c >= '0' && c <= '9') return Script::digit;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Script::latin;
  if ((c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7)) return Script::cyrillic;
  return Script::other;
}

// A label is a picture, and lookalike letters (Latin A and Cyrillic А; Ш and Щ, whose tails
// fall below the label's rows) draw the same pixels. Of the readings that draw the label, this
// takes each word in one script: the one a letter of the word can only be read in, else the
// one of the label's other words, Cyrillic when nothing tells; in a word with a digit, digits
// and then Latin letters (13H, 386).
std::vector<std::uint8_t> likely_reading(std::vector<std::uint8_t> text, const FontBytes& font) {
  const auto pixels = render_label(text, font);
  std::vector<std::vector<std::uint8_t>> same(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t original = text[i];
    for (unsigned c = 0x21; c <= 0xFF; ++c) {
      text[i] = static_cast<std::uint8_t>(c);
      if (script_of(text[i]) != Script::other && render_label(text, font) == pixels)
        same[i].push_back(text[i]);
    }
    text[i] = original;
  }
  auto only = [&](std::size_t i, Script s) {
    return !same[i].empty() && std::all_of(same[i].begin(), same[i].end(),
                                           [s](std::uint8_t c) { return script_of(c) == s; });
  };
  Script label = Script::cyrillic;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (only(i, Script::latin) || only(i, Script::cyrillic)) {
      label = script_of(same[i].front());
      if (label == Script::cyrillic) break;
    }
  }
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = from;
    while (to < text.size() && text[to] != ' ') ++to;
    Script word = label;
    bool digits = false;
    for (std::size_t i = from; i < to; ++i) {
      if (only(i, Script::latin)) word = Script::latin;
      if (only(i, Script::cyrillic)) word = Script::cyrillic;
      digits = digits || only(i, Script::digit);
    }
    for (std::size_t i = from; i < to; ++i) {
      for (Script s : {digits ? Script::digit : word, digits ? Script::latin : word}) {
        const auto pick = std::find_if(same[i].begin(), same[i].end(),
                                       [s](std::uint8_t c) { return script_of(c) == s; });
        if (pick != same[i].end()) {
          text[i] = *pick;
          break;
        }
      }
    }
    from = to + 1;
  }
  return text;
}

}  // namespace

std::string article_heading(const content::Image& image, int k) {
  FontBytes font;
  const auto bytes = image.bytes();
  std::copy_n(bytes.begin() + content::field::font, content::field::font_size, font.begin());
  const auto strip = bytes.subspan(content::field::menu_strip, content::field::menu_strip_size);
  const auto label = read_label(strip.subspan(static_cast<std::size_t>(k + 2) * 640, 640), font);
  std::string heading = "== " + std::to_string(k);
  if (label && !label->empty()) heading += " " + cp866_to_utf8(likely_reading(*label, font));
  return heading + " ==\n";
}

void add_text_command(CLI::App& app, int& code) {
  struct Args {
    std::string image;
    int article = -1;
    std::string out;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "text", "write the articles as UTF-8 text, lines broken as the reader shows them");
  cmd->add_option("--image", args->image, "content image (default: the embedded issue)");
  cmd->add_option("--article", args->article, "only this article, 0..26, with no heading")
      ->check(CLI::Range(0, content::kArticleCount - 1));
  cmd->add_option("-o,--output", args->out, "file to write (default: standard output)");
  cmd->callback([args, &code] {
    const auto image = load_image_or_embedded(args->image);
    if (!image) {
      code = 2;
      return;
    }
    std::string text;
    if (args->article >= 0) {
      text = article_as_text(article_bytes(*image, args->article));
    } else {
      for (int k = 0; k < content::kArticleCount; ++k) {
        text += article_heading(*image, k) + article_as_text(article_bytes(*image, k));
      }
    }
    if (args->out.empty()) {
      std::cout << text << std::flush;
      code = std::cout ? 0 : 2;
      return;
    }
    try {
      write_binary(args->out,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      code = 2;
      return;
    }
    std::cout << "wrote " << args->out << ": "
              << (args->article >= 0 ? "article " + std::to_string(args->article)
                                     : std::to_string(content::kArticleCount) + " articles")
              << ", " << std::count(text.begin(), text.end(), '\n') << " lines\n";
    code = 0;
  });
}

}  // namespace vgazine::tools
