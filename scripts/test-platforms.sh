#!/usr/bin/env bash
# Builds and tests the engine and tovalix-batch on the targets without an x87 unit:
#   build-software/  x86-64 with the software arithmetic
#   build-aarch64/   64-bit ARM (Debian's cross compiler), run under qemu-aarch64
#   build-wasm/      WebAssembly (Debian's emscripten), run under node
# Each runs the whole engine and batch test suites; then each tovalix-batch must write exactly
# what the native x87 one writes for samples/ and for a generated 100,000-row table.
# TOVALIX_PLATFORMS chooses a subset (e.g. "aarch64 wasm").
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh platforms

platforms=${TOVALIX_PLATFORMS:-"software aarch64 wasm"}
jobs=$(nproc)
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIX_BUILD_GUI=OFF -DTOVALIX_BUILD_BENCH=OFF)
[ "${CI:-}" = "true" ] && common+=(-DTOVALIX_WERROR=ON)
export NODE_PATH=/usr/share/nodejs  # emcc's own tools run on node and need Debian's modules

configure() {
    local platform=$1 dir=build-$1
    case "$platform" in
        software) cmake -S . -B "$dir" "${common[@]}" -DTOVALIX_ARITHMETIC=software ;;
        aarch64) cmake -S . -B "$dir" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ;;
        wasm)
            # One .js file per program with the module inlined, so node runs it from any folder;
            # NODERAWFS gives the programs the real files of the machine.
            # emcmake's default runner passes node a flag that node 18 and later refuse.
            emcmake cmake -S . -B "$dir" "${common[@]}" -DCMAKE_CXX_FLAGS="-fexceptions" \
                -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
                -DCMAKE_EXE_LINKER_FLAGS="-fexceptions -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sSINGLE_FILE=1" ;;
        *) echo "unknown platform $platform" >&2; exit 2 ;;
    esac
}

# The command that runs a target's tovalix-batch.
batch_command() {
    case "$1" in
        software) echo "build-software/batch/tovalix-batch" ;;
        aarch64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib build-aarch64/batch/tovalix-batch" ;;
        wasm) echo "node build-wasm/batch/tovalix-batch.js" ;;
    esac
}

# The native reference.
cmake -S . -B build-native "${common[@]}" >/dev/null
cmake --build build-native --target tovalix-batch

table=$(mktemp -d)
trap 'rm -rf "$table"' EXIT
# 100,000 generated patients, clinical and odd values alike, reproducibly.
./scripts/generated-table.sh 100000 >"$table/generated.csv"

failed=0
for platform in $platforms; do
    echo "=== $platform ==="
    configure "$platform" >"$table/configure-$platform.log" 2>&1 || { cat "$table/configure-$platform.log"; exit 1; }
    cmake --build "build-$platform"
    ctest --test-dir "build-$platform" --output-on-failure -j"$jobs" || failed=1

    read -r -a run <<<"$(batch_command "$platform")"
    for input in samples/*.csv "$table/generated.csv"; do
        LC_ALL=C.UTF-8 build-native/batch/tovalix-batch "$input" >"$table/native.out" 2>"$table/native.err" || true
        LC_ALL=C.UTF-8 "${run[@]}" "$input" >"$table/$platform.out" 2>"$table/$platform.err" || true
        if cmp -s "$table/native.out" "$table/$platform.out"; then
            echo "$platform tovalix-batch: same output as the native one for $(basename "$input")"
        else
            echo "$platform tovalix-batch: output differs from the native one for $(basename "$input")"
            diff "$table/native.out" "$table/$platform.out" | head -5
            failed=1
        fi
    done
done
exit "$failed"
