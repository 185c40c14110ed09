#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh test
source scripts/ci-preset.sh
dir=${TOVALIX_BUILD_DIR:-build}
cmake --preset "$(ci_preset release)" -B "$dir"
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
