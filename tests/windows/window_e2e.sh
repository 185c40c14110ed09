#!/usr/bin/env bash
# End to end in the real Tovalix.exe: the worked example typed with the keyboard alone along the
# Enter chain, every result read back; a division by zero in the stop box; the About dialog; and
# File > Exit. Keys go in through the X display as a user's would; what the window shows is read
# back with the inspection program and, for copying, through the clipboard.
# Usage: window_e2e.sh <emulator> <Tovalix.exe> <inspect.exe> <FormDesigns.json>
set -euo pipefail
source "$(dirname "$0")/window_session.sh"

# The worked example (tests/data/examples.csv): its inputs and the texts of both sexes.
source "$(dirname "$0")/../data/examples.sh"
worked_example_for_window || exit 1

keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 30 "$1"; }
box_text() { inspect text TMainForm "$(control_id TMainForm "$1")"; }

# Waits until a box shows a text (the keys may still be on their way), then prints what it shows.
wait_text() {  # box, text
  local got deadline=$((SECONDS + 30))
  while ((SECONDS <= deadline)); do
    got=$(box_text "$1")
    [ "$got" = "$2" ] && break
    sleep 0.05
  done
  printf '%s' "$got"
}

check_results() {  # label, expected texts...
  local label=$1 i ids=() texts=()
  shift
  local expected=("$@")
  wait_text "${result_boxes[0]}" "${expected[0]}" >/dev/null
  for i in "${!result_boxes[@]}"; do ids+=("$(control_id TMainForm "${result_boxes[i]}")"); done
  mapfile -t texts < <(inspect text TMainForm "${ids[@]}")
  for i in "${!result_boxes[@]}"; do
    check "$label ${result_boxes[i]}" "${expected[i]}" "${texts[i]:-}"
  done
}

# What Ctrl+C in the focused control puts on the clipboard; a marker tells a fresh copy from an
# old one, and a lost key press on a loaded machine is tried again.
copy_focused() {
  local marker="<nothing copied yet $RANDOM>" text i attempt
  for ((attempt = 0; attempt < 3; attempt++)); do
    printf '%s' "$marker" | xclip -selection clipboard -i >/dev/null 2>&1
    keys ctrl+c
    for ((i = 0; i < 250; i++)); do
      text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || text=
      [ "$text" != "$marker" ] && { printf '%s' "$text"; return 0; }
      sleep 0.02
    done
  done
  echo "nothing was copied" >&2
}

form_field() {  # form class, field number of its "form" record
  inspect dump "$1" | awk -F'\t' -v n="$2" '$1 == "form" { print $n }'
}

start_tovalix
main=$(x_window '^Tovalix - ') || fail "the main window is not on the X display"
xdotool windowfocus --sync "$main"
wait_active TMainForm || fail "the main window did not become active"
check "focus at start" Edit_Age "$(wait_focus TMainForm Edit_Age)"

# The worked example with the Enter key alone. The sex list starts with nothing selected: Down
# selects the empty entry, Down again 男性.
type_text "$age"; keys Return
check "Enter in the age box" ComboBox_Sex "$(wait_focus TMainForm ComboBox_Sex)"
keys Down Down Return
type_text "$height"; keys Return
type_text "$weight"; keys Return
type_text "$cr"; keys Return
type_text "$cysc"; keys Return
check "Enter in the Cys-C box" Button_Hantei "$(wait_focus TMainForm Button_Hantei)"
check "nothing calculated before the button" "" "$(box_text Edit_eGFR1)"
keys Return
check_results male "${male[@]}"
check "focus after Calculate" Edit_Age "$(wait_focus TMainForm Edit_Age)"

# A result box takes the focus from the Tab key with its whole text selected, copies it, and
# refuses typing.
keys Tab Tab Tab Tab Tab Tab Tab Tab
check "Tab to the first result box" Edit_eGFR1 "$(wait_focus TMainForm Edit_eGFR1)"
check "copy from a result box" "${male[0]}" "$(copy_focused)"
type_text 9
check "typing into a result box" "${male[0]}" "$(box_text Edit_eGFR1)"

# Every value stays; Down selects 女性, Enter walks on through the inputs to the button and presses it.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
check "Shift+Tab back to the age box" Edit_Age "$(wait_focus TMainForm Edit_Age)"
keys Return Down Return Return Return Return Return Return
check_results female "${female[@]}"

# Creatinine 0 divides by zero: a stop box captioned with the application title; Enter closes it,
# the results stay and the focus goes back to the button.
keys Return Return Return Return
type_text 0
keys Return Return Return
inspect wait '#32770' 30 || fail "no error box"
wait_active '#32770' || fail "the error box did not become active"
check "error box caption" Tovalix "$(form_field '#32770' 2)"
check "error box text" "0 による浮動小数点数除算." \
  "$(inspect dump '#32770' | awk -F'\t' '$1 == "control" && $3 ~ /^[Ss]tatic$/ && $9 != "" { print $9 }')"
check "main window disabled under the error box" disabled "$(form_field TMainForm 6)"
copied=$(copy_focused)
check "Ctrl+C in the error box copies its message" yes \
  "$(grep -qF '0 による浮動小数点数除算.' <<<"$copied" && echo yes || echo "no: $copied")"
keys Return
inspect gone '#32770' 30 || fail "the error box stayed open"
wait_active TMainForm || fail "the main window did not become active after the error box"
check "focus after the error box" Button_Hantei "$(wait_focus TMainForm Button_Hantei)"
check_results "after the fault" "${female[@]}"

# Help > About from the keyboard: modal, centred over the main window; Esc keeps it, Enter closes it.
keys alt+h a
inspect wait TAboutBox 30 || fail "no About dialog"
wait_active TAboutBox || fail "the About dialog did not become active"
about=$(inspect dump TAboutBox | awk -F'\t' '$1 == "form"')
main_record=$(inspect dump TMainForm | awk -F'\t' '$1 == "form"')
check "About dialog caption" バージョン情報 "$(cut -f2 <<<"$about")"
check "main window disabled under About" disabled "$(cut -f6 <<<"$main_record")"
read -r ml mt mw mh < <(cut -f7-10 <<<"$main_record" | tr '\t' ' ')
read -r al at aw ah < <(cut -f7-10 <<<"$about" | tr '\t' ' ')
want_left=$((ml + (mw - aw) / 2)); ((want_left < 0)) && want_left=0
want_top=$((mt + (mh - ah) / 2)); ((want_top < 0)) && want_top=0
check "About centred over the main window" "$want_left,$want_top" "$al,$at"
keys Escape
sleep 1  # nothing to wait for: Esc must leave the dialog where it is
inspect wait TAboutBox 0 || fail "Esc closed the About dialog"
check "About kept by Esc" shown shown
keys Return
inspect gone TAboutBox 30 || fail "Enter left the About dialog open"
wait_active TMainForm || fail "the main window did not become active after About"
check "About closed by Enter" closed closed
check "main window enabled again" enabled "$(form_field TMainForm 6)"

# A second showing stands where the first one was; Alt+F4 (the close box's command) closes it.
keys alt+h a
inspect wait TAboutBox 30 || fail "no About dialog the second time"
wait_active TAboutBox || fail "the About dialog did not become active the second time"
check "About where it was" "$al,$at" "$(form_field TAboutBox 7),$(form_field TAboutBox 8)"
keys alt+F4
inspect gone TAboutBox 30 || fail "Alt+F4 left the About dialog open"
wait_active TMainForm || fail "the main window did not become active after About"
check "program still running after About" running "$(kill -0 "$app" 2>/dev/null && echo running)"

# Clear, pressed with Enter on its focused button: every box empty, the sex list on its empty
# entry (not on no selection), the focus in the age box.
xdotool windowfocus --sync "$main"
check "focus back after About" Button_Hantei "$(wait_focus TMainForm Button_Hantei)"

# A mouse click into an input box places the caret rather than selecting the whole text. The X
# window is the client area below the menu bar.
menu_height=$(( $(xdotool getwindowgeometry --shell "$main" | awk -F= '$1 == "HEIGHT" { print $2 }') - 680 ))
xdotool mousemove --window "$main" 85 $((menu_height + 86 + 10)) click 1
check "click into the height box" Edit_Height "$(wait_focus TMainForm Edit_Height)"
type_text 9
check "typing after a click" 9170 "$(wait_text Edit_Height 9170)"
keys BackSpace
check "back to the height typed" 170 "$(wait_text Edit_Height 170)"

keys Tab Tab Tab Tab Tab
check "Tab to Clear" Button_Clear "$(wait_focus TMainForm Button_Clear)"
keys Return
check "focus after Clear" Edit_Age "$(wait_focus TMainForm Edit_Age)"
all_boxes=(Edit_Age Edit_Height Edit_Weight Edit_Cr Edit_CysC "${result_boxes[@]}")
ids=()
for box in "${all_boxes[@]}"; do ids+=("$(control_id TMainForm "$box")"); done
check "every box empty after Clear" "" "$(inspect text TMainForm "${ids[@]}" | tr -d '\n')"
check "sex list after Clear" selected=0 \
  "$(inspect dump TMainForm | awk -F'\t' '$1 == "control" && tolower($3) == "combobox" { print $8 }' |
     grep -o 'selected=-\?[0-9]*')"

# File > Exit ends the program with exit code 0.
xdotool windowfocus --sync "$main"
keys alt+f x
status=0
wait "$app" || status=$?
app=
check "exit code" 0 "$status"

end_checks
