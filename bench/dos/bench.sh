#!/usr/bin/env bash
# The DOS edition's size and speed: the program against its block, and the time a page render
# and a scroll step take in DOSBox at 386-class speeds. DOSBox runs headless (SDL's dummy video
# driver) as the machine of tests/support/dosbox.sh, the DOS test's, with a fixed number of
# instructions per millisecond ("cycles"); the figures are DOSBox's emulated time, measured by
# the BIOS clock inside it (timing.asm).
#
# Usage: bench/dos/bench.sh VGAZINE_TOOL [CYCLES ...]      (default: 3000 6000 12000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/dosbox.sh"
tool=${1:?usage: bench.sh VGAZINE_TOOL [CYCLES ...]}
shift
cycles=("$@")
[[ ${#cycles[@]} -gt 0 ]] || cycles=(3000 6000 12000)
for t in nasm dosbox; do command -v "$t" >/dev/null || { echo "bench.sh: $t is missing" >&2; exit 2; }; done

work=$(mktemp -d "${TMPDIR:-/tmp}/vgazine-dosbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
dosbox_command "$work/dosbox.conf" 300
"$tool" dos -o "$work/c/VGAZINE.EXE" >"$work/dos.out" 2>&1 || { cat "$work/dos.out" >&2; exit 1; }
nasm -f bin -I "$here/../../dos/" -DMAPFILE="$work/vgazine.map" -o "$work/vgazine.bin" \
  "$here/../../dos/vgazine.asm"
nasm -f bin -I "$here/../../dos/" -o "$work/vgatime.bin" "$here/timing.asm"
code=$((16#$(awk '$3 == "program_end" {print $2}' "$work/vgazine.map")))
stack_top=$((0x7E0))
echo "program: $code bytes of code; the block holds 2032, the layout gives the code 1507;"
echo "  $((stack_top - code)) bytes below 0x7E0 for the stack ($((1507 - code)) bytes under 1507)"
cp "$work/c/VGAZINE.EXE" "$work/c/VGATIME.EXE"
dd if="$work/vgatime.bin" of="$work/c/VGATIME.EXE" bs=1 seek=32 conv=notrunc status=none

printf '%-8s %14s %14s %14s %16s %14s %14s\n' cycles "render_page" "frame work" "step work" \
  "held-Down line" "retrace" "menu frame"
for c in "${cycles[@]}"; do
  rm -f "$work/c/T.TXT"
  dosbox_conf "$c" "$work/cap" "$work/c" "VGATIME > T.TXT" >"$work/dosbox.conf"
  SDL_VIDEODRIVER=dummy "${dosbox_cmd[@]}" >"$work/dosbox.log" 2>&1 || true
  [[ -s $work/c/T.TXT ]] || { echo "bench.sh: no figures at cycles $c" >&2; cat "$work/dosbox.log" >&2; exit 1; }
  # name N ticks -> milliseconds per run; a tick is 65536 / 1193182 s.
  ms() { awk -v n="$1" '$1 == n { printf "%.2f ms", $3 * 65536000 / 1193182 / $2 }' "$work/c/T.TXT"; }
  printf '%-8s %14s %14s %14s %16s %14s %14s\n' "$c" "$(ms render_page)" "$(ms frame)" \
    "$(ms step)" "$(ms paced_step)" "$(ms retrace)" "$(ms menu_frame)"
done
