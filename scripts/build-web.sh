#!/usr/bin/env bash
# Builds the web edition, build-web/tovalix.html: one self-contained page (engine, batch library,
# script and style inlined) that works offline from file:// or from any static web server.
# Configured with the preset web (emscripten's toolchain) so the engine's own CMake lists decide
# its sources and settings.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_WEB_BUILD_DIR:-build-web}
# Debian's emcc finds its node packages (acorn and friends) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# The preset says -O2, not -Oz: inlining takes most calls out of the emulated exceptions'
# JavaScript trampolines, which makes 100,000 CSV rows about a quarter faster in WebKit, for 40 KB
# more page (still far under 300 KB) and no measurable cost in opening it. A build directory older
# than the presets is configured again, so it takes changed flags.
if [ ! -f "$dir/CMakeCache.txt" ] || [ CMakePresets.json -nt "$dir/CMakeCache.txt" ]; then
  cmake --preset web -B "$dir" >/dev/null
fi
cmake --build "$dir" --target tovalix_page
ls -l "$dir/tovalix.html" | awk '{print $5 " bytes: " $9}'
