// The content checker: the image's size, then its parts in order (check_rules.hpp), and the
// words findings are told in.
#include "content/check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "content/check_rules.hpp"
#include "content/layout.hpp"

namespace vgazine::content {

using checks::cat;

std::string article_name(int k, ArticleTitles titles) {
  std::string name = cat("article ", k + 1);
  // The sign is tested before the cast, which would turn a negative k into a huge index. With no
  // titles, or an empty one, the number stands alone.
  if (k >= 0 && static_cast<std::size_t>(k) < titles.size() &&
      !titles[static_cast<std::size_t>(k)].empty()) {
    name += cat(" (", titles[static_cast<std::size_t>(k)], ")");
  }
  return name;
}

std::vector<Finding> check_image(std::span<const std::uint8_t> bytes, int per_kind,
                                 ArticleTitles titles) {
  // The size comes first and ends the check when wrong, because the checks below read the image at
  // fixed offsets.
  if (bytes.size() != kImageSize) {
    return {{Level::error, Rule::image_size, -1,
             cat("image: ", bytes.size(), " bytes, a content image is ", kImageSize, " bytes")}};
  }
  checks::Report report(per_kind, titles);
  checks::check_pictures(bytes, report);
  checks::check_working_areas(bytes, report);
  checks::check_texts(bytes, report);
  // `out` is a member, so without the move it would be copied on return.
  return std::move(report.out);
}

std::optional<std::array<std::string, 2>> reserved_names(std::span<const std::uint8_t, 15> bytes) {
  std::array<std::string, 2> names;
  // Shared by both names: "A.X", NUL, "B.Y", NUL moves it to 4 and then 8, and the seven bytes
  // left must be zero.
  std::size_t i = 0;
  for (std::string& name : names) {
    for (; i < bytes.size() && bytes[i] > 0x20 && bytes[i] < 0x7F; ++i) {
      name += static_cast<char>(bytes[i]);
    }
    // The end is tested before bytes[i] is read: a name running to the last byte has no NUL and is
    // refused.
    if (name.empty() || i == bytes.size() || bytes[i] != 0) return std::nullopt;
    ++i;
  }
  // When the second name's NUL is the last byte, the range is empty and passes.
  if (!std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                   [](std::uint8_t b) { return b == 0; })) {
    return std::nullopt;
  }
  return names;
}

namespace {

long count_at(const std::vector<Finding>& findings, Level level) {
  long n = 0;
  // A finding with `more` = 4 stands for five, so a limit on the listing does not change the
  // totals.
  for (const auto& f : findings) n += f.level == level ? 1 + f.more : 0;
  return n;
}

}  // namespace

int count_errors(const std::vector<Finding>& findings) {
  return static_cast<int>(count_at(findings, Level::error));
}

int count_warnings(const std::vector<Finding>& findings) {
  return static_cast<int>(count_at(findings, Level::warning));
}

std::string describe(const Finding& finding) {
  std::string s = (finding.level == Level::error ? "error: " : "warning: ") + finding.message;
  // The article is named only for a finding about one; an index of -1 leaves that part out.
  if (finding.more > 0) {
    s += cat(" (and ", finding.more, " more like this",
             finding.article >= 0 ? " in " + article_name(finding.article) : std::string(), ")");
  }
  return s;
}

std::string summarize(const std::vector<Finding>& findings) {
  const int e = count_errors(findings), w = count_warnings(findings);
  // Only a count of exactly 1 is singular: "1 error, 0 warnings".
  return cat(e, e == 1 ? " error, " : " errors, ", w, w == 1 ? " warning" : " warnings");
}

}  // namespace vgazine::content
