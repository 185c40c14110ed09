# Helpers for driving Tovalix on a private X server: start Xvfb, wait for windows, copy box texts.
# Sourced by the end-to-end test, the start-up benchmark and the screenshot script; safe under
# `set -euo pipefail`.

session_pids=()
session_dir=

# Starts Xvfb on a display number it picks itself, exports DISPLAY, and stops everything the
# session started when the calling shell exits.
start_xvfb() {
  session_dir=$(mktemp -d)
  trap stop_session EXIT
  # -noreset: the server would otherwise refuse connections while it resets after its last client.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$session_dir/display" \
    >"$session_dir/xvfb.log" 2>&1 &
  session_pids+=($!)
  # Xvfb writes the display number once it accepts connections.
  local i
  for ((i = 0; i < 500; i++)); do
    [ -s "$session_dir/display" ] && break
    sleep 0.01
  done
  [ -s "$session_dir/display" ] || { cat "$session_dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$session_dir/display")"
}

# Runs as an exit trap, also under `set -e`: a process that has already ended is no error here.
stop_session() {
  local i
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    kill "${session_pids[i]}" 2>/dev/null || true
    wait "${session_pids[i]}" 2>/dev/null || true
  done
  session_pids=()
  [ -n "$session_dir" ] && rm -rf "$session_dir"
}

# Prints the id of the first viewable window whose name matches the regular expression, waiting
# up to $2 seconds (default 10).
wait_for_window() {
  local pattern=$1 deadline=$((SECONDS + ${2:-10})) id
  while ((SECONDS <= deadline)); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.02
  done
  echo "no window named like '$pattern' appeared" >&2
  return 1
}

# Waits until no viewable window's name matches the regular expression.
wait_for_no_window() {
  local pattern=$1 deadline=$((SECONDS + ${2:-10}))
  while ((SECONDS <= deadline)); do
    xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 || return 0
    sleep 0.02
  done
  echo "a window named like '$pattern' is still shown" >&2
  return 1
}

# Gives a window the keyboard focus; with no window manager running nobody else does.
focus_window() {
  xdotool windowfocus --sync "$1"
}

# Prints what the focused control copies on Ctrl+A, Ctrl+C. A marker put on the clipboard first
# tells a fresh copy from an old one.
# On a loaded machine a key press can be lost, so the copy is tried up to three times.
copy_focused_text() {
  local marker="<nothing copied yet $RANDOM>" text i attempt
  for ((attempt = 0; attempt < 3; attempt++)); do
    # xclip stays behind to serve the marker until the copy takes the clipboard over.
    printf '%s' "$marker" | xclip -selection clipboard -i >/dev/null 2>&1
    xdotool key --delay 1 ctrl+a ctrl+c
    for ((i = 0; i < 250; i++)); do
      text=$(xclip -o -selection clipboard 2>/dev/null) || text=
      [ "$text" != "$marker" ] && { printf '%s' "$text"; return 0; }
      sleep 0.02
    done
  done
  echo "nothing was copied" >&2
  return 1
}
