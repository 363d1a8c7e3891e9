// Shared pieces of the command-line tools: files, images, frame pictures, findings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/image.hpp"
#include "fileio/output.hpp"
#include "frontends/sim/simulator.hpp"

namespace vgazine::tools {

// Exit codes of every command: 0 success, 1 the content has errors, 2 bad use or an input or
// output failure (a missing file, a folder where a file belongs, an unwritable output).
inline constexpr int kSuccess = 0;
inline constexpr int kContentErrors = 1;
inline constexpr int kBadUse = 2;
inline constexpr const char* kExitCodes =
    "Exit codes: 0 success, 1 the content has errors, 2 bad use or an input/output failure.";

// The largest text a command reads (a key script, an article to wrap): 16 MiB.
inline constexpr std::size_t kMaxTextBytes = 16u << 20;

// The whole file, read only up to `limit` bytes (fileio::read_file): throws std::runtime_error
// naming the file when it is missing, not a regular file (a folder, a FIFO, a device), unreadable
// or longer than `limit`.
std::vector<std::uint8_t> read_binary(const std::string& path, std::size_t limit = kMaxTextBytes);

// Writes `bytes` through fileio's output writer: whole or not at all, a device or a FIFO written
// in place, a link followed; throws naming `path`.
void write_binary(const std::string& path, std::span<const std::uint8_t> bytes,
                  const fileio::OutputOptions& options = {});

// Where a command that writes `output` says what it wrote: standard error when the output itself
// is standard output ("-"), standard output otherwise.
std::ostream& status_stream(const std::string& output);

// Prints findings, one per line, each labelled "error" or "warning" and prefixed with `where`
// (the image's file, or "the embedded issue"); when a rule broken many times shows a few times
// with a count of the rest, the last line says that `vgazine-tool check --all` lists them all.
void print_findings(std::ostream& out, const std::string& where,
                    const std::vector<content::Finding>& findings);
// The checker's findings for a command: grouped unless `all`; messages name each article by
// its number (1..27) and its title read from the menu strip.
std::vector<content::Finding> findings_for(std::span<const std::uint8_t> bytes, bool all);

// The image in `path`, or the embedded issue when `path` is empty. A file that is no content
// image (missing, a folder, the wrong size) is refused with a message on stderr; the checker's
// findings are printed there, a few of each kind, and the image is used, since the reader stays
// inside its buffers whatever it holds.
std::optional<content::Image> load_image_or_embedded(const std::string& path);

// A frame as an RGB PNG, each pixel `scale` x `scale`, levels widened to 8 bits.
void write_frame_png(const std::string& path, const sim::Frame& frame, int scale,
                     const fileio::OutputOptions& options = {});

}  // namespace vgazine::tools
