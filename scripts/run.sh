#!/usr/bin/env bash
# Installs what Tovalix needs, builds it, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
dir=${TOVALIX_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir"
exec "$dir/app/Tovalix" "$@"
