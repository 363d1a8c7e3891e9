// A PNG padded with ancillary chunks, for the decoder's bounds: the tests and the benchmarks.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vgazine::testing {

// `png` with zTXt chunks after its header, each inflating to `inflated` bytes, as many as keep
// the file within `file_bound` bytes (a picture file's bound): the costliest legal title.png.
inline std::vector<std::uint8_t> with_ztxt_chunks(const std::vector<std::uint8_t>& png,
                                                  std::size_t inflated, std::size_t file_bound) {
  const std::vector<std::uint8_t> zeros(inflated, 0);
  std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(inflated)));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &packed_size, zeros.data(), static_cast<uLong>(zeros.size()), 9);
  packed.resize(packed_size);
  // Laid out in a vector of its final size, not grown by push_back: GCC 12 at -O2 warns of a
  // write past the end in that growth (-Wstringop-overflow) that cannot happen.
  const std::string head = std::string("zTXtComment") + '\0' + '\0';  // keyword, deflate
  std::vector<std::uint8_t> chunk(4 + head.size() + packed.size() + 4);
  const auto put32 = [](std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put32(chunk.data(), static_cast<std::uint32_t>(head.size() - 4 + packed.size()));
  std::copy(head.begin(), head.end(), chunk.begin() + 4);
  std::copy(packed.begin(), packed.end(),
            chunk.begin() + 4 + static_cast<std::ptrdiff_t>(head.size()));
  put32(
      chunk.data() + chunk.size() - 4,
      static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 8))));
  std::vector<std::uint8_t> out(png.begin(), png.begin() + 33);  // signature and IHDR
  while (out.size() + chunk.size() + (png.size() - 33) <= file_bound)
    out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

}  // namespace vgazine::testing
