// The assembly programs printed in the articles, as `issue/listings.txt` marks them.
//
// listings.txt holds, besides empty lines and lines starting with '#':
//   program NAME [size BYTES]   a program; BYTES is the size of what it assembles to
//   piece ARTICLE FIRST LAST    lines FIRST..LAST (1-based, inclusive) of articles/NN.txt
// A program is its pieces glued in the order given, each line as printed, less the NUL mark;
// every line of a piece belongs to an indented listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vgazine::tools {

struct ListingPiece {
  int article = 0;
  int first = 0;  // 1-based source line of articles/NN.txt
  int last = 0;   // inclusive
};

struct ListingProgram {
  std::string name;  // letters, digits, '_', '-' and '.'
  std::optional<std::size_t> size;
  std::vector<ListingPiece> pieces;
  int line = 0;  // where listings.txt declares it
};

// Throws std::runtime_error "FILE, line N: what is wrong" for a malformed file.
std::vector<ListingProgram> parse_listings(const std::string& text, const std::string& file_name);

struct ProgramSource {
  std::string text;  // code page 866, LF line ends
  // For each line of `text`: the article and the source line it came from.
  std::vector<ListingPiece> origin;  // first == last == the line
};

// Glues a program from the articles in `articles_dir`. Throws std::runtime_error naming the
// file and the line for a missing file, a line outside it, a line that is not part of a
// listing (not indented by four spaces or the NUL mark, or empty at either end of a piece), or
// a character code page 866 lacks.
ProgramSource program_source(const ListingProgram& program,
                             const std::filesystem::path& articles_dir);

}  // namespace vgazine::tools
