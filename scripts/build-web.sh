#!/usr/bin/env bash
# Builds the web edition, build-web/tovalix.html: one self-contained page (engine, batch library,
# script and style inlined) that works offline from file:// or from any static web server.
# Configured with emcmake so the engine's own CMake lists decide its sources and settings.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_WEB_BUILD_DIR:-build-web}
# Debian's emcc finds its node packages (acorn and friends) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# -O2, not -Oz: inlining takes most calls out of the emulated exceptions' JavaScript trampolines,
# which makes 100,000 CSV rows about a quarter faster in WebKit, for 40 KB more page (still far
# under 300 KB) and no measurable cost in opening it. A build directory made with other flags is
# configured again.
optimise="-O2 -DNDEBUG"
if ! grep -qxF "CMAKE_CXX_FLAGS_RELEASE:STRING=$optimise" "$dir/CMakeCache.txt" 2>/dev/null; then
  emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-fexceptions -DCMAKE_CXX_FLAGS_RELEASE="$optimise" \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2 \
    -DTOVALIX_BUILD_GUI=OFF -DTOVALIX_BUILD_TESTS=OFF -DTOVALIX_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --target tovalix_page
ls -l "$dir/tovalix.html" | awk '{print $5 " bytes: " $9}'
