// The --stats log: one line per retrace, "n t_begin t_presented hash [BB@t ...]", times in
// seconds since the start with microsecond digits, the hash in hex, then each key byte latched
// since the previous line with the time it was latched (one the program got in the middle of a
// pass goes on the line after: key_after_pass). A retrace that passed unseen while the
// machine was busy has "-" for t_presented. Lines beginning with '#' say something else (see lost
// and rest).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vgazine::fileio {
class Output;
}

namespace vgazine::desktop {

class StatsLog {
 public:
  // The text of one line, without the newline.
  static std::string format(std::uint64_t n, double t_begin, std::optional<double> t_presented,
                            std::uint64_t hash,
                            const std::vector<std::pair<std::uint8_t, double>>& keys);

  // Writes each line to `file` as it comes (a live fileio::Output, not owned); null: logs
  // nothing. A line that cannot be written throws std::runtime_error naming the file.
  explicit StatsLog(fileio::Output* file);
  bool enabled() const { return file_ != nullptr; }
  // Key bytes wait for the next retrace line.
  bool has_keys() const { return !keys_.empty(); }
  void key(std::uint8_t byte, double t);
  // A byte the program got while it ran, between two reads of one pass: the simulator, whose
  // program takes no time, can only give it after that pass, so it goes on the line after next
  // (the retrace after the one the pass follows).
  void key_after_pass(std::uint8_t byte, double t);
  // "# lost TOTAL": from the next retrace line on, the program has lost TOTAL retraces to the
  // clock (a simulator counts retrace n of the log as n - TOTAL).
  void lost(std::uint64_t total);
  // "# rest N": the program has come to rest on the frame of retrace N (the last line's) and
  // polls; nothing on screen changes until the next key. Said once each time it comes to rest.
  void rest(std::uint64_t n);
  void retrace(std::uint64_t n, double t_begin, std::optional<double> t_presented,
               std::uint64_t hash);

 private:
  fileio::Output* file_;
  std::vector<std::pair<std::uint8_t, double>> keys_;
  std::vector<std::pair<std::uint8_t, double>> later_keys_;
};

// --save-keys: the session as a key script that replays it frame for frame in the simulator. The
// bytes latched before retrace n's line reached the port between retraces n - 1 and n, as the
// program counts them (less the retraces it lost to the clock): the script gives them at
// n - 1 - lost, which the simulator delivers at n - 0.5, one at a time as the port handed them
// over.
class KeyScriptLog {
 public:
  static constexpr const char* kHeader =
      "# vgazine key script: retrace, then the scan codes (hex) that reached the keyboard port\n";
  // As StatsLog's: each line to `file` as it comes; null: logs nothing.
  explicit KeyScriptLog(fileio::Output* file);
  void key(std::uint8_t byte);
  // As StatsLog's: a byte the program got in the middle of a pass goes with the next line.
  void key_after_pass(std::uint8_t byte);
  void lost(std::uint64_t total) { lost_ = total; }
  void retrace(std::uint64_t n);

 private:
  fileio::Output* file_;
  std::uint64_t lost_ = 0;
  std::vector<std::uint8_t> keys_, later_keys_;
};

}  // namespace vgazine::desktop
