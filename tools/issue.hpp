// The magazine's editable sources and their build into a content image, and back.
//
// An issue folder holds:
//   manifest.txt          "article N ENDING LABEL" per article, "allow N long-line COUNT"
//   articles/NN.txt       UTF-8 text, one source line per screen line; U+2400 writes a NUL
//   font.txt              the 5 x 8 font (see font_text.hpp)
//   title.png, header.png indexed pictures whose PLTE is their palette
//   cap-top.png, cap-bottom.png   the menu strip's 80 x 16 caps
//   listings.txt          the programs printed in the articles (see listings.hpp); not built
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/image.hpp"
#include "content/layout.hpp"
#include "tools/font_text.hpp"

namespace vgazine::tools {

enum class Ending { none, nul, crlf, crlf_nul };
const char* ending_name(Ending e);
std::optional<Ending> parse_ending(const std::string& name);

struct ManifestArticle {
  Ending ending = Ending::crlf_nul;
  std::string label;  // UTF-8, at most 16 characters
};

struct Manifest {
  std::array<ManifestArticle, content::kArticleCount> articles;
  std::array<int, content::kArticleCount> allowed_long_lines{};
};

// Throws std::runtime_error naming the line for a malformed manifest.
Manifest parse_manifest(const std::string& text, const std::string& file_name);
std::string format_manifest(const Manifest& manifest);

// Each article's exact size in bytes (without its terminator). An article that is not the last
// in its block runs up to the next one's start; the last ones' sizes are this issue's plan.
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
};
ArticleResult build_article(int article, const std::vector<std::string>& lines, Ending ending,
                            const std::string& file_name);
std::vector<std::string> placeholder_lines(const std::string& label);

// The label of one article as the menu strip shows it: 80 x 8 pixels, colour 14 on 0.
std::array<std::uint8_t, 640> render_label(const std::vector<std::uint8_t>& cp866,
                                           const FontBytes& font);
// The label text (code page 866) that renders to a label block's 640 pixels, or nothing when
// they are not a label in `font`.
std::optional<std::vector<std::uint8_t>> read_label(std::span<const std::uint8_t> pixels,
                                                    const FontBytes& font);

struct BuildResult {
  std::optional<content::Image> image;  // set only when the build succeeded
  std::vector<std::string> notes;       // placeholders, filler, declared warnings
  std::vector<std::string> errors;
  std::vector<content::Finding> findings;  // the checker's, on the assembled image
};

BuildResult build_issue(const std::filesystem::path& issue_dir);

// Writes the sources of `image` into `dir` (created if missing). Throws std::runtime_error for
// content the sources cannot express (a lone CR, a control byte, a label not in the font).
void extract_issue(const content::Image& image, const std::filesystem::path& dir);

}  // namespace vgazine::tools
