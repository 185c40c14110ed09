# Helpers for the Win32 window tests: run Tovalix.exe and the inspection program under the
# emulator on the caller's X display and wine prefix, and report with the checks shared with the
# Qt window's test (tests/e2e/window_checks.sh). Sourced; safe under `set -euo pipefail`.
# Arguments of the sourcing script: <emulator> <Tovalix.exe> <inspect.exe> <FormDesigns.json>.

emulator=${1:-}
exe=${2:?usage: <emulator> <Tovalix.exe> <inspect.exe> <FormDesigns.json>}
inspect_exe=${3:?}
designs=${4:?}
[ -n "$emulator" ] || { echo "SKIP: no emulator to run Windows programs with"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display (DISPLAY)"; exit 77; }
[ -n "${WINEPREFIX:-}" ] || { echo "SKIP: no wine prefix (WINEPREFIX)"; exit 77; }
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
export WINEDEBUG=-all LC_ALL=C.UTF-8 LANG=C.UTF-8
read -r -a emulator_command <<<"$emulator"

session_dir=$(mktemp -d)
app=
end_session() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$session_dir"
}
trap end_session EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/window_checks.sh"

inspect() { "${emulator_command[@]}" "$inspect_exe" "$@" | tr -d '\r'; }

# Starts Tovalix.exe and waits (a first start in a fresh prefix is slow) until its window shows.
start_tovalix() {
  "${emulator_command[@]}" "$exe" 2>"$session_dir/stderr" &
  app=$!
  inspect wait TMainForm 120 || fail "no main window"
}

# The X window of a shown Win32 window, by its caption, waiting up to $2 seconds.
x_window() {
  local deadline=$((SECONDS + ${2:-30})) id
  while ((SECONDS <= deadline)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Every design control's identifier: the first control identifier plus its place in the table.
declare -A control_ids
while IFS=$'\t' read -r form name ident; do
  control_ids[$form.$name]=$ident
done < <(python3 - "$designs" <<'PY'
import json, sys
for form, design in json.load(open(sys.argv[1], encoding="utf-8")).items():
    for place, control in enumerate(design["controls"]):
        print("%s\t%s\t%d" % (form, control["name"], 1000 + place))
PY
)
control_id() { echo "${control_ids[$1.$2]}"; }  # form class, control name

# Waits until the control with the keyboard focus is the named one; prints it otherwise.
wait_focus() {  # form class, control name
  local want got deadline=$((SECONDS + 20))
  want=$(control_id "$1" "$2")
  while ((SECONDS <= deadline)); do
    got=$(inspect focus "$1") || got=
    [ "$got" = "$want" ] && { echo "$2"; return 0; }
    sleep 0.05
  done
  echo "focus on control $got, not $2"
}

# Waits until a window of the class is the active one: keys sent before the X server has moved
# the keyboard to a newly shown window would go to the one before it.
wait_active() {  # window class
  local deadline=$((SECONDS + 30))
  while ((SECONDS <= deadline)); do
    [ "$(inspect active | cut -f1)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "the active window is $(inspect active | cut -f1), not $1" >&2
  return 1
}
