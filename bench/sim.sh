#!/usr/bin/env bash
# Times whole `vgazine-tool sim` processes on the benchmark key scripts, frames discarded, and
# prints simulated retraces per second. Usage: bench/sim.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../build/release}/vgazine-tool
for keys in "$here"/keys/*.keys; do
  start=$(date +%s.%N)
  out=$("$tool" sim --keys "$keys" 2>&1)
  end=$(date +%s.%N)
  retraces=$(sed -n 's/.* at retrace \([0-9]*\).*/\1/p' <<<"$out")
  awk -v r="$retraces" -v s="$start" -v e="$end" -v k="$(basename "$keys")" \
    'BEGIN { printf "%-20s %8d retraces in %.3f s: %.0f retraces/s\n", k, r, e - s, r / (e - s) }'
done
