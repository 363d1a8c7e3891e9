// Building a content image from the issue's sources.
#include <algorithm>
#include <array>

#include "content/text_format.hpp"
#include "fileio/read.hpp"
#include "pixels/png_io.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/files.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;
using content::kArticleCount;
using content::kArticleSlots;
using content::kTextBlocks;
using pixels::dac_from_palette;
using pixels::IndexedPicture;

namespace {

// A source that could not be made use of: its message among the errors. One that is there but
// cannot be read (a FIFO, a device, a folder, past its bound), unlike one that is missing or
// malformed, makes the failure the input's rather than the content's.
void add_failure(const std::exception& e, std::vector<std::string>& errors, bool& unreadable) {
  // The flag is only raised here, never cleared, so one variable can gather the outcome of several
  // reads. The cast gives null for other kinds of exception, which then add just their message.
  errors.push_back(e.what());
  if (const auto* r = dynamic_cast<const fileio::ReadError*>(&e); r && !r->missing())
    unreadable = true;
}

// The caller makes sure that four bytes exist from `at`. Bytes 00 00 01 40 give 320. The cast to
// unsigned char matters where char is signed: a byte from 0x80 up would otherwise spread its sign
// over the higher bits.
std::uint32_t big_endian(const std::string& b, std::size_t at) {
  auto u = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]));
  };
  return u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
}

// A picture's file is read only after its header says it is a palette picture of the slot's
// size: a damaged or hostile header never makes the decoder allocate its rows.
IndexedPicture load_picture(const fs::path& path, int width, int height, bool needs_palette,
                            std::vector<std::string>& errors, bool& unreadable) {
  // Every failure ends as a message and an empty picture instead of an exception, so the caller
  // can go on to the other sources. The empty picture never reaches the image, since build_issue
  // stops on errors before the layout.
  try {
    const std::string file = read_file(path, pixels::kMaxPngBytes);
    static const std::string kSignature("\x89PNG\r\n\x1A\n", 8);
    if (file.compare(0, 8, kSignature) != 0)
      throw std::runtime_error(path.string() + ": not a PNG file");
    // 33 bytes are the 8 of the signature and the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. That puts the type at 12, the width at 16, the height at 20, the bit depth at 24
    // and the colour type at 25, all within the bytes checked here.
    if (file.size() < 33 || file.compare(12, 4, "IHDR") != 0) {
      throw std::runtime_error(path.string() + ": damaged PNG file (no header)");
    }
    const std::uint32_t w = big_endian(file, 16), h = big_endian(file, 20);
    const int depth = static_cast<unsigned char>(file[24]),
              colour = static_cast<unsigned char>(file[25]);
    if (w != static_cast<std::uint32_t>(width) || h != static_cast<std::uint32_t>(height)) {
      throw std::runtime_error(path.string() + ": " + std::to_string(w) + " x " +
                               std::to_string(h) + " pixels, must be " + std::to_string(width) +
                               " x " + std::to_string(height));
    }
    if (colour != 3) throw std::runtime_error(path.string() + ": not an indexed (palette) PNG");
    // With a required palette only 8-bit indices will do, as 4 bits reach no more than 16 of the
    // 256 entries. The caps may use any depth that PNG allows for palette pictures.
    if (needs_palette ? depth != 8 : (depth != 1 && depth != 2 && depth != 4 && depth != 8)) {
      throw std::runtime_error(path.string() + ": " + std::to_string(depth) +
                               "-bit palette indices, must be 8-bit" +
                               (needs_palette ? " (its palette has 256 entries)" : " or fewer"));
    }
    IndexedPicture pic = pixels::decode_indexed_png(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), path.string());
    // The decoded picture is held to the same size again, because lay_out copies its pixels
    // without a bound of its own. The number of palette entries is not in the header, so it can be
    // checked only now.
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
    add_failure(e, errors, unreadable);
  }
  return {};
}

}  // namespace

namespace {

// What the sources other than the articles give; errors go to the build's list.
struct Sources {
  Manifest manifest;
  FontBytes font{};
  LabelAlphabet labels;
  IndexedPicture title, header, cap_top, cap_bottom;
};

// Each source has its own failure handling, so a bad font does not hide a bad picture. What failed
// stays at its default value, and the result is fit for lay_out only while `errors` is empty.
Sources read_sources(const fs::path& dir, const Manifest& manifest, BuildResult& result) {
  auto& errors = result.errors;
  bool& unreadable = result.unreadable;
  Sources src;
  src.manifest = manifest;
  try {
    src.font = parse_font_text(read_file(dir / "font.txt"), (dir / "font.txt").string());
  } catch (const std::exception& e) {
    add_failure(e, errors, unreadable);
  }
  try {
    src.labels = read_label_alphabet(dir);
  } catch (const std::exception& e) {
    add_failure(e, errors, unreadable);
  }
  // The title and the header need full palettes because lay_out stores both in the image. Of the
  // caps it takes the pixels alone.
  src.title = load_picture(dir / "title.png", 320, 200, true, errors, unreadable);
  src.header = load_picture(dir / "header.png", 320, 48, true, errors, unreadable);
  src.cap_top = load_picture(dir / "cap-top.png", 80, 16, false, errors, unreadable);
  src.cap_bottom = load_picture(dir / "cap-bottom.png", 80, 16, false, errors, unreadable);
  return src;
}

// Every article has its source; a text file there that names no article is a mistake. Returns
// whether the folder is there.
bool check_articles_folder(const fs::path& dir, std::vector<std::string>& errors) {
  std::error_code ec;
  if (!fs::is_directory(dir / "articles", ec)) {
    errors.push_back((dir / "articles").string() +
                     ": no such folder; it holds the sources of the articles, 00.txt to 26.txt");
    return false;
  }
  for (const auto& e : fs::directory_iterator(dir / "articles", ec)) {
    const std::string name = e.path().filename().string();
    // Files with other extensions and names that begin with a dot may lie in the folder without
    // complaint.
    if (e.path().extension() != ".txt" || name.front() == '.') continue;
    const std::string stem = e.path().stem().string();
    const bool numbered = !stem.empty() && std::all_of(stem.begin(), stem.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    // The order of the tests matters: std::stoi sees only two digits, so it can neither throw nor
    // overflow. "26" passes, while "27", "5" and "007" are reported.
    if (!numbered || stem.size() != 2 || std::stoi(stem) >= kArticleCount) {
      errors.push_back(e.path().string() +
                       ": not an article of this issue; the articles are 00.txt to 26.txt");
    }
  }
  return true;
}

// Each article's bytes from its source (a stand-in where it is missing, for the room report),
// with its room and the filler it took noted in `result`.
std::vector<ArticleBuild> build_articles(const fs::path& dir, const Manifest& manifest,
                                         bool have_folder, BuildResult& result) {
  auto& errors = result.errors;
  std::vector<ArticleBuild> articles;
  std::error_code ec;
  // Each pass adds exactly one entry, an empty one after a failure, so that lay_out can find an
  // article by its number.
  for (int k = 0; k < kArticleCount; ++k) {
    const auto& entry = manifest.articles[static_cast<std::size_t>(k)];
    const fs::path path = article_path(dir, k);
    ArticleResult r;
    // Kept per article so that its room entry tells its own state; the build's flag then gathers
    // them all.
    bool unreadable = false;
    const bool missing = !fs::exists(path, ec);
    if (missing) {
      // Measured as a stand-in, for the room report; the build itself fails.
      r = build_placeholder(k, entry.label, entry.ending, path.string());
      // Without the folder, check_articles_folder has already reported the cause, and a message
      // for every article would only repeat it.
      if (have_folder) {
        errors.push_back(path.string() + ": no such file; every article of the issue needs its " +
                         "source");
      }
    } else {
      try {
        r = build_article(k, split_lines(read_file(path)), entry.ending, path.string());
      } catch (const std::exception& e) {
        // The message goes to the article's own errors first, so it appears both in the build's
        // list, copied below, and in the room entry.
        add_failure(e, r.errors, unreadable);
      }
    }
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
    result.unreadable = result.unreadable || unreadable;
    // The size is empty when a line could not be encoded, and present without a build when the
    // text did not fit its slot.
    result.room[static_cast<std::size_t>(k)] = {
        entry.label, article_slot_size(k), r.size,  r.build.has_value(),
        missing,     unreadable,           r.errors};
    if (r.build && !r.build->placeholder && r.build->filler_lines + r.build->filler_space > 0) {
      result.notes.push_back("article " + std::to_string(k + 1) + " (" + entry.label +
                             "): filled with " + std::to_string(r.build->filler_lines) +
                             " empty lines" + (r.build->filler_space ? " and a space" : ""));
    }
    articles.push_back(r.build.value_or(ArticleBuild{}));
  }
  return articles;
}

// The image laid out from the sources and the articles: the fixed fields, the pictures and
// palettes, the menu strip with each article's label, and each article in its slot.
content::Image lay_out(const Sources& src, const std::vector<ArticleBuild>& articles,
                       BuildResult& result) {
  // Expects sources and articles that gave no errors: the copies below rely on the picture sizes
  // and slot sizes checked earlier.
  content::Image image;
  auto bytes = image.bytes();
  std::ranges::copy(content::field::text_prefix, image.text_area().begin());
  image.text_pos() = content::kTopOfText;
  const auto names = reserved_name_bytes(src.manifest.names.value_or(kMagazineNames));
  std::copy(names->begin(), names->end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(content::field::reserved_names));
  std::ranges::copy(dac_from_palette(src.title.palette), image.title_palette().begin());
  std::ranges::copy(src.font, image.font().begin());
  std::ranges::fill(image.line_window(), 0x20);
  std::ranges::copy(src.title.pixels, image.title_picture().begin());
  std::ranges::copy(src.header.pixels, image.header_picture().begin());
  std::ranges::copy(dac_from_palette(src.header.palette), image.viewer_palette().begin());
  auto strip = image.menu_strip();
  std::ranges::copy(src.cap_top.pixels, strip.begin());
  // The strip is 80 pixels wide and consists of blocks 8 rows high, 640 bytes each. The top cap's
  // 16 rows take blocks 0 and 1, the 27 labels take 2 to 28, and the bottom cap starts at block
  // 29, byte 18560.
  std::ranges::copy(src.cap_bottom.pixels, strip.begin() + 29 * 640);
  for (int k = 0; k < kArticleCount; ++k) {
    const auto label = utf8_to_cp866(src.manifest.articles[static_cast<std::size_t>(k)].label);
    if (label.bad_column) {
      result.errors.push_back("manifest: label of article " + std::to_string(k) + ", column " +
                              std::to_string(*label.bad_column) + ": not in code page 866");
      // The article's text is skipped along with its label; build_issue discards the image because
      // of the error.
      continue;
    }
    // Article 0 goes to byte 1280, right after the top cap, and article 26 to 17920, ending where
    // the bottom cap begins.
    std::ranges::copy(render_label(label.bytes, src.font, src.labels),
                      strip.begin() + (k + 2) * 640);
    for (const auto& w : label_warnings(label.bytes, src.font, src.labels)) {
      result.warnings.push_back("manifest: label of article " + std::to_string(k) + ", " + w);
    }
    // The slot's offset counts from its text block, so the block's own offset in the image is
    // added.
    const auto& slot = kArticleSlots[static_cast<std::size_t>(k)];
    const std::size_t at =
        kTextBlocks[static_cast<std::size_t>(slot.text_block)].offset() + slot.offset;
    const auto& text = articles[static_cast<std::size_t>(k)].bytes;
    std::ranges::copy(text, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // This is the byte that article_slot_size leaves out. With a slot of 999 bytes the terminator
    // lands at offset 999 and the next article starts at 1000.
    bytes[at + text.size()] = content::kTerminator;
  }
  return image;
}

// unread-bytes.bin, when the folder has one, back into the image. Returns whether it had one.
bool take_unread_bytes(const fs::path& dir, content::Image& image, BuildResult& result) {
  std::error_code no_file;
  if (!fs::exists(dir / kUnreadBytesFile, no_file)) return false;
  try {
    const std::string kept = read_file(dir / kUnreadBytesFile, kUnreadBytes);
    // The exact length is what makes the split below valid: the program block first, then a single
    // last byte for the mask. A short file would leave the copy reading past its end.
    if (kept.size() != kUnreadBytes) {
      throw std::runtime_error((dir / kUnreadBytesFile).string() + ": " +
                               std::to_string(kept.size()) + " bytes, must be 2033 (the " +
                               "program block, then the initial saved_pic_mask)");
    }
    auto bytes = image.bytes();
    // Runs after lay_out, so the kept bytes have the last word on these two places. The order
    // mirrors unread_bytes, and the two must change together.
    std::copy_n(kept.begin(), content::field::program_size, bytes.begin());
    bytes[content::field::saved_pic_mask] = static_cast<std::uint8_t>(kept.back());
  } catch (const std::exception& e) {
    add_failure(e, result.errors, result.unreadable);
  }
  return true;
}

// The checker on the assembled image: its errors, and the warnings the manifest does not
// declare intended, fail the build; declared warnings (and the unread bytes the folder kept)
// are notes.
void check_built(const content::Image& image, const Manifest& manifest, bool has_unread,
                 BuildResult& result) {
  std::array<std::string, kArticleCount> titles;
  for (std::size_t k = 0; k < titles.size(); ++k) titles[k] = manifest.articles[k].label;
  result.findings = content::check_image(image.bytes(), 0, titles);
  // Runs parallel to the findings: entry i tells whether the manifest declares finding i.
  const auto declared = declared_findings(result.findings, manifest);
  for (std::size_t i = 0; i < result.findings.size(); ++i) {
    const auto& f = result.findings[i];
    // Errors are tested first, so no declaration in the manifest can excuse one. The unread bytes
    // are excused only when the folder supplied them itself.
    if (f.level == content::Level::error) {
      result.errors.push_back(f.message);
    } else if (declared[i] || (has_unread && f.rule == content::Rule::unread_bytes)) {
      result.notes.push_back("declared warning: " + f.message);
    } else {
      result.errors.push_back("undeclared warning: " + f.message);
    }
  }
}

}  // namespace

// The stages run in order, and each stops the build if errors have gathered. The manifest comes
// first because the articles' endings and labels depend on it. The other sources and all articles
// are then read before the next stop, so one run reports as many mistakes as it can.
BuildResult build_issue(const fs::path& dir) {
  BuildResult result;
  auto& errors = result.errors;
  Manifest manifest;
  try {
    manifest = parse_manifest(read_file(dir / "manifest.txt"), (dir / "manifest.txt").string());
  } catch (const std::exception& e) {
    add_failure(e, errors, result.unreadable);
    return result;
  }
  result.manifest_read = true;
  const Sources src = read_sources(dir, manifest, result);
  const bool have_folder = check_articles_folder(dir, errors);
  const auto articles = build_articles(dir, manifest, have_folder, result);
  // Past this point every picture has its required size and every article fills its slot, which
  // lay_out depends on.
  if (!errors.empty()) return result;

  content::Image image = lay_out(src, articles, result);
  if (!errors.empty()) return result;
  const bool has_unread = take_unread_bytes(dir, image, result);
  if (!errors.empty()) return result;

  check_built(image, manifest, has_unread, result);
  // The image is handed over only when the checker added no errors; its findings stay in the
  // result either way.
  if (errors.empty()) result.image = std::move(image);
  return result;
}

LabelAlphabet read_label_alphabet(const fs::path& dir) {
  const fs::path path = dir / "labels.txt";
  std::error_code ec;
  // The file is optional: without it the alphabet is empty and no error arises. A file that is
  // there but malformed throws, which read_sources turns into a message.
  if (!fs::exists(path, ec)) return {};
  return parse_label_alphabet(read_file(path), path.string());
}

// The counterpart of take_unread_bytes: the program block, then the mask byte, in the order that
// function expects. The string is built from a range, so zero bytes in the block are kept.
std::string unread_bytes(const content::Image& image) {
  const auto bytes = image.bytes();
  std::string out(bytes.begin(), bytes.begin() + content::field::program_size);
  out += static_cast<char>(bytes[content::field::saved_pic_mask]);
  return out;
}

}  // namespace vgazine::tools
