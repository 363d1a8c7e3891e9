// One article's source (articles/NN.txt) as the bytes of its slot in a text block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/issue/manifest.hpp"

namespace vgazine::tools {

// Each article's exact size in bytes (without its terminator). An article that is not the last
// in its block runs up to the next one's start; the last ones' sizes are this plan.
std::size_t article_slot_size(int article);

inline constexpr int kMaxFillerLines = 19;

struct ArticleBuild {
  std::vector<std::uint8_t> bytes;  // exactly the slot size when it fits
  int filler_lines = 0;
  bool filler_space = false;
  bool placeholder = false;
};

// Turns one article's source lines into its bytes: code page 866, CR LF line ends, the ending,
// and empty lines (plus one space when the count is odd) to fill the slot. Errors name the
// source file, the line and the column. `lines` are UTF-8 without line breaks.
struct ArticleResult {
  std::optional<ArticleBuild> build;
  std::vector<std::string> errors;
  // The article's bytes before any filling, once every line is in code page 866.
  std::optional<std::size_t> size;
};
ArticleResult build_article(int article, const std::vector<std::string>& lines, Ending ending,
                            const std::string& file_name);

// The stand-in for an article that has no source yet: its label and a line saying it is on the
// way, filled to the slot however short it is.
std::vector<std::string> placeholder_lines(const std::string& label);
ArticleResult build_placeholder(int article, const std::string& label, Ending ending,
                                const std::string& file_name);

}  // namespace vgazine::tools
