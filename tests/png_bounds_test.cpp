// Reading PNGs costs no more than their pixels: ancillary chunks are skipped uninflated.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "content/embedded_issue.hpp"
#include "pixels/png_io.hpp"
#include "tests/png_chunks.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {

std::vector<std::uint8_t> shipped(const std::string& name) {
  for (const auto& f : tools::extract_sources(content::Image(content::embedded_issue()))) {
    if (f.name == name) return std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end());
  }
  return {};
}

// The most memory a child process held while it decoded `png`, in MiB; -1 if it failed.
long decode_peak_mib(const std::vector<std::uint8_t>& png) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      const auto pic = pixels::decode_indexed_png(png, "title.png");
      rusage use{};
      ::getrusage(RUSAGE_SELF, &use);
      ::_exit(pic.width == 320 ? static_cast<int>(std::min(use.ru_maxrss / 1024 / 8, 250L)) : 255);
    } catch (...) {
      ::_exit(254);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 254) return -1;
  return WEXITSTATUS(status) * 8L;  // in steps of 8 MiB
}

TEST(PngBounds, ATitleFullOfTextChunksDecodesAsItsPictureWithoutInflatingThem) {
  const auto title = shipped("title.png");
  ASSERT_FALSE(title.empty());
  // 7.9 MB of text in each chunk, as many chunks as fit the 4 MiB bound of a picture: before,
  // libpng inflated and kept every one (about 4 GB, 20 s of CPU).
  const auto padded = testing::with_ztxt_chunks(title, 7'900'000, pixels::kMaxPngBytes);
  ASSERT_GT(padded.size(), 4'000'000u);
  ASSERT_LE(padded.size(), pixels::kMaxPngBytes);
  const auto plain = pixels::decode_indexed_png(title, "title.png");
  const auto read = pixels::decode_indexed_png(padded, "title.png");
  EXPECT_EQ(read.pixels, plain.pixels);
  EXPECT_EQ(read.palette, plain.palette);
  const long peak = decode_peak_mib(padded);
  EXPECT_GE(peak, 0) << "the padded picture was refused";
  EXPECT_LT(peak, 200) << "MiB held while decoding";
}

}  // namespace
}  // namespace vgazine
