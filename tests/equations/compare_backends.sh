#!/usr/bin/env bash
# The catalogue's equations on the x87 and on the software arithmetic: for the same generated
# people (clinical and extreme), every outcome, text and stored bit must be the same.
#
#   compare_backends.sh EMULATOR X87_DRIVER SOFTWARE_DRIVER COUNT SEED   (EMULATOR may be "")
set -euo pipefail
emulator=$1 x87=$2 software=$3 count=$4 seed=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in clinical extreme; do
    # shellcheck disable=SC2086  # the emulator is a command line
    $emulator "$x87" "$mode" "$count" "$seed" >"$work/x87-$mode"
    # shellcheck disable=SC2086
    $emulator "$software" "$mode" "$count" "$seed" >"$work/software-$mode"
    lines=$(wc -l <"$work/x87-$mode")
    if [ "$lines" != "$count" ] || [ "$(wc -l <"$work/software-$mode")" != "$count" ]; then
        echo "FAIL: $mode: a driver wrote $lines / $(wc -l <"$work/software-$mode") of $count lines" >&2
        exit 1
    fi
    if ! cmp -s "$work/x87-$mode" "$work/software-$mode"; then
        differing=$(paste -d '\n' "$work/x87-$mode" "$work/software-$mode" | awk 'NR % 2 { a = $0; next } $0 != a { n++ } END { print n + 0 }')
        echo "FAIL: $mode: $differing of $count lines differ; the first:" >&2
        diff <(head -c 2000000 "$work/x87-$mode") <(head -c 2000000 "$work/software-$mode") | head -6 >&2
        exit 1
    fi
    values=$(cut -f 26 "$work/x87-$mode" | wc -w)
    echo "$mode: $count people, $values stored values, identical bits on both backends"
done
