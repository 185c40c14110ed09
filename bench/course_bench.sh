#!/usr/bin/env bash
# The course mode against the plain run of the same rows: 100,000 patients × 10 visits (1M rows),
# shuffled. The plain run reads the same table with its id and date headers renamed, so that the
# rows and their bytes are the same and only the course differs. Prints the medians of RUNS
# alternating runs (default 3) of wall time and peak memory, and the memory per visit.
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
visits=$(wc -l <"$work/rows")

measure() {  # prints "seconds kilobytes"
    /usr/bin/time -f "%e %M" -o "$work/time" "$batch" "$@" >/dev/null 2>&1
    cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for _ in $(seq "$runs"); do
    measure "$work/plain.csv" >>"$work/plain"
    measure "$work/course.csv" --course-summary "$work/summary.csv" >>"$work/course"
done
plain_s=$(cut -d' ' -f1 "$work/plain" | median); plain_kb=$(cut -d' ' -f2 "$work/plain" | median)
course_s=$(cut -d' ' -f1 "$work/course" | median); course_kb=$(cut -d' ' -f2 "$work/course" | median)
echo "visits: $visits ($patients patients, shuffled), medians of $runs runs"
echo "plain run:  ${plain_s} s, ${plain_kb} KB"
echo "course run: ${course_s} s, ${course_kb} KB (with --course-summary)"
awk -v p="$plain_s" -v c="$course_s" -v pk="$plain_kb" -v ck="$course_kb" -v n="$visits" \
    'BEGIN { printf "time ratio %.2f; memory beyond the plain run %.0f bytes a visit\n", c / p, (ck - pk) * 1024 / n }'
