#!/usr/bin/env bash
# tovalix-batch against the same job in R data.table (bench/r_datatable.R), on the same table in
# the same run: median wall time, CPU time and peak RSS of each, and the ratio.
#
# Usage: bench/batch_vs_r.sh [ROWS]   (default 1000000)
# The two programs run alternately, TOVALIX_BENCH_RUNS times each (default 3), so that a load
# that comes and goes on the machine falls on both. tovalix-batch also runs on the table in code
# page 932 with CRLF (as Japanese Excel saves it). Without Rscript or its data.table package it
# says so and times tovalix-batch alone (scripts/setup.sh bench installs them).
# Environment: TOVALIX_BUILD_DIR (default build), TOVALIX_BENCH_RUNS.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-1000000}
runs=${TOVALIX_BENCH_RUNS:-3}
build_dir=${TOVALIX_BUILD_DIR:-build}
exe=$build_dir/batch/tovalix-batch
[[ $rows =~ ^[0-9]+$ ]] || { echo "ROWS must be a whole number: $rows" >&2; exit 2; }
[ -x "$exe" ] || { echo "not built: $exe (cmake --build $build_dir --target tovalix-batch)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

with_r=1
if ! command -v Rscript >/dev/null; then
    echo "Rscript is not installed (scripts/setup.sh bench): timing tovalix-batch alone"
    with_r=0
elif ! Rscript -e 'suppressPackageStartupMessages(library(data.table))' >/dev/null 2>&1; then
    echo "R's data.table package is not installed (scripts/setup.sh bench): timing tovalix-batch alone"
    with_r=0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/patients_table.sh "$rows" > "$work/patients.csv"
iconv -f UTF-8 -t CP932 "$work/patients.csv" | sed 's/$/\r/' > "$work/patients-cp932.csv"
echo "input: $rows rows, $(du -h "$work/patients.csv" | cut -f1) (UTF-8, LF); on $(nproc) cores"

median_of() { sort -g | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

# measure NAME OUTPUT COMMAND...: one timed run, its standard output to OUTPUT; appends
# "wall cpu rss_kb" to $work/NAME.
measure() {
    local name=$1 output=$2 seconds rss_kb user sys
    shift 2
    LC_ALL=C.UTF-8 /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" > "$output" 2> /dev/null
    read -r seconds rss_kb user sys < "$work/time"
    awk -v w="$seconds" -v u="$user" -v s="$sys" -v m="$rss_kb" 'BEGIN { print w, u + s, m }' >> "$work/$name"
    printf '  %-8s %6.2f s wall, %6.2f s CPU, peak RSS %7.1f MB\n' "$name" "$seconds" \
        "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$(awk -v k="$rss_kb" 'BEGIN { print k / 1024 }')"
}

for ((run = 1; run <= runs; run++)); do
    echo "run $run:"
    measure tovalix "$work/out-tovalix.csv" "$exe" "$work/patients.csv"
    if [ "$with_r" -eq 1 ]; then
        measure R /dev/null Rscript bench/r_datatable.R "$work/patients.csv" "$work/out-r.csv"
    fi
    measure cp932 "$work/out-cp932.csv" "$exe" "$work/patients-cp932.csv"
done

# A fast wrong answer must not count: the worked example (rows 1 and 2) must be right in both.
# The worked example's expected row (tests/data/examples.csv).
source tests/data/examples.sh
expected_male="1,$(example_cells worked-male age cysc),$(example_batch_results worked-male)"
expected_female="2,$(example_cells worked-female age cysc),$(example_batch_results worked-female)"
check() {
    local name=$1 file=$2
    [ "$(wc -l < "$file")" -eq $((rows + 1)) ] || { echo "FAIL: $name: output row count" >&2; exit 1; }
    if [ "$(sed -n 2p "$file" | tr -d '\r')" != "$expected_male" ] ||
       [ "$(sed -n 3p "$file" | tr -d '\r')" != "$expected_female" ]; then
        echo "FAIL: $name: worked example rows differ" >&2
        exit 1
    fi
}
check tovalix "$work/out-tovalix.csv"
iconv -f CP932 -t UTF-8 "$work/out-cp932.csv" > "$work/out-cp932-utf8.csv"
check cp932 "$work/out-cp932-utf8.csv"
[ "$with_r" -eq 0 ] || check R "$work/out-r.csv"

# column N of NAME's runs, median
median() { awk -v c="$2" '{ print $c }' "$work/$1" | median_of; }
# column N of NAME's runs, largest
largest() { awk -v c="$2" 'BEGIN { m = 0 } $c > m { m = $c } END { print m }' "$work/$1"; }

echo "medians over $runs runs (peak RSS: the largest):"
summary() {
    printf '  %-8s %6.2f s wall, %6.2f s CPU, peak RSS %7.1f MB\n' "$1" "$(median "$1" 1)" "$(median "$1" 2)" \
        "$(awk -v k="$(largest "$1" 3)" 'BEGIN { print k / 1024 }')"
}
summary tovalix
[ "$with_r" -eq 0 ] || summary R
summary cp932
if [ "$with_r" -eq 1 ]; then
    awk -v tw="$(median tovalix 1)" -v rw="$(median R 1)" -v tc="$(median tovalix 2)" -v rc="$(median R 2)" \
        -v tm="$(largest tovalix 3)" -v rm="$(largest R 3)" 'BEGIN {
        printf "R / tovalix-batch: %.1fx the wall time, %.1fx the CPU time, %.0fx the memory\n", rw / tw, rc / tc, rm / tm }'
fi
