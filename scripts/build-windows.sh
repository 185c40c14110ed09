#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's MinGW-w64 and packs the portable zip:
#   build-windows/Tovalix.exe          the window
#   build-windows/tovalix-batch.exe    the batch tool
#   build-windows/Tovalix-<version>-windows-x64.zip
# The engine keeps the x87 backend (MinGW's long double is the 80-bit format), and everything is
# linked statically, so the programs need nothing beyond Windows' own DLLs.
# TOVALIX_WINDOWS_TESTS=ON also builds the tests, for scripts/test-windows.sh to run under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_WINDOWS_BUILD_DIR:-build-windows}
source scripts/ci-preset.sh
cmake --preset "$(ci_preset windows)" -B "$dir" -DTOVALIX_BUILD_TESTS="${TOVALIX_WINDOWS_TESTS:-OFF}" >/dev/null
cmake --build "$dir" -j"${TOVALIX_JOBS:-$(nproc)}"

# The programs at the top of the build directory, where docs/windows.md says they are, without
# their symbols (a third of the size).
programs=()
while read -r program; do
    [ -n "$program" ] || continue
    x86_64-w64-mingw32-strip -o "$dir/$(basename "$program")" "$program"
    programs+=("$(basename "$program")")
done <"$dir/windows-programs.txt"

# The zip: the programs, the web page when it is built, the licence, and a short README in
# Japanese and English (UTF-8 with a byte order mark and CRLF, as Notepad expects).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
name=Tovalix-$version-windows-x64
stage=$dir/zip/$name
rm -rf "$dir/zip" "$dir/$name.zip"
mkdir -p "$stage"
for program in "${programs[@]}"; do cp "$dir/$program" "$stage/"; done
page=${TOVALIX_WINDOWS_PAGE:-build-web/tovalix.html}  # scripts/release.sh names its own
[ -f "$page" ] && cp "$page" "$stage/tovalix.html"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' docs/windows-README.txt; } >"$stage/README.txt"
# The files at the zip's top: Explorer's "Extract All" makes the folder itself.
(cd "$stage" && cmake -E tar cf "../../$name.zip" --format=zip -- *)
rm -rf "$dir/zip"
echo "$dir/$name.zip: $(cd "$dir" && unzip -Z1 "$name.zip" 2>/dev/null | tr '\n' ' ' || echo "(unzip is not installed)")"
