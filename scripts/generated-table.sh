#!/usr/bin/env bash
# Writes the generated patient table that every platform's tovalix-batch must convert exactly as
# the native one does: ROWS patients (default 100,000), clinical and odd values alike, the same
# bytes on every run.
#   scripts/generated-table.sh [ROWS] > table.csv
set -euo pipefail
rows=${1:-100000}
LC_ALL=C awk -v rows="$rows" 'BEGIN {
    srand(20261215)
    print "age,sex,height,weight,cr,cysc"
    for (i = 0; i < rows; i++) {
        age = int(rand() * 110); if (rand() < 0.02) age = int(rand() * 400) - 100
        sex = int(rand() * 3)
        printf "%d,%d,%.1f,%.1f,%.*f,%.2f\n", age, sex, 120 + rand() * 90, 20 + rand() * 150,
            1 + int(rand() * 3), rand() * (rand() < 0.05 ? 1e-3 : 12), rand() * 6
    }
}'
