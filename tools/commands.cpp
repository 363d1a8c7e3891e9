// Shared pieces of the command-line tools.
#include "tools/commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "content/embedded_issue.hpp"
#include "content/findings.hpp"
#include "frontends/common/frame.hpp"
#include "pixels/png_io.hpp"
#include "tools/text_out.hpp"

namespace vgazine::tools {
namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<std::uint8_t> read_binary(const std::string& path, std::size_t limit) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    throw std::runtime_error(path + ": is a folder, not a file");
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    const int error = errno;
    throw std::runtime_error(path + ": cannot read (" + system_error_text(error) + ")");
  }
  // One byte more than the limit tells a file that is too long, without reading all of it.
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  while (bytes.size() <= limit) {
    const std::size_t want = std::min(sizeof chunk, limit + 1 - bytes.size());
    const std::size_t got = std::fread(chunk, 1, want, f.get());
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < want) break;
  }
  if (std::ferror(f.get())) {
    const int error = errno;
    throw std::runtime_error(path + ": cannot read (" + system_error_text(error) + ")");
  }
  if (bytes.size() > limit) {
    throw std::runtime_error(path + ": more than " + std::to_string(limit) + " bytes" +
                             (limit == content::kImageSize
                                  ? ", a content image is " + std::to_string(limit) + " bytes"
                                  : ", the most this command reads"));
  }
  return bytes;
}

fs::path temporary_beside(const fs::path& target) {
  static std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (;;) {
    const fs::path p =
        dir / ("." + target.filename().string() + ".tmp-" + std::to_string(rng() % 1'000'000'000));
    std::error_code ec;
    if (!fs::exists(p, ec)) return p;
  }
}

OutputFile::OutputFile(fs::path target)
    : target_(std::move(target)), temporary_(temporary_beside(target_)) {
  std::error_code ec;
  if (fs::is_directory(target_, ec)) {
    throw std::runtime_error(target_.string() + ": is a folder; give a file name to write");
  }
  // A device, a FIFO or a socket is never replaced by the file renamed onto it.
  if (fs::exists(target_, ec) && !fs::is_regular_file(target_, ec)) {
    throw std::runtime_error(target_.string() +
                             ": is not a regular file (a device, FIFO or socket); give a file "
                             "name to write");
  }
}

OutputFile::~OutputFile() {
  if (!committed_) {
    std::error_code ec;
    fs::remove(temporary_, ec);
  }
}

void OutputFile::commit() {
  std::error_code ec;
  fs::rename(temporary_, target_, ec);
  if (ec) throw std::runtime_error(target_.string() + ": cannot write (" + ec.message() + ")");
  committed_ = true;
}

void write_binary(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile out(path);
  const int fd = ::open(out.temporary().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    throw std::runtime_error(path + ": cannot write (" + system_error_text(error) + ")");
  }
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    throw std::runtime_error(path + ": cannot write (" + system_error_text(error) +
                             "); nothing written");
  }
  out.commit();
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
  std::vector<std::uint8_t> bytes;
  try {
    bytes = read_binary(path, content::kImageSize);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return std::nullopt;
  }
  if (bytes.size() != content::kImageSize) {
    std::cerr << "error: " << path << ": " << bytes.size() << " bytes, a content image is "
              << content::kImageSize << " bytes\n";
    return std::nullopt;
  }
  print_findings(std::cerr, path, findings_for(bytes, all));
  return content::Image(bytes);
}

void write_frame_png(const std::string& path, const sim::Frame& frame, int scale) {
  write_binary(path, pixels::encode_rgb_png(320 * scale, 200 * scale,
                                            frontend::frame_to_rgb(frame.vram, frame.dac, scale)));
}

}  // namespace vgazine::tools
