#!/usr/bin/env bash
# End-to-end test of `vgazine-tool play --watch` under Xvfb, with real X key events from xdotool.
#
# Usage: watch_e2e.sh VGAZINE_TOOL ISSUE_DIR
#
# On a copy of the issue: the reader opens an article (Down, Down, Space); an edit that breaks
# the build is reported and leaves the screen as it was; an edit that builds restarts the reader
# in the same window, back in the same article, which now shows the edit: the window equals the
# simulator's frame of the edited issue for the keys of the session. Esc, Esc then end it with 0.
# Exit 77 (skip) only when Xvfb is missing.
set -euo pipefail

tool=${1:?usage: watch_e2e.sh VGAZINE_TOOL ISSUE_DIR}
issue=${2:?usage: watch_e2e.sh VGAZINE_TOOL ISSUE_DIR}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11.sh"
x11_need_xvfb
x11_work watch

fail() {
  { echo "FAIL: $*"; echo "--- reader output"; cat "$work/out" 2>/dev/null || true; } >&2
  exit 1
}

x11_start
stats=$work/stats

capture() {  # capture NAME: the window at rest, halved
  rest >/dev/null
  x import -window "$wid" "$work/$1-full.png" || fail "$1: import failed"
  convert "$work/$1-full.png" -sample 50% "$work/$1.png"
}

# wait_for TEXT: the reader's output says TEXT within 10 s.
wait_for() {
  for _ in $(seq 100); do grep -q "$1" "$work/out" && return 0; sleep 0.1; done
  fail "no \"$1\" in the reader's output"
}

# reverse N LINE: line LINE of article N read backwards, the same length.
reverse() {
  python3 - "$work/issue/articles/$1.txt" "$2" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
lines = open(path, encoding="utf-8").read().split("\n")
lines[n - 1] = lines[n - 1][::-1]
open(path, "w", encoding="utf-8").write("\n".join(lines))
PY
}

cp -r "$issue" "$work/issue"
x11_spawn sh -c 'cd "$1" && shift && exec timeout 120 "$@"' sh "$work" "$tool" play \
  --watch "$work/issue" --square-pixels --scale 2 --stats "$stats" >"$work/out" 2>&1
pid=$spawned_pid
wid=$(x11_window "$pid" '^vgazine') || fail "no window"
x xdotool windowfocus --sync "$wid" || fail "cannot focus the window"

echo "== open an article"
tap Down
sleep 0.3
tap Down
sleep 0.3
tap space
capture 1-open
# The keys so far, as a key script (bytes latched before retrace n's line came at n - 0.5).
awk '!/^#/ && NF > 4 {
  line = ""
  for (i = 5; i <= NF; i++) { split($i, kv, "@"); line = line " " kv[1] }
  print $1 - 1 line
}' "$stats" >"$work/keys"
grep -q ' 39$' "$work/keys" || fail "Space was not logged"
last_key=$(tail -n1 "$work/keys" | awk '{print $1}')

echo "== an edit that does not build: reported, the screen stays"
# Article 0 too long for its slot.
printf '%s\n' "$(printf 'ДЛИННАЯ СТРОКА %.0s' $(seq 200))" >>"$work/issue/articles/00.txt"
wait_for "refused"
sleep 0.5
capture 2-broken
same "$work/1-open.png" "$work/2-broken.png" || fail "a failed build changed the screen"
echo "the build error was reported and the screen stayed"

echo "== an edit that builds: the reader restarts where it was"
# Line 4 of every article backwards; article 0 mended last, so that one build takes it all.
for a in $(seq -w 1 26); do reverse "$a" 4; done
mkdir "$work/fix" && cp "$issue/articles/00.txt" "$work/fix/00.txt"
python3 -c 'import sys; p = sys.argv[1]; l = open(p, encoding="utf-8").read().split("\n")
l[3] = l[3][::-1]; open(p, "w", encoding="utf-8").write("\n".join(l))' "$work/fix/00.txt"
mv "$work/fix/00.txt" "$work/issue/articles/00.txt"
wait_for "restarting the reader"
sleep 1
capture 3-edited
same "$work/1-open.png" "$work/3-edited.png" && fail "the edit does not show"
x "$tool" build "$work/issue" -o "$work/edited.img" >/dev/null || fail "the edited issue does not build"
x "$tool" shot --image "$work/edited.img" --keys "$work/keys" --at $((last_key + 100)) \
  -o "$work/3-sim.png" >/dev/null 2>&1 || fail "shot failed"
same "$work/3-edited.png" "$work/3-sim.png" ||
  fail "after the restart the window is not the simulator's frame of the edited issue"
[[ $(grep -c "restarting the reader" "$work/out") == 1 ]] || fail "more than one restart"
echo "restarted in the same article, showing the edit"

tap Escape
sleep 1.2
tap Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the reader did not end after Esc, Esc"
rc=0
wait "$pid" || rc=$?
[[ $rc == 0 ]] || fail "return code $rc, not 0"
echo "Esc, Esc ended it with 0"
