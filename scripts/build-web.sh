#!/usr/bin/env bash
# Builds the web edition, build-web/tovalix.html: one self-contained page (engine, batch library,
# script and style inlined) that works offline from file:// or from any static web server.
# Configured with emcmake so the engine's own CMake lists decide its sources and settings.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_WEB_BUILD_DIR:-build-web}
# Debian's emcc finds its node packages (acorn and friends) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  # Optimised for size: the page is one download, and Calculate stays far inside its time.
  emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_CXX_FLAGS=-fexceptions -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS_MINSIZEREL=-Oz \
    -DTOVALIX_BUILD_GUI=OFF -DTOVALIX_BUILD_TESTS=OFF -DTOVALIX_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --target tovalix_page
ls -l "$dir/tovalix.html" | awk '{print $5 " bytes: " $9}'
