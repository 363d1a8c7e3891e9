#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs each in turn.
#
#   scripts/fuzz.sh [--seconds N] [--runs N] [TARGET...]
#
# Each target runs for N seconds (default 60), or for N executions with --runs, starting from
# its committed seeds (tests/fuzz/corpus/TARGET) and the inputs earlier runs kept
# (build/fuzz/corpus/TARGET), with its dictionary (tests/fuzz/TARGET.dict). Prints executions,
# executions per second and coverage per target. Exits 1 if any target found a fault, whose
# reproducer is left in build/fuzz/findings/; run the target binary on that file to see it again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

seconds=60
runs=
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "fuzz.sh: --seconds takes a whole number of seconds above 0" >&2; exit 2; }
[[ -z "$runs" || "$runs" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: --runs takes a whole number" >&2; exit 2; }

install_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

build=build/fuzz
mkdir -p "$build"
echo "== building the fuzz targets ($build)"
# The issue is built with the instrumented tools too; their leaks at exit are not the targets'.
ASAN_OPTIONS=detect_leaks=0 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVGAZINE_FUZZ=ON -DVGAZINE_TESTS=OFF -DVGAZINE_BENCH=OFF \
  -DVGAZINE_DESKTOP=OFF -DVGAZINE_WEB=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 2; }
all=$(sed -n 's/^set(VGAZINE_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
[[ ${#targets[@]} -eq 0 ]] && read -ra targets <<< "$all"
for t in "${targets[@]}"; do
  [[ " $all " == *" $t "* ]] || { echo "fuzz.sh: no target \"$t\" (targets: $all)" >&2; exit 2; }
done
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" \
  --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/findings"
# The targets' scratch folders, in memory where there is a /dev/shm.
[[ -d /dev/shm ]] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
summary=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/$t-"
        -timeout=25 -rss_limit_mb=2048)
  [[ -n "$runs" ]] && args=(-runs="$runs" -print_final_stats=1 -artifact_prefix="$build/findings/$t-"
                            -timeout=25 -rss_limit_mb=2048)
  [[ -f "tests/fuzz/$t.dict" ]] && args+=(-dict="tests/fuzz/$t.dict")
  [[ -f "tests/fuzz/$t.options" ]] && read -ra extra < "tests/fuzz/$t.options" && args+=("${extra[@]}")
  echo "== fuzzing $t"
  log="$build/$t.log"
  status=0
  "$build/tests/fuzz/fuzz_$t" "${args[@]}" "$corpus" "tests/fuzz/corpus/$t" > "$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  line=$(printf '%-12s %12s executions %8s/s   %s' "$t" "${execs:-?}" "${rate:-?}" "${cov:-}")
  if [[ $status -ne 0 ]]; then
    line+="   FOUND A FAULT (exit $status), see $log"
    failed+=("$t")
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" || tail -20 "$log"
  fi
  echo "$line"
  summary+=("$line")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz.sh: faults found by ${failed[*]}; reproducers in $build/findings/" >&2
  exit 1
fi
