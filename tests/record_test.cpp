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

using test::shell;
using test::tool;
using ToolRun = test::Output;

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
      // Retraces: whole numbers within the simulator's default bound, --from before --to.
      {"record" + keys + " --to -5 -o " + (scratch() / "x.gif").string(),
       "--to takes a whole number of retraces from 1 to 100000000, not \"-5\""},
      {"record" + keys + " --to 2.5 -o " + (scratch() / "x.gif").string(), "not \"2.5\""},
      {"record" + keys + " --to 1000000000 -o " + (scratch() / "x.gif").string(),
       "not \"1000000000\""},
      {"record" + keys + " --from 0 -o " + (scratch() / "x.gif").string(),
       "--from takes a whole number"},
      {"record" + keys + " --from 50 --to 20 -o " + (scratch() / "x.gif").string(),
       "--to 20 is not after --from 50"},
      {"record" + keys + " --from 20 --to 20 -o " + (scratch() / "x.gif").string(),
       "--to 20 is not after --from 20"},
      {"record" + keys + " --aspect 16:9 -o " + (scratch() / "x.gif").string(), "16:9 not in"},
  };
  for (const auto& c : cases) {
    const ToolRun r = tool(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.text;
    EXPECT_NE(r.text.find(c.message), std::string::npos) << c.args << "\n" << r.text;
  }
  EXPECT_FALSE(fs::exists(scratch() / "x.gif.part"));
}

// A recording whose estimated size passes 100 MiB is refused before anything is encoded, unless
// asked for; a long idle hold is cheap in both formats, and a WebP screen held past the 4.6
// hours a frame can last (--to 1176000 failed inside libwebp) keeps its time.
TEST(Record, BoundedBySizeUnlessAskedAndLongHoldsKeepTheirTime) {
  std::ofstream(scratch() / "idle.keys") << "10 39\n14 B9\n";
  // Article 5 (the longest) opened and Down held in it for ten minutes, at 2560 x 1600.
  std::ofstream(scratch() / "scroll.keys")
      << "10 50\n11 D0\n30 50\n31 D0\n50 50\n51 D0\n70 50\n71 D0\n90 50\n91 D0\n"
         "120 39\n121 B9\n200 50\n40000 D0\n";
  const std::string big = "record --keys " + (scratch() / "scroll.keys").string() +
                          " --scale 8 -o " + (scratch() / "big.webp").string();
  const ToolRun refused = tool(big);
  EXPECT_EQ(refused.code, 2) << refused.text;
  EXPECT_NE(refused.text.find("more than the 100 MiB a recording may be without --large"),
            std::string::npos)
      << refused.text;
  EXPECT_FALSE(fs::exists(scratch() / "big.webp"));

  for (const char* name : {"long.webp", "long.gif"}) {
    SCOPED_TRACE(name);
    const auto out = scratch() / name;
    const ToolRun r = tool("record --keys " + (scratch() / "idle.keys").string() +
                           " --to 1176000 -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    const bool webp = std::string(name).ends_with(".webp");
    const Decoded d = webp ? decode_webp(out) : decode_gif(out);
    EXPECT_LE(std::abs(d.length - 1175999.0 * (webp ? 1000 : 100) / kHz), 0.5);
    EXPECT_LT(fs::file_size(out), 100'000u);
  }
}

// The bar counts the work: one step per frame encoded and one for writing the file, whatever
// the retraces between them (a session that rests for most of its length is not done when its
// moves are).
TEST(Record, ProgressCountsTheFramesEncoded) {
  const content::Image image(content::embedded_issue());
  tools::RecordOptions o;
  o.format = tools::RecordFormat::gif;
  o.to = 20'000;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  o.on_progress = [&](std::uint64_t done, std::uint64_t all) { calls.emplace_back(done, all); };
  const auto script = frontend::parse_key_script(kSession).events;
  const auto r = tools::record_session(image, script, o, (scratch() / "progress.gif").string());
  ASSERT_GT(calls.size(), 10u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, i + 1);
    EXPECT_EQ(calls[i].second, calls.size());
  }
  EXPECT_GE(calls.size(), static_cast<std::size_t>(r.frames));
}

// --aspect 4:3 draws the reader's screen as its window shows it: at --scale 5 each pixel is 5 x 6
// (a GIF), at --scale 1 each of the 240 rows blends the source rows it covers (a WebP).
TEST(Record, AspectFourThreeDrawsTheReadersShape) {
  const content::Image image(content::embedded_issue());
  const Screens screens = simulate(image, kSession);
  std::ofstream(scratch() / "a.keys") << kSession;
  const std::uint64_t to = 150;
  const auto gif = scratch() / "a.gif", webp = scratch() / "a.webp";
  for (const auto& [out, scale] : {std::pair{gif, 5}, std::pair{webp, 1}}) {
    const ToolRun r =
        tool("record --keys " + (scratch() / "a.keys").string() + " --aspect 4:3 --scale " +
             std::to_string(scale) + " --to " + std::to_string(to) + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
  }
  const auto want = screens.at(to - 1, 1);
  const Decoded g = decode_gif(gif);
  ASSERT_EQ(g.width, 1600);
  ASSERT_EQ(g.height, 1200);
  bool same = true;
  for (int y = 0; y < 1200 && same; ++y)
    for (int x = 0; x < 1600 && same; ++x)
      for (int c = 0; c < 3; ++c)
        same = same && g.frames.back()[static_cast<std::size_t>((y * 1600 + x) * 3 + c)] ==
                           want[static_cast<std::size_t>(((y / 6) * 320 + x / 5) * 3 + c)];
  EXPECT_TRUE(same) << "a pixel of the GIF is not its source pixel's 5 x 6 block";

  const Decoded w = decode_webp(webp);
  ASSERT_EQ(w.width, 320);
  ASSERT_EQ(w.height, 240);
  // Output row y covers source rows y * 5 / 6 .. (y + 1) * 5 / 6: row 0 is source row 0, row 1
  // blends rows 0 (1/6 of it) and 1 (4/6 ... of 5/6), by their shares.
  int off = 0;
  for (int y = 0; y < 240; ++y) {
    const double top = y * 200.0 / 240, bottom = (y + 1) * 200.0 / 240;
    const int a = static_cast<int>(top);
    const double share_b = bottom > a + 1 ? (bottom - (a + 1)) / (bottom - top) : 0;
    for (int x = 0; x < 320; ++x) {
      for (int c = 0; c < 3; ++c) {
        const double va = want[static_cast<std::size_t>((a * 320 + x) * 3 + c)];
        const double vb =
            share_b > 0 ? want[static_cast<std::size_t>(((a + 1) * 320 + x) * 3 + c)] : va;
        const double expect = va * (1 - share_b) + vb * share_b;
        off += std::abs(w.frames.back()[static_cast<std::size_t>((y * 320 + x) * 3 + c)] - expect) >
               1.5;
      }
    }
  }
  EXPECT_EQ(off, 0);
}

// A new recording's mode is 0666 less the umask, as every other output's (it was 0600).
TEST(Record, ModeIsTheUmasksAsEveryOutputs) {
  std::ofstream(scratch() / "m.keys") << "10 01\n";
  for (const char* name : {"m.gif", "m.webp"}) {
    const auto out = scratch() / name;
    fs::remove(out);
    const ToolRun r = shell("umask 022; '" + std::string(VGAZINE_TOOL) + "' record --keys " +
                            (scratch() / "m.keys").string() + " -o " + out.string());
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(fs::status(out).permissions(), fs::perms(0644)) << name;
  }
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
