#!/usr/bin/env bash
# Pipe mode, as Spark's RDD.pipe and Hadoop Streaming use it: header-less lines in, one line out
# for each, in order. A table split into four parts and run as four processes at once, then
# concatenated, equals one run over the whole, and equals the rows of the run with a header.
#   pipe_mode_test.sh TOVALIX_BATCH [ARGS...] -- GENERATED_TABLE_SCRIPT
set -euo pipefail
batch=()
while [ "$1" != "--" ]; do batch+=("$1"); shift; done
shift
table_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

columns=age,sex,height,weight,cr,cysc
"$table_script" 20000 >"$work/table.csv"
tail -n +2 "$work/table.csv" | sed 's/$/,passed through/' >"$work/rows"

"${batch[@]}" --no-header --columns "$columns" --decimal-separator . <"$work/rows" >"$work/whole" 2>"$work/err" ||
  fail "exit $? on the whole table"
[ -s "$work/err" ] && fail "pipe mode wrote to standard error: $(head -c 300 "$work/err")"
[ "$(wc -l <"$work/whole")" -eq 20000 ] || fail "$(wc -l <"$work/whole") lines out for 20000 in"

split -n l/4 -d "$work/rows" "$work/part."
pids=()
for part in "$work"/part.0?; do
  "${batch[@]}" --no-header --columns "$columns" --decimal-separator . <"$part" >"$part.out" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a part's run failed"; done
cat "$work"/part.0?.out | cmp -s - "$work/whole" || fail "the four parts differ from the whole"

# The same cells as with a header: every row's added cells, the extra cell passed through.
"${batch[@]}" --decimal-separator . "$work/table.csv" 2>/dev/null | tail -n +2 >"$work/headed"
sed 's/,passed through,/,/' "$work/whole" | cmp -s - "$work/headed" || fail "pipe mode's cells differ from the run with a header"

# Positions by any header name, an empty name passing a column over; a short line is read with
# its missing cells empty.
printf '0.9,x,60,1\n0.9,x,60\n' | "${batch[@]}" --no-header --columns 'Cr, ,年齢,性別' >"$work/named"
case $(head -1 "$work/named") in "0.9,x,60,1,,,,63.8,,2期,67.2,,2期,,G2,G2,"*) ;; *) fail "named positions: $(head -1 "$work/named")" ;; esac
case $(tail -1 "$work/named") in *"見出し行より列が 1 個少ない行です"*) ;; *) fail "short line: $(tail -1 "$work/named")" ;; esac

# Usage errors: exit 2 with a message.
for args in "--no-header" "--columns age,sex" "--no-header --columns age,weight,age" "--no-header --columns age,mass"; do
  set +e
  # shellcheck disable=SC2086
  echo "60,1" | "${batch[@]}" $args >/dev/null 2>"$work/usage"
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "'$args' gave exit $code"
  [ -s "$work/usage" ] || fail "'$args' said nothing"
done
echo "pipe mode: 20000 rows in four parts equal one run"
