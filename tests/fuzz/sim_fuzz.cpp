// The reader under the simulator on an image of the right size and a key stream, both from the
// input, bounded in retraces. Besides staying inside its buffers, the reader keeps its state in
// range at every retrace, and on Esc in the menu leaves with return code 0 and the interrupt
// mask it found.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <vector>

#include "content/embedded_issue.hpp"
#include "content/text_format.hpp"
#include "frontends/sim/simulator.hpp"
#include "tests/fuzz/image_edits.hpp"

namespace {
using namespace vgazine;

constexpr std::uint64_t kMaxRetraces = 20'000;
constexpr std::array<std::uint8_t, 10> kKeys{0x01, 0x39, 0x48, 0x50, 0x81,
                                             0xB9, 0xC8, 0xD0, 0xE0, 0x9C};

content::Image base_image(int kind) {
  if (kind == 0) return content::Image(content::embedded_issue());
  content::Image image;
  if (kind == 2) {
    std::uint32_t x = 2463534242u;
    for (auto& b : image.bytes()) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x);
    }
  }
  return image;
}

unsigned word_at(const content::Image& image, std::size_t offset) {
  return image.bytes()[offset] | (image.bytes()[offset + 1] << 8u);
}

// menu_scroll, menu_selection and text_pos where the menu and the viewer can move them.
bool state_in_range(const content::Image& image) {
  const unsigned scroll = word_at(image, content::field::menu_scroll);
  const unsigned selection = image.bytes()[content::field::menu_selection];
  const unsigned pos = word_at(image, content::field::text_pos);
  return scroll % 80 == 0 && scroll <= 16'640 && selection % 4 == 0 && selection <= 104 &&
         pos >= content::kTopOfText && pos <= content::field::text_area_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto flags = in.ConsumeIntegral<std::uint8_t>();
  content::Image image = base_image(flags % 3);
  sim::Options options;
  options.pic_mask = in.ConsumeIntegral<std::uint8_t>();
  std::uint64_t at = 0;
  const auto events = in.ConsumeIntegralInRange<int>(0, 48);
  for (int i = 0; i < events; ++i) {
    at += in.ConsumeIntegralInRange<std::uint64_t>(0, 400);
    const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size());
    const std::uint8_t key = pick < kKeys.size() ? kKeys[pick] : in.ConsumeIntegral<std::uint8_t>();
    options.script.push_back({at, {key}});
  }
  fuzz::apply_edits(in, image.bytes());
  // Most runs start from the layout's initial state; the others from whatever the edits left.
  if ((flags & 8) == 0) {
    image.menu_scroll() = 0;
    image.menu_selection() = 0;
    image.text_pos() = content::kTopOfText;
  }
  const bool check_state = state_in_range(image);
  options.max_retraces = std::min(kMaxRetraces, at + 200);
  options.on_retrace = [check_state](const hw::Pc&, const content::Image& now) {
    if (check_state && !state_in_range(now)) __builtin_trap();
  };
  const sim::Result r = sim::simulate(image, options);
  if (r.end == sim::End::exited &&
      (r.return_code != 0 || r.pic_mask != options.pic_mask || r.mode != hw::kModeText)) {
    __builtin_trap();
  }
  return 0;
}
