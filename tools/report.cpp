// The check report's page.
#include "tools/report.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "content/findings.hpp"
#include "content/image.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "fileio/output.hpp"
#include "fileio/read.hpp"
#include "pixels/levels.hpp"
#include "pixels/png_io.hpp"
#include "tools/commands.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/article.hpp"
#include "tools/issue/issue.hpp"
#include "tools/text_out.hpp"

namespace vgazine::tools {
namespace {

using content::kArticleCount;

// Turns a content image, its findings and a context into one self-contained HTML page.
// write_check_report gathers those three, from a file or by building an issue folder, and
// check_report streams the page in order: summary, findings, slot chart, pictures. Names,
// messages, labels and quoted lines pass through `escape` on their way in, and pictures become
// base64 PNGs. The context's `declared` flags are matched to the findings by index, so they have
// to be computed from the very list that is shown. An empty byte vector stands for a folder that
// gave no image.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits. Bytes absent from the last
// group count as zero and their digits become '=': the single byte 0x4D gives n = 0x4D0000, digits
// 19 and 16, so "TQ==".
std::string base64(std::span<const std::uint8_t> bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                            (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// Commas go in from the right, so an insertion never shifts a position still to come: 1234567 is
// cut at 4, then at 1, giving 1,234,567. With three digits or fewer the loop does not run.
std::string thousands(std::size_t n) {
  std::string s = std::to_string(n);
  // A char inserted, not the string ",": GCC 12 at -O2 warns of an overlap there (-Wrestrict)
  // that cannot happen.
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(s.begin() + i, ',');
  return s;
}

// A picture of palette indices shown with a 6-bit palette, as a PNG data URI.
std::string picture_uri(std::span<const std::uint8_t> pixels, int width, int height,
                        std::span<const std::uint8_t> dac) {
  // An index `p` takes the three levels from `p * 3` on, so index 5 reads entries 15, 16 and 17.
  // `dac` must hold three levels for the highest index in the picture.
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (std::uint8_t p : pixels)
    for (int c = 0; c < 3; ++c)
      rgb.push_back(pixels::widen_level(dac[p * 3u + static_cast<unsigned>(c)]));
  return "data:image/png;base64," + base64(pixels::encode_rgb_png(width, height, rgb));
}

}  // namespace

SlotUse slot_use(std::span<const std::uint8_t> image, int k) {
  const auto& slot = content::kArticleSlots[static_cast<std::size_t>(k)];
  const auto& block = content::kTextBlocks[static_cast<std::size_t>(slot.text_block)];
  const std::size_t start = block.offset() + slot.offset;
  // A slot ends where the next one of its block begins. The last of a block has no such neighbour
  // and runs to the block's end, so `k + 1` is not looked up for it.
  const std::size_t room_end =
      content::is_last_in_block(k)
          ? block.end()
          : block.offset() + content::kArticleSlots[static_cast<std::size_t>(k) + 1].offset;
  const auto text = image.subspan(start, room_end - start);
  // With no terminator in the slot, `end` is the slot's end and the whole slot counts as used;
  // `left` below then has no terminator byte to take off.
  const auto end = std::find(text.begin(), text.end(), content::kTerminator);
  const std::size_t size = static_cast<std::size_t>(end - text.begin());
  SlotUse r;
  // The line end after the last character that shows belongs to the text.
  std::size_t last = size;
  while (last > 0 && text[last - 1] <= 0x20) --last;
  // Example in a slot of 10 bytes: "AB", CR LF, CR LF, terminator. `size` is 6 and `last` stops at
  // 2; the line end after B moves it to 4. So text is 4, blank 2 and left 10 - 6 - 1 = 3.
  if (last + 1 < size && text[last] == content::kCR && text[last + 1] == content::kLF) last += 2;
  r.text = last;
  r.blank = size - last;
  r.left = text.size() - size - (end == text.end() ? 0 : 1);
  return r;
}

namespace {

// The line a finding about one article names ("article 18 (ЮМОР), line N: ..."), as UTF-8.
std::optional<std::string> quoted_line(std::span<const std::uint8_t> bytes,
                                       const content::Finding& finding) {
  const int k = finding.article;
  const std::string& message = finding.message;
  int line = 0;
  // Findings carry no line field that is used here, so the number is read back out of the message.
  // A message of another wording yields no quote, and a change to the checker's wording would
  // silently drop the quotes.
  const auto named = message.find(", line ");
  if (!message.starts_with("article ") || named == std::string::npos ||
      std::sscanf(message.c_str() + named, ", line %d", &line) != 1)
    return std::nullopt;
  // These checks come before the table lookups: a finding tied to no article has a negative index,
  // and the offsets hold only for an image of the full size.
  if (k < 0 || k >= kArticleCount || line < 1 || bytes.size() != content::kImageSize)
    return std::nullopt;
  const auto& slot = content::kArticleSlots[static_cast<std::size_t>(k)];
  const auto& block = content::kTextBlocks[static_cast<std::size_t>(slot.text_block)];
  // The span goes on to the block's end, not the slot's, so a line of an article that runs past
  // its slot can still be quoted.
  const auto text =
      bytes.subspan(block.offset() + slot.offset, block.end() - block.offset() - slot.offset);
  const auto end = std::find(text.begin(), text.end(), content::kTerminator);
  // Lines are counted by their CR LF, from 1.
  auto at = text.begin();
  // Only a full CR LF pair advances the count; a lone CR or LF is stepped over. For a line number
  // beyond the last, `at` stops at `end` and the quote is empty.
  for (int n = 1; n < line && at != end; ++n) {
    while (at != end && !(*at == content::kCR && at + 1 != end && at[1] == content::kLF)) ++at;
    if (at != end) at += 2;
  }
  auto stop = at;
  // A line runs at most to the next line end; a quote shows its first 200 bytes.
  while (stop != end && *stop != content::kCR && *stop != content::kLF && stop - at < 200) ++stop;
  std::vector<std::uint8_t> raw;
  // Control bytes become dots one for one, so a column counted in bytes still points at the same
  // character of the quote.
  for (auto i = at; i != stop; ++i) raw.push_back(*i < 0x20 ? static_cast<std::uint8_t>('.') : *i);
  return cp866_to_utf8(raw);
}

// "12.txt, line 2, column 9: ..." of a build error: the source line, from the folder.
std::optional<std::string> source_line(const std::filesystem::path& folder,
                                       const std::string& error) {
  // The file's name runs to the first comma, however long the folder's path is.
  const std::size_t comma = error.find(',');
  int line = 0;
  if (comma == std::string::npos || std::sscanf(error.c_str() + comma, ", line %d", &line) != 1 ||
      line < 1)
    return std::nullopt;
  const std::string file = error.substr(0, comma);
  // Article sources are looked for first, then files directly in the folder. A failed read throws,
  // and the empty handler lets the loop go on to the second place.
  for (const auto& where : {folder / "articles" / file, folder / file}) {
    try {
      const std::string text = fileio::read_text(where.string(), kMaxTextBytes);
      std::size_t at = 0;
      for (int n = 1; n < line && at != std::string::npos; ++n) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
      }
      if (at == std::string::npos) return std::nullopt;
      // On a last line without a newline, `find` gives `npos`; the difference is still larger than
      // what remains, and `substr` cuts it to the end of the text.
      return text.substr(at, text.find('\n', at) - at);
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// A finding without a quotable line adds nothing. The line is raw source text, so it is escaped
// here and callers pass it as it is.
void quote(std::ostringstream& h, const std::optional<std::string>& line) {
  if (line) h << "<blockquote><code>" << escape(*line) << "</code></blockquote>";
}

}  // namespace

std::string check_report(const std::string& name, std::span<const std::uint8_t> bytes,
                         const std::vector<content::Finding>& findings,
                         const ReportContext& context) {
  std::ostringstream h;
  // Build errors are not among the findings, so they are added here. Otherwise a folder that fails
  // to build, with an empty findings list, would be headed as "ok".
  const int errors = content::count_errors(findings) + static_cast<int>(context.build.size());
  h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    << "<title>vgazine check: " << escape(name) << "</title>\n<style>\n"
    << "body{font:15px/1.4 sans-serif;margin:1em auto;padding:0 .8em;max-width:60em;color:#222}\n"
    << "h1{font-size:1.3em;overflow-wrap:anywhere}h2{font-size:1.1em;margin-top:1.6em}\n"
    << ".error{color:#b00}.warning{color:#a60}.ok{color:#070}.declared{color:#666}\n"
    << "blockquote{margin:.2em 0 .4em 1em;color:#222;overflow-x:auto}\n"
    << "blockquote code{white-space:pre;font-size:13px}\n"
    << "figure{display:inline-block;margin:0 1.5em 1em 0;vertical-align:top;max-width:100%}\n"
    << "figure img{image-rendering:pixelated;border:1px solid #888;max-width:100%;height:auto}\n"
    << "li{margin:.3em 0}.row{display:flex;flex-wrap:wrap;align-items:center;margin:2px 0}\n"
    << ".label{flex:0 0 11em;white-space:nowrap;overflow:hidden}\n"
    << ".bar{flex:1 1 12em;display:flex;height:14px;min-width:8em}\n"
    << ".bar span{min-width:3px}.text{background:#3a7}.blank{background:#9d9}"
    << ".left{background:#ccc}.over{background:#b00}\n"
    << ".figures{flex:0 0 14em;text-align:right;font-size:13px}\n</style></head><body>\n";
  // The class follows the worst thing present: an error first, then "ok" for an empty list, and
  // "warning" for what remains. Testing for emptiness first would colour a failed build green.
  h << "<h1>vgazine check: " << escape(name) << "</h1>\n<p class=\""
    << (errors > 0         ? "error"
        : findings.empty() ? "ok"
                           : "warning")
    << "\">" << escape(content::summarize(findings));
  if (!context.build.empty())
    h << "; " << context.build.size()
      << (context.build.size() == 1 ? " build error" : " build errors");
  h << "</p>\n";

  h << "<h2>Findings</h2>\n";
  if (findings.empty() && context.build.empty()) {
    h << "<p class=\"ok\">none</p>\n";
  } else {
    h << "<ul>\n";
    const std::filesystem::path folder(name);
    for (const auto& e : context.build) {
      h << "<li class=\"error\"><b>error</b>: " << escape(e);
      quote(h, source_line(folder, e));
      h << "</li>\n";
    }
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const auto& f = findings[i];
      const bool error = f.level == content::Level::error;
      // `declared` may be shorter than the findings, or empty when there is no manifest; the
      // bounds test makes a missing flag mean not declared.
      const bool declared = i < context.declared.size() && context.declared[i];
      // A declared finding loses its colour but keeps its word: the class turns to "declared"
      // while the bold text still says error or warning.
      h << "<li class=\""
        << (declared ? "declared"
            : error  ? "error"
                     : "warning")
        << "\"><b>" << (error ? "error" : "warning") << "</b>: " << escape(f.message);
      if (f.more > 0) {
        h << " <i>(and " << thousands(static_cast<std::size_t>(f.more)) << " more like this"
          << (f.article >= 0 ? " in " + content::article_name(f.article) : std::string())
          << ")</i>";
      }
      if (declared) h << " <i>(declared intended in " << escape(context.manifest) << ")</i>";
      quote(h, quoted_line(bytes, f));
      h << "</li>\n";
    }
    h << "</ul>\n";
    if (std::any_of(findings.begin(), findings.end(),
                    [](const content::Finding& f) { return f.more > 0; })) {
      h << "<p>A rule broken many times is listed a few times per article; <code>check "
           "--all --report</code> lists every finding.</p>\n";
    }
  }

  const bool have_image = bytes.size() == content::kImageSize;
  // Without a full-size image the page can still chart an issue folder, from the sizes of its
  // sources. With no sizes either, nothing is left to show and the page is closed here.
  if (!have_image) {
    h << "<p>"
      << (bytes.empty()
              ? std::string("No image: the folder does not build yet.")
              : "The layout cannot be read from a file of " + thousands(bytes.size()) + " bytes.")
      << (context.sizes ? " The articles' sizes are the sources' own." : " No articles to show.")
      << " No pictures to show.</p>\n";
    if (!context.sizes) {
      h << "</body></html>\n";
      return h.str();
    }
  }
  std::optional<content::Image> image =
      have_image ? std::optional<content::Image>(bytes) : std::nullopt;
  h << "<h2>Articles in their slots</h2>\n<p>Bytes of text up to the last line with a "
       "character <span class=\"text\">&nbsp;&nbsp;</span>, then empty lines and the ending "
       "<span class=\"blank\">&nbsp;&nbsp;</span>, then room left in the slot "
       "<span class=\"left\">&nbsp;&nbsp;</span>; the figures are <code>room</code>'s.</p>\n";
  std::array<int, kArticleCount> per_article{};
  for (const auto& f : findings)
    if (f.article >= 0 && f.article < kArticleCount)
      ++per_article[static_cast<std::size_t>(f.article)];
  for (int k = 0; k < kArticleCount; ++k) {
    // Two levels of optional: the outer is set for an issue folder whose manifest was read, the
    // inner for an article whose source could be measured. Both must hold before the value is
    // taken.
    const bool measured = context.sizes && (*context.sizes)[static_cast<std::size_t>(k)];
    const std::size_t source = measured ? *(*context.sizes)[static_cast<std::size_t>(k)] : 0;
    // With no image there is no telling text from trailing empty lines, so the source's whole size
    // counts as text. `blank` and `left` stay 0, and the room is worked out below from `slot`.
    const SlotUse r = image ? slot_use(bytes, k) : SlotUse{source, 0, 0};
    const std::size_t slot = article_slot_size(k);
    // An issue folder's own sizes (before the build's filler); an image's, up to its terminator.
    const std::size_t size = measured ? source : r.size();
    std::string heading = std::to_string(k + 1) + " " + context.labels[static_cast<std::size_t>(k)];
    if (image) {
      heading = article_heading(*image, k);
      // Three characters go in front and four at the back, the newline included, hence 7 in all:
      // "== 18 ЮМОР ==\n" leaves "18 ЮМОР".
      heading = heading.substr(3, heading.size() - 7);  // "== N LABEL ==\n" without the marks
    }
    h << "<div class=\"row\"><span class=\"label\""
      << (per_article[static_cast<std::size_t>(k)] ? " style=\"color:#b00\"" : "") << ">"
      << escape(heading) << "</span><span class=\"bar\">";
    // Byte counts serve directly as flex weights, so the browser scales the bar. Empty parts are
    // left out because the style gives each span at least 3 pixels, which would show a part of
    // zero bytes.
    auto part = [&](const char* cls, std::size_t n) {
      if (n > 0) h << "<span class=\"" << cls << "\" style=\"flex-grow:" << n << "\"></span>";
    };
    // The parts of an article that fits add up to its slot: text 700, size 800 and slot 950 give
    // 700, 100 and 150. The minimum keeps the text within `size`, which for a folder is the
    // source's and not the filled image's.
    part("text", std::min(r.text, size));
    part("blank", size > r.text ? std::min(size, slot) - std::min(r.text, size) : 0);
    part(size > slot ? "over" : "left", size > slot ? size - slot : slot - size);
    h << "</span><span class=\"figures\">";
    // The bar of such an article is all room left, since its size counts as 0; the words keep that
    // from being read as an empty article.
    if (!image && !measured) {
      h << "not measured: the source has errors";
    } else {
      h << thousands(size) << " of " << thousands(slot) << " bytes, "
        << (size > slot ? "over by " + thousands(size - slot) : thousands(slot - size) + " left");
    }
    h << "</span></div>\n";
  }
  if (!image) {
    h << "</body></html>\n";
    return h.str();
  }

  h << "<h2>Pictures</h2>\n";
  // Pictures are displayed at twice their size, 320 x 200 as 640 x 400, while the caption gives
  // the true one. Captions go into the HTML unescaped, so they must stay plain literals.
  auto figure = [&](const char* caption, std::span<const std::uint8_t> px, int w, int ht,
                    std::span<const std::uint8_t> dac) {
    h << "<figure><img alt=\"" << caption << "\" width=\"" << w * 2 << "\" height=\"" << ht * 2
      << "\" src=\"" << picture_uri(px, w, ht, dac) << "\"><figcaption>" << caption << ", " << w
      << " &times; " << ht << "</figcaption></figure>\n";
  };
  figure("title picture", image->title_picture(), 320, 200, image->title_palette());
  figure("header picture", image->header_picture(), 320, 48, image->viewer_palette());
  figure("menu strip: caps and labels", image->menu_strip(), 80, 248, image->title_palette());
  h << "</body></html>\n";
  return h.str();
}

int write_check_report(const std::string& path, const std::string& out, bool all,
                       const std::string& manifest_path) {
  try {
    const content::Shown shown = all ? content::Shown::all : content::Shown::few;
    std::vector<std::uint8_t> bytes;
    ReportContext context;
    std::error_code ec;
    std::optional<Manifest> manifest;
    // The error code keeps this test from throwing: a path that cannot be examined counts as no
    // folder and goes to the file branch, whose read reports the trouble.
    if (std::filesystem::is_directory(path, ec)) {
      // An issue folder: built here, and reported whether it builds or not.
      const BuildResult built = build_issue(path);
      context.build = built.errors;
      if (built.image) bytes.assign(built.image->bytes().begin(), built.image->bytes().end());
      std::array<std::optional<std::size_t>, kArticleCount> sizes;
      for (std::size_t k = 0; k < sizes.size(); ++k) {
        sizes[k] = built.room[k].size;
        context.labels[k] = built.room[k].label;
      }
      // Sizes are passed on only when the manifest was read; left unset, they make the page of a
      // folder without an image end after its findings.
      if (built.manifest_read) context.sizes = sizes;
      const auto manifest_file = (std::filesystem::path(path) / "manifest.txt").string();
      // The folder's own manifest is a default: it is taken only when it exists and the caller
      // named none.
      if (manifest_path.empty() && std::filesystem::exists(manifest_file, ec)) {
        context.manifest = manifest_file;
      }
    } else {
      bytes = fileio::read_file(path, kMaxTextBytes);
    }
    if (!manifest_path.empty()) context.manifest = manifest_path;
    if (!context.manifest.empty()) {
      try {
        manifest =
            parse_manifest(fileio::read_text(context.manifest, kMaxTextBytes), context.manifest);
      } catch (const std::exception& e) {
        // A manifest the caller named must be readable, so its failure ends the run with 2.
        // Failing to read the folder's own only leaves the findings unmarked, and the page is
        // still written.
        if (!manifest_path.empty()) throw;
      }
    }
    const auto findings = bytes.empty()
                              ? std::vector<content::Finding>{}
                              : content::findings_shown(bytes, shown, article_titles(bytes));
    if (manifest) context.declared = declared_findings(findings, *manifest);
    // The page is complete in memory before the output is touched, so an exception while checking
    // or drawing leaves `out` as it was.
    const std::string page = check_report(path, bytes, findings, context);
    fileio::OutputOptions not_the_input;
    not_the_input.inputs = {path};
    fileio::write_output(out, page, not_the_input);
    std::cout << "wrote " << out << ": the report of " << path << ", " << page.size() << " bytes\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace vgazine::tools
