// Shared pieces of the command-line tools.
#include "tools/commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

OutputFile::OutputFile(const std::filesystem::path& target)
    : path_(target.string()), target_(fileio::follow_links(path_)) {
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw std::runtime_error(path_ + ": is a folder; give a file name to write");
  const auto slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  const fileio::SignalsHeld held;
  temporary_ = fileio::temporary_name(folder);
  listed_ = fileio::Temporary(temporary_.string(), false);
}

OutputFile::~OutputFile() {
  if (committed_) return;
  const fileio::SignalsHeld held;
  ::unlink(temporary_.c_str());
  listed_.release();
}

void OutputFile::commit() {
  struct stat st {};
  const bool special = ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  if (special) {
    // Copied into the device or FIFO, which stays what it is.
    fileio::write_output(path_, fileio::read_file(temporary_.string(), std::size_t{1} << 40));
  } else {
    const fileio::SignalsHeld held;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      throw std::runtime_error(path_ + ": cannot write (" + fileio::error_text(error) + ")");
    }
    listed_.release();
    committed_ = true;
    return;
  }
  committed_ = true;
  const fileio::SignalsHeld held;
  ::unlink(temporary_.c_str());
  listed_.release();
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
    out << "(--all lists every finding)\n";
  }
}

std::optional<content::Image> load_image_or_embedded(const std::string& path, bool all) {
  if (path.empty()) return content::Image(content::embedded_issue());
  try {
    auto opened = fileio::open_image_file(path, all ? content::Shown::all : content::Shown::few);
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
