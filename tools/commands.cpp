// Shared pieces of the command-line tools.
#include "tools/commands.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "pixels/levels.hpp"
#include "pixels/png_io.hpp"

namespace vgazine::tools {

std::vector<std::uint8_t> read_binary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read");
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_binary(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error(path + ": cannot write");
}

std::optional<content::Image> load_image_or_embedded(const std::string& path) {
  if (path.empty()) return content::Image(content::embedded_issue());
  std::vector<std::uint8_t> bytes;
  try {
    bytes = read_binary(path);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return std::nullopt;
  }
  const auto findings = content::check_image(bytes);
  if (bytes.size() != content::kImageSize) {
    std::cerr << "error: " << path << ": " << findings.front().message << "\n";
    return std::nullopt;
  }
  for (const auto& f : findings) std::cerr << "warning: " << path << ": " << f.message << "\n";
  return content::Image(bytes);
}

void write_frame_png(const std::string& path, const sim::Frame& frame, int scale) {
  const int w = 320 * scale, h = 200 * scale;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t index = frame.vram[static_cast<std::size_t>((y / scale) * 320 + x / scale)];
      std::uint8_t* px = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(x)) *
                              3];
      for (std::size_t c = 0; c < 3; ++c) px[c] = pixels::widen_level(frame.dac[index * 3 + c]);
    }
  }
  pixels::write_rgb_png(path, w, h, rgb);
}

}  // namespace vgazine::tools
