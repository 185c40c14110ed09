#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer into build-asan/ (or $TOVALIX_ASAN_DIR), together with the libFuzzer
# targets, and runs the whole test suite there; the fuzz targets run for TOVALIX_FUZZ_SECONDS each.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_ASAN_DIR:-build-asan}

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON  # CI builds treat warnings as errors
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVALIX_WERROR=$werror \
    -DTOVALIX_SANITIZE=address,undefined -DTOVALIX_BUILD_FUZZ=ON -DTOVALIX_BUILD_BENCH=OFF \
    -DTOVALIX_FUZZ_SECONDS="${TOVALIX_FUZZ_SECONDS:-15}"
cmake --build "$dir"

# Leaks inside Qt's and the system's libraries are theirs; the suppressions name only those.
# strict_string_checks stays off: xkbcommon (on X11) legitimately strndup()s unterminated buffers.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
