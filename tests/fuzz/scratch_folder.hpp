// The issue builder reads a folder: the fuzz targets lay their sources out in one of their own,
// made anew for every input (scripts/fuzz.sh keeps it in memory, in /dev/shm).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/source_edits.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine::fuzz {

// The sources' folder, inside the process's scratch folder (removed when the process exits).
inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path dir = test::scratch() / "sources";
  return dir;
}

// Writes `sources` into a fresh scratch folder and returns it.
inline std::filesystem::path lay_out(const Sources& sources) {
  const auto& dir = scratch_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "articles");
  for (const auto& [name, contents] : sources) {
    const auto path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    if (!contents) {
      std::filesystem::create_directories(path);
    } else {
      std::ofstream(path, std::ios::binary) << *contents;
    }
  }
  return dir;
}

// The sources of the issue folder `dir` that the build reads.
inline Sources read_sources(const std::filesystem::path& dir) {
  Sources sources;
  auto take = [&](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    sources[std::filesystem::relative(path, dir).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const char* name :
       {"manifest.txt", "font.txt", "title.png", "header.png", "cap-top.png", "cap-bottom.png"}) {
    take(dir / name);
  }
  for (const auto& e : std::filesystem::directory_iterator(dir / "articles")) take(e.path());
  return sources;
}

}  // namespace vgazine::fuzz
