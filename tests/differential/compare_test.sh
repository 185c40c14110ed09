#!/usr/bin/env bash
# compare.sh must fail when either driver fails, even if the texts it wrote agree: a driver
# that stops early or crashes after writing proves nothing.
#
#   compare_test.sh COMPARE_SH X87_DRIVER SOFTWARE_DRIVER
set -euo pipefail
compare=$1 x87=$2 software=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A driver that does all its work and then exits with the given status.
wrap() {
    printf '#!/bin/sh\n"%s" "$@" || exit\nexit %s\n' "$1" "$2" >"$work/$3"
    chmod +x "$work/$3"
}
wrap "$x87" 0 x87_ok
wrap "$x87" 3 x87_failing
wrap "$software" 3 software_failing

"$compare" "$work/x87_ok" "$software" 200 1 none >/dev/null ||
    { echo "FAIL: the drivers' own run did not pass" >&2; exit 1; }
status=0
must_fail() {
    if "$compare" "$1" "$2" 200 1 none >/dev/null 2>&1; then
        echo "FAIL: compare.sh passed though $(basename "$1") / $(basename "$2") failed" >&2
        status=1
    fi
}
must_fail "$work/x87_failing" "$software"
must_fail "$work/x87_ok" "$work/software_failing"
[ $status -eq 0 ] && echo "compare.sh fails when either driver fails"
exit $status
