#!/usr/bin/env bash
# Times tovalix-batch over a generated table of patients: median wall time, rows per second and
# peak RSS, then how the wall time scales with the worker threads.
#
# Usage: bench/batch_bench.sh [ROWS]   (default 1000000)
# Runs the same table twice: as UTF-8 (LF) and as Japanese Excel saves it (code page 932, CRLF),
# with the default workers (one fewer than the cores). Besides the wall time it reports the CPU
# time, which says more on a machine shared with others. Then the scaling table of the UTF-8 table:
# TOVALIX_BATCH_WORKERS 0 (the calling thread alone), 1, 2, 4, 8 and the default, each the median
# of the runs, with its speed-up over 0 (targets: 10x with the default workers on 15 cores, 0.6x
# the cores on a smaller machine). The load average before and after says how quiet the machine was.
# Environment: TOVALIX_BUILD_DIR (default build), TOVALIX_BENCH_RUNS (default 5),
# TOVALIX_BENCH_SCALING (0: no scaling table), TOVALIX_BATCH_COMMAND (another program to time,
# e.g. "scripts/wine-run.sh build-windows/tovalix-batch.exe"; bench/windows_batch_bench.sh uses it).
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
        rm -f "$work/out.csv"  # a new file each time (see wall_times)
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

    local median median_cpu per_row_ns rate
    median=$(printf '%s\n' "${times[@]}" | median_of)
    median_cpu=$(printf '%s\n' "${cpu[@]}" | median_of)
    per_row_ns=$(awk -v s="$median" -v n="$rows" 'BEGIN { printf "%.0f", s * 1e9 / n }')
    rate=$(awk -v s="$median" -v n="$rows" 'BEGIN { printf "%.1f", (s > 0 ? n / s / 1e6 : 0) }')
    echo "$name: median wall time ${median} s over $runs runs (${per_row_ns} ns per row, ${rate}M rows/s), median CPU time ${median_cpu} s (all threads), peak RSS ${peak} KB ($(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MB)"
}

# wall_times WORKERS FILE: "MEDIAN BEST" of $runs wall times (to the millisecond) with
# TOVALIX_BATCH_WORKERS=WORKERS (empty: unset, the default); every output must be the default run's.
# Each run writes a new file: ext4 starts writing a file that was truncated and written again
# to disk when it is closed (auto_da_alloc), some 15 ms for 100 MB, the file system's time.
wall_times() {
    local workers=$1 file=$2 times=() start end
    for ((run = 1; run <= runs; run++)); do
        rm -f "$work/scaled.csv"
        start=$EPOCHREALTIME
        if [ -n "$workers" ]; then
            TOVALIX_BATCH_WORKERS=$workers LC_ALL=C.UTF-8 "${command[@]}" "$file" > "$work/scaled.csv" 2> /dev/null
        else
            env -u TOVALIX_BATCH_WORKERS LC_ALL=C.UTF-8 "${command[@]}" "$file" > "$work/scaled.csv" 2> /dev/null
        fi
        end=$EPOCHREALTIME
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
        cmp -s "$work/scaled.csv" "$work/reference.csv" || { echo "FAIL: TOVALIX_BATCH_WORKERS=$workers: output differs" >&2; exit 1; }
    done
    echo "$(printf '%s\n' "${times[@]}" | median_of) $(printf '%s\n' "${times[@]}" | sort -g | head -1)"
}

# The scaling table: wall time by the number of workers, and the speed-up over none (of the
# medians, and of the best runs, which say more while other programs share the cores).
scaling() {
    local file=$1 cores base best_base median best label
    cores=$(getconf _NPROCESSORS_ONLN)
    env -u TOVALIX_BATCH_WORKERS LC_ALL=C.UTF-8 "${command[@]}" "$file" > "$work/reference.csv" 2> /dev/null
    echo "scaling: utf-8 input, $rows rows, $cores cores, $runs runs each; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '  %-14s %10s %9s %10s %9s\n' workers "median (s)" speed-up "best (s)" speed-up
    for workers in 0 1 2 4 8 ""; do
        read -r median best <<<"$(wall_times "$workers" "$file")"
        [ "$workers" = 0 ] && { base=$median; best_base=$best; }
        label=${workers:-"default ($((cores > 2 ? cores - 1 : 1)))"}
        printf '  %-14s %10s %8sx %10s %8sx\n' "$label" "$median" \
            "$(awk -v b="$base" -v s="$median" 'BEGIN { printf "%.1f", (s > 0 ? b / s : 0) }')" "$best" \
            "$(awk -v b="$best_base" -v s="$best" 'BEGIN { printf "%.1f", (s > 0 ? b / s : 0) }')"
    done
    echo "  targets: default at least 10x on 15 cores, at least $(awk -v c="$cores" 'BEGIN { printf "%.1f", 0.6 * c }')x (0.6 x cores) here; load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
}

bench utf-8 "$input"
bench cp932 "$work/patients-cp932.csv"
[ "${TOVALIX_BENCH_SCALING:-1}" = 0 ] || scaling "$input"
