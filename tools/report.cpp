// The check report's page.
#include "tools/report.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <iostream>
#include <sstream>

#include "content/findings.hpp"
#include "content/image.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "pixels/levels.hpp"
#include "tools/commands.hpp"
#include "tools/text_out.hpp"

namespace vgazine::tools {
namespace {

using content::kArticleCount;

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

std::string thousands(std::size_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
    s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

void write_to_vector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// libpng reports errors by longjmp; nothing here has a destructor to skip.
bool write_png(png_structp png, png_infop info, png_bytepp rows, std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, write_to_vector, nullptr);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// A picture of palette indices shown with a 6-bit palette, as a PNG data URI.
std::string picture_uri(std::span<const std::uint8_t> pixels, int width, int height,
                        std::span<const std::uint8_t> dac) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (std::uint8_t p : pixels)
    for (int c = 0; c < 3; ++c)
      rgb.push_back(pixels::widen_level(dac[p * 3u + static_cast<unsigned>(c)]));
  return "data:image/png;base64," + base64(encode_rgb_png(width, height, rgb));
}

}  // namespace

std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * width * 3);
  std::vector<std::uint8_t> out;
  const bool ok = write_png(png, info, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("libpng: cannot encode a picture");
  return out;
}

SlotUse slot_use(std::span<const std::uint8_t> image, int k) {
  const auto& slot = content::kArticleSlots[static_cast<std::size_t>(k)];
  const auto& block = content::kTextBlocks[static_cast<std::size_t>(slot.text_block)];
  const std::size_t start = block.offset() + slot.offset;
  const std::size_t room_end =
      content::is_last_in_block(k)
          ? block.end()
          : block.offset() + content::kArticleSlots[static_cast<std::size_t>(k) + 1].offset;
  const auto text = image.subspan(start, room_end - start);
  const auto end = std::find(text.begin(), text.end(), content::kTerminator);
  const std::size_t size = static_cast<std::size_t>(end - text.begin());
  SlotUse r;
  // The line end after the last character that shows belongs to the text.
  std::size_t last = size;
  while (last > 0 && text[last - 1] <= 0x20) --last;
  if (last + 1 < size && text[last] == content::kCR && text[last + 1] == content::kLF) last += 2;
  r.text = last;
  r.blank = size - last;
  r.left = text.size() - size - (end == text.end() ? 0 : 1);
  return r;
}

std::string check_report(const std::string& name, std::span<const std::uint8_t> bytes,
                         const std::vector<content::Finding>& findings) {
  std::ostringstream h;
  const int errors = content::count_errors(findings);
  h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>vgazine check: "
    << escape(name) << "</title>\n<style>\n"
    << "body{font:15px/1.4 sans-serif;margin:2em auto;max-width:60em;color:#222}\n"
    << "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}\n"
    << ".error{color:#b00}.warning{color:#a60}.ok{color:#070}\n"
    << "figure{display:inline-block;margin:0 1.5em 1em 0;vertical-align:top}\n"
    << "figure img{image-rendering:pixelated;border:1px solid #888}\n"
    << "li{margin:.2em 0}svg text{font:12px sans-serif}\n</style></head><body>\n";
  h << "<h1>vgazine check: " << escape(name) << "</h1>\n<p class=\""
    << (errors > 0         ? "error"
        : findings.empty() ? "ok"
                           : "warning")
    << "\">" << escape(content::summarize(findings)) << "</p>\n";

  if (bytes.size() == content::kImageSize) {
    content::Image image(bytes);
    std::array<SlotUse, kArticleCount> rooms;
    std::size_t widest = 1;
    for (int k = 0; k < kArticleCount; ++k) {
      rooms[static_cast<std::size_t>(k)] = slot_use(bytes, k);
      widest = std::max(widest, rooms[static_cast<std::size_t>(k)].slot());
    }
    std::array<int, kArticleCount> per_article{};
    for (const auto& f : findings)
      if (f.article >= 0 && f.article < kArticleCount)
        ++per_article[static_cast<std::size_t>(f.article)];

    h << "<h2>Articles in their slots</h2>\n<p>Bytes of text up to the last line with a "
         "character, <span style=\"color:#3a7\">&#9632;</span> then empty lines and the ending "
         "<span style=\"color:#9d9\">&#9632;</span>, then room left in the slot "
         "<span style=\"color:#ccc\">&#9632;</span>.</p>\n";
    constexpr int kRow = 20, kLabel = 170, kBar = 520;
    h << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kLabel + kBar + 190
      << "\" height=\"" << kRow * kArticleCount + 4
      << "\" role=\"img\" aria-label=\"article sizes\">\n";
    for (int k = 0; k < kArticleCount; ++k) {
      const SlotUse& r = rooms[static_cast<std::size_t>(k)];
      const int y = k * kRow + 2;
      auto width = [&](std::size_t n) {
        return static_cast<double>(n) * kBar / static_cast<double>(widest);
      };
      std::string heading = article_heading(image, k);
      heading = heading.substr(3, heading.size() - 7);  // "== N LABEL ==\n" without the marks
      h << "<text x=\"0\" y=\"" << y + 14 << "\""
        << (per_article[static_cast<std::size_t>(k)] ? " fill=\"#b00\"" : "") << ">"
        << escape(heading) << "</text>\n";
      h << "<rect x=\"" << kLabel << "\" y=\"" << y << "\" width=\"" << width(r.text)
        << "\" height=\"16\" fill=\"#3a7\"/>";
      h << "<rect x=\"" << kLabel + width(r.text) << "\" y=\"" << y << "\" width=\""
        << width(r.blank) << "\" height=\"16\" fill=\"#9d9\"/>";
      h << "<rect x=\"" << kLabel + width(r.size()) << "\" y=\"" << y << "\" width=\""
        << width(r.left) << "\" height=\"16\" fill=\"#ccc\"/>\n";
      h << "<text x=\"" << kLabel + kBar + 8 << "\" y=\"" << y + 14 << "\">" << thousands(r.size())
        << " of " << thousands(r.slot()) << " bytes</text>\n";
    }
    h << "</svg>\n";

    h << "<h2>Pictures</h2>\n";
    auto figure = [&](const char* caption, std::span<const std::uint8_t> px, int w, int ht,
                      std::span<const std::uint8_t> dac) {
      h << "<figure><img alt=\"" << caption << "\" width=\"" << w * 2 << "\" height=\"" << ht * 2
        << "\" src=\"" << picture_uri(px, w, ht, dac) << "\"><figcaption>" << caption << ", " << w
        << " &times; " << ht << "</figcaption></figure>\n";
    };
    figure("title picture", image.title_picture(), 320, 200, image.title_palette());
    figure("header picture", image.header_picture(), 320, 48, image.viewer_palette());
    figure("menu strip: caps and labels", image.menu_strip(), 80, 248, image.title_palette());
  } else {
    h << "<p>The layout cannot be read from a file of " << thousands(bytes.size())
      << " bytes: no articles or pictures to show.</p>\n";
  }

  h << "<h2>Findings</h2>\n";
  if (findings.empty()) {
    h << "<p class=\"ok\">none</p>\n";
  } else {
    h << "<ul>\n";
    for (const auto& f : findings) {
      const bool error = f.level == content::Level::error;
      h << "<li class=\"" << (error ? "error" : "warning") << "\"><b>"
        << (error ? "error" : "warning") << "</b>: " << escape(f.message);
      if (f.more > 0) {
        h << " <i>(and " << thousands(static_cast<std::size_t>(f.more)) << " more like this"
          << (f.article >= 0 ? " in article " + std::to_string(f.article) : std::string())
          << ")</i>";
      }
      h << "</li>\n";
    }
    h << "</ul>\n";
    if (std::any_of(findings.begin(), findings.end(),
                    [](const content::Finding& f) { return f.more > 0; })) {
      h << "<p>A rule broken many times is listed a few times per article; <code>check "
           "--all --report</code> lists every finding.</p>\n";
    }
  }
  h << "</body></html>\n";
  return h.str();
}

int write_check_report(const std::string& image_path, const std::string& out, bool all) {
  try {
    const auto bytes = read_binary(image_path);
    const std::string page = check_report(
        image_path, bytes,
        content::findings_shown(bytes, all ? content::Shown::all : content::Shown::few));
    write_binary(out, std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    std::cout << "wrote " << out << ": the report of " << image_path << ", " << page.size()
              << " bytes\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace vgazine::tools
