# The machinery of the DOS end-to-end test (e2e.sh), sourced by it once $work, $frame and fail
# are set: DOSBox started (and started again when it cannot open the display), its window, its
# screenshots at rest and keys held as a person holds them; the simulator's side of each
# comparison; and what a program leaves behind when it ends.
#
#   start_dosbox      runs DOSBox on $work/dosbox.conf under the display; sets dosbox_pid
#   running NAME      waits until DOSBox runs program NAME, and focuses its window
#   capture STEP      the frame at rest as $work/STEP.png
#   tap KEY, hold KEY SECONDS, quit    keys pressed in the DOSBox window
#   begin_session, same_at_rest, same_after, menu_tap, menu_at    the simulator's frames
#   ended N NAME      run N of RUN.BAT ended with errorlevel 0, text mode and the mask it found

dosbox_command "$work/dosbox.conf" 600
start_dosbox() {
  x11_spawn "${dosbox_cmd[@]}" >"$work/dosbox.log" 2>&1
  dosbox_pid=$spawned_pid
}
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
