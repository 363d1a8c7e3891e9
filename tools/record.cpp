// Recording a session: the simulator's changed frames, timed and written as WebP or GIF.
#include "tools/record.hpp"

#include <gif_lib.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "pixels/levels.hpp"
#include "tools/commands.hpp"

namespace vgazine::tools {
namespace {

namespace fs = std::filesystem;

// A session with no input left holds its last screen this long, so that it is seen.
constexpr std::uint64_t kIdleHold = 70;
// Without --to, a session that never rests is recorded for at most half an hour.
constexpr std::uint64_t kLongestSession = 30 * 60 * 70'086 / 1'000;

// A frame as 8-bit RGB triples, each pixel `scale` x `scale`.
std::vector<std::uint8_t> frame_rgb(const sim::Frame& f, int scale) {
  const std::size_t w = 320 * static_cast<std::size_t>(scale);
  std::vector<std::uint8_t> rgb(w * 200 * static_cast<std::size_t>(scale) * 3);
  for (std::size_t y = 0; y < 200 * static_cast<std::size_t>(scale); ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i =
          f.vram[(y / static_cast<std::size_t>(scale)) * 320 + x / static_cast<std::size_t>(scale)];
      for (std::size_t c = 0; c < 3; ++c)
        rgb[(y * w + x) * 3 + c] = pixels::widen_level(f.dac[i * 3 + c]);
    }
  }
  return rgb;
}

class Writer {
 public:
  virtual ~Writer() = default;
  // The screen shows `f` from retrace `r` on (r ascending).
  virtual void show(const sim::Frame& f, std::uint64_t r) = 0;
  // The recording ends at retrace `end`; returns the file's size.
  virtual std::size_t finish(std::uint64_t end) = 0;
  int frames = 0;
};

class WebpWriter final : public Writer {
 public:
  WebpWriter(std::string path, std::uint64_t from, int scale)
      : path_(std::move(path)), from_(from), scale_(scale) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_) ||
        !WebPPictureInit(&picture_)) {
      throw std::runtime_error("libwebp: version mismatch");
    }
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    config_.lossless = 1;
    config_.exact = 1;
    config_.method = 2;
    config_.quality = 50;  // with method 2: more effort buys under 1 % here
    picture_.use_argb = 1;
    picture_.width = 320 * scale;
    picture_.height = 200 * scale;
    if (!WebPPictureAlloc(&picture_)) throw std::runtime_error("libwebp: out of memory");
    encoder_ = WebPAnimEncoderNew(picture_.width, picture_.height, &options);
    if (!encoder_) throw std::runtime_error("libwebp: cannot start the animation encoder");
  }
  ~WebpWriter() override {
    WebPAnimEncoderDelete(encoder_);
    WebPPictureFree(&picture_);
  }
  WebpWriter(const WebpWriter&) = delete;
  WebpWriter& operator=(const WebpWriter&) = delete;

  void show(const sim::Frame& f, std::uint64_t r) override {
    const auto rgb = frame_rgb(f, scale_);
    const std::size_t w = static_cast<std::size_t>(picture_.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture_.height); ++y) {
      std::uint32_t* row = picture_.argb + y * static_cast<std::size_t>(picture_.argb_stride);
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t* p = &rgb[(y * w + x) * 3];
        row[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
    if (!WebPAnimEncoderAdd(encoder_, &picture_, timestamp(r), &config_)) fail();
    ++frames;
  }

  std::size_t finish(std::uint64_t end) override {
    if (!WebPAnimEncoderAdd(encoder_, nullptr, timestamp(end), nullptr)) fail();
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data)) fail();
    std::unique_ptr<WebPData, void (*)(WebPData*)> owned(&data, WebPDataClear);
    write_binary(path_, std::span(data.bytes, data.size));
    return data.size;
  }

 private:
  int timestamp(std::uint64_t r) const { return static_cast<int>(recording_time(from_, r, 1'000)); }
  [[noreturn]] void fail() const {
    throw std::runtime_error(path_ + ": libwebp: " + WebPAnimEncoderGetError(encoder_));
  }

  std::string path_;
  std::uint64_t from_;
  int scale_;
  WebPConfig config_;
  WebPPicture picture_;
  WebPAnimEncoder* encoder_ = nullptr;
};

// GIF at every second retrace, each frame with the colour table of its own screen: the part
// that changed since the frame before, drawn over it.
class GifWriter final : public Writer {
 public:
  GifWriter(std::string path, std::uint64_t from, int scale)
      : path_(std::move(path)), temp_(path_ + ".part"), from_(from), scale_(scale) {
    int error = 0;
    gif_ = EGifOpenFileName(temp_.c_str(), false, &error);
    if (!gif_) throw std::runtime_error(path_ + ": cannot write (" + GifErrorString(error) + ")");
    EGifSetGifVersion(gif_, true);
    check(EGifPutScreenDesc(gif_, width(), height(), 8, 0, nullptr));
    static const char app[] = "NETSCAPE2.0";
    static const unsigned char loop[] = {1, 0, 0};  // repeat for ever
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, 11, app));
    check(EGifPutExtensionBlock(gif_, 3, loop));
    check(EGifPutExtensionTrailer(gif_));
  }
  ~GifWriter() override {
    if (gif_) {
      int error = 0;
      EGifCloseFile(gif_, &error);
      std::error_code ec;
      fs::remove(temp_, ec);
    }
  }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void show(const sim::Frame& f, std::uint64_t r) override {
    // The screen before r is the one kept for the samples before r.
    flush_samples_until(r);
    latest_ = f;
    latest_at_ = from_ + (r - from_ + 1) / 2 * 2;  // the first sample at or after r
    have_latest_ = true;
  }

  std::size_t finish(std::uint64_t end) override {
    flush_samples_until(end);
    if (pending_) put(*pending_, pending_rgb_, recording_time(from_, end, 100) - pending_time_);
    int error = 0;
    const int ok = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (ok != GIF_OK) {
      std::error_code ec;
      fs::remove(temp_, ec);
      throw std::runtime_error(path_ + ": cannot write (" + GifErrorString(error) + ")");
    }
    fs::rename(temp_, path_);
    return static_cast<std::size_t>(fs::file_size(path_));
  }

 private:
  int width() const { return 320 * scale_; }
  int height() const { return 200 * scale_; }

  void check(int result) const {
    if (result != GIF_OK)
      throw std::runtime_error(path_ + ": giflib: " + GifErrorString(gif_->Error));
  }

  // The latest screen becomes a kept frame if a sample falls before `limit` and it differs
  // from the frame kept before it.
  void flush_samples_until(std::uint64_t limit) {
    if (!have_latest_ || latest_at_ >= limit) return;
    have_latest_ = false;
    auto rgb = frame_rgb(latest_, scale_);
    if (pending_ && pending_rgb_ == rgb) return;
    const std::int64_t t = recording_time(from_, latest_at_, 100);
    if (pending_) put(*pending_, pending_rgb_, t - pending_time_);
    pending_ = latest_;
    pending_time_ = t;
    pending_rgb_ = std::move(rgb);
  }

  // Writes `f` (whose colours are `rgb`) for `delay` centiseconds, as one frame or, past the
  // longest delay a frame holds, as several.
  void put(const sim::Frame& f, const std::vector<std::uint8_t>& rgb, std::int64_t delay) {
    constexpr std::int64_t kLongestDelay = 0xFFFF;
    for (; delay > kLongestDelay; delay -= kLongestDelay) put_one(f, rgb, kLongestDelay);
    put_one(f, rgb, delay);
  }

  // One frame: the rectangle whose colours differ from the frame written before, in `f`'s
  // palette.
  void put_one(const sim::Frame& f, const std::vector<std::uint8_t>& rgb, std::int64_t delay) {
    int x0 = 0, y0 = 0, x1 = width() - 1, y1 = height() - 1;
    if (!shown_rgb_.empty()) {
      x0 = width(), y0 = height(), x1 = -1, y1 = -1;
      for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
          const std::size_t i = (static_cast<std::size_t>(y) * width() + x) * 3;
          if (!std::equal(&rgb[i], &rgb[i] + 3, &shown_rgb_[i])) {
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
        }
      }
      if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one pixel carries the delay
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(delay);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext));

    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
      colours[i] = {pixels::widen_level(f.dac[i * 3]), pixels::widen_level(f.dac[i * 3 + 1]),
                    pixels::widen_level(f.dac[i * 3 + 2])};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (!map) throw std::runtime_error("giflib: out of memory");
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> owned(map, GifFreeMapObject);
    check(EGifPutImageDesc(gif_, x0, y0, x1 - x0 + 1, y1 - y0 + 1, false, map));
    std::vector<GifPixelType> line(static_cast<std::size_t>(x1 - x0 + 1));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x)
        line[static_cast<std::size_t>(x - x0)] =
            f.vram[static_cast<std::size_t>((y / scale_) * 320 + x / scale_)];
      check(EGifPutLine(gif_, line.data(), static_cast<int>(line.size())));
    }
    shown_rgb_ = rgb;
    ++frames;
  }

  std::string path_, temp_;
  std::uint64_t from_;
  int scale_;
  GifFileType* gif_ = nullptr;
  sim::Frame latest_;  // the screen as it stands, not yet sampled
  std::uint64_t latest_at_ = 0;
  bool have_latest_ = false;
  std::optional<sim::Frame> pending_;  // the kept frame whose delay is not yet known
  std::int64_t pending_time_ = 0;
  std::vector<std::uint8_t> pending_rgb_, shown_rgb_;
};

}  // namespace

std::int64_t recording_time(std::uint64_t from, std::uint64_t r, int per_second) {
  return std::llround(static_cast<double>(r - from) * per_second / kRetracesPerSecond);
}

RecordResult record_session(const content::Image& image,
                            const std::vector<frontend::KeyEvent>& script, const RecordOptions& o,
                            const std::string& path) {
  // A first run finds where the session ends; the second records it.
  sim::Options run;
  run.script = script;
  run.max_retraces = o.to.value_or(kLongestSession);
  run.hold_when_idle = o.to.has_value();
  const sim::Result first = sim::simulate(image, run);
  std::uint64_t end = first.retraces;
  if (first.end == sim::End::idle) end += kIdleHold;
  if (o.to) end = std::min(end, *o.to);
  if (end <= o.from) {
    throw std::runtime_error("nothing to record: the session ends at retrace " +
                             std::to_string(end) + ", not after --from " + std::to_string(o.from));
  }

  std::unique_ptr<Writer> writer;
  if (o.format == RecordFormat::webp) {
    writer = std::make_unique<WebpWriter>(path, o.from, o.scale);
  } else {
    writer = std::make_unique<GifWriter>(path, o.from, o.scale);
  }
  std::optional<sim::Frame> before;  // the screen as it stands at `from`
  bool started = false;
  run.max_retraces = end;
  run.hold_when_idle = true;
  run.on_frame = [&](const sim::Frame& f) {
    if (f.retrace <= o.from) {
      before = f;
      return;
    }
    if (f.retrace >= end) return;
    if (!started && before) writer->show(*before, o.from);
    started = true;
    writer->show(f, f.retrace);
    if (o.on_progress) o.on_progress(f.retrace - o.from, end - o.from);
  };
  sim::simulate(image, run);
  if (!started && before) writer->show(*before, o.from);
  if (!started && !before)
    throw std::runtime_error("nothing to record: the session shows no frame");
  RecordResult r;
  r.bytes = writer->finish(end);
  if (o.on_progress) o.on_progress(end - o.from, end - o.from);
  r.width = 320 * o.scale;
  r.height = 200 * o.scale;
  r.frames = writer->frames;
  r.from = o.from;
  r.to = end;
  r.duration = recording_time(o.from, end, o.format == RecordFormat::webp ? 1'000 : 100);
  return r;
}

void add_record_command(CLI::App& app, int& code) {
  struct Args {
    std::string image, keys, out;
    int scale = 1;
    std::uint64_t from = 1;
    std::optional<std::uint64_t> to;
  };
  auto args = std::make_shared<Args>();
  auto* cmd = app.add_subcommand(
      "record",
      "record a session as an animation: OUT.webp (lossless, 70.086 frames a second) or "
      "OUT.gif (35.043 frames a second)");
  cmd->add_option("--image", args->image, "content image (default: the embedded issue)");
  cmd->add_option("--keys", args->keys, "key script: lines \"R B1 [B2 ...]\"")->required();
  cmd->add_option("-o,--output", args->out, "file to write, .webp or .gif")->required();
  cmd->add_option("--scale", args->scale, "whole-number scale")->check(CLI::Range(1, 8));
  cmd->add_option("--from", args->from, "first retrace recorded (default 1, the first frame)")
      ->check(CLI::PositiveNumber);
  cmd->add_option("--to", args->to,
                  "retrace the recording ends at (default: the session's end; a session left "
                  "waiting for keys is held one second more)");
  cmd->callback([args, &code] {
    code = 2;
    std::string ext = fs::path(args->out).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    RecordOptions o;
    if (ext == ".webp") {
      o.format = RecordFormat::webp;
    } else if (ext == ".gif") {
      o.format = RecordFormat::gif;
    } else {
      std::cerr << "error: " << args->out << ": the name must end in .webp or .gif\n";
      return;
    }
    const auto image = load_image_or_embedded(args->image);
    if (!image) return;
    std::string text;
    try {
      const auto bytes = read_binary(args->keys);
      text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return;
    }
    auto parsed = frontend::parse_key_script(text);
    if (parsed.error) {
      std::cerr << "error: " << args->keys << ", " << parsed.error->describe() << "\n";
      return;
    }
    o.scale = args->scale;
    o.from = args->from;
    o.to = args->to;
    // A bar on a terminal, for sessions longer than a few seconds.
    bool bar = false;
    if (::isatty(STDERR_FILENO)) {
      o.on_progress = [&bar, shown = -1](std::uint64_t done, std::uint64_t all) mutable {
        if (all < 5 * 70) return;
        const int pct = static_cast<int>(done * 100 / all);
        if (pct == shown) return;
        shown = pct;
        bar = true;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(pct / 4), '#')
                  << std::string(static_cast<std::size_t>(25 - pct / 4), ' ') << "] " << pct << "%"
                  << std::flush;
      };
    }
    try {
      const RecordResult r = record_session(*image, parsed.events, o, args->out);
      if (bar) std::cerr << "\n";
      const bool webp = o.format == RecordFormat::webp;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f",
                    static_cast<double>(r.duration) / (webp ? 1'000.0 : 100.0));
      std::cout << "wrote " << args->out << ": " << r.width << " x " << r.height << ", " << r.frames
                << " frames, retraces " << r.from << ".." << r.to << ", " << seconds << " s, "
                << r.bytes << " bytes\n";
      code = 0;
    } catch (const std::exception& e) {
      if (bar) std::cerr << "\n";
      std::cerr << "error: " << e.what() << "\n";
    }
  });
}

}  // namespace vgazine::tools
