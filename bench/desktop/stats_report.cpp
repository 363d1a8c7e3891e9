// The figures of a desktop reader's --stats log (see frontends/desktop/stats.hpp): retrace
// pacing, key-to-frame latency and the time from the process's start to the first presented frame.
// Run by bench.sh.
// Usage: vgazine-stats-report STATS_FILE [--launched SECONDS]
//   SECONDS: the reader process's start (its exec) on the realtime clock (bash's $EPOCHREALTIME).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// 800 dot clocks a line times 449 lines at 25.175 MHz is 359,200 / 25,175,000 s, about 14.268 ms
// or 70.09 retraces a second. Pacing, lateness and the latency target are all measured against it.
constexpr double kPeriod = 800.0 * 449.0 / 25.175e6;  // s: one retrace of mode 13h

struct Row {
  std::uint64_t n = 0;
  double begin = 0;
  // Empty when the log has "-" here: the retrace passed without its frame being presented.
  std::optional<double> presented;
  std::string hash;
  std::vector<std::pair<unsigned, double>> keys;  // byte, time latched
};

struct Log {
  // Added to a row's time it gives a moment on the monotonic clock. It stays empty when no header
  // line gives a number after " since ", and only the exec figure needs it.
  std::optional<double> origin;  // s on the monotonic clock
  std::vector<std::string> renderer;
  std::vector<Row> rows;
};

// Takes the string only if all of it is a number: "12.5" gives 12.5, "12.5x" gives nothing. The
// empty string needs its own test, because strtod stops at its terminator just as it does after a
// full number.
std::optional<double> parse_double(const std::string& s) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0') return std::nullopt;
  return v;
}

// Leading and trailing blanks off.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // A string of blanks alone ends here; substr would throw on npos.
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Appends the file's rows to `log` in file order. It returns false, with the message already
// written, when the file cannot be opened or a line is malformed, and `log` may then be partly
// filled.
bool read_log(const char* path, Log& log) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "error: " << path << ": cannot read\n";
    return false;
  }
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.starts_with("# n ")) {
      // " since " is seven characters, so the rest starts at the number, and reading one word
      // drops whatever follows it.
      const auto at = line.find(" since ");
      if (at != std::string::npos) {
        std::istringstream rest(line.substr(at + 7));
        std::string word;
        rest >> word;
        log.origin = parse_double(word);
      }
    }
    // The header line handled above also ends here, so no line starting with "#" becomes a row. A
    // line containing "renderer" is long enough for substr(2), which drops the "# ".
    if (line.starts_with("#")) {
      if (line.find("renderer") != std::string::npos) log.renderer.push_back(trim(line.substr(2)));
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> p;
    for (std::string f; fields >> f;) p.push_back(f);
    // Blank lines and lines of fewer than four fields are passed over without an error; from four
    // fields on, a bad field refuses the file.
    if (p.size() < 4) continue;
    Row row;
    char* end = nullptr;
    row.n = std::strtoull(p[0].c_str(), &end, 10);
    bool ok = *end == '\0';
    const auto begin = parse_double(p[1]);
    ok = ok && begin;
    if (begin) row.begin = *begin;
    if (p[2] != "-") {
      row.presented = parse_double(p[2]);
      ok = ok && row.presented;
    }
    row.hash = p[3];
    for (std::size_t i = 4; i < p.size(); ++i) {
      const auto at = p[i].find('@');
      const auto t = at == std::string::npos ? std::nullopt : parse_double(p[i].substr(at + 1));
      if (!t) {
        ok = false;
        break;
      }
      const unsigned long byte = std::strtoul(p[i].substr(0, at).c_str(), &end, 16);
      ok = ok && *end == '\0' && at > 0;
      row.keys.emplace_back(static_cast<unsigned>(byte), *t);
    }
    // One bad field stops the whole report, so that no figure is computed from part of a log.
    if (!ok) {
      std::cerr << "error: " << path << ":" << line_no << ": not a retrace line\n";
      return false;
    }
    log.rows.push_back(std::move(row));
  }
  return true;
}

// The value at fraction q of the sorted values, as the nearest rank below.
double percentile(std::vector<double> v, double q) {
  // The vector is taken by value, so sorting leaves the caller's order alone.
  std::sort(v.begin(), v.end());
  // With q = 0.99, 250 values give 247.5, so index 247; 50 values give 49.5, so index 49, the
  // largest. The min below keeps q = 1 inside the vector. `v` must not be empty.
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size()));
  return v[std::min(v.size() - 1, i)];
}

// For an even count, the mean of the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3. `v` must
// not be empty, since h - 1 would wrap.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double mean(const std::vector<double>& v) {
  // The 0.0 makes the sum a double; an integer 0 would cut off the fraction at each step.
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The largest value; a NaN first stays, later NaNs are passed over.
double max_of(const std::vector<double>& v) {
  double m = v.front();
  for (double x : v)
    if (x > m) m = x;
  return m;
}

// The realtime clock's lead over the monotonic clock, now.
double realtime_minus_monotonic() {
  // The clocks are read one after the other, so the result is off by the time between the two
  // reads. A realtime clock set between the launch and this call shifts the result by as much.
  const auto rt = std::chrono::system_clock::now().time_since_epoch();
  const auto mono = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(rt).count() - std::chrono::duration<double>(mono).count();
}

// Exit status 2 means bad arguments; main returns 1 for a log it cannot use.
int usage() {
  std::cerr << "usage: vgazine-stats-report STATS_FILE [--launched SECONDS]\n"
               "  SECONDS: the reader's exec on the realtime clock (bash's $EPOCHREALTIME)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  std::optional<double> launched;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // "--launched" as the last argument has no value, fails this test and the next, and ends in
    // usage, as does a second file name.
    if (a == "--launched" && i + 1 < argc) {
      launched = parse_double(argv[++i]);
      if (!launched) return usage();
    } else if (!path && !a.starts_with("-")) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (!path) return usage();

  Log log;
  if (!read_log(path, log)) return 1;
  for (const auto& r : log.renderer) std::printf("%s\n", r.c_str());
  const auto& rows = log.rows;
  // A period needs two retraces. This also keeps `period_dev` and `late` from being empty, which
  // percentile, median and max_of rely on.
  if (rows.size() < 2) {
    std::cerr << "error: " << path << ": fewer than two retraces logged\n";
    return 1;
  }

  std::size_t presented = 0;
  std::vector<double> present_lag;
  for (const auto& r : rows) {
    if (!r.presented) continue;
    ++presented;
    present_lag.push_back(*r.presented - r.begin);
  }

  // Pacing: retrace n should begin at t0 + n * kPeriod.
  std::vector<double> period_dev;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Dividing by the step in n evens out a gap in the log: from retrace 10 to 12 in 28.6 ms is a
    // period of 14.3 ms. The numbers must rise from row to row, as the difference is unsigned and
    // is the divisor.
    const double period =
        (rows[i].begin - rows[i - 1].begin) / static_cast<double>(rows[i].n - rows[i - 1].n);
    period_dev.push_back(std::abs(period - kPeriod));
  }
  // Taken from the first to the last retrace, so jitter in between cancels out and the clock's
  // drift remains.
  const double mean_period = (rows.back().begin - rows.front().begin) /
                             static_cast<double>(rows.back().n - rows.front().n);
  // The earliest start that any retrace implies, so no lateness is negative and the best retrace
  // has 0. If retraces 0 and 1 begin 0.3 ms and 0.1 ms behind an ideal grid, t0 follows retrace 1
  // and their lateness is 0.2 ms and 0.
  double t0 = std::numeric_limits<double>::infinity();
  for (const auto& r : rows) t0 = std::min(t0, r.begin - static_cast<double>(r.n) * kPeriod);
  std::vector<double> late;
  for (const auto& r : rows) late.push_back(r.begin - (t0 + static_cast<double>(r.n) * kPeriod));

  // Latency: each Down press (in the article held, in the menu one at a time) from its latching
  // to the first retrace presented after it, and to the first presented frame after it that
  // differs from the frame before it.
  std::vector<double> latency_next, latency_change;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const auto& [byte, t] : rows[i].keys) {
      if (byte != 0x50) continue;
      latency_next.push_back(rows[i].presented ? *rows[i].presented - t
                                               : std::numeric_limits<double>::quiet_NaN());
      // The search starts at the press's own row and compares with the row before the press, not
      // with each row's neighbour. Changed frames that were not presented are passed over. A press
      // with no later change adds nothing, so this list can be shorter than `latency_next`. In the
      // first row there is no earlier frame, and the first presented one counts.
      for (std::size_t j = i; j < rows.size(); ++j) {
        if ((i == 0 || rows[j].hash != rows[i - 1].hash) && rows[j].presented) {
          latency_change.push_back(*rows[j].presented - t);
          break;
        }
      }
    }
  }

  std::printf("retraces logged: %zu, presented %zu, passed unseen %zu\n", rows.size(), presented,
              rows.size() - presented);
  std::printf(
      "retrace period: mean %.5f ms, nominal %.5f ms, off by %+.4f %%   (target within 0.05 %%)\n",
      mean_period * 1e3, kPeriod * 1e3, 100 * (mean_period - kPeriod) / kPeriod);
  std::printf("period deviation: p99 %.3f ms, max %.3f ms   (target p99 < 1 ms)\n",
              percentile(period_dev, 0.99) * 1e3, max_of(period_dev) * 1e3);
  std::printf("retrace start after its deadline: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              median(late) * 1e3, percentile(late, 0.99) * 1e3, max_of(late) * 1e3);
  if (present_lag.empty())
    std::printf("retrace start to frame presented: no frame presented\n");
  else
    std::printf("retrace start to frame presented: median %.3f ms, p99 %.3f ms\n",
                median(present_lag) * 1e3, percentile(present_lag, 0.99) * 1e3);
  if (latency_next.empty())
    std::printf("key latched to the next retrace presented: no Down presses logged\n");
  else
    std::printf(
        "key latched to the next retrace presented (%zu presses): mean %.2f ms, max %.2f ms   "
        "(target < %.2f ms)\n",
        latency_next.size(), mean(latency_next) * 1e3, max_of(latency_next) * 1e3, kPeriod * 1e3);
  if (latency_change.empty())
    std::printf("key latched to the first changed frame presented: no changed frame\n");
  else
    std::printf(
        "key latched to the first changed frame presented: mean %.2f ms, max %.2f ms  (the program "
        "waits one retrace before its first redraw; the reader shows a retrace's frame once the "
        "program has drawn after it, as a VGA shows what is written in the blanking interval, so a "
        "key is shown at the next retrace)\n",
        mean(latency_change) * 1e3, max_of(latency_change) * 1e3);
  if (launched) {
    const Row* first = nullptr;
    for (const auto& r : rows) {
      if (r.presented) {
        first = &r;
        break;
      }
    }
    // Both ends are put on the monotonic clock: origin plus presented, and launched less the
    // realtime clock's lead. With origin 1000.02, presented 0.08, launched 5000.00 and a lead of
    // 4000, that is 1000.10 - 1000.00, or 100 ms, of which 80 ms are the program's own.
    if (!log.origin)
      std::printf("exec to first presented frame: no origin in the log\n");
    else if (!first)
      std::printf("exec to first presented frame: no frame presented\n");
    else
      std::printf(
          "exec to first presented frame: %.1f ms   (target < 150 ms; from the program's own "
          "start, after the libraries are loaded: %.1f ms)\n",
          (*log.origin + *first->presented - (*launched - realtime_minus_monotonic())) * 1e3,
          *first->presented * 1e3);
  }
  return 0;
}
