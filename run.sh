#!/usr/bin/env bash
# Builds vgazine and starts the reader on the embedded issue. Installs the Debian packages it
# needs when they are missing.
#   ./run.sh [OPTIONS] [IMAGE]  the reader in a window; the arguments are the reader's own
#                     (--fullscreen, --scale K, --scaling sharp|nearest|integer, ...: see README)
#   ./run.sh --web [--port N]  builds the browser edition into build/web/ and serves it on
#                     http://127.0.0.1:N/ (8000 by default) until Ctrl+C
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

case "${1:-}" in
  "") ;;
  --web)
    port=8000
    if [[ $# -gt 1 ]]; then
      if [[ $# -ne 3 || "$2" != --port || ! "$3" =~ ^[0-9]{1,5}$ || "$3" -gt 65535 ]]; then
        echo "usage: ./run.sh --web [--port N]   (N: 0..65535; 0 picks a free port)" >&2
        exit 2
      fi
      port=$3
    fi
    # Only what building and serving need: no browser, no test packages, no desktop window.
    install_packages "${WEB_BUILD_PACKAGES[@]}"
    cmake -S . -B build/web-release -DCMAKE_BUILD_TYPE=Release -DVGAZINE_TESTS=OFF -DVGAZINE_BENCH=OFF \
      -DVGAZINE_DESKTOP=OFF -DVGAZINE_WEB=ON -DVGAZINE_WEB_DIR="$PWD/build/web"
    cmake --build build/web-release -j"$(nproc)" --target vgazine_web
    exec node frontends/web/serve.mjs build/web --port "$port"
    ;;
  -h | --help)
    sed -n '2,7s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
esac
install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVGAZINE_TESTS=OFF -DVGAZINE_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target vgazine vgazine-tool
exec build/release/frontends/desktop/vgazine "$@"
