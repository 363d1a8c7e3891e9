// Shared pieces of the command-line tools.
#include "tools/commands.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "frontends/common/frame.hpp"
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
  pixels::write_rgb_png(path, 320 * scale, 200 * scale,
                        frontend::frame_to_rgb(frame.vram, frame.dac, scale));
}

}  // namespace vgazine::tools
