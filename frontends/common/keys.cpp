// The PC keyboard's scan codes, and the keys held down.
#include "frontends/common/keys.hpp"

#include <algorithm>
#include <initializer_list>

namespace vgazine::frontend {
namespace {

// Turns presses and releases of table keys into the bytes a keyboard would send. scan_bytes()
// builds one key's sequence from its table entry, and HeldKeys uses it to emit a make code once
// per press and a break code only for a key it has recorded as down. A PcKey is used unchecked as
// an index into the table, so it must come from there.
ScanBytes bytes_of(std::initializer_list<std::uint8_t> list) {
  ScanBytes s;
  for (std::uint8_t b : list) s.bytes[s.size++] = b;
  return s;
}

const keys::Key& entry(PcKey key) {
  return keys::kKeys[static_cast<std::size_t>(key)];
}

void append(std::vector<std::uint8_t>& out, const ScanBytes& s) {
  out.insert(out.end(), s.span().begin(), s.span().end());
}

}  // namespace

std::string_view key_code(PcKey key) {
  return entry(key).code;
}

ScanBytes scan_bytes(PcKey key, bool pressed) {
  const keys::Key& k = entry(key);
  // Bit 7 marks a release: Enter's 0x1C becomes 0x9C.
  const std::uint8_t byte = pressed ? k.make : static_cast<std::uint8_t>(k.make | 0x80);
  switch (k.kind) {
    case keys::Kind::plain:
      return bytes_of({byte});
    case keys::Kind::extended:
      return bytes_of({0xE0, byte});
    case keys::Kind::print_screen:
      // The release undoes the press in reverse: 0x37 goes first as 0xB7, then 0x2A as 0xAA.
      return pressed ? bytes_of({0xE0, 0x2A, 0xE0, 0x37}) : bytes_of({0xE0, 0xB7, 0xE0, 0xAA});
    case keys::Kind::pause:
      return pressed ? bytes_of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : ScanBytes{};
  }
  return {};
}

std::vector<std::string_view> key_codes() {
  std::vector<std::string_view> codes;
  for (const keys::Key& k : keys::kKeys) codes.push_back(k.code);
  return codes;
}

std::vector<std::uint8_t> HeldKeys::key(PcKey key, bool pressed, bool repeat) {
  std::vector<std::uint8_t> out;
  if (repeat) return out;
  const auto held = std::find(held_.begin(), held_.end(), key);
  if (pressed) {
    if (held != held_.end()) return out;
    const ScanBytes make = scan_bytes(key, true);
    if (make.size == 0) return out;
    append(out, make);
    held_.push_back(key);
  } else if (held != held_.end()) {
    // Pause has no release bytes but must still leave held_, or its next press would be dropped as
    // a duplicate.
    held_.erase(held);
    append(out, scan_bytes(key, false));
  }
  return out;
}

bool HeldKeys::held(PcKey key) const {
  return std::find(held_.begin(), held_.end(), key) != held_.end();
}

std::vector<std::uint8_t> HeldKeys::release_all() {
  std::vector<std::uint8_t> out;
  for (const PcKey key : held_) append(out, scan_bytes(key, false));
  held_.clear();
  return out;
}

}  // namespace vgazine::frontend
