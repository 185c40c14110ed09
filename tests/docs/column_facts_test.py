#!/usr/bin/python3
"""The copies of the column tables cannot fall behind them: the input columns and their names and
the added columns that the Python and R manuals list, and the entries of the page's guideline lists
(web/guideline.json), are held against what the program ColumnFacts prints from table/Columns.h
and engine/Guideline.h. Each list is read from its own file; a failure names the file and what
differs.

Usage: column_facts_test.py FACTS_PROGRAM SOURCE_DIR {manuals|guideline}
"""
import json
import re
import subprocess
import sys
from pathlib import Path

program, source, what = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
facts = {}
for line in subprocess.run([program], check=True, capture_output=True, text=True).stdout.splitlines():
    kind, *fields = line.split("\t")
    facts.setdefault(kind, []).append(fields)
inputs = {fields[0]: fields[1:] for fields in facts["input"]}
added = [fields[0] for fields in facts["added"]]
failures = []


def check(where, found, expected):
    if found != expected:
        failures.append(f"{where}:\n  found    {found}\n  expected {expected}")


def section(path, start, end):
    """The text of `path` from the first `start` to the next `end` after it."""
    text = (source / path).read_text(encoding="utf-8")
    begin = text.find(start)
    if begin < 0:
        failures.append(f"{path}: no {start!r}")
        return ""
    stop = text.find(end, begin + len(start))
    return text[begin:stop if stop >= 0 else len(text)]


def name_groups(text):
    """Backticked names joined by "/" (`age`/`年齢`), each group a list."""
    return [re.findall(r"`([^`]+)`", g) for g in re.findall(r"`[^`]+`(?:/`[^`]+`)+", text)]


def listed_in_order(path, text, token):
    """The names listed after "order:", one after another with commas between them."""
    match = re.search(r"order:\s+", text)
    if not match:
        failures.append(f"{path}: no list \"… order: …\"")
        return []
    names, at = [], match.end()
    while (name := re.compile(token).match(text, at)):
        names.append(name.group(1))
        more = re.compile(r",\s*").match(text, name.end())
        if not more:
            break
        at = more.end()
    return names


if what == "manuals":
    # Every input with all its names, in the order of the table.
    expected_groups = sorted(inputs.values())
    for path, start, end in [("docs/analysts-r.md", "- **Columns**", "\n- **"),
                             ("docs/analysts-python.md", "- `table`:", "\n- The result")]:
        check(f"{path}: the input columns' names", sorted(name_groups(section(path, start, end))), expected_groups)

    rd = "r/man/assess.Rd"
    rows = re.findall(r"\\tab (.*?)\\cr", section(rd, "\\subsection{Columns}", "\\subsection{Cells}"))
    check(f"{rd}: the input columns' names", sorted(re.findall(r"\\code\{([^}]*)\}", r) for r in rows),
          expected_groups)

    docstring = "python/tovalix/__init__.py"
    block = section(docstring, "header row\n", "\n\n        (")
    listed = {}
    for line in block.split("::\n", 1)[-1].splitlines():
        line = re.sub(r"\s+\([^)]*\)\s*$", "", line.strip())
        if line:
            key, names = line.split(None, 1)
            listed[key] = [n.strip() for n in names.split(",")]
    check(f"{docstring}: the input columns' names", listed, inputs)

    # The added columns, all of them in order, and how many.
    for path, start, end in [("docs/analysts-r.md", "- **Result**", "\n- **"),
                             ("docs/analysts-python.md", "- The result", "\n- `texts")]:
        text = section(path, start, end)
        check(f"{path}: the added columns", listed_in_order(path, text, r"`([^`]+)`"), added)
        count = re.search(r"the (\d+) columns", text)
        if count:
            check(f"{path}: the number of added columns", int(count.group(1)), len(added))
    check(f"{rd}: the added columns",
          listed_in_order(rd, section(rd, "\\value{", "\n\n"), r"\\code\{([^}]*)\}"), added)

elif what == "guideline":
    # Each list: an empty entry (not given), then by position an entry that the engine reads as the
    # value there (WebEntry.cpp hands the engine the value at the entry's position).
    page = "web/guideline.json"
    lists = {entry["id"]: entry.get("options") for entry in
             json.loads((source / page).read_text(encoding="utf-8"))["inputs"]}
    for box, kind in [("ComboBox_Cause", "cause"), ("ComboBox_Dipstick", "dipstick"),
                      ("ComboBox_Hematuria", "haematuria")]:
        options = lists.get(box) or []
        values = facts[kind]
        if len(options) != len(values) + 1 or options[:1] != [""]:
            failures.append(f"{page}: {box} has {len(options)} entries, not an empty one and the "
                            f"{len(values)} values of the engine's {kind} list")
            continue
        for position, (option, spellings) in enumerate(zip(options[1:], values), 1):
            if option not in spellings:
                failures.append(f"{page}: {box} entry {position} \"{option}\" is none of the spellings of "
                                f"the engine's {kind} value there: {', '.join(spellings)}")
else:
    sys.exit(f"unknown check {what!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
