#!/usr/bin/env bash
# Measures the desktop reader under Xvfb in two runs of the same session: Down tapped five times
# in the menu (each tap short enough for one step) and Space, to open article 5 (the longest:
# its end is minutes away), Down held there, Esc, ten single Down presses in the menu, Esc.
#   - a run with --stats: retrace pacing, key-to-frame latency, the time from the process's
#     start (its exec) to the first presented frame; its key log, replayed in the simulator,
#     must show article 5 opened;
#   - a run without --stats (whose log costs CPU of its own): CPU use at rest in the menu and
#     with Down held in article 5, 10 s each, peak RSS and the number of threads.
# Run on demand; not part of the tests. SDL_RENDER_DRIVER and other SDL settings pass through.
# Usage: bench/desktop/bench.sh [BUILD_DIR]   (default: build/release; needs xvfb, xdotool)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(cd "$here/../.." && pwd)/build/release}
[[ -d $build ]] || { echo "no $build: configure and build first"; exit 1; }
build=$(cd "$build" && pwd)
tool=$build/vgazine-tool
report=$build/bench/vgazine-stats-report
[[ -x $tool ]] || { echo "no $tool: build first (cmake --build $build)"; exit 1; }
[[ -x $report ]] || { echo "no $report: build with VGAZINE_BENCH=ON"; exit 1; }
for t in Xvfb xdotool timeout; do
  command -v "$t" >/dev/null || { echo "$t is missing (apt-get install xvfb xdotool)"; exit 1; }
done

phase=10  # s per measurement

fail() {
  echo "$*"
  exit 1
}
source "$here/../../tests/support/x11.sh"
x11_work bench  # removed at exit, with the reader and Xvfb ended first
trap 'exit 130' INT TERM
reader_pid=''

# The realtime clock in microseconds.
now_us() {
  local t=$EPOCHREALTIME
  echo $((10#${t/./}))
}

# CPU time of all the process's threads in ns (scheduler run time).
cpu_ns() {
  local total=0 f run _
  for f in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$f" 2>/dev/null || continue  # a thread that ended meanwhile
    total=$((total + run))
  done
  echo "$total"
}

# CPU use over `seconds` in hundredths of a per cent of one core, rounded.
measure_cpu() {
  local c0 t0 c1 t1
  c0=$(cpu_ns "$1") t0=$(now_us)
  sleep "$2"
  c1=$(cpu_ns "$1") t1=$(now_us)
  echo $((((c1 - c0) * 10 + (t1 - t0) / 2) / (t1 - t0)))  # 100 % * 100 * ns / (us * 1000)
}

# A fixed-point number of hundredths, as "d.dd".
hundredths() {
  printf '%d.%02d' $(($1 / 100)) $(($1 % 100))
}

x11_start

# launch_reader NAME ARGS...: in $work, the realtime clock into $work/NAME.exec, then the reader
# with ARGS in its place (so that the process is the reader itself, for its CPU time and RSS).
launch_reader() {
  local name=$1
  shift
  cd "$work" && echo "$EPOCHREALTIME" >"$work/$name.exec" && exec "$tool" play "$@" >/dev/null
}

# start_reader NAME ARGS...: the reader started by launch_reader; its window is $wid once it has
# appeared, focused.
start_reader() {
  x11_spawn launch_reader "$@"
  reader_pid=$spawned_pid
  wid=$(x11_window "$reader_pid" 'vgazine$') || fail "no reader window: $wid"
  x xdotool windowfocus --sync "$wid"
}

# tap KEY: held for 50 ms, under the 8 retraces (114 ms) after which a held key moves again.
tap() {
  x xdotool keydown "$1"
  sleep 0.05
  x xdotool keyup "$1"
}

# session MEASURE: the session on the running reader; with MEASURE, CPU use at rest and while
# scrolling into $idle_cpu and $scroll_cpu, and the peak RSS and thread count into $rss_kb and
# $threads.
session() {
  sleep 1.0  # the title and menu drawn, at rest
  if [[ $1 == measure ]]; then idle_cpu=$(measure_cpu "$reader_pid" "$phase"); fi
  for _ in {1..5}; do
    tap Down
    sleep 0.25
  done
  tap space
  sleep 0.5
  x xdotool keydown Down
  sleep 0.3  # the scroll under way
  if [[ $1 == measure ]]; then
    scroll_cpu=$(measure_cpu "$reader_pid" "$phase")
    threads=$(ls /proc/"$reader_pid"/task | wc -l)
  else
    sleep 2
  fi
  x xdotool keyup Down
  sleep 0.3
  # A few single presses in the menu, for latency in both states.
  x xdotool key Escape
  sleep 1.2
  for i in {0..9}; do
    tap Down
    sleep "$(printf '0.%04d' $((3000 + 37 * i)))"  # spread the presses across the retrace period
  done
  while read -r key value _; do
    [[ $key == VmHWM: ]] && rss_kb=$value
  done <"/proc/$reader_pid/status"
  x xdotool key Escape
  for _ in {1..100}; do
    kill -0 "$reader_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$reader_pid" 2>/dev/null && { echo "the reader did not end within 10 s of Esc"; exit 1; }
  rc=0
  wait "$reader_pid" || rc=$?
  reader_pid=''
}

stats=$work/bench.stats
start_reader stats --stats "$stats"
session log
stats_rc=$rc

# The log's key bytes as a key script (as tests/desktop/e2e.sh rebuilds it): the retrace after
# Space must show article 5's first page, as a script that opens article 5 shows it.
awk '/^# lost / { lost = $3; next }
  !/^#/ && NF > 4 {
  line = ""
  for (i = 5; i <= NF; i++) { split($i, kv, "@"); line = line " " kv[1] }
  print $1 - lost - 1 line
}' "$stats" >"$work/session.keys"
space_at=$(awk '/ 39( |$)/ { print $1; exit }' "$work/session.keys")
[[ -n $space_at ]] || { echo "no Space in the key log"; exit 1; }
printf '10 50\n11 D0\n20 50\n21 D0\n30 50\n31 D0\n40 50\n41 D0\n50 50\n51 D0\n60 39\n61 B9\n' \
  >"$work/article5.keys"
"$tool" shot --keys "$work/session.keys" --at $((space_at + 10)) -o "$work/session.png" >/dev/null
"$tool" shot --keys "$work/article5.keys" --at 70 -o "$work/article5.png" >/dev/null
if cmp -s "$work/session.png" "$work/article5.png"; then
  opened="article 5 opened (the key log replayed: its first page at retrace $((space_at + 10)))"
else
  opened="NOT article 5: the key log replayed shows another page after Space (retrace $space_at)"
fi

idle_cpu=0 scroll_cpu=0 rss_kb=0 threads=0
start_reader plain
session measure

echo "tool: $tool"
echo "session: $opened"
printf 'CPU, menu at rest (%d s, no --stats):          %6s %% of one core   (target < 0.1 %%)\n' \
  "$phase" "$(hundredths "$idle_cpu")"
printf 'CPU, Down held in article 5 (%d s, no --stats):  %6s %% of one core   (target < 2.5 %%)\n' \
  "$phase" "$(hundredths "$scroll_cpu")"
echo "threads while scrolling: $threads"
rss_tenths=$(((rss_kb * 10 + 512) / 1024))  # MB
printf 'peak RSS: %d.%d MB   (target < 60 MB)\n' $((rss_tenths / 10)) $((rss_tenths % 10))
echo "with --stats:"
launched=$(<"$work/stats.exec")
timeout 60 "$report" "$stats" --launched "$launched" | sed 's/^/  /'
echo "return codes after Esc: $stats_rc (with --stats), $rc"
