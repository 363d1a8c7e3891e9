// The content checker: every rule a content image must keep for the reader to show it as laid
// out, each broken rule reported as one finding with a message naming where it was found.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vgazine::content {

enum class Level { warning, error };

// What a finding is about, so that a manifest can declare a warning intended, and so that a
// rule broken many times over can be reported a few times with a count of the rest.
enum class Rule {
  other,
  image_size,
  long_line,
  palette_level,
  palette_shared,
  glyph_colour,
  glyph_blank,
  cr_without_lf,
  lf_without_cr,
  nul_pair,
  nul_control,
  control_byte,
  reserved_names,
  unread_bytes,
};
inline constexpr std::size_t kRuleCount = 14;

struct Finding {
  Level level;
  Rule rule;
  int article;  // the index 0..26, -1 when the finding is not about one article
  std::string message;
  int more = 0;  // further findings of this rule in this article, not listed one by one
};

// The articles' titles (UTF-8, as the menu shows them), for the messages that name an article:
// none, or one per article in order (an empty one is left out). content/ cannot read them from
// the menu strip's pixels; the tools can, and pass them in.
using ArticleTitles = std::span<const std::string>;

// How a message names article `k` (0..26): counted from 1, as the reader's menu and the browser
// page count them, with its title when there is one: "article 18 (ЮМОР)", else "article 18".
std::string article_name(int k, ArticleTitles titles = {});

// Checks any byte array as a content image. Warnings mark what the reader still shows as laid
// out through its bounded handling (a line over 64 characters); everything else is an error.
// With `per_kind` above 0, a rule is listed at most that many times per article, and the last
// one listed counts the rest in `more`; 0 lists every finding. Messages name articles by
// article_name with `titles`.
std::vector<Finding> check_image(std::span<const std::uint8_t> bytes, int per_kind = 0,
                                 ArticleTitles titles = {});

// The two file names in the data group's 15 reserved bytes: each a run of printable ASCII
// characters other than the space, ended by a NUL; zero bytes may follow the second. Nothing
// when the bytes are not that.
std::optional<std::array<std::string, 2>> reserved_names(std::span<const std::uint8_t, 15> bytes);

// Counted with the findings each one stands for (its `more`).
int count_errors(const std::vector<Finding>& findings);
int count_warnings(const std::vector<Finding>& findings);
// "warning: ..." or "error: ...", with "(and N more like this ...)" for a finding that stands
// for others.
std::string describe(const Finding& finding);
// "N errors, M warnings".
std::string summarize(const std::vector<Finding>& findings);

}  // namespace vgazine::content
