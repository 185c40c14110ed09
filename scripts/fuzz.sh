#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS (default 300),
# growing a corpus kept in build-fuzz/corpus/. Prints the executions per target and their rate,
# per second and per second of the target's CPU time (the figure for one core when the machine is
# busy); exits 1 when a target found a fault (its input is kept in build-fuzz/artifacts/<target>/).
# FUZZ_JOBS targets run at once (default: the number of cores).
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]  (targets as below; all of them when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
jobs=${FUZZ_JOBS:-$(nproc)}
dir=build-fuzz
# Both arithmetic backends: the x87 one under the plain names, the software one with _software.
targets=(number_reading result_text calculate csv_reader course batch_blocks
         number_reading_software result_text_software calculate_software course_software)
if [ $# -gt 1 ]; then
    shift
    for target in "$@"; do
        [[ " ${targets[*]} " == *" $target "* ]] || { echo "no fuzz target $target (${targets[*]})" >&2; exit 2; }
    done
    targets=("$@")
fi

cmake --preset fuzz >/dev/null
cmake --build "$dir" --target "${targets[@]/#/tovalix_fuzz_}"

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
run_target() {
    local target=$1 status=0
    fuzz/run_bounded.sh "$dir/fuzz/tovalix_fuzz_$target" "fuzz/corpus/${target%_software}" "$seconds" \
        "$dir/artifacts/$target" "$dir/corpus/$target" >"$results/$target" 2>&1 || status=$?
    echo "$status" >"$results/$target.status"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
for target in "${targets[@]}"; do
    printf '%-16s ' "$target"
    if [ "$(cat "$results/$target.status")" -eq 0 ]; then
        tr '\n' ' ' <"$results/$target"
        echo "corpus $(find "$dir/corpus/$target" -type f | wc -l) inputs"
    else
        echo "FAULT"
        cat "$results/$target"
        failed=1
    fi
done
exit "$failed"
