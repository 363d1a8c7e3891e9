// Reading PNGs costs no more than their pixels: ancillary chunks are skipped uninflated.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Whether a child process decodes `png` as a 320-pixel-wide picture within `cpu_seconds` of
// CPU time (past it the kernel stops the child with SIGXCPU).
bool decodes_within(const std::vector<std::uint8_t>& png, rlim_t cpu_seconds) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{cpu_seconds, cpu_seconds};
    ::setrlimit(RLIMIT_CPU, &limit);
    try {
      ::_exit(pixels::decode_indexed_png(png, "title.png").width == 320 ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PngBounds, ATitleFullOfTextChunksDecodesAsItsPictureWithoutInflatingThem) {
  const auto title = shipped("title.png");
  ASSERT_FALSE(title.empty());
  // 7.9 MB of text in each chunk, as many chunks as fit the 4 MiB bound of a picture: before,
  // libpng inflated every one.
  const auto padded = testing::with_ztxt_chunks(title, 7'900'000, pixels::kMaxPngBytes);
  ASSERT_GT(padded.size(), 4'000'000u);
  ASSERT_LE(padded.size(), pixels::kMaxPngBytes);
  const auto plain = pixels::decode_indexed_png(title, "title.png");
  const auto read = pixels::decode_indexed_png(padded, "title.png");
  EXPECT_EQ(read.pixels, plain.pixels);
  EXPECT_EQ(read.palette, plain.palette);
  // A ceiling, not a figure (bench/build_bench.cpp times it: 2 ms): the unbounded decoder spent
  // 20 to 43 s of CPU on this file, the bounded one some milliseconds, sanitizers and all.
  EXPECT_TRUE(decodes_within(padded, 10)) << "stopped after 10 s of CPU";
}

}  // namespace
}  // namespace vgazine
