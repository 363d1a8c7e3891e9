#!/usr/bin/env bash
# Builds the Debian package of vgazine, build/package/vgazine_VERSION_ARCH.deb, with Debian's own
# tools: the programs built with Debian's hardening flags (dpkg-buildflags), installed into a
# staging root by `cmake --install`, dependencies found by dpkg-shlibdeps, packed by dpkg-deb.
# Installs the Debian packages it needs when they are missing. Prints the package's path as its
# last line.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

out=$PWD/build/package
build=$out/build
root=$out/root

echo "== building for the package ($build)" >&2
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DVGAZINE_TESTS=OFF -DVGAZINE_BENCH=OFF >&2
cmake --build "$build" -j"$(nproc)" >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
changelog_version=$(sed -n '1s/^vgazine (\([^)]*\)).*/\1/p' packaging/debian/changelog)
if [[ "$version" != "$changelog_version" ]]; then
  echo "package.sh: packaging/debian/changelog starts at $changelog_version, the sources are at" \
    "$version: add a changelog entry for $version" >&2
  exit 2
fi
arch=$(dpkg --print-architecture)

echo "== installing into $root" >&2
rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --strip >&2
doc=$root/usr/share/doc/vgazine
install -m 644 packaging/debian/copyright "$doc/copyright"
gzip -9n -c packaging/debian/changelog >"$doc/changelog.gz"
gzip -9n "$root"/usr/share/man/man1/*.1
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root"/usr/bin/*

# dpkg-shlibdeps reads a source package's control file: give it the smallest one.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: vgazine\n\nPackage: vgazine\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$root"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: vgazine
Version: $version
Architecture: $arch
Maintainer: vgazine developers <vgazine@users.noreply.github.com>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: misc
Priority: optional
Description: reader for a 320x200 VGA electronic magazine
 vgazine reads an electronic magazine in the manner of the DOS e-zines of the
 mid-1990s, and ships with an original issue: "Trinadtsatyi rezhim" (Mode
 Thirteen), issue 1, 27 articles in Russian about programming the 320x200 VGA
 mode, palettes, the keyboard and the demo scene.
 .
 The reader shows a title picture with a smoothly scrolling menu and an
 article viewer that scrolls a line at a time, driven by four keys. It runs
 on a small virtual PC of its own, frame for frame as on the original
 hardware. vgazine-tool builds, checks, extracts, simulates and plays content
 images.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/vgazine_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >&2
echo "$deb"
