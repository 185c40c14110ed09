#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer into build-asan/ (or $TOVALIX_ASAN_DIR), together with the libFuzzer
# targets, and runs the whole test suite there; the fuzz targets run for TOVALIX_FUZZ_SECONDS each.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_ASAN_DIR:-build-asan}
source scripts/ci-preset.sh
cmake --preset "$(ci_preset asan)" -B "$dir" -DTOVALIX_FUZZ_SECONDS="${TOVALIX_FUZZ_SECONDS:-15}"
cmake --build "$dir"

# The sanitizers' options come with the build (CMakeLists.txt), in any folder.
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
