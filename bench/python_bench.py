"""tovalix.assess against the same job written by an analyst in pandas and numpy.

    /usr/bin/python3 bench/python_bench.py [--rows N] [--apply-rows M] [--runs R] [--apply-runs A]

The table is bench/patients_table.sh's (default 1,000,000 rows: the worked example, then
clinical values with about 3 % of cells empty and the sex in every spelling), held in memory
twice: as text columns (read with dtype=str, as the cells of the file) and as numeric columns
(pandas' own reading: float64 with NaN, the sex as text).

Each is given to
  - tovalix.assess (the package; with threads=0, every core),
  - a vectorised pandas/numpy program (the four equations, the BSA, the uncorrected values, the
    stages, the G categories, the cr-cys average with its category, the A category, CGA, its
    risk and the referral criteria, the texts with one decimal, the BSA two; the yardstick of the
    targets), and
  - the DataFrame.apply(axis=1) idiom, one Python function per row; timed on the first
    --apply-rows rows (default 20,000) and scaled to the table, as it takes minutes in full.
Each is run --runs times (the apply idiom --apply-runs times) and the quickest run counts (on a
shared machine, the run other work held up least), with its CPU time over all threads beside
it: the steadier figure when the machine is busy.
Each run's cells are compared with tovalix's, column by column (the peers write no warnings,
so the warning column is left out of their count), and tovalix's with tovalix-batch's when the
program is built ($TOVALIX_BUILD_DIR, default build/, batch/tovalix-batch).

Memory: the peak resident size while assess runs above the size before it, beside the size of
its result, at the full table and at a quarter of it: what is left besides the result is the
working set, which does not grow with the table.

Without the package installed it first builds it into build-python-bench/venv (a virtual
environment of Debian's Python) and runs itself there.
"""
import argparse
import datetime
import gc
import io
import math
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]


def ensure_package():
    try:
        import tovalix  # noqa: F401
        return
    except ImportError:
        pass
    if os.environ.get("TOVALIX_BENCH_REEXEC"):
        sys.exit("tovalix could not be imported even after installing it")
    venv = REPO / "build-python-bench" / "venv"
    if not (venv / "bin" / "python").exists():
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True)
    print(f"installing the package into {venv} ...", flush=True)
    subprocess.run([str(venv / "bin" / "pip"), "install", "--quiet", "--no-build-isolation", "--no-index",
                    str(REPO / "python")], check=True)
    os.environ["TOVALIX_BENCH_REEXEC"] = "1"
    os.execv(str(venv / "bin" / "python"), [str(venv / "bin" / "python"), *sys.argv])


ensure_package()

import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

import tovalix  # noqa: E402

ADDED = list(tovalix.ADDED_COLUMNS)
COMPARED = [name for name in ADDED if name != "warning"]

# ---------------------------------------------------------------------------------------------
# The job as an analyst writes it with pandas and numpy: whole columns at a time.

MALE = ["1", "男性", "男", "m", "male"]
FEMALE = ["2", "女性", "女", "f", "female"]
RISK_OF = {"L": "低リスク（緑）（他に腎障害の所見がなければCKDではない）", "M": "中等度リスク（黄）", "H": "高リスク（オレンジ）", "V": "超高リスク（赤）"}
HEAT_MAP = {"G1A1": "L", "G1A2": "M", "G1A3": "H", "G2A1": "L", "G2A2": "M", "G2A3": "H",
            "G3aA1": "M", "G3aA2": "H", "G3aA3": "V", "G3bA1": "H", "G3bA2": "V", "G3bA3": "V",
            "G4A1": "V", "G4A2": "V", "G4A3": "V", "G5A1": "V", "G5A2": "V", "G5A3": "V"}
# The referral criteria (the table has no haematuria column: an A2 in G1-G2 says "if haematuria").
REFER, KEEP, NOT_MET, IF_HAEMATURIA = "紹介", "生活指導・診療継続", "紹介基準に該当しない", "血尿があれば紹介"


def fixed(x, digits):
    """One (or two) decimals as text, "" where there is no value. (Series.map of str.format is the
    quickest of the usual ways here: np.char.mod and round().astype(str) are slower, and the
    latter drops the BSA's trailing zero.)"""
    out = pd.Series(x).map(f"{{:.{digits}f}}".format).to_numpy(dtype=object)
    out[np.isnan(x)] = ""
    return out


def stage(x):
    out = np.select([x >= 90, x >= 60, x >= 30, x >= 15], ["1期", "2期", "3期", "4期"], "5期").astype(object)
    out[np.isnan(x)] = ""
    return out


def g_category(x):
    out = np.select([x >= 90, x >= 60, x >= 45, x >= 30, x >= 15], ["G1", "G2", "G3a", "G3b", "G4"], "G5")
    out = out.astype(object)
    out[np.isnan(x)] = ""
    return out


def peer_vectorised(df, from_text):
    n = len(df)

    def number(name):
        if name not in df:
            return np.full(n, np.nan)
        column = df[name]
        if from_text:
            return pd.to_numeric(column, errors="coerce").to_numpy(dtype=float)
        return column.to_numpy(dtype=float)

    age = number("age")
    age[age != np.trunc(age)] = np.nan  # a whole number of years
    height, weight, cr, cysc = number("height"), number("weight"), number("cr"), number("cysc")
    uacr, upcr = number("uacr"), number("upcr")

    sex = df["sex"].fillna("").astype(str).str.strip().str.lower() if "sex" in df else pd.Series([""] * n)
    male = sex.isin(MALE).to_numpy()
    female = sex.isin(FEMALE).to_numpy()
    no_sex = sex.isin(["", "0"]).to_numpy()
    bad_sex = ~(male | female | no_sex)
    ok = (male | female) & ~bad_sex

    with np.errstate(all="ignore"):
        f = lambda factor: np.where(female, factor, 1.0)  # noqa: E731
        bsa = weight ** 0.425 * height ** 0.725 * 0.007184
        egfr1 = np.where(ok, (140 - age) * weight / (72 * cr) * f(0.85), np.nan)
        egfr2 = np.where(ok, 0.741 * 175 * cr ** -1.154 * age ** -0.203 * f(0.742), np.nan)
        egfr3 = np.where(ok, 194 * cr ** -1.094 * age ** -0.287 * f(0.739), np.nan)
        egfr4 = np.where(ok, 104 * cysc ** -1.019 * 0.996 ** age * f(0.929) - 8, np.nan)
        net2, net3, net4 = bsa / 1.73 * egfr2, bsa / 1.73 * egfr3, bsa / 1.73 * egfr4
        egfr5 = (egfr3 + egfr4) / 2
        net5 = bsa / 1.73 * egfr5

    a_category = np.select(
        [uacr >= 300, uacr >= 30, ~np.isnan(uacr), upcr >= 0.50, upcr >= 0.15, ~np.isnan(upcr)],
        ["A3", "A2", "A1", "A3", "A2", "A1"], "").astype(object)
    g5, g3, g4 = g_category(egfr5), g_category(egfr3), g_category(egfr4)
    cga_g = np.where(g5 != "", g5, np.where(g3 != "", g3, g4))
    has_cga = (cga_g != "") & (a_category != "")
    cga = np.where(has_cga, cga_g + a_category, "").astype(object)
    risk = pd.Series(cga).map(HEAT_MAP).map(RISK_OF).fillna("").to_numpy(dtype=object)
    referral = np.select(
        [~has_cga, np.isin(cga_g, ["G3b", "G4", "G5"]), (cga_g == "G3a") & (a_category == "A1") & (age < 40),
         (cga_g == "G3a") & (a_category == "A1"), cga_g == "G3a", a_category == "A3", a_category == "A2"],
        ["", REFER, REFER, KEEP, REFER, REFER, IF_HAEMATURIA], NOT_MET).astype(object)
    error = np.where(bad_sex, "性別「" + sex + "」を読めません", "").astype(object)

    return pd.DataFrame({
        "eGFR1": fixed(egfr1, 1), "Byouki1": stage(egfr1), "BSA": fixed(bsa, 2),
        "eGFR2": fixed(egfr2, 1), "eGFRNet2": fixed(net2, 1), "Byouki2": stage(egfr2),
        "eGFR3": fixed(egfr3, 1), "eGFRNet3": fixed(net3, 1), "Byouki3": stage(egfr3),
        "eGFR4": fixed(egfr4, 1), "GCategory2": g_category(egfr2), "GCategory3": g3, "GCategory4": g4,
        "eGFRNet4": fixed(net4, 1), "eGFR5": fixed(egfr5, 1), "eGFRNet5": fixed(net5, 1),
        "GCategory5": g5, "ACategory": a_category, "CGA": cga, "CGARisk": risk,
        "Referral": referral, "error": error, "warning": np.full(n, "", dtype=object)}, index=df.index)


# ---------------------------------------------------------------------------------------------
# The same job one row at a time: DataFrame.apply(axis=1).

def _number(value):
    try:
        x = float(value)
    except (TypeError, ValueError):
        return math.nan
    return x


def _text(x, digits=1):
    return "" if math.isnan(x) else f"{x:.{digits}f}"


def _stage(x):
    if math.isnan(x):
        return ""
    return "1期" if x >= 90 else "2期" if x >= 60 else "3期" if x >= 30 else "4期" if x >= 15 else "5期"


def _g(x):
    if math.isnan(x):
        return ""
    return ("G1" if x >= 90 else "G2" if x >= 60 else "G3a" if x >= 45 else "G3b" if x >= 30
            else "G4" if x >= 15 else "G5")


def peer_row(row):
    age = _number(row.get("age"))
    if age != math.trunc(age) if not math.isnan(age) else False:
        age = math.nan
    height, weight = _number(row.get("height")), _number(row.get("weight"))
    cr, cysc = _number(row.get("cr")), _number(row.get("cysc"))
    uacr, upcr = _number(row.get("uacr")), _number(row.get("upcr"))
    sex_cell = row.get("sex")
    sex = "" if sex_cell is None or (isinstance(sex_cell, float) and math.isnan(sex_cell)) else str(sex_cell)
    sex = sex.strip().lower()
    female = sex in FEMALE
    ok = sex in MALE or female
    nan = math.nan

    def power(base, exponent):
        try:
            return base ** exponent if base > 0 else nan
        except (OverflowError, ZeroDivisionError):
            return nan

    k = lambda factor: factor if female else 1.0  # noqa: E731
    bsa = power(weight, 0.425) * power(height, 0.725) * 0.007184
    try:
        egfr1 = (140 - age) * weight / (72 * cr) * k(0.85) if ok else nan
    except ZeroDivisionError:
        egfr1 = nan
    egfr2 = 0.741 * 175 * power(cr, -1.154) * power(age, -0.203) * k(0.742) if ok else nan
    egfr3 = 194 * power(cr, -1.094) * power(age, -0.287) * k(0.739) if ok else nan
    egfr4 = 104 * power(cysc, -1.019) * 0.996 ** age * k(0.929) - 8 if ok and not math.isnan(age) else nan
    egfr5 = (egfr3 + egfr4) / 2
    if not math.isnan(uacr):
        a = "A3" if uacr >= 300 else "A2" if uacr >= 30 else "A1"
    elif not math.isnan(upcr):
        a = "A3" if upcr >= 0.5 else "A2" if upcr >= 0.15 else "A1"
    else:
        a = ""
    g = _g(egfr5) or _g(egfr3) or _g(egfr4)
    cga = g + a if g and a else ""
    if not cga:
        referral = ""
    elif g in ("G3b", "G4", "G5") or a == "A3":
        referral = REFER
    elif g == "G3a":
        referral = REFER if a == "A2" or age < 40 else KEEP
    else:
        referral = IF_HAEMATURIA if a == "A2" else NOT_MET
    return pd.Series({
        "eGFR1": _text(egfr1), "Byouki1": _stage(egfr1), "BSA": _text(bsa, 2),
        "eGFR2": _text(egfr2), "eGFRNet2": _text(bsa / 1.73 * egfr2), "Byouki2": _stage(egfr2),
        "eGFR3": _text(egfr3), "eGFRNet3": _text(bsa / 1.73 * egfr3), "Byouki3": _stage(egfr3),
        "eGFR4": _text(egfr4), "GCategory2": _g(egfr2), "GCategory3": _g(egfr3), "GCategory4": _g(egfr4),
        "eGFRNet4": _text(bsa / 1.73 * egfr4), "eGFR5": _text(egfr5), "eGFRNet5": _text(bsa / 1.73 * egfr5),
        "GCategory5": _g(egfr5), "ACategory": a, "CGA": cga,
        "CGARisk": RISK_OF[HEAT_MAP[cga]] if cga else "", "Referral": referral,
        "error": "" if ok or sex in ("", "0") else f"性別「{sex}」を読めません", "warning": ""})


def peer_apply(df):
    return df.apply(peer_row, axis=1)


# ---------------------------------------------------------------------------------------------

def rss_kb(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak():
    """Makes the peak resident size start again from the current one (Linux 4.0 and later)."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def timed(runs, job):
    """(wall seconds, CPU seconds of all threads, result) of the quickest of `runs` runs: on a
    shared machine the quickest run is the one other work held up least."""
    best, result = None, None
    for _ in range(runs):
        result = None
        gc.collect()
        start, cpu = time.perf_counter(), time.process_time()
        result = job()
        run = (time.perf_counter() - start, time.process_time() - cpu)
        best = run if best is None or run[0] < best[0] else best
    return best[0], best[1], result


def differing(result, reference, columns):
    counts = {}
    for name in columns:
        count = int((result[name].to_numpy() != reference[name].to_numpy()).sum())
        if count:
            counts[name] = count
    return counts


def describe(counts):
    if not counts:
        return "0 cells"
    total = sum(counts.values())
    return f"{total} cells (" + ", ".join(f"{k} {v}" for k, v in counts.items()) + ")"


def result_size(frame):
    """Bytes of a result: its arrays, and each distinct object once (equal texts share one)."""
    size = sum(frame[name].to_numpy().nbytes if frame[name].dtype == object else frame[name].memory_usage(index=False)
               for name in frame.columns)
    seen = {}
    for name in frame.columns:
        if frame[name].dtype == object:
            for cell in frame[name].to_numpy():
                seen.setdefault(id(cell), sys.getsizeof(cell))
    return size + sum(seen.values())


def memory_child(rows):
    """In a fresh process: the table read, then the peak resident size while assess runs above
    the size before it, and the size of its result (MB), as one line."""
    csv_bytes = subprocess.run([str(REPO / "bench" / "patients_table.sh"), str(rows)], check=True,
                               capture_output=True).stdout
    table = pd.read_csv(io.BytesIO(csv_bytes), dtype=str, keep_default_na=False)
    del csv_bytes
    gc.collect()
    if not reset_peak():
        print("nan nan nan")
        return
    start = rss_kb("VmRSS")
    result = tovalix.assess(table)
    peak = rss_kb("VmHWM")
    print(table.memory_usage(deep=True).sum() / 2**20, result_size(result) / 2**20, (peak - start) / 1024)


def memory_of_assess(rows):
    """(input MB, result MB, peak MB above the start while assess runs), measured in a child."""
    done = subprocess.run([sys.executable, __file__, "--memory-child", str(rows)], check=True,
                          capture_output=True, text=True)
    values = [float(v) for v in done.stdout.split()]
    return None if any(math.isnan(v) for v in values) else values


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--apply-rows", type=int, default=20_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--apply-runs", type=int, default=2)
    parser.add_argument("--memory-child", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.memory_child:
        memory_child(args.memory_child)
        return

    commit = subprocess.run(["git", "-C", str(REPO), "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip() or "?"
    print(f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, commit {commit}, "
          f"{platform.node()}, {os.cpu_count()} cores, Python {platform.python_version()}, "
          f"numpy {np.__version__}, pandas {pd.__version__}")
    csv_bytes = subprocess.run([str(REPO / "bench" / "patients_table.sh"), str(args.rows)], check=True,
                               capture_output=True).stdout
    texts = pd.read_csv(io.BytesIO(csv_bytes), dtype=str, keep_default_na=False)
    numbers = pd.read_csv(io.BytesIO(csv_bytes))
    print(f"table: {len(texts):,} rows; text columns {texts.memory_usage(deep=True).sum() / 2**20:.0f} MB, "
          f"numeric columns {numbers.memory_usage(deep=True).sum() / 2**20:.0f} MB "
          f"({', '.join(f'{c} {t}' for c, t in numbers.dtypes.items())})")

    reference = None
    build = Path(os.environ.get("TOVALIX_BUILD_DIR", REPO / "build"))
    program = build / "batch" / "tovalix-batch"
    if program.exists():
        done = subprocess.run([str(program), "--decimal-separator", ".", "-"], input=csv_bytes, check=True,
                              capture_output=True)
        reference = pd.read_csv(io.BytesIO(done.stdout), dtype=str, keep_default_na=False)[ADDED]

    scale = len(texts) / min(args.apply_rows, len(texts))
    rows = {}
    for label, table, from_text in (("text columns", texts, True), ("numeric columns", numbers, False)):
        t_assess, c_assess, ours = timed(args.runs, lambda: tovalix.assess(table))
        t_vector, c_vector, vector = timed(args.runs, lambda: peer_vectorised(table, from_text))
        head = table.head(args.apply_rows)
        t_apply_part, c_apply_part, applied = timed(args.apply_runs, lambda: peer_apply(head))
        t_apply, c_apply = t_apply_part * scale, c_apply_part * scale
        rows[label] = (t_assess, t_vector, t_apply, c_assess, c_vector, c_apply)
        print(f"\n{label} (wall time of the quickest run, and its CPU time over all threads; load average "
              f"{os.getloadavg()[0]:.1f}):")
        print(f"  tovalix.assess         {t_assess:8.2f} s (CPU {c_assess:6.2f} s)")
        print(f"  pandas/numpy vectorised{t_vector:8.2f} s (CPU {c_vector:6.2f} s)   {t_vector / t_assess:5.1f}x "
              f"assess's time; differs from tovalix in {describe(differing(vector, ours, COMPARED))}")
        print(f"  DataFrame.apply(axis=1){t_apply:8.2f} s (CPU {c_apply:6.2f} s)   {t_apply / t_assess:5.0f}x "
              f"assess's time, {c_apply / c_assess:.0f}x its CPU time "
              f"(timed on {len(head):,} rows, scaled {scale:g}x); differs from tovalix in "
              f"{describe(differing(applied, ours.head(len(head)), COMPARED))}")
        if reference is not None and from_text:
            print(f"  tovalix.assess differs from tovalix-batch in "
                  f"{describe(differing(ours, reference, ADDED))}")
        if not from_text:
            print(f"  tovalix.assess on numbers differs from it on texts in "
                  f"{describe(differing(ours, text_result, COMPARED))} "
                  f"(warning: {describe(differing(ours, text_result, ['warning']))}; a warning that quotes "
                  f"a cell quotes the number's text, 0.90 as \"0.9\")")
        else:
            text_result = ours
        del ours, vector, applied

    print("\nmemory of tovalix.assess on text columns (peak resident size above the start):")
    for part in (len(texts) // 4, len(texts)):
        memory = memory_of_assess(part)
        if memory is None:
            print("  not measurable here (/proc/self/clear_refs)")
            break
        given, result, peak = memory
        print(f"  {part:>10,} rows: input {given:6.0f} MB, result {result:6.0f} MB, "
              f"peak {peak:6.0f} MB above the start, so {peak - result:5.0f} MB beside the result")

    print("\ntargets: assess no slower than the vectorised job, at least 100x faster than apply:")
    for label, (t_assess, t_vector, t_apply, c_assess, c_vector, c_apply) in rows.items():
        print(f"  {label}: {'met' if t_assess <= t_vector else 'NOT met'} ({t_vector / t_assess:.1f}x; CPU "
              f"{c_vector / c_assess:.1f}x), {'met' if t_apply >= 100 * t_assess else 'NOT met'} "
              f"({t_apply / t_assess:.0f}x; CPU {c_apply / c_assess:.0f}x)")


if __name__ == "__main__":
    main()
