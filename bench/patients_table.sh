#!/usr/bin/env bash
# Writes a table of ROWS patients (default 1000000) as UTF-8 CSV with LF to standard output, the
# same table for every run and every machine: the benchmarks' input.
#
# Usage: bench/patients_table.sh [ROWS] > patients.csv
# The two worked-example rows come first (ids 1 and 2), so that an output can be checked; then a
# fixed pseudo-random sequence (Park-Miller, exact in awk's doubles, the same under every awk),
# with about 3% of cells left empty and the sex written in each accepted spelling.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-1000000}
[[ $rows =~ ^[0-9]+$ ]] || { echo "ROWS must be a whole number: $rows" >&2; exit 2; }

# The worked example's inputs (tests/data/examples.csv).
source tests/data/examples.sh
male_row=$(example_cells worked-male age cysc)
female_row=$(example_cells worked-female age cysc)

LC_ALL=C awk -v rows="$rows" -v male="$male_row" -v female="$female_row" '
function next_random() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
function maybe_empty(text) { return next_random() < 0.03 ? "" : text }
BEGIN {
    seed = 20240601
    split("1,2,M,F,male,female,男性,女性", sexes, ",")
    print "id,age,sex,height,weight,cr,cysc"
    print "1," male
    print "2," female
    for (id = 3; id <= rows; id++) {
        age = maybe_empty(int(18 + next_random() * 80))
        sex = maybe_empty(sexes[1 + int(next_random() * 8)])
        height = maybe_empty(sprintf("%.1f", 140 + next_random() * 50))
        weight = maybe_empty(sprintf("%.1f", 38 + next_random() * 70))
        cr = maybe_empty(sprintf("%.2f", 0.4 + next_random() * 4))
        cysc = maybe_empty(sprintf("%.2f", 0.5 + next_random() * 2.5))
        print id "," age "," sex "," height "," weight "," cr "," cysc
    }
}'
