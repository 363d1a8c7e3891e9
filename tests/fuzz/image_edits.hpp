// Fuzz inputs that change a content image: a list of edits, each aimed at one block of the
// layout (or anywhere), so that short inputs reach every rule and every working area.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "content/layout.hpp"

namespace vgazine::fuzz {

// Applies edits read from `in` until it runs out: set a byte, fill a run, copy a run from
// elsewhere in the image, or lay raw bytes of the input into the image.
inline void apply_edits(FuzzedDataProvider& in, std::span<std::uint8_t> image) {
  while (in.remaining_bytes() > 0) {
    const auto where = in.ConsumeIntegralInRange<std::size_t>(0, content::kBlocks.size());
    const std::size_t from =
        where == content::kBlocks.size() ? 0 : content::kBlocks[where].offset();
    const std::size_t size =
        where == content::kBlocks.size() ? image.size() : content::kBlocks[where].size;
    const std::size_t at = from + in.ConsumeIntegralInRange<std::size_t>(0, size - 1);
    const std::size_t room = image.size() - at;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        image[at] = in.ConsumeIntegral<std::uint8_t>();
        break;
      case 1: {
        const auto n = std::min<std::size_t>(room, in.ConsumeIntegralInRange<std::size_t>(1, 4096));
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), n,
                    in.ConsumeIntegral<std::uint8_t>());
        break;
      }
      case 2: {
        const auto src = in.ConsumeIntegralInRange<std::size_t>(0, image.size() - 1);
        const auto n =
            std::min({room, image.size() - src, in.ConsumeIntegralInRange<std::size_t>(1, 4096)});
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(src), n,
                    image.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
      default: {
        const auto bytes =
            in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 256));
        std::copy_n(bytes.begin(), std::min(room, bytes.size()),
                    image.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
    }
  }
}

}  // namespace vgazine::fuzz
