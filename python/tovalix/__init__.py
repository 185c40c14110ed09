"""Tovalix for tables: the estimated GFR and its stages and categories for every row of a table,
the same cells as ``tovalix-batch`` writes for the same table as a CSV file.

The one function is :func:`assess`. ``ADDED_COLUMNS`` names the columns it returns, in order;
``LEVELS`` gives the ordered levels of the stage and category columns; ``INPUT_COLUMNS`` the
names each input is found by; ``EQUATIONS`` the catalogue of further equations whose columns
``assess(..., equations=...)`` adds.
"""
from collections import namedtuple as _namedtuple

import numpy as _np
import pandas as _pd

from . import _tovalix

__all__ = ["assess", "ADDED_COLUMNS", "LEVELS", "INPUT_COLUMNS", "NUMBER_COLUMNS", "EQUATIONS",
           "Equation"]

#: An equation of the catalogue: its group ("adult", "child" or "kfre"), Japanese label, result
#: columns, unit, validated ages in whole years (``max_age`` None: no upper age), formula in one
#: line and sources.
Equation = _namedtuple("Equation", "group label columns unit min_age max_age formula sources")
#: The catalogue's equations by name, in the order of their columns (``tovalix-batch
#: --equations``'s names; groups "adult", "child", "kfre" and "all" choose several).
EQUATIONS = {name: Equation(*rest) for name, *rest in _tovalix.equations}

_KINDS = {name: (kind, levels) for name, kind, levels, _ in _tovalix.added_columns}
#: The added columns without equations, in the order of ``tovalix-batch``'s output.
ADDED_COLUMNS = tuple(name for name, _, _, equation in _tovalix.added_columns if equation is None)
#: The stage and category columns and their levels, best first.
LEVELS = {name: levels for name, (kind, levels) in _KINDS.items() if kind == "category"}
#: The columns that hold numbers (float64 with ``texts=False``), the equations' included.
NUMBER_COLUMNS = tuple(name for name, (kind, _) in _KINDS.items() if kind == "number")
#: Each input and the column names it is found by (a header cell's rules: case, full-width
#: forms, blanks, "-", "_" and a trailing unit in brackets do not matter).
INPUT_COLUMNS = {key: names for key, names in _tovalix.input_columns}

# How a column is handed to the engine (module.cpp's Source).
_IGNORED, _FLOAT64, _FLOAT32, _INT64, _INT32, _OBJECTS, _CATEGORICAL = range(7)
_INT64_MAX = _np.iinfo(_np.int64).max


def _column_name(name):
    return name if isinstance(name, str) else str(name)


def _as_series(name, values):
    if isinstance(values, _pd.Series):
        return values
    if isinstance(values, (_pd.Index, _pd.api.extensions.ExtensionArray)):
        return _pd.Series(values, copy=False)
    if _np.ndim(values) == 0:
        raise ValueError(f"column {name!r} is not a column of cells: {type(values).__name__}")
    if isinstance(values, _np.ndarray):
        if values.ndim != 1:
            raise ValueError(f"column {name!r} has {values.ndim} dimensions, not one")
        return _pd.Series(values, copy=False)
    try:
        series = _pd.Series(values, dtype=object if len(values) == 0 else None)
    except (TypeError, ValueError) as error:
        raise ValueError(f"column {name!r} cannot be read as a column: {error}") from None
    return series


def _nullable(series, numpy_dtype, kind):
    mask = series.isna().to_numpy(dtype=_np.uint8)
    data = series.to_numpy(dtype=numpy_dtype, na_value=0)
    return kind, _np.ascontiguousarray(data), mask, None


def _objects(series):
    data = series.to_numpy(dtype=object)
    return _OBJECTS, _np.ascontiguousarray(data), None, None


def _source(series):
    """(kind, data, missing mask or None, categories or None) for one column, in place where the
    column's memory allows it."""
    dtype = series.dtype
    if isinstance(dtype, _pd.CategoricalDtype):
        codes = _np.ascontiguousarray(series.cat.codes.to_numpy())
        categories = _np.ascontiguousarray(series.cat.categories.to_numpy(dtype=object))
        return _CATEGORICAL, codes, None, categories
    if _pd.api.types.is_bool_dtype(dtype):
        return _objects(series)
    extension = isinstance(dtype, _pd.api.extensions.ExtensionDtype)
    if _pd.api.types.is_float_dtype(dtype):
        single = dtype.itemsize <= 4 if hasattr(dtype, "itemsize") else False
        numpy_dtype, kind = (_np.float32, _FLOAT32) if single else (_np.float64, _FLOAT64)
        if extension:
            return _nullable(series, numpy_dtype, kind)
        data = series.to_numpy()
        if data.dtype != numpy_dtype:  # float16 (exactly as float32), long double
            data = data.astype(numpy_dtype)
        return kind, _np.ascontiguousarray(data), None, None
    if _pd.api.types.is_integer_dtype(dtype):
        unsigned = _pd.api.types.is_unsigned_integer_dtype(dtype)
        size = dtype.itemsize
        if unsigned and size == 8:
            if series.max() > _INT64_MAX:
                return _objects(series)
            numpy_dtype, kind = _np.int64, _INT64
        elif size == 8 or (unsigned and size == 4):
            numpy_dtype, kind = _np.int64, _INT64
        else:
            numpy_dtype, kind = _np.int32, _INT32
        if extension:
            return _nullable(series, numpy_dtype, kind)
        data = series.to_numpy()
        if data.dtype != numpy_dtype:
            data = data.astype(numpy_dtype)
        return kind, _np.ascontiguousarray(data), None, None
    return _objects(series)


def _columns_of(table):
    """The (name, values) pairs of a DataFrame or mapping, and the result's index (None: a
    range over the rows)."""
    if isinstance(table, _pd.DataFrame):
        return [(_column_name(name), table.iloc[:, i]) for i, name in enumerate(table.columns)], table.index
    if hasattr(table, "items") and callable(table.items):
        return [(_column_name(name), values) for name, values in table.items()], None
    raise TypeError(f"table must be a pandas DataFrame or a mapping of column names to columns, "
                    f"not {type(table).__name__}")


def _equation_list(equations):
    """The names and groups as tovalix-batch's --equations takes them, or None for none."""
    if equations is None:
        return None
    if isinstance(equations, str):
        return equations
    if isinstance(equations, bytes) or not hasattr(equations, "__iter__"):
        raise TypeError(f"equations must be None, a str or a list of str, not {type(equations).__name__}")
    names = list(equations)
    for name in names:
        if not isinstance(name, str):
            raise TypeError(f"equations must be None, a str or a list of str, not a list holding {name!r}")
    return ",".join(names) if names else None


def assess(table, *, texts=True, decimal_separator=".", threads=0, equations=None, cr_unit="mg/dl"):
    """Assess every row of ``table`` as tovalix-batch assesses a row of a CSV file.

    Parameters
    ----------
    table : pandas.DataFrame or mapping of column names to columns
        The columns are found by the names tovalix-batch finds in a header row
        (``INPUT_COLUMNS``)::

            age        age, 年齢
            sex        sex, 性別
            height     height, 身長                                                   (cm)
            weight     weight, 体重                                                   (kg)
            cr         cr, クレアチニン, 血清クレアチニン                             (mg/dl; ``cr_unit``)
            cysc       cysc, Cys-C, シスタチンC                                       (mg/l)
            uacr       uacr, 尿アルブミン/Cr比, 尿中アルブミン/Cr比, 尿アルブミン/クレアチニン比  (mg/gCr)
            upcr       upcr, 尿蛋白/Cr比, 尿中蛋白/Cr比, 尿蛋白/クレアチニン比        (g/gCr)
            cause      cause, 原疾患, 原因
            dipstick   dipstick, 尿蛋白定性, 尿蛋白
            hematuria  hematuria, 血尿
            diabetes   diabetes, 糖尿病      (for ``equations``: the kidney failure risk)
            hypertension  hypertension, 高血圧
            id         id, 患者ID, カルテ番号
            date       date, 検査日, 採血日, 日付

        (case, full-width forms, blanks, "-" and "_" do not matter, nor a trailing unit in
        brackets: "Cr(mg/dl)", "体重（kg）"). The cause, dipstick and haematuria take
        tovalix-batch's spellings; id and date are recognised (an input named twice is an
        error) but give no course columns here. Other columns are ignored; a missing input
        column is empty in every row. A column may be a pandas Series, a numpy array or a list.
        ``sex`` takes every spelling tovalix-batch takes: empty or 0 (not given); 1, 男性, 男,
        m, male; 2, 女性, 女, f, female.

        Cells are read as the texts a person would type into the window:

        - a text (str, bytes as UTF-8) exactly as a CSV cell is read: "60", " 0.9", "abc";
        - a number (int, float and numpy columns, pandas nullable Int64/Float64, numbers inside
          object columns) as its shortest text that reads back as the same number, as Python's
          ``repr`` shows it but without ".0" for a whole number (so an age of 60.0 is read as
          60): 60.0 is "60", 0.9 is "0.9", 100000.0 is "100000", 1e-07 is "1e-07". A float32 column
          gives float32's shortest text (0.9 as float32 is "0.9"). The decimal separator is
          ``decimal_separator``;
        - a categorical column as its values;
        - None, NaN, pd.NA, pd.NaT and "" are empty cells.

        So the same values as numbers, as texts, or in a CSV file given to tovalix-batch give
        the same cells.
    texts : bool, default True
        True: every column holds str, "" where tovalix-batch's cell is empty. False: the value
        columns (``NUMBER_COLUMNS``) are float64 (the stored values, NaN where empty), the stage
        and category columns ordered pandas Categoricals (``LEVELS``), ``error`` and ``warning``
        str.
    decimal_separator : {".", ","}
        The decimal separator of texts in and out, as tovalix-batch's --decimal-separator.
    threads : int, default 0
        Threads in all: 0 as tovalix-batch chooses (one worker fewer than the cores, at least
        one, beside the calling thread), 1 the calling thread alone, n the calling thread and
        n - 1 workers. The GIL is released while the engine runs.
    equations : str or list of str, optional
        Further equations of the catalogue (``EQUATIONS``), as tovalix-batch's --equations: names
        and groups, in any case ("adult,JSPNcr", ``["child", "KFRE"]``, "all"). Their columns
        (``eGFR_`` and the name; ``KFRE2y`` and ``KFRE5y`` for the kidney failure risk in %) come
        after ``Referral``, in the catalogue's order, with ``texts=False`` as float64. A cell is
        empty outside the equation's ages or without its inputs, and ``warning`` says why. The
        kidney failure risk from a protein ratio alone needs the columns ``diabetes`` (糖尿病)
        and ``hypertension`` (高血圧), spelled as haematuria is (あり, なし, 1, 0, yes, no ...).
        None or an empty list: none.
    cr_unit : {"mg/dl", "umol/l"}
        The unit of the creatinine cells, as tovalix-batch's --cr-unit: µmol/L is divided by
        88.4 before every equation, the window's four included.

    Returns
    -------
    pandas.DataFrame
        The added columns (``ADDED_COLUMNS``, tovalix-batch's names and order) with the
        table's index (a range index for a mapping). A cell that cannot be read or calculated
        is never an exception: its row says why in ``error`` and ``warning``, with the line a
        CSV file of the table would have (the first row is line 2).

    Raises
    ------
    ValueError
        No column names an input, two columns name the same input, columns of different
        lengths, a ``decimal_separator`` other than "." or ",", a name in ``equations`` that
        is none of the catalogue's (the message lists them), or a ``cr_unit`` other than
        "mg/dl" or "umol/l".

    Example
    -------
    >>> import pandas as pd, tovalix
    >>> patients = pd.DataFrame({"年齢": [60, 60], "性別": ["男", "f"], "身長": [170, 170],
    ...                          "体重": [65, 65], "Cr": [0.9, 0.9], "Cys-C": [0.8, None]})
    >>> result = tovalix.assess(patients)
    >>> result[["eGFR3", "Byouki3", "eGFR4", "GCategory5"]]
      eGFR3 Byouki3 eGFR4 GCategory5
    0  67.2      2期  94.6         G2
    1  49.7      3期
    >>> tovalix.assess(patients, texts=False)["eGFR3"].round(1).tolist()
    [67.2, 49.7]
    >>> tovalix.assess(patients, equations="CKDEPI2021,EKFC")[["eGFR_CKDEPI2021", "eGFR_EKFC"]]
      eGFR_CKDEPI2021 eGFR_EKFC
    0            97.8      87.8
    1            73.2      66.0
    >>> patients.join(result)  # the table as tovalix-batch writes it  # doctest: +SKIP
    """
    if not isinstance(texts, (bool, _np.bool_)):
        raise TypeError(f"texts must be True or False, not {texts!r}")
    if decimal_separator not in (".", ","):
        raise ValueError(f'decimal_separator must be "." or ",", not {decimal_separator!r}')
    if isinstance(threads, (bool, _np.bool_)) or not isinstance(threads, (int, _np.integer)) or threads < 0:
        raise ValueError(f"threads must be a whole number, 0 or more, not {threads!r}")
    equation_list = _equation_list(equations)
    if not isinstance(cr_unit, str):
        raise TypeError(f'cr_unit must be "mg/dl" or "umol/l", not {cr_unit!r}')
    named, index = _columns_of(table)

    spec = []
    rows = None
    first = None
    for name, values in named:
        if _tovalix.input_of(name) is None:
            spec.append((name, _IGNORED, None, None, None))
            continue
        series = _as_series(name, values)
        if rows is None:
            rows, first = len(series), name
        elif len(series) != rows:
            raise ValueError(f"columns {first!r} and {name!r} have different lengths: {rows} and {len(series)} rows")
        kind, data, mask, categories = _source(series)
        spec.append((name, kind, data, mask, categories))
    if rows is None:
        rows = len(index) if index is not None else 0

    text_block, values, codes, names = _tovalix.assess(spec, rows, bool(texts), decimal_separator, int(threads),
                                                       equation_list, cr_unit)
    if index is None:
        index = _pd.RangeIndex(rows)
    if texts:
        return _pd.DataFrame(text_block.T, index=index, columns=list(names), dtype=object, copy=False)

    columns = {}
    text_row = value_row = code_row = 0
    for name in names:
        kind, levels = _KINDS[name]
        if kind == "text":
            columns[name] = text_block[text_row]
            text_row += 1
        elif kind == "number":
            columns[name] = values[value_row]
            value_row += 1
        else:
            columns[name] = _pd.Categorical.from_codes(codes[code_row], categories=list(levels), ordered=True)
            code_row += 1
    return _pd.DataFrame(columns, index=index, copy=False)
