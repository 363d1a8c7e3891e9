#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: lintian finds no errors, the
# desktop entry and the AppStream metadata validate, and after `dpkg --root` installs it into a
# scratch root the installed programs run, check the embedded issue, and have complete man pages;
# and `cmake --install` works from a build folder where only the programs were built.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb=$(scripts/package.sh | tail -n 1)
[[ -f $deb ]] || fail "scripts/package.sh printed \"$deb\", which is not a file"
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == "vgazine_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "$deb is not named vgazine_VERSION_ARCH.deb"

echo "== lintian"
lintian --fail-on error --info "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors on $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
echo "== dpkg --root $root -i $(basename "$deb")"
# The scratch root holds no libraries, so dependencies are checked by lintian and by running the
# programs against this machine's libraries, not by dpkg here.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
  --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg: $(cat "$work/dpkg.log")"
dpkg --root="$root" -s vgazine | grep -q '^Status: install ok installed' ||
  fail "dpkg does not list vgazine as installed in the scratch root"

bin=$root/usr/bin
for program in vgazine vgazine-tool; do
  [[ $("$bin/$program" --version) == "$program $version" ]] ||
    fail "$program --version prints \"$("$bin/$program" --version)\", not \"$program $version\""
done
"$bin/vgazine-tool" image -o "$work/issue.img" >/dev/null
"$bin/vgazine-tool" check "$work/issue.img" >"$work/check.txt" ||
  fail "the installed vgazine-tool check fails on the embedded issue: $(cat "$work/check.txt")"

share=$root/usr/share
desktop-file-validate "$share/applications/org.vgazine.vgazine.desktop" ||
  fail "desktop-file-validate refuses the desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.vgazine.vgazine.metainfo.xml" >/dev/null ||
  fail "appstreamcli refuses the metainfo"
for size in 16 32 48 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/vgazine.png
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  # The PNG header holds width and height as big-endian words at bytes 16 and 20.
  [[ $(od --endian=big -An -tu4 -j16 -N8 "$icon" | xargs) == "$size $size" ]] ||
    fail "$icon is not $size x $size"
done
# The DOS edition, as the installed vgazine-tool writes it, with its description.
"$bin/vgazine-tool" dos -o "$work/VGAZINE.EXE" >/dev/null 2>&1
cmp -s "$share/vgazine/VGAZINE.EXE" "$work/VGAZINE.EXE" ||
  fail "/usr/share/vgazine/VGAZINE.EXE is missing or not what vgazine-tool dos writes"
[[ -s $share/vgazine/FILE_ID.DIZ ]] || fail "no /usr/share/vgazine/FILE_ID.DIZ"
for f in copyright changelog.gz README.md $([[ -f NOTES.md ]] && echo NOTES.md); do
  [[ -f $share/doc/vgazine/$f ]] || fail "no /usr/share/doc/vgazine/$f"
done

# The man pages: every subcommand with its options, the keys of the window, the exit codes.
MANWIDTH=200 man -l "$share/man/man1/vgazine-tool.1.gz" >"$work/tool.man" 2>/dev/null
MANWIDTH=200 man -l "$share/man/man1/vgazine.1.gz" >"$work/reader.man" 2>/dev/null
commands=$("$bin/vgazine-tool" --help | sed -n '/^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:/,$p' |
  sed -n 's/^  \([a-z][a-z0-9-]*\).*/\1/p')
[[ -n $commands ]] || fail "vgazine-tool --help lists no subcommands"
for c in $commands; do
  grep -q "vgazine-tool $c\b" "$work/tool.man" || fail "vgazine-tool(1) lacks the $c command"
  for option in $("$bin/vgazine-tool" "$c" --help | sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p' | sort -u); do
    [[ $option == --help ]] && continue  # said once for all, in DESCRIPTION
    grep -q -- "$option" "$work/tool.man" || fail "vgazine-tool(1) lacks $c $option"
  done
done
for key in Alt+Enter F11 F12 Esc Space; do
  grep -q "$key" "$work/reader.man" || fail "vgazine(1) does not name the key $key"
done
grep -qi 'exit' "$work/reader.man" || fail "vgazine(1) says nothing of the exit status"
# `cmake --install` from a build folder where only the programs were built, as ./run.sh leaves it:
# the package's build folder with its icons and man pages taken away.
build=build/package/build
rm -rf "$build/packaging/icons" "$build/packaging/man"
DESTDIR="$work/again" cmake --install "$build" >"$work/install.log" 2>&1 ||
  fail "cmake --install fails in a folder where only the programs were built: $(tail -n 5 "$work/install.log")"
for f in icons/hicolor/48x48/apps/vgazine.png man/man1/vgazine.1 man/man1/vgazine-tool.1; do
  [[ -s $work/again/usr/share/$f ]] || fail "cmake --install in a folder of programs only left out $f"
done
echo "PASS: $(basename "$deb"): lintian clean of errors, installed, runs, man pages complete;" \
  "cmake --install builds what it installs"
