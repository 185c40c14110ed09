#!/usr/bin/env bash
# The running Tovalix.exe against the window designs in ui/: every control's class, rectangle,
# text and state, the Tab order, the client sizes, captions and menus of both windows.
# Usage: window_layout.sh <emulator> <Tovalix.exe> <inspect.exe> <FormDesigns.json>
set -euo pipefail
source "$(dirname "$0")/window_session.sh"

start_tovalix
inspect dump TMainForm >"$session_dir/main.txt"
main=$(x_window '^Tovalix - ') || fail "the main window is not on the X display"
xdotool windowfocus --sync "$main"
xdotool key --delay 20 alt+h a
inspect wait TAboutBox 30 || fail "Help > About showed no dialog"
wait_active TAboutBox || fail "the About dialog did not become active"
inspect dump TAboutBox >"$session_dir/about.txt"
python3 "$(dirname "$0")/compare_layout.py" "$designs" \
  TMainForm="$session_dir/main.txt" TAboutBox="$session_dir/about.txt" || failures=$((failures + 1))

xdotool key Return
inspect gone TAboutBox 30 || fail "the About dialog stayed open"
xdotool windowfocus --sync "$main"
wait_active TMainForm || fail "the main window did not become active again"
xdotool key --delay 20 alt+f x
status=0
wait "$app" || status=$?
app=
check "exit code" 0 "$status"
end_checks
