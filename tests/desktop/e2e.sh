#!/usr/bin/env bash
# End-to-end test of `vgazine-tool play` under Xvfb, with real X key events from xdotool.
#
# Usage: e2e.sh VGAZINE_TOOL X11_CLOSE
#
# The reader runs with --square-pixels --scale 2 and --stats; its title is UTF-8 (_NET_WM_NAME,
# and WM_NAME readable) even in the C locale. After each step (Down, Down, Space, Down held, Esc)
# the window is captured at rest, halved, and compared with the simulator's frame for the same
# state: `vgazine-tool shot` with a key script rebuilt from the key bytes the reader logged, each
# at the retrace it was latched in. Then: the last Esc ends the program with 0; keypad 2 acts as
# the cursor Down; closing the window returns 0 promptly; SIGTERM ends it promptly; instant taps of Down and Esc (press and release together) act at rest; F12
# saves the frame on screen and says so in the title; --article 5 opens on article 5 and its
# saved session replays in shot --article 5; without --stats the reader at rest sleeps
# until a key, which then acts as before; --scale 8 opens the largest window that fits. Every wait has a timeout. Exit 77 (skip) only when Xvfb is missing.
set -euo pipefail

tool=${1:?usage: e2e.sh VGAZINE_TOOL X11_CLOSE}
closer=${2:?usage: e2e.sh VGAZINE_TOOL X11_CLOSE}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11.sh"
x11_need_xvfb
for t in xdotool xprop import convert compare; do
  command -v "$t" >/dev/null || { echo "FAIL: $t is missing (install xdotool, x11-utils and imagemagick)"; exit 1; }
done

x11_work e2e

# On stderr, so that a failure inside a redirected or captured step is still reported.
fail() {
  {
    echo "FAIL: $*"
    for f in "$work"/*.out; do [[ -s $f ]] && { echo "--- $(basename "$f")"; cat "$f"; }; done
  } >&2
  exit 1
}

x11_start

# start NAME [OPTION ...]: starts the reader (by default with --square-pixels --scale 2); sets pid
# and wid.
start() {
  name=$1
  shift
  local options=("$@")
  [[ ${#options[@]} -gt 0 ]] || options=(--square-pixels --scale 2)
  stats=$work/$name.stats
  x11_spawn sh -c 'cd "$1" && shift && exec timeout 120 "$@"' sh "$work" "$tool" play \
    "${options[@]}" --stats "$stats" >"$work/$name.out" 2>&1
  pid=$spawned_pid
  wid=$(x11_window "$pid" 'vgazine$') || fail "$name: no window"
  x xdotool windowfocus --sync "$wid" || fail "$name: cannot focus the window"
}

# title_is TEXT: the window's title is TEXT, in UTF-8 as _NET_WM_NAME and in WM_NAME as an older
# X client reads it (xprop decodes both into its own locale's encoding).
# The two properties are set one after the other: a few tries, 2 s at most.
title_is() {
  local got=""
  for _ in $(seq 20); do
    got=$(LC_ALL=C.UTF-8 x xprop -id "$wid" _NET_WM_NAME WM_NAME) || fail "xprop failed"
    [[ $got == "_NET_WM_NAME(UTF8_STRING) = \"$1\""$'\n'"WM_NAME("*") = \"$1\"" ]] && return 0
    sleep 0.1
  done
  fail "the title is not \"$1\" in UTF-8: $got"
}

hash_at() { stats_lines | awk -v n="$1" '$1 == n {print $4}'; }

# capture STEP: the window at rest as STEP.png (halved); records the retrace it shows.
declare -A shown
capture() {
  local step=$1 n1 n2
  for _ in 1 2 3; do
    n1=$(rest)
    x import -window "$wid" "$work/$step-full.png" || fail "$step: import failed"
    n2=$(rest)
    if [[ $(hash_at "$n1") == $(hash_at "$n2") ]]; then
      convert "$work/$step-full.png" -sample 50% "$work/$step.png"
      shown[$step]=$n1
      return 0
    fi
  done
  fail "$step: the frame changed while it was captured"
}


# script: the key bytes of the stats log as a key script. Bytes that reached the port before
# retrace n's line arrived between retraces n - 1 and n: the simulator delivers them at n - 0.5,
# one at a time with the program's reads between them, as the reader's port handed them over.
# Retraces are counted as the program saw them: "# lost T" lines say that the reader, late on a
# loaded machine, has lost T retraces to the clock, which a simulated machine never does.
script() {
  awk '/^# lost / { lost = $3; next }
    !/^#/ && NF > 4 {
    line = ""
    for (i = 5; i <= NF; i++) { split($i, kv, "@"); line = line " " kv[1] }
    print $1 - lost - 1 line
  }' "$stats"
}

# program_retrace N: retrace N of the stats log as the program counted it (see script).
program_retrace() {
  awk -v n="$1" '/^# lost / { lost = $3; next } !/^#/ && $1 == n { print n - lost; exit }' "$stats"
}

# ends_within_1s CODE WHAT: the reader ends within a second, with return code CODE.
ends_within_1s() {
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "the reader still runs 1 s after $2"
  local rc=0
  wait "$pid" || rc=$?
  [[ $rc == "$1" ]] || fail "$2: return code $rc, not $1"
}

echo "== the main path: Down, Down, Space, Down held, Esc, Esc"
# In the C locale of a bare environment, where the title must still be UTF-8.
LC_ALL=C start main --square-pixels --scale 2 --save-keys "$work/main.saved"
title_is "Тринадцатый режим — vgazine"
echo "the title is UTF-8 in _NET_WM_NAME and readable in WM_NAME, under LC_ALL=C"
# The class the desktop entry names (StartupWMClass), for `vgazine-tool play` as for vgazine.
class=$(x xprop -id "$wid" WM_CLASS)
[[ $class == 'WM_CLASS(STRING) = "vgazine", "vgazine"' ]] || fail "the window's class: $class"
entry=$(dirname "$0")/../../packaging/org.vgazine.vgazine.desktop
grep -qx 'StartupWMClass=vgazine' "$entry" || fail "the desktop entry names another StartupWMClass"
capture 0-start
tap Down
capture 1-down
tap Down
capture 2-down
tap space
capture 3-article
x xdotool keydown Down
sleep 1.5
x xdotool keyup Down
capture 4-scrolled
tap Escape
capture 5-menu
tap Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the reader did not end 5 s after Esc in the menu"
rc=0
wait "$pid" || rc=$?
[[ $rc == 0 ]] || fail "Esc in the menu: return code $rc, not 0"
echo "Esc in the menu ended the reader with 0"

# --save-keys wrote the session as a key script: the same lines as the stats log gives, and the
# frames below are replayed from it.
script >"$work/main.keys" || fail "cannot rebuild the key script from $stats"
echo "the session as --save-keys wrote it:"
sed 's/^/  /' "$work/main.saved"
diff <(grep -v '^#' "$work/main.saved") "$work/main.keys" >/dev/null ||
  fail "--save-keys wrote other keys than the stats log holds: $(diff "$work/main.saved" "$work/main.keys")"
grep -q ' 39$' "$work/main.saved" || fail "Space was not saved as 39"
lost=$(awk '/^# lost / { lost = $3 } END { print lost + 0 }' "$stats")
[[ $lost == 0 ]] || echo "the reader lost $lost retraces to the clock under load; counted as it saw them"
for step in 0-start 1-down 2-down 3-article 4-scrolled 5-menu; do
  at=$(program_retrace "${shown[$step]}")
  x "$tool" shot --keys "$work/main.saved" --at "$at" -o "$work/$step-sim.png" >/dev/null ||
    fail "$step: shot failed"
  same "$work/$step.png" "$work/$step-sim.png" ||
    fail "$step: the window at retrace ${shown[$step]} differs from the simulator's frame $at"
  echo "$step: the window at retrace ${shown[$step]} is the simulator's frame $at"
done
# The saved session recorded as an animation.
x "$tool" record --keys "$work/main.saved" -o "$work/main.webp" >"$work/record.out" 2>&1 ||
  fail "record of the saved session failed: $(cat "$work/record.out")"
echo "recorded the saved session: $(tail -n1 "$work/record.out")"
# Each step changed the picture, and closing the article brought back the menu as it was left.
for a in 0-start 1-down 2-down 3-article 4-scrolled; do
  for b in 1-down 2-down 3-article 4-scrolled; do
    [[ $a < $b ]] || continue
    same "$work/$a.png" "$work/$b.png" >/dev/null && fail "$a and $b look the same: a step did nothing"
  done
done
same "$work/5-menu.png" "$work/2-down.png" >/dev/null || fail "Esc did not bring back the menu as left"

echo "== --article 5: the window opens on article 5, and the session counts from its first page"
start article --square-pixels --scale 2 --article 5 --save-keys "$work/article.saved"
capture a0-open
# Article 5 as a reader opens it: Down four times, a tap every 10 retraces, then Space.
for i in 0 1 2 3; do printf '%d 50\n%d D0\n' $((i * 10 + 1)) $((i * 10 + 2)); done >"$work/five.keys"
printf '41 39\n42 B9\n' >>"$work/five.keys"
x "$tool" shot --keys "$work/five.keys" --at 1000 -o "$work/a0-sim.png" >/dev/null || fail "shot failed"
same "$work/a0-open.png" "$work/a0-sim.png" || fail "--article 5: the window does not show article 5"
echo "--article 5 opened on article 5's first page, as Down x4, Space does"
x xdotool keydown Down
sleep 0.5
x xdotool keyup Down
capture a1-scrolled
grep -q '^# begun on article 5: ' "$work/article.saved" || fail "the saved script does not say --article 5"
diff <(grep -v '^#' "$work/article.saved") <(script) >/dev/null ||
  fail "--save-keys wrote other keys than the stats log holds"
at=$(program_retrace "${shown[a1-scrolled]}")
x "$tool" shot --article 5 --keys "$work/article.saved" --at "$at" -o "$work/a1-sim.png" >/dev/null ||
  fail "shot --article 5 failed"
same "$work/a1-scrolled.png" "$work/a1-sim.png" ||
  fail "the scrolled article is not what shot --article 5 replays from the saved keys at $at"
same "$work/a0-open.png" "$work/a1-scrolled.png" >/dev/null && fail "Down did not scroll article 5"
echo "its saved session replays with shot --article 5: the window at ${shown[a1-scrolled]} is frame $at"
x "$closer" "$wid" || fail "cannot send WM_DELETE_WINDOW"
ends_within_1s 0 "closing the window"

echo "== instant taps (press and release in one go) at rest: Down moves one article, Esc ends"
# The only keys not held as a person holds them: xdotool's key sends both events at once. The
# reader is stopped meanwhile, so that both wait in its connection and come in one batch.
# instant KEY: an instant tap of KEY that the reader reads as one batch of events.
instant() {
  local reader
  reader=$(pgrep -P "$pid" -x vgazine-tool) || fail "instant: no reader process"
  kill -STOP "$reader"
  x xdotool key --delay 0 "$1" || { kill -CONT "$reader"; fail "instant: xdotool key $1 failed"; }
  sleep 0.2
  kill -CONT "$reader"
}
start instant
capture i0-start
instant Down
capture i1-down
tapped=$(grep -v '^#' "$stats" | awk '{for (i = 5; i <= NF; i++) {split($i, kv, "@"); printf "%s ", kv[1]}}')
[[ $tapped == "E0 50 E0 D0 " ]] || fail "the tap reached the port as \"$tapped\", not as E0 50 E0 D0"
# The menu one article on: Down pressed at retrace 10 and released at 11, in the simulator.
printf '10 E0 50\n11 E0 D0\n' >"$work/one.keys"
x "$tool" shot --keys "$work/one.keys" --at 100 -o "$work/one-sim.png" >/dev/null || fail "shot failed"
same "$work/i1-down.png" "$work/one-sim.png" ||
  fail "an instant tap of Down did not move the menu by exactly one article"
echo "an instant tap of Down moved the menu by one article"
instant Escape
ends_within_1s 0 "an instant tap of Esc"
echo "an instant tap of Esc ended the reader with 0"

echo "== keypad 2 acts as the cursor Down; closing the window returns 0"
start keypad
capture k0-start
tap KP_2
capture k1-down
# (grep reads all its input here: with pipefail, grep -q could end the pipe early and fail it.)
grep -v '^#' "$stats" | grep ' 50@' >/dev/null || fail "keypad 2 did not send 50"
grep -v '^#' "$stats" | grep 'E0@' >/dev/null && fail "keypad 2 sent an E0 prefix"
same "$work/k1-down.png" "$work/1-down.png" || fail "keypad 2 did not act as Down"
echo "keypad 2 sent 50 (no E0) and moved the menu as Down did"
# F12: the frame on screen, named by the time, in the current folder, said on stdout and for two
# seconds in the title.
tap F12
for _ in $(seq 50); do grep '^saved ' "$work/keypad.out" >/dev/null && break; sleep 0.1; done
saved=$(sed -n 's/^saved //p' "$work/keypad.out" | head -n1)
[[ -n $saved ]] || fail "F12: no \"saved\" line on stdout"
[[ $(basename "$saved") =~ ^vgazine-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "F12: named $(basename "$saved")"
[[ $(dirname "$saved") == "$work" ]] || fail "F12: saved in $(dirname "$saved"), not the current folder"
same "$saved" "$work/k1-down.png" || fail "F12: the picture saved is not the frame on screen"
title=$(x xdotool getwindowname "$wid")
[[ $title == "saved $(basename "$saved") — Тринадцатый режим — vgazine" ]] ||
  fail "F12: the title says \"$title\""
title_is "saved $(basename "$saved") — Тринадцатый режим — vgazine"
sleep 2.5
title=$(x xdotool getwindowname "$wid")
[[ $title == "Тринадцатый режим — vgazine" ]] || fail "F12: the title still says \"$title\" after 2.5 s"
echo "F12 saved the frame on screen as $(basename "$saved") and said so in the title for two seconds"
x "$closer" "$wid" || fail "cannot send WM_DELETE_WINDOW"
t0=$(date +%s%N)
ends_within_1s 0 "closing the window"
echo "closing the window ended the reader with 0 in $((($(date +%s%N) - t0) / 1000000)) ms"

echo "== at rest without --stats the reader sleeps until a key, and the key acts as before"
# With --stats it wakes for every retrace, to log it; without, a retrace alone wakes nothing.
x11_spawn sh -c 'cd "$1" && shift && exec timeout 120 "$@"' sh "$work" "$tool" play \
  --square-pixels --scale 2 >"$work/sleeper.out" 2>&1
pid=$spawned_pid
wid=$(x11_window "$pid" 'vgazine$') || fail "sleeper: no window"
x xdotool windowfocus --sync "$wid" || fail "sleeper: cannot focus the window"
reader=$(pgrep -P "$pid" -x vgazine-tool) || fail "sleeper: no reader process"
# wakeups: the reader's voluntary context switches so far, all its threads.
wakeups() { cat /proc/"$reader"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
sleep 1
w0=$(wakeups)
sleep 2
w1=$(wakeups)
# Waking for each retrace would be 140 in 2 s.
(( w1 - w0 < 20 )) || fail "at rest the reader woke $((w1 - w0)) times in 2 s"
echo "at rest the reader woke $((w1 - w0)) times in 2 s"
# A short tap, well under the 8 retraces after which a held key moves the menu again.
x xdotool keydown Down
sleep 0.03
x xdotool keyup Down
sleep 1
x import -window "$wid" "$work/sleeper-full.png" || fail "sleeper: import failed"
convert "$work/sleeper-full.png" -sample 50% "$work/sleeper.png"
printf '10 50\n11 D0\n' >"$work/sleeper.keys"
x "$tool" shot --keys "$work/sleeper.keys" --at 100 -o "$work/sleeper-sim.png" >/dev/null ||
  fail "sleeper: shot failed"
same "$work/sleeper.png" "$work/sleeper-sim.png" ||
  fail "after Down from a sleep at rest the window differs from the simulator's frame"
echo "Down from a sleep at rest moved the menu one article, as the simulator shows"
x "$closer" "$wid" || fail "cannot send WM_DELETE_WINDOW"
ends_within_1s 0 "closing the window"

echo "== --scale 8 on a 1024-line screen: the largest whole scale that fits, on the screen"
start big --scale 8
geometry=$(x xdotool getwindowgeometry "$wid" | tr -s ' \n' ' ')
[[ $geometry == *"Position: 0,32 "*"Geometry: 1280x960 "* ]] ||
  fail "--scale 8: the window is at $geometry, not 1280 x 960 at 0,32"
echo "--scale 8 opened 1280 x 960 at 0,32"
x "$closer" "$wid" || fail "cannot send WM_DELETE_WINDOW"
ends_within_1s 0 "closing the window"

echo "== SIGTERM ends it at once"
start signal
rest >/dev/null
reader=$(pgrep -P "$pid" -x vgazine-tool) || fail "signal: no reader process"
kill -TERM "$reader"
ends_within_1s 143 "SIGTERM"
echo "SIGTERM ended the reader with 143"

echo "PASS"
