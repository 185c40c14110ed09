#!/usr/bin/env bash
# Runs the x87 and the software build of the engine over the same cases and compares every result
# text and every fault, line by line. Shown differences are counted by class and must equal
# EXPECTED ("none", or "class=count,..." sorted by class), except those confined to the last bits
# of a double (texts of 15 or more significant digits, values far beyond any clinical one): the
# x87's own logarithm and exponential instructions are not correctly rounded, by amounts that
# differ between processors, so those are counted and reported but not pinned. Differences in the stored doubles
# below the texts are reported too.
#
#   compare.sh X87_DRIVER SOFTWARE_DRIVER COUNT SEED EXPECTED [CORPUS_DIR...]
set -euo pipefail
x87=$1 software=$2 count=$3 seed=$4 expected=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$x87" generate "$count" "$seed" >"$work/x87" &
x87_pid=$!
"$software" generate "$count" "$seed" >"$work/software"
wait "$x87_pid"  # its exit status: a bare wait would always give 0
if [ $# -gt 0 ]; then
    files=()
    for dir in "$@"; do files+=("$dir"/*); done
    "$x87" files "${files[@]}" >>"$work/x87"
    "$software" files "${files[@]}" >>"$work/software"
fi

lines_x87=$(wc -l <"$work/x87")
lines_software=$(wc -l <"$work/software")
if [ "$lines_x87" != "$lines_software" ]; then
    echo "different numbers of cases: x87 $lines_x87, software $lines_software" >&2
    exit 1
fi

paste -d '\n' "$work/x87" "$work/software" | awk -F '\t' '
    # Two results differ only in the last bits of their doubles when every box is equal or both
    # are numbers within 1e-14 of each other: visible only in texts of 15 or more significant
    # digits, far beyond any clinical value. A different stage, fault or empty box never is.
    function number(t) { gsub(",", ".", t); sub("E", "e", t); return t + 0 }
    function isNumber(t) { return t ~ /^-?[0-9]+[.,][0-9]+$/ || t ~ /^-?[0-9]([.,][0-9]+)?E[0-9]+$/ }
    function lastBitsOnly(a, b,    n, m, i, x, y, u, v, d) {
        n = split(a, x, "|"); m = split(b, y, "|")
        if (n != m) return 0
        for (i = 1; i <= n; i++) {
            if (x[i] == y[i]) continue
            if (!isNumber(x[i]) || !isNumber(y[i])) return 0
            u = number(x[i]); v = number(y[i]); d = u - v
            if (d < 0) d = -d
            if (u < 0) u = -u
            if (d > 1e-14 * u) return 0
        }
        return 1
    }
    NR % 2 == 1 { kind = $1; texts = $2; bits = $3; next }
    {
        cases[kind]++
        if ($2 != texts) {
            if (lastBitsOnly(texts, $2)) {
                scientific[kind]++
            } else {
                shownDiff[kind]++
                if (shown++ < 10) printf "shown text differs (%s):\n  x87      %s\n  software %s\n", kind, texts, $2
            }
        }
        if ($3 != bits) bitDiff[kind]++
        total++
    }
    END {
        n = 0
        for (k in shownDiff) keys[++n] = k
        # Sorted, so that the summary can be compared with the expected one.
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (keys[j] < keys[i]) { t = keys[i]; keys[i] = keys[j]; keys[j] = t }
        summary = ""
        for (i = 1; i <= n; i++) summary = summary (i > 1 ? "," : "") keys[i] "=" shownDiff[keys[i]]
        printf "%-14s %10s %12s %16s %14s\n", "class", "cases", "shown diffs", "last bits only", "double diffs"
        for (k in cases) printf "%-14s %10d %12d %16d %14d\n", k, cases[k], shownDiff[k] + 0, scientific[k] + 0, bitDiff[k] + 0
        printf "%-14s %10d\n", "all", total
        print (summary == "" ? "none" : summary) > "/dev/stderr"
    }' 2>"$work/summary"
summary=$(cat "$work/summary")
echo "shown differences beyond the last bits of a double: $summary (expected: $expected)"
[ "$summary" = "$expected" ]
