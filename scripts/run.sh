#!/usr/bin/env bash
# Installs what building and running the window needs, builds the window alone into build-run/
# (or $TOVALIX_RUN_BUILD_DIR), apart from the test build, and starts it. Tests and benchmarks are
# neither configured nor built here: that is scripts/test.sh's job.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh run
dir=${TOVALIX_RUN_BUILD_DIR:-build-run}
cmake --preset run -B "$dir" >/dev/null
cmake --build "$dir" --target Tovalix
exec "$dir/app/Tovalix" "$@"
