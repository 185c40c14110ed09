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
# The worked example (tests/data/examples.csv), male, key by key with Enter between the boxes.
source tests/data/examples.sh
IFS=, read -r age _ height weight cr cysc _ < <(example_input_row worked-male)
key_names() { sed 's/./& /g; s/\./period/g' <<<"$1"; }
# shellcheck disable=SC2046  # one key name a word
xdotool key --delay 40 $(key_names "$age") Return Down Down Return $(key_names "$height") Return \
  $(key_names "$weight") Return $(key_names "$cr") Return $(key_names "$cysc") Return Return
sleep 2  # the keys and the repaint have nothing to wait on from outside
import -window "$desktop" docs/windows-main-window.png
echo "wrote docs/windows-main-window.png"
