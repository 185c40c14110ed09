#!/usr/bin/env bash
# Takes docs/windows-main-window.png: Tovalix.exe under wine, in a wine desktop (which draws the
# window frames that a bare X server lacks), with the worked example calculated.
# Usage: scripts/windows-screenshot.sh [build-windows/windows/Tovalix.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build-windows/windows/Tovalix.exe}")
source tests/e2e/xvfb_session.sh
start_xvfb
WINEPREFIX=$(scripts/wine-prefix.sh)
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; stop_session' EXIT

wine explorer /desktop=Tovalix,840x760 "$exe" &
session_pids+=($!)
desktop=$(wait_for_window '^Tovalix - Wine' 120)
focus_window "$desktop"
main=$(wait_for_window '^Tovalix - 推定' 60) || true
xdotool key --delay 40 6 0 Return Down Down Return 1 7 0 Return 6 5 Return 0 period 9 Return 0 period 8 Return Return
sleep 2  # the keys and the repaint have nothing to wait on from outside
import -window "$desktop" docs/windows-main-window.png
echo "wrote docs/windows-main-window.png"
