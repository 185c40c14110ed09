#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh test
dir=${TOVALIX_BUILD_DIR:-build}
# CI builds treat warnings as errors so that they stay gone (preset ci).
preset=release
[ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" -B "$dir"
cmake --build "$dir"
# A test preset always tests its own folder: another one is tested with the same options by hand.
if [ "$dir" = build ]; then
  ctest --preset release -j"$(nproc)"
else
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
fi

# The same suite again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (clang),
# with the fuzz targets run for a bounded time.
./scripts/sanitize.sh
