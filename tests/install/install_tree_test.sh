#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a packager rely on:
# the desktop entry and the AppStream metadata pass their validators, the entry starts the
# installed program by its absolute path, every icon size is there at its size, and the manual
# page, README and licence are installed. Usage: install_tree_test.sh <build dir> <source dir>
set -euo pipefail

build=${1:?usage: install_tree_test.sh <build dir> <source dir>}
source=${2:?usage: install_tree_test.sh <build dir> <source dir>}
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
check() {  # what, then a command that succeeds when it holds
  local what=$1
  shift
  if "$@"; then
    echo "ok    $what"
  else
    echo "FAIL  $what"
    failures=$((failures + 1))
  fi
}
# Width and height from a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }

desktop=$prefix/share/applications/io.tovalix.Tovalix.desktop
metainfo=$prefix/share/metainfo/io.tovalix.Tovalix.metainfo.xml
check "desktop entry validates" desktop-file-validate "$desktop"
# --no-net: the screenshots' home page need not be reachable from the test machine.
check "AppStream metadata validates" appstreamcli validate --no-net "$metainfo"

exec_line=$(sed -n 's/^Exec=//p' "$desktop")
check "Exec names the installed program ($exec_line)" test "$exec_line" = "$prefix/bin/Tovalix"
check "the program is there" test -x "$prefix/bin/Tovalix"
check "the entry's icon is the installed one" grep -qx 'Icon=io.tovalix.Tovalix' "$desktop"
for key in Keywords 'Keywords\[ja\]' Comment 'Comment\[ja\]'; do
  check "entry has $key" grep -q "^$key=." "$desktop"
done
check "Japanese search keyword" grep -q '^Keywords=.*腎機能' "$desktop"

icons=$prefix/share/icons/hicolor
check "scalable icon" test -s "$icons/scalable/apps/io.tovalix.Tovalix.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/io.tovalix.Tovalix.png
  check "${size}x${size} icon" test "$( [ -f "$png" ] && png_size "$png")" = "${size}x${size}"
done

# Each screenshot is one of the repository's docs/ images.
while read -r image; do
  check "screenshot $image is in docs/" test -f "$source/docs/$image"
done < <(sed -n 's|.*<image[^>]*>.*/docs/\([^<]*\)</image>.*|\1|p' "$metainfo")
check "screenshots listed" grep -q '<screenshot ' "$metainfo"

check "manual page" test -s "$prefix/share/man/man1/Tovalix.1"
if command -v groff >/dev/null && command -v preconv >/dev/null; then
  check "manual page formats without warnings" \
    test -z "$(preconv "$prefix/share/man/man1/Tovalix.1" | groff -man -ww -z -Tutf8 2>&1)"
fi
check "README installed" cmp -s "$source/README.md" "$prefix/share/doc/tovalix/README.md"
check "licence installed" cmp -s "$source/LICENSE" "$prefix/share/doc/tovalix/LICENSE"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "installed tree is complete and valid"
