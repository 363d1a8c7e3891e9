// The room report.
#include "tools/room.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include "fileio/read.hpp"
#include "tools/cp866.hpp"
#include "tools/issue/files.hpp"

namespace vgazine::tools {
namespace {

// Measures an issue's articles against their slots and prints the result as a table. The command's
// callback first makes sure the manifest can be read, then builds the issue, prints what
// format_room makes of the build, and sets the exit code: 0 when all fit, 1 for content that does
// not, 2 for input that cannot be read. The words at the end of each row come from `verdict`,
// which follows the build's own `fits` flag and does not decide the fit again.
constexpr int kContentErrors = 1;
constexpr int kBadInput = 2;

// Width is counted in bytes here, which suits the digits and dashes it is given. Labels may be
// Cyrillic and go through pad_right, which counts characters: ЮМОР is 8 bytes but gets 12 spaces
// to fill 16.
std::string pad_left(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string pad_right(const std::string& s, std::size_t width) {
  const auto n = static_cast<std::size_t>(utf8_length(s));
  return n >= width ? s : s + std::string(width - n, ' ');
}

std::string bytes(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// What the build makes of the article, in words.
std::string verdict(const ArticleRoom& a, int article, const std::string& dir) {
  // Placeholders are told apart before the size is looked at. `article` counts from 0 as the file
  // names do, while the table counts from 1: row 10 names 09.txt.
  if (a.placeholder)
    return "no " + dir + "/" + (article < 10 ? "0" : "") + std::to_string(article) +
           ".txt: a placeholder fills the slot";
  if (!a.size) return "not measured: the source has errors (below)";
  if (*a.size > a.slot) return "over: cut " + bytes(*a.size - a.slot);
  const std::size_t left = a.slot - *a.size;
  // An empty line is CR LF, two bytes, and one odd byte can be a space; this is the most the build
  // can fill.
  const std::size_t most = 2 * kMaxFillerLines + 1;
  if (left == 0) return "fits exactly";
  if (a.fits) {
    // Seven bytes left read as "3 empty lines and a space", one byte as "a space" alone. Zero was
    // dealt with above, so `filler` is never empty.
    const std::size_t lines = left / 2;
    std::string filler =
        lines > 0 ? std::to_string(lines) + (lines == 1 ? " empty line" : " empty lines") : "";
    if (left % 2 == 1) filler += lines > 0 ? " and a space" : "a space";
    return "fits, filled with " + filler;
  }
  // The smaller figure brings the gap down to what filler can close, the larger closes it fully:
  // with 5 bytes more than `most` left, the advice starts at 5.
  if (left > most) {
    return "short: add " + std::to_string(left - most) + " to " + bytes(left) +
           " (the build fills at most " + std::to_string(kMaxFillerLines) +
           " empty lines and a space)";
  }
  return "one byte to fill and no line with room for a space: add or cut a byte";
}

}  // namespace

bool all_articles_fit(const BuildResult& build) {
  // With no manifest read, the room entries say nothing about the issue, so the answer is no
  // rather than a yes from unset flags.
  if (!build.manifest_read) return false;
  for (const auto& a : build.room) {
    if (!a.fits) return false;
  }
  return true;
}

std::string format_room(const BuildResult& build, const std::string& articles_dir) {
  std::string out = "article  label              size   slot   room\n";
  int over = 0, short_of = 0;
  for (std::size_t k = 0; k < build.room.size(); ++k) {
    const auto& a = build.room[k];
    std::string size = "-", room = "-";
    if (a.size && !a.placeholder) {
      size = std::to_string(*a.size);
      // The larger value comes first in both branches because the sizes are unsigned: 1010 in a
      // slot of 1000 shows as -10, not as a wrapped number.
      room = *a.size > a.slot ? "-" + std::to_string(*a.size - a.slot)
                              : std::to_string(a.slot - *a.size);
    }
    // Articles that could not be measured fall under `short_of`. Only the sum of the two counters
    // is printed, so the split does not show.
    if (!a.fits) (a.size && *a.size > a.slot ? over : short_of) += 1;
    out += pad_left(std::to_string(k + 1), 7) + "  " + pad_right(a.label, 16) + " " +
           pad_left(size, 6) + " " + pad_left(std::to_string(a.slot), 6) + " " + pad_left(room, 6) +
           "  " + verdict(a, static_cast<int>(k), articles_dir) + "\n";
  }
  if (over + short_of == 0) {
    out += "every article fits its slot\n";
  } else {
    out += std::to_string(over + short_of) +
           (over + short_of == 1 ? " article does" : " articles do") + " not fit its slot\n";
  }
  return out;
}

void add_room_command(CLI::App& app, int& code) {
  // The callback runs when the command line is parsed, after this function has returned, so it
  // shares ownership of the string. `code` is held by reference and must live until then.
  auto dir = std::make_shared<std::string>();
  auto* room = app.add_subcommand(
      "room",
      "print, per article, its size in code page 866 bytes, its slot, and the room left or the "
      "excess");
  room->add_option("ISSUE_DIR", *dir, "the issue folder whose articles are measured")
      ->required()
      ->type_name("");
  room->callback([dir, &code] {
    namespace fs = std::filesystem;
    const fs::path manifest = fs::path(*dir) / "manifest.txt";
    try {
      // The content is dropped; the read is a test that turns a wrong folder into one clear
      // message before any building starts.
      fileio::read_file(manifest.string(), kMaxSourceBytes, "larger than any source of an issue");
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "; give the folder of an issue's sources\n";
      code = kBadInput;
      return;
    }
    const BuildResult r = build_issue(*dir);
    if (!r.manifest_read) {
      for (const auto& e : r.errors) std::cerr << "error: " << e << "\n";
      code = r.unreadable ? kBadInput : kContentErrors;
      return;
    }
    std::cout << format_room(r, (fs::path(*dir) / "articles").string());
    for (const auto& a : r.room) {
      for (const auto& e : a.errors) {
        // Errors are printed for the articles without a size, whose row points "below"; a measured
        // article has its verdict in the table.
        if (!a.size) std::cerr << "error: " << e << "\n";
      }
    }
    // An article whose source is there but cannot be read (a FIFO, a folder) is a failure of the
    // input; the others are measured all the same.
    const bool unreadable = std::any_of(r.room.begin(), r.room.end(),
                                        [](const ArticleRoom& a) { return a.unreadable; });
    // Unreadable input outranks the rest: 2 is returned even if other articles are also too long.
    code = unreadable ? kBadInput : all_articles_fit(r) ? 0 : kContentErrors;
  });
}

}  // namespace vgazine::tools
