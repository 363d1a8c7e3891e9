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
# shot. After each program the batch file must see errorlevel 0, text mode 03 and the mask found
# before it. Exit 77 (skip) when DOSBox or Xvfb is missing.
#
# The machine DOSBox emulates is tests/support/dosbox.sh's (the bench's too); starting DOSBox,
# its window, screenshots, keys and the simulator's side of each comparison are in session.sh.
set -euo pipefail

tool=${1:?usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM}
frame=${2:?usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM}
probe=${3:?usage: e2e.sh VGAZINE_TOOL DOS_FRAME PROBE_COM}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11.sh"
source "$here/../support/dosbox.sh"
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
source "$here/session.sh"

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

# The machine of tests/support/dosbox.sh at 6,000 instructions a millisecond, running RUN.BAT.
dosbox_conf 6000 "$work/cap" "$work/c" "call RUN.BAT" >"$work/dosbox.conf"

# --- a display and DOSBox
x11_start 1024x768x24
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "cannot reach the display $DISPLAY"
start_dosbox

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
