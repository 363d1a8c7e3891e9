// One article's source lines as the bytes of its slot in a text block.
#include "tools/issue/article.hpp"

#include "content/text_format.hpp"
#include "tools/cp866.hpp"

namespace vgazine::tools {
using content::kArticleSlots;

namespace {

// The sizes of the articles that close their blocks, as this issue plans them.
constexpr std::array<std::size_t, 5> kLastArticleBytes{36'096, 26'254, 7'553, 12'975, 9'887};

}  // namespace

// Article numbers count from 0. An article that is not the last runs to the next one's start, less
// one byte for the terminator between them: offsets 0 and 1000 give a slot of 999 bytes.
std::size_t article_slot_size(int k) {
  const auto& slot = kArticleSlots[static_cast<std::size_t>(k)];
  // This case must come first: offsets count from the start of a text block, so subtracting across
  // two blocks would mean nothing, and the final article has no entry after it.
  if (content::is_last_in_block(k))
    return kLastArticleBytes[static_cast<std::size_t>(slot.text_block)];
  return static_cast<std::size_t>(kArticleSlots[static_cast<std::size_t>(k) + 1].offset -
                                  slot.offset - 1);
}

std::vector<std::string> placeholder_lines(const std::string& label) {
  return {"", label, "", "Статья готовится к выпуску."};
}

namespace {

// Works in two stages: every line is encoded and checked first, so that one run reports all bad
// characters, and only a clean text is measured, filled and joined.
ArticleResult assemble(int k, const std::vector<std::string>& lines, Ending ending,
                       const std::string& file, bool unlimited_filler) {
  ArticleResult result;
  std::vector<std::vector<std::uint8_t>> enc;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = file + ", line " + std::to_string(i + 1);
    auto conv = utf8_to_cp866(lines[i]);
    if (!conv.missing.empty()) {
      for (const auto& miss : conv.missing) {
        result.errors.push_back(where + ", column " + std::to_string(miss.column) + ": \"" +
                                miss.character + "\" is not in code page 866" +
                                substitute_hint(miss.character));
      }
      // Leaves `enc` shorter than `lines`, which does no harm because the recorded error ends the
      // function before `enc` is used.
      continue;
    }
    for (std::size_t c = 0; c < conv.bytes.size(); ++c) {
      const std::uint8_t b = conv.bytes[c];
      // NUL passes as text. The terminator value may not appear inside a line, since it would end
      // the article early. Code page 866 has one byte per character, so the byte index plus one is
      // the column.
      if ((b < 0x20 && b != 0) || b == content::kTerminator) {
        result.errors.push_back(
            where + ", column " + std::to_string(c + 1) + ": " +
            (b == '\r'   ? std::string("carriage return (save the file with LF line ends)")
             : b == 0xFF ? "no-break space (0xFF ends an article)" + substitute_hint("\u00A0")
                         : "control character " + std::to_string(b)));
      }
    }
    enc.push_back(std::move(conv.bytes));
  }
  // At least one line must exist below this point: the endings without a final CR LF subtract 2
  // from the size and 1 from the line count, and both would wrap around at zero.
  if (lines.empty()) result.errors.push_back(file + ": empty");
  if (!result.errors.empty()) return result;

  const bool ends_with_crlf = ending == Ending::crlf || ending == Ending::crlf_nul;
  const bool ends_with_nul = ending == Ending::nul || ending == Ending::crlf_nul;
  std::size_t size = 0;
  // Lines of 10 and 5 bytes count 12 + 7 = 19 with crlf, 20 with crlf_nul, 18 with nul and 17 with
  // none.
  for (const auto& l : enc) size += l.size() + 2;
  if (!ends_with_crlf) size -= 2;
  if (ends_with_nul) size += 1;
  // Set before the slot checks, so an article that is too long or too short still reports its
  // size.
  result.size = size;

  const std::size_t slot = article_slot_size(k);
  const std::string sizes = file + ": " + std::to_string(size) + " bytes, the slot of article " +
                            std::to_string(k + 1) + " holds " + std::to_string(slot);
  if (size > slot) {
    result.errors.push_back(sizes + ": cut " + std::to_string(size - slot) + " bytes");
    return result;
  }
  const std::size_t deficit = slot - size;
  // 19 empty lines of two bytes each and one space make 39, so a deficit of 40 asks for 1 to 40
  // more bytes.
  const std::size_t max_filler = 2 * kMaxFillerLines + 1;
  if (deficit > max_filler && !unlimited_filler) {
    result.errors.push_back(sizes + ": add " + std::to_string(deficit - max_filler) + " to " +
                            std::to_string(deficit) + " bytes (the build fills at most " +
                            std::to_string(kMaxFillerLines) + " empty lines and a space)");
    return result;
  }
  ArticleBuild build;
  build.placeholder = unlimited_filler;
  // An empty line costs its CR LF, two bytes: a deficit of 7 becomes three lines and a space.
  build.filler_lines = static_cast<int>(deficit / 2);
  // An odd byte goes as a trailing space on the last line with room; for the endings without a
  // final line end, not on the final line, whose last character closes the article.
  if (deficit % 2 == 1) {
    std::size_t last = ends_with_crlf ? enc.size() : enc.size() - 1;
    // A line already at the screen width is passed over, because the added space would make it too
    // long.
    while (last > 0 && enc[last - 1].size() >= static_cast<std::size_t>(content::kLineCells))
      --last;
    if (last == 0) {
      result.errors.push_back(
          sizes + ": one byte to fill and no line with room for a space; add or cut a byte");
      return result;
    }
    enc[last - 1].push_back(' ');
    build.filler_space = true;
  }
  // Filler lines stand at the end; with no final line end, just before the final line.
  const std::size_t filler_at = ends_with_crlf ? enc.size() : enc.size() - 1;
  enc.insert(enc.begin() + static_cast<std::ptrdiff_t>(filler_at),
             static_cast<std::size_t>(build.filler_lines), std::vector<std::uint8_t>{});
  for (std::size_t i = 0; i < enc.size(); ++i) {
    build.bytes.insert(build.bytes.end(), enc[i].begin(), enc[i].end());
    // Must agree with the size computed above; together with the filler this brings the bytes to
    // exactly the slot size.
    if (ends_with_crlf || i + 1 < enc.size()) {
      build.bytes.push_back(content::kCR);
      build.bytes.push_back(content::kLF);
    }
  }
  if (ends_with_nul) build.bytes.push_back(content::kNUL);
  result.build = std::move(build);
  return result;
}

}  // namespace

ArticleResult build_article(int k, const std::vector<std::string>& lines, Ending ending,
                            const std::string& file_name) {
  return assemble(k, lines, ending, file_name, false);
}

ArticleResult build_placeholder(int k, const std::string& label, Ending ending,
                                const std::string& file_name) {
  return assemble(k, placeholder_lines(label), ending, file_name, true);
}

}  // namespace vgazine::tools
