// The desktop reader: the program on the virtual PC, in an SDL2 window, by the real clock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/image.hpp"
#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

// What the live preview's look at its sources found.
struct Reload {
  // A new build: the reader restarts on it in the same window, with the keys of the session so
  // far replayed at once so that it comes back to the screen it showed; the title and the picture
  // are as before any failure.
  std::optional<content::Image> image;
  // While the sources do not build: the window's title that says so; the picture, still the last
  // good build's, is marked stale (dimmed, in a frame) until a build succeeds.
  std::optional<std::string> failed_title;
};

struct PlayOptions {
  bool fullscreen = false;
  int scale = 0;  // window size factor; 0: the default (960 x 720)
  bool square_pixels = false;
  Scaling scaling = Scaling::sharp;
  std::string screenshot_dir;  // F12's folder; empty: the current folder
  std::string title = "vgazine";
  std::string stats;      // file for the per-retrace log; empty: none
  std::string save_keys;  // file for the session as a key script; empty: none
  // 1..27: the session begins on that article, opened in virtual time before the first frame
  // (its keys replayed at once, as a reload replays a session's); the session's retraces, in
  // the stats log and the saved key script, count from its first page at rest. 0: the title.
  int article = 0;
  // The files the run reads, refused as --stats or --save-keys.
  std::vector<std::string> inputs;
  // The live preview: asked at every wait and read of the program, and every quarter second at
  // rest (see Reload).
  std::function<Reload()> reload;
};

// Runs the reader on `image` until it ends and returns its return code: the program's own when
// it exits, 0 when the window is closed, 128 + the signal for SIGINT and SIGTERM, 2 when there
// is no display or the stats or key script file cannot be written.
int play(content::Image& image, const PlayOptions& options);

}  // namespace vgazine::desktop
