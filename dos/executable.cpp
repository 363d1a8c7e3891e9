/*
 * Wraps a content image in a 32-byte MZ header that DOS can load, and reads the fields of such a
 * header back. make_executable checks both sizes before it builds anything, sets the header words
 * through put, copies the image behind them and lays the program over its first block last.
 * read_header takes the same words out through get, without checking that their values agree with
 * the file's length.
 */
#include "dos/executable.hpp"

#include <algorithm>
#include <stdexcept>

#include "content/layout.hpp"

namespace vgazine::dos {
namespace {

void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t get(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

}  // namespace

std::vector<std::uint8_t> make_executable(std::span<const std::uint8_t> image,
                                          std::span<const std::uint8_t> program) {
  if (image.size() != content::kImageSize) {
    throw std::invalid_argument("not a content image: " + std::to_string(image.size()) + " bytes");
  }
  if (program.size() > content::field::program_size) {
    throw std::invalid_argument("the program is " + std::to_string(program.size()) +
                                " bytes, its block holds " +
                                std::to_string(content::field::program_size));
  }
  const std::size_t total = kHeaderBytes + image.size();
  std::vector<std::uint8_t> out(total, 0);
  out[0] = 'M';
  out[1] = 'Z';
  // For 32 + 479,600 = 479,632 bytes the last page holds 400 bytes and the page count, rounded up,
  // is 937.
  put(out, 0x02, static_cast<std::uint16_t>(total % 512));
  put(out, 0x04, static_cast<std::uint16_t>((total + 511) / 512));
  put(out, 0x06, 0);  // relocations
  put(out, 0x08, static_cast<std::uint16_t>(kHeaderBytes / 16));
  put(out, 0x0A, 0);       // no memory beyond the image: its working areas are inside it
  put(out, 0x0C, 0xFFFF);  // as much as DOS will give, as usual
  put(out, 0x0E, 0);       // SS: the load paragraph, the program block's own
  put(out, 0x10, kStackTop);
  put(out, 0x14, 0);  // IP, CS: the image's first byte
  put(out, 0x16, 0);
  put(out, 0x18, 0x1C);  // where a relocation table would start
  std::copy(image.begin(), image.end(), out.begin() + kHeaderBytes);
  const auto block = out.begin() + kHeaderBytes;
  // Cleared first, so that a program shorter than its block leaves none of the image's own program
  // bytes behind it.
  std::fill(block, block + content::field::program_size, 0);
  std::copy(program.begin(), program.end(), block);
  return out;
}

ParsedHeader read_header(std::span<const std::uint8_t> file) {
  ParsedHeader p;
  // 0x1C bytes cover each word read below, the last at 0x18; a shorter file returns with valid
  // still false.
  if (file.size() < 0x1C || file[0] != 'M' || file[1] != 'Z') return p;
  MzHeader& h = p.header;
  h.last_page_bytes = get(file, 0x02);
  h.pages = get(file, 0x04);
  h.relocations = get(file, 0x06);
  h.header_paragraphs = get(file, 0x08);
  h.min_extra_paragraphs = get(file, 0x0A);
  h.max_extra_paragraphs = get(file, 0x0C);
  h.ss = get(file, 0x0E);
  h.sp = get(file, 0x10);
  h.ip = get(file, 0x14);
  h.cs = get(file, 0x16);
  h.relocation_table = get(file, 0x18);
  p.valid = true;
  return p;
}

}  // namespace vgazine::dos
