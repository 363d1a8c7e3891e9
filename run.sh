#!/usr/bin/env bash
# Builds vgazine and starts the reader on the embedded issue. Installs the Debian packages it
# needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVGAZINE_TESTS=OFF -DVGAZINE_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target vgazine vgazine-tool
exec build/release/frontends/desktop/vgazine
