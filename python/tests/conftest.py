"""What the package's tests share: the repository's example table, the generated table and
tovalix-batch's cells for a table (the program named by $TOVALIX_BATCH; the tests that compare
with it are skipped without it)."""
import csv
import io
import os
import subprocess
from pathlib import Path

import pandas as pd
import pytest

import tovalix

REPO = Path(os.environ.get("TOVALIX_SOURCE_DIR") or Path(__file__).resolve().parents[2])
ADDED = list(tovalix.ADDED_COLUMNS)


@pytest.fixture(scope="session")
def cli():
    program = os.environ.get("TOVALIX_BATCH")
    if not program:
        pytest.skip("TOVALIX_BATCH (the tovalix-batch program to compare with) is not set")
    return program


def run_cli(program, csv_text, *options):
    """tovalix-batch's output for a UTF-8 CSV text, as a DataFrame of str cells."""
    done = subprocess.run([program, "--decimal-separator", ".", *options, "-"], input=csv_text.encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True,
                          env={**os.environ, "LC_ALL": "C.UTF-8"})
    return pd.read_csv(io.BytesIO(done.stdout), dtype=str, keep_default_na=False)


def csv_of(rows, header):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(header)
    writer.writerows(rows)
    return out.getvalue()


@pytest.fixture(scope="session")
def examples():
    """tests/data/examples.csv: the inputs and the result cells tovalix-batch gives (its error and
    warning cells are empty)."""
    table = pd.read_csv(REPO / "tests" / "data" / "examples.csv", dtype=str, keep_default_na=False)
    expected = table.reindex(columns=ADDED, fill_value="")
    return table, expected


@pytest.fixture(scope="session")
def generated_csv(tmp_path_factory):
    """scripts/generated-table.sh's 100,000 rows: clinical and odd values, the same on every run."""
    path = tmp_path_factory.mktemp("generated") / "generated.csv"
    with open(path, "wb") as out:
        subprocess.run([str(REPO / "scripts" / "generated-table.sh"), "100000"], stdout=out, check=True)
    return path


@pytest.fixture(scope="session")
def generated_cli(cli, generated_csv):
    """tovalix-batch's added cells for the generated table."""
    return run_cli(cli, generated_csv.read_text())[ADDED]


def assert_same_cells(actual, expected):
    """Cell for cell, naming the first rows that differ."""
    assert list(actual.columns) == list(expected.columns)
    assert len(actual) == len(expected)
    left = actual.reset_index(drop=True)
    right = expected.reset_index(drop=True)
    differ = left.ne(right)
    if differ.to_numpy().any():
        rows = differ.any(axis=1)
        sample = pd.concat({"got": left[rows].head(3), "want": right[rows].head(3)}, axis=1)
        raise AssertionError(f"{int(differ.to_numpy().sum())} cells differ, in columns "
                             f"{list(differ.columns[differ.any()])}:\n{sample.T}")


@pytest.fixture(scope="session")
def equations_csv(tmp_path_factory):
    """scripts/generated-table.sh --equations: children and adults, both urine ratios, diabetes
    and hypertension, unreadable cells; the table the R package's tests read too."""
    path = tmp_path_factory.mktemp("equations") / "equations.csv"
    with open(path, "wb") as out:
        subprocess.run([str(REPO / "scripts" / "generated-table.sh"), "--equations", "70000"], stdout=out,
                       check=True)
    return path
