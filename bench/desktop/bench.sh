#!/usr/bin/env bash
# Measures the desktop reader under Xvfb, 10 s per phase: CPU use with the menu at rest and with
# Down held in article 5 (the longest: its end is minutes away, where article 0 ends in two
# seconds and then rests), retrace pacing from --stats, key-to-frame latency, time from start to
# the first presented frame, and peak RSS. Run on demand; not part of the tests.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/vgazine-bench.XXXXXXXX")
xvfb_pid='' reader_pid=''
cleanup() {
  if [[ -n $reader_pid ]] && kill -0 "$reader_pid" 2>/dev/null; then
    kill -KILL "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    for _ in {1..50}; do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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

xdo() {
  timeout 10 xdotool "$@"
}

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
display=''
for _ in {1..100}; do
  [[ -s $work/display ]] && read -r display <"$work/display" && [[ -n $display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
[[ -n $display ]] || { echo "Xvfb gave no display within 10 s"; exit 1; }
export DISPLAY=:$display SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

stats=$work/bench.stats
launched=$EPOCHREALTIME
(cd "$work" && exec "$tool" play --stats "$stats" >/dev/null) &
reader_pid=$!

wid=''
for _ in {1..100}; do
  wid=$(xdo search --pid "$reader_pid" --name 'vgazine$' 2>/dev/null | head -n 1) || true
  [[ -n $wid ]] && break
  kill -0 "$reader_pid" 2>/dev/null || { echo "the reader ended before its window appeared"; exit 1; }
  sleep 0.1
done
[[ -n $wid ]] || { echo "no reader window within 10 s"; exit 1; }
xdo windowfocus --sync "$wid"
sleep 1.0  # the title and menu drawn, at rest

idle_cpu=$(measure_cpu "$reader_pid" "$phase")

# Down five times in the menu to article 5, then open it.
for _ in {1..5}; do
  xdo keydown Down
  sleep 0.1
  xdo keyup Down
  sleep 0.2
done
xdo keydown space
sleep 0.1
xdo keyup space
sleep 0.5
xdo keydown Down
sleep 0.3  # the scroll under way
scroll_cpu=$(measure_cpu "$reader_pid" "$phase")
xdo keyup Down
sleep 0.3
# A few single presses in the menu, for latency in both states.
xdo key Escape
sleep 1.2
for i in {0..9}; do
  xdo keydown Down
  sleep 0.05
  xdo keyup Down
  sleep "$(printf '0.%04d' $((3000 + 37 * i)))"  # spread the presses across the retrace period
done
rss_kb=0
while read -r key value _; do
  [[ $key == VmHWM: ]] && rss_kb=$value
done <"/proc/$reader_pid/status"
xdo key Escape
for _ in {1..100}; do
  kill -0 "$reader_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$reader_pid" 2>/dev/null && { echo "the reader did not end within 10 s of Esc"; exit 1; }
rc=0
wait "$reader_pid" || rc=$?
reader_pid=''

echo "tool: $tool"
printf 'CPU, menu at rest (%d s):          %6s %% of one core   (target < 1 %%)\n' \
  "$phase" "$(hundredths "$idle_cpu")"
printf 'CPU, Down held in article 5 (%d s):  %6s %% of one core   (target < 5 %%)\n' \
  "$phase" "$(hundredths "$scroll_cpu")"
timeout 60 "$report" "$stats" --launched "$launched"
rss_tenths=$(((rss_kb * 10 + 512) / 1024))  # MB
printf 'peak RSS: %d.%d MB   (target < 60 MB)\n' $((rss_tenths / 10)) $((rss_tenths % 10))
echo "return code after Esc: $rc"
