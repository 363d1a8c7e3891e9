// A set of files written whole in a hidden folder, then moved into their folder together.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/cleanup.hpp"

namespace vgazine::fileio {

// The staging folder is made inside `target` when that folder exists (so that every move is a
// rename on one file system) and beside it otherwise; it and every file in it are listed for
// removal on SIGINT and SIGTERM, and whatever is left of it goes when the object does.
class StagingFolder {
 public:
  explicit StagingFolder(std::string target);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Writes `relative` (a name, or "folder/name", one level deep) in the staging folder, synced
  // to the disk; throws std::runtime_error naming the target's path of it.
  void add(const std::string& relative, std::span<const std::uint8_t> bytes);

  // Moves every file into the target: a new folder takes the staging folder's place by one
  // rename; into an existing one each file is renamed in, after every name has been checked.
  // Nothing is moved when a name in the target (or a folder on the way) is a symbolic link, a
  // folder where a file belongs or anything but a regular file: the message says which. The
  // target's folders are opened without following links, so that no file lands outside it.
  // Returns the names moved in.
  std::vector<std::string> commit();

  // The names in the target that would be replaced by commit(); empty for a new folder.
  std::vector<std::string> replaced() const;

  const std::string& target() const { return target_; }

 private:
  struct Entry {
    std::string relative;
    Temporary listed;
  };
  void remove_staging();

  std::string target_;
  std::string staging_;
  bool inside_ = false;  // the staging folder is in the target
  std::vector<Entry> files_;
  std::vector<Entry> folders_;  // staging first, then its subfolders
};

}  // namespace vgazine::fileio
