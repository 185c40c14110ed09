#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and tests them under wine:
#   - ctest in build-windows/: the whole engine and batch suites, the x87-against-software
#     differential test, the import check and the window's tests, in a throw-away wine prefix
#     (scripts/wine-prefix.sh, removed afterwards) and under Xvfb for the window;
#   - tovalix-batch.exe against the Linux program, byte for byte: samples/, a generated
#     100,000-row table, and the files Japanese Excel writes; the catalogue's equations on the
#     generated tables; a Japanese file name; exit codes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh windows

TOVALIX_WINDOWS_TESTS=ON ./scripts/build-windows.sh

work=$(mktemp -d)
WINEPREFIX=$(./scripts/wine-prefix.sh "$work/prefix")
export WINEPREFIX
# The window tests' X display, up before wine starts anything: wine's desktop process belongs to
# the display it was started on. Started by wineboot without one, it lingered for a few seconds,
# and a window test that began meanwhile could not make its windows (error 1400) or lost them.
source tests/e2e/xvfb_session.sh
start_xvfb
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    stop_session
    rm -rf "$work"
}
trap cleanup EXIT
# One wine server for the whole run (a program started while an idle server shuts down fails),
# and wine's own services started now, apart from the tests: they live as long as the server,
# and started by a test they would hold its output open, so that ctest waited for them.
wineserver -p
scripts/wine-run.sh wineboot </dev/null >/dev/null 2>&1

failed=0
ctest --preset windows -j"$(nproc)" || failed=1
# The rest runs console programs only.
stop_session
unset DISPLAY

# ---- tovalix-batch.exe and the Linux program, byte for byte
source scripts/ci-preset.sh
cmake --preset "$(ci_preset native)" >/dev/null
cmake --build --preset native
linux=build-native/batch/tovalix-batch
windows=(scripts/wine-run.sh build-windows/tovalix-batch.exe)

in=$work/in
mkdir -p "$in"
./scripts/generated-table.sh 100000 >"$in/generated.csv"
./scripts/generated-table.sh --equations 100000 >"$work/equations.csv"
crlf() { sed 's/$/\r/'; }
table='ID,年齢,性別,身長（cm）,体重(kg),Cr(mg/dl),Cys-C,備考
1,60,男性,170,65,0.9,0.8,"病棟 3, ベッド 7"
2,60,女性,170,65,0.9,0.8,①Ⅱ㈱ 髙﨑 ～ ∥ － ￢ ￥
3,７５,Ｍ,170,65,88,0.8,
4,60,2,170,65,0,0.8,"複数行の
備考"'
printf '%s\n' "$table" | crlf | iconv -f UTF-8 -t CP932 >"$in/excel-cp932.csv"
{ printf '\xEF\xBB\xBF'; printf '%s\n' "$table" | crlf; } >"$in/excel-utf8-bom.csv"
printf '%s\n' "$table" | crlf >"$in/crlf.csv"
printf '%s\n' "$table" | tr '\n' '\r' >"$in/cr-only.csv"
cp "$in/excel-cp932.csv" "$in/患者.csv"

# same NAME ARGS...: both programs with the same arguments must write the same bytes to standard
# output and to standard error, and end with the same code.
same() {
    local name=$1 linux_code=0 windows_code=0
    shift
    LC_ALL=C.UTF-8 "$linux" "$@" >"$work/linux.out" 2>"$work/linux.err" </dev/null || linux_code=$?
    LC_ALL=C.UTF-8 "${windows[@]}" "$@" >"$work/windows.out" 2>"$work/windows.err" </dev/null || windows_code=$?
    if cmp -s "$work/linux.out" "$work/windows.out" && cmp -s "$work/linux.err" "$work/windows.err" &&
       [ "$linux_code" = "$windows_code" ]; then
        echo "tovalix-batch.exe: same as Linux for $name (exit $windows_code, $(wc -c <"$work/windows.out") bytes)"
    else
        echo "FAIL: tovalix-batch.exe differs from Linux for $name (exit $windows_code, Linux $linux_code)"
        # (cmp and diff end with 1 here: the comparisons go on.)
        cmp "$work/linux.out" "$work/windows.out" | head -3 || true
        diff "$work/linux.err" "$work/windows.err" | head -5 || true
        failed=1
    fi
    last_code=$windows_code
}
# expect_exit CODE: the exit code of the last comparison.
expect_exit() {
    [ "$last_code" = "$1" ] || { echo "FAIL: exit code $last_code, expected $1"; failed=1; }
}

for input in samples/*.csv "$in"/*.csv; do
    same "$(basename "$input")" "$input"
    expect_exit 0
done
same "excel-cp932.csv to UTF-8 with a byte order mark" --output-encoding utf-8-bom "$in/excel-cp932.csv"
same "excel-utf8-bom.csv to code page 932, LF" --output-encoding cp932 --lf "$in/excel-utf8-bom.csv"
same "the decimal comma" --decimal-separator , samples/patients.csv
# The catalogue's equations: the generated tables and a code page 932 file, µmol/L once.
same "generated.csv with --equations all" --equations all "$in/generated.csv"
same "equations.csv with --equations all" --equations all "$work/equations.csv"
same "equations.csv with --equations all --cr-unit umol/l" --equations all --cr-unit umol/l "$work/equations.csv"
same "excel-cp932.csv with --equations adult,child" --equations adult,child "$in/excel-cp932.csv"
same "an unknown equation" --equations adult,EGFR samples/patients.csv
expect_exit 2
same "--template" --template
same "--help" --help
same "a missing file" "$in/no-such.csv"
expect_exit 1
same "a bad option" --frobnicate
expect_exit 2

# A Japanese file name given relative to the folder it is in, and standard input.
root=$PWD
code=0
(cd "$in" && LC_ALL=C.UTF-8 "$root/scripts/wine-run.sh" "$root/build-windows/tovalix-batch.exe" 患者.csv) \
    >"$work/windows.out" 2>"$work/windows.err" || code=$?
LC_ALL=C.UTF-8 "$linux" "$in/excel-cp932.csv" >"$work/linux.out" 2>/dev/null
if [ "$code" = 0 ] && cmp -s "$work/linux.out" "$work/windows.out" && grep -qF '患者.csv: cp932' "$work/windows.err"; then
    echo "tovalix-batch.exe: reads 患者.csv by its Japanese name"
else
    echo "FAIL: tovalix-batch.exe 患者.csv: exit $code: $(cat "$work/windows.err")"
    failed=1
fi
if LC_ALL=C.UTF-8 "${windows[@]}" <"$in/excel-cp932.csv" >"$work/windows.out" 2>/dev/null &&
   cmp -s "$work/linux.out" "$work/windows.out"; then
    echo "tovalix-batch.exe: standard input in binary mode, the same bytes"
else
    echo "FAIL: tovalix-batch.exe reads standard input differently"
    failed=1
fi

# The zip: both programs, 64-bit, importing only Windows' own DLLs, the licence and the README;
# the batch tool in it runs.
zip=$(ls build-windows/Tovalix-*-windows-x64.zip)
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$root/$zip")
ls "$work/zip"/*.exe >"$work/zip-programs.txt"
expected="LICENSE.txt README.txt Tovalix.exe tovalix-batch.exe"
[ -f build-web/tovalix.html ] && expected="$expected tovalix.html"
actual=$(cd "$work/zip" && ls | LC_ALL=C sort -f | tr '\n' ' ' | sed 's/ $//')
expected=$(printf '%s\n' $expected | LC_ALL=C sort -f | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" = "$expected" ] &&
   tests/imports/windows_imports_test.sh x86_64-w64-mingw32-objdump "$work/zip-programs.txt" &&
   ! x86_64-w64-mingw32-objdump -f "$work/zip"/*.exe | grep 'file format' | grep -qv 'pei-x86-64' &&
   [ "$(LC_ALL=C.UTF-8 scripts/wine-run.sh "$work/zip/tovalix-batch.exe" --version)" = "tovalix-batch $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)" ]; then
    echo "$zip: $actual"
else
    echo "FAIL: $zip holds '$actual', expected '$expected', or its programs are wrong"
    failed=1
fi

# Messages to a console: wine gives a terminal to the program as a Windows console, so this takes
# the WriteConsoleW route (UTF-8 bytes written to a console would be read in its code page).
script -qc "LC_ALL=C.UTF-8 scripts/wine-run.sh build-windows/tovalix-batch.exe --frobnicate" /dev/null \
    </dev/null >"$work/console" 2>&1 || true
if grep -qF '不明なオプション「--frobnicate」です' "$work/console"; then
    echo "tovalix-batch.exe: Japanese messages in a console"
else
    echo "FAIL: tovalix-batch.exe's message in a console: $(od -c "$work/console" | head -5)"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "all Windows tests passed"
exit "$failed"
