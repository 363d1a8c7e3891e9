// The manifest (manifest.txt): "article N ENDING LABEL" for each article in menu order, and
// "allow N long-line COUNT" for the lines over 64 characters that the editors intend.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/layout.hpp"

namespace vgazine::tools {

// How an article's bytes end before its terminator.
enum class Ending { none, nul, crlf, crlf_nul };
const char* ending_name(Ending e);
std::optional<Ending> parse_ending(const std::string& name);

struct ManifestArticle {
  Ending ending = Ending::crlf_nul;
  std::string label;  // UTF-8, at most 16 characters
};

// The two file names the data group carries in its 15 reserved bytes; no operation opens them.
// Unless the manifest names others ("names NAME1 NAME2"), the build writes the magazine's own.
using ReservedNames = std::array<std::string, 2>;
inline const ReservedNames kMagazineNames{"TITLE.PIC", "FONT"};

struct Manifest {
  std::array<ManifestArticle, content::kArticleCount> articles;
  std::array<int, content::kArticleCount> allowed_long_lines{};
  std::optional<ReservedNames> names;
};

// The 15 bytes that hold `names`, each ended by a NUL, zeros after; nothing when they do not fit
// or hold a character other than printable ASCII (the space excluded).
std::optional<std::array<std::uint8_t, 15>> reserved_name_bytes(const ReservedNames& names);

// Throws std::runtime_error naming the line for a malformed manifest.
Manifest parse_manifest(const std::string& text, const std::string& file_name);
std::string format_manifest(const Manifest& manifest);

// For each of the checker's findings, whether the manifest declares it intended: the first
// COUNT long-line warnings of article N for "allow N long-line COUNT". Errors never are.
std::vector<bool> declared_findings(const std::vector<content::Finding>& findings,
                                    const Manifest& manifest);

}  // namespace vgazine::tools
