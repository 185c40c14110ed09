#!/usr/bin/env bash
# Configures (preset release) and builds into build/ (or $TOVALIX_BUILD_DIR), Release by default;
# further arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_BUILD_DIR:-build}
cmake --preset release -B "$dir" "$@" >/dev/null
cmake --build "$dir"
