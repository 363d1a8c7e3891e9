// The --stats log.
#include "frontends/desktop/stats.hpp"

#include <cinttypes>
#include <cstdio>

#include "fileio/output.hpp"

namespace vgazine::desktop {

std::string StatsLog::format(std::uint64_t n, double t_begin, std::optional<double> t_presented,
                             std::uint64_t hash,
                             const std::vector<std::pair<std::uint8_t, double>>& keys) {
  char buf[96];
  std::string line;
  std::snprintf(buf, sizeof buf, "%" PRIu64 " %.6f ", n, t_begin);
  line += buf;
  if (t_presented) {
    std::snprintf(buf, sizeof buf, "%.6f", *t_presented);
    line += buf;
  } else {
    line += "-";
  }
  std::snprintf(buf, sizeof buf, " %016" PRIx64, hash);
  line += buf;
  for (const auto& [byte, t] : keys) {
    std::snprintf(buf, sizeof buf, " %02X@%.6f", byte, t);
    line += buf;
  }
  return line;
}

StatsLog::StatsLog(fileio::Output* file) : file_(file) {}

void StatsLog::key(std::uint8_t byte, double t) {
  // Without a file nothing is queued, because retrace() then returns before it empties the list.
  if (file_) keys_.emplace_back(byte, t);
}

void StatsLog::key_after_pass(std::uint8_t byte, double t) {
  if (file_) later_keys_.emplace_back(byte, t);
}

void StatsLog::lost(std::uint64_t total) {
  if (file_) file_->write("# lost " + std::to_string(total) + "\n");
}

void StatsLog::rest(std::uint64_t n) {
  if (file_) file_->write("# rest " + std::to_string(n) + "\n");
}

void StatsLog::retrace(std::uint64_t n, double t_begin, std::optional<double> t_presented,
                       std::uint64_t hash) {
  if (!file_) return;
  file_->write(format(n, t_begin, t_presented, hash, keys_) + "\n");
  // Held-back bytes become the start of the next line, ahead of those key() adds later, so arrival
  // order is kept. The clear() is needed because a moved-from vector's contents are unspecified.
  keys_ = std::move(later_keys_);
  later_keys_.clear();
}

KeyScriptLog::KeyScriptLog(fileio::Output* file) : file_(file) {}

void KeyScriptLog::key(std::uint8_t byte) {
  if (file_) keys_.push_back(byte);
}

void KeyScriptLog::key_after_pass(std::uint8_t byte) {
  if (file_) later_keys_.push_back(byte);
}

void KeyScriptLog::retrace(std::uint64_t n) {
  if (!file_) return;
  // A retrace without keys writes no line, but the held-back bytes must still move up, or they
  // would come out a retrace late.
  if (keys_.empty()) {
    keys_ = std::move(later_keys_);
    later_keys_.clear();
    return;
  }
  // The program's count; a byte before its first retrace comes at the script's retrace 0.
  const std::uint64_t seen = n > lost_ ? n - lost_ : 1;
  // With n = 10 and 2 lost, seen is 8 and the line starts with 7. When n is not above the lost
  // count, seen is 1 and the line starts with 0, so the unsigned subtraction cannot wrap.
  std::string line = std::to_string(seen - 1);
  // Exactly a space, two hex digits and the terminating null.
  char buf[4];
  for (const auto b : keys_) {
    std::snprintf(buf, sizeof buf, " %02X", b);
    line += buf;
  }
  line += "\n";
  file_->write(line);
  keys_ = std::move(later_keys_);
  later_keys_.clear();
}

}  // namespace vgazine::desktop
