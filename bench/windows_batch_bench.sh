#!/usr/bin/env bash
# tovalix-batch.exe under wine against the Linux tovalix-batch on the same generated tables
# (bench/patients_table.sh, as bench/batch_bench.sh makes them: UTF-8 with LF, and code page 932
# with CRLF), the programs taking turns run by run so that both see the same load, and wine's own
# cost beside them: the same program printing its version (the floor of any program under wine).
# Each run's output of the two programs must be the same bytes. CPU time is user + system of the
# program's process, both threads; wineserver's share is not in it. The load average is printed
# beside every run and median, as the machine is shared.
#
# Usage: bench/windows_batch_bench.sh [ROWS]   (default 1000000)
# TOVALIX_BENCH_RUNS (default 5): runs of each program on each table, and of wine's floor.
# Needs the Linux program in TOVALIX_BUILD_DIR (default build) and build-windows/tovalix-batch.exe
# (scripts/build-windows.sh); makes a throw-away wine prefix and removes it afterwards.
# The peak RSS under wine is the wine process's, with wine's own libraries in it.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
runs=${TOVALIX_BENCH_RUNS:-5}
linux_exe=${TOVALIX_BUILD_DIR:-build}/batch/tovalix-batch
windows_exe=build-windows/tovalix-batch.exe
[[ $rows =~ ^[0-9]+$ ]] || { echo "ROWS must be a whole number: $rows" >&2; exit 2; }
[ -x "$linux_exe" ] || { echo "not built: $linux_exe (cmake --build ${TOVALIX_BUILD_DIR:-build} --target tovalix-batch)" >&2; exit 1; }
[ -f "$windows_exe" ] || { echo "not built: $windows_exe (scripts/build-windows.sh)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
WINEPREFIX=$(scripts/wine-prefix.sh "$work/wine")
export WINEPREFIX
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

bench/patients_table.sh "$rows" >"$work/utf-8.csv"
iconv -f UTF-8 -t CP932 "$work/utf-8.csv" | sed 's/$/\r/' >"$work/cp932.csv"
echo "tables: $rows rows; utf-8 $(du -h "$work/utf-8.csv" | cut -f1), cp932 CRLF $(du -h "$work/cp932.csv" | cut -f1)"
echo "Linux:   $linux_exe"
echo "Windows: $windows_exe under $(wine --version 2>/dev/null)"

# wine keeps its server and its services running between runs, as a Windows session would.
wineserver -p
scripts/wine-run.sh wineboot </dev/null >/dev/null 2>&1

load() { cut -d' ' -f1 /proc/loadavg; }
declare -A cpu wall rss loads
# timed KEY COMMAND...: one run; its CPU time, wall time and peak RSS are added to KEY's lists.
timed() {
    local key=$1 seconds kb user sys
    shift
    LC_ALL=C.UTF-8 /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >"$work/$key.out" 2>/dev/null
    read -r seconds kb user sys <"$work/time"
    cpu[$key]+=" $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
    wall[$key]+=" $seconds"
    rss[$key]=$(( ${rss[$key]:-0} > kb ? ${rss[$key]:-0} : kb ))
    loads[$key]+=" $(load)"
}
median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
last() { local values=($1); echo "${values[-1]}"; }

for ((run = 1; run <= runs; run++)); do
    for table in utf-8 cp932; do
        timed "linux-$table" "$linux_exe" "$work/$table.csv"
        timed "windows-$table" scripts/wine-run.sh "$windows_exe" "$work/$table.csv"
        cmp -s "$work/linux-$table.out" "$work/windows-$table.out" ||
            { echo "FAIL: $table: tovalix-batch.exe's output differs from the Linux program's" >&2; exit 1; }
        [ "$(wc -l <"$work/linux-$table.out")" -eq $((rows + 1)) ] ||
            { echo "FAIL: $table: output row count" >&2; exit 1; }
        echo "run $run $table: Linux CPU $(last "${cpu[linux-$table]}") s (wall $(last "${wall[linux-$table]}") s), wine CPU $(last "${cpu[windows-$table]}") s (wall $(last "${wall[windows-$table]}") s); load $(load)"
    done
    timed floor scripts/wine-run.sh "$windows_exe" --version
done

echo
for table in utf-8 cp932; do
    l=$(median "${cpu[linux-$table]}") w=$(median "${cpu[windows-$table]}")
    echo "$table: median CPU $w s under wine against $l s on Linux: $(awk -v w="$w" -v l="$l" 'BEGIN { printf "%.2f", w / l }')x;" \
         "median wall $(median "${wall[windows-$table]}") s against $(median "${wall[linux-$table]}") s;" \
         "peak RSS $(awk -v k="${rss[windows-$table]}" 'BEGIN { printf "%.1f", k / 1024 }') MB against $(awk -v k="${rss[linux-$table]}" 'BEGIN { printf "%.1f", k / 1024 }') MB;" \
         "load $(median "${loads[windows-$table]}") (median of the runs); outputs identical"
done
echo "wine's floor (tovalix-batch.exe --version): median CPU $(median "${cpu[floor]}") s, wall $(median "${wall[floor]}") s over $runs runs"
