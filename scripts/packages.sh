# The Debian packages vgazine needs, and a function that installs the missing ones.
BUILD_PACKAGES=(g++ cmake make pkg-config libpng-dev libsdl2-dev libx11-dev libcli11-dev help2man libwebp-dev libgif-dev libjpeg-dev libimagequant-dev)
# What scripts/package.sh needs to make and check the Debian package.
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream man-db)
TEST_PACKAGES=(git clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xauth xdotool imagemagick procps nasm)
# The browser edition: its compiler (emscripten, which runs on Node.js and finds acorn through
# NODE_PATH) and the browser its tests drive. npm comes with some builds of nodejs: see
# install_web_packages.
WEB_PACKAGES=(emscripten node-acorn nodejs chromium)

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
# (tests/web/package-lock.json) when they are missing.
install_web_packages() {
  install_packages "${WEB_PACKAGES[@]}"
  command -v npm >/dev/null || install_packages npm
  if [[ ! -d tests/web/node_modules/playwright-core ]]; then
    echo "== installing the npm packages of tests/web"
    (cd tests/web && npm ci --no-audit --no-fund)
  fi
}
