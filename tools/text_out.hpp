// The articles of a content image as UTF-8 text, each line as the reader's page shows it.
#pragma once

#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/image.hpp"
#include "content/layout.hpp"

namespace vgazine::tools {

// The bytes of article `k` (0..26) in `image`: from its start up to its terminator, or to the
// end of its block when the terminator is missing.
std::vector<std::uint8_t> article_bytes(const content::Image& image, int k);

// One article as UTF-8 lines, each ended by "\n". A CR or a NUL ends a line and takes the byte
// after it along, as on the page; a NUL that closes the article after a line end adds nothing.
// Other control bytes show as spaces, the blank cells the page draws for them.
std::string article_as_text(std::span<const std::uint8_t> bytes);

// Text of article_as_text for search, quotation and spell-checking: each paragraph of prose on
// one line, its words joined by single spaces (the page's justification taken out; a line that
// begins with a dash, dialogue or a list item, stays a line of its own); paragraphs that keep
// their lines (listings, tables: see is_preformatted_line) as they are, or left out when
// `prose_only`. One blank line between paragraphs, none at the end.
std::string plain_text(std::string_view text, bool prose_only);

// The title of article `k` (0..26) as UTF-8: its label read back from the menu strip, in the
// shipped label alphabet or else in the image's font; empty when it is not text in either.
std::string article_title(const content::Image& image, int k);

// The titles of all articles of a content image, for the checker's messages; all empty when
// `bytes` is not the size of a content image.
std::array<std::string, content::kArticleCount> article_titles(std::span<const std::uint8_t> bytes);

// The heading line that stands before an article when all are written, numbered as a person
// counts (1..27): "== 6 LABEL ==" for k = 5, or "== 6 ==" when the label is not text.
std::string article_heading(const content::Image& image, int k);

// `vgazine-tool text`.
void add_text_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
