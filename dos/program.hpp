// The reader's program for the PC, as nasm assembled it from dos/vgazine.asm at build time: the
// bytes of the program block (code, then zeros up to 2,032 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vgazine::dos {

std::span<const std::uint8_t> program_block();
// The code's own length, from the assembler's listing of the label program_end.
std::size_t program_size();

}  // namespace vgazine::dos
