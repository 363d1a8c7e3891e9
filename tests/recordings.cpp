// For the recording tests: the simulator's screens, and recordings decoded again.
#include "tests/recordings.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/demux.h>

#include "frontends/common/keyscript.hpp"
#include "pixels/levels.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine::test {
namespace fs = std::filesystem;

// Builds both sides of a recording test as packed RGB bytes, so that whole pictures compare with
// ==. One side runs a key script through the simulator, keeps the frames it reports and draws the
// one showing at a given retrace. The other has the tool record kSession, then decodes the WebP or
// GIF into a full canvas per frame, with start times and a total length. Mismatches met on the way
// become gtest failures of the calling test.
std::vector<std::uint8_t> Screens::at(std::uint64_t r, int scale) const {
  const sim::Frame* shown = nullptr;
  // The last match wins, so frames must be in rising retrace order: with frames at 1 and 40, r =
  // 39 gives the one at 1.
  for (const auto& f : frames)
    if (f.retrace <= r) shown = &f;
  EXPECT_NE(shown, nullptr) << "no frame at retrace " << r;
  const int w = 320 * scale, h = 200 * scale;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
  // Integer division repeats each source pixel scale x scale times: at scale 2, x = 3, y = 5 reads
  // vram[2 * 320 + 1], whose value picks three levels in the dac.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[static_cast<std::size_t>((y * w + x) * 3 + c)] = pixels::widen_level(
            shown->dac[shown->vram[static_cast<std::size_t>(y / scale * 320 + x / scale)] * 3u +
                       static_cast<unsigned>(c)]);
  return rgb;
}

Screens simulate(const content::Image& image, const std::string& script) {
  Screens s;
  sim::Options o;
  o.script = frontend::parse_key_script(script).events;
  o.on_frame = [&](const sim::Frame& f) { s.frames.push_back(f); };
  const auto r = sim::simulate(image, o);
  // The script must quit the program itself, or `end` would not be the session's own end.
  EXPECT_EQ(r.end, sim::End::exited);
  s.end = r.retraces;
  return s;
}

Output record_session(const fs::path& out, const std::string& options) {
  const fs::path keys = out.string() + ".keys";
  write_file(keys, kSession);
  return tool("record --keys " + keys.string() + " -o " + out.string() +
              (options.empty() ? "" : " " + options));
}

Decoded decode_webp(const fs::path& path) {
  // The decoder reads from these bytes without copying them, so they must outlive it.
  const std::string bytes = read_file(path);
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
    // libwebp gives the time a frame ends, in milliseconds, so a frame starts where the one before
    // ended: ends 14 and 29 give starts 0 and 14, length 29.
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
  // Kept across frames: a GIF frame may cover only a rectangle, and the pixels outside it stay as
  // earlier frames left them.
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
    // Delays are durations in hundredths of a second, hence the sum: 2 then 3 give starts 0 and 2,
    // length 5.
    d.length += gcb.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return d;
}

}  // namespace vgazine::test
