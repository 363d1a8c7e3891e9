// Writing the issue's sources back from a content image.
#include <algorithm>

#include "content/text_format.hpp"
#include "pixels/png_io.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;
using content::kArticleCount;
using content::kArticleSlots;
using content::kTextBlocks;
using pixels::encode_indexed_png;
using pixels::palette_from_dac;

namespace {

// The last line gets its newline too, so split_lines returns the same list: {"A", ""} becomes
// "A\n\n", which splits into two lines again.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

std::vector<SourceFile> extract_sources(const content::Image& image_in, std::string_view labels) {
  content::Image image = image_in;
  std::vector<SourceFile> files;
  auto bytes = image.bytes();

  FontBytes font;
  std::ranges::copy(image.font(), font.begin());
  files.push_back({"font.txt", format_font_text(font)});

  const auto title_palette = palette_from_dac(image.title_palette());
  auto write_picture = [&](const char* name, int w, int h, std::span<const std::uint8_t> px,
                           const std::vector<std::array<std::uint8_t, 3>>& pal) {
    const auto png =
        encode_indexed_png({w, h, std::vector<std::uint8_t>(px.begin(), px.end()), pal});
    files.push_back({name, std::string(png.begin(), png.end())});
  };
  write_picture("title.png", 320, 200, image.title_picture(), title_palette);
  write_picture("header.png", 320, 48, image.header_picture(),
                palette_from_dac(image.viewer_palette()));
  const auto strip = image.menu_strip();
  // At 80 pixels a row, 1280 bytes are 16 rows, the height of two 640-byte labels. The first
  // article's label starts right after this cap, at 2 * 640.
  write_picture("cap-top.png", 80, 16, std::span<const std::uint8_t>(strip).subspan(0, 1280),
                title_palette);
  // 29 * 640 is byte 18560, the start of row 232.
  write_picture("cap-bottom.png", 80, 16,
                std::span<const std::uint8_t>(strip).subspan(29 * 640, 1280), title_palette);

  // The bytes no operation reads, when they are not the zeros the builder writes.
  const auto unread = unread_bytes(image);
  if (std::any_of(unread.begin(), unread.end(), [](char c) { return c != 0; })) {
    files.push_back({kUnreadBytesFile, unread});
  }

  Manifest manifest;
  // Names the builder writes by itself need no line; an image without two names gets the
  // magazine's own when built again (the checker warns about it).
  const auto names = content::reserved_names(
      std::span<const std::uint8_t>(bytes).subspan<content::field::reserved_names, 15>());
  if (names && *names != kMagazineNames) manifest.names = names;
  // The labels in the alphabet, all of them, or else all in the font alone.
  const LabelAlphabet alphabet = parse_label_alphabet(labels, "the label alphabet");
  auto read_labels = [&](const LabelAlphabet& a) {
    std::array<std::optional<std::vector<std::uint8_t>>, kArticleCount> out;
    for (int k = 0; k < kArticleCount; ++k) {
      out[static_cast<std::size_t>(k)] = read_label(
          std::span<const std::uint8_t>(strip).subspan(static_cast<std::size_t>(k + 2) * 640, 640),
          font, a);
    }
    return out;
  };
  auto read_all = [](const auto& texts) {
    return std::all_of(texts.begin(), texts.end(), [](const auto& t) { return t.has_value(); });
  };
  auto label_texts = read_labels(alphabet);
  // One unreadable label discards the whole first pass, because a folder has one labels.txt for
  // all its labels. An empty alphabet does not count as a match even if every label was read,
  // since read_label then used the font.
  const bool in_alphabet = !alphabet.empty() && read_all(label_texts);
  if (!in_alphabet) label_texts = read_labels(LabelAlphabet{});
  if (!read_all(label_texts)) {
    // The message counts from 1: index 0 is reported as article 1, though its source is
    // articles/00.txt.
    const auto k =
        std::find(label_texts.begin(), label_texts.end(), std::nullopt) - label_texts.begin();
    throw std::runtime_error(
        "menu_strip: the label of article " + std::to_string(k + 1) +
        " is text neither in the label alphabet nor in the image's font; it cannot be written " +
        "as a manifest label");
  }
  if (in_alphabet) files.push_back({"labels.txt", std::string(labels)});
  for (int k = 0; k < kArticleCount; ++k) {
    const std::string label_text = cp866_to_utf8(*label_texts[static_cast<std::size_t>(k)]);
    const auto& slot = kArticleSlots[static_cast<std::size_t>(k)];
    const auto& blk = kTextBlocks[static_cast<std::size_t>(slot.text_block)];
    const std::size_t from = blk.offset() + slot.offset;
    // The search runs to the end of the text block, not of the slot. The terminator stays out of
    // `text`; without one, the text takes in everything up to the block's end.
    const auto end =
        std::find(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(blk.end()), content::kTerminator);
    std::vector<std::uint8_t> text(bytes.begin() + static_cast<std::ptrdiff_t>(from), end);
    Ending ending = Ending::none;
    auto ends_with = [&](std::initializer_list<std::uint8_t> tail) {
      return text.size() >= tail.size() &&
             std::equal(tail.begin(), tail.end(),
                        text.end() - static_cast<std::ptrdiff_t>(tail.size()));
    };
    // The longest tail is tested first: 41 0D 0A 00 also ends in a lone NUL, and taking that case
    // would leave CR LF in the text and add an empty source line. The removed bytes are kept only
    // as the manifest's ending.
    if (ends_with({0x0D, 0x0A, 0x00})) {
      ending = Ending::crlf_nul, text.resize(text.size() - 3);
    } else if (ends_with({0x00})) {
      ending = Ending::nul, text.resize(text.size() - 1);
    } else if (ends_with({0x0D, 0x0A})) {
      ending = Ending::crlf, text.resize(text.size() - 2);
    }
    // One line exists from the start, so lines.back() is valid even for empty text, which becomes
    // a single empty line.
    std::vector<std::string> lines(1);
    std::vector<std::uint8_t> line;
    const std::string name = "article " + std::to_string(k + 1) +
                             (label_text.empty() ? std::string() : " (" + label_text + ")");
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t b = text[i];
      // A CR counts only together with its LF; as the last byte of the text it falls through to
      // the error below.
      if (b == 0x0D && i + 1 < text.size() && text[i + 1] == 0x0A) {
        lines.back() = cp866_to_utf8(line);
        lines.emplace_back();
        line.clear();
        ++i;
      } else if (b < 0x20 && b != 0) {
        // The offset counts from the start of the article's text, not of the image or the line.
        // NUL does not end up here, as the sources have a mark for it, U+2400.
        throw std::runtime_error(name + ": byte " + std::to_string(b) + " at offset " +
                                 std::to_string(i) + " cannot be written in a source line");
      } else {
        line.push_back(b);
      }
    }
    lines.back() = cp866_to_utf8(line);
    // The empty folder makes the name relative to the issue folder: k = 3 gives articles/03.txt.
    files.push_back({article_path("", k).relative_path().string(), join_lines(lines)});
    manifest.articles[static_cast<std::size_t>(k)] = {ending, label_text};
  }
  // Each long-line finding adds one to its article's allowance. A negative article number cannot
  // index the array and is left out.
  for (const auto& f : content::check_image(image.bytes())) {
    if (f.rule == content::Rule::long_line && f.article >= 0)
      ++manifest.allowed_long_lines[static_cast<std::size_t>(f.article)];
  }
  files.push_back({"manifest.txt", format_manifest(manifest)});
  return files;
}

void extract_issue(const content::Image& image, const fs::path& dir, std::string_view labels) {
  // All sources are made before the folder is touched, so an image they cannot express leaves
  // nothing on disk.
  const auto files = extract_sources(image, labels);
  fs::create_directories(dir / "articles");
  for (const auto& f : files) write_file(dir / f.name, f.bytes);
}

}  // namespace vgazine::tools
