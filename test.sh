#!/usr/bin/env bash
# Builds vgazine from nothing and runs all its tests. Installs the Debian packages it needs
# when they are missing. With --sanitize, builds and tests under AddressSanitizer and
# UndefinedBehaviorSanitizer instead, in a build folder of its own.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

sanitize=OFF
build=build/test
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=ON
  build=build/sanitize
fi

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The browser edition is built and tested in the plain run; the sanitizers see its native parts.
web=OFF
if [[ "$sanitize" == OFF ]]; then
  install_web_packages
  web=ON
fi

if [[ "$sanitize" == OFF ]]; then
  echo "== checking the formatting"
  git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
fi

echo "== building ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGAZINE_WERROR=ON \
  -DVGAZINE_SANITIZE="$sanitize" -DVGAZINE_BENCH="$([[ $sanitize == ON ]] && echo OFF || echo ON)" \
  -DVGAZINE_WEB="$web"
cmake --build "$build" -j"$(nproc)"

echo "== testing"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

if [[ "$sanitize" == OFF ]]; then
  echo "== the Debian package"
  bash tests/package/package_test.sh
fi
