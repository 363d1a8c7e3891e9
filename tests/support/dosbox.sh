# The DOSBox machine that runs our DOS program, for the DOS end-to-end test (tests/dos/e2e.sh)
# and the DOS bench (bench/dos/bench.sh); sourced, with bash's errexit, nounset and pipefail on.
#
#   dosbox_conf CYCLES CAPTURES DRIVE_C LINE...
#                     prints a DOSBox configuration: a machine that behaves the same on every run
#                     at CYCLES instructions a millisecond (a fixed 386-class speed), no sound, no
#                     joystick or ports, plain memory, every frame drawn; screenshots (Ctrl+F5)
#                     into the folder CAPTURES; the folder DRIVE_C mounted as C:, on which the
#                     LINEs run in turn, then DOSBox exits
#   dosbox_command CONF SECONDS
#                     sets the array dosbox_cmd to the command that runs DOSBox on CONF, in CONF's
#                     folder, without its console, with SDL's dummy audio driver, ended after
#                     SECONDS; one process (sh, then timeout), so that ending it ends DOSBox

dosbox_conf() {
  local cycles=$1 captures=$2 drive_c=$3
  shift 3
  cat <<EOF
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[dosbox]
machine=svga_s3
captures=$captures
memsize=4
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=fixed $cycles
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
mount c "$drive_c"
c:
EOF
  printf '%s\n' "$@" exit
}

dosbox_command() {
  # shellcheck disable=SC2016
  dosbox_cmd=(sh -c 'cd "$(dirname "$1")" && SDL_AUDIODRIVER=dummy exec timeout "$2" dosbox -conf "$1" -noconsole'
    sh "$1" "$2")
}
