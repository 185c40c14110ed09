#!/usr/bin/env bash
# The R package's test: builds the tarball with scripts/build-r.sh and runs R CMD check
# --no-manual on it, with TOVALIX_BATCH and TOVALIX_EQUATIONS_TABLE set so that its tests compare
# generated tables with tovalix-batch. Fails on an error or a warning of the check (notes are
# fine), or when a test was skipped.
#   tests/r/r_package_check.sh TOVALIX_BATCH WORK_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
batch=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
rm -rf "$work"
mkdir -p "$work"

if ! tarball=$("$root/scripts/build-r.sh" "$work" 2> "$work/build.log" | tail -n 1); then
    cat "$work/build.log"
    echo "FAIL: scripts/build-r.sh"
    exit 1
fi
echo "tarball: $tarball"

# The equations' table the Python package's tests read too.
"$root/scripts/generated-table.sh" --equations 70000 >"$work/equations.csv"

cd "$work"
status=0
TOVALIX_BATCH=$batch TOVALIX_EQUATIONS_TABLE=$work/equations.csv MAKEFLAGS=${MAKEFLAGS:--j2} R CMD check --no-manual "$tarball" > check.log 2>&1 ||
    status=$?
cat check.log
tests_out=tovalix.Rcheck/tests/testthat.Rout
[ -f "$tests_out.fail" ] && cat "$tests_out.fail"
[ -f "$tests_out" ] && grep -F "[ FAIL" "$tests_out" | tail -n 1

summary=$(grep '^Status:' check.log || true)
if [ "$status" -ne 0 ] || [ -z "$summary" ] || grep -qE 'ERROR|WARNING' <<<"$summary"; then
    echo "FAIL: R CMD check: ${summary:-no status (exit $status)}"
    exit 1
fi
if ! grep -qE '\[ FAIL 0 \| WARN 0 \| SKIP 0 \| PASS [1-9]' "$tests_out"; then
    echo "FAIL: the package's tests had failures, warnings or skips"
    exit 1
fi
echo "PASS: R CMD check: $summary"
