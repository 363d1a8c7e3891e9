# The Debian packages vgazine needs, and a function that installs the missing ones.
BUILD_PACKAGES=(g++ cmake make pkg-config libpng-dev libsdl2-dev libx11-dev libcli11-dev libwebp-dev libgif-dev libjpeg-dev libimagequant-dev)
# What scripts/package.sh needs to make and check the Debian package.
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream man-db nasm)
TEST_PACKAGES=(git clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xauth xdotool x11-utils man-db imagemagick procps nasm dosbox)
# The browser edition: its compiler (emscripten, which runs on Node.js and finds acorn through
# NODE_PATH) and the browser its tests drive. npm comes with some builds of nodejs: see
# install_web_packages.
WEB_PACKAGES=(emscripten node-acorn nodejs chromium nasm)
# What building and serving the site needs (./run.sh --web): the build's packages without the
# desktop window's, the compiler, and nasm for the DOS edition the site offers; no browser, no
# test packages.
WEB_BUILD_PACKAGES=()
for p in "${BUILD_PACKAGES[@]}"; do
  [[ $p == libsdl2-dev || $p == libx11-dev ]] || WEB_BUILD_PACKAGES+=("$p")
done
WEB_BUILD_PACKAGES+=(emscripten node-acorn nodejs nasm)

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "== installing ${missing[*]}"
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" ||
    { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
}

# The web packages, npm when nodejs has not brought it, and the npm packages of the browser tests
# (tests/web/package-lock.json) when they are missing or the lock has changed since. The pins are
# releases that run on Debian 12's own Node.js 18 (playwright-core 1.61 is the last that does).
install_web_packages() {
  install_packages "${WEB_PACKAGES[@]}"
  command -v npm >/dev/null || install_packages npm
  # A copy of the lock kept in node_modules after npm ci tells whether the pins have moved since.
  if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.vgazine-lock.json; then
    echo "== installing the npm packages of tests/web"
    (cd tests/web && npm ci --no-audit --no-fund && cp package-lock.json node_modules/.vgazine-lock.json)
  fi
}
