"""What the SQL extensions' tests share: the table of patients they are given (the generated
table with the guideline inputs added, the examples and hand-written odd rows), tovalix-batch's
cells for a table, and the text a typed SQL value stands for. Standard library only: run with
Debian's /usr/bin/python3."""
import csv
import io
import math
import os
import random
import re
import struct
import subprocess
from decimal import Decimal

INPUTS = ["age", "sex", "height", "weight", "cr", "cysc", "uacr", "upcr", "cause", "dipstick", "hematuria"]
NUMBER_INPUTS = ["age", "height", "weight", "cr", "cysc", "uacr", "upcr"]
LINE_PREFIX = re.compile(r"^[0-9]+行目: ")

# Cells of the guideline inputs, clinical and odd alike (spellings of Columns.h and others).
RATIOS = ["", "", "12", "45.5", "350", "2800", "0.15", "1.2", "-3", "12000", "abc", "３０", "1,5"]
CAUSES = ["", "", "糖尿病", "DM", "diabetes", "高血圧", "腎炎", "糸球体腎炎", "多発性嚢胞腎", "移植腎",
          "不明", "その他", "ｄｍ", " 高血圧 ", "foo"]
DIPSTICKS = ["", "", "-", "−", "(-)", "±", "+", "1+", "(+)", "2+", "++", "3+", "(+++)", "4+", "x"]
HAEMATURIAS = ["", "", "あり", "なし", "+", "-", "yes", "no", "1", "0", "?"]

# Rows written by hand: every kind of cell a user types or a warehouse holds.
ODD_ROWS = [
    # Unreadable numbers, with the hints tovalix-batch gives.
    {"age": "３０", "sex": "1", "height": "170", "weight": "60", "cr": "abc", "cysc": "NaN",
     "uacr": "Infinity", "upcr": "-Infinity", "cause": "foo"},
    {"age": "75.5", "sex": "F", "height": "1,55", "weight": " 50 ", "cr": "0x10", "cysc": "1e-400"},
    {"age": "1e2", "sex": "female", "cr": "1" + "0" * 400, "cysc": "0.000001", "uacr": "1e308",
     "upcr": "1e309"},
    # Sex spellings and unreadable ones; texts that need quoting and escaping.
    {"age": "60", "sex": "ｆ", "cr": "0.9"},
    {"age": "60", "sex": " Male ", "cr": "0.9"},
    {"age": "60", "sex": "女", "cr": "0.9", "cysc": "0.8"},
    {"age": "60", "sex": "X", "cr": "0.9"},
    {"age": "60", "sex": 'a"b\\c', "cr": "0.9"},
    {"age": "60", "sex": "line\nbreak\ttab", "cr": "0.9"},
    {"age": "60", "sex": "2", "cr": "x" * 5000},
    {"age": "60", "sex": "", "cr": "0.9", "cysc": "0.8"},
    {"age": "", "sex": "", "height": "", "weight": "", "cr": "", "cysc": ""},
    # Out of range, and ratios graded on another measure.
    {"age": "15", "sex": "M", "height": "1.7", "weight": "400", "cr": "90", "cysc": "12",
     "uacr": "-1", "upcr": "45", "cause": "糖尿病", "dipstick": "2+", "hematuria": "あり"},
    {"age": "45", "sex": "M", "height": "170", "weight": "70", "cr": "2.5", "cysc": "2.0",
     "upcr": "0.8", "cause": "糖尿病"},
    {"age": "45", "sex": "F", "height": "160", "weight": "55", "cr": "3.5", "uacr": "500",
     "cause": "腎炎", "dipstick": "−", "hematuria": "no"},
    {"age": "120", "sex": "0", "cr": "0.1", "cysc": "0.2"},
    {"age": "-5", "sex": "m", "cr": "0", "cysc": "0"},
    {"age": "90", "sex": "f", "height": "150", "weight": "40", "cr": "15", "cysc": "9.9"},
]


def generated_rows(repo, count):
    """scripts/generated-table.sh's rows, each with guideline inputs drawn from a fixed seed."""
    done = subprocess.run([os.path.join(repo, "scripts", "generated-table.sh"), str(count)],
                          stdout=subprocess.PIPE, check=True)
    reader = csv.DictReader(io.StringIO(done.stdout.decode()))
    choose = random.Random(20270104)
    rows = []
    for row in reader:
        row = dict(row)
        row["uacr"] = choose.choice(RATIOS)
        row["upcr"] = choose.choice(RATIOS) if choose.random() < 0.5 else ""
        row["cause"] = choose.choice(CAUSES)
        row["dipstick"] = choose.choice(DIPSTICKS)
        row["hematuria"] = choose.choice(HAEMATURIAS)
        rows.append(row)
    return rows


def example_rows(repo):
    with open(os.path.join(repo, "tests", "data", "examples.csv"), encoding="utf-8", newline="") as f:
        return [{name: row.get(name, "") for name in INPUTS} for row in csv.DictReader(f)]


def all_rows(repo, count):
    """The texts table: every row a dict of the INPUTS ("" where empty), numbered from 1."""
    rows = example_rows(repo) + [{name: row.get(name, "") for name in INPUTS} for row in ODD_ROWS]
    rows += generated_rows(repo, count)
    return [{"n": str(i + 1), **{name: row.get(name, "") for name in INPUTS}} for i, row in enumerate(rows)]


def comma_rows(rows):
    """The same rows as a table with the decimal comma writes them: "." made "," in the numbers."""
    return [{**row, **{name: row[name].replace(".", ",") for name in NUMBER_INPUTS}} for row in rows]


def csv_text(rows, columns):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(columns)
    for row in rows:
        writer.writerow([row[name] for name in columns])
    return out.getvalue()


def equation_columns(batch):
    """The catalogue's columns, as tovalix-batch --equations all names them, in order."""
    done = subprocess.run([batch, "--equations", "all", "-"], input=b"age\n", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
    header = done.stdout.decode().splitlines()[0].split(",")
    return [name for name in header if name.startswith("eGFR_") or name.startswith("KFRE")]


def run_batch(batch, rows, separator=".", equations=False):
    """tovalix-batch's added cells for the rows: (the added columns' names, {n: [cells]}), `error`
    without its line prefix. The columns are every column a call gives, the equations' among them:
    empty without `equations`, as tovalix-batch --equations all gives them with it."""
    done = subprocess.run([batch, "--decimal-separator", separator, *(["--equations", "all"] if equations else []), "-"],
                          input=csv_text(rows, ["n", *INPUTS]).encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
    reader = csv.reader(io.StringIO(done.stdout.decode()))
    header = next(reader)
    first = len(INPUTS) + 1
    added = header[first:]
    # The columns a call gives without equations: theirs empty, after Referral.
    at = added.index("Referral") + 1
    missing = [] if equations else equation_columns(batch)
    added = added[:at] + missing + added[at:]
    error = added.index("error")
    cells = {}
    for record in reader:
        out = record[first:]
        out = out[:at] + [""] * len(missing) + out[at:]
        out[error] = LINE_PREFIX.sub("", out[error])
        cells[record[0]] = out
    assert len(cells) == len(rows), "tovalix-batch lost rows"
    return added, cells


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def shortest_digits(value, digits_max, same):
    for digits in range(1, digits_max + 1):
        text = f"{value:.{digits}g}"
        if same(float(text)):
            return Decimal(text)
    raise AssertionError(value)


def number_cell(value, single=False):
    """NumberCellText's rule (Table.h) in Python: the shortest round-trip digits of the double (or
    the float), fixed from 1e-4 to below 1e16, otherwise as std::to_chars writes them: the shorter
    of the scientific text and the fixed one, fixed on a tie ("1e-07"). A whole number whose
    shortest digits end before its units is written with its exact digits, as std::to_chars does
    in fixed notation (462330112.0f is "462330112", -1.487815484836192e+17 "-148781548483619200")."""
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "Infinity" if value > 0 else "-Infinity"
    if single:
        digits = shortest_digits(value, 9, lambda x: float32(x) == value)
    else:
        digits = shortest_digits(value, 17, lambda x: x == value)
    magnitude = abs(value)
    fixed = format(digits, "f")
    if "." in fixed:
        fixed = fixed.rstrip("0").rstrip(".")
    if fixed == "0" and math.copysign(1, value) < 0:
        fixed = "-0"
    if digits.as_tuple().exponent > 0:
        fixed = str(int(value))  # a whole number beyond the shortest digits: its exact digits
    if magnitude == 0 or 1e-4 <= magnitude < 1e16:
        return fixed
    sign, figures, exponent = digits.as_tuple()
    figures = list(figures)
    while len(figures) > 1 and figures[-1] == 0:
        figures.pop()
        exponent += 1
    power = exponent + len(figures) - 1
    mantissa = str(figures[0]) + ("." + "".join(map(str, figures[1:])) if len(figures) > 1 else "")
    scientific = ("-" if sign else "") + mantissa + "e" + ("-" if power < 0 else "+") + f"{abs(power):02d}"
    return fixed if len(fixed) <= len(scientific) else scientific


def typed_cell(kind, text, separator="."):
    """The cell a typed value stands for, from the text PostgreSQL writes it as (None for NULL):
    integers and numerics as written, doubles and reals by NumberCellText's rule."""
    if text is None:
        return ""
    if kind in ("float8", "float4") and text not in ("NaN", "Infinity", "-Infinity"):
        value = float(text)
        text = number_cell(float32(value) if kind == "float4" else value, single=kind == "float4")
    if kind in ("float8", "float4", "numeric"):
        text = text.replace(".", separator)
    return text


def compare(name, added, expected, actual, limit=10):
    """Compares {n: cells} tables; returns the messages of the differing cells (at most `limit`)
    and their count. `actual` holds None for NULL, which must be where tovalix-batch's cell is
    empty, and never an empty text."""
    problems = []
    count = 0
    if set(expected) != set(actual):
        return [f"{name}: rows differ: {sorted(set(expected) ^ set(actual))[:10]}"], len(set(expected) ^ set(actual))
    for n, cells in expected.items():
        got = actual[n]
        for column, want, have in zip(added, cells, got):
            if have == "" or (have is None) != (want == "") or (have is not None and have != want):
                count += 1
                if len(problems) < limit:
                    problems.append(f"{name}: row {n} {column}: expected {want!r}, got {have!r}")
    return problems, count
