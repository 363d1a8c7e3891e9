// Watching an issue folder for edits: a snapshot of every file's size and modification time,
// compared with the folder as it stands now.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "content/image.hpp"

namespace vgazine::tools {

class SourceWatch {
 public:
  explicit SourceWatch(std::filesystem::path dir);
  // True once for each set of changes since the last call (or the start): a file written,
  // added or removed anywhere under the folder.
  bool changed();

 private:
  using Snapshot =
      std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;
  Snapshot take() const;

  std::filesystem::path dir_;
  Snapshot last_;
};

// Why a build of the live preview failed: its first error and how many there were.
struct BuildFailure {
  std::string first;
  std::size_t errors = 0;
  bool operator==(const BuildFailure&) const = default;
};

// The issue in `dir` built as `vgazine-tool build` does; notes on stdout, errors on stderr
// naming the folder. Nothing when the build has errors; then `failure`, when given, says why.
std::optional<content::Image> build_and_report(const std::filesystem::path& dir,
                                               BuildFailure* failure = nullptr);

// The window's title for the live preview of `dir`: "vgazine: DIR (watching)", or while its
// sources do not build, "vgazine: DIR (build failed: FIRST ERROR)", and "; N more errors" after
// the first when there are more. The error is named without the folder in front of its file, and
// cut to 120 characters (whole UTF-8 characters, "…" at the cut).
std::string watch_title(const std::string& dir, const std::optional<BuildFailure>& failure);

// The `reload` of a live preview: looks at `dir` at most every `every`; once files have changed
// and then stayed as they are for one look, builds the issue again. A build with errors is
// reported and gives nothing, so that the reader keeps the last good image.
class Rebuilder {
 public:
  Rebuilder(std::filesystem::path dir, std::chrono::milliseconds every);
  std::optional<content::Image> operator()();
  // Since the last build that failed, until one succeeds: why it failed.
  const std::optional<BuildFailure>& failure() const { return failure_; }

 private:
  std::filesystem::path dir_;
  std::chrono::milliseconds every_;
  std::chrono::steady_clock::time_point last_;
  SourceWatch watch_;
  bool pending_ = false;  // changed, not yet built
  std::optional<BuildFailure> failure_;
};

}  // namespace vgazine::tools
