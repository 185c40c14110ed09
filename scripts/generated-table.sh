#!/usr/bin/env bash
# Writes the generated patient table that every platform's tovalix-batch must convert exactly as
# the native one does: ROWS patients (default 100,000), clinical and odd values alike, the same
# bytes on every run.
#   scripts/generated-table.sh [ROWS] > table.csv
#   scripts/generated-table.sh --equations [ROWS] > table.csv
# --equations writes the table for the catalogue's equations: children (a third of the rows,
# heights and creatinine for their age) beside adults, both urine ratios, diabetes and
# hypertension in their spellings, and unreadable cells in every column (a few in a hundred).
set -euo pipefail
if [ "${1:-}" = --equations ]; then
    rows=${2:-100000}
    LC_ALL=C awk -v rows="$rows" '
    function odd(cell) {  # now and then a cell that reads as no value of its column
        if (rand() >= 0.02) return cell
        r = int(rand() * 5)
        return r == 0 ? "abc" : r == 1 ? "\"1,5\"" : r == 2 ? "" : r == 3 ? "-1" : "0"
    }
    function maybe(cell, p) { return rand() < p ? "" : cell }
    function yesno() {
        r = int(rand() * 10)
        return r == 0 ? "あり" : r == 1 ? "なし" : r == 2 ? "1" : r == 3 ? "0" : r == 4 ? "yes" : \
               r == 5 ? "-" : r == 6 ? "はい" : ""
    }
    BEGIN {
        srand(20270104)
        split("0 1 2 m F 男性 女", sexes, " ")
        print "age,sex,height,weight,cr,cysc,uacr,upcr,diabetes,hypertension"
        for (i = 0; i < rows; i++) {
            child = rand() < 0.35
            if (child) {
                age = int(rand() * 20)
                height = 50 + age * 6.5 + (rand() - 0.5) * 30
                weight = 3 + age * 3 + rand() * 15
                cr = 0.1 + age * 0.04 + rand() * (rand() < 0.1 ? 5 : 0.4)
            } else {
                age = 18 + int(rand() * 85)
                height = 140 + rand() * 60
                weight = 35 + rand() * 100
                cr = rand() < 0.03 ? rand() * 1e-3 : 0.4 + rand() * rand() * 10
            }
            if (rand() < 0.005) age = int(rand() * 300) - 100
            cysc = 0.4 + rand() * rand() * 5
            printf "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", odd(age), rand() < 0.01 ? "x" : maybe(sexes[1 + int(rand() * 7)], 0.02),
                odd(sprintf("%.1f", height)), odd(sprintf("%.1f", weight)),
                odd(sprintf("%.*f", 1 + int(rand() * 2), cr)), maybe(odd(sprintf("%.2f", cysc)), 0.3),
                maybe(odd(sprintf("%.1f", rand() * rand() * 3000)), 0.5),
                maybe(odd(sprintf("%.2f", rand() * rand() * 6)), 0.5), yesno(), yesno()
        }
    }'
    exit
fi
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
