// F12: the frame on screen saved as a 320 x 200 PNG.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>

#include "frontends/desktop/geometry.hpp"

namespace vgazine::desktop {

// Writes `rgb` (320 x 200 pixels, 3 bytes each) into `dir` as vgazine-YYYYMMDD-HHMMSS.png after
// the local time `when`, or with -2, -3, ... before ".png" when that name is taken: an existing
// file is never overwritten. The PNG's pHYs chunk gives the pixels' shape as the window shows
// them, 5 wide to 6 tall for a 4:3 screen (1:1 for square pixels), so that viewers that honour
// it show the picture as the reader does. Returns the file's path; throws std::runtime_error
// naming the file or folder when it cannot be written.
std::filesystem::path save_screenshot(const std::filesystem::path& dir, const std::tm& when,
                                      std::span<const std::uint8_t> rgb, PixelShape shape);

}  // namespace vgazine::desktop
