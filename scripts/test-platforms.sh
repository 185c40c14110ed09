#!/usr/bin/env bash
# Builds and tests the engine and tovalix-batch on the targets without an x87 unit:
#   build-software/  x86-64 with the software arithmetic
#   build-aarch64/   64-bit ARM (Debian's cross compiler), run under qemu-aarch64
#   build-wasm/      WebAssembly (Debian's emscripten), run under node
# Each runs the whole engine and batch test suites; then each tovalix-batch must write exactly
# what the native x87 one writes for samples/ and for a generated 100,000-row table, and with
# --equations all (once with --cr-unit umol/l) for those and for the equations' generated table
# of children and adults.
# TOVALIX_PLATFORMS chooses a subset (e.g. "aarch64 wasm").
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh platforms

platforms=${TOVALIX_PLATFORMS:-"software aarch64 wasm"}
jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs  # emcc's own tools run on node and need Debian's modules

# The configure preset of a platform (or of the native reference); each builds into build-<name>/.
source scripts/ci-preset.sh
for platform in $platforms; do
    case "$platform" in
        software | aarch64 | wasm) ;;
        *) echo "unknown platform $platform" >&2; exit 2 ;;
    esac
done

# The command that runs a target's tovalix-batch.
batch_command() {
    case "$1" in
        software) echo "build-software/batch/tovalix-batch" ;;
        aarch64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib build-aarch64/batch/tovalix-batch" ;;
        wasm) echo "node build-wasm/batch/tovalix-batch.js" ;;
    esac
}

# The native reference.
cmake --preset "$(ci_preset native)" >/dev/null
cmake --build --preset native

table=$(mktemp -d)
trap 'rm -rf "$table"' EXIT
# 100,000 generated patients, clinical and odd values alike, reproducibly.
./scripts/generated-table.sh 100000 >"$table/generated.csv"
./scripts/generated-table.sh --equations 100000 >"$table/equations.csv"

failed=0
for platform in $platforms; do
    echo "=== $platform ==="
    cmake --preset "$(ci_preset "$platform")" >"$table/configure-$platform.log" 2>&1 ||
        { cat "$table/configure-$platform.log"; exit 1; }
    cmake --build --preset "$platform"
    ctest --preset "$platform" -j"$jobs" || failed=1

    read -r -a run <<<"$(batch_command "$platform")"
    # compare OPTIONS... INPUT: the native program's and the platform's output, byte for byte.
    compare() {
        local input=${*: -1} what
        what="$(basename "$input")${2:+ with ${*:1:$#-1}}"
        LC_ALL=C.UTF-8 build-native/batch/tovalix-batch "$@" >"$table/native.out" 2>"$table/native.err" || true
        LC_ALL=C.UTF-8 "${run[@]}" "$@" >"$table/$platform.out" 2>"$table/$platform.err" || true
        if cmp -s "$table/native.out" "$table/$platform.out"; then
            echo "$platform tovalix-batch: same output as the native one for $what"
        else
            echo "$platform tovalix-batch: output differs from the native one for $what"
            diff "$table/native.out" "$table/$platform.out" | head -5
            failed=1
        fi
    }
    for input in samples/*.csv "$table/generated.csv"; do
        compare "$input"
        compare --equations all "$input"
    done
    compare --equations all "$table/equations.csv"
    compare --equations all --cr-unit umol/l "$table/equations.csv"
done
exit "$failed"
