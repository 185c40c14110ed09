#!/usr/bin/env bash
# Start-up of Tovalix.exe under wine: time from launch until its window is mapped on a private
# Xvfb, against two yardsticks built beside it and started the same way in the same run, runs
# interleaved:
#   - an empty Win32 window with one Japanese label (tovalix-empty-window.exe), the target's;
#   - the main window's controls alone, made by the same code with the same manifest but no menu,
#     icon or engine (tovalix-controls-window.exe): what wine charges for the design's windows,
#     which Tovalix.exe cannot go below while they stay windows.
# Medians of several runs; prints the figures, with the load average beside each run (the machine
# may be shared and the times are wall-clock times).
# Usage: bench/windows_startup_bench.sh [build directory (default build-windows)] [runs (default 10)]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-windows}
runs=${2:-10}
tovalix=$build/windows/Tovalix.exe
empty=$build/windows/tovalix-empty-window.exe
controls=$build/windows/tovalix-controls-window.exe
for exe in "$tovalix" "$empty" "$controls"; do
  [ -f "$exe" ] || { echo "no $exe; build the Windows targets first" >&2; exit 1; }
done
source "$repo/tests/e2e/xvfb_session.sh"
start_xvfb
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$("$repo/scripts/wine-prefix.sh")
  own_prefix=$WINEPREFIX
fi
export WINEPREFIX WINEDEBUG=-all LC_ALL=C.UTF-8 LANG=C.UTF-8
# One wine server for the whole run, as on a desktop where wine is already up.
wineserver -p
# And wine's desktop process too: it closes a second after the last program with a window ends,
# and the next program to open a window waits for it to start again, which made some runs of
# either program seconds slower than the others. Notepad, open the whole run, keeps it up, as a
# desktop's shell would.
wine notepad.exe 2>/dev/null &
keeper=$!
trap 'kill "$keeper" 2>/dev/null || true; wineserver -k 2>/dev/null || true; [ -n "$own_prefix" ] && rm -rf "$own_prefix"; stop_session' EXIT
wait_for_window 'Notepad' 60 >/dev/null

# Milliseconds from launch until a window named like $2 is mapped.
start_once() {  # exe, window name pattern
  local start app mapped
  start=$(date +%s%N)
  wine "$1" 2>/dev/null &
  app=$!
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do
    kill -0 "$app" 2>/dev/null || { echo "$1 ended before its window appeared" >&2; exit 1; }
    sleep 0.005
  done
  mapped=$(date +%s%N)
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  wait_for_no_window "$2" 10 || true
  echo $(((mapped - start) / 1000000))
}

# First starts fill wine's font and registry caches, as any earlier run on a desktop would have.
start_once "$tovalix" '^Tovalix - ' >/dev/null
start_once "$empty" '^Empty window$' >/dev/null
start_once "$controls" '^Controls window$' >/dev/null

tovalix_ms=() empty_ms=() controls_ms=() loads=()
for ((run = 1; run <= runs; run++)); do
  tovalix_ms+=("$(start_once "$tovalix" '^Tovalix - ')")
  empty_ms+=("$(start_once "$empty" '^Empty window$')")
  controls_ms+=("$(start_once "$controls" '^Controls window$')")
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  printf 'run %2d: Tovalix.exe %5d ms, empty window %5d ms, controls alone %5d ms; load %s\n' "$run" \
    "${tovalix_ms[-1]}" "${empty_ms[-1]}" "${controls_ms[-1]}" "${loads[-1]}"
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
t=$(median "${tovalix_ms[@]}")
e=$(median "${empty_ms[@]}")
c=$(median "${controls_ms[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo
printf 'Tovalix.exe start-up under wine: median %s ms; empty Win32 window: median %s ms; ratio %s (%d runs); median load %s\n' \
  "$t" "$e" "$(ratio "$t" "$e")" "$runs" "$(printf '%s\n' "${loads[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"
printf "The main window's controls alone: median %s ms, %s times the empty window; Tovalix.exe is %s times that\n" \
  "$c" "$(ratio "$c" "$e")" "$(ratio "$t" "$c")"
