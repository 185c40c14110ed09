"""Counts the cells an SQL query's output gives differently from tovalix-batch's, row by row:
  sql_cells.py BATCH_OUTPUT.csv QUERY_OUTPUT.csv
Both are CSV with a header and the same rows in the same order; QUERY_OUTPUT's first column is the
row's id and the others are added columns of tovalix-batch, compared by name (the `error` cell
without the "N行目: " tovalix-batch starts it with). Prints the count per column and in all, and
the first few differences. Standard library only."""
import csv
import re
import sys
from itertools import zip_longest

batch_path, query_path = sys.argv[1:3]
prefix = re.compile(r"^[0-9]+行目: ")
with open(batch_path, encoding="utf-8", newline="") as b, open(query_path, encoding="utf-8", newline="") as q:
    batch, query = csv.reader(b), csv.reader(q)
    batch_header, query_header = next(batch), next(query)
    columns = query_header[1:]
    where = [batch_header.index(name) for name in columns]
    error = columns.index("error") if "error" in columns else -1
    different = [0] * len(columns)
    shown = 0
    rows = 0
    for got, want in zip_longest(query, batch):
        if got is None or want is None:
            sys.exit(f"the outputs have different numbers of rows (after {rows})")
        rows += 1
        cells = got[1:]
        for i, at in enumerate(where):
            expected = want[at]
            if i == error and expected:
                expected = prefix.sub("", expected)
            if cells[i] != expected:
                different[i] += 1
                if shown < 5:
                    shown += 1
                    print(f"  row {got[0]} {columns[i]}: tovalix-batch {expected!r}, the query {cells[i]!r}")
total = sum(different)
per_column = ", ".join(f"{name} {count}" for name, count in zip(columns, different) if count)
print(f"{total} of {rows * len(columns)} cells different ({rows} rows, {len(columns)} columns)"
      + (f": {per_column}" if per_column else ""))
