# The checks both windows' end-to-end tests report with: this directory's for the Qt window and
# tests/windows/ for the Win32 one. Sourced; safe under `set -euo pipefail`. The sourcing script
# keeps the program's standard error in "$session_dir/stderr".

# The eleven result boxes, in Tab order.
result_boxes=(Edit_eGFR1 Edit_Byouki1 Edit_BSA2 Edit_eGFR2 Edit_eGFRNet2 Edit_Byouki2
              Edit_BSA3 Edit_eGFR3 Edit_eGFRNet3 Edit_Byouki3 Edit_eGFR4)

failures=0
# A check that is counted when it fails, and the test goes on.
check() {  # what, expected, actual
  if [ "$2" = "$3" ]; then
    echo "ok    $1: $3"
  else
    echo "FAIL  $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# Ends the test at once, with what the program said.
fail() {
  echo "FAIL  $1"
  if [ -n "${session_dir:-}" ] && [ -s "$session_dir/stderr" ]; then
    echo "the program said:"
    cat "$session_dir/stderr"
  fi
  exit 1
}

# Ends the test: failed when any check failed.
end_checks() {
  [ "$failures" -eq 0 ] || fail "$failures check(s)"
  echo "all checks passed"
}
