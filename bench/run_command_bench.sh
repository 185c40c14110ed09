#!/usr/bin/env bash
# How long the run command takes from a fresh clone to the open window: clones REV (default HEAD)
# into a temporary folder, starts its scripts/run.sh on a private Xvfb and stops the clock when
# the main window is mapped. Packages are assumed present (setup then only checks them), so the
# figure is configuring plus building plus starting. The processor time it took (the command and
# every process it waited for) is printed too: on a shared machine that figure moves far less
# with the load than the wall-clock one.
# Usage: bench/run_command_bench.sh [REV] [runs (default 1)]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
runs=${2:-1}
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
source "$repo/tests/e2e/xvfb_session.sh"
start_xvfb

seconds=()
for ((run = 1; run <= runs; run++)); do
  clone="$session_dir/clone$run"
  git clone -q --no-checkout "$repo" "$clone"
  git -C "$clone" checkout -q "$(git -C "$repo" rev-parse "$rev")"
  start=$(date +%s%N)
  # setsid: the run command and everything it starts form one group, ended together below.
  setsid "$clone/scripts/run.sh" >"$session_dir/run$run.log" 2>&1 &
  pid=$!
  session_pids+=("$pid")
  until xdotool search --onlyvisible --name '^Tovalix - ' >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { cat "$session_dir/run$run.log" >&2; echo "the run command ended first" >&2; exit 1; }
    sleep 0.05
  done
  mapped=$(date +%s%N)
  # The run command execs the program, whose pid keeps the command's own and its children's times.
  cpu=$(awk -v hz="$(getconf CLK_TCK)" '{printf "%.1f", ($14 + $15 + $16 + $17) / hz}' "/proc/$pid/stat")
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset 'session_pids[-1]'
  seconds+=("$(awk -v ns=$((mapped - start)) 'BEGIN {printf "%.1f", ns / 1e9}')")
  printf 'run %d: %s s from a fresh clone of %s to the open window, %s s of processor time (%s build steps), load %s\n' \
    "$run" "${seconds[-1]}" "$rev" "$cpu" "$(grep -o '\[[0-9]*/[0-9]*\]' "$session_dir/run$run.log" | tail -n 1)" \
    "$(cut -d' ' -f1 /proc/loadavg)"
done
