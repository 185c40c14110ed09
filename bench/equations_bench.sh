#!/usr/bin/env bash
# Times tovalix-batch with the catalogue's equations (--equations all) beside the default run on
# the benchmark table (bench/patients_table.sh): median wall and CPU time of each, and their
# ratio. With TOVALIX_BASELINE_BATCH naming an earlier build of the program, its default run is
# timed too, so that the default run can be compared with what it was. The programs take turns,
# run by run, so that a change in the machine's load falls on all of them alike.
#
# Usage: bench/equations_bench.sh [ROWS]   (default 1000000)
# Environment: TOVALIX_BUILD_DIR (default build), TOVALIX_BENCH_RUNS (default 5),
# TOVALIX_BASELINE_BATCH (an earlier tovalix-batch; none by default).
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-1000000}
runs=${TOVALIX_BENCH_RUNS:-5}
build_dir=${TOVALIX_BUILD_DIR:-build}
exe=$build_dir/batch/tovalix-batch
baseline=${TOVALIX_BASELINE_BATCH:-}
[[ $rows =~ ^[0-9]+$ ]] || { echo "ROWS must be a whole number: $rows" >&2; exit 2; }
[ -x "$exe" ] || { echo "not built: $exe (cmake --build $build_dir --target tovalix-batch)" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "TOVALIX_BASELINE_BATCH is no program: $baseline" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/patients.csv
bench/patients_table.sh "$rows" >"$input"
echo "input: $rows rows, $(du -h "$input" | cut -f1); $runs runs each, taking turns"

# The runs: a name, then the command.
names=(default equations)
commands=("$exe" "$exe --equations all")
if [ -n "$baseline" ]; then
    names+=(baseline)
    commands+=("$baseline")
fi

median_of() { sort -g | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

for ((run = 1; run <= runs; run++)); do
    for i in "${!names[@]}"; do
        read -r -a command <<<"${commands[$i]}"
        LC_ALL=C.UTF-8 /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${command[@]}" "$input" \
            >"$work/${names[$i]}.csv" 2>/dev/null
        read -r seconds user sys rss <"$work/time"
        echo "$seconds" >>"$work/${names[$i]}.wall"
        awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }' >>"$work/${names[$i]}.cpu"
        echo "  run $run ${names[$i]}: $seconds s (CPU $user s user + $sys s system), peak RSS $rss KB"
    done
done

# A fast wrong answer must not count: one row out per row in; the default run as before (the
# baseline's bytes, when there is one); the equations' columns after Referral, with values.
for name in "${names[@]}"; do
    [ "$(wc -l <"$work/$name.csv")" -eq $((rows + 1)) ] || { echo "FAIL: $name: output row count" >&2; exit 1; }
done
if [ -n "$baseline" ] && ! cmp -s "$work/default.csv" "$work/baseline.csv"; then
    echo "FAIL: the default run's output differs from the baseline's" >&2
    exit 1
fi
head -1 "$work/equations.csv" | grep -q ',Referral,eGFR_CKDEPI2009,.*,KFRE5y,error,warning' ||
    { echo "FAIL: equations: the header lacks the catalogue's columns" >&2; exit 1; }
filled=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "eGFR_CKDEPI2021") c = i; next } $c != "" { n++ } END { print n + 0 }' "$work/equations.csv")
[ "$filled" -gt $((rows / 2)) ] || { echo "FAIL: equations: eGFR_CKDEPI2021 filled in $filled rows only" >&2; exit 1; }

echo "medians:"
for name in "${names[@]}"; do
    wall=$(median_of <"$work/$name.wall")
    cpu=$(median_of <"$work/$name.cpu")
    echo "$wall" >"$work/$name.median"
    echo "  $name: wall $wall s, CPU $cpu s"
done
default=$(cat "$work/default.median")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "equations / default: $(ratio "$(cat "$work/equations.median")" "$default")x wall (target: at most 2x)"
[ -z "$baseline" ] || echo "default / baseline: $(ratio "$default" "$(cat "$work/baseline.median")")x wall (target: no slower)"
