#!/usr/bin/env bash
# Checks a release folder as scripts/release.sh leaves it (default dist/):
#   - SHA256SUMS lists every artefact, and only those, and every sum holds;
#   - the Debian package: its control fields, its file list, the desktop entry and the programs
#     unpacked from it (tovalix-batch --version and the examples of tests/data/examples.csv), the
#     manual pages, and lintian with no error and no warning beyond those explained below;
#   - whichever other artefacts are there: the source archive, the page, the Windows zip, the
#     Python wheel and the R package, each by its contents.
# Usage: check-release.sh [DIST]. Needs dpkg-deb, lintian and groff (scripts/setup.sh test).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
dist=$(cd "${1:-$source_dir/dist}" && pwd)
# shellcheck source=../tests/data/examples.sh
source "$source_dir/tests/data/examples.sh"
version=$(sed -n 's/^project(Tovalix VERSION \([^ )]*\).*/\1/p' "$source_dir/CMakeLists.txt")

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

# The sums: every file but SHA256SUMS itself is listed, nothing else is, and each sum holds.
check "SHA256SUMS is there" test -s "$dist/SHA256SUMS"
listed=$(awk '{sub(/^\*/, "", $2); print $2}' "$dist/SHA256SUMS" | sort)
present=$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort)
check "SHA256SUMS lists exactly the artefacts ($(echo $present))" test "$listed" = "$present"
check "every sum holds" bash -c "cd '$dist' && sha256sum --check --strict --quiet SHA256SUMS"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Debian package.
deb=$dist/tovalix_${version}_amd64.deb
check "the Debian package is tovalix_${version}_amd64.deb" test -s "$deb"
if [ -s "$deb" ]; then
  field() { dpkg-deb --field "$deb" "$1"; }
  check "Package: tovalix" test "$(field Package)" = tovalix
  check "Version: $version" test "$(field Version)" = "$version"
  check "Architecture: amd64" test "$(field Architecture)" = amd64
  # Computed by dpkg-shlibdeps: the C library and Qt's widgets at least.
  depends=$(field Depends)
  check "Depends from dpkg-shlibdeps ($depends)" \
    bash -c '[[ $1 == *"libc6 (>="* && $1 == *"libqt6widgets6 (>="* ]]' _ "$depends"

  # The file list: what the install rules put under /usr, nothing elsewhere.
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
  for path in /usr/bin/Tovalix /usr/bin/tovalix-batch \
      /usr/share/man/man1/Tovalix.1.gz /usr/share/man/man1/tovalix-batch.1.gz \
      /usr/share/applications/io.tovalix.Tovalix.desktop \
      /usr/share/metainfo/io.tovalix.Tovalix.metainfo.xml \
      /usr/share/icons/hicolor/scalable/apps/io.tovalix.Tovalix.svg \
      /usr/share/doc/tovalix/README.md /usr/share/doc/tovalix/copyright \
      /usr/share/doc/tovalix/changelog.gz; do
    check "package holds $path" grep -qxF "$path" "$work/files"
  done
  for size in 16 22 24 32 48 64 128 256; do
    check "package holds the ${size}x${size} icon" \
      grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/io.tovalix.Tovalix.png" "$work/files"
  done
  check "nothing outside /usr, nothing under /usr/local" \
    test -z "$(grep -v '^/usr/' "$work/files"; grep '^/usr/local/' "$work/files")"

  # The unpacked tree: the entry starts the packaged program, the programs run.
  root=$work/root
  dpkg-deb --extract "$deb" "$root"
  check "desktop entry's Exec is /usr/bin/Tovalix" \
    grep -qx 'Exec=/usr/bin/Tovalix' "$root/usr/share/applications/io.tovalix.Tovalix.desktop"
  check "tovalix-batch --version names $version" \
    bash -c '"$1" --version | grep -qF "$2"' _ "$root/usr/bin/tovalix-batch" "$version"
  check "the changelog has a section for $version" \
    bash -c 'zcat "$1" | head -1 | grep -qF "tovalix ($2)"' _ "$root/usr/share/doc/tovalix/changelog.gz" "$version"
  for page in Tovalix tovalix-batch; do
    check "manual page $page(1) formats without warnings" \
      test -z "$(zcat "$root/usr/share/man/man1/$page.1.gz" | preconv | groff -man -ww -z -Tutf8 2>&1)"
  done
  # Every example of tests/data/examples.csv through the packaged program.
  examples_ok() {
    local name expected got
    for name in $(awk -F, 'NR > 1 { print $1 }' "$examples_csv"); do
      expected=$(example_batch_results "$name") || return 1
      got=$({ echo age,sex,height,weight,cr,cysc,uacr,upcr; example_input_row "$name"; } |
        "$root/usr/bin/tovalix-batch" --decimal-separator . --lf 2>/dev/null | tail -n 1 | cut -d, -f9-)
      [ "$got" = "$expected" ] || { echo "      $name: got $got, expected $expected"; return 1; }
    done
  }
  check "the packaged tovalix-batch gives every example's texts" examples_ok

  # lintian: no error, and no warning but those explained here. None is left at the moment; a
  # tag suppressed here must say why, on the line above it. Below warnings, lintian -I still
  # shows two informational tags: hardening-no-bindnow (dpkg-buildflags asks for -z now only
  # with hardening=+all) and binary-has-unneeded-section .comment (CPack strips with plain
  # strip, which keeps the compiler's identification; dh_strip would remove it).
  suppressed=(
  )
  lintian_args=(--fail-on error,warning)
  [ ${#suppressed[@]} -eq 0 ] || lintian_args+=(--suppress-tags "$(IFS=,; echo "${suppressed[*]}")")
  echo "lintian ${lintian_args[*]} $(basename "$deb"):"
  # lintian warns when run as root (as CI does); that line is not about the package.
  check "lintian finds no error or warning" \
    bash -c 'lintian "${@:2}" "$1" 2> >(grep -v "running with root privileges" >&2)' _ "$deb" "${lintian_args[@]}"
fi

# The other artefacts, where the release made them.
source_archive=$dist/tovalix-$version.tar.gz
if [ -f "$source_archive" ]; then
  tar -tzf "$source_archive" >"$work/source-files"
  for path in CMakeLists.txt CHANGELOG.md LICENSE engine/ batch/tovalix-batch.1 scripts/release.sh; do
    check "source archive holds tovalix-$version/$path" grep -qxF "tovalix-$version/$path" "$work/source-files"
  done
fi
page=$dist/tovalix-$version.html
if [ -f "$page" ]; then
  check "the page is one HTML file with its Content-Security-Policy" \
    bash -c 'head -c 4096 "$1" | grep -qi "<!doctype html" && grep -q "Content-Security-Policy" "$1"' _ "$page"
fi
zip=$dist/Tovalix-$version-windows-x64.zip
if [ -f "$zip" ]; then
  for name in Tovalix.exe tovalix-batch.exe tovalix.html LICENSE.txt README.txt; do
    check "Windows zip holds $name" bash -c 'cmake -E tar tf "$1" | grep -qxF "$2"' _ "$zip" "$name"
  done
fi
for wheel in "$dist"/tovalix-"$version"-*.whl; do
  [ -f "$wheel" ] || continue
  check "Python wheel $(basename "$wheel") holds the package" \
    bash -c 'cmake -E tar tf "$1" | grep -q "^tovalix/"' _ "$wheel"
done
r_package=$dist/tovalix_$version.tar.gz
if [ -f "$r_package" ]; then
  check "R package's DESCRIPTION says Version: $version" \
    bash -c 'tar -xzOf "$1" tovalix/DESCRIPTION | grep -qx "Version: $2"' _ "$r_package" "$version"
fi

[ "$failures" -eq 0 ] || { echo "check-release: $failures check(s) failed"; exit 1; }
echo "check-release: $dist is complete"
