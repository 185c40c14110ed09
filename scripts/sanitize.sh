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

# The test preset asan sets the sanitizers' options (Qt's and the system's own leaks suppressed,
# see there). A test preset always tests its own folder, so another folder gets the same options
# here: keep the two alike.
if [ "$dir" = build-asan ]; then
  ctest --preset asan -j"$(nproc)"
else
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
fi
