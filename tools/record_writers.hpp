// The two encoders of a recording, behind one interface, and the shape its frames are drawn at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/sim/simulator.hpp"

namespace vgazine::tools {

// The frames' size: 320 x 200 times `scale`, or with `four_three` the reader's 4:3 screen,
// 320 x 240 times `scale`. Rows are then 1.2 times as tall as columns are wide: a whole number
// of screen rows when `scale` is a multiple of 5 (5 x 6 at 5, a pixel of the window as a screen
// capture of it shows), otherwise each output row blends the source rows it covers by their
// share (`smooth`) or takes the nearest one (a GIF, whose colours are the palette's).
class FrameShape {
 public:
  FrameShape(int scale, bool four_three, bool smooth);
  int width() const { return 320 * scale_; }
  int height() const { return (four_three_ ? 240 : 200) * scale_; }
  // `f` as 8-bit RGB triples at this shape, into `rgb`.
  void rgb(const sim::Frame& f, std::vector<std::uint8_t>& rgb) const;
  // The source row that output row `y` shows most of.
  int source_row(int y) const { return nearest_[static_cast<std::size_t>(y)]; }
  int scale() const { return scale_; }

 private:
  struct Row {
    int first = 0;
    int second_weight = 0;  // of 256: the share of the row below `first`
  };
  int scale_;
  bool four_three_;
  std::vector<Row> rows_;
  std::vector<int> nearest_;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // The screen shows `f` from retrace `r` on (r ascending).
  virtual void show(const sim::Frame& f, std::uint64_t r) = 0;
  // The recording ends at retrace `end`: written out and committed; returns the file's size.
  virtual std::size_t finish(std::uint64_t end) = 0;
  int frames = 0;
};

// Lossless animated WebP (libwebp's animation encoder), timed in ms from retrace `from`.
std::unique_ptr<Writer> webp_writer(const std::string& path, std::uint64_t from,
                                    const FrameShape& shape);
// GIF sampled at every second retrace (giflib), timed in cs, streamed to the file as it goes.
std::unique_ptr<Writer> gif_writer(const std::string& path, std::uint64_t from,
                                   const FrameShape& shape);

}  // namespace vgazine::tools
