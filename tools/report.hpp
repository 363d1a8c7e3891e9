// The check report: one HTML page about a content image, with no script and nothing outside
// it: the articles against their slots as an SVG bar chart, the pictures as PNG data URIs, and
// every finding of the checker.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "content/check.hpp"

namespace vgazine::tools {

// How an article fills its slot: its text up to its last line with a character, the empty
// lines (and the ending) after that, and the room of its slot left after its terminator.
struct SlotUse {
  std::size_t text = 0, blank = 0, left = 0;
  std::size_t size() const { return text + blank; }
  std::size_t slot() const { return text + blank + left; }
};

// Article `k` of `image` (kImageSize bytes).
SlotUse slot_use(std::span<const std::uint8_t> image, int k);

// The page for the image at `name` whose bytes are `image` (of any size: one of the wrong size
// gets its findings only).
std::string check_report(const std::string& name, std::span<const std::uint8_t> image,
                         const std::vector<content::Finding>& findings);

// Reads the image at `image_path`, checks it and writes its page to `out`; prints what it
// wrote, or why not, and returns 0 or 2 (unreadable image, unwritable page). A rule broken many
// times is listed a few times per article, unless `all`.
int write_check_report(const std::string& image_path, const std::string& out, bool all = false);

// The bytes of an RGB PNG of `width` x `height` pixels, as libpng writes it.
std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace vgazine::tools
