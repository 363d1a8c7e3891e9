# cmake -DBIN=vgazine.bin -DMAP=vgazine.map -DOUT=program.cpp -P embed.cmake
# Writes the program block as a C++ array, with the code's length from nasm's symbol map.
file(READ ${BIN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(READ ${MAP} map)
string(REGEX MATCH "([0-9A-Fa-f]+) +([0-9A-Fa-f]+) +program_end" found "${map}")
if(NOT found)
  message(FATAL_ERROR "${MAP}: no program_end")
endif()
math(EXPR size "0x${CMAKE_MATCH_2}")
file(WRITE ${OUT} "// Generated from dos/vgazine.asm by dos/embed.cmake.
#include \"dos/program.hpp\"

namespace vgazine::dos {
namespace {
constexpr std::uint8_t kBlock[${bytes}] = {${body}};
}  // namespace
std::span<const std::uint8_t> program_block() { return kBlock; }
std::size_t program_size() { return ${size}; }
}  // namespace vgazine::dos
")
