#!/usr/bin/env bash
# End to end: the built program on a private X server, typed into with the keyboard and read back
# through the clipboard, as a user would. Usage: window_e2e.sh <path to the Tovalix executable>
set -euo pipefail

exe=${1:?usage: window_e2e.sh <path to Tovalix>}
for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
# Under AddressSanitizer: libxkbcommon-x11 passes strndup a buffer without a final NUL, which
# strict string checks report; the X platform cannot start with them on.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
source "$(dirname "$0")/xvfb_session.sh"
source "$(dirname "$0")/window_checks.sh"
start_xvfb

# The worked example (tests/data/examples.csv): its inputs and the texts of both sexes.
source "$(dirname "$0")/../data/examples.sh"
worked_example_for_window || exit 1

enter() { xdotool key --delay 1 "$@"; }
type_text() { xdotool type --delay 1 "$1"; }

# From the age box, Tab passes the five other inputs and both buttons to reach the first result box;
# each result box is copied in turn, and the last Tab wraps round to the age box again.
check_results() {  # label, expected texts...
  local label=$1 i
  shift
  local expected=("$@")
  enter Tab Tab Tab Tab Tab Tab Tab Tab
  for i in "${!result_boxes[@]}"; do
    check "$label ${result_boxes[i]}" "${expected[i]}" "$(copy_focused_text)"
    enter Tab
  done
}

# Started as from a session without a runtime directory (su, sudo, ssh), which must not cost a
# warning on every start.
env -u XDG_RUNTIME_DIR "$exe" 2>"$session_dir/stderr" &
app=$!
session_pids+=("$app")
main=$(wait_for_window '^Tovalix - ') || fail "no main window"
check "window title" "Tovalix - 推定式によるGFRの計算" "$(xdotool getwindowname "$main")"
focus_window "$main"

# The worked example with the Enter key alone. The sex list starts with nothing selected: Down
# selects the empty entry, Down again 男性. Enter on Cys-C reaches the button, the next one calculates.
type_text "$age"; enter Return Down Down Return
type_text "$height"; enter Return
type_text "$weight"; enter Return
type_text "$cr"; enter Return
type_text "$cysc"; enter Return Return
check_results male "${male[@]}"

# Every value stays; Down selects 女性, Enter walks on through the inputs to the button and presses it.
enter Return Down Return Return Return Return Return Return
check_results female "${female[@]}"

# Creatinine 0 divides by zero: a stop box captioned with the application title; the results stay.
enter Return Return Return Return
type_text 0
enter Return Return Return
box=$(wait_for_window '^Tovalix$') || fail "no error box"
check "error box caption" "Tovalix" "$(xdotool getwindowname "$box")"
check "error box text" "0 による浮動小数点数除算." "$(copy_focused_text)"
enter Return
wait_for_no_window '^Tovalix$' || fail "the error box stayed open"
focus_window "$main"
enter Tab Tab
check "result after the fault" "${female[0]}" "$(copy_focused_text)"

# Help > About from the keyboard; Enter closes it with its default button.
enter alt+h a
about=$(wait_for_window '^バージョン情報$') || fail "no About dialog"
check "About dialog caption" "バージョン情報" "$(xdotool getwindowname "$about")"
enter Return
wait_for_no_window '^バージョン情報$' || fail "the About dialog stayed open"

# File > Exit ends the program with exit code 0.
focus_window "$main"
enter alt+f x
status=0
wait "$app" || status=$?
check "exit code" 0 "$status"
check "no runtime directory warning" "" "$(grep -i 'XDG_RUNTIME_DIR' "$session_dir/stderr" || true)"

end_checks
