// Watching an issue folder for edits: a snapshot of every file's size and modification time,
// compared with the folder as it stands now.
#pragma once

#include <chrono>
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

// The issue in `dir` built as `vgazine-tool build` does; notes on stdout, errors on stderr
// naming the folder. Nothing when the build has errors.
std::optional<content::Image> build_and_report(const std::filesystem::path& dir);

// The `reload` of a live preview: looks at `dir` at most every `every`; once files have changed
// and then stayed as they are for one look, builds the issue again. A build with errors is
// reported and gives nothing, so that the reader keeps the last good image.
class Rebuilder {
 public:
  Rebuilder(std::filesystem::path dir, std::chrono::milliseconds every);
  std::optional<content::Image> operator()();

 private:
  std::filesystem::path dir_;
  std::chrono::milliseconds every_;
  std::chrono::steady_clock::time_point last_;
  SourceWatch watch_;
  bool pending_ = false;  // changed, not yet built
};

}  // namespace vgazine::tools
