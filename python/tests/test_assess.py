"""tovalix.assess against tovalix-batch's cells: the examples, the generated table (as texts and as
numbers), missing cells and sex spellings in every kind of column, the table errors, threads."""
import ctypes
import ctypes.util
import doctest
import math
import platform
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd
import pytest

import tovalix
from tovalix import _tovalix
from conftest import ADDED, assert_same_cells, csv_of, run_cli

INPUTS = ["age", "sex", "height", "weight", "cr", "cysc", "uacr", "upcr"]


def assert_values_match_texts(values, texts):
    """texts=False gives the numbers and levels behind texts=True's cells."""
    assert list(values.columns) == ADDED
    for name in ADDED:
        column, text = values[name], texts[name]
        if name in tovalix.NUMBER_COLUMNS:
            assert column.dtype == np.float64
            assert (column.isna() == (text == "")).all(), name
        elif name in tovalix.LEVELS:
            assert column.cat.ordered and list(column.cat.categories) == list(tovalix.LEVELS[name])
            assert (column.astype(object).fillna("") == text).all(), name
        else:
            assert (column == text).all(), name


def test_examples_as_texts_and_as_numbers(examples):
    table, expected = examples
    assert_same_cells(tovalix.assess(table), expected)
    # The same values read as numbers (int64 and float64 columns, NaN in the empty ratios).
    numbers = table[INPUTS].replace("", np.nan).apply(pd.to_numeric)
    assert numbers["age"].dtype == np.int64 and numbers["cr"].dtype == np.float64
    assert_same_cells(tovalix.assess(numbers), expected)
    assert_values_match_texts(tovalix.assess(numbers, texts=False), expected)
    # A mapping of lists, and the decimal comma on texts and numbers alike.
    comma = {name: [cell.replace(".", ",") for cell in table[name]] for name in INPUTS}
    comma_expected = expected.replace(r"\.", ",", regex=True)
    assert_same_cells(tovalix.assess(comma, decimal_separator=","), comma_expected)
    assert_same_cells(tovalix.assess(numbers, decimal_separator=","), comma_expected)


def shortest_text(value):
    """The shortest round-trip text of a number for the generated table's values (which lie where
    Python's repr and std::to_chars agree but for repr's trailing ".0")."""
    if isinstance(value, float) and math.isnan(value):
        return ""
    if isinstance(value, float):
        assert value == 0 or 1e-3 <= abs(value) < 1e5
        text = repr(value)
        return text[:-2] if text.endswith(".0") else text
    return str(value)


def test_generated_table_as_texts_and_as_numbers(cli, generated_csv, generated_cli):
    texts = pd.read_csv(generated_csv, dtype=str, keep_default_na=False)
    assert_same_cells(tovalix.assess(texts), generated_cli)
    assert_values_match_texts(tovalix.assess(texts, texts=False), generated_cli)

    # As numbers, a cell stands for its shortest text: tovalix-batch given those texts agrees.
    numbers = pd.read_csv(generated_csv)
    assert numbers["age"].dtype == np.int64 and numbers["height"].dtype == np.float64
    rows = [[shortest_text(v) for v in row] for row in numbers.itertuples(index=False)]
    expected = run_cli(cli, csv_of(rows, numbers.columns))[ADDED]
    assert_same_cells(tovalix.assess(numbers), expected)


def cases_of_missing_cells_and_sex_spellings():
    """Columns of every kind the package takes, each cell beside the text tovalix-batch would read
    for it: (name, cells, texts)."""
    sexes = [("1", "1"), ("男性", "男性"), ("男", "男"), ("m", "m"), ("M", "M"), (" male ", " male "),
             ("ＭＡＬＥ", "ＭＡＬＥ"), ("2", "2"), ("女性", "女性"), ("女", "女"), ("f", "f"),
             ("Female", "Female"), ("ｆ", "ｆ"), ("0", "0"), ("", ""), (None, ""), (math.nan, ""),
             (pd.NA, ""), (1, "1"), (2.0, "2"), (np.int64(1), "1"), ("x", "x"), ("男子", "男子"),
             ("1", "1")]
    n = len(sexes)

    def cycle(pairs):
        return [pairs[i % len(pairs)] for i in range(n)]

    ages = cycle([(60, "60"), (pd.NA, ""), (75, "75"), (17, "17")])
    heights = cycle([(170.0, "170"), (np.nan, ""), (155.5, "155.5")])
    weights = cycle([(65, "65"), (65.0, "65"), ("65", "65"), (np.float32(65.3), "65.3"), (None, ""),
                     (b"70", "70"), ("７０", "７０"), (" 70 ", " 70 "), ("abc", "abc")])
    crs = cycle([(0.9, "0.9"), (pd.NA, ""), (1.25, "1.25"), (0.1, "0.1")])
    cyscs = cycle([("0.8", "0.8"), (np.nan, ""), ("1.2", "1.2")])
    ratios = cycle([(45.0, "45"), (np.nan, ""), (np.float32(0.2), "0.2"), (350.0, "350")])

    def column(pairs, make):
        return make([cell for cell, _ in pairs]), [text for _, text in pairs]

    return [
        ("年齢", *column(ages, lambda v: pd.array(v, dtype="Int64"))),
        ("性別", *column(sexes, lambda v: np.array(v, dtype=object))),
        ("身長(cm)", *column(heights, np.array)),
        ("体重（kg）", *column(weights, lambda v: np.array(v, dtype=object))),
        ("血清クレアチニン", *column(crs, lambda v: pd.array(v, dtype="Float64"))),
        ("シスタチンC", *column(cyscs, lambda v: pd.Categorical(v))),
        ("UACR", *column(ratios, lambda v: np.array(v, dtype=np.float32))),
        ("other", *column(cycle([("x", "x")]), list)),
    ]


def test_missing_cells_and_sex_spellings(cli):
    cases = cases_of_missing_cells_and_sex_spellings()
    table = pd.DataFrame({name: cells for name, cells, _ in cases})
    assert table["年齢"].dtype == "Int64" and table["シスタチンC"].dtype == "category"
    texts = list(zip(*[texts for _, _, texts in cases]))
    expected = run_cli(cli, csv_of(texts, [name for name, _, _ in cases]))[ADDED]
    # Every spelling read, the unreadable ones said so with their line, none lost.
    assert (expected["error"] != "").sum() == 2 and "23" in expected["error"].iloc[21]
    result = tovalix.assess(table)
    assert_same_cells(result, expected)
    assert all(type(cell) is str for column in result for cell in result[column])
    assert_values_match_texts(tovalix.assess(table, texts=False), expected)


@pytest.mark.parametrize("table, options, named", [
    ({"id": [1], "name": ["a"]}, {}, ["id", "name"]),
    ({}, {}, []),
    ({"cr": [1.0], "Cr(mg/dl)": [1.0]}, {}, ["cr", "Cr(mg/dl)"]),
    (pd.DataFrame([[60, 61]], columns=["age", "年齢"]), {}, ["age", "年齢"]),
    ({"age": [60, 61], "note": [1], "cr": [0.9]}, {}, ["age", "cr"]),
    ({"age": [60]}, {"decimal_separator": ";"}, ["decimal_separator"]),
    ({"age": [60]}, {"decimal_separator": ", "}, ["decimal_separator"]),
    ({"age": 60}, {}, ["age"]),
    ({"age": [60]}, {"threads": -1}, ["threads"]),
])
def test_tables_that_cannot_be_read(table, options, named):
    with pytest.raises(ValueError) as raised:
        tovalix.assess(table, **options)
    for name in named:
        assert name in str(raised.value)


def test_index_columns_and_empty_tables(examples):
    table, expected = examples
    indexed = table.set_axis([f"p{i}" for i in range(len(table))])
    result = tovalix.assess(indexed)
    assert list(result.index) == list(indexed.index)
    assert list(result.columns) == ADDED and (result.dtypes == object).all()
    empty = tovalix.assess(table.iloc[:0])
    assert empty.shape == (0, len(ADDED)) and list(empty.columns) == ADDED
    values = tovalix.assess({"age": [], "cr": []}, texts=False)
    assert values.shape == (0, len(ADDED)) and values["eGFR3"].dtype == np.float64
    assert values["CGARisk"].dtype == "category"


def test_help_example_runs_as_written():
    results = doctest.testmod(tovalix, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert results.attempted >= 3 and results.failed == 0
    assert "numbers" in tovalix.assess.__doc__ and "年齢" in tovalix.assess.__doc__


def test_import_in_a_fresh_process():
    done = subprocess.run([sys.executable, "-c", "import tovalix; print(len(tovalix.ADDED_COLUMNS))"],
                          capture_output=True, text=True, check=True)
    assert done.stdout.strip() == str(len(ADDED))


def test_two_threads_at_once(generated_csv, generated_cli):
    table = pd.read_csv(generated_csv, dtype=str, keep_default_na=False)
    backwards = table.iloc[::-1]
    with ThreadPoolExecutor(2) as pool:
        forwards_result = pool.submit(tovalix.assess, table, threads=2)
        backwards_result = pool.submit(tovalix.assess, backwards, threads=3)
        alone_result = pool.submit(tovalix.assess, table.head(5000), threads=1)
    assert_same_cells(forwards_result.result(), generated_cli)
    # The generated table has no cell that names its line, so order is all that differs.
    assert_same_cells(backwards_result.result().iloc[::-1], generated_cli)
    assert_same_cells(alone_result.result(), generated_cli.head(5000))


def test_result_texts_hold_one_reference_a_cell(generated_csv):
    # Equal texts share one str whose references are added a run of cells at a time: each str
    # must end with exactly one reference per cell holding it (fewer would free it under the
    # result, more would leak it).
    table = pd.read_csv(generated_csv, dtype=str, keep_default_na=False).head(20000)
    cells = tovalix.assess(table).to_numpy().ravel()
    counts, objects = {}, {}
    for cell in cells:
        counts[id(cell)] = counts.get(id(cell), 0) + 1
        objects[id(cell)] = cell
    shared = [key for key, count in counts.items() if count > 1 and objects[key] != ""]
    assert len(shared) > 100
    # Besides the cells: `objects`, and getrefcount's own argument.
    wrong = {objects[key]: (sys.getrefcount(objects[key]) - 2, counts[key]) for key in shared
             if sys.getrefcount(objects[key]) - 2 != counts[key]}
    assert not wrong


@pytest.mark.skipif(platform.machine() not in ("x86_64", "AMD64"), reason="x86-64's rounding constants")
def test_floating_point_setting_of_the_caller_is_kept(examples):
    # The caller rounds downwards (x87 and SSE alike): the engine calculates in its own setting
    # and gives that of the caller back.
    table, expected = examples
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    fe_downward = 0x400
    previous = libm.fegetround()
    assert libm.fesetround(fe_downward) == 0
    try:
        before = _tovalix.floating_point_state()
        result = tovalix.assess(table, threads=1)
        after = _tovalix.floating_point_state()
    finally:
        libm.fesetround(previous)
    assert before[0] & 0x0C00 == 0x0400 and after == before
    assert_same_cells(result, expected)


def with_added_columns(frames):
    """The PySpark mapInPandas function of docs/analysts-python.md."""
    for frame in frames:
        yield frame.join(tovalix.assess(frame, decimal_separator=".", threads=1))


def test_map_in_pandas_function(examples):
    table, expected = examples
    # As Spark hands a string-typed table over: batches with their own index, null as None.
    inputs = table[["example", *INPUTS]].replace("", None)
    batches = [inputs.iloc[:2].reset_index(drop=True), inputs.iloc[2:3].reset_index(drop=True),
               inputs.iloc[3:].reset_index(drop=True)]
    out = pd.concat(list(with_added_columns(iter(batches))), ignore_index=True)
    assert list(out.columns) == [*inputs.columns, *ADDED]
    assert_same_cells(out[ADDED], expected)
