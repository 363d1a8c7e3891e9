// The issue's build and extract, and a PNG decode at its worst, as the tools and fuzz targets
// run them. Floors: a build reads about 0.5 MB of sources; extract writes as much.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "content/embedded_issue.hpp"
#include "pixels/png_io.hpp"
#include "tests/png_chunks.hpp"
#include "tools/issue/issue.hpp"

namespace {
namespace fs = std::filesystem;
using namespace vgazine;

const fs::path& scratch() {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / ("vgazine-build-bench-" + std::to_string(::getpid()));
    fs::remove_all(d);
    return d;
  }();
  return dir;
}

// The shipped issue's sources, as extract writes them.
const fs::path& sources() {
  static const fs::path dir = [] {
    tools::extract_issue(content::Image(content::embedded_issue()), scratch() / "issue");
    return scratch() / "issue";
  }();
  return dir;
}

void BM_BuildIssue(benchmark::State& state) {
  for (auto _ : state) {
    auto r = tools::build_issue(sources());
    if (!r.image) state.SkipWithError("the issue did not build");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BuildIssue)->Unit(benchmark::kMillisecond);

void BM_ExtractIssue(benchmark::State& state) {
  const content::Image image(content::embedded_issue());
  for (auto _ : state) {
    fs::remove_all(scratch() / "out");
    tools::extract_issue(image, scratch() / "out");
  }
}
BENCHMARK(BM_ExtractIssue)->Unit(benchmark::kMillisecond);

// A title.png of 4 MiB, nearly all zTXt chunks that would inflate to 7.9 MB each.
void BM_DecodeTitleFullOfTextChunks(benchmark::State& state) {
  const auto files = tools::extract_sources(content::Image(content::embedded_issue()));
  std::vector<std::uint8_t> title;
  for (const auto& f : files)
    if (f.name == "title.png") title.assign(f.bytes.begin(), f.bytes.end());
  const auto padded = testing::with_ztxt_chunks(title, 7'900'000, pixels::kMaxPngBytes);
  for (auto _ : state) benchmark::DoNotOptimize(pixels::decode_indexed_png(padded, "title.png"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * padded.size()));
}
BENCHMARK(BM_DecodeTitleFullOfTextChunks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(scratch());
  return 0;
}
