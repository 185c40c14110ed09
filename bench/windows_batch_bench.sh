#!/usr/bin/env bash
# tovalix-batch.exe under wine against the Linux tovalix-batch, on the same generated tables
# (bench/batch_bench.sh's: UTF-8 with LF, and code page 932 with CRLF) in the same run, and wine's
# own start-up (tovalix-batch.exe --version, wall and CPU time) beside them: the floor of any
# program under wine. The CPU times are the program's process; wineserver's share is not in them.
#
# Usage: bench/windows_batch_bench.sh [ROWS]   (default 1000000)
# TOVALIX_BENCH_RUNS (default 5): runs of each program, and of wine's start-up.
# Needs the Linux program in TOVALIX_BUILD_DIR (default build) and build-windows/tovalix-batch.exe
# (scripts/build-windows.sh); makes a throw-away wine prefix and removes it afterwards.
# The peak RSS under wine is the wine process's, with wine's own libraries in it.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
windows_exe=build-windows/tovalix-batch.exe
[ -f "$windows_exe" ] || { echo "not built: $windows_exe (scripts/build-windows.sh)" >&2; exit 1; }

prefix=$(mktemp -d)
WINEPREFIX=$(scripts/wine-prefix.sh "$prefix/wine")
export WINEPREFIX
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT

echo "=== Linux: ${TOVALIX_BUILD_DIR:-build}/batch/tovalix-batch"
bench/batch_bench.sh "$rows"
echo
echo "=== Windows: $windows_exe under $(wine --version 2>/dev/null)"
# wine keeps its server running between runs, as a Windows session would.
wineserver -p
scripts/wine-run.sh wineboot </dev/null >/dev/null 2>&1  # wine's services, apart from the timed runs
TOVALIX_BATCH_COMMAND="scripts/wine-run.sh $windows_exe" bench/batch_bench.sh "$rows"
echo
# The floor wine sets: the same program doing nothing but print its version, wall and CPU time.
runs=${TOVALIX_BENCH_RUNS:-5}
times=() cpu=()
for ((run = 1; run <= runs; run++)); do
    /usr/bin/time -f "%e %U %S" -o "$prefix/time" scripts/wine-run.sh "$windows_exe" --version >/dev/null
    read -r seconds user sys <"$prefix/time"
    times+=("$seconds")
    cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$(((runs + 1) / 2))p"; }
echo "wine start-up alone (tovalix-batch.exe --version): median wall $(median "${times[@]}") s, median CPU $(median "${cpu[@]}") s over $runs runs"
