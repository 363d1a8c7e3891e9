// Pictures for the import tests: a photo-like picture made in code, written in the file forms
// authors bring (JPEG in colour, grey or CMYK), and whole files as bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/import.hpp"

namespace vgazine::test {

// A sunset over hills with film grain: smooth ramps, a bright disc, hard edges and noise.
tools::RgbPicture photo(int w, int h);

enum class Jpeg {
  rgb,   // quality 90
  grey,  // one channel, the mean of the three; quality 90
  cmyk,  // as Photoshop writes them: Adobe's marker, every channel inverted; quality 95
};
void write_jpeg(const std::filesystem::path& path, const tools::RgbPicture& p, Jpeg kind);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p);
void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes);

}  // namespace vgazine::test
