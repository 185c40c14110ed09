#!/usr/bin/env bash
# Regenerates docs/main-window.png (the worked example's results) and docs/about-dialog.png from
# the built program on a private Xvfb. Usage: docs/take_screenshots.sh [path to Tovalix]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$repo/build/app/Tovalix}
[ -x "$exe" ] || { echo "no executable at $exe; build first (scripts/build.sh)" >&2; exit 1; }
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
source "$repo/tests/e2e/xvfb_session.sh"
start_xvfb

"$exe" 2>/dev/null &
app=$!
session_pids+=("$app")
main=$(wait_for_window '^Tovalix - ')
focus_window "$main"
# The worked example (tests/data/examples.csv), male, typed with Enter between the boxes.
source "$repo/tests/data/examples.sh"
IFS=, read -r age _ height weight cr cysc _ < <(example_input_row worked-male)
mapfile -t results < <(example_window_results worked-male)
for keys in "type $age" "key Return Down Down Return" "type $height" "key Return" "type $weight" \
            "key Return" "type $cr" "key Return" "type $cysc" "key Return Return"; do
  read -r -a words <<<"$keys"
  xdotool "${words[0]}" --delay 1 "${words[@]:1}"
done
# Copying a result waits until the program has worked through every key before it.
xdotool key --delay 1 Tab Tab Tab Tab Tab Tab Tab Tab
[ "$(copy_focused_text)" = "${results[0]}" ] || { echo "unexpected result" >&2; exit 1; }
xdotool key --delay 1 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
import -window "$main" "$repo/docs/main-window.png"

xdotool key alt+h a
about=$(wait_for_window '^バージョン情報$')
sleep 0.2
import -window "$about" "$repo/docs/about-dialog.png"
xdotool key Return
echo "wrote docs/main-window.png and docs/about-dialog.png"
