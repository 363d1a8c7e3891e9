// Picture import: generated photo-like pictures in several file forms, brought into a copy of
// the shipped issue, which must still build; the results stay close to the input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <filesystem>
#include <fstream>

#include "pixels/levels.hpp"
#include "pixels/png_io.hpp"
#include "tools/import.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using tools::RgbPicture;

const fs::path& scratch() {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / ("vgazine-import-test-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct ToolRun {
  int code;
  std::string text;
};

ToolRun tool(const std::string& args) {
  static int calls = 0;
  const auto log = scratch() / ("log-" + std::to_string(++calls) + ".txt");
  const std::string cmd =
      std::string("'") + VGAZINE_TOOL + "' " + args + " > '" + log.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          std::string(std::istreambuf_iterator<char>(in), {})};
}

// A sunset over hills with film grain: smooth ramps, a bright disc, hard edges and noise.
RgbPicture photo(int w, int h) {
  RgbPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  std::uint32_t seed = 2'463'534'242u;
  auto noise = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return static_cast<int>(seed % 17) - 8;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      const double hill = 0.62 + 0.08 * std::sin(u * 9) + 0.04 * std::sin(u * 23 + 1);
      double r, g, b;
      if (v > hill) {
        r = 40 + 60 * u, g = 90 + 80 * (v - hill), b = 30;
      } else {
        r = 30 + 220 * v, g = 20 + 120 * v * v, b = 120 - 80 * v + 60 * u;
        const double d = std::hypot(u - 0.7, (v - 0.45) * h / w);
        if (d < 0.09) r = 255, g = 220 - 600 * d, b = 90;
        r += 60 * std::exp(-d * 8), g += 30 * std::exp(-d * 8);
      }
      const std::size_t i = (std::size_t(y) * w + x) * 3;
      for (int c = 0; c < 3; ++c) {
        const double val = (c == 0 ? r : c == 1 ? g : b) + noise();
        p.rgb[i + std::size_t(c)] = static_cast<std::uint8_t>(std::clamp(val, 0.0, 255.0));
      }
    }
  }
  return p;
}

void write_jpeg(const fs::path& path, const RgbPicture& p, bool grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t(p.width) * 3);
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* src = &p.rgb[std::size_t(y) * p.width * 3];
    if (grey) {
      for (int x = 0; x < p.width; ++x)
        row[std::size_t(x)] =
            static_cast<std::uint8_t>((src[x * 3] + src[x * 3 + 1] + src[x * 3 + 2]) / 3);
    } else {
      std::copy(src, src + row.size(), row.begin());
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// The same picture as a palette PNG of 3-3-2 bits, with the PLTE holding every colour.
void write_palette_png(const fs::path& path, const RgbPicture& p) {
  pixels::IndexedPicture ip{p.width, p.height, {}, {}};
  for (int i = 0; i < 256; ++i)
    ip.palette.push_back({static_cast<std::uint8_t>((i >> 5) * 255 / 7),
                          static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7),
                          static_cast<std::uint8_t>((i & 3) * 255 / 3)});
  for (std::size_t i = 0; i < p.rgb.size(); i += 3)
    ip.pixels.push_back(static_cast<std::uint8_t>((p.rgb[i] >> 5) << 5 | (p.rgb[i + 1] >> 5) << 2 |
                                                  p.rgb[i + 2] >> 6));
  pixels::write_indexed_png(path, ip);
}

// A plain box average of `p` down to w x h: the yardstick, made another way than the import's.
RgbPicture box_average(const RgbPicture& p, int w, int h) {
  RgbPicture out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int x0 = x * p.width / w, x1 = std::max(x0 + 1, (x + 1) * p.width / w);
      const int y0 = y * p.height / h, y1 = std::max(y0 + 1, (y + 1) * p.height / h);
      for (int c = 0; c < 3; ++c) {
        long sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += p.rgb[(std::size_t(yy) * p.width + xx) * 3 + c];
        out.rgb[(std::size_t(y) * w + x) * 3 + c] =
            static_cast<std::uint8_t>(sum / ((x1 - x0) * (y1 - y0)));
      }
    }
  }
  return out;
}

double parsed_error(const std::string& text) {
  const std::string mark = "mean colour error ";
  const auto at = text.find(mark);
  return at == std::string::npos ? -1 : std::stod(text.substr(at + mark.size()));
}

TEST(Import, PhotoLikePicturesPassTheBuildersRules) {
  const fs::path dir = scratch() / "issue";
  fs::copy(fs::path(VGAZINE_SOURCE_DIR) / "issue", dir, fs::copy_options::recursive);
  const RgbPicture source = photo(600, 375);
  pixels::write_rgb_png(scratch() / "photo.png", source.width, source.height, source.rgb);
  write_jpeg(scratch() / "photo.jpg", source, false);
  write_jpeg(scratch() / "grey.jpg", source, true);
  write_palette_png(scratch() / "palette.png", source);
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < source.rgb.size(); i += 3)
    rgba.insert(rgba.end(), {source.rgb[i], source.rgb[i + 1], source.rgb[i + 2], 255});
  pixels::write_rgba_png(scratch() / "alpha.png", source.width, source.height, rgba);

  struct Case {
    const char* target;
    const char* input;
    const char* options;
    int width, height, top, rows;  // the picture and the rows that show the input
    // On the mean distance from a box average of the input; the caps have 8 fixed colours, the
    // palette PNG's 3-3-2 levels are far from the source.
    double bound;
  };
  const Case cases[] = {
      {"title", "photo.png", "", 320, 200, 0, 200, 8},
      {"title", "photo.jpg", "--dither", 320, 200, 0, 200, 9},
      {"header", "palette.png", "", 320, 48, 2, 44, 36},
      {"header", "alpha.png", "--dither", 320, 48, 2, 44, 14},
      {"cap-top", "grey.jpg", "--dither", 80, 16, 0, 16, 42},
      {"cap-bottom", "photo.png", "", 80, 16, 0, 16, 90},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.target) + " from " + c.input + " " + c.options;
    SCOPED_TRACE(what);
    const fs::path out = dir / (std::string(c.target) + ".png");
    const ToolRun r =
        tool(std::string("import ") + c.target + " " + (scratch() / c.input).string() + " -o " +
             out.string() + " " + c.options);
    ASSERT_EQ(r.code, 0) << r.text;
    const double reported = parsed_error(r.text);
    std::cout << "  " << what << ": mean colour error " << reported << "\n";

    const auto pic = pixels::read_indexed_png(out);
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    ASSERT_EQ(pic.palette.size(), 256u);
    for (const auto& e : pic.palette)
      for (std::uint8_t v : e)
        EXPECT_EQ(pixels::widen_level(static_cast<std::uint8_t>((v * 63 + 127) / 255)), v)
            << "a palette level off the colour table's grid";
    // The input's own picture against a box average of the input (the title's frame aside).
    RgbPicture want = box_average(source, c.width, c.rows);
    if (std::string(c.input) == "grey.jpg") {
      for (std::size_t i = 0; i < want.rgb.size(); i += 3) {
        const auto g =
            static_cast<std::uint8_t>((want.rgb[i] + want.rgb[i + 1] + want.rgb[i + 2]) / 3);
        want.rgb[i] = want.rgb[i + 1] = want.rgb[i + 2] = g;
      }
    }
    double sum = 0;
    int n = 0;
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (std::string(c.target) == "title" && x <= 88 && y <= 46) continue;
        const auto& got = pic.palette[pic.pixels[std::size_t(y + c.top) * c.width + x]];
        double d = 0;
        for (int k = 0; k < 3; ++k) {
          const double diff =
              double(got[std::size_t(k)]) - want.rgb[(std::size_t(y) * c.width + x) * 3 + k];
          d += diff * diff;
        }
        sum += std::sqrt(d), ++n;
      }
    }
    std::cout << "    against a box average of the input: " << sum / n << "\n";
    EXPECT_LT(sum / n, c.bound);
    EXPECT_GT(reported, 0);
    EXPECT_LT(reported, c.bound);
  }
  const auto built = tools::build_issue(dir);
  EXPECT_TRUE(built.errors.empty()) << built.errors.front();
  EXPECT_TRUE(built.image.has_value());
}

TEST(Import, StretchFitAndFill) {
  // Three upright bands, red, green, blue, on a picture twice as wide as the title's shape.
  RgbPicture bands{640, 200, std::vector<std::uint8_t>(640 * 200 * 3)};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      bands.rgb[(std::size_t(y) * 640 + x) * 3 + std::size_t(x * 3 / 640)] = 255;
  pixels::write_rgb_png(scratch() / "bands.png", 640, 200, bands.rgb);
  struct Case {
    const char* option;
    int x, y;
    int channel;  // the band seen there: 0 red, 1 green, 2 blue, -1 black
  };
  const Case cases[] = {
      {"", 100, 100, 0},      {"", 150, 20, 1},        {"", 300, 100, 2},
      {"--fill", 30, 100, 0}, {"--fill", 100, 100, 1}, {"--fill", 300, 100, 2},
      {"--fit", 150, 20, -1}, {"--fit", 150, 100, 1},  {"--fit", 150, 180, -1},
      {"--fit", 100, 100, 0},
  };
  for (const Case& c : cases) {
    const fs::path out = scratch() / (std::string("imported") + c.option + ".png");
    const ToolRun r = tool(std::string("import title ") + (scratch() / "bands.png").string() +
                           " -o " + out.string() + " " + c.option);
    ASSERT_EQ(r.code, 0) << r.text;
    const auto pic = pixels::read_indexed_png(out);
    const auto& got = pic.palette[pic.pixels[std::size_t(c.y) * 320 + c.x]];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(got[std::size_t(k)] > 128, k == c.channel)
          << c.option << " at (" << c.x << ", " << c.y << ") channel " << k;
    }
  }
}

TEST(Import, RefusesBadInputAndKeepsWhatWasThere) {
  const fs::path out = scratch() / "kept.png";
  { std::ofstream(out) << "the author's picture"; }
  { std::ofstream(scratch() / "text.txt") << "not a picture"; }
  {
    std::ofstream(scratch() / "cut.jpg", std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
  }
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"import title " + (scratch() / "text.txt").string(), "neither a PNG nor a JPEG"},
      {"import title " + (scratch() / "missing.png").string(), "missing.png: cannot read"},
      {"import title " + (scratch() / "cut.jpg").string(), "cut.jpg: JPEG:"},
      {"import poster " + (scratch() / "text.txt").string(), "poster not in"},
      {"import title --fit --fill " + (scratch() / "text.txt").string(), "excludes"},
  };
  for (const Case& c : cases) {
    const ToolRun r = tool(c.args + " -o " + out.string());
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.text;
    EXPECT_NE(r.text.find(c.message), std::string::npos) << c.args << "\n" << r.text;
  }
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the author's picture");
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
}

}  // namespace
}  // namespace vgazine
