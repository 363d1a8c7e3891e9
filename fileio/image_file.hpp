// Opening a content image from a file: read bounded to the image's size, then opened.
#pragma once

#include <string>

#include "content/opening.hpp"

namespace vgazine::fileio {

// The content image in `path`, opened as content::open_image does (`refusal` says why there is
// none, such as a file of the wrong size). Throws std::runtime_error naming the file when it
// cannot be read, is no regular file, or is longer than an image; no more than an image's size
// is ever read.
content::Opened open_image_file(const std::string& path,
                                content::Shown shown = content::Shown::few);

}  // namespace vgazine::fileio
