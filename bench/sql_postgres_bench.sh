#!/usr/bin/env bash
# tovalix.assess on a PostgreSQL table against the same job written by hand in SQL
# (bench/sql_postgres_hand.sql), without parallel workers and with one per core, on a server of
# its own; and the cells of both against tovalix-batch's.
#
# Usage: bench/sql_postgres_bench.sh [ROWS]   (default 10000000)
# The table is bench/patients_table.sh's, typed as a warehouse holds it: labs(id integer, age
# integer, sex text, height double precision, weight double precision, cr numeric, cysc numeric).
# Each query is timed TOVALIX_BENCH_RUNS times (default 3), the four taking turns, by EXPLAIN
# (ANALYZE, TIMING OFF): the server's execution time, every row made and handed to the leader but
# none sent to a client. Then each query's output is written out in id order and compared cell by
# cell with tovalix-batch given the texts the table's values stand for (bench/sql_cells.py). Also
# printed: a call's time against a simple operator's, for the functions' COST.
# Needs root to install the extension into the server's folders (or an installed one that is
# this build's), and the build: tovalix-batch and the extension (TOVALIX_BUILD_DIR, default build).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

rows=${1:-10000000}
runs=${TOVALIX_BENCH_RUNS:-3}
build_dir=${TOVALIX_BUILD_DIR:-build}
cores=$(nproc)
[[ $rows =~ ^[0-9]+$ ]] || { echo "ROWS must be a whole number: $rows" >&2; exit 2; }
exe=$build_dir/batch/tovalix-batch
[ -x "$exe" ] || { echo "not built: $exe" >&2; exit 1; }
pg_config=$(grep -m1 '^TOVALIX_PG_CONFIG:' "$build_dir/CMakeCache.txt" | cut -d= -f2-)
[ -n "$pg_config" ] || { echo "$build_dir has no SQL extensions (scripts/setup.sh sql, then configure again)" >&2; exit 1; }

source tests/sql/pg_server.sh
pg_install "$pg_config" "$build_dir" || exit $?
# Workers for every core; the table's size alone would give fewer (parallel_workers below).
pg_start "$pg_config" "max_worker_processes=$((cores + 4))" "max_parallel_workers=$cores" "shared_buffers=2GB"
psql=("$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg_work" -U "$pg_user" -d postgres)
echo "PostgreSQL $("$pg_config" --version | cut -d' ' -f2-), $rows rows, $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

data=$pg_work/client
mkdir -p "$data"
bench/patients_table.sh "$rows" > "$data/patients.csv"
"${psql[@]}" <<EOF
CREATE EXTENSION tovalix;
CREATE TABLE patients (id integer, age text, sex text, height text, weight text, cr text, cysc text);
\\copy patients FROM '$data/patients.csv' WITH (FORMAT csv, HEADER true)
CREATE TABLE labs AS SELECT id, age::integer AS age, sex, height::double precision AS height,
    weight::double precision AS weight, cr::numeric AS cr, cysc::numeric AS cysc FROM patients;
DROP TABLE patients;
CREATE INDEX ON labs (id);
ALTER TABLE labs SET (parallel_workers = $cores);
VACUUM ANALYZE labs;
EOF
echo "table: $("${psql[@]}" -At -c "SELECT pg_size_pretty(pg_table_size('labs'))")"

assess="SELECT l.id, r.* FROM labs l CROSS JOIN LATERAL (SELECT (tovalix.assess(age => l.age, sex => l.sex,
    height => l.height, weight => l.weight, cr => l.cr, cysc => l.cysc)).*) r"
hand=$(grep -v '^--' bench/sql_postgres_hand.sql)

# time_query NAME WORKERS QUERY: one run's execution time in seconds, appended to $data/NAME.
time_query() {
  local name=$1 workers=$2 query=$3 plan seconds launched
  plan=$("${psql[@]}" -At -c "SET max_parallel_workers_per_gather = $workers" \
         -c "EXPLAIN (ANALYZE, TIMING OFF, COSTS OFF) $query")
  seconds=$(awk '/Execution Time/ { print $3 / 1000 }' <<<"$plan")
  launched=$(awk '/Workers Launched/ { print $3 }' <<<"$plan")
  echo "$seconds" >> "$data/$name"
  printf '  %-22s %7.2f s  (workers launched: %s)\n' "$name" "$seconds" "${launched:-0}"
}
for ((run = 1; run <= runs; run++)); do
  echo "run $run:"
  time_query "assess, no workers" 0 "$assess"
  time_query "hand-written, no workers" 0 "$hand"
  time_query "assess, $cores workers" "$cores" "$assess"
  time_query "hand-written, $cores workers" "$cores" "$hand"
done
median() { sort -g "$data/$1" | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
a0=$(median "assess, no workers") h0=$(median "hand-written, no workers")
an=$(median "assess, $cores workers") hn=$(median "hand-written, $cores workers")
echo "medians of $runs: tovalix.assess $a0 s without workers, $an s with $cores ($(awk -v a="$a0" -v b="$an" 'BEGIN { printf "%.1f", a / b }')×);" \
     "hand-written $h0 s without, $hn s with ($(awk -v a="$h0" -v b="$hn" 'BEGIN { printf "%.1f", a / b }')×);" \
     "tovalix.assess against the hand-written SQL: $(awk -v a="$a0" -v b="$h0" 'BEGIN { printf "%.2f", a / b }')× its time without workers," \
     "$(awk -v a="$an" -v b="$h0" 'BEGIN { printf "%.2f", a / b }')× with workers against its time without"

# A call against a simple operator (an addition of integers), for the COST of the declaration.
per_row() {
  "${psql[@]}" -At -c "SET max_parallel_workers_per_gather = 0" -c "SET jit = off" \
    -c "EXPLAIN (ANALYZE, TIMING OFF, COSTS OFF) SELECT $1 FROM labs" | awk '/Execution Time/ { print $3 }'
}
sums=$(printf 'age%.0s+' $(seq 100))age
base=$(per_row "count(*)") adds=$(per_row "sum($sums)")
calls=$(per_row "count((tovalix.assess(age => age, sex => sex, height => height, weight => weight, cr => cr, cysc => cysc)).\"eGFR3\")")
full=$(per_row "count((tovalix.assess(age => age, sex => sex, height => height, weight => weight, cr => cr, cysc => cysc,
  uacr => 45.5, upcr => 0.3, cause => '糖尿病', dipstick => '2+', hematuria => 'あり')).\"eGFR3\")")
awk -v b="$base" -v a="$adds" -v c="$calls" -v f="$full" -v n="$rows" 'BEGIN {
  op = (a - b) / 100 / n * 1e3; call = (c - b) / n * 1e3; all = (f - b) / n * 1e3
  printf "an addition %.4f µs; a call %.2f µs (%.0f operators), with the guideline inputs too %.2f µs (%.0f operators)\n",
    op, call, call / op, all, all / op }'

# The cells: tovalix-batch given the texts the values stand for (a double "170.0" is "170"; the
# integers and numerics are their own texts).
awk -F, -v OFS=, 'NR > 1 { for (i = 4; i <= 5; i++) sub(/\.0$/, "", $i) } { print }' "$data/patients.csv" > "$data/typed.csv"
"$exe" --decimal-separator . "$data/typed.csv" > "$data/batch.csv" 2>/dev/null
"${psql[@]}" -c "COPY ($assess ORDER BY l.id) TO STDOUT WITH (FORMAT csv, HEADER true)" > "$data/assess.csv"
"${psql[@]}" -c "COPY (SELECT * FROM ($hand) AS hand ORDER BY id) TO STDOUT WITH (FORMAT csv, HEADER true)" > "$data/hand.csv"
echo "tovalix.assess against tovalix-batch:"
/usr/bin/python3 bench/sql_cells.py "$data/batch.csv" "$data/assess.csv"
echo "the hand-written SQL against tovalix-batch:"
/usr/bin/python3 bench/sql_cells.py "$data/batch.csv" "$data/hand.csv"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
