"""The catalogue's equations through tovalix.assess: the generated table of children and adults
cell for cell as tovalix-batch --equations all writes it, the numbers behind the cells, the
names and groups chosen, the creatinine unit, and the arguments refused."""
import numpy as np
import pandas as pd
import pytest

import tovalix
from conftest import ADDED, assert_same_cells, run_cli

EQUATION_COLUMNS = [column for equation in tovalix.EQUATIONS.values() for column in equation.columns]
ALL = ADDED[:ADDED.index("Referral") + 1] + EQUATION_COLUMNS + ["error", "warning"]


def test_generated_table_gives_the_batch_tools_cells_and_their_numbers(cli, equations_csv):
    text = equations_csv.read_text(encoding="utf-8")
    table = pd.read_csv(equations_csv, dtype=str, keep_default_na=False)
    expected = run_cli(cli, text, "--equations", "all")
    assert list(expected.columns) == list(table.columns) + ALL
    expected = expected[ALL]
    # Every equation has values and empty cells in the table, or it would not test much.
    for column in EQUATION_COLUMNS:
        assert (expected[column] != "").sum() > 100 and (expected[column] == "").sum() > 100, column

    assert_same_cells(tovalix.assess(table, equations="all"), expected)
    assert_same_cells(tovalix.assess(table, equations="ALL", threads=1), expected)

    values = tovalix.assess(table, equations="all", texts=False)
    assert list(values.columns) == ALL
    for column in EQUATION_COLUMNS:
        value, cell = values[column], expected[column]
        assert value.dtype == np.float64 and column in tovalix.NUMBER_COLUMNS
        assert (value.isna() == (cell == "")).all(), column
        shown = cell[cell != ""].astype(float)
        assert (value[cell != ""] - shown).abs().max() <= 0.05 + 1e-9, column


@pytest.mark.parametrize("equations, columns", [
    (None, []),
    ([], []),
    ("CKDEPI2021", ["eGFR_CKDEPI2021"]),
    # Catalogue order, each once, whatever the order and case asked in.
    (" jspncr , adult,CKDEPI2009", EQUATION_COLUMNS[:9] + ["eGFR_JSPNcr"]),
    (["KFRE", "child"], EQUATION_COLUMNS[9:]),
    (("kfre",), ["KFRE2y", "KFRE5y"]),
])
def test_names_and_groups_choose_the_columns(examples, equations, columns):
    table, expected = examples
    result = tovalix.assess(table, equations=equations)
    assert list(result.columns) == ADDED[:-2] + columns + ["error", "warning"]
    # The window's and the guideline's cells are the same with equations or without.
    assert_same_cells(result[ADDED[:-2]], expected[ADDED[:-2]])


def test_the_creatinine_unit_is_the_batch_tools(cli, examples):
    table, _ = examples
    inputs = table[["age", "sex", "height", "weight", "cr", "cysc", "uacr", "upcr"]]
    expected = run_cli(cli, inputs.to_csv(index=False), "--equations", "all", "--cr-unit", "umol/l")[ALL]
    for unit in ("umol/l", "µmol/L", "UMOL/L"):
        assert_same_cells(tovalix.assess(inputs, equations="all", cr_unit=unit), expected)
    # 79.56 µmol/L is 0.9 mg/dL: the window's results are those of 0.9 too.
    micromoles = tovalix.assess(inputs.assign(cr=["79.56"] * len(inputs)), cr_unit="umol/l")
    assert_same_cells(micromoles[["eGFR3"]], tovalix.assess(inputs.assign(cr=["0.9"] * len(inputs)))[["eGFR3"]])


def test_arguments_that_are_refused(examples):
    table, _ = examples
    with pytest.raises(ValueError, match="「EGFR」は推算式の名前ではありません。使える名前: adult, child, kfre, all, CKDEPI2009"):
        tovalix.assess(table, equations="adult,EGFR")
    with pytest.raises(ValueError, match="推算式の名前が空です"):
        tovalix.assess(table, equations="adult,")
    with pytest.raises(TypeError, match="equations"):
        tovalix.assess(table, equations=["adult", 3])
    with pytest.raises(TypeError, match="equations"):
        tovalix.assess(table, equations=1)
    with pytest.raises(ValueError, match='cr_unit must be "mg/dl" or "umol/l", not \'mmol/l\''):
        tovalix.assess(table, cr_unit="mmol/l")
    with pytest.raises(TypeError, match="cr_unit"):
        tovalix.assess(table, cr_unit=None)


def test_the_catalogue_is_the_engines():
    assert list(tovalix.EQUATIONS)[:3] == ["CKDEPI2009", "CKDEPI2009JP", "CKDEPI2021"]
    assert len(tovalix.EQUATIONS) == 16 and len(EQUATION_COLUMNS) == 17
    kfre = tovalix.EQUATIONS["KFRE"]
    assert (kfre.group, kfre.columns, kfre.unit, kfre.min_age, kfre.max_age) == ("kfre", ("KFRE2y", "KFRE5y"), "%", 18, None)
    assert tovalix.EQUATIONS["JSPNcr"].max_age == 18
    assert tovalix.EQUATIONS["CKDEPI2021"].sources[0].endswith("doi:10.1056/NEJMoa2102953")
    # The columns without equations are as before.
    assert not set(EQUATION_COLUMNS) & set(tovalix.ADDED_COLUMNS)
