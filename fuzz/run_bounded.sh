#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time over its seed corpus, leaving the seeds untouched.
# Usage: run_bounded.sh FUZZER SEED_DIR SECONDS ARTIFACT_DIR [CORPUS_DIR]
# New inputs go to CORPUS_DIR when given (kept between runs), else to a temporary directory.
# Prints the number of executions, their rate (per second of the run, and per second of the
# fuzzer's own CPU time, which a busy machine does not lower) and the peak RSS; exits 1 when the
# fuzzer found a fault.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3 artifacts=$4 corpus=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$corpus" ] || corpus=$work/corpus
mkdir -p "$corpus" "$artifacts"

# Longest input per target: room for long digit strings and multi-line CSV, not for megabytes
# that would only slow each run down (the hostile-input tests cover those).
case $(basename "$seeds") in
    number_reading) max_len=512 ;;
    result_text) max_len=18 ;;
    calculate) max_len=512 ;;
    course) max_len=2048 ;;
    *) max_len=4096 ;;
esac

# ASan's default quarantine (256 MB) alone would come near the RSS limit; a caller's options win.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
status=0
TIMEFORMAT='%U %S'
{ time "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=512 -malloc_limit_mb=256 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds" \
    2>"$work/log"; } 2>"$work/cpu" || status=$?
if [ "$status" -ne 0 ]; then
    grep -v '^#' "$work/log" | tail -n 60
    echo "$(basename "$fuzzer"): fault found (status $status); the input is under $artifacts" >&2
    exit 1
fi
awk -v cpu="$(cat "$work/cpu")" '
    /^stat::number_of_executed_units:/ { runs = $2 }
    /^stat::average_exec_per_sec:/ { rate = $2 }
    /^stat::peak_rss_mb:/ { rss = $2 }
    END {
        split(cpu, t, " ")
        perCpu = t[1] + t[2] > 0 ? runs / (t[1] + t[2]) : 0
        printf "executions: %d\nexec/s: %d (%d per CPU second)\npeak RSS MB: %d\n", runs, rate, perCpu, rss
    }' "$work/log"
