// Shared pieces of the command-line tools.
#include "tools/commands.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <stdexcept>

#include "content/embedded_issue.hpp"
#include "content/findings.hpp"
#include "fileio/image_file.hpp"
#include "fileio/output.hpp"
#include "fileio/read.hpp"
#include "frontends/common/frame.hpp"
#include "pixels/png_io.hpp"
#include "tools/text_out.hpp"

namespace vgazine::tools {
std::vector<std::uint8_t> read_binary(const std::string& path, std::size_t limit) {
  return fileio::read_file(path, limit,
                           limit == content::kImageSize
                               ? "a content image is " + std::to_string(limit) + " bytes"
                               : std::string("the most this command reads"));
}

void write_binary(const std::string& path, std::span<const std::uint8_t> bytes,
                  const fileio::OutputOptions& options) {
  fileio::write_output(path, bytes, options);
}

std::ostream& status_stream(const std::string& output) {
  return output == "-" ? std::cerr : std::cout;
}

std::vector<content::Finding> findings_for(std::span<const std::uint8_t> bytes, bool all) {
  const auto titles = article_titles(bytes);
  return content::findings_shown(bytes, all ? content::Shown::all : content::Shown::few, titles);
}

void print_findings(std::ostream& out, const std::string& where,
                    const std::vector<content::Finding>& findings) {
  for (const auto& f : findings) {
    std::string line = content::describe(f);
    if (!where.empty()) line.insert(line.find(": ") + 2, where + ": ");
    out << line << "\n";
  }
  if (std::any_of(findings.begin(), findings.end(),
                  [](const content::Finding& f) { return f.more > 0; })) {
    out << "(vgazine-tool check --all " << (where.starts_with("the ") ? "IMAGE" : where)
        << " lists every finding)\n";
  }
}

std::optional<content::Image> load_image_or_embedded(const std::string& path) {
  if (path.empty()) return content::Image(content::embedded_issue());
  try {
    auto opened = fileio::open_image_file(path, content::Shown::few);
    if (!opened.image) {
      std::cerr << "error: " << path << ": " << opened.refusal << "\n";
      return std::nullopt;
    }
    print_findings(std::cerr, path, opened.findings);
    return std::move(opened.image);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return std::nullopt;
  }
}

void write_frame_png(const std::string& path, const sim::Frame& frame, int scale,
                     const fileio::OutputOptions& options) {
  fileio::write_output(path,
                       pixels::encode_rgb_png(320 * scale, 200 * scale,
                                              frontend::frame_to_rgb(frame.vram, frame.dac, scale)),
                       options);
}

}  // namespace vgazine::tools
