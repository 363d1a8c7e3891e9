// Building a content image from the issue's sources, and writing sources back from an image.
#include "tools/issue.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "content/text_format.hpp"
#include "tools/cp866.hpp"
#include "tools/png_io.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;
using content::kArticleCount;
using content::kArticleSlots;
using content::kTextBlocks;

namespace {

// The palette index that label ink is drawn in. `cell_at` takes any nonzero pixel for ink, but
// `read_label` compares a redrawn label pixel by pixel, so a label in another index is not
// recognised.
constexpr std::uint8_t kLabelInk = 14;
// Sixteen cells of 5 pixels fill the 80-pixel width of the menu strip exactly.
constexpr int kLabelCells = 16;
// The sizes of the articles that close their blocks, as this issue plans them.
constexpr std::array<std::size_t, 5> kLastArticleBytes{36'096, 26'254, 7'553, 12'975, 9'887};

// Binary mode keeps carriage returns, so `assemble` can report them with their line and column.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

// A final newline closes the last line and does not open another: "a\n" gives one line, "a\n\n"
// gives "a" and an empty one, and an empty text gives none. `join_lines` relies on this to write
// files that split back into the same list.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

std::string two_digits(int k) {
  std::string s = std::to_string(k);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

fs::path article_path(const fs::path& dir, int k) {
  return dir / "articles" / (two_digits(k) + ".txt");
}

}  // namespace

const char* ending_name(Ending e) {
  switch (e) {
    case Ending::none:
      return "none";
    case Ending::nul:
      return "nul";
    case Ending::crlf:
      return "crlf";
    case Ending::crlf_nul:
      return "crlf-nul";
  }
  return "?";
}

// Compares against `ending_name`, so the manifest is read and written with one spelling. A new
// ending must be added to this list as well as to the switch, or manifests naming it are refused.
std::optional<Ending> parse_ending(const std::string& name) {
  for (Ending e : {Ending::none, Ending::nul, Ending::crlf, Ending::crlf_nul}) {
    if (name == ending_name(e)) return e;
  }
  return std::nullopt;
}

// Articles may come in any order, but each must be given exactly once; `allow` lines may stand
// before or after their article. The first problem throws, with the file and line number.
Manifest parse_manifest(const std::string& text, const std::string& file_name) {
  Manifest m;
  std::array<bool, kArticleCount> seen{};
  int number = 0;
  for (const std::string& line : split_lines(text)) {
    ++number;
    // Throws in every case, so the code after a call can rely on the tested condition, as the `*e`
    // below does.
    auto fail = [&](const std::string& what) {
      throw std::runtime_error(file_name + ", line " + std::to_string(number) + ": " + what);
    };
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    int k = -1;
    in >> word >> k;
    // The stream state has to be tested as well as the range: in "article x" the failed read sets
    // `k` to 0, which would pass for a valid number.
    if (in.fail() || k < 0 || k >= kArticleCount)
      fail("expected \"article N ...\" or \"allow N ...\" with N 0..26");
    if (word == "article") {
      std::string ending;
      in >> ending;
      const auto e = parse_ending(ending);
      if (!e) fail("unknown ending \"" + ending + "\" (none, nul, crlf, crlf-nul)");
      std::string label;
      // Takes the rest of the line, so a label may hold spaces inside it. A missing label leaves
      // the string empty, which is accepted and draws a blank row.
      std::getline(in >> std::ws, label);
      if (utf8_length(label) > kLabelCells) fail("label \"" + label + "\" over 16 characters");
      if (seen[static_cast<std::size_t>(k)]) fail("article " + std::to_string(k) + " given twice");
      seen[static_cast<std::size_t>(k)] = true;
      m.articles[static_cast<std::size_t>(k)] = {*e, label};
    } else if (word == "allow") {
      std::string rule;
      int count = 0;
      in >> rule >> count;
      if (rule != "long-line" || in.fail() || count < 0)
        fail("expected \"allow N long-line COUNT\"");
      // A repeated `allow` for the same article replaces the earlier count; the two are not added.
      m.allowed_long_lines[static_cast<std::size_t>(k)] = count;
    } else {
      fail("expected \"article\" or \"allow\"");
    }
  }
  for (int k = 0; k < kArticleCount; ++k) {
    if (!seen[static_cast<std::size_t>(k)]) {
      throw std::runtime_error(file_name + ": article " + std::to_string(k) + " is missing");
    }
  }
  return m;
}

// Writes text that `parse_manifest` reads back. An article with a count of 0 gets no `allow` line.
std::string format_manifest(const Manifest& m) {
  std::string out =
      "# The articles in menu order.\n"
      "# article NUMBER ENDING LABEL   (ENDING: none, nul, crlf, crlf-nul; LABEL: up to 16 "
      "characters)\n"
      "# allow NUMBER long-line COUNT  (lines over 64 characters that the editors intend)\n";
  for (int k = 0; k < kArticleCount; ++k) {
    const auto& a = m.articles[static_cast<std::size_t>(k)];
    out += "article " + std::to_string(k) + " " + ending_name(a.ending) + " " + a.label + "\n";
  }
  for (int k = 0; k < kArticleCount; ++k) {
    if (const int n = m.allowed_long_lines[static_cast<std::size_t>(k)]; n > 0) {
      out += "allow " + std::to_string(k) + " long-line " + std::to_string(n) + "\n";
    }
  }
  return out;
}

// The number of text bytes an article has, without its terminator. Inside a block this is the
// distance to the next article less one: offsets 100 and 200 give 99 bytes, with the terminator at
// 199. The last article of a block has no successor there to measure against, so its size comes
// from the table.
std::size_t article_slot_size(int k) {
  const auto& slot = kArticleSlots[static_cast<std::size_t>(k)];
  if (content::is_last_in_block(k))
    return kLastArticleBytes[static_cast<std::size_t>(slot.text_block)];
  return static_cast<std::size_t>(kArticleSlots[static_cast<std::size_t>(k) + 1].offset -
                                  slot.offset - 1);
}

std::vector<std::string> placeholder_lines(const std::string& label) {
  return {"", label, "", "Статья готовится к выпуску."};
}

namespace {

// Encodes the lines, checks them, and pads them until they fill the article's slot to the byte.
// The result holds either errors or a build, not both. `unlimited_filler` lifts the limit on
// padding and marks the build as a placeholder, which is how a short notice can fill a whole slot.
ArticleResult assemble(int k, const std::vector<std::string>& lines, Ending ending,
                       const std::string& file, bool unlimited_filler) {
  ArticleResult result;
  std::vector<std::vector<std::uint8_t>> enc;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = file + ", line " + std::to_string(i + 1);
    auto conv = utf8_to_cp866(lines[i]);
    // A bad line is skipped instead of ending the loop, so one run reports the problems of all
    // lines. `enc` may then lack lines, which does no harm because the function returns before
    // using it.
    if (conv.bad_column) {
      result.errors.push_back(where + ", column " + std::to_string(*conv.bad_column) + ": \"" +
                              conv.bad_character + "\" is not in code page 866");
      continue;
    }
    for (std::size_t c = 0; c < conv.bytes.size(); ++c) {
      const std::uint8_t b = conv.bytes[c];
      // NUL is let through, but other codes below 0x20, tabs included, are refused. The terminator
      // byte inside a line would end the article early for anything that searches for it, as
      // `extract_issue` does.
      if ((b < 0x20 && b != 0) || b == content::kTerminator) {
        result.errors.push_back(
            where + ", column " + std::to_string(c + 1) + ": " +
            (b == '\r'   ? std::string("carriage return (save the file with LF line ends)")
             : b == 0xFF ? std::string("no-break space (0xFF ends an article)")
                         : "control character " + std::to_string(b)));
      }
    }
    enc.push_back(std::move(conv.bytes));
  }
  // The arithmetic below takes 2 from the size and uses `enc.size() - 1`, both unsigned, so it
  // needs at least one line.
  if (lines.empty()) result.errors.push_back(file + ": empty");
  if (!result.errors.empty()) return result;

  const bool ends_with_crlf = ending == Ending::crlf || ending == Ending::crlf_nul;
  const bool ends_with_nul = ending == Ending::nul || ending == Ending::crlf_nul;
  std::size_t size = 0;
  // Every line is first charged for its CR and LF, then the last pair is taken back if the ending
  // has none. Lines of 10 and 20 bytes make 34 bytes with crlf, 32 with none, 33 with nul and 35
  // with crlf-nul.
  for (const auto& l : enc) size += l.size() + 2;
  if (!ends_with_crlf) size -= 2;
  if (ends_with_nul) size += 1;

  const std::size_t slot = article_slot_size(k);
  const std::string sizes = file + ": " + std::to_string(size) + " bytes, the slot of article " +
                            std::to_string(k) + " holds " + std::to_string(slot);
  if (size > slot) {
    result.errors.push_back(sizes + ": cut " + std::to_string(size - slot) + " bytes");
    return result;
  }
  const std::size_t deficit = slot - size;
  // An empty line costs two bytes and the space one, hence the odd limit. In the message below,
  // the smaller figure is the least text that brings the gap within this limit, and the larger
  // fills the slot with no padding.
  const std::size_t max_filler = 2 * kMaxFillerLines + 1;
  if (deficit > max_filler && !unlimited_filler) {
    result.errors.push_back(sizes + ": add " + std::to_string(deficit - max_filler) + " to " +
                            std::to_string(deficit) + " bytes (the build fills at most " +
                            std::to_string(kMaxFillerLines) + " empty lines and a space)");
    return result;
  }
  ArticleBuild build;
  build.placeholder = unlimited_filler;
  // A gap of 7 bytes becomes three empty lines and one space.
  build.filler_lines = static_cast<int>(deficit / 2);
  // An odd byte goes as a trailing space on the last line with room; for the endings without a
  // final line end, not on the final line, whose last character closes the article.
  if (deficit % 2 == 1) {
    // `last` counts lines and is not an index, so 0 means that no line qualifies. Lines already
    // `kLineCells` bytes long or longer are passed over, as a space would widen them further. A
    // single line without a final line end has no candidate at all and ends in the error below.
    std::size_t last = ends_with_crlf ? enc.size() : enc.size() - 1;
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
  // Each empty vector turns into exactly one CR LF in the loop below. With lines A and B, ending
  // none and two fillers, the bytes are A, three CR LF pairs, then B.
  enc.insert(enc.begin() + static_cast<std::ptrdiff_t>(filler_at),
             static_cast<std::size_t>(build.filler_lines), std::vector<std::uint8_t>{});
  for (std::size_t i = 0; i < enc.size(); ++i) {
    build.bytes.insert(build.bytes.end(), enc[i].begin(), enc[i].end());
    if (ends_with_crlf || i + 1 < enc.size()) {
      build.bytes.push_back(content::kCR);
      build.bytes.push_back(content::kLF);
    }
  }
  // From here the text is exactly as long as the slot, which puts the terminator `build_issue`
  // adds in the last byte before the next article.
  if (ends_with_nul) build.bytes.push_back(content::kNUL);
  result.build = std::move(build);
  return result;
}

}  // namespace

// Used for articles that have a source file: padding stays limited, so a text that falls well
// short is reported instead of silently filled.
ArticleResult build_article(int k, const std::vector<std::string>& lines, Ending ending,
                            const std::string& file_name) {
  return assemble(k, lines, ending, file_name, false);
}

namespace {

// A label cell: rows 1..6 of the label's block, 5 pixels each, true where there is ink.
using LabelCell = std::array<bool, 30>;

// How a glyph shows in a label cell. `shift` moves it down; a label too tall for six rows
// (`shift` 0 there) keeps glyph rows 1..6, but first a top row with ink moves into a blank row
// below it, so that the dots of Ё stay over its shorter body.
LabelCell label_cell(const FontBytes& font, std::uint8_t code, int shift, bool tall) {
  // The glyph as 8 rows of 5 pixels. The font begins at code 32, so a lower code has no glyph and
  // gives a blank cell; 'A' (65) starts at 33 * 40 = 1320.
  std::array<bool, 40> g{};
  if (code >= 0x20) {
    for (std::size_t i = 0; i < 40; ++i) g[i] = font[(code - 32u) * 40 + i] != 0;
  }
  auto row_blank = [&](int r) {
    return std::none_of(g.begin() + r * 5, g.begin() + r * 5 + 5, [](bool b) { return b; });
  };
  // If row 1 has ink too, nothing moves and the top row is lost in the copy below.
  if (tall && !row_blank(0) && row_blank(1)) {
    std::copy_n(g.begin(), 5, g.begin() + 5);
    std::fill_n(g.begin(), 5, false);
  }
  LabelCell cell{};
  for (int r = 0; r < 8; ++r) {
    const int y = r + shift;
    // Rows 0 and 7 of the block stay blank, and glyph rows that land outside 1..6 are cut off.
    // With a shift of 1, glyph rows 0..5 land in 1..6.
    if (y < 1 || y > 6) continue;
    std::copy_n(g.begin() + r * 5, 5, cell.begin() + (y - 1) * 5);
  }
  return cell;
}

// The vertical placement of a label: ink centred in rows 1..6, or, for letters that together
// need more than six rows, the glyphs' own rows 1..6.
std::pair<int, bool> label_placement(const std::vector<std::uint8_t>& text, const FontBytes& font) {
  // Starts with the bounds crossed, so `bottom < top` still holds after the loop if no character
  // has ink. The extent is taken over the whole text because all its letters share one shift and
  // must stay aligned with each other.
  int top = 8, bottom = -1;
  for (std::uint8_t c : text) {
    for (int i = 0; c >= 0x20 && i < 40; ++i) {
      if (font[(c - 32u) * 40 + static_cast<unsigned>(i)] != 0) {
        top = std::min(top, i / 5), bottom = std::max(bottom, i / 5);
      }
    }
  }
  if (bottom < top) return {0, false};
  const int height = bottom - top + 1;
  if (height > 6) return {0, true};
  // Ink in glyph rows 0..4 is 5 high and gets shift 1, landing in rows 1..5; an odd spare row goes
  // below. Shifts from here lie between -4 (one row of ink at 7) and 3 (one row at 0), which the
  // search in `read_label` covers.
  return {1 + (6 - height) / 2 - top, false};
}

// Writes ink pixels and leaves the others as they are, so the block must be zeroed first. Cell row
// 0 is block row 1.
void put_cell(std::array<std::uint8_t, 640>& out, int x, const LabelCell& cell) {
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (cell[static_cast<std::size_t>(r * 5 + c)]) {
        out[static_cast<std::size_t>((r + 1) * 80 + x + c)] = kLabelInk;
      }
    }
  }
}

// The reverse of `put_cell` for the same `x`, except that it does not look at which colour the ink
// has.
LabelCell cell_at(std::span<const std::uint8_t> pixels, int x) {
  LabelCell cell{};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      cell[static_cast<std::size_t>(r * 5 + c)] =
          pixels[static_cast<std::size_t>((r + 1) * 80 + x + c)] != 0;
    }
  }
  return cell;
}

}  // namespace

// Draws a label as one block of the menu strip, 80 x 8 pixels. Characters after the sixteenth are
// not drawn.
std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& text,
                                           const FontBytes& font) {
  std::array<std::uint8_t, 640> out{};
  const auto [shift, tall] = label_placement(text, font);
  const int n = static_cast<int>(std::min<std::size_t>(text.size(), kLabelCells));
  // Centres the label: 16 characters start at 0, 3 at 32, and 5 at 27 with the odd pixel left over
  // on the right.
  const int x0 = (80 - 5 * n) / 2;
  for (int i = 0; i < n; ++i) {
    put_cell(out, x0 + 5 * i, label_cell(font, text[static_cast<std::size_t>(i)], shift, tall));
  }
  return out;
}

namespace {

// On failure it adds a message and returns an empty picture, so the caller can go on collecting
// errors but must check `errors` before using the pixels. The size test matters because
// `build_issue` copies them into areas of fixed size without a bound.
IndexedPicture load_picture(const fs::path& path, int width, int height, bool needs_palette,
                            std::vector<std::string>& errors) {
  try {
    IndexedPicture pic = read_indexed_png(path);
    if (pic.width != width || pic.height != height) {
      errors.push_back(path.string() + ": " + std::to_string(pic.width) + " x " +
                       std::to_string(pic.height) + " pixels, must be " + std::to_string(width) +
                       " x " + std::to_string(height));
    } else if (needs_palette && pic.palette.size() != 256) {
      errors.push_back(path.string() + ": palette of " + std::to_string(pic.palette.size()) +
                       " entries, must be 256");
    } else {
      return pic;
    }
  } catch (const std::exception& e) {
    errors.push_back(e.what());
  }
  return {};
}

}  // namespace

// Works in stages: read all sources, fill the image, then check it. Errors gather within a stage,
// and each stage starts only if the earlier ones found none. `result.image` is set only when the
// list is still empty at the end.
BuildResult build_issue(const fs::path& dir) {
  BuildResult result;
  auto& errors = result.errors;
  Manifest manifest;
  FontBytes font{};
  try {
    manifest = parse_manifest(read_file(dir / "manifest.txt"), (dir / "manifest.txt").string());
  } catch (const std::exception& e) {
    errors.push_back(e.what());
    // Stops here because every article needs its label and ending from the manifest. A bad font or
    // picture, in contrast, lets the reading go on so that more errors show in one run.
    return result;
  }
  try {
    font = parse_font_text(read_file(dir / "font.txt"), (dir / "font.txt").string());
  } catch (const std::exception& e) {
    errors.push_back(e.what());
  }
  const IndexedPicture title = load_picture(dir / "title.png", 320, 200, true, errors);
  const IndexedPicture header = load_picture(dir / "header.png", 320, 48, true, errors);
  // The caps' own palettes are neither checked nor copied; only their pixel indices go into the
  // image. `extract_issue` writes them out with the title's palette.
  const IndexedPicture cap_top = load_picture(dir / "cap-top.png", 80, 16, false, errors);
  const IndexedPicture cap_bottom = load_picture(dir / "cap-bottom.png", 80, 16, false, errors);

  content::Image image;
  std::vector<ArticleBuild> articles;
  for (int k = 0; k < kArticleCount; ++k) {
    const auto& entry = manifest.articles[static_cast<std::size_t>(k)];
    const fs::path path = article_path(dir, k);
    ArticleResult r;
    if (!fs::exists(path)) {
      r = assemble(k, placeholder_lines(entry.label), entry.ending, path.string(), true);
      result.notes.push_back("article " + std::to_string(k) + " (" + entry.label + "): no " +
                             path.string() + ", built as a placeholder");
    } else {
      try {
        r = build_article(k, split_lines(read_file(path)), entry.ending, path.string());
      } catch (const std::exception& e) {
        r.errors.push_back(e.what());
      }
    }
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
    if (r.build && !r.build->placeholder && r.build->filler_lines + r.build->filler_space > 0) {
      result.notes.push_back("article " + std::to_string(k) + ": filled with " +
                             std::to_string(r.build->filler_lines) + " empty lines" +
                             (r.build->filler_space ? " and a space" : ""));
    }
    // A failed article still gets an empty entry, which keeps the position in the vector equal to
    // the article number.
    articles.push_back(r.build.value_or(ArticleBuild{}));
  }
  // Past this point the pictures have their full size, the font is parsed and every article has a
  // build.
  if (!errors.empty()) return result;

  auto bytes = image.bytes();
  std::ranges::copy(content::field::text_prefix, image.text_area().begin());
  image.text_pos() = content::kTopOfText;
  std::ranges::copy(dac_from_palette(title.palette), image.title_palette().begin());
  std::ranges::copy(font, image.font().begin());
  std::ranges::fill(image.line_window(), 0x20);
  std::ranges::copy(title.pixels, image.title_picture().begin());
  std::ranges::copy(header.pixels, image.header_picture().begin());
  std::ranges::copy(dac_from_palette(header.palette), image.viewer_palette().begin());
  auto strip = image.menu_strip();
  // The strip is made of blocks of 640 pixels, 8 rows each: blocks 0 and 1 are the top cap, 2..28
  // the 27 labels, 29 and 30 the bottom cap. The same numbers are used in `extract_issue` and have
  // to change together.
  std::ranges::copy(cap_top.pixels, strip.begin());
  std::ranges::copy(cap_bottom.pixels, strip.begin() + 29 * 640);
  for (int k = 0; k < kArticleCount; ++k) {
    const auto label = utf8_to_cp866(manifest.articles[static_cast<std::size_t>(k)].label);
    // For an article with a source file this is the first conversion of its label, so errors can
    // still arise here and the list is tested again after the loop.
    if (label.bad_column) {
      errors.push_back("manifest: label of article " + std::to_string(k) + ", column " +
                       std::to_string(*label.bad_column) + ": not in code page 866");
      continue;
    }
    std::ranges::copy(render_label(label.bytes, font), strip.begin() + (k + 2) * 640);
    const auto& slot = kArticleSlots[static_cast<std::size_t>(k)];
    const std::size_t at =
        kTextBlocks[static_cast<std::size_t>(slot.text_block)].offset() + slot.offset;
    const auto& text = articles[static_cast<std::size_t>(k)].bytes;
    std::ranges::copy(text, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // This byte is free because `article_slot_size` leaves it out of the text's room.
    bytes[at + text.size()] = content::kTerminator;
  }
  if (!errors.empty()) return result;

  result.findings = content::check_image(image.bytes());
  std::array<int, kArticleCount> long_lines{};
  for (const auto& f : result.findings) {
    if (f.level == content::Level::error) {
      // Any finding that is not expected stops the build, warnings included. Long-line warnings
      // become notes up to the declared count: with 2 allowed and 3 found, the first two are notes
      // and the third an error. The counter is raised inside the condition, after the tests on
      // rule and article, so that it counts nothing else and is not indexed with a negative
      // number.
      errors.push_back(f.message);
    } else if (f.rule == content::Rule::long_line && f.article >= 0 &&
               ++long_lines[static_cast<std::size_t>(f.article)] <=
                   manifest.allowed_long_lines[static_cast<std::size_t>(f.article)]) {
      result.notes.push_back("declared warning: " + f.message);
    } else {
      errors.push_back("undeclared warning: " + f.message);
    }
  }
  if (errors.empty()) result.image = std::move(image);
  return result;
}

// Finds the label text that renders to `pixels`: for each length and placement, the glyph of
// each cell, then the whole label drawn again to confirm it.
std::optional<std::vector<std::uint8_t>> read_label(std::span<const std::uint8_t> pixels,
                                                    const FontBytes& font) {
  if (std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; })) {
    return std::vector<std::uint8_t>{};
  }
  for (int n = 1; n <= kLabelCells; ++n) {
    const int x0 = (80 - 5 * n) / 2;
    // Placement -8 marks the tall layout, which has shift 0; -7..7 are plain shifts.
    for (int placement = -8; placement <= 7; ++placement) {
      const bool tall = placement == -8;
      const int shift = tall ? 0 : placement;
      std::vector<std::uint8_t> text;
      for (int i = 0; i < n; ++i) {
        const LabelCell want = cell_at(pixels, x0 + 5 * i);
        std::optional<std::uint8_t> found;
        // The lowest matching code wins. Where two codes look the same in a cell, the text found
        // may differ from what was typed, though it draws the same pixels.
        for (unsigned code = 0x20; code <= 0xFF && !found; ++code) {
          if (label_cell(font, static_cast<std::uint8_t>(code), shift, tall) == want) {
            found = static_cast<std::uint8_t>(code);
          }
        }
        if (!found) break;
        text.push_back(*found);
      }
      // A short text means that some cell matched no glyph, so this length and placement are
      // dropped.
      if (static_cast<int>(text.size()) != n) continue;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      while (!text.empty() && text.front() == ' ') text.erase(text.begin());
      // Trimming spaces can move the centre, as one character starts at 37 and two at 35, and a
      // shift that matched may not be the one `label_placement` picks. Drawing the trimmed text
      // again settles both, and also the ink colour.
      const auto again = render_label(text, font);
      if (std::equal(again.begin(), again.end(), pixels.begin())) return text;
    }
  }
  return std::nullopt;
}

namespace {

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

// Writes a folder that `build_issue` can read. Padding in the image comes back as ordinary empty
// lines and spaces in the sources. The manifest goes last, because its labels, endings and
// long-line counts are gathered on the way.
void extract_issue(const content::Image& image_in, const fs::path& dir) {
  content::Image image = image_in;
  fs::create_directories(dir / "articles");
  auto bytes = image.bytes();

  FontBytes font;
  std::ranges::copy(image.font(), font.begin());
  write_file(dir / "font.txt", format_font_text(font));

  const auto title_palette = palette_from_dac(image.title_palette());
  auto write_picture = [&](const char* name, int w, int h, std::span<const std::uint8_t> px,
                           const std::vector<std::array<std::uint8_t, 3>>& pal) {
    write_indexed_png(dir / name, {w, h, std::vector<std::uint8_t>(px.begin(), px.end()), pal});
  };
  write_picture("title.png", 320, 200, image.title_picture(), title_palette);
  write_picture("header.png", 320, 48, image.header_picture(),
                palette_from_dac(image.viewer_palette()));
  const auto strip = image.menu_strip();
  write_picture("cap-top.png", 80, 16, std::span<const std::uint8_t>(strip).subspan(0, 1280),
                title_palette);
  write_picture("cap-bottom.png", 80, 16,
                std::span<const std::uint8_t>(strip).subspan(29 * 640, 1280), title_palette);

  Manifest manifest;
  for (int k = 0; k < kArticleCount; ++k) {
    const auto label = read_label(
        std::span<const std::uint8_t>(strip).subspan(static_cast<std::size_t>(k + 2) * 640, 640),
        font);
    // A manifest can hold a label only as text, so a hand-drawn one ends the extraction.
    if (!label) {
      throw std::runtime_error(
          "menu_strip: the label of article " + std::to_string(k) +
          " is not text in the image's font; it cannot be written as a manifest label");
    }
    const std::string label_text = cp866_to_utf8(*label);
    const auto& slot = kArticleSlots[static_cast<std::size_t>(k)];
    const auto& blk = kTextBlocks[static_cast<std::size_t>(slot.text_block)];
    const std::size_t from = blk.offset() + slot.offset;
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
    // The longest ending must be tried first: CR LF NUL also matches a lone NUL, which would leave
    // the CR LF behind as an extra empty line.
    if (ends_with({0x0D, 0x0A, 0x00})) {
      ending = Ending::crlf_nul, text.resize(text.size() - 3);
    } else if (ends_with({0x00})) {
      ending = Ending::nul, text.resize(text.size() - 1);
    } else if (ends_with({0x0D, 0x0A})) {
      ending = Ending::crlf, text.resize(text.size() - 2);
    }
    // Starts with one line, so an empty article yields a file with one empty line; `assemble`
    // refuses a file with none.
    std::vector<std::string> lines(1);
    std::vector<std::uint8_t> line;
    const std::string name = "article " + std::to_string(k);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t b = text[i];
      // Only the pair CR LF ends a line. A CR or LF alone falls through to the error, since
      // `assemble` would refuse it in a source; NUL is kept, as it is there.
      if (b == 0x0D && i + 1 < text.size() && text[i + 1] == 0x0A) {
        lines.back() = cp866_to_utf8(line);
        lines.emplace_back();
        line.clear();
        ++i;
      } else if (b < 0x20 && b != 0) {
        throw std::runtime_error(name + ": byte " + std::to_string(b) + " at offset " +
                                 std::to_string(i) + " cannot be written in a source line");
      } else {
        line.push_back(b);
      }
    }
    // The ending was cut off above, so the last line has no CR LF to flush it in the loop.
    lines.back() = cp866_to_utf8(line);
    write_file(article_path(dir, k), join_lines(lines));
    manifest.articles[static_cast<std::size_t>(k)] = {ending, label_text};
  }
  // The long lines already in the image become its allowance, so a rebuild reports them as
  // declared warnings instead of errors.
  for (const auto& f : content::check_image(image.bytes())) {
    if (f.rule == content::Rule::long_line && f.article >= 0)
      ++manifest.allowed_long_lines[static_cast<std::size_t>(f.article)];
  }
  write_file(dir / "manifest.txt", format_manifest(manifest));
}

}  // namespace vgazine::tools
