// The recording's encoders: the changed frames, timed, as WebP or GIF.
#include "tools/record_writers.hpp"

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

#include "fileio/output.hpp"
#include "frontends/common/frame.hpp"
#include "tools/record.hpp"

namespace vgazine::tools {

FrameShape::FrameShape(int scale, bool four_three, bool smooth)
    : scale_(scale), four_three_(four_three) {
  const int h = height();
  rows_.resize(static_cast<std::size_t>(h));
  nearest_.resize(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Output row y covers source rows [y * 200 / h, (y + 1) * 200 / h): at most two of them.
    const long top = long{y} * 200, bottom = long{y + 1} * 200;
    Row& r = rows_[static_cast<std::size_t>(y)];
    r.first = static_cast<int>(top / h);
    const long boundary = long{r.first + 1} * h;
    if (smooth && bottom > boundary && r.first + 1 < 200)
      r.second_weight = static_cast<int>((bottom - boundary) * 256 / (bottom - top));
    nearest_[static_cast<std::size_t>(y)] = static_cast<int>((top + bottom) / 2 / h);
    if (!smooth) r.first = nearest_[static_cast<std::size_t>(y)];
  }
}

void FrameShape::rgb(const sim::Frame& f, std::vector<std::uint8_t>& out) const {
  const std::size_t w = static_cast<std::size_t>(width());
  out.resize(w * static_cast<std::size_t>(height()) * 3);
  const auto colours = frontend::rgb_colours(f.dac);
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Row& r = rows_[y];
    const std::uint8_t* a = &f.vram[static_cast<std::size_t>(r.first) * 320];
    const std::uint8_t* b = r.second_weight ? a + 320 : a;
    std::uint8_t* to = &out[y * w * 3];
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t sx = x / static_cast<std::size_t>(scale_);
      for (std::size_t c = 0; c < 3; ++c) {
        const int top = colours[a[sx]][c], below = colours[b[sx]][c];
        to[x * 3 + c] = static_cast<std::uint8_t>(
            (top * (256 - r.second_weight) + below * r.second_weight + 128) >> 8);
      }
    }
  }
}

namespace {

class WebpWriter final : public Writer {
 public:
  // The output is opened first, as the GIF's is, so that one that cannot be written (its folder
  // missing, a folder of that name) is refused before the session is encoded.
  WebpWriter(std::string path, std::uint64_t from, const FrameShape& shape)
      : path_(std::move(path)), out_(path_), from_(from), shape_(shape) {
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
    picture_.width = shape.width();
    picture_.height = shape.height();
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
    hold_until(timestamp(r));
    shape_.rgb(f, rgb_);
    const std::size_t w = static_cast<std::size_t>(picture_.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture_.height); ++y) {
      std::uint32_t* row = picture_.argb + y * static_cast<std::size_t>(picture_.argb_stride);
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t* p = &rgb_[(y * w + x) * 3];
        row[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
    add(timestamp(r));
    ++frames;
  }

  std::size_t finish(std::uint64_t end) override {
    hold_until(timestamp(end));
    if (!WebPAnimEncoderAdd(encoder_, nullptr, timestamp(end), nullptr)) fail();
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data)) fail();
    std::unique_ptr<WebPData, void (*)(WebPData*)> owned(&data, WebPDataClear);
    out_.write(std::span<const std::uint8_t>(data.bytes, data.size));
    out_.commit();
    return data.size;
  }

 private:
  // A frame lasts at most 0xFFFFFF ms in the file, and libwebp's encoder fails on a longer one
  // ("timestamps must be non-decreasing"): a screen held longer is added again, with one pixel
  // changed and changed back, so that the encoder cannot merge the two.
  static constexpr int kLongestFrame = 0xFFFFFF / 2;
  void hold_until(int t) {
    if (!added_) return;
    while (t - last_ > kLongestFrame) {
      const int at = last_ + kLongestFrame;
      picture_.argb[0] ^= 1;
      add(at);
      picture_.argb[0] ^= 1;
      add(at + 1);
    }
  }
  void add(int t) {
    if (!WebPAnimEncoderAdd(encoder_, &picture_, t, &config_)) fail();
    added_ = true;
    last_ = t;
  }
  int timestamp(std::uint64_t r) const { return static_cast<int>(recording_time(from_, r, 1'000)); }
  [[noreturn]] void fail() const {
    throw std::runtime_error(path_ + ": libwebp: " + WebPAnimEncoderGetError(encoder_));
  }

  std::string path_;
  fileio::Output out_;
  std::uint64_t from_;
  const FrameShape& shape_;
  WebPConfig config_;
  WebPPicture picture_;
  WebPAnimEncoder* encoder_ = nullptr;
  std::vector<std::uint8_t> rgb_;
  bool added_ = false;
  int last_ = 0;
};

// GIF at every second retrace, each frame with the colour table of its own screen: the part
// that changed since the frame before, drawn over it. The bytes go to the output as giflib
// makes them.
class GifWriter final : public Writer {
 public:
  GifWriter(std::string path, std::uint64_t from, const FrameShape& shape)
      : path_(std::move(path)), out_(path_), from_(from), shape_(shape) {
    int error = 0;
    gif_ = EGifOpen(this, &GifWriter::put_bytes, &error);
    if (!gif_) throw std::runtime_error(path_ + ": cannot write (" + GifErrorString(error) + ")");
    EGifSetGifVersion(gif_, true);
    check(EGifPutScreenDesc(gif_, shape_.width(), shape_.height(), 8, 0, nullptr));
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
    rethrow();
    if (ok != GIF_OK)
      throw std::runtime_error(path_ + ": cannot write (" + GifErrorString(error) + ")");
    out_.commit();
    return written_;
  }

 private:
  static int put_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    if (self->failure_) return 0;
    try {
      self->out_.write(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)));
      self->written_ += static_cast<std::size_t>(size);
      return size;
    } catch (...) {
      self->failure_ = std::current_exception();
      return 0;
    }
  }
  void rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }
  void check(int result) const {
    rethrow();
    if (result != GIF_OK)
      throw std::runtime_error(path_ + ": giflib: " + GifErrorString(gif_->Error));
  }

  // The latest screen becomes a kept frame if a sample falls before `limit` and it differs
  // from the frame kept before it.
  void flush_samples_until(std::uint64_t limit) {
    if (!have_latest_ || latest_at_ >= limit) return;
    have_latest_ = false;
    std::vector<std::uint8_t> rgb;
    shape_.rgb(latest_, rgb);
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
    const int width = shape_.width(), height = shape_.height();
    int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
    if (!shown_rgb_.empty()) {
      x0 = width, y0 = height, x1 = -1, y1 = -1;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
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
    const auto table = frontend::rgb_colours(f.dac);
    for (std::size_t i = 0; i < 256; ++i) colours[i] = {table[i][0], table[i][1], table[i][2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (!map) throw std::runtime_error("giflib: out of memory");
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> owned(map, GifFreeMapObject);
    check(EGifPutImageDesc(gif_, x0, y0, x1 - x0 + 1, y1 - y0 + 1, false, map));
    std::vector<GifPixelType> line(static_cast<std::size_t>(x1 - x0 + 1));
    const int scale = shape_.scale();
    for (int y = y0; y <= y1; ++y) {
      const std::size_t row = static_cast<std::size_t>(shape_.source_row(y)) * 320;
      for (int x = x0; x <= x1; ++x)
        line[static_cast<std::size_t>(x - x0)] = f.vram[row + static_cast<std::size_t>(x / scale)];
      check(EGifPutLine(gif_, line.data(), static_cast<int>(line.size())));
    }
    shown_rgb_ = rgb;
    ++frames;
  }

  std::string path_;
  fileio::Output out_;
  std::uint64_t from_;
  const FrameShape& shape_;
  GifFileType* gif_ = nullptr;
  std::exception_ptr failure_;
  std::size_t written_ = 0;
  sim::Frame latest_;  // the screen as it stands, not yet sampled
  std::uint64_t latest_at_ = 0;
  bool have_latest_ = false;
  std::optional<sim::Frame> pending_;  // the kept frame whose delay is not yet known
  std::int64_t pending_time_ = 0;
  std::vector<std::uint8_t> pending_rgb_, shown_rgb_;
};

}  // namespace

std::unique_ptr<Writer> webp_writer(const std::string& path, std::uint64_t from,
                                    const FrameShape& shape) {
  return std::make_unique<WebpWriter>(path, from, shape);
}

std::unique_ptr<Writer> gif_writer(const std::string& path, std::uint64_t from,
                                   const FrameShape& shape) {
  return std::make_unique<GifWriter>(path, from, shape);
}

}  // namespace vgazine::tools
