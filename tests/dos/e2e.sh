#!/usr/bin/env bash
# End-to-end test of the DOS edition: VGAZINE.EXE in DOSBox under Xvfb, with real X key events
# from xdotool, each key held about 80 ms as a reader holds it.
#
# Usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM
#
# One DOSBox session runs RUN.BAT, which starts three programs in turn, with PROBE.COM (the
# interrupt mask and the video mode) before and after each:
#   VGAZINE.EXE  the title, Down, Down, Space (an article opened), Down (a line down), Down held
#                0.4 s, Up (a line back), Down held (to the end of the article's text), Esc (back
#                to the menu), Esc (out);
#   MASKED.EXE   the same program started with IRQ 1 already masked (mask BA): an instant tap of
#                Down at rest, Space, Down held past the end of the article, Esc, Esc;
#   SYNTH.EXE    an image in which article 18's 0xFF and the zeros behind it are line ends, so
#                that its copy runs on into text block 4 to the 0xFF of article 19: Down held far
#                past article 18's own end.
# Every frame is captured at rest with DOSBox's screenshot key (Ctrl+F5: an 8-bit palette PNG in
# mode 13h) and compared with the simulator's frame for the same key bytes by DOS_FRAME:
# palette indices and colour table. A key held by a person lasts a number of retraces that only
# DOSBox's clock knows, so DOS_FRAME looks for the hold (in steps of one move) that gives the
# shot. After each program the batch file must
# see errorlevel 0, text mode 03 and the mask found before it. Exit 77 (skip) when DOSBox or Xvfb
# is missing.
set -euo pipefail

tool=${1:?usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM}
frame=${2:?usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM}
probe=${3:?usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11.sh"
command -v dosbox >/dev/null || {
  echo "SKIP: dosbox is not installed (Debian: apt-get install dosbox); the DOS test needs it"
  exit 77
}
x11_need_xvfb
command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing"; exit 1; }

x11_work dos

fail() {
  {
    echo "FAIL: $*"
    for f in "$work"/c/*.TXT "$work"/dosbox.log; do
      [[ -s $f ]] && { echo "--- $(basename "$f")"; cat "$f"; }
    done
  } >&2
  exit 1
}

# --- the programs and the images
mkdir -p "$work/c" "$work/cap"
"$tool" image -o "$work/issue.img" >/dev/null || fail "image failed"
"$tool" dos -o "$work/c/VGAZINE.EXE" >"$work/dos.out" 2>&1 || fail "dos failed: $(cat "$work/dos.out")"
cp "$work/c/VGAZINE.EXE" "$work/c/MASKED.EXE"
# Text block 3 (paragraph 0x5206, 50,208 bytes) ends with article 18's terminator and 13 zeros.
end3=$((0x5206 * 16 + 50208))
[[ $(od -An -tx1 -j $((end3 - 14)) -N1 "$work/issue.img" | tr -d ' ') == ff ]] ||
  fail "article 18's terminator is not where text block 3 ends"
cp "$work/issue.img" "$work/synth.img"
printf '\r\n\r\n\r\n\r\n\r\n\r\n\r\n' |
  dd of="$work/synth.img" bs=1 seek=$((end3 - 14)) conv=notrunc status=none
rc=0
"$tool" dos --image "$work/synth.img" -o "$work/c/SYNTH.EXE" >"$work/synth.out" 2>&1 || rc=$?
[[ $rc == 1 ]] || fail "dos took an image with errors without --force (exit $rc)"
grep -q "no terminator 0xFF inside text block 3" "$work/synth.out" ||
  fail "dos did not name the error: $(cat "$work/synth.out")"
"$tool" dos --image "$work/synth.img" --force -o "$work/c/SYNTH.EXE" >"$work/synth.out" 2>&1 ||
  fail "dos --force failed: $(cat "$work/synth.out")"
cp "$probe" "$work/c/PROBE.COM"

# errorlevel 0 is the only one below 1; PROBE leaves 7 before each run.
cat >"$work/c/RUN.BAT" <<'EOF'
@ECHO OFF
PROBE > BEFORE1.TXT
VGAZINE
IF ERRORLEVEL 1 GOTO BAD1
ECHO 0 > RC1.TXT
:BAD1
PROBE > AFTER1.TXT
PROBE BA > BEFORE2.TXT
MASKED
IF ERRORLEVEL 1 GOTO BAD2
ECHO 0 > RC2.TXT
:BAD2
PROBE > AFTER2.TXT
PROBE > BEFORE3.TXT
SYNTH
IF ERRORLEVEL 1 GOTO BAD3
ECHO 0 > RC3.TXT
:BAD3
PROBE > AFTER3.TXT
EOF
sed -i 's/$/\r/' "$work/c/RUN.BAT"

# A machine that behaves the same on every run: a fixed number of instructions per millisecond
# (a 386-class speed), no sound, no joystick or ports, plain memory, every frame drawn.
cat >"$work/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[dosbox]
machine=svga_s3
captures=$work/cap
memsize=4
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=fixed 6000
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
mount c "$work/c"
c:
call RUN.BAT
exit
EOF

# --- a display and DOSBox
x11_start 1024x768x24
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "cannot reach the display $DISPLAY"
export SDL_AUDIODRIVER=dummy
start_dosbox() {
  x11_spawn sh -c 'cd "$1" && exec timeout 600 dosbox -conf "$1/dosbox.conf" -noconsole' sh "$work" \
    >"$work/dosbox.log" 2>&1
  dosbox_pid=$spawned_pid
}
start_dosbox
# Now and then, on a loaded machine, DOSBox cannot open the display it was given at its start
# ("Can't init SDL"): then, and only then, it is started again, before any program has run, up
# to three times.
restarts=0

x() { timeout 30 "$@"; }

# running NAME: waits until DOSBox runs program NAME (its window title says so), and focuses its
# window. DOSBox makes a new window at each change of video mode, so it is looked up afresh.
wid=""
running() {
  for _ in $(seq 200); do
    for w in $(xdotool search --name '^DOSBox' 2>/dev/null || true); do
      if [[ $(xdotool getwindowname "$w" 2>/dev/null) =~ Program:\ +$1$ ]]; then
        wid=$w
        x xdotool windowfocus --sync "$wid" || fail "cannot focus DOSBox"
        return 0
      fi
    done
    if ! kill -0 "$dosbox_pid" 2>/dev/null; then
      if [[ $restarts -lt 3 && ! -e $work/c/BEFORE1.TXT ]] && grep -q "Can't init SDL" "$work/dosbox.log"; then
        echo "DOSBox could not open the display at its start: $(grep "Can't init SDL" "$work/dosbox.log")"
        restarts=$((restarts + 1))
        sleep 1
        start_dosbox
        continue
      fi
      fail "DOSBox ended before $1 ran"
    fi
    sleep 0.1
  done
  fail "$1 did not start within 20 s"
}

# shoot OUT: one screenshot by the screenshot key, moved to OUT.
shoot() {
  local before n
  before=$(find "$work/cap" -name '*.png' | wc -l)
  x xdotool key ctrl+F5
  for _ in $(seq 50); do
    n=$(find "$work/cap" -name '*.png' | wc -l)
    [[ $n -gt $before ]] && break
    sleep 0.1
  done
  [[ $n -gt $before ]] || fail "the screenshot key saved nothing"
  sleep 0.2  # the file is complete once DOSBox has closed it
  mv "$(find "$work/cap" -name '*.png' | sort | tail -n1)" "$1"
}

# capture STEP: the frame at rest as STEP.png: two screenshots half a second apart that agree.
capture() {
  for _ in 1 2 3 4 5; do
    shoot "$work/$1.png"
    sleep 0.5
    shoot "$work/$1-again.png"
    cmp -s "$work/$1.png" "$work/$1-again.png" && return 0
  done
  fail "$1: the screen did not come to rest"
}

# tap KEY: a press held about 80 ms, its release, and time for the move it starts to end. One
# xdotool does all three, so that starting a process does not lengthen the hold.
tap() {
  x xdotool keydown "$1" sleep 0.08 keyup "$1"
  sleep 0.4
}

# quit: Esc in the menu, pressed and released at once. The program ends on the press and sets
# text mode, for which DOSBox makes a new window; a release that comes after that is lost (SDL
# forgets the keys held in the old window), and DOSBox would repeat Esc into the next program.
quit() {
  x xdotool key --delay 0 Escape
}

hold() {  # hold KEY SECONDS
  x xdotool keydown "$1" sleep "$2" keyup "$1"
  sleep 0.6
}

# --- the simulator's side. The session's key script grows step by step; each step comes 400
# retraces after the previous one (the simulated reader is at rest long before).
keys=$work/session.keys
at=0
begin_session() { : >"$keys"; at=100; }
# same_at_rest STEP [IMAGE]: the shot equals the simulator's frame at rest after the script.
same_at_rest() {
  "$frame" "${2:-$work/issue.img}" "$work/$1.png" "$keys" "$at" >"$work/frame.out" 2>&1 ||
    fail "$1: $(cat "$work/frame.out")"
  echo "$1: the screen is the simulator's frame at rest"
}
# same_after STEP PRESS RELEASE LO HI STEP_BY [IMAGE]: the shot equals the frame at rest after
# PRESS and, h retraces later, RELEASE, for some h in LO, LO + STEP_BY, ... HI; the step is added
# to the script.
same_after() {
  local step=$1 image=${7:-$work/issue.img}
  "$frame" "$image" "$work/$step.png" "$keys" "$at" "$2" "$3" "$4" "$5" "$6" >"$work/frame.out" 2>&1 ||
    fail "$step: $(cat "$work/frame.out")"
  local h
  h=$(awk '/^h / {print $2}' "$work/frame.out")
  tail -n 2 "$work/frame.out" >>"$keys"
  echo "$step: the screen is the simulator's frame at rest after the key held $h retraces"
  at=$((at + h + 400))
}
# A tap of 80 ms moves the menu by one article (a move is 8 retraces, 114 ms), but DOSBox's clock
# advances in lumps on a loaded machine, so that a key can stay down for 8 retraces of its time:
# the hold is looked for in 1..15 retraces (one article or two), as for every key.
DOWN="E0,50 E0,D0"
UP="E0,48 E0,C8"
SPACE="39 B9"
ESC="01 81"
# shellcheck disable=SC2086
menu_tap() { same_after "$1" $2 1 15 1 "${3:-}"; }

# menu_at STEP IMAGE: the article whose selection at rest gives the shot, in the simulator.
menu_at() {
  local j i a
  for ((j = 0; j <= 26; j++)); do
    a=100
    for ((i = 0; i < j; i++)); do
      echo "$a E0 50"
      echo "$((a + 4)) E0 D0"
      a=$((a + 400))
    done >"$work/menu.keys"
    "$frame" "$2" "$work/$1.png" "$work/menu.keys" "$a" >/dev/null 2>&1 && { echo "$j"; return 0; }
  done
  return 1
}

mask_of() { awk '{print $2}' "$work/c/$1.TXT" | tr -d '\r'; }
mode_of() { awk '{print $4}' "$work/c/$1.TXT" | tr -d '\r'; }
# ended N NAME: run N's errorlevel was 0, and it left text mode 03 and the mask it found.
ended() {
  for _ in $(seq 100); do [[ -s $work/c/AFTER$1.TXT ]] && break; sleep 0.1; done
  [[ -s $work/c/AFTER$1.TXT ]] || fail "$2 did not end 10 s after Esc in the menu"
  [[ -s $work/c/RC$1.TXT ]] || fail "$2: the batch file saw an errorlevel other than 0"
  [[ $(mode_of "AFTER$1") == 03 ]] || fail "$2 left video mode $(mode_of "AFTER$1"), not 03"
  [[ $(mask_of "AFTER$1") == $(mask_of "BEFORE$1") ]] ||
    fail "$2 left the mask $(mask_of "AFTER$1"), it found $(mask_of "BEFORE$1")"
  echo "$2 ended with errorlevel 0, in text mode 03, the mask $(mask_of "AFTER$1") as it found it"
}

echo "== VGAZINE.EXE: the main path"
running VGAZINE
sleep 1
begin_session
capture 0-title
same_at_rest 0-title
tap Down
capture 1-down
menu_tap 1-down "$DOWN"
tap Down
capture 2-down
menu_tap 2-down "$DOWN"
tap space
capture 3-article
menu_tap 3-article "$SPACE"
tap Down
capture 4-line
# shellcheck disable=SC2086
same_after 4-line $DOWN 1 13 4   # a line or a few: a text line is 4 retraces
hold Down 0.4
capture 4-down
# shellcheck disable=SC2086
same_after 4-down $DOWN 1 41 4
tap Up
capture 4-up
# shellcheck disable=SC2086
same_after 4-up $UP 1 13 4   # back by a line or a few: the page shifted down from its end
cmp -s "$work/4-up.png" "$work/4-down.png" && fail "4-up: Up did not move the text"
hold Down 9
capture 5-held
# shellcheck disable=SC2086
same_after 5-held $DOWN 1 1200 4
tap Escape
sleep 1
capture 6-menu
menu_tap 6-menu "$ESC"
cmp -s "$work/6-menu.png" "$work/2-down.png" || fail "Esc did not bring back the menu as left"
for a in 0-title 1-down 2-down 3-article 4-line 4-down 5-held; do
  for b in 1-down 2-down 3-article 4-line 4-down 5-held; do
    [[ $a < $b ]] || continue
    cmp -s "$work/$a.png" "$work/$b.png" && fail "$a and $b look the same: a step did nothing"
  done
done
quit
ended 1 VGAZINE.EXE

echo "== MASKED.EXE: started with IRQ 1 masked; an instant tap, Down held past the end"
[[ $(mask_of BEFORE2) == BA ]] || fail "PROBE did not set the mask to BA"
running MASKED
sleep 1
begin_session
capture m0-title
cmp -s "$work/m0-title.png" "$work/0-title.png" || fail "MASKED.EXE did not start as VGAZINE.EXE"
x xdotool key --delay 0 Down
sleep 0.5
capture m1-instant
echo "$at E0 50 E0 D0" >>"$keys"
same_at_rest m1-instant
echo "m1-instant: an instant tap of Down moved the menu by one article"
at=$((at + 400))
tap space
capture m2-article
menu_tap m2-article "$SPACE"
hold Down 12
capture m3-end
pressed=$at
cp "$keys" "$work/before-end.keys"
# shellcheck disable=SC2086
same_after m3-end $DOWN 1 1200 4
# Article 1 (95 lines) scrolls off in under 400 retraces: the window is as blank as after 1200.
# shellcheck disable=SC2086
"$frame" "$work/issue.img" "$work/m3-end.png" "$work/before-end.keys" "$pressed" $DOWN 1200 1200 1 \
  >/dev/null 2>&1 || fail "m3-end: Down held 12 s did not reach the end of article 1"
echo "m3-end: the window is past the end of the article"
tap Escape
sleep 1
capture m4-menu
menu_tap m4-menu "$ESC"
quit
ended 2 MASKED.EXE

echo "== SYNTH.EXE: article 18 runs on into the next block"
running SYNTH
sleep 1
begin_session
# To article 18 by taps, each of which may move one article or two: the article selected is read
# from the screen as the simulator draws each, and the taps go on (Down or Up) until it is 18.
selected=0
for _ in 1 2 3 4 5 6; do
  for ((i = selected; i < 18; i++)); do tap Down; done
  for ((i = selected; i > 18; i--)); do tap Up; done
  capture s0-menu
  selected=$(menu_at s0-menu "$work/synth.img") ||
    fail "s0-menu: no article selected gives the simulator's frame"
  [[ $selected == 18 ]] && break
done
[[ $selected == 18 ]] || fail "s0-menu: the taps did not reach article 18"
for i in $(seq 18); do
  echo "$at E0 50" >>"$keys"
  echo "$((at + 4)) E0 D0" >>"$keys"
  at=$((at + 400))
done
same_at_rest s0-menu "$work/synth.img"
tap space
capture s1-article
menu_tap s1-article "$SPACE" "$work/synth.img"
hold Down 14
capture s2-on
# shellcheck disable=SC2086
same_after s2-on $DOWN 1 1800 4 "$work/synth.img"
# In the shipped image article 18 ends at its 0xFF: the same keys leave its window blank there.
"$frame" "$work/issue.img" "$work/s2-on.png" "$keys" "$at" >/dev/null 2>&1 &&
  fail "s2-on: the window shows what article 18 alone shows, not the text of the next block"
echo "s2-on: the window shows the next block's text, where article 18 alone shows none"
tap Escape
sleep 1
quit
ended 3 SYNTH.EXE

for _ in $(seq 100); do kill -0 "$dosbox_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$dosbox_pid" 2>/dev/null && fail "DOSBox did not end after the batch file"
echo "PASS"
