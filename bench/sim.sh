#!/usr/bin/env bash
# Times whole `vgazine-tool sim` processes, frames discarded, and prints simulated retraces per
# second: on the key scripts in keys/ and on the scrolling session of BM_ScrollArticleToItsEndAndBack
# (article 5 scrolled to its end and back, keys held only while the text moves), which
# vgazine_bench writes. Usage: bench/sim.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
tool=$build/vgazine-tool
work=$(mktemp -d "${TMPDIR:-/tmp}/vgazine-sim-bench.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/vgazine_bench" --scroll-keys >"$work/scroll-to-end-and-back.keys"
for keys in "$here"/keys/*.keys "$work/scroll-to-end-and-back.keys"; do
  start=$(date +%s.%N)
  out=$("$tool" sim --keys "$keys" 2>&1)
  end=$(date +%s.%N)
  retraces=$(sed -n 's/.* at retrace \([0-9]*\).*/\1/p' <<<"$out")
  awk -v r="$retraces" -v s="$start" -v e="$end" -v k="$(basename "$keys")" \
    'BEGIN { printf "%-28s %8d retraces in %.3f s: %.0f retraces/s\n", k, r, e - s, r / (e - s) }'
done
