#!/usr/bin/env bash
# End-to-end test of `vgazine-tool play --watch` under Xvfb, with real X key events from xdotool.
#
# Usage: watch_e2e.sh VGAZINE_TOOL ISSUE_DIR
#
# On a copy of the issue: the reader opens an article (Down, Down, Space); an edit that breaks
# the build is reported, the title says so (_NET_WM_NAME, read with xprop) and the picture is the
# last good one marked stale (every level halved, in an amber frame), while F12 still saves the
# reader's own frame; an edit that builds restarts the reader in the same window, back in the same
# article, which now shows the edit: the title is back and the window equals the simulator's frame
# of the edited issue for the keys of the session. Esc, Esc then end it with 0. Last, a reader
# without --stats, at rest, sees a saved edit with no key pressed.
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

for t in xdotool xprop import convert compare; do
  command -v "$t" >/dev/null || fail "$t is missing (install xdotool, x11-utils and imagemagick)"
done
x11_start
stats=$work/stats

# title_is TEXT: the window's title is TEXT in UTF-8 (_NET_WM_NAME), within 2 s.
title_is() {
  local got=""
  for _ in $(seq 20); do
    got=$(LC_ALL=C.UTF-8 x xprop -id "$wid" _NET_WM_NAME) || fail "xprop failed"
    [[ $got == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]] && return 0
    sleep 0.1
  done
  fail "the title is not \"$1\": $got"
}

# pixel FILE X Y: the colour of a pixel, as srgb(R,G,B).
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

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
# session_keys: the keys so far as a key script in $work/keys (bytes latched before retrace n's
# line came at n - 0.5), and the retrace of the last in last_key.
session_keys() {
  awk '!/^#/ && NF > 4 {
    line = ""
    for (i = 5; i <= NF; i++) { split($i, kv, "@"); line = line " " kv[1] }
    print $1 - 1 line
  }' "$stats" >"$work/keys"
  last_key=$(tail -n1 "$work/keys" | awk '{print $1}')
}
session_keys
grep -q ' 39$' "$work/keys" || fail "Space was not logged"

title_is "vgazine: $work/issue (watching)"

echo "== an edit that does not build: reported, in the title, and the picture marked stale"
# Article 0 too long for its slot.
printf '%s\n' "$(printf 'ДЛИННАЯ СТРОКА %.0s' $(seq 200))" >>"$work/issue/articles/00.txt"
wait_for "refused"
title_is "vgazine: $work/issue (build failed: articles/00.txt: 4484 bytes, the slot of article 1 holds 1482: cut 3002 bytes)"
echo "the title says: build failed: articles/00.txt: ... cut 3002 bytes"
sleep 0.5
capture 2-broken
# The last good picture, every level halved, inside a frame of amber 6 pixels wide (640 x 400 / 64).
size=$(identify -format '%wx%h' "$work/2-broken-full.png")
[[ $size == 640x400 ]] || fail "the window is $size, not 640x400"
for at in "0 0" "639 399" "5 200" "320 394" "634 10"; do
  # (word splitting of $at gives X and Y)
  # shellcheck disable=SC2086
  [[ $(pixel "$work/2-broken-full.png" $at) == "srgb(255,176,0)" ]] ||
    fail "no amber frame at $at: $(pixel "$work/2-broken-full.png" $at)"
done
convert "$work/1-open-full.png" -evaluate RightShift 1 -crop 628x388+6+6 +repage "$work/2-dimmed.png"
convert "$work/2-broken-full.png" -crop 628x388+6+6 +repage "$work/2-inside.png"
same "$work/2-dimmed.png" "$work/2-inside.png" ||
  fail "inside the frame the picture is not the last good one at half its levels"
echo "the picture is the last good one at half its levels, in an amber frame"
# F12 saves the reader's own frame, not the mark.
tap F12
wait_for "^saved "
saved=$(sed -n 's/^saved //p' "$work/out" | head -n1)
same "$saved" "$work/1-open.png" || fail "F12 saved the mark, not the reader's frame"
echo "F12 saved the reader's own frame, unmarked"
# The reader still runs under the mark: Down scrolls the text, and the rows drawn anew are marked
# as the rest. The window is the saved frame twice its size (whole factors at --scale 2).
sleep 2.2  # F12's note leaves the title
tap Down
capture 2-scrolled
same "$work/2-broken-full.png" "$work/2-scrolled-full.png" >/dev/null && fail "Down did nothing"
tap F12
for _ in $(seq 100); do [[ $(grep -c '^saved ' "$work/out") == 2 ]] && break; sleep 0.1; done
saved=$(sed -n 's/^saved //p' "$work/out" | tail -n1)
[[ -f $saved ]] || fail "F12 saved nothing the second time"
convert "$saved" -sample 200% -evaluate RightShift 1 -crop 628x388+6+6 +repage "$work/2-dimmed.png"
convert "$work/2-scrolled-full.png" -crop 628x388+6+6 +repage "$work/2-inside.png"
same "$work/2-dimmed.png" "$work/2-inside.png" || fail "after Down the picture is not all marked"
[[ $(pixel "$work/2-scrolled-full.png" 0 200) == "srgb(255,176,0)" ]] || fail "after Down the frame is gone"
echo "Down scrolled the text under the mark, and the rows drawn anew are marked too"
session_keys

echo "== an edit that builds: the reader restarts where it was"
# Line 4 of every article backwards; article 0 mended last, so that one build takes it all.
for a in $(seq -w 1 26); do reverse "$a" 4; done
mkdir "$work/fix" && cp "$issue/articles/00.txt" "$work/fix/00.txt"
python3 -c 'import sys; p = sys.argv[1]; l = open(p, encoding="utf-8").read().split("\n")
l[3] = l[3][::-1]; open(p, "w", encoding="utf-8").write("\n".join(l))' "$work/fix/00.txt"
mv "$work/fix/00.txt" "$work/issue/articles/00.txt"
wait_for "restarting the reader"
title_is "vgazine: $work/issue (watching)"
sleep 1
capture 3-edited
same "$work/1-open.png" "$work/3-edited.png" && fail "the edit does not show"
x "$tool" build "$work/issue" -o "$work/edited.img" >/dev/null || fail "the edited issue does not build"
x "$tool" shot --image "$work/edited.img" --keys "$work/keys" --at $((last_key + 100)) \
  -o "$work/3-sim.png" >/dev/null 2>&1 || fail "shot failed"
same "$work/3-edited.png" "$work/3-sim.png" ||
  fail "after the restart the window is not the simulator's frame of the edited issue"
[[ $(grep -c "restarting the reader" "$work/out") == 1 ]] || fail "more than one restart"
echo "restarted in the same article, showing the edit, the title back and the mark gone"

tap Escape
sleep 1.2
tap Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the reader did not end after Esc, Esc"
rc=0
wait "$pid" || rc=$?
[[ $rc == 0 ]] || fail "return code $rc, not 0"
echo "Esc, Esc ended it with 0"

echo "== without --stats, at rest: a saved edit is seen with no key pressed"
: >"$work/out"
x11_spawn sh -c 'cd "$1" && shift && exec timeout 60 "$@"' sh "$work" "$tool" play \
  --watch "$work/issue" --square-pixels --scale 2 >"$work/out" 2>&1
pid=$spawned_pid
wid=$(x11_window "$pid" '^vgazine') || fail "no window"
sleep 1
printf '%s\n' "$(printf 'ДЛИННАЯ СТРОКА %.0s' $(seq 200))" >>"$work/issue/articles/00.txt"
wait_for "refused"
title_is "vgazine: $work/issue (build failed: articles/00.txt: 4484 bytes, the slot of article 1 holds 1482: cut 3002 bytes)"
echo "a reader at rest saw the failed build and said so in its title"
kill -TERM "$(pgrep -P "$pid" -x vgazine-tool)"
rc=0
wait "$pid" || rc=$?
[[ $rc == 143 ]] || fail "SIGTERM: return code $rc, not 143"
