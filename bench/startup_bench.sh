#!/usr/bin/env bash
# Start-up of the window: time from launch until the main window is mapped on a private Xvfb,
# against an empty Qt window showing one Japanese label (tovalix_empty_window, built with the
# benchmarks) started the same way in the same run, the two alternating. Prints the medians,
# the peak resident memory of each and the ratio of the medians. The mapping is timed two ways:
# by polling with xdotool, as ever (each poll starts a process, so a poll lands some 5-10 ms
# after the mapping, more on a busy machine), and to the moment the X server reports the mapping
# (xev watching the root window), which is exact to a fraction of a millisecond and does not
# wait on polls; the ratio of the exact times is the stricter. A third program takes its turn
# too: the main window's design alone (tovalix_controls_window: the same generated setupUi and
# design fonts, no engine, handlers, icon or About dialog), which tells the design's own cost
# from the program's.
# Usage: bench/startup_bench.sh [path to Tovalix (default build/app/Tovalix)] [runs (default 10)]
#                               [path to the empty window (default: the same build's)]
#                               [path to the controls window (default: the same build's)]
# Targets: median under 300 ms and within 1.2 times the empty window's, peak under 60 MB.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$repo/build/app/Tovalix}
runs=${2:-10}
empty=${3:-$(dirname "$exe")/../bench/tovalix_empty_window}
[ -x "$exe" ] || { echo "no executable at $exe; build first (scripts/build.sh)" >&2; exit 1; }
controls=${4:-$(dirname "$exe")/../bench/tovalix_controls_window}
[ -x "$empty" ] || { echo "no empty window at $empty; build the benchmarks first" >&2; exit 1; }
[ -x "$controls" ] || { echo "no controls window at $controls; build the benchmarks first" >&2; exit 1; }
source "$repo/tests/e2e/xvfb_session.sh"
start_xvfb
# The same environment for both, with a runtime directory of their own, so that neither makes one.
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$session_dir/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Every event on the root window's children, each line with the time it arrived.
(stdbuf -oL xev -root -event substructure 2>/dev/null |
  while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done) >"$session_dir/xev.log" &
session_pids+=("$!")
sleep 0.2

# Starts $1, waits until a window named like $2 is mapped, lets the first paint finish, and
# prints the milliseconds to the mapping as polled, the peak resident memory in kB and the
# milliseconds to the mapping as the server reported it (the first top-level window mapped since
# the launch: no other client maps one).
start_once() {  # exe, window name pattern
  local start mapped app peak_kb launched exact
  launched=$EPOCHREALTIME
  start=$(date +%s%N)
  "$1" 2>/dev/null &
  app=$!
  session_pids+=("$app")
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do
    kill -0 "$app" 2>/dev/null || { echo "$1 ended before its window appeared" >&2; exit 1; }
    sleep 0.005
  done
  mapped=$(date +%s%N)
  # Let the first paint finish before reading the high-water mark of resident memory.
  sleep 0.3
  peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$app/status")
  kill "$app"; wait "$app" 2>/dev/null || true
  unset 'session_pids[-1]'
  wait_for_no_window "$2" 10 >&2 || true
  exact=$(awk -v t="$launched" '$1 > t && $2 == "MapNotify" {m = 1; next}
    m && /override NO/ {printf "%.1f", ($1 - t) * 1000; exit} {m = 0}' "$session_dir/xev.log")
  echo "$(((mapped - start) / 1000000)) $peak_kb ${exact:-0}"
}

tovalix_title='^Tovalix - '
empty_title='^Empty window$'
controls_title='^Controls window$'
# A first start of each fills the font and shader caches, as any earlier run on a desktop would.
start_once "$exe" "$tovalix_title" >/dev/null
start_once "$empty" "$empty_title" >/dev/null
start_once "$controls" "$controls_title" >/dev/null

tovalix_ms=() tovalix_kb=() empty_ms=() empty_kb=() tovalix_exact=() empty_exact=()
controls_ms=() controls_exact=()
for ((run = 1; run <= runs; run++)); do
  read -r ms kb exact < <(start_once "$exe" "$tovalix_title")
  tovalix_ms+=("$ms") tovalix_kb+=("$kb") tovalix_exact+=("$exact")
  read -r ms kb exact < <(start_once "$empty" "$empty_title")
  empty_ms+=("$ms") empty_kb+=("$kb") empty_exact+=("$exact")
  read -r ms kb exact < <(start_once "$controls" "$controls_title")
  controls_ms+=("$ms") controls_exact+=("$exact")
  printf 'run %2d: Tovalix %4d ms (exact %5.1f), %5.1f MB; empty window %4d ms (exact %5.1f), %5.1f MB\n' \
    "$run" "${tovalix_ms[-1]}" "${tovalix_exact[-1]}" \
    "$(awk -v kb="${tovalix_kb[-1]}" 'BEGIN {print kb / 1024}')" \
    "${empty_ms[-1]}" "${empty_exact[-1]}" "$(awk -v kb="${empty_kb[-1]}" 'BEGIN {print kb / 1024}')"
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
max() { printf '%s\n' "$@" | sort -n | tail -n 1; }
min() { printf '%s\n' "$@" | sort -n | head -n 1; }
mb() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }

t=$(median "${tovalix_ms[@]}")
e=$(median "${empty_ms[@]}")
ratio=$(awk -v t="$t" -v e="$e" 'BEGIN {printf "%.2f", t / e}')
peak_mb=$(mb "$(max "${tovalix_kb[@]}")")
echo
printf 'Tovalix:      median %s ms (min %s, max %s), peak RSS %s MB (largest of %d runs)\n' \
  "$t" "$(min "${tovalix_ms[@]}")" "$(max "${tovalix_ms[@]}")" "$peak_mb" "$runs"
printf 'empty window: median %s ms (min %s, max %s), peak RSS %s MB\n' \
  "$e" "$(min "${empty_ms[@]}")" "$(max "${empty_ms[@]}")" "$(mb "$(max "${empty_kb[@]}")")"
te=$(median "${tovalix_exact[@]}")
ee=$(median "${empty_exact[@]}")
ce=$(median "${controls_exact[@]}")
ratio_of() { awk -v t="$1" -v e="$2" 'BEGIN {printf "%.2f", (e > 0) ? t / e : 0}'; }
printf 'controls window: median %s ms (min %s, max %s)\n' "$(median "${controls_ms[@]}")" \
  "$(min "${controls_ms[@]}")" "$(max "${controls_ms[@]}")"
printf 'mapping as the server reported it: Tovalix median %s ms, empty window %s ms, ratio %s;\n' \
  "$te" "$ee" "$(ratio_of "$te" "$ee")"
printf '  controls window %s ms: Tovalix %s times it, the controls %s times the empty window\n' \
  "$ce" "$(ratio_of "$te" "$ce")" "$(ratio_of "$ce" "$ee")"
printf 'ratio %s; targets: within 1.2 times %s, under 300 ms %s, under 60 MB %s\n' "$ratio" \
  "$(awk -v r="$ratio" 'BEGIN {print (r <= 1.2) ? "met" : "MISSED"}')" \
  "$(awk -v m="$t" 'BEGIN {print (m < 300) ? "met" : "MISSED"}')" \
  "$(awk -v p="$peak_mb" 'BEGIN {print (p < 60) ? "met" : "MISSED"}')"
