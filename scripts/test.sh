#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh test
dir=${TOVALIX_BUILD_DIR:-build}
# CI builds treat warnings as errors so that they stay gone.
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIX_WERROR=$werror
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"

# The same suite again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (clang),
# with the fuzz targets run for a bounded time.
./scripts/sanitize.sh
