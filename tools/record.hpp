// Recordings of a simulated session: lossless animated WebP (libwebp's animation encoder) and
// GIF (giflib), timed by the reader's retrace rate.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "content/image.hpp"
#include "frontends/sim/simulator.hpp"

namespace vgazine::tools {

// Mode 13h's vertical retrace rate.
inline constexpr double kRetracesPerSecond = 70.086;

// Where the recording of a session that starts at retrace `from` stands at retrace `r`, in
// whole units of 1 / `per_second` seconds: the true time rounded, so that every frame boundary
// lies within half a unit of its true time and the durations add up to the session's length.
std::int64_t recording_time(std::uint64_t from, std::uint64_t r, int per_second);

enum class RecordFormat { webp, gif };

struct RecordOptions {
  RecordFormat format = RecordFormat::webp;
  int scale = 1;
  bool four_three = false;  // frames at the reader's 4:3 shape (see FrameShape)
  // Retrace `origin` of the run is retrace 0 of `from`, `to` and the result (a session begun on
  // an article: the retrace the reader came to rest on it, see start_on_article).
  std::uint64_t origin = 0;
  std::uint64_t from = 1;
  std::optional<std::uint64_t> to;  // default: the session's end
  bool large = false;               // write a recording estimated past the size limit
  // Called with the frames encoded and the frames to encode (the last unit: writing the file).
  std::function<void(std::uint64_t, std::uint64_t)> on_progress;
};

struct RecordResult {
  int width = 0, height = 0;
  int frames = 0;                  // frames in the file, after merging unchanged ones
  std::uint64_t from = 0, to = 0;  // the retraces recorded: [from, to)
  std::int64_t duration = 0;       // in ms (WebP) or cs (GIF)
  std::size_t bytes = 0;           // the file's size
  std::size_t estimate = 0;        // the size estimated before recording
};

// Records `script` on `image` into `path`. Throws std::runtime_error naming the file when it
// cannot be written, the range is empty, or the recording's estimated size passes the limit
// (100 MiB) without `large`.
RecordResult record_session(const content::Image& image,
                            const std::vector<frontend::KeyEvent>& script,
                            const RecordOptions& options, const std::string& path);

// `vgazine-tool record`.
void add_record_command(CLI::App& app, int& code);

}  // namespace vgazine::tools
