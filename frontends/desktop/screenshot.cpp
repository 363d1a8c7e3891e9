// Saving the frame: a free name taken by creating the file, then the PNG written into it.
#include "frontends/desktop/screenshot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "pixels/png_io.hpp"

namespace vgazine::desktop {
namespace fs = std::filesystem;

fs::path save_screenshot(const fs::path& dir, const std::tm& when,
                         std::span<const std::uint8_t> rgb, PixelShape shape) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
  fs::path path;
  for (int n = 1;; ++n) {
    // A char put before the number, not "-" + std::to_string(n): GCC 12 at -O2 warns of an
    // overlap in that operator+ (-Wrestrict) that cannot happen.
    std::string suffix = n == 1 ? "" : std::to_string(n);
    if (n > 1) suffix.insert(suffix.begin(), '-');
    path = dir / ("vgazine-" + std::string(stamp) + suffix + ".png");
    // Created here or not at all: two saves, or another program, never share a name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EEXIST || n == 10'000) {
      throw std::runtime_error(path.string() + ": " + std::strerror(errno));
    }
  }
  const pixels::PixelAspect aspect =
      shape == PixelShape::tall ? pixels::PixelAspect{6, 5} : pixels::PixelAspect{1, 1};
  try {
    pixels::write_rgb_png(path, 320, 200, rgb, aspect);
  } catch (...) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw;
  }
  return path;
}

}  // namespace vgazine::desktop
