// The magazine issue built into the programs: its content image, generated from issue/ at
// build time.
#pragma once

#include <cstdint>
#include <span>

namespace vgazine::content {

std::span<const std::uint8_t> embedded_issue();

}  // namespace vgazine::content
