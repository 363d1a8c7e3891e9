// The content checker: every rule a content image must keep for the reader to show it as laid
// out, each broken rule reported as one finding with a message naming where it was found.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vgazine::content {

enum class Level { warning, error };

// What a finding is about, so that a manifest can declare a warning intended.
enum class Rule { other, image_size, long_line };

struct Finding {
  Level level;
  Rule rule;
  int article;  // -1 when the finding is not about one article
  std::string message;
};

// Checks any byte array as a content image. Warnings mark what the reader still shows as laid
// out through its bounded handling (a line over 64 characters); everything else is an error.
std::vector<Finding> check_image(std::span<const std::uint8_t> bytes);

int count_errors(const std::vector<Finding>& findings);
int count_warnings(const std::vector<Finding>& findings);
// "warning: ..." or "error: ...".
std::string describe(const Finding& finding);
// "N errors, M warnings".
std::string summarize(const std::vector<Finding>& findings);

}  // namespace vgazine::content
