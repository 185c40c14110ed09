# The examples of tests/data/examples.csv for the shell tests and benchmarks; source it from bash.
# Cells hold no commas or quotes, so plain field splitting reads the file.
examples_csv=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/examples.csv

# example_cells NAME FIRST LAST: the example's cells from column FIRST to column LAST (by header
# name), joined by commas. An unknown name or column fails.
example_cells() {
  awk -F, -v name="$1" -v first="$2" -v last="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
    $1 == name {
      if (!(first in column) || !(last in column)) exit 2
      row = $column[first]
      for (i = column[first] + 1; i <= column[last]; i++) row = row "," $i
      print row; found = 1; exit
    }
    END { if (!found) exit 1 }' "$examples_csv" ||
    { echo "examples.csv: no example '$1' with columns $2..$3" >&2; return 1; }
}

# example_cell NAME COLUMN: one cell.
example_cell() { example_cells "$1" "$2" "$2"; }

# example_input_row NAME: the inputs as a row under the header age,sex,height,weight,cr,cysc,uacr,upcr.
example_input_row() { example_cells "$1" age upcr; }

# example_batch_results NAME: what tovalix-batch appends to the example's row: the result cells,
# then the empty error and warning.
example_batch_results() {
  local cells
  cells=$(example_cells "$1" eGFR1 Referral) || return 1
  printf '%s,,\n' "$cells"
}

# example_window_results NAME: the eleven result boxes of the window in order, one a line (the BSA
# shown in sections 2 and 3 alike).
example_window_results() {
  local cells egfr1 byouki1 bsa egfr2 net2 byouki2 egfr3 net3 byouki3 egfr4
  cells=$(example_cells "$1" eGFR1 eGFR4) || return 1
  IFS=, read -r egfr1 byouki1 bsa egfr2 net2 byouki2 egfr3 net3 byouki3 egfr4 <<<"$cells"
  printf '%s\n' "$egfr1" "$byouki1" "$bsa" "$egfr2" "$net2" "$byouki2" "$bsa" "$egfr3" "$net3" \
    "$byouki3" "$egfr4"
}

# worked_example_for_window: for the window tests, sets the arrays male and female (the eleven
# result boxes of each sex) and age, height, weight, cr, cysc (the worked example's inputs).
worked_example_for_window() {
  mapfile -t male < <(example_window_results worked-male)
  mapfile -t female < <(example_window_results worked-female)
  IFS=, read -r age _ height weight cr cysc _ < <(example_input_row worked-male)
  [ "${#male[@]}" -eq 11 ] && [ "${#female[@]}" -eq 11 ] && [ -n "$cysc" ] ||
    { echo "FAIL: tests/data/examples.csv unreadable"; return 1; }
}
