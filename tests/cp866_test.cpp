// Code page 866 through iconv: every code there and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/cp866.hpp"

namespace vgazine {
namespace {

// Fixed pairs come first because a round trip alone would also pass if both directions shared the
// same mistake.
TEST(Cp866, AgreesWithIconvBothWaysOnAllCodes) {
  struct Known {
    std::uint8_t code;
    const char* utf8;
  };
  for (const Known k :
       {Known{0x41, "A"}, Known{0x80, "А"}, Known{0xAF, "п"}, Known{0xB0, "░"}, Known{0xC5, "┼"},
        Known{0xDB, "█"}, Known{0xE0, "р"}, Known{0xF0, "Ё"}, Known{0xF1, "ё"}, Known{0xFC, "№"},
        Known{0xFE, "■"}, Known{0xFF, "\u00A0"}}) {
    EXPECT_EQ(tools::cp866_to_utf8({k.code}), k.utf8) << int(k.code);
  }
  // The counter is an int: a std::uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const auto utf8 = tools::cp866_to_utf8({static_cast<std::uint8_t>(code)});
    const auto back = tools::utf8_to_cp866(utf8);
    ASSERT_FALSE(back.bad_column) << code;
    EXPECT_EQ(back.bytes, std::vector<std::uint8_t>{static_cast<std::uint8_t>(code)}) << code;
  }
  // Code 0 becomes the visible symbol U+2400, not a NUL byte.
  EXPECT_EQ(tools::cp866_to_utf8({0}), "\u2400");
}

}  // namespace
}  // namespace vgazine
