// Pacing by the page's clock, the keyboard port, frames for the canvas.
#include "frontends/web/web_frontend.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontends/web/article.hpp"
#include "pixels/levels.hpp"

namespace vgazine::web {
namespace {

// One retrace period: 800 x 449 pixel clocks at 25.175 MHz, in milliseconds.
constexpr double kPeriodMs = 800.0 * 449.0 / 25'175.0;
constexpr std::uint8_t kPowerOnKeyboardByte = 0x9C;
// After this many keyboard reads with no retrace wait, the program is polling at rest.
constexpr int kIdleReads = 1'000;
constexpr double kForever = std::numeric_limits<double>::infinity();

std::uint64_t frame_hash(std::span<const std::uint8_t> vram, std::span<const std::uint8_t> dac) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : vram) h = (h ^ b) * 0x100000001B3ull;
  for (std::uint8_t b : dac) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

}  // namespace

WebFrontend::WebFrontend(Page& page, content::Image& image, std::vector<sim::KeyEvent> start_keys)
    : page_(page),
      image_(image),
      start_keys_(std::move(start_keys)),
      latest_(kPowerOnKeyboardByte) {}

double WebFrontend::deadline(std::uint64_t n) const {
  return origin_ms_ + static_cast<double>(n) * kPeriodMs;
}

std::uint64_t WebFrontend::retraces_begun(double t) const {
  if (t <= origin_ms_) return 0;
  auto n = static_cast<std::uint64_t>(std::floor((t - origin_ms_) / kPeriodMs));
  if (deadline(n + 1) <= t) ++n;
  if (n > 0 && deadline(n) > t) --n;
  return n;
}

void WebFrontend::check_stopped() const {
  if (stopped_) throw RunStopped{};
}

void WebFrontend::advance_virtual(std::uint64_t to) {
  half_ = to;
  while (next_key_ < start_keys_.size() && start_keys_[next_key_].retrace * 2 + 1 <= half_) {
    for (std::uint8_t b : start_keys_[next_key_].bytes) latch(b, start_keys_[next_key_].retrace);
    ++next_key_;
  }
}

void WebFrontend::begin_real_time(const hw::Pc& pc) {
  virtual_ = false;
  seen_ = half_ / 2;
  origin_ms_ = page_.now_ms() - static_cast<double>(seen_) * kPeriodMs;
  page_.clock_started(origin_ms_);
  present(pc);
}

void WebFrontend::catch_up(double now) {
  const std::uint64_t n = retraces_begun(now);
  if (n <= seen_) return;
  // Retraces that passed while the page was busy or hidden are not made up for.
  seen_ = n;
  page_.retrace_began(n, now);
}

void WebFrontend::latch(std::uint8_t byte, std::uint64_t retrace) {
  latest_ = byte;
  page_.key_latched(retrace, byte);
}

void WebFrontend::wait_retrace(const hw::Pc& pc) {
  check_stopped();
  reads_ = 0;
  if (virtual_) {
    advance_virtual((half_ / 2 + 1) * 2);
    return;
  }
  // What the program drew since the last retrace is the picture of the next refresh.
  present(pc);
  const std::uint64_t target = retraces_begun(page_.now_ms()) + 1;
  for (double now = page_.now_ms(); now < deadline(target); now = page_.now_ms()) {
    page_.sleep_until(deadline(target));
    check_stopped();
  }
  catch_up(page_.now_ms());
  if (seen_ > target) {
    // The page woke late: the program saw one retrace where the clock counted several.
    lost_ += seen_ - target;
    page_.retraces_lost(lost_);
  }
  // Bytes that came during the move: the program did not read the port, so it sees the last.
  while (!queue_.empty()) {
    latch(queue_.front(), program_retrace() - 1);
    queue_.pop_front();
  }
}

std::uint8_t WebFrontend::read_keyboard_port(const hw::Pc& pc) {
  if (++reads_ <= kIdleReads) return latest_;
  check_stopped();
  reads_ = 0;
  if (virtual_) {
    if (next_key_ < start_keys_.size()) {
      advance_virtual(start_keys_[next_key_].retrace * 2 + 1);
      return latest_;
    }
    begin_real_time(pc);
  }
  // At rest. Bytes that came together are handed over one at a time, each after the program
  // has polled the one before. With none waiting, nothing the program can see changes until
  // a key comes (a retrace alone changes nothing for it): the page sleeps until then.
  while (queue_.empty()) {
    present(pc);
    tell_article();
    page_.sleep_until(kForever);
    check_stopped();
  }
  catch_up(page_.now_ms());
  if (!queue_.empty()) {
    latch(queue_.front(), program_retrace());
    queue_.pop_front();
  }
  return latest_;
}

void WebFrontend::note(const hw::Pc& pc, hw::Event event, unsigned value) {
  (void)pc;
  (void)value;
  // The menu loads the title palette at start and after each article; the viewer its own.
  if (event == hw::Event::palette) article_open_ = palette_loads_++ % 2 == 1;
}

void WebFrontend::tell_article() {
  const int article = selected_article(image_);
  if (article == told_article_ && article_open_ == told_open_) return;
  told_article_ = article;
  told_open_ = article_open_;
  page_.article_changed(article, article_open_);
}

void WebFrontend::present(const hw::Pc& pc) {
  if (have_frame_ && pc.frame_version() == frame_version_) return;
  frame_version_ = pc.frame_version();
  if (pc.mode() != hw::kModeVga) return;
  const auto vram = pc.vram();
  const auto dac = pc.dac();
  if (have_frame_ && std::memcmp(vram.data(), vram_.data(), vram.size()) == 0 &&
      std::memcmp(dac.data(), dac_.data(), dac.size()) == 0) {
    return;
  }
  have_frame_ = true;
  std::copy(vram.begin(), vram.end(), vram_.begin());
  std::copy(dac.begin(), dac.end(), dac_.begin());
  std::array<std::uint32_t, 256> colour{};
  for (std::size_t i = 0; i < 256; ++i) {
    colour[i] = 0xFF000000u |
                static_cast<std::uint32_t>(pixels::widen_level(dac[i * 3 + 2]) << 16) |
                static_cast<std::uint32_t>(pixels::widen_level(dac[i * 3 + 1]) << 8) |
                pixels::widen_level(dac[i * 3]);
  }
  // Both targets (x86-64, WebAssembly) are little-endian: a word is R, G, B, A in memory.
  for (std::size_t i = 0; i < vram.size(); ++i) std::memcpy(&rgba_[i * 4], &colour[vram[i]], 4);
  page_.show(rgba_);
  page_.frame_shown(program_retrace(), frame_hash(vram, dac));
}

bool WebFrontend::key(std::string_view code, bool pressed, bool repeat) {
  const auto bytes = held_.key(code, pressed, repeat);
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  return !bytes.empty();
}

bool WebFrontend::release_all() {
  const auto bytes = held_.release_all();
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  return !bytes.empty();
}

std::string WebFrontend::article_text() const {
  return web::article_text(image_);
}

void WebFrontend::wait_for_stop() {
  while (!stopped_) page_.sleep_until(kForever);
}

}  // namespace vgazine::web
