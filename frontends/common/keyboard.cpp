// The keyboard port's byte and the bytes that wait to follow it.
#include "frontends/common/keyboard.hpp"

namespace vgazine::frontend {

// Bytes queue here and become the latest one at a time: arrive() and begin_wait() drain what may
// pass, while read() releases one more after a full run.
void KeyboardPort::arrive(std::span<const std::uint8_t> bytes) {
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  while (!queue_.empty() && (waiting_ || !holding())) hand_over();
}

std::uint8_t KeyboardPort::read() {
  if (had_run() && !queue_.empty()) hand_over();
  ++reads_;
  return latest_;
}

void KeyboardPort::begin_wait() {
  waiting_ = true;
  fresh_ = false;
  while (!queue_.empty()) hand_over();
}

void KeyboardPort::end_wait() {
  waiting_ = false;
  reads_ = 0;
}

void KeyboardPort::hand_over() {
  latest_ = queue_.front();
  queue_.pop_front();
  // fresh_ stays false for bytes passed during a wait, so the first arrival after it isn't held
  // back.
  if (!waiting_) {
    fresh_ = true;
    reads_ = 0;
  }
  if (on_latest_) on_latest_(latest_);
}

}  // namespace vgazine::frontend
