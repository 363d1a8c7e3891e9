// Recordings decoded again (libwebp's demux, giflib) and compared with the simulator's frames.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/demux.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "content/embedded_issue.hpp"
#include "pixels/levels.hpp"
#include "tests/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/commands.hpp"
#include "tools/record.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

constexpr double kHz = 70.086;

using test::scratch;

struct ToolRun {
  int code;
  std::string text;
};

ToolRun shell(const std::string& command) {
  const test::Run r = test::run_shell(command, "", test::Streams::together);
  return {r.code, r.out};
}

ToolRun tool(const std::string& args) {
  return shell(test::quoted(VGAZINE_TOOL) + " " + args);
}

// Opens the first article, scrolls down and up, goes back, scrolls the menu, opens the
// second article and quits: palettes change, the page and the menu move.
constexpr const char* kSession =
    "70 39\n71 B9\n120 50\n190 D0\n240 48\n262 C8\n300 01\n301 81\n380 50\n381 D0\n"
    "400 39\n401 B9\n440 50\n441 D0\n480 01\n481 81\n560 01\n561 81\n";

// The simulator's screens for a script: every changed frame, and where the session ends.
struct Screens {
  std::vector<sim::Frame> frames;
  std::uint64_t end = 0;
  // The screen at retrace r, scaled, as RGB.
  std::vector<std::uint8_t> at(std::uint64_t r, int scale) const {
    const sim::Frame* shown = nullptr;
    for (const auto& f : frames)
      if (f.retrace <= r) shown = &f;
    EXPECT_NE(shown, nullptr) << "no frame at retrace " << r;
    const int w = 320 * scale, h = 200 * scale;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          rgb[static_cast<std::size_t>((y * w + x) * 3 + c)] = pixels::widen_level(
              shown->dac[shown->vram[static_cast<std::size_t>(y / scale * 320 + x / scale)] * 3u +
                         static_cast<unsigned>(c)]);
    return rgb;
  }
};

Screens simulate(const content::Image& image, const std::string& script) {
  Screens s;
  sim::Options o;
  o.script = frontend::parse_key_script(script).events;
  o.on_frame = [&](const sim::Frame& f) { s.frames.push_back(f); };
  const auto r = sim::simulate(image, o);
  EXPECT_EQ(r.end, sim::End::exited);
  s.end = r.retraces;
  return s;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // RGB canvas after each frame
  std::vector<long> starts;                       // in the file's units
  long length = 0;
};

Decoded decode_webp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
  Decoded d;
  if (!dec) {
    ADD_FAILURE() << path << ": not an animated WebP";
    return d;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(dec, &info);
  d.width = static_cast<int>(info.canvas_width);
  d.height = static_cast<int>(info.canvas_height);
  EXPECT_EQ(info.loop_count, 0u);
  while (WebPAnimDecoderHasMoreFrames(dec)) {
    std::uint8_t* rgba = nullptr;
    int end = 0;
    WebPAnimDecoderGetNext(dec, &rgba, &end);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < static_cast<std::size_t>(d.width * d.height); ++i) {
      EXPECT_EQ(rgba[i * 4 + 3], 255) << "pixel " << i;
      rgb.insert(rgb.end(), rgba + i * 4, rgba + i * 4 + 3);
    }
    d.frames.push_back(std::move(rgb));
    d.starts.push_back(d.length);
    d.length = end;
  }
  WebPAnimDecoderDelete(dec);
  return d;
}

Decoded decode_gif(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  Decoded d;
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << path << ": not a GIF";
    return d;
  }
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(d.width * d.height * 3));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& im = gif->SavedImages[i];
    GraphicsControlBlock gcb;
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
    EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    const ColorMapObject* map = im.ImageDesc.ColorMap;
    EXPECT_TRUE(map && map->ColorCount == 256) << "frame " << i << ": a colour table of its own";
    if (!map) break;
    for (int y = 0; y < im.ImageDesc.Height; ++y) {
      for (int x = 0; x < im.ImageDesc.Width; ++x) {
        const GifColorType c =
            map->Colors[im.RasterBits[static_cast<std::size_t>(y * im.ImageDesc.Width + x)]];
        const std::size_t at = static_cast<std::size_t>(
            ((im.ImageDesc.Top + y) * d.width + im.ImageDesc.Left + x) * 3);
        canvas[at] = c.Red, canvas[at + 1] = c.Green, canvas[at + 2] = c.Blue;
      }
    }
    d.frames.push_back(canvas);
    d.starts.push_back(d.length);
    d.length += gcb.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return d;
}

TEST(Record, WebpHoldsEveryFrameAtItsTime) {
  const content::Image image(content::embedded_issue());
  const Screens screens = simulate(image, kSession);
  std::ofstream(scratch() / "s.keys") << kSession;
  const auto out = scratch() / "s.webp";
  const ToolRun r =
      tool("record --keys " + (scratch() / "s.keys").string() + " -o " + out.string());
  ASSERT_EQ(r.code, 0) << r.text;
  EXPECT_NE(r.text.find("frames, retraces 1.." + std::to_string(screens.end)), std::string::npos)
      << r.text;

  const Decoded d = decode_webp(out);
  ASSERT_EQ(d.width, 320);
  ASSERT_EQ(d.height, 200);
  // One frame per changed screen, none merged or lost, each starting within half a
  // millisecond of its retrace.
  ASSERT_EQ(d.frames.size(), screens.frames.size());
  for (std::size_t i = 0; i < d.frames.size(); ++i) {
    const std::uint64_t at = screens.frames[i].retrace;
    EXPECT_LE(std::abs(d.starts[i] - static_cast<double>(at - 1) * 1000 / kHz), 0.5)
        << "frame " << i << " of retrace " << at;
    EXPECT_TRUE(d.frames[i] == screens.at(at, 1)) << "frame " << i << " of retrace " << at;
  }
  EXPECT_LE(std::abs(d.length - static_cast<double>(screens.end - 1) * 1000 / kHz), 0.5);
}

TEST(Record, GifKeepsEverySecondRetraceWithDelaysOfTwoAndThree) {
  const content::Image image(content::embedded_issue());
  const Screens screens = simulate(image, kSession);
  std::ofstream(scratch() / "g.keys") << kSession;
  const auto out = scratch() / "g.gif";
  const ToolRun r =
      tool("record --keys " + (scratch() / "g.keys").string() + " -o " + out.string());
  ASSERT_EQ(r.code, 0) << r.text;

  const Decoded d = decode_gif(out);
  ASSERT_EQ(d.width, 320);
  ASSERT_FALSE(d.frames.empty());
  // Every sample (retraces 1, 3, 5, ...) shows the frame whose start is the last at or before
  // the sample's time; consecutive kept frames differ.
  std::size_t frame = 0;
  int two = 0, three = 0;
  for (std::uint64_t s = 1; s < screens.end; s += 2) {
    const double t = static_cast<double>(s - 1) * 100 / kHz;
    while (frame + 1 < d.frames.size() && d.starts[frame + 1] <= t + 0.5) ++frame;
    ASSERT_TRUE(d.frames[frame] == screens.at(s, 1)) << "sample at retrace " << s;
    if (frame > 0 && d.starts[frame] > t - 2) {
      EXPECT_LE(std::abs(d.starts[frame] - t), 0.5) << "frame " << frame << " starts late";
    }
    const long step = std::lround(static_cast<double>(s + 1) * 100 / kHz) -
                      std::lround(static_cast<double>(s - 1) * 100 / kHz);
    (step == 2 ? two : three) += 1;
  }
  EXPECT_EQ(frame + 1, d.frames.size()) << "frames no sample shows";
  for (std::size_t i = 1; i < d.frames.size(); ++i) EXPECT_FALSE(d.frames[i] == d.frames[i - 1]);
  EXPECT_GT(two, 0);
  EXPECT_GT(three, 0);
  EXPECT_LE(std::abs(d.length - static_cast<double>(screens.end - 1) * 100 / kHz), 0.5);
}

TEST(Record, RangeAndScaleOnASyntheticImage) {
  auto image = testing::make_valid_image();
  tools::write_binary((scratch() / "v.img").string(), image.bytes());
  const std::string script = "20 39\n21 B9\n40 50\n41 D0\n90 01\n91 81\n200 01\n";
  std::ofstream(scratch() / "v.keys") << script;
  const Screens screens = simulate(image, script);
  const std::uint64_t from = 30, to = 60;
  for (const char* ext : {".webp", ".gif"}) {
    SCOPED_TRACE(ext);
    const auto out = scratch() / (std::string("v") + ext);
    const ToolRun r =
        tool("record --image " + (scratch() / "v.img").string() + " --keys " +
             (scratch() / "v.keys").string() + " --scale 2 --from " + std::to_string(from) +
             " --to " + std::to_string(to) + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    const bool webp = std::string(ext) == ".webp";
    const Decoded d = webp ? decode_webp(out) : decode_gif(out);
    ASSERT_EQ(d.width, 640);
    ASSERT_EQ(d.height, 400);
    ASSERT_FALSE(d.frames.empty());
    EXPECT_TRUE(d.frames.front() == screens.at(from, 2)) << "the screen as it stands at --from";
    EXPECT_TRUE(d.frames.back() == screens.at(to - 1, 2));
    const double length = static_cast<double>(to - from) * (webp ? 1000 : 100) / kHz;
    EXPECT_LE(std::abs(d.length - length), 0.5);
  }
}

TEST(Record, RefusesBadUse) {
  std::ofstream(scratch() / "q.keys") << "10 01\n";
  std::ofstream(scratch() / "bad.keys") << "10 4G\n";
  const std::string keys = " --keys " + (scratch() / "q.keys").string();
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"record" + keys + " -o " + (scratch() / "x.mp4").string(), "must end in .webp or .gif"},
      {"record -o " + (scratch() / "x.gif").string(), "--keys is required"},
      {"record --keys " + (scratch() / "bad.keys").string() + " -o " +
           (scratch() / "x.gif").string(),
       "bad.keys, line 1, column 4"},
      {"record" + keys + " --from 50 -o " + (scratch() / "x.webp").string(),
       "nothing to record: the session ends at retrace 10"},
      {"record" + keys + " -o " + (scratch() / "no" / "x.gif").string(), "cannot write"},
      {"record" + keys + " -o " + (scratch() / "no" / "x.webp").string(), "cannot write"},
  };
  for (const auto& c : cases) {
    const ToolRun r = tool(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.text;
    EXPECT_NE(r.text.find(c.message), std::string::npos) << c.args << "\n" << r.text;
  }
  EXPECT_FALSE(fs::exists(scratch() / "x.gif.part"));
}

// The bar is for people: on a terminal (script(1) gives the tool one), not in a log.
TEST(Record, ProgressBarOnATerminalOnly) {
  std::ofstream(scratch() / "p.keys") << kSession;
  const std::string args =
      "record --keys " + (scratch() / "p.keys").string() + " -o " + (scratch() / "p.gif").string();
  const ToolRun plain = tool(args);
  ASSERT_EQ(plain.code, 0) << plain.text;
  EXPECT_EQ(plain.text.find('%'), std::string::npos) << plain.text;
  const ToolRun tty =
      shell("script -qec \"'" + std::string(VGAZINE_TOOL) + "' " + args + "\" /dev/null");
  EXPECT_EQ(tty.code, 0) << tty.text;
  EXPECT_NE(tty.text.find("] 100%"), std::string::npos) << tty.text;
}

}  // namespace
}  // namespace vgazine
