#!/usr/bin/env bash
# The course mode against the plain run of the same rows: 100,000 patients × 10 visits (1M rows),
# shuffled, and the same rows sorted by patient. The plain run reads the shuffled table with its
# id and date headers renamed, so that the rows and their bytes are the same and only the course
# differs. Prints the medians of RUNS alternating runs (default 3) of wall time, processor time
# and peak memory, and the memory per visit.
#   bench/course_bench.sh [TOVALIX_BATCH] [PATIENTS]
set -euo pipefail
cd "$(dirname "$0")/.."
batch=${1:-build/batch/tovalix-batch}
patients=${2:-100000}
runs=${TOVALIX_BENCH_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C awk -v patients="$patients" 'BEGIN {
    seed = 20261215
    for (p = 1; p <= patients; p++) {
        age = 40 + p % 50; sex = 1 + p % 2; cr = 0.6 + (p % 40) / 40
        for (v = 0; v < 10; v++) {
            seed = (seed * 16807) % 2147483647
            day = 1 + v * 30 + int(seed / 2147483647 * 20)
            month = 1 + int(day / 31) % 12; dom = 1 + day % 28
            printf "%d,P%06d,2024/%d/%d,%d,%d,170,65,%.2f\n", seed, p, month, dom, age, sex, cr * (1 + v * 0.04)
        }
    }
}' | sort -t, -k1,1n | cut -d, -f2- >"$work/rows"
{ echo "id,date,age,sex,height,weight,cr"; cat "$work/rows"; } >"$work/course.csv"
{ echo "pid,day,age,sex,height,weight,cr"; cat "$work/rows"; } >"$work/plain.csv"
{ echo "id,date,age,sex,height,weight,cr"; LC_ALL=C sort -t, -k1,1 "$work/rows"; } >"$work/sorted.csv"
visits=$(wc -l <"$work/rows")

measure() {  # prints "seconds kilobytes processor-seconds"
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$batch" "$@" >/dev/null 2>&1
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for _ in $(seq "$runs"); do
    measure "$work/plain.csv" >>"$work/plain"
    measure "$work/course.csv" --course-summary "$work/summary.csv" >>"$work/course"
    measure "$work/sorted.csv" --course-summary "$work/summary.csv" >>"$work/sorted"
done
field() { cut -d' ' -f"$2" "$work/$1" | median; }
echo "visits: $visits ($patients patients), medians of $runs runs"
echo "plain run:            $(field plain 1) s, $(field plain 3) s processor, $(field plain 2) KB"
for run in course sorted; do
    awk -v name="$run" -v s="$(field $run 1)" -v cpu="$(field $run 3)" -v kb="$(field $run 2)" \
        -v p="$(field plain 1)" -v pcpu="$(field plain 3)" -v pk="$(field plain 2)" -v n="$visits" \
        'BEGIN { printf "course run, %-8s %s s, %s s processor, %s KB (with --course-summary): time %.2f× (processor %.2f×), %.0f bytes a visit beyond the plain run\n",
                 name ":", s, cpu, kb, s / p, cpu / pcpu, (kb - pk) * 1024 / n }'
done
