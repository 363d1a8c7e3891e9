// The findings a reader of a check is shown: a few of each rule per article, the last of them
// counting the rest ("and N more like this"), or every one when asked for. `check`, its HTML
// report and the browser edition's file drop all list findings through this one function, so
// that a flood (an all-zero image breaks one rule half a million times) reads the same in each.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "content/check.hpp"

namespace vgazine::content {

// Findings of one rule listed per article before the rest are only counted.
inline constexpr int kShownPerRule = 3;

enum class Shown { few, all };

inline std::vector<Finding> findings_shown(std::span<const std::uint8_t> bytes,
                                           Shown shown = Shown::few, ArticleTitles titles = {}) {
  return check_image(bytes, shown == Shown::all ? 0 : kShownPerRule, titles);
}

}  // namespace vgazine::content
