#!/usr/bin/env bash
# The man pages read as man pages: rendered at 80 columns no line is wider, each has the sections
# a reader looks for, and vgazine-tool(1) lists every command with every option of its --help.
#
# Usage: man_test.sh MAN_DIR VGAZINE_TOOL    (MAN_DIR holds vgazine.1 and vgazine-tool.1)
# Exit 77 (skip) when man is not installed.
set -euo pipefail
export LC_ALL=C.UTF-8  # lengths in characters
dir=${1:?usage: man_test.sh MAN_DIR VGAZINE_TOOL}
tool=${2:?usage: man_test.sh MAN_DIR VGAZINE_TOOL}
command -v man >/dev/null || { echo "SKIP: man is not installed (Debian: apt-get install man-db)"; exit 77; }

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# render PAGE WIDTH: the page as man shows it in a terminal of WIDTH columns, without formatting.
render() { MANWIDTH=$2 MAN_KEEP_FORMATTING= man --no-hyphenation --no-justification -l "$1" 2>&1 | col -bx; }

reader_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
tool_sections=(NAME SYNOPSIS DESCRIPTION COMMANDS "KEY SCRIPTS" KEYS "EXIT STATUS" FILES EXAMPLES
  "SEE ALSO")
for page in vgazine vgazine-tool; do
  file=$dir/$page.1
  [[ -s $file ]] || { fail "no $file"; continue; }
  text=$(render "$file" 80)
  wide=$(while IFS= read -r line; do ((${#line} <= 80)) || echo "${#line}: $line"; done <<<"$text")
  [[ -z $wide ]] || fail "$page(1) has lines wider than 80 columns:"$'\n'"$wide"
  # The section headings, at the left margin, in this order.
  if [[ $page == vgazine ]]; then expected=("${reader_sections[@]}"); else expected=("${tool_sections[@]}"); fi
  headings=$(grep -E '^[A-Z][A-Z ]+$' <<<"$text" || true)
  [[ $headings == "$(printf '%s\n' "${expected[@]}")" ]] ||
    fail "$page(1) has the sections [${headings//$'\n'/, }], not [$(printf '%s, ' "${expected[@]}")]"
  # Nothing of roff left unread: no request shown as text, no unknown escape.
  grep -nE '^ *\.[A-Za-z]|\\f[BIRP]|\\\(' <<<"$text" && fail "$page(1) shows roff source"
done

# Every command of vgazine-tool, with every option its --help lists.
text=$(render "$dir/vgazine-tool.1" 200)
commands=$("$tool" --help | sed -n '/^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:/,/^$/p' |
  sed -n 's/^  \([a-z][a-z0-9-]*\).*/\1/p')
[[ -n $commands ]] || fail "vgazine-tool --help lists no commands"
for c in $commands; do
  section=$(awk -v c="   $c" '$0 == c { on = 1; next } /^   [a-z]/ { on = 0 } /^[A-Z]/ { on = 0 } on' <<<"$text")
  [[ -n $section ]] || { fail "vgazine-tool(1) has no subsection for $c"; continue; }
  grep -q "^       vgazine-tool $c\b" <<<"$text" || fail "the synopsis of vgazine-tool(1) lacks $c"
  for option in $("$tool" "$c" --help | sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p' | sort -u); do
    [[ $option == --help ]] && continue
    grep -q -- "$option" <<<"$section" || fail "vgazine-tool(1) lacks $c $option"
  done
done
[[ $failed == 0 ]] && echo "PASS: the man pages fit 80 columns, have their sections, list every option"
exit $failed
