// The check report: one HTML page about a content image, with no script and nothing outside
// it: the articles against their slots as an SVG bar chart, the pictures as PNG data URIs, and
// every finding of the checker.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/layout.hpp"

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

// What the page says beside an image's own findings.
struct ReportContext {
  std::vector<bool> declared;      // per finding: declared intended by the manifest
  std::string manifest;            // its name, for those
  std::vector<std::string> build;  // an issue folder's build errors, with their source lines
  // An issue folder's: each article's size as room gives it (none where its source has errors),
  // and its label.
  std::optional<std::array<std::optional<std::size_t>, content::kArticleCount>> sizes;
  std::array<std::string, content::kArticleCount> labels;
};

// The page for the image at `name` whose bytes are `image` (of any size: one of the wrong size,
// or none for a folder that does not build, gets its findings only): the findings first, each
// line they are about quoted; the articles against their slots with room's figures; the
// pictures. It needs no script and fits a phone's screen.
std::string check_report(const std::string& name, std::span<const std::uint8_t> image,
                         const std::vector<content::Finding>& findings,
                         const ReportContext& context = {});

// Reads the image at `path` (or builds the issue folder there, which need not build yet),
// checks it and writes its page to `out`; prints what it wrote, or why not, and returns 0 or 2
// (unreadable input, unwritable page). A rule broken many times is listed a few times per
// article, unless `all`; the warnings `manifest_path` declares are marked so.
int write_check_report(const std::string& path, const std::string& out, bool all = false,
                       const std::string& manifest_path = "");

}  // namespace vgazine::tools
