// The checker's rules for the text blocks and each article's bytes and lines.
#include <cstddef>
#include <cstring>
#include <string>

#include "content/check_rules.hpp"
#include "content/text_format.hpp"

namespace vgazine::content::checks {
namespace {

// Splits each text block into its articles and checks them one at a time. The slot table gives an
// article's start and the first 0xFF after it gives its end; the bytes between go through the
// length and opening rules, then the line scan, then PageCheck. A broken rule adds a finding and
// the later checks still run. One PageCheck serves all articles, so its large buffers are
// allocated once. The image is read in place and must cover the text blocks.
class TextCheck {
 public:
  TextCheck(std::span<const std::uint8_t> image, Report& report) : img_(image), report_(report) {}

  void run() {
    for (int b = 0; b < static_cast<int>(kTextBlocks.size()); ++b) check_text_block(b);
  }

 private:
  void check_text_block(int b) {
    const BlockInfo& blk = kTextBlocks[static_cast<std::size_t>(b)];
    const std::span<const std::uint8_t> data = img_.subspan(blk.offset(), blk.size);
    for (int k = 0; k < kArticleCount; ++k) {
      const ArticleSlot& slot = kArticleSlots[static_cast<std::size_t>(k)];
      if (slot.text_block != b) continue;
      const std::size_t start = slot.offset;
      // An article at offset 0 has no byte before it, and start - 1 would wrap around.
      if (start > 0 && data[start - 1] != kTerminator) {
        report_.error(cat(report_.article(k), ": the byte before its start (offset ",
                          hex4(slot.offset), " of ", blk.name, ") is ", hex2(data[start - 1]),
                          ", not the previous article's terminator"),
                      k);
      }
      const void* found = std::memchr(data.data() + start, kTerminator, data.size() - start);
      // Without a terminator the article is taken to run to the end of the block, so its bytes are
      // still checked.
      const std::size_t end =
          found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data.data())
                : data.size();
      if (!found) {
        report_.error(cat(report_.article(k), ": no terminator 0xFF inside ", blk.name), k);
      } else if (!is_last_in_block(k)) {
        const std::size_t next = kArticleSlots[static_cast<std::size_t>(k) + 1].offset;
        // Articles must adjoin: a terminator at 0x0123 requires the next slot to start at 0x0124.
        // This relies on slot k + 1 being the next article of the same block.
        if (end + 1 != next) {
          report_.error(
              cat(report_.article(k), ": its terminator is at offset ",
                  hex4(static_cast<unsigned>(end)), " of ", blk.name, ", but ",
                  report_.article(k + 1), " starts at ", hex4(static_cast<unsigned>(next))),
              k);
        }
      } else {
        std::size_t nonzero = 0;
        for (std::size_t i = end + 1; i < data.size(); ++i) nonzero += data[i] != 0;
        // A terminator was found here, so end is below data.size() and the subtraction cannot
        // wrap. In a block of 32 bytes, a terminator at 16 leaves 15 bytes and passes; one at 15
        // leaves 16 and is reported.
        const std::size_t tail = data.size() - end - 1;
        if (nonzero > 0) {
          report_.error(cat(blk.name, ": ", nonzero, " non-zero bytes after its last terminator"));
        }
        if (tail >= kParagraph) {
          report_.error(cat(blk.name, ": ", tail,
                            " bytes after its last terminator; the last article ",
                            "ends within the block's final paragraph (at most 15)"));
        }
      }
      check_article(k, data.subspan(start, end - start));
    }
  }

  void check_article(int k, std::span<const std::uint8_t> text) {
    const std::string name = report_.article(k);
    if (text.size() > field::text_body_size) {
      report_.error(cat(name, ": ", text.size(), " bytes, the text area holds at most 60,000"), k);
    }
    if (text.size() < 2 || text[0] != kCR || text[1] != kLF) {
      report_.error(cat(name, ": does not begin with CR LF (its first line must be empty)"), k);
    }
    check_lines(k, text);
    // Safe to call for an over-long text too, as run copies at most text_body_size bytes.
    pages_.run(k, text, report_);
  }

  // Line by line as the renderer reads them; lines are numbered by their CR LF, from 1.
  void check_lines(int k, std::span<const std::uint8_t> text) {
    int line = 1, cells = 0;
    // Must run before line is raised, since the message takes the line number at the time of the
    // call. A NUL also ends a row of cells but keeps the number, so several rows can share one.
    auto end_of_line = [&] {
      if (cells > kLineCells) {
        report_.repeated(Level::warning, Rule::long_line, k, [&] {
          return cat(report_.article(k), ", line ", line, ": ", cells, " characters, at most 64");
        });
      }
      cells = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
      const std::uint8_t b = text[i];
      if (b >= 0x20) {  // a run of plain characters, the common case
        const std::size_t from = i;
        i = skip_plain(text, i);
        cells += static_cast<int>(i - from);
      } else if (b == kCR) {
        end_of_line();
        if (i + 1 >= text.size() || text[i + 1] != kLF) {
          report_.repeated(Level::error, Rule::cr_without_lf, k, [&] {
            return cat(report_.article(k), ", line ", line, ": CR without LF");
          });
        }
        ++line;
        // Steps over two bytes even when the second is not LF, so that byte is never counted as a
        // cell. A CR at the very end takes i past the size, which the loop condition allows for.
        i += 2;
      } else if (b == kNUL) {
        end_of_line();
        if (i + 1 < text.size()) {
          const std::uint8_t eaten = text[i + 1];
          if (eaten == kNUL) {
            // A pair that closes the text is accepted: in 41 00 00 the pair starts at i = 1 and i
            // + 2 equals the size. One more byte after it would be reported.
            if (i + 2 < text.size()) {
              report_.repeated(Level::error, Rule::nul_pair, k, [&] {
                return cat(report_.article(k), ", line ", line, ": two NUL bytes in a row end the ",
                           "text for Up and Down; what follows cannot be reached");
              });
            }
          } else if (eaten < 0x20) {
            report_.repeated(Level::error, Rule::nul_control, k, [&] {
              return cat(report_.article(k), ", line ", line, ": NUL followed by ", hex2(eaten),
                         "; the byte after a NUL is dropped unseen");
            });
          }
        }
        i += 2;
      } else {
        if (b == kLF) {
          report_.repeated(Level::error, Rule::lf_without_cr, k, [&] {
            return cat(report_.article(k), ", line ", line, ": LF without CR");
          });
        } else if (b < 0x20) {
          report_.repeated(Level::error, Rule::control_byte, k, [&] {
            return cat(report_.article(k), ", line ", line, ", column ", cells + 1,
                       ": control byte ", hex2(b), " (shown as a blank cell)");
          });
        }
        // Control bytes take up a cell like plain characters, so they count towards the line's
        // width.
        ++cells;
        ++i;
      }
    }
    // The last line may have no CR or NUL after it, so its width is tested here.
    end_of_line();
  }

  std::span<const std::uint8_t> img_;
  Report& report_;
  PageCheck pages_;
};

}  // namespace

void check_texts(std::span<const std::uint8_t> image, Report& report) {
  TextCheck(image, report).run();
}

}  // namespace vgazine::content::checks
