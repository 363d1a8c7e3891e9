// Key scripts: lines "R B1 [B2 ...]" deliver the bytes B1, B2, ... (hex) to the keyboard
// controller at retrace R + 0.5; '#' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vgazine::frontend {

struct KeyEvent {
  std::uint64_t retrace = 0;
  std::vector<std::uint8_t> bytes;
};

struct ScriptError {
  int line = 0;
  int column = 0;
  std::string message;
  std::string describe() const;  // "line L, column C: message"
};

struct ParsedScript {
  std::vector<KeyEvent> events;
  std::optional<ScriptError> error;
};

ParsedScript parse_key_script(const std::string& text);

}  // namespace vgazine::frontend
