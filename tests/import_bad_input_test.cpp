// Picture import refusing what it cannot take: damaged and oversized JPEGs, PNGs and WebPs, files
// that are no picture, bad options; the output that was there stays.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <webp/encode.h>

#include "tests/import_pictures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/import.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace test;
using tools::RgbPicture;

TEST(Import, RefusesBadInputAndKeepsWhatWasThere) {
  const fs::path out = scratch() / "kept.png";
  test::write_file(out, "the author's picture");
  test::write_file(scratch() / "text.txt", "not a picture");
  test::write_file(scratch() / "cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  // Damaged JPEGs, which libjpeg only warns of and would fill with a made-up rest: cut in half,
  // a scan overwritten, and one that declares 10048 x 9264 pixels and ends early in its scan
  // (it cost 1.4 GB and 3 s, decoded in full from almost nothing).
  const RgbPicture source = photo(300, 200);
  write_jpeg(scratch() / "whole.jpg", source, Jpeg::rgb);
  const auto whole = read_bytes(scratch() / "whole.jpg");
  write_bytes(scratch() / "half.jpg", {whole.begin(), whole.begin() + whole.size() / 2});
  auto scribbled = whole;
  for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 40; ++i)
    scribbled[i] = i % 2 ? 0x55 : 0xAA;
  write_bytes(scratch() / "scribbled.jpg", scribbled);
  auto huge = whole;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: height and width, big-endian
      huge[i + 5] = 9264 >> 8, huge[i + 6] = 9264 & 0xFF;
      huge[i + 7] = 10048 >> 8, huge[i + 8] = 10048 & 0xFF;
      break;
    }
  }
  for (std::size_t i = 0; i + 1 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xDA) {  // SOS: a few bytes of the scan are kept
      huge.resize(i + 24);
      break;
    }
  }
  write_bytes(scratch() / "huge-cut.jpg", huge);
  // A PNG whose header declares 8000 x 6000 pixels (48 million: more than import decodes).
  {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, std::vector<std::uint8_t> data) {
      const auto n = static_cast<std::uint32_t>(data.size());
      for (int s : {24, 16, 8, 0}) png.push_back(static_cast<std::uint8_t>(n >> s));
      data.insert(data.begin(), type, type + 4);
      png.insert(png.end(), data.begin(), data.end());
      const auto crc =
          static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<unsigned>(data.size())));
      for (int s : {24, 16, 8, 0}) png.push_back(static_cast<std::uint8_t>(crc >> s));
    };
    chunk("IHDR", {0, 0, 8000 >> 8, 8000 & 0xFF, 0, 0, 6000 >> 8, 6000 & 0xFF, 8, 2, 0, 0, 0});
    std::vector<std::uint8_t> zeros(1000, 0), packed(1100);
    uLongf packed_size = packed.size();
    ASSERT_EQ(compress(packed.data(), &packed_size, zeros.data(), zeros.size()), Z_OK);
    packed.resize(packed_size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    write_bytes(scratch() / "huge.png", png);
  }
  {
    std::uint8_t* out = nullptr;
    const std::size_t n =
        WebPEncodeRGB(source.rgb.data(), source.width, source.height, source.width * 3, 80, &out);
    ASSERT_GT(n, 0u);
    write_bytes(scratch() / "half.webp", {out, out + n / 2});
    WebPFree(out);
  }
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"import title " + (scratch() / "half.jpg").string(),
       "half.jpg: JPEG: Premature end of JPEG file"},
      {"import title " + (scratch() / "scribbled.jpg").string(),
       "scribbled.jpg: JPEG: Corrupt JPEG data"},
      {"import title " + (scratch() / "huge-cut.jpg").string(),
       "huge-cut.jpg: JPEG: Premature end"},
      {"import title " + (scratch() / "huge.png").string(),
       "8000 x 6000 pixels, more than the 40 million pixels import decodes"},
      {"import title " + (scratch() / "half.webp").string(), "half.webp: WebP: "},
      {"import title " + (scratch() / "text.txt").string(), "neither a PNG, a JPEG nor a WebP"},
      {"import title " + (scratch() / "missing.png").string(), "missing.png: cannot read"},
      {"import title " + (scratch() / "cut.jpg").string(), "cut.jpg: JPEG:"},
      {"import poster " + (scratch() / "text.txt").string(), "poster not in"},
      {"import title --fit --fill " + (scratch() / "text.txt").string(), "excludes"},
  };
  for (const Case& c : cases) {
    const Output r = tool(c.args + " -o " + out.string());
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.text;
    EXPECT_NE(r.text.find(c.message), std::string::npos) << c.args << "\n" << r.text;
  }
  EXPECT_EQ(test::read_file(out), "the author's picture");
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
}

}  // namespace
}  // namespace vgazine
