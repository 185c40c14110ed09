#!/usr/bin/env bash
# Start-up of the window: time from launch until the main window is mapped on a private Xvfb
# (median of several runs), and the peak resident memory of each run.
# Usage: bench/startup_bench.sh [path to Tovalix (default build/app/Tovalix)] [runs (default 10)]
# Targets: median under 300 ms, peak under 60 MB.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$repo/build/app/Tovalix}
runs=${2:-10}
[ -x "$exe" ] || { echo "no executable at $exe; build first (scripts/build.sh)" >&2; exit 1; }
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
source "$repo/tests/e2e/xvfb_session.sh"
start_xvfb

# A first start fills the font and shader caches, as any earlier run on a desktop would have.
"$exe" 2>/dev/null &
session_pids+=($!)
wait_for_window '^Tovalix - ' >/dev/null
kill "${session_pids[-1]}"; wait "${session_pids[-1]}" 2>/dev/null || true
unset 'session_pids[-1]'

millis=()
peaks=()
for ((run = 1; run <= runs; run++)); do
  start=$(date +%s%N)
  "$exe" 2>/dev/null &
  app=$!
  session_pids+=("$app")
  until xdotool search --onlyvisible --name '^Tovalix - ' >/dev/null 2>&1; do
    kill -0 "$app" 2>/dev/null || { echo "Tovalix ended before its window appeared" >&2; exit 1; }
    sleep 0.005
  done
  mapped=$(date +%s%N)
  # Let the first paint finish before reading the high-water mark of resident memory.
  sleep 0.3
  peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$app/status")
  kill "$app"; wait "$app" 2>/dev/null || true
  unset 'session_pids[-1]'
  millis+=($(((mapped - start) / 1000000)))
  peaks+=("$peak_kb")
  printf 'run %2d: window mapped after %4d ms, peak RSS %6.1f MB\n' "$run" "${millis[-1]}" \
    "$(awk -v kb="$peak_kb" 'BEGIN {print kb / 1024}')"
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
max() { printf '%s\n' "$@" | sort -n | tail -n 1; }
min() { printf '%s\n' "$@" | sort -n | head -n 1; }

median_ms=$(median "${millis[@]}")
peak_mb=$(awk -v kb="$(max "${peaks[@]}")" 'BEGIN {print kb / 1024}')
echo
printf 'start-up: median %s ms (min %s, max %s) over %d runs; target under 300 ms: %s\n' \
  "$median_ms" "$(min "${millis[@]}")" "$(max "${millis[@]}")" "$runs" \
  "$(awk -v m="$median_ms" 'BEGIN {print (m < 300) ? "met" : "MISSED"}')"
printf 'peak RSS: %.1f MB (largest run); target under 60 MB: %s\n' "$peak_mb" \
  "$(awk -v p="$peak_mb" 'BEGIN {print (p < 60) ? "met" : "MISSED"}')"
