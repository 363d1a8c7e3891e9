#!/usr/bin/env bash
# Builds vgazine and starts the reader on the embedded issue. Installs the Debian packages it
# needs when they are missing.
#   ./run.sh [OPTIONS] [IMAGE]  the reader in a window; the arguments are the reader's own
#                     (--fullscreen, --scale K, --scaling sharp|nearest|integer, ...: see README)
#   ./run.sh --web    builds the browser edition into build/web/ and serves it on
#                     http://127.0.0.1:8000/ until Ctrl+C
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

case "${1:-}" in
  "") ;;
  --web)
    install_packages "${BUILD_PACKAGES[@]}"
    install_web_packages
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVGAZINE_TESTS=OFF -DVGAZINE_BENCH=OFF \
      -DVGAZINE_WEB=ON -DVGAZINE_WEB_DIR="$PWD/build/web"
    cmake --build build/release -j"$(nproc)" --target vgazine_web
    exec node frontends/web/serve.mjs build/web --port 8000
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
