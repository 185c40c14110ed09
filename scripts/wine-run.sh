#!/bin/sh
# Runs a Windows program under wine, quietly, in the prefix the caller made (WINEPREFIX, from
# scripts/wine-prefix.sh); ctest uses it as CMAKE_CROSSCOMPILING_EMULATOR for the Windows build.
: "${WINEPREFIX:?WINEPREFIX is not set: make one with scripts/wine-prefix.sh}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Debian's wine64 is not on PATH; its launcher is.
if command -v wine64 >/dev/null 2>&1; then exec wine64 "$@"; fi
if [ -x /usr/lib/wine/wine64 ]; then exec /usr/lib/wine/wine64 "$@"; fi
exec wine "$@"
