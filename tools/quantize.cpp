// Palettes and remapping through libimagequant.
#include "tools/quantize.hpp"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "pixels/levels.hpp"

namespace vgazine::tools {
namespace {

std::uint8_t level_of(std::uint8_t v8) {
  return static_cast<std::uint8_t>((v8 * 63 + 127) / 255);
}

}  // namespace

// The 8-bit colour that the colour table shows for `c`'s nearest levels.
Colour on_grid(Colour c) {
  for (auto& v : c) v = pixels::widen_level(level_of(v));
  return c;
}

namespace {

struct LiqDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
template <class T>
using Liq = std::unique_ptr<T, LiqDeleter>;

void liq_check(liq_error e, const char* what) {
  if (e != LIQ_OK) throw std::runtime_error(std::string("libimagequant: ") + what + " failed");
}

// libimagequant quantizes with OpenMP; on the at most 64,000 pixels of a picture here its
// threads spin far longer than they work (3 s of CPU for 0.2 s), so it runs on one.
void one_thread() {
  omp_set_num_threads(1);
}

}  // namespace

// The indices of `rgba` (width x height) in `palette`, chosen by libimagequant's remapping
// (with dithering or not). The palette goes in as fixed colours, so it comes out unchanged.
std::vector<std::uint8_t> remap(const std::vector<std::uint8_t>& rgba, int width, int height,
                                const std::vector<Colour>& palette, bool dither) {
  // A picture of one colour: libimagequant wants two at least, and there is nothing to choose.
  if (palette.size() == 1) return std::vector<std::uint8_t>(std::size_t(width) * height, 0);
  one_thread();
  Liq<liq_attr> attr(liq_attr_create());
  liq_check(liq_set_max_colors(attr.get(), static_cast<int>(palette.size())), "max colours");
  Liq<liq_image> image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
  if (!image) throw std::runtime_error("libimagequant: cannot take the picture");
  for (const auto& c : palette)
    liq_check(liq_image_add_fixed_color(image.get(), {c[0], c[1], c[2], 255}), "fixed colour");
  liq_result* raw = nullptr;
  liq_check(liq_image_quantize(image.get(), attr.get(), &raw), "remapping");
  Liq<liq_result> result(raw);
  liq_check(liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f), "dithering");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
  liq_check(liq_write_remapped_image(result.get(), image.get(), out.data(), out.size()),
            "remapping");
  // The result's palette holds the fixed colours in an order of its own.
  const liq_palette* got = liq_get_palette(result.get());
  std::array<std::uint8_t, 256> slot{};
  for (unsigned i = 0; i < got->count; ++i) {
    const liq_color c = got->entries[i];
    const auto at = std::find(palette.begin(), palette.end(), Colour{c.r, c.g, c.b});
    if (at == palette.end()) throw std::runtime_error("libimagequant changed a fixed colour");
    slot[i] = static_cast<std::uint8_t>(at - palette.begin());
  }
  for (auto& p : out) p = slot[p];
  return out;
}

// Up to `count` colours for `rgba`, on the colour table's grid; `fixed` among them. Pixels of
// `importance` 0 have no say.
std::vector<Colour> choose_colours(const std::vector<std::uint8_t>& rgba, int width, int height,
                                   int count, const std::vector<Colour>& fixed,
                                   std::vector<std::uint8_t>* importance) {
  one_thread();
  Liq<liq_attr> attr(liq_attr_create());
  liq_check(liq_set_max_colors(attr.get(), count), "max colours");
  liq_check(liq_set_min_posterization(attr.get(), 2), "posterization");  // 6-bit levels
  liq_check(liq_set_speed(attr.get(), 3), "speed");
  Liq<liq_image> image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
  if (!image) throw std::runtime_error("libimagequant: cannot take the picture");
  if (importance) {
    liq_check(liq_image_set_importance_map(image.get(), importance->data(), importance->size(),
                                           LIQ_COPY_PIXELS),
              "importance map");
  }
  for (const auto& c : fixed)
    liq_check(liq_image_add_fixed_color(image.get(), {c[0], c[1], c[2], 255}), "fixed colour");
  liq_result* raw = nullptr;
  liq_check(liq_image_quantize(image.get(), attr.get(), &raw), "quantization");
  Liq<liq_result> result(raw);
  const liq_palette* got = liq_get_palette(result.get());
  std::vector<Colour> colours;
  for (unsigned i = 0; i < got->count; ++i) {
    const auto c = on_grid({got->entries[i].r, got->entries[i].g, got->entries[i].b});
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  for (const auto& c : fixed) {
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  return colours;
}

}  // namespace vgazine::tools
