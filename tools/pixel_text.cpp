// Reading the text files of small pictures.
#include "tools/pixel_text.hpp"

#include <algorithm>
#include <stdexcept>

namespace vgazine::tools {

void pixel_text_error(const std::string& file_name, int line, const std::string& what) {
  throw std::runtime_error(file_name + ", line " + std::to_string(line) + ": " + what);
}

std::string code_name(unsigned code) {
  if (code > 0xFFFF) return "0x10000 or more";
  static const char* d = "0123456789ABCDEF";
  std::string s = "0x";
  // At least two digits, more while higher bits remain: 5 gives "0x05", 0x401 gives "0x401". The
  // test above keeps it to four.
  int digits = 2;
  while (digits < 4 && (code >> (4 * digits)) != 0) ++digits;
  for (int i = digits - 1; i >= 0; --i) s += d[(code >> (4 * i)) & 15];
  return s;
}

bool is_pixel_row(std::string_view line, std::size_t width) {
  return line.size() == width &&
         std::all_of(line.begin(), line.end(), [](char x) { return x == '.' || x == '#'; });
}

// The header and row handlers must be set; done may be left empty.
std::optional<unsigned> read_pixel_text(std::string_view text, const std::string& file_name,
                                        const PixelTextForm& form,
                                        const PixelTextHandlers& handlers) {
  int number = 0, header_line = 0;
  std::optional<unsigned> code;  // the picture being read
  std::size_t row = form.rows;   // rows of it read so far
  const std::string keyword(form.keyword);
  // Closes the current picture, if there is one. Too few rows show only at the next header or the
  // end of the text, so the message gives that line and the header's own.
  auto finish = [&](int line) {
    if (!code) return;
    if (row != form.rows) {
      pixel_text_error(file_name, line,
                       keyword + " " + code_name(*code) + " (line " + std::to_string(header_line) +
                           ") has " + std::to_string(row) + (row == 1 ? " row" : " rows") + ", " +
                           std::string(form.kind) + " has " + std::to_string(form.rows));
    }
    if (handlers.done) handlers.done(*code);
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    // Steps over the LF; after a last line without one it lies past the end, which stops the loop.
    at = nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF, as saved on Windows
    if (line.empty() || line[0] == ';') continue;
    if (line.substr(0, form.keyword.size()) == form.keyword) {
      // The previous picture is checked and handed to done before the header handler sees the next
      // one; code and row still describe the old picture here.
      finish(number);
      code = handlers.header(number, line);
      row = 0;
      header_line = number;
      continue;
    }
    if (!code) {
      pixel_text_error(file_name, number,
                       "pixel row before the first " + std::string(form.header) + " line");
    }
    // Tested before the handler is called, so it gets only rows 0 to form.rows - 1.
    if (row == form.rows) {
      pixel_text_error(file_name, number,
                       keyword + " " + code_name(*code) + " has more than " +
                           std::to_string(form.rows) + " rows");
    }
    handlers.row(*code, row, number, line);
    ++row;
  }
  // No header follows the last picture, so it is closed here.
  finish(number);
  return code;
}

}  // namespace vgazine::tools
