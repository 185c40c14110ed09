"""The SQLite extension against tovalix-batch, through Debian's sqlite3 module and the sqlite3
shell: every cell of the texts table and of the same rows as integers and reals, numbers' texts
against NumberCellText's rule, the one-column functions, the flags and the errors.
  /usr/bin/python3 sqlite_test.py TOVALIX_BATCH MODULE REPOSITORY
"""
import json
import math
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sql_cases  # noqa: E402
from sql_cases import INPUTS  # noqa: E402

BATCH, MODULE, REPO = sys.argv[1:4]
ROWS = int(os.environ.get("TOVALIX_SQL_TEST_ROWS", "30000"))
failures = []

db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(os.path.splitext(MODULE)[0])  # as users load it: without the suffix
db.enable_load_extension(False)

CALL = ", ".join(INPUTS)


def check(name, added, expected, actual):
    problems, count = sql_cases.compare(name, added, expected, actual)
    print(f"{name}: {len(expected)} rows, {len(expected) * len(added)} cells, {count} different")
    failures.extend(problems)


def json_cells(added, table, call=f"tovalix_assess({CALL})"):
    """{n: [cells]} of tovalix_assess (or `call`) over a table, each object's keys checked."""
    cells = {}
    for n, text in db.execute(f"SELECT n, {call} FROM {table} ORDER BY n"):
        row = json.loads(text)
        if list(row) != added:
            failures.append(f"{table}: row {n}'s keys {list(row)} are not {added}")
        cells[str(n)] = [row.get(name) for name in added]
    return cells


def load(table, rows, convert):
    # Columns without a type keep each value as it is given (no affinity).
    db.execute(f"CREATE TABLE {table} (n INTEGER, {', '.join(INPUTS)})")
    db.executemany(f"INSERT INTO {table} VALUES ({', '.join('?' * (len(INPUTS) + 1))})",
                   [[int(row["n"]), *(convert(name, row[name]) for name in INPUTS)] for row in rows])


texts = sql_cases.all_rows(REPO, ROWS)
added, expected = sql_cases.run_batch(BATCH, texts)
load("s", texts, lambda name, cell: cell if cell != "" else None)
check("texts", added, expected, json_cells(added, "s"))
# Every equation of the catalogue, as tovalix-batch --equations all gives them.
equations_added, equations_expected = sql_cases.run_batch(BATCH, texts, equations=True)
check("texts, tovalix_equations('all', ...)", equations_added, equations_expected,
      json_cells(equations_added, "s", f"tovalix_equations('all', {CALL})"))


# The same rows as numbers where they read as numbers: an INTEGER for a whole number, a REAL
# otherwise (infinities stay, NaN is stored as NULL), the text where neither.
def as_number(name, cell):
    if cell == "":
        return None
    if name in sql_cases.NUMBER_INPUTS:
        try:
            value = int(cell)
            if -2**63 <= value < 2**63:
                return value
        except ValueError:
            pass
        try:
            return float(cell)
        except ValueError:
            pass
    return cell


load("typed", texts, as_number)
typed_texts = []
for row in db.execute(f"SELECT n, {CALL} FROM typed ORDER BY n"):
    cells = {"n": str(row[0])}
    for name, value in zip(INPUTS, row[1:]):
        cells[name] = ("" if value is None else str(value) if isinstance(value, int)
                       else sql_cases.number_cell(value) if isinstance(value, float) else value)
    typed_texts.append(cells)
kinds = {type(v).__name__ for row in db.execute(f"SELECT {CALL} FROM typed") for v in row}
if kinds != {"int", "float", "str", "NoneType"}:
    failures.append(f"typed: the values are of {kinds}")
typed_added, typed_expected = sql_cases.run_batch(BATCH, typed_texts)
check("integers and reals", typed_added, typed_expected, json_cells(typed_added, "typed"))

# A REAL's text is NumberCellText's: doubles of every magnitude given as the age, whose note
# quotes the cell as it was read.
pick = random.Random(7)
doubles = [0.1 + 0.2, 1e-7, 1e-4, 9.999999999999999e-5, 1e16, 9999999999999998.0, 1e15 + 0.5, -0.0,
           5e-324, 1.7976931348623157e308, 123.456, -2.5e-12, math.inf, -math.inf]
doubles += [struct.unpack("d", struct.pack("Q", pick.getrandbits(64)))[0] for _ in range(3000)]
doubles = [d for d in doubles if not math.isnan(d)]
age_rows = [{"n": str(i + 1), **{name: "" for name in INPUTS}, "age": sql_cases.number_cell(d), "sex": "F"}
            for i, d in enumerate(doubles)]
age_added, age_expected = sql_cases.run_batch(BATCH, age_rows)
age_cells = {}
for i, d in enumerate(doubles):
    row = json.loads(db.execute("SELECT tovalix_assess(?, 'F')", (d,)).fetchone()[0])
    age_cells[str(i + 1)] = [row[name] for name in age_added]
check("reals as ages", age_added, age_expected, age_cells)

# One column: its text, or a Number column's stored value; the equations' function with NULL.
sample = db.execute(f"SELECT n, tovalix_assess({CALL}) FROM s WHERE n % 97 = 1 ORDER BY n").fetchall()
numbers = ["eGFR1", "BSA", "eGFR2", "eGFRNet2", "eGFR3", "eGFRNet3", "eGFR4", "eGFRNet4", "eGFR5", "eGFRNet5"]
for n, text in sample:
    row = json.loads(text)
    for name in added:
        cell = db.execute(f"SELECT tovalix_text(?, {CALL}) FROM s WHERE n = ?", (name, n)).fetchone()[0]
        if cell != row[name]:
            failures.append(f"tovalix_text({name}) row {n}: {cell!r}, tovalix_assess has {row[name]!r}")
        if name in numbers:
            value = db.execute(f"SELECT tovalix_value(?, {CALL}) FROM s WHERE n = ?", (name, n)).fetchone()[0]
            decimals = 2 if name == "BSA" else 1
            if (value is None) != (row[name] is None) or (
                    value is not None and abs(value - float(row[name])) > 0.5 * 10 ** -decimals + 1e-9):
                failures.append(f"tovalix_value({name}) row {n}: {value!r} for the text {row[name]!r}")
    same = db.execute(f"SELECT tovalix_equations(NULL, {CALL}) = tovalix_assess({CALL}) FROM s WHERE n = ?", (n,)).fetchone()[0]
    if same != 1:
        failures.append(f"tovalix_equations(NULL, ...) row {n} is not tovalix_assess")
print(f"one column: {len(sample)} rows, every column")

# Wrong calls are SQL errors that say why.
for sql, message in [
    ("SELECT tovalix_assess(75)", "tovalix_assess: 2 to 13 inputs"),
    ("SELECT tovalix_assess(75, 'F', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)", "tovalix_assess: 2 to 13 inputs"),
    ("SELECT tovalix_text('egfr3', 75, 'F')", 'tovalix_text: no column "egfr3"; the columns are eGFR1, Byouki1'),
    ("SELECT tovalix_text(NULL, 75, 'F')", 'tovalix_text: no column "NULL"'),
    ("SELECT tovalix_value('CGA', 75, 'F')", 'tovalix_value: column "CGA" holds a category or a text, no number'),
    ("SELECT tovalix_equations('CKD-EPI', 75, 'F')", 'tovalix_equations: 「CKD-EPI」は推算式の名前ではありません'),
    ("SELECT tovalix_equations(1, 75, 'F')", "tovalix_equations: equations must be a text"),
]:
    try:
        db.execute(sql).fetchall()
        failures.append(f"{sql}: no error")
    except sqlite3.OperationalError as error:
        if not str(error).startswith(message):
            failures.append(f"{sql}: {error}")

# A BLOB is its bytes as a text; the values of a JSON object go on as JSON (its subtype).
blob = db.execute("SELECT json_extract(tovalix_assess(X'3735', 'F', 155, 50, 0.9), '$.eGFR3')").fetchone()[0]
nested = db.execute("SELECT json_extract(json_object('r', tovalix_assess(75, 'F', 155, 50, 0.9)), '$.r.eGFR3')").fetchone()[0]
if blob != "46.6" or nested != "46.6":
    failures.append(f"BLOB argument or nested JSON: {blob!r}, {nested!r}")

# Deterministic (an index on an expression takes only such functions) and innocuous (a view
# may use it with trusted_schema off).
db.execute("CREATE INDEX s_egfr ON s (tovalix_text('eGFR3', age, sex, height, weight, cr, cysc))")
db.execute("CREATE VIEW v AS SELECT n, tovalix_text('eGFR3', age, sex, height, weight, cr, cysc) AS e FROM s")
db.execute("PRAGMA trusted_schema = OFF")
through_view = db.execute("SELECT count(*) FROM v WHERE e IS NOT NULL").fetchone()[0]
if through_view != sum(1 for cells in expected.values() if cells[added.index("eGFR3")] != ""):
    failures.append(f"the view gives {through_view} eGFR3 cells")

# The sqlite3 shell.
shell = shutil.which("sqlite3")
if shell is None:
    failures.append("no sqlite3 shell (apt-get install sqlite3)")
else:
    done = subprocess.run([shell, ":memory:", f".load {os.path.splitext(MODULE)[0]}",
                           "SELECT json_extract(tovalix_assess(75, 'F', 155, 50, 0.9, 1.1), '$.eGFR3'), "
                           "tovalix_text('Byouki3', 75, 'F', 155, 50, 0.9), tovalix_value('BSA', 75, 'F', 155, 50);"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = done.stdout.decode().strip()
    if done.returncode != 0 or not out.startswith("46.6|3期|1.466"):
        failures.append(f"sqlite3 shell: {out!r} {done.stderr.decode()!r}")
    print(f"sqlite3 shell: {out}")

if failures:
    print("\n".join(failures[:60]), file=sys.stderr)
    sys.exit(1)
print("sqlite: all cells as tovalix-batch's")
