// Article text out: the page renderer's line breaks, code page 866 decoded through iconv.
#include "tools/text_out.hpp"

#include <algorithm>
#include <iostream>

#include "content/check.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "tools/commands.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/issue.hpp"
#include "tools/wrap.hpp"

namespace vgazine::tools {

// Turns the articles of a content image into UTF-8 text in steps: the article's bytes are cut out
// of their block, broken into lines and decoded, and on request the lines of prose are joined
// again into paragraphs. Titles take another path, read back from the pixels of the menu strip.
// The text command puts headings and bodies together in one string and writes it only when it is
// complete. Inside, articles are numbered from 0; the command line and the headings count from 1.
std::vector<std::uint8_t> article_bytes(const content::Image& image, int k) {
  // at() throws for an article number outside the table, before anything is read from the image.
  const auto& slot = content::kArticleSlots.at(static_cast<std::size_t>(k));
  const auto& block = content::kTextBlocks[static_cast<std::size_t>(slot.text_block)];
  const auto bytes = image.bytes();
  // A slot's offset is counted from the start of its text block, so both offsets are added.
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
    // For "Hi", CR, LF, NUL the CR has already ended the line and taken the LF; without this test
    // the closing NUL would add an empty line. After "Hi", NUL the line is not empty, so the NUL
    // ends it as usual.
    if (b == content::kNUL && i + 1 == bytes.size() && line.empty()) break;
    if (b == content::kCR || b == content::kNUL) {
      end_line();
      ++i;  // the LF, or whatever follows a NUL, is consumed unseen
    } else {
      line.push_back(b < 0x20 ? ' ' : b);
    }
  }
  // Text that stops without a CR or NUL still gets its last line, newline included.
  if (!line.empty()) end_line();
  return out;
}

std::string plain_text(std::string_view text, bool prose_only) {
  // Starts with one empty paragraph so that back() is valid from the first line on. The lines are
  // views into `text`, not copies.
  std::vector<std::vector<std::string_view>> paragraphs(1);
  for (std::size_t at = 0; at < text.size();) {
    auto nl = text.find('\n', at);
    if (nl == text.npos) nl = text.size();
    const auto line = text.substr(at, nl - at);
    at = nl + 1;
    if (line.find_first_not_of(' ') == line.npos) {
      // A run of blank lines opens only one new paragraph. Blank lines at the end leave an empty
      // one behind, which the loop below passes over.
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
    } else {
      paragraphs.back().push_back(line);
    }
  }
  std::string out;
  for (const auto& paragraph : paragraphs) {
    if (paragraph.empty()) continue;
    // One preformatted line is enough to keep the whole paragraph as it is.
    const bool kept = std::any_of(paragraph.begin(), paragraph.end(), is_preformatted_line);
    if (kept && prose_only) continue;
    // The blank line goes in front of a paragraph, and only once something has been written, so a
    // paragraph left out by `prose_only` leaves no double gap.
    if (!out.empty()) out += '\n';
    if (kept) {
      for (const auto line : paragraph) (out += line) += '\n';
      continue;
    }
    std::string joined;
    for (const auto line : paragraph) {
      const bool dash =
          line.starts_with("- ") || line.starts_with("\u2013 ") || line.starts_with("\u2014 ");
      // A dash closes the line gathered so far, and lines without one join the line before them:
      // "- one", "two", "- three" become "- one two" and "- three". When the paragraph itself
      // opens with a dash, `joined` is still empty and no blank line comes out.
      if (dash && !joined.empty()) {
        (out += joined) += '\n';
        joined.clear();
      }
      // Copies word by word, so leading, trailing and repeated spaces vanish; the one space
      // between words also joins the end of one line to the start of the next.
      for (std::size_t i = 0; i < line.size();) {
        const auto from = line.find_first_not_of(' ', i);
        if (from == line.npos) break;
        auto to = line.find(' ', from);
        if (to == line.npos) to = line.size();
        if (!joined.empty()) joined += ' ';
        joined += line.substr(from, to - from);
        i = to;
      }
    }
    (out += joined) += '\n';
  }
  return out;
}

std::string article_title(const content::Image& image, int k) {
  FontBytes font;
  const auto bytes = image.bytes();
  std::copy_n(bytes.begin() + content::field::font, content::field::font_size, font.begin());
  const auto strip = bytes.subspan(content::field::menu_strip, content::field::menu_strip_size);
  // As extract reads them: in the shipped label alphabet, else in the font alone.
  static const LabelAlphabet shipped =
      parse_label_alphabet(shipped_label_alphabet(), "the label alphabet");
  // Each label takes 640 bytes of the strip, and the articles begin with the third: k = 0 reads
  // bytes 1280..1919, k = 26 reads 17920..18559.
  const auto pixels = strip.subspan(static_cast<std::size_t>(k + 2) * 640, 640);
  auto label = read_label(pixels, font, shipped);
  if (!label) label = read_label(pixels, font);
  return label ? cp866_to_utf8(*label) : std::string();
}

std::array<std::string, content::kArticleCount> article_titles(
    std::span<const std::uint8_t> bytes) {
  std::array<std::string, content::kArticleCount> titles;
  // The size is checked before an Image is made of the bytes; on a mismatch the titles go back as
  // they were created, empty.
  if (bytes.size() != content::kImageSize) return titles;
  const content::Image image(bytes);
  for (int k = 0; k < content::kArticleCount; ++k) {
    titles[static_cast<std::size_t>(k)] = article_title(image, k);
  }
  return titles;
}

std::string article_heading(const content::Image& image, int k) {
  std::string heading = "== " + std::to_string(k + 1);
  const std::string title = article_title(image, k);
  if (!title.empty()) heading += " " + title;
  return heading + " ==\n";
}

void add_text_command(CLI::App& app, int& code) {
  struct Args {
    std::string image;
    int article = 0;  // as a person counts, 1..27; 0 for all
    std::string out;
    bool plain = false;
    bool prose = false;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "text", "write the articles as UTF-8 text, lines broken as the reader shows them");
  cmd->add_option("--image", args->image, "the content image to read (default: the embedded issue)")
      ->type_name("FILE");
  cmd->add_option("--article", args->article,
                  "only this article, 1..27 as the menu counts them, with no heading")
      ->type_name("N")
      ->check(CLI::Range(1, content::kArticleCount).description(""));
  cmd->add_option("-o,--output", args->out, "the text file to write (default: standard output)")
      ->type_name("FILE");
  cmd->add_flag("--plain", args->plain,
                "each paragraph of prose on one line with single spaces, justification taken "
                "out, for search, quotation and spell-checking; listings and tables as they are");
  cmd->add_flag("--prose", args->prose,
                "as --plain, with listings, tables and other preformatted paragraphs left out");
  cmd->callback([args, &code] {
    const auto image = load_image_or_embedded(args->image);
    if (!image) {
      code = 2;
      return;
    }
    // --prose implies --plain, so either flag sends the text through plain_text.
    const bool plain = args->plain || args->prose;
    auto body = [&](int k) {
      const auto text = article_as_text(article_bytes(*image, k));
      return plain ? plain_text(text, args->prose) : text;
    };
    std::string text;
    // The range check refuses a 0 typed by the user, so 0 here means that --article was not given.
    if (args->article > 0) {
      text = body(args->article - 1);
    } else {
      for (int k = 0; k < content::kArticleCount; ++k) {
        // Plain articles are set apart by a blank line, as their paragraphs are.
        if (plain && k > 0) text += '\n';
        text += article_heading(*image, k) + body(k);
      }
    }
    if (args->out.empty()) {
      // Flushed before the stream is tested, so that a write that fails only when the buffer is
      // emptied still gives exit code 2.
      std::cout << text << std::flush;
      code = std::cout ? 0 : 2;
      return;
    }
    try {
      // write_binary takes bytes, so the string's characters are viewed as such without a copy;
      // `text` must stay unchanged until the call returns.
      write_binary(args->out,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                   fileio::or_standard_output({args->image}));
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      code = 2;
      return;
    }
    status_stream(args->out) << "wrote " << args->out << ": "
                             << (args->article > 0
                                     ? content::article_name(args->article - 1,
                                                             article_titles(image->bytes()))
                                     : std::to_string(content::kArticleCount) + " articles")
                             << ", " << std::count(text.begin(), text.end(), '\n') << " lines\n";
    code = 0;
  });
}

}  // namespace vgazine::tools
