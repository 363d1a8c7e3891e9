# The pieces every script that drives a window under Xvfb shares (the end-to-end tests, the
# desktop bench); sourced, with bash's errexit, nounset and pipefail on. The script defines fail
# MESSAGE (report and exit 1) before calling any of them.
#
#   x11_need_xvfb     says SKIP and exits 77 (ctest's skip) when Xvfb is not installed
#   x11_work NAME     makes $work (mktemp, under $TMPDIR) and removes it at exit (unless KEEP is
#                     set), ending every process started through x11_spawn first
#   x11_spawn CMD...  runs CMD in the background as one of those processes; sets spawned_pid
#   x11_start [WxHxD] starts Xvfb (a 1280x1024x24 screen unless told) on a display of its own
#                     choosing, so that runs side by side never share one, and exports DISPLAY for
#                     SDL's X11 driver
#   x     CMD...      CMD, ended after 10 s
#   tap   KEY         a press held 0.1 s (a few retraces), and its release
#   same  A B         the two pictures have identical pixels (prints the count that differ if not)
#   x11_window PID PATTERN   the id of the window of PID's reader process (PID's child
#                            vgazine-tool, or PID itself when it has none) whose name matches
#                            PATTERN, within 10 s; fails when the reader ends first or never shows

x11_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vgazine-$1.XXXXXX")
  x11_pids=()
  trap x11_cleanup EXIT
}

# Only the processes still this shell's jobs are ended: one already waited for has given its id
# back, and the id may by now name some other process.
x11_cleanup() {
  local live
  live=" $(jobs -p | tr '\n' ' ') "
  for p in "${x11_pids[@]}"; do
    [[ $live == *" $p "* ]] && kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [[ -n ${KEEP:-} ]]; then echo "kept $work"; else rm -rf "$work"; fi
}

x11_spawn() {
  "$@" &
  spawned_pid=$!
  x11_pids+=("$spawned_pid")
}

x11_need_xvfb() {
  if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (Debian: apt-get install xvfb)"
    exit 77
  fi
}

x11_start() {
  x11_need_xvfb
  exec 3>"$work/display"
  x11_spawn Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp >"$work/xvfb.log" 2>&1
  exec 3>&-
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY SDL_VIDEODRIVER=x11
  unset WAYLAND_DISPLAY
  # Leaks inside the window system's libraries are not ours (for sanitizer builds).
  export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../lsan.supp:print_suppressions=0"
}

x() { timeout 10 "$@"; }

tap() {
  x xdotool keydown "$1"
  sleep 0.1
  x xdotool keyup "$1"
}

same() {
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ $ae == 0 ]] || { echo "$ae"; return 1; }
}

# (--all: the pid and the name both; by default xdotool takes either, and so could return the
# window before its title is set.)
x11_window() {
  local pid=$1 pattern=$2 wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --all --pid "$(pgrep -P "$pid" -x vgazine-tool || echo "$pid")" --name "$pattern" 2>/dev/null | head -n1 || true)
    [[ -n $wid ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the reader ended at start"
    sleep 0.1
  done
  [[ -n $wid ]] || fail "no window after 10 s"
  echo "$wid"
}

# The reader's --stats log in $stats: complete retrace lines (the last line may still be being
# written). None yet is no failure.
stats_lines() { grep -v '^#' "$stats" 2>/dev/null | head -n -1 || true; }

# reported_rest: the reader has said "# rest" since the last line with keys on it: it has acted on
# every key it was given and polls, and nothing on screen changes until the next key.
reported_rest() {
  awk '/^# rest / { rest = NR } !/^#/ && NF > 4 { key = NR } END { exit !(rest > key) }' "$stats"
}

# rest: waits until the reader reports that it rests (reported_rest), and the frame has not
# changed and no key came for 60 retraces (longer than the reader's own 50-retrace pause after
# closing an article, and than a key takes to arrive); prints the latest retrace number. A loaded
# machine that stops the reader for a while can leave 60 unchanged retraces in the log while the
# program is still busy: its report of rest tells the two apart.
rest() {
  for _ in $(seq 600); do
    local last
    last=$(stats_lines | tail -n 60)
    if [[ $(wc -l <<<"$last") -eq 60 && $(awk '{print $4}' <<<"$last" | sort -u | wc -l) -eq 1 &&
      $(awk 'NF > 4' <<<"$last" | wc -l) -eq 0 ]] && reported_rest; then
      tail -n1 <<<"$last" | awk '{print $1}'
      return 0
    fi
    sleep 0.05
  done
  fail "the reader did not come to rest within 30 s"
}
