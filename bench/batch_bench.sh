#!/usr/bin/env bash
# Times tovalix-batch over a generated table of patients: median wall time and peak RSS.
#
# Usage: bench/batch_bench.sh [ROWS]   (default 1000000)
# Runs the same table twice: as UTF-8 (LF) and as Japanese Excel saves it (code page 932, CRLF).
# Besides the wall time it reports the CPU time, which says more on a machine shared with others.
# Environment: TOVALIX_BUILD_DIR (default build), TOVALIX_BENCH_RUNS (default 5),
# TOVALIX_BATCH_COMMAND (another program to time, e.g. "scripts/wine-run.sh
# build-windows/tovalix-batch.exe"; bench/windows_batch_bench.sh uses it).
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-1000000}
runs=${TOVALIX_BENCH_RUNS:-5}
build_dir=${TOVALIX_BUILD_DIR:-build}
exe=${TOVALIX_BATCH_COMMAND:-$build_dir/batch/tovalix-batch}
read -r -a command <<<"$exe"
[[ $rows =~ ^[0-9]+$ ]] || { echo "ROWS must be a whole number: $rows" >&2; exit 2; }
[ -e "${command[-1]}" ] || { echo "not built: ${command[-1]} (cmake --build $build_dir --target tovalix-batch)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/patients.csv"

# The worked example first, then generated patients (bench/patients_table.sh).
bench/patients_table.sh "$rows" > "$input"
# The worked example's inputs and added cells (tests/data/examples.csv).
source tests/data/examples.sh
male_row=$(example_cells worked-male age cysc)
female_row=$(example_cells worked-female age cysc)

# The same table as Japanese Excel saves a plain "CSV": code page 932, CRLF.
iconv -f UTF-8 -t CP932 "$input" | sed 's/$/\r/' > "$work/patients-cp932.csv"

expected_male="1,$male_row,$(example_batch_results worked-male)"
expected_female="2,$female_row,$(example_batch_results worked-female)"

median_of() { sort -g | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

# bench NAME FILE: runs the program $runs times on FILE and prints the median time and peak RSS.
bench() {
    local name=$1 file=$2 times=() cpu=() peak=0 seconds rss_kb user sys
    echo "$name input: $rows rows, $(du -h "$file" | cut -f1), $exe"
    for ((run = 1; run <= runs; run++)); do
        LC_ALL=C.UTF-8 /usr/bin/time -f "%e %M %U %S" -o "$work/time" "${command[@]}" "$file" > "$work/out.csv" 2> /dev/null
        read -r seconds rss_kb user sys < "$work/time"
        times+=("$seconds")
        cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
        echo "  run $run: ${seconds} s (CPU ${user} s user + ${sys} s system), peak RSS ${rss_kb} KB"
        peak=$(( peak > rss_kb ? peak : rss_kb ))
    done

    # A fast wrong answer must not count: one output row per input row, the worked example exact,
    # in the input's encoding and line ends.
    [ "$(wc -l < "$work/out.csv")" -eq $((rows + 1)) ] || { echo "FAIL: $name: output row count" >&2; exit 1; }
    if [ "$name" = cp932 ]; then
        iconv -f CP932 -t UTF-8 "$work/out.csv" | tr -d '\r' > "$work/out-utf8.csv"
        [ "$(head -c 200000 "$work/out.csv" | tr -cd '\r' | wc -c)" -gt 0 ] || { echo "FAIL: cp932: CRLF lost" >&2; exit 1; }
    else
        mv "$work/out.csv" "$work/out-utf8.csv"
    fi
    if [ "$(sed -n 2p "$work/out-utf8.csv")" != "$expected_male" ] ||
       [ "$(sed -n 3p "$work/out-utf8.csv")" != "$expected_female" ]; then
        echo "FAIL: $name: worked example rows differ" >&2
        exit 1
    fi

    local median median_cpu per_row_ns
    median=$(printf '%s\n' "${times[@]}" | median_of)
    median_cpu=$(printf '%s\n' "${cpu[@]}" | median_of)
    per_row_ns=$(awk -v s="$median" -v n="$rows" 'BEGIN { printf "%.0f", s * 1e9 / n }')
    echo "$name: median wall time ${median} s over $runs runs (${per_row_ns} ns per row), median CPU time ${median_cpu} s (both threads), peak RSS ${peak} KB ($(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MB)"
}

bench utf-8 "$input"
bench cp932 "$work/patients-cp932.csv"
