#!/usr/bin/env bash
# tovalix::assess against the same job in R data.table, in memory (bench/r_assess_bench.R): builds
# the package's tarball (scripts/build-r.sh), installs it into a library of its own, and runs the
# benchmark on ROWS rows (default 1000000), RUNS runs of each (default 3).
#   bench/r_assess_bench.sh [ROWS [RUNS]]
# Environment: TOVALIX_R_LIB, a library that already holds tovalix (the build and install are
# skipped). Debian packages: scripts/setup.sh analysts.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TOVALIX_R_LIB:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    tarball=$(scripts/build-r.sh "$work" 2> "$work/build.log" | tail -n 1) ||
        { cat "$work/build.log" >&2; exit 1; }
    mkdir -p "$work/lib"
    MAKEFLAGS=${MAKEFLAGS:--j2} R CMD INSTALL -l "$work/lib" "$tarball" > "$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; exit 1; }
    TOVALIX_R_LIB=$work/lib
fi
# Large blocks from and back to the system at once (no dynamic threshold), so that memory one run
# freed does not hide what the next one takes from its peak.
export MALLOC_MMAP_THRESHOLD_=${MALLOC_MMAP_THRESHOLD_:-131072}
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $(uname -srm), $(nproc) cores"
R_LIBS=$TOVALIX_R_LIB${R_LIBS:+:$R_LIBS} Rscript bench/r_assess_bench.R "$@"
