"""tovalix.assess and tovalix.assess_values on a running PostgreSQL server against tovalix-batch:
every cell of the texts table, of the same rows as typed columns (integer, numeric, double
precision, real, text, varchar, char), with the decimal comma, in parallel workers, in a database
of another encoding; the plan's shape; the SQL errors of wrong calls.
  postgres_compare.py PSQL SOCKET_DIR USER TOVALIX_BATCH REPOSITORY WORK_DIR
"""
import csv
import io
import json
import math
import os
import random
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sql_cases  # noqa: E402
from sql_cases import INPUTS  # noqa: E402

PSQL, HOST, USER, BATCH, REPO, WORK = sys.argv[1:7]
ROWS = int(os.environ.get("TOVALIX_SQL_TEST_ROWS", "30000"))
failures = []


def psql(sql, database="tovalix", check=True, flags=()):
    done = subprocess.run([PSQL, "-X", "-q", "-v", "ON_ERROR_STOP=1", *flags, "-h", HOST, "-U", USER, "-d", database],
                          input=sql.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and done.returncode != 0:
        raise SystemExit(f"psql failed:\n{done.stderr.decode()}\n--- for:\n{sql[:2000]}")
    return done


def query_cells(select, database="tovalix", setup=""):
    """{n: [cells]} of a query whose first column is n, NULL as None."""
    out = psql(f"{setup}\nCOPY ({select}) TO STDOUT WITH (FORMAT csv, NULL '\\N');", database).stdout.decode()
    cells = {}
    for record in csv.reader(io.StringIO(out)):
        cells[record[0]] = [None if cell == "\\N" else cell for cell in record[1:]]
    return cells


def check(name, added, expected, actual):
    problems, count = sql_cases.compare(name, added, expected, actual)
    cells = len(expected) * len(added)
    print(f"{name}: {len(expected)} rows, {cells} cells, {count} different")
    failures.extend(problems)


def named_call(function, table="s", names=INPUTS, extra=""):
    arguments = ", ".join(f"{name} => {table}.{name}" for name in names)
    return f"tovalix.{function}({arguments}{extra})"


def load(table, rows, columns_sql):
    path = os.path.join(WORK, f"{table}.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(sql_cases.csv_text(rows, ["n", *INPUTS]))
    psql(f"CREATE TABLE {table} (n integer, {columns_sql});\n"
         f"\\copy {table} FROM '{path}' WITH (FORMAT csv, HEADER true)\nANALYZE {table};")


def typed_rows(table, kinds):
    """The rows of a typed table as the texts its values stand for."""
    out = psql(f"COPY (SELECT n, {', '.join(INPUTS)} FROM {table} ORDER BY n) TO STDOUT WITH (FORMAT csv, NULL '\\N');")
    rows = []
    for record in csv.reader(io.StringIO(out.stdout.decode())):
        row = {"n": record[0]}
        for name, cell in zip(INPUTS, record[1:]):
            row[name] = None if cell == "\\N" else cell
        rows.append(row)
    return rows


def typed_cells(rows, kinds, separator="."):
    return [{"n": row["n"], **{name: sql_cases.typed_cell(kinds[name], row[name], separator) for name in INPUTS}}
            for row in rows]


os.makedirs(WORK, exist_ok=True)
psql("CREATE DATABASE tovalix;", database="postgres")
psql("CREATE EXTENSION tovalix;")
texts = sql_cases.all_rows(REPO, ROWS)
added, expected = sql_cases.run_batch(BATCH, texts)

# The row types are the columns tovalix-batch adds to a table of patients, in order.
fields = psql("COPY (SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute "
              "WHERE attrelid = 'tovalix.result'::regclass AND attnum > 0) TO STDOUT;").stdout.decode().strip()
if fields.split(",") != added:
    failures.append(f"tovalix.result's fields {fields} are not tovalix-batch's columns {added}")

# The texts table, through every way of calling.
load("s", texts, ", ".join(f"{name} text" for name in INPUTS))
check("texts, LATERAL", added, expected,
      query_cells(f"SELECT s.n, r.* FROM s CROSS JOIN LATERAL {named_call('assess')} r ORDER BY s.n"))
check("texts, (assess(...)).*", added, expected,
      query_cells(f"SELECT s.n, ({named_call('assess')}).* FROM s ORDER BY s.n"))
# Every equation of the catalogue, as tovalix-batch --equations all gives them.
ALL_EQUATIONS = ", equations => 'all'"
equations_added, equations_expected = sql_cases.run_batch(BATCH, texts, equations=True)
check("texts, equations => 'all'", equations_added, equations_expected,
      query_cells(f"SELECT s.n, r.* FROM s CROSS JOIN LATERAL {named_call('assess', extra=ALL_EQUATIONS)} r ORDER BY s.n"))
positional = ", ".join(f"s.{name}" for name in INPUTS)
check("texts, positional arguments", added, expected,
      query_cells(f"SELECT s.n, (tovalix.assess({positional})).* FROM s ORDER BY s.n"))

# Forced into parallel workers: each worker's backend has its own row function.
parallel = ("SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;"
            "SET max_parallel_workers_per_gather = 4;")
lateral_select = f"SELECT s.n, r.* FROM s CROSS JOIN LATERAL (SELECT ({named_call('assess')}).*) r"
plan = psql(f"{parallel}\nEXPLAIN (COSTS OFF) {lateral_select};").stdout.decode()
if "Gather" not in plan:
    failures.append(f"the forced parallel plan has no Gather:\n{plan}")
check("texts, parallel workers", added, expected, query_cells(f"{lateral_select} ORDER BY s.n", setup=parallel))

# assess_values: the numbers behind the Number columns' texts, the other columns as texts.
number_columns = set(psql("COPY (SELECT attname FROM pg_attribute WHERE attrelid = 'tovalix.result_values'::regclass "
                          "AND atttypid = 'float8'::regtype) TO STDOUT;").stdout.decode().split())
values = query_cells(f"SELECT s.n, ({named_call('assess_values')}).* FROM s ORDER BY s.n",
                     setup="SET extra_float_digits = 3;")
mismatched = 0
for n, cells in expected.items():
    for column, want, have in zip(added, cells, values[n]):
        if column in number_columns:
            decimals = 2 if column == "BSA" else 1
            ok = (have is None) == (want == "") and (have is None or abs(float(have) - float(want)) <= 0.5 * 10 ** -decimals + 1e-9)
        else:
            ok = (have is None and want == "") or have == want
        if not ok:
            mismatched += 1
            if mismatched <= 10:
                failures.append(f"assess_values: row {n} {column}: text {want!r}, value {have!r}")
print(f"assess_values: {len(expected)} rows, {mismatched} cells not the texts' values")
# Both functions in one query, with the same arguments in the same row: each gets its own row.
both = query_cells(f"SELECT s.n, ({named_call('assess')}).\"eGFR3\", ({named_call('assess_values')}).\"eGFR3\", "
                   f"({named_call('assess')}).\"GCategory3\" FROM s ORDER BY s.n", setup="SET extra_float_digits = 3;")
column = added.index("eGFR3")
for n, (text, value, category) in both.items():
    if text != (expected[n][column] or None) or (value is None) != (text is None) or \
            category != (expected[n][added.index("GCategory3")] or None):
        failures.append(f"assess and assess_values in one query: row {n}: {text!r}, {value!r}, {category!r}")
        break
if number_columns != {"eGFR1", "BSA", "eGFR2", "eGFRNet2", "eGFR3", "eGFRNet3", "eGFR4", "eGFRNet4", "eGFR5",
                      "eGFRNet5"} | set(sql_cases.equation_columns(BATCH)):
    failures.append(f"assess_values: double precision fields {sorted(number_columns)}")

# The same rows as typed columns: each value stands for its own text (sql_cases.typed_cell), and
# tovalix-batch given those texts gives the same cells.
psql("""
CREATE SCHEMA t;
CREATE FUNCTION t.as_int2(v text) RETURNS smallint LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN v::smallint; EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE FUNCTION t.as_int4(v text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN v::integer; EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE FUNCTION t.as_int8(v text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN v::bigint; EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE FUNCTION t.as_float4(v text) RETURNS real LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN v::real; EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE FUNCTION t.as_float8(v text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN v::double precision; EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE FUNCTION t.as_numeric(v text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN v::numeric; EXCEPTION WHEN others THEN RETURN NULL; END $$;
""")
typed_tables = {
    "typed_a": {"age": "int4", "sex": "text", "height": "float8", "weight": "float4", "cr": "numeric",
                "cysc": "numeric", "uacr": "float8", "upcr": "numeric", "cause": "varchar",
                "dipstick": "bpchar", "hematuria": "text"},
    "typed_b": {"age": "int2", "sex": "varchar", "height": "numeric", "weight": "float8", "cr": "float8",
                "cysc": "float4", "uacr": "int8", "upcr": "float4", "cause": "text", "dipstick": "text",
                "hematuria": "varchar"},
    "typed_c": {"age": "numeric", "sex": "text", "height": "int4", "weight": "numeric", "cr": "float4",
                "cysc": "float8", "uacr": "numeric", "upcr": "float8", "cause": "text", "dipstick": "text",
                "hematuria": "text"},
}
sql_types = {"int2": "smallint", "int4": "integer", "int8": "bigint", "float4": "real",
             "float8": "double precision", "numeric": "numeric", "text": "text", "varchar": "varchar(100)",
             "bpchar": "char(6)"}
for table, kinds in typed_tables.items():
    columns = []
    for name in INPUTS:
        kind = kinds[name]
        columns.append(f"t.as_{kind}(s.{name}) AS {name}" if kind.startswith(("int", "float", "numeric"))
                       else f"left(s.{name}, 100)::{sql_types[kind]} AS {name}")
    psql(f"CREATE TABLE {table} AS SELECT s.n, {', '.join(columns)} FROM s; ANALYZE {table};")
    rows = typed_rows(table, kinds)
    typed_added, typed_expected = sql_cases.run_batch(BATCH, typed_cells(rows, kinds))
    check(f"{table}, LATERAL", typed_added, typed_expected,
          query_cells(f"SELECT s.n, r.* FROM {table} s CROSS JOIN LATERAL {named_call('assess')} r ORDER BY s.n"))
    if table == "typed_a":
        check(f"{table}, (assess(...)).*", typed_added, typed_expected,
              query_cells(f"SELECT s.n, ({named_call('assess')}).* FROM {table} s ORDER BY s.n"))
        comma_added, comma_expected = sql_cases.run_batch(BATCH, typed_cells(rows, kinds, ","), ",")
        check(f"{table}, decimal comma", comma_added, comma_expected,
              query_cells(f"SELECT s.n, r.* FROM {table} s CROSS JOIN LATERAL "
                          f"{named_call('assess', extra=', decimal_separator => chr(44)')} r ORDER BY s.n"))

# A double's and a real's texts are NumberCellText's: values of every magnitude given as the age,
# whose note quotes the cell as it was read.
pick = random.Random(11)
numbers = []
for i in range(4000):
    single = i % 2 == 1
    if single:
        value = struct.unpack("f", struct.pack("I", pick.getrandbits(32)))[0]
    else:
        value = struct.unpack("d", struct.pack("Q", pick.getrandbits(64)))[0]
    if math.isfinite(value):
        numbers.append((single, value))
numbers += [(False, 0.1 + 0.2), (False, 1e16), (False, 9999999999999998.0), (True, sql_cases.float32(1e16)), (True, sql_cases.float32(1.2)), (False, -0.0)]
age_rows = [{"n": str(i + 1), **{name: "" for name in INPUTS}, "sex": "F", "age": sql_cases.number_cell(v, single)}
            for i, (single, v) in enumerate(numbers)]
age_added, age_expected = sql_cases.run_batch(BATCH, age_rows)
psql("CREATE TABLE ages (n integer, value double precision, single boolean);\nINSERT INTO ages VALUES " +
     ",\n".join(f"({i + 1}, '{v!r}', {'true' if single else 'false'})" for i, (single, v) in enumerate(numbers)) + ";")
ages = query_cells("SELECT v.n, r.* FROM ages v CROSS JOIN LATERAL tovalix.assess(age => v.value::real, sex => 'F') r "
                   "WHERE v.single ORDER BY v.n")
ages.update(query_cells("SELECT v.n, r.* FROM ages v CROSS JOIN LATERAL tovalix.assess(age => v.value, sex => 'F') r "
                        "WHERE NOT v.single ORDER BY v.n"))
check("reals and doubles as ages", age_added, age_expected, ages)

# Texts with the decimal comma: the separator applies to the texts and to the results.
commas = sql_cases.comma_rows(texts)
comma_added, comma_expected = sql_cases.run_batch(BATCH, commas, ",")
load("s_comma", commas, ", ".join(f"{name} text" for name in INPUTS))
check("texts, decimal comma", comma_added, comma_expected,
      query_cells(f"SELECT s.n, r.* FROM s_comma s CROSS JOIN LATERAL "
                  f"{named_call('assess', extra=', decimal_separator => $$,$$')} r ORDER BY s.n"))

# The OMOP query of docs/sql.md, as written there, over a measurement and a person table made
# from the texts table's rows with a whole age, a sex of M or F and a creatinine that is a number.
with open(os.path.join(REPO, "docs", "sql.md"), encoding="utf-8") as f:
    docs = f.read()
omop_query = re.search(r"\n    (CREATE TABLE egfr AS\n.*?;)\n", docs, re.S).group(1).replace("\n    ", "\n")
psql("""
CREATE TABLE person (person_id integer, gender_concept_id integer, year_of_birth integer, month_of_birth integer,
                     day_of_birth integer);
CREATE TABLE measurement (measurement_id integer, person_id integer, measurement_concept_id integer,
                          measurement_date date, value_as_number numeric, unit_concept_id integer);
INSERT INTO person SELECT n, CASE WHEN lower(sex) IN ('m', '1', 'male') THEN 8507 ELSE 8532 END, 2020 - age::integer,
                          CASE WHEN n % 3 = 0 THEN NULL ELSE 1 END, 1
    FROM s WHERE age ~ '^[0-9]{1,3}$' AND lower(sex) IN ('m', '1', 'male', 'f', '2', 'female') AND t.as_numeric(cr) IS NOT NULL;
INSERT INTO measurement SELECT n, n, CASE WHEN n % 17 = 0 THEN 3020564 ELSE 3016723 END, date '2020-06-01',
                               t.as_numeric(s.cr), CASE WHEN n % 13 = 0 THEN 8749 ELSE 8840 END
    FROM s JOIN person p ON p.person_id = s.n;
""" + omop_query)
omop_rows = []
for record in csv.reader(io.StringIO(psql(
        "COPY (SELECT m.measurement_id, extract(year FROM age(m.measurement_date, "
        "make_date(p.year_of_birth, coalesce(p.month_of_birth, 7), 1)))::integer, "
        "CASE p.gender_concept_id WHEN 8507 THEN 'M' ELSE 'F' END, m.value_as_number FROM measurement m "
        "JOIN person p USING (person_id) WHERE m.measurement_concept_id = 3016723 AND m.unit_concept_id = 8840) "
        "TO STDOUT WITH (FORMAT csv);").stdout.decode())):
    omop_rows.append({**{name: "" for name in INPUTS}, "n": record[0], "age": record[1], "sex": record[2], "cr": record[3]})
omop_added, omop_expected = sql_cases.run_batch(BATCH, omop_rows)
check("the OMOP query of docs/sql.md", omop_added, omop_expected,
      query_cells(f"SELECT measurement_id, {', '.join(chr(34) + name + chr(34) for name in omop_added)} FROM egfr"))

# Other texts are read as texts (an enum, citext-like domains), a boolean as "1" or "0" (a
# haematuria of true is あり);
# types whose text is no cell or depends on the session's settings are refused.
psql("CREATE TYPE sex_code AS ENUM ('M', 'F'); CREATE DOMAIN weight_kg AS numeric CHECK (VALUE > 0);")
odd = psql("COPY (SELECT r.\"eGFR1\", r.\"eGFR3\", r.warning FROM tovalix.assess(75, 'F'::sex_code, cr => 0.9::numeric(4,2), "
           "weight => 50.0::weight_kg, height => 'x'::name, hematuria => true) r) TO STDOUT;").stdout.decode().strip().split("\t")
if odd[:2] != ["42.6", "46.6"] or "身長「x」は数値として読めません" not in odd[2] or "血尿" in odd[2]:
    failures.append(f"other types: {odd!r}")
for argument in ["ARRAY[1,2]", "date '2027-01-04'", "'1'::money", "ROW(1, 2)", "'{}'::jsonb"]:
    done = psql(f"\\set VERBOSITY verbose\nSELECT * FROM tovalix.assess({argument}, 'F');", check=False)
    if done.returncode == 0 or "42804" not in done.stderr.decode() or "give a number or a text" not in done.stderr.decode():
        failures.append(f"argument {argument}: expected SQLSTATE 42804, got {done.stderr.decode()!r}")

# A huge text (kept neither by the backend's row function nor by the call's cache) is a cell
# like another, in each of the calls (assess(...)).* makes.
huge = psql("COPY (SELECT DISTINCT (tovalix.assess(75, 'F', cr => repeat('9', 1000000) || (g % 1)::text)).warning "
            "FROM generate_series(1, 4) g) TO STDOUT;").stdout.decode().strip()
if not (huge.startswith("Cr「999") and huge.endswith("は数値として読めません") and "\n" not in huge):
    failures.append(f"a huge text: {huge[:200]!r}")

# Wrong calls: SQL errors with their SQLSTATE, and the backend goes on.
for call, message in [
    ("tovalix.assess(75, 'F', decimal_separator => ',,')", 'decimal_separator must be one character, not ",,"'),
    ("tovalix.assess(75, 'F', decimal_separator => '')", 'decimal_separator must be one character'),
    ("tovalix.assess(75, 'F', equations => 'CKD-EPI')", '「CKD-EPI」は推算式の名前ではありません'),
    ("tovalix.assess_values(75, 'F', equations => 'adult,,')", '推算式の名前が空です'),
]:
    done = psql(f"\\set VERBOSITY verbose\nSELECT * FROM {call};\nSELECT 'alive';", check=False)
    error = done.stderr.decode()
    if done.returncode == 0 or "22023" not in error or message not in error:
        failures.append(f"{call}: expected SQLSTATE 22023 {message!r}, got {error!r}")
    if b"alive" in done.stdout:
        failures.append(f"{call}: the statement after the error ran (ON_ERROR_STOP)")
alive = psql("COPY (SELECT r.\"eGFR3\" FROM tovalix.assess(75, 'F', cr => 0.9) r) TO STDOUT;").stdout.decode().strip()
if alive != "46.6":
    failures.append(f"after the errors: {alive!r}")
same = psql("COPY (SELECT tovalix.assess(75, 'F', cr => 0.9, equations => '', decimal_separator => NULL) "
            "= tovalix.assess(75, 'F', cr => 0.9)) TO STDOUT;").stdout.decode().strip()
if same != "t":
    failures.append(f"equations => '' and decimal_separator => NULL are the defaults: {same!r}")

# The plan with the server's default settings: on a table above min_parallel_table_scan_size, the
# calls are made in the workers, below the Gather. (The planner prices a function in FROM of a
# LATERAL join without its cost, so that form is left out: docs/sql.md says so.)
psql("""CREATE TABLE labs AS SELECT g AS person_id, 18 + g % 80 AS age, CASE WHEN g % 2 = 0 THEN 'M' ELSE 'F' END AS sex,
        round((0.5 + (g % 300) / 100.0)::numeric, 2) AS cr FROM generate_series(1, 300000) g;
        ANALYZE labs;""")


def function_below_gather(select):
    plan = json.loads(psql(f"EXPLAIN (VERBOSE, FORMAT JSON) {select};", flags=["-At"]).stdout.decode())[0]["Plan"]

    def nodes(node, below_gather):
        yield node, below_gather
        for child in node.get("Plans", []):
            yield from nodes(child, below_gather or node["Node Type"] == "Gather")

    found = list(nodes(plan, False))
    gathers = [node for node, _ in found if node["Node Type"] == "Gather"]
    calls_below = [node for node, below in found if below and "assess(" in json.dumps(node.get("Output", [])) + node.get("Function Call", "")]
    return bool(gathers) and bool(calls_below), plan


for select in [
    "SELECT l.*, r.* FROM labs l CROSS JOIN LATERAL (SELECT (tovalix.assess(age => l.age, sex => l.sex, cr => l.cr)).*) r",
    "SELECT l.person_id, (tovalix.assess(age => l.age, sex => l.sex, cr => l.cr)).* FROM labs l",
]:
    ok, plan = function_below_gather(select)
    if not ok:
        failures.append(f"no parallel plan with the calls below the Gather for {select}:\n{json.dumps(plan, indent=1)[:3000]}")
print("plans: the calls are made below the Gather")

# A database of another encoding: the same cells, converted (the client reads UTF-8 either way).
psql("CREATE DATABASE tovalix_euc ENCODING 'EUC_JP' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0;", database="postgres")
psql("CREATE EXTENSION tovalix;", database="tovalix_euc")
euc_rows = [row for row in texts if int(row["n"]) <= 60]
# (PostgreSQL's EUC_JP has no U+2212, the minus sign one dipstick spelling has.)
euc_rows = [row for row in euc_rows if "\\" not in row["sex"] and len(row["cr"]) < 100 and
            not any("\u2212" in row[name] for name in INPUTS)]
values_sql = ",\n".join("(" + ", ".join([row["n"]] + ["'" + row[name].replace("'", "''") + "'" for name in INPUTS]) + ")"
                        for row in euc_rows)
euc = query_cells(f"SELECT s.n, r.* FROM (VALUES {values_sql}) AS s(n, {', '.join(INPUTS)}) "
                  f"CROSS JOIN LATERAL {named_call('assess', names=INPUTS)} r ORDER BY s.n", database="tovalix_euc",
                  setup="SET client_encoding = 'UTF8';")
euc = {str(n): cells for n, cells in euc.items()}
check("EUC_JP database", added, {row["n"]: expected[row["n"]] for row in euc_rows}, euc)

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("postgres: all cells as tovalix-batch's")
