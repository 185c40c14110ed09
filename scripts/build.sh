#!/usr/bin/env bash
# Configures and builds into build/ (or $TOVALIX_BUILD_DIR), Release by default.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir"
