#!/usr/bin/python3
"""tovalix_assess in SQLite against the same job written by hand in SQL
(bench/sql_sqlite_hand.sql), on one core, and the cells of both against tovalix-batch's.

Usage: bench/sql_sqlite_bench.py [ROWS]   (default 1000000)
The table is bench/patients_table.sh's in an in-memory database, as INTEGER, TEXT and REAL
values. Each query is timed TOVALIX_BENCH_RUNS times (default 3), taking turns: every row's
texts made and summed up, nothing handed to Python. Then both outputs are compared cell by cell
with tovalix-batch given the texts the values stand for. Debian's Python (its sqlite3 module
loads extensions); the build in TOVALIX_BUILD_DIR (default build): tovalix-batch and tovalix.so.
"""
import csv
import io
import json
import os
import re
import statistics
import subprocess
import sqlite3
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
runs = int(os.environ.get("TOVALIX_BENCH_RUNS", "3"))
build = os.path.join(repo, os.environ.get("TOVALIX_BUILD_DIR", "build"))
batch = os.path.join(build, "batch", "tovalix-batch")
module = os.path.join(build, "tovalix")
for path in (batch, module + ".so"):
    if not os.path.exists(path):
        sys.exit(f"not built: {path}")
with open("/proc/loadavg") as f:
    print(f"SQLite {sqlite3.sqlite_version}, {rows} rows, load {' '.join(f.read().split()[:3])}")

table = subprocess.run([os.path.join(repo, "bench", "patients_table.sh"), str(rows)], stdout=subprocess.PIPE,
                       check=True).stdout.decode()
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(module)
db.execute("CREATE TABLE labs (id INTEGER, age INTEGER, sex TEXT, height REAL, weight REAL, cr REAL, cysc REAL)")
reader = csv.reader(io.StringIO(table))
header = next(reader)
convert = [int, int, str, float, float, float, float]
records = [[None if cell == "" else kind(cell) for kind, cell in zip(convert, record)] for record in reader]
db.executemany("INSERT INTO labs VALUES (?, ?, ?, ?, ?, ?, ?)", records)

assess = "SELECT sum(length(tovalix_assess(age, sex, height, weight, cr, cysc))) FROM labs"
with open(os.path.join(repo, "bench", "sql_sqlite_hand.sql"), encoding="utf-8") as f:
    hand_query = f.read()
hand_columns = ["eGFR1", "Byouki1", "BSA", "eGFR2", "eGFRNet2", "Byouki2", "eGFR3", "eGFRNet3", "Byouki3", "eGFR4"]
hand = (f"SELECT sum(length({' || '.join(f'coalesce({c}, {chr(39)}{chr(39)})' for c in hand_columns)})) "
        f"FROM ({hand_query})")
times = {"tovalix_assess": [], "hand-written": []}
for run in range(runs):
    for name, query in (("tovalix_assess", assess), ("hand-written", hand)):
        start = time.perf_counter()
        db.execute(query).fetchone()
        times[name].append(time.perf_counter() - start)
        print(f"  run {run + 1}: {name:15} {times[name][-1]:6.2f} s")
a, h = statistics.median(times["tovalix_assess"]), statistics.median(times["hand-written"])
print(f"medians of {runs}: tovalix_assess {a:.2f} s ({a / rows * 1e6:.2f} µs a row), hand-written {h:.2f} s; "
      f"tovalix_assess takes {a / h:.2f}× the hand-written SQL's time")

# The cells: tovalix-batch given the texts the values stand for (a REAL's shortest text, which for
# these values is Python's repr without a final ".0").
def text(value):
    if value is None:
        return ""
    if isinstance(value, float):
        t = repr(value)
        return t[:-2] if t.endswith(".0") else t
    return str(value)


out = io.StringIO()
writer = csv.writer(out, lineterminator="\n")
writer.writerow(header)
writer.writerows([text(v) for v in record] for record in records)
done = subprocess.run([batch, "--decimal-separator", ".", "-"], input=out.getvalue().encode(), stdout=subprocess.PIPE,
                      stderr=subprocess.DEVNULL, check=True)
expected = csv.reader(io.StringIO(done.stdout.decode()))
names = next(expected)
expected = {record[0]: record for record in expected}
prefix = re.compile(r"^[0-9]+行目: ")


def count(name, cursor, columns, cells_of):
    different, shown = 0, 0
    where = [names.index(column) for column in columns]
    for record in cursor:
        want = expected[str(record[0])]
        for column, at, got in zip(columns, where, cells_of(record)):
            cell = want[at]
            if column == "error":
                cell = prefix.sub("", cell)
            if (got or "") != cell or got == "":
                different += 1
                if shown < 5:
                    shown += 1
                    print(f"  row {record[0]} {column}: tovalix-batch {cell!r}, {name} {got!r}")
    print(f"{name} against tovalix-batch: {different} of {len(expected) * len(columns)} cells different")


added = names[len(header):]
count("tovalix_assess", db.execute("SELECT id, tovalix_assess(age, sex, height, weight, cr, cysc) FROM labs"), added,
      lambda record: list(json.loads(record[1]).values()))
count("the hand-written SQL", db.execute(hand_query), hand_columns, lambda record: record[1:])
with open("/proc/loadavg") as f:
    print(f"load after: {' '.join(f.read().split()[:3])}")
