#!/usr/bin/env python3
# The grid of the host's SQL: every form of value the dialect names (each function with its
# arguments, each kind of literal, a column, a subquery, CASE in both forms, EXISTS, a value in
# parentheses, a signed value, a value with COLLATE, a test written after its value) in every
# place a value stands (each side of each operator, after each sign, BETWEEN's bounds, IN's
# left side and list, LIKE's sides, before each test after a value, a CASE's operand, WHENs and
# arms, a function's argument, ORDER BY and GROUP BY terms), in each clause (select list, WHERE,
# JOIN ON, HAVING, ORDER BY, GROUP BY, UPDATE SET, INSERT VALUES, DELETE WHERE).
#
# The whole cross product is some fifty thousand statements; the grid is a covering design of
# it instead: every form meets every place (in a clause that turns with the pair), every place
# stands in every clause, and every form in every clause, so each pair of the three is met at
# least once. Nothing is drawn at random: the grid is the same on every run.
#
# Each cell is written twice where the host's rules and SQLite's agree (numbers meet numbers,
# texts meet texts): in the host's dialect, and in SQLite's over a mirror of the demo's rows
# (grid.txt beside it holds both, for tests/hostdb/sql_grid_test.cpp); the differential corpus
# takes the host's spelling of every cell (generate.py). A developer's tool, Python 3, the
# standard library only:
#
#   python3 tests/differential/grid.py > tests/differential/grid.txt
#   python3 tests/differential/grid.py --check BUILD_DIR [--jobs N]
#
# --check runs every cell through BUILD_DIR's ryx-host and through SQLite, and lists the cells
# that the host refuses, ends, stops for time, or answers otherwise than SQLite, by cause.

import sys

# ---------------------------------------------------------------------------------------------
# Forms of value: (name, host spelling, SQLite spelling or None, type, flags).
# Types: "n" number, "t" text, "d" date or time; flags: "c" reads a field of the row (so no
# INSERT ... VALUES), "a" an aggregate (only where rows are grouped).


class Form:
    def __init__(self, name, host, sqlite, kind, flags=""):
        self.name, self.host, self.sqlite, self.kind = name, host, sqlite, kind
        self.columns = "c" in flags
        self.aggregate = "a" in flags
        self.postfix = "p" in flags
        self.nullable = "z" in flags


FORMS = [
    # Literals.
    Form("integer", "3", "3", "n"),
    Form("decimal", "2.5", "2.5", "n"),
    Form("exponent", "1E2", "1E2", "n"),
    Form("null", "NULL", "NULL", "n"),
    Form("text", "'Boston'", "'Boston'", "t"),
    Form("digits-text", "'75'", "'75'", "t"),
    Form("date", "DATE '2024-01-10'", None, "d"),
    Form("time", "TIME '12:30:00'", None, "d"),
    Form("timestamp", "TIMESTAMP '2024-03-10 08:00:00'", None, "d"),
    # Columns, signs, parentheses.
    Form("number-field", "Credit", "Credit", "n", "c"),
    Form("text-field", "Name", "Name", "t", "c"),
    Form("qualified-field", "Contacts.City", "Contacts.City", "t", "c"),
    Form("minus", "-Credit", "-Credit", "n", "c"),
    Form("plus", "+Credit", "+Credit", "n", "c"),
    Form("minus-literal", "-4", "-4", "n"),
    Form("parenthesised", "(Credit + 1)", "(Credit + 1)", "n", "c"),
    Form("parenthesised-bare", "(Name)", "(Name)", "t", "c"),
    Form("parenthesised-truth", "(Credit > 100)", "(Credit > 100)", "n", "c"),
    # Subqueries and EXISTS.
    Form("subquery", "(SELECT MAX(Amount) FROM Invoices)", "(SELECT MAX(Amount) FROM Invoices)", "n"),
    Form("subquery-text", "(SELECT MIN(Number) FROM Invoices)", "(SELECT MIN(Number) FROM Invoices)", "t"),
    Form("correlated", "(SELECT COUNT(*) FROM Invoices WHERE Amount > Credit)",
         "(SELECT COUNT(*) FROM Invoices WHERE Amount > Credit)", "n", "c"),
    Form("exists", "EXISTS (SELECT 1 FROM Invoices WHERE Paid IS NULL)", "EXISTS (SELECT 1 FROM Invoices WHERE Paid IS NULL)", "n"),
    # CASE in both forms.
    Form("searched-case", "CASE WHEN Credit > 100 THEN 1 ELSE 2 END", "CASE WHEN Credit > 100 THEN 1 ELSE 2 END", "n", "c"),
    Form("simple-case", "CASE City WHEN 'Boston' THEN 10 ELSE 20 END", "CASE City WHEN 'Boston' THEN 10 ELSE 20 END", "n", "c"),
    Form("searched-case-text", "CASE WHEN Credit > 100 THEN City ELSE Name END",
         "CASE WHEN Credit > 100 THEN City ELSE Name END", "t", "c"),
    Form("simple-case-text", "CASE City WHEN 'Boston' THEN 'b' ELSE City END", "CASE City WHEN 'Boston' THEN 'b' ELSE City END",
         "t", "c"),
    # COLLATE, and tests written after their value.
    Form("collated-number", "Credit COLLATE NOCASE", "Credit COLLATE NOCASE", "n", "c"),
    Form("collated-text", "Name COLLATE NOCASE", "Name COLLATE NOCASE", "t", "c"),
    Form("collated-twice", "City COLLATE BINARY COLLATE NOCASE", "City COLLATE BINARY COLLATE NOCASE", "t", "c"),
    Form("collated-literal", "1 COLLATE NOCASE", "1 COLLATE NOCASE", "n"),
    Form("isnull", "City ISNULL", "City ISNULL", "n", "cp"),
    Form("notnull", "Credit NOTNULL", "Credit NOTNULL", "n", "cp"),
    Form("not-null", "Credit NOT NULL", "Credit NOT NULL", "n", "cp"),
    # Functions of texts.
    Form("left", "LEFT(Name, 3)", "substr(Name, 1, 3)", "t", "c"),
    Form("right", "RIGHT(Name, 2)", "substr(Name, -2)", "t", "c"),
    Form("right-digits", "RIGHT('12', 1)", "substr('12', -1)", "t"),
    Form("upper", "UPPER(City)", "upper(City)", "t", "c"),
    Form("lower", "LOWER(Name)", "lower(Name)", "t", "c"),
    Form("trim", "TRIM(' x ')", "trim(' x ')", "t"),
    Form("ltrim", "LTRIM(City)", "ltrim(City)", "t", "c"),
    Form("rtrim", "RTRIM(Name)", "rtrim(Name)", "t", "c"),
    Form("substring", "SUBSTRING(Name, 2, 3)", "substr(Name, 2, 3)", "t", "c"),
    Form("substr", "SUBSTR(City, 2)", "substr(City, 2)", "t", "c"),
    Form("replace", "REPLACE(City, 'o', '0')", "replace(City, 'o', '0')", "t", "c"),
    Form("joined", "City + '!'", "City || '!'", "t", "c"),
    Form("chr", "CHR(66)", "char(66)", "t"),
    Form("space", "SPACE(2)", "'  '", "t"),
    Form("strval", "STRVAL(Credit)", None, "t", "c"),
    Form("dayname", "DAYNAME(DATE '2024-01-10')", "'Wednesday'", "t"),
    Form("monthname", "MONTHNAME(DATE '2024-01-10')", "'January'", "t"),
    Form("coalesce-text", "COALESCE(City, 'none')", "coalesce(City, 'none')", "t", "c"),
    Form("nullif-text", "NULLIF(City, 'Boston')", "nullif(City, 'Boston')", "t", "cz"),
    Form("cast-varchar", "CAST(Credit AS VARCHAR)", None, "t", "c"),
    Form("username", "USERNAME", None, "t"),
    # Functions of numbers.
    Form("length", "LENGTH(Name)", "length(Name)", "n", "c"),
    Form("abs", "ABS(Credit - 100)", "abs(Credit - 100)", "n", "c"),
    Form("round", "ROUND(Credit)", "round(Credit)", "n", "c"),
    Form("round-places", "ROUND(Credit, 1)", "round(Credit, 1)", "n", "c"),
    Form("ceil", "CEIL(Credit / 7)", "ceil(Credit / 7.0)", "n", "c"),
    Form("ceiling", "CEILING(2.5)", "(3 + 0)", "n"),
    Form("floor", "FLOOR(Credit / 7)", "floor(Credit / 7.0)", "n", "c"),
    Form("int", "INT(-2.5)", "(-2 + 0)", "n"),
    Form("trunc", "TRUNC(Credit / 7)", "trunc(Credit / 7.0)", "n", "c"),
    Form("mod", "MOD(LENGTH(Name), 3)", "(length(Name) % 3)", "n", "c"),
    Form("sign", "SIGN(Credit - 100)", "sign(Credit - 100)", "n", "c"),
    Form("sqrt", "SQRT(16)", "(4 + 0)", "n"),
    Form("exp", "EXP(0)", "(1 + 0)", "n"),
    Form("ln", "LN(1)", "(0 + 0)", "n"),
    Form("log", "LOG(1000)", "(3 + 0)", "n"),
    Form("power", "POWER(2, 3)", "(8 + 0)", "n"),
    Form("pow", "POW(Credit, 1)", "Credit", "n", "c"),
    Form("pi", "ROUND(PI(), 2)", "3.14", "n"),
    Form("degrees", "DEG(0)", "(0 + 0)", "n"),
    Form("radians", "RADIANS(0)", "(0 + 0)", "n"),
    Form("numval", "NUMVAL('42')", "(42 + 0)", "n"),
    Form("max-of-two", "MAX(Credit, 100)", "max(Credit, 100)", "n", "c"),
    Form("min-of-two", "MIN(Credit, 100)", "min(Credit, 100)", "n", "c"),
    Form("coalesce", "COALESCE(Credit, 0)", "coalesce(Credit, 0)", "n", "c"),
    Form("nullif", "NULLIF(Credit, 0)", "nullif(Credit, 0)", "n", "c"),
    Form("cast-numeric", "CAST('12' AS NUMERIC)", "CAST('12' AS NUMERIC)", "n"),
    # Functions of dates and times.
    Form("year", "YEAR(DATE '2024-01-10')", "(2024 + 0)", "n"),
    Form("month", "MONTH(DATE '2024-01-10')", "(1 + 0)", "n"),
    Form("day", "DAY(DATE '2024-01-10')", "(10 + 0)", "n"),
    Form("hour", "HOUR(TIME '12:30:00')", "(12 + 0)", "n"),
    Form("minute", "MINUTE(TIME '12:30:00')", "(30 + 0)", "n"),
    Form("second", "SECOND(TIME '12:30:05')", "(5 + 0)", "n"),
    Form("dayofweek", "DAYOFWEEK(DATE '2024-01-10')", "(4 + 0)", "n"),
    Form("dateval", "DATEVAL('2024-01-10')", None, "d"),
    Form("timestampval", "TIMESTAMPVAL('2024-01-10 10:00:00')", None, "d"),
    Form("current-date", "CURRENT_DATE", None, "d"),
    # Aggregates.
    Form("count-star", "COUNT(*)", "COUNT(*)", "n", "a"),
    Form("sum", "SUM(Credit)", "SUM(Credit)", "n", "ac"),
    Form("avg", "AVG(Credit)", "AVG(Credit)", "n", "ac"),
    Form("max", "MAX(Credit)", "MAX(Credit)", "n", "ac"),
    Form("min-text", "MIN(Name)", "MIN(Name)", "t", "ac"),
    Form("count-distinct", "COUNT(DISTINCT City)", "COUNT(DISTINCT City)", "n", "ac"),
    Form("min-collated", "MIN(Name COLLATE NOCASE)", "MIN(Name COLLATE NOCASE)", "t", "ac"),
]

# ---------------------------------------------------------------------------------------------
# Places a value stands in: (name, result type, {form type: (host template, SQLite template)}).
# A form type missing from a place takes the number's host spelling with no SQLite one; a
# template of None in SQLite marks a place where the host's rules and SQLite's differ. Flags:
# "c" the place reads a field of the row itself.


class Place:
    def __init__(self, name, result, spellings, flags=""):
        self.name, self.result, self.spellings = name, result, spellings
        self.columns = "c" in flags

    def spell(self, form):
        host, sqlite = self.spellings.get(form.kind, (self.spellings["n"][0], None))
        if "t" not in self.spellings and form.kind == "t":
            sqlite = None
        before = host.split("{v}")[0].rstrip()
        if form.postfix and before and before[-1] in "+-*/^=<>":
            sqlite = None  # the operator before the value is tested, where a number meets a text
        if form.nullable and "+" in host:
            sqlite = None
        if form.kind == "d" or form.sqlite is None or sqlite is None:
            return host.replace("{v}", form.host), None
        return host.replace("{v}", form.host), sqlite.replace("{v}", form.sqlite)

    def result_of(self, form):
        return form.kind if self.result == "=" else self.result


def same(host, sqlite=None):
    return host, sqlite if sqlite is not None else host


PLACES = [
    Place("alone", "=", {"n": same("{v}"), "t": same("{v}"), "d": same("{v}")}),
    # Arithmetic and signs.
    Place("left-of-plus", "=", {"n": same("{v} + 1"), "t": ("{v} + 'x'", "{v} || 'x'")}),
    Place("right-of-plus", "=", {"n": same("1 + {v}"), "t": ("'Mr. ' + {v}", "'Mr. ' || {v}")}),
    Place("left-of-minus", "n", {"n": same("{v} - 1")}),
    Place("right-of-minus", "n", {"n": same("10 - {v}")}),
    Place("left-of-times", "n", {"n": same("{v} * 2")}),
    Place("right-of-times", "n", {"n": same("2 * {v}")}),
    Place("left-of-divide", "n", {"n": ("{v} / 4", "{v} / 4.0")}),
    Place("right-of-divide", "n", {"n": ("100 / {v}", "100.0 / {v}")}),
    Place("left-of-power", "n", {"n": ("{v} ^ 2", None)}),
    Place("right-of-power", "n", {"n": ("1.001 ^ {v}", None)}),
    Place("after-minus-sign", "n", {"n": same("- {v}")}),
    Place("after-plus-sign", "=", {"n": same("+ {v}"), "t": same("+ {v}")}),
    Place("after-operator-and-sign", "n", {"n": same("3 * - {v}")}),
    # Comparisons, each side.
    Place("left-of-equals", "b", {"n": same("{v} = 3"), "t": same("{v} = 'Boston'")}),
    Place("right-of-equals", "b", {"n": same("250.5 = {v}"), "t": same("'dana dale' = {v}")}),
    Place("left-of-not-equal", "b", {"n": same("{v} <> 0"), "t": same("{v} <> 'Boston'")}),
    Place("right-of-bang-equal", "b", {"n": same("0 != {v}"), "t": same("'Bob' != {v}")}),
    Place("left-of-less", "b", {"n": same("{v} < 100"), "t": same("{v} < 'C'")}),
    Place("right-of-less", "b", {"n": same("100 < {v}"), "t": same("'C' < {v}")}),
    Place("left-of-greater", "b", {"n": same("{v} > 0"), "t": same("{v} > 'B'")}),
    Place("right-of-greater", "b", {"n": same("0 > {v}"), "t": same("'B' > {v}")}),
    Place("left-of-at-most", "b", {"n": same("{v} <= 75"), "t": same("{v} <= 'Chicago'")}),
    Place("right-of-at-most", "b", {"n": same("75 <= {v}"), "t": same("'Chicago' <= {v}")}),
    Place("left-of-at-least", "b", {"n": same("{v} >= 2"), "t": same("{v} >= 'b'")}),
    Place("right-of-at-least", "b", {"n": same("2 >= {v}"), "t": same("'b' >= {v}")}),
    Place("both-sides", "b", {"n": same("{v} = {v}"), "t": same("{v} = {v}")}),
    # BETWEEN, IN and LIKE.
    Place("between-value", "b", {"n": same("{v} BETWEEN 0 AND 1000"), "t": same("{v} BETWEEN 'B' AND 'D'")}),
    Place("between-low", "b", {"n": same("Credit BETWEEN {v} AND 2000"), "t": same("Name BETWEEN {v} AND 'z'")}, "c"),
    Place("between-high", "b", {"n": same("Credit BETWEEN 0 AND {v}"), "t": same("Name BETWEEN 'A' AND {v}")}, "c"),
    Place("not-between-value", "b", {"n": same("{v} NOT BETWEEN 1 AND 2"), "t": same("{v} NOT BETWEEN 'a' AND 'c'")}),
    Place("in-left", "b", {"n": same("{v} IN (1, 75, 250.5)"), "t": same("{v} IN ('Boston', 'Ann Archer')")}),
    Place("in-list", "b", {"n": same("Credit IN ({v}, 75)"), "t": same("City IN ({v}, 'Dublin')")}, "c"),
    Place("not-in-left", "b", {"n": same("{v} NOT IN (0, 3)"), "t": same("{v} NOT IN ('Boston')")}),
    Place("in-subquery-left", "b", {"n": same("{v} IN (SELECT Amount FROM Invoices)"),
                                    "t": same("{v} IN (SELECT Number FROM Invoices)")}),
    Place("subquery-select-list", "b", {"n": same("1200 IN (SELECT {v} FROM Invoices)"),
                                        "t": same("'Boston' IN (SELECT {v} FROM Invoices)")}),
    Place("like-left", "b", {"n": ("{v} LIKE '1%'", None), "t": same("{v} LIKE 'B%'")}),
    Place("like-pattern", "b", {"n": ("Name LIKE {v}", None), "t": same("Name LIKE {v}")}, "c"),
    Place("not-like-left", "b", {"n": ("{v} NOT LIKE '%5%'", None), "t": same("{v} NOT LIKE '%o%'")}),
    # Tests written after a value, and what follows them.
    Place("before-isnull", "b", {"n": same("{v} ISNULL"), "t": same("{v} ISNULL")}),
    Place("before-notnull", "b", {"n": same("{v} NOTNULL"), "t": same("{v} NOTNULL")}),
    Place("before-not-null", "b", {"n": same("{v} NOT NULL"), "t": same("{v} NOT NULL")}),
    Place("before-is-null", "b", {"n": same("{v} IS NULL"), "t": same("{v} IS NULL")}),
    Place("before-is-not-null", "b", {"n": same("{v} IS NOT NULL"), "t": same("{v} IS NOT NULL")}),
    Place("before-isnull-plus", "n", {"n": same("{v} ISNULL + 1"), "t": same("{v} ISNULL + 1")}),
    Place("before-notnull-times", "n", {"n": same("{v} NOTNULL * 2"), "t": same("{v} NOTNULL * 2")}),
    # ANY and ALL, written for SQLite by the least and greatest of the values (none are NULL).
    Place("left-of-greater-any", "b", {"n": ("{v} > ANY (SELECT Amount FROM Invoices)", "{v} > (SELECT MIN(Amount) FROM Invoices)"),
                                       "t": ("{v} > ANY (SELECT Number FROM Invoices)", "{v} > (SELECT MIN(Number) FROM Invoices)")}),
    Place("left-of-less-all", "b", {"n": ("{v} < ALL (SELECT Amount FROM Invoices)", "{v} < (SELECT MIN(Amount) FROM Invoices)"),
                                    "t": ("{v} < ALL (SELECT Number FROM Invoices)", "{v} < (SELECT MIN(Number) FROM Invoices)")}),
    Place("left-of-equals-any", "b", {"n": ("{v} = ANY (SELECT Amount FROM Invoices)", "{v} IN (SELECT Amount FROM Invoices)"),
                                      "t": ("{v} = ANY (SELECT Number FROM Invoices)", "{v} IN (SELECT Number FROM Invoices)")}),
    # CASE: its operand, a WHEN, an arm.
    Place("case-operand", "t", {"n": same("CASE {v} WHEN 3 THEN 'a' WHEN 1 THEN 'b' ELSE 'c' END"),
                                "t": same("CASE {v} WHEN 'Boston' THEN 'a' ELSE 'c' END")}),
    Place("case-when-value", "t", {"n": same("CASE 1 WHEN {v} THEN 'a' ELSE 'c' END"),
                                   "t": same("CASE 'Ann' WHEN {v} THEN 'a' ELSE 'c' END")}),
    Place("case-when-condition", "n", {"n": same("CASE WHEN {v} THEN 1 ELSE 0 END")}),
    Place("case-then", "=", {"n": same("CASE WHEN Credit > 100 THEN {v} ELSE NULL END"),
                             "t": same("CASE WHEN Credit > 100 THEN {v} ELSE NULL END")}, "c"),
    Place("case-else", "=", {"n": same("CASE WHEN Credit > 100 THEN NULL ELSE {v} END"),
                             "t": same("CASE WHEN Credit > 100 THEN NULL ELSE {v} END")}, "c"),
    Place("simple-case-then", "=", {"n": same("CASE City WHEN 'Boston' THEN {v} END"),
                                    "t": same("CASE City WHEN 'Boston' THEN {v} END")}, "c"),
    # A function's argument.
    Place("abs-argument", "n", {"n": same("ABS({v})", "abs({v})")}),
    Place("coalesce-argument", "=", {"n": same("COALESCE({v}, 0)", "coalesce({v}, 0)"),
                                     "t": same("COALESCE({v}, '-')", "coalesce({v}, '-')")}),
    Place("upper-argument", "t", {"n": ("UPPER({v})", None), "t": same("UPPER({v})", "upper({v})")}),
    Place("length-argument", "n", {"n": ("LENGTH({v})", None), "t": same("LENGTH({v})", "length({v})")}),
    Place("left-argument", "t", {"n": ("LEFT({v}, 2)", None), "t": same("LEFT({v}, 2)", "substr({v}, 1, 2)")}),
    Place("max-argument", "=", {"n": same("MAX({v}, 1)", "max({v}, 1)"), "t": same("MAX({v}, 'C')", "max({v}, 'C')")}),
    # COLLATE after a value.
    Place("before-collate", "=", {"n": same("{v} COLLATE NOCASE"), "t": same("{v} COLLATE NOCASE")}),
    Place("before-collate-twice-times", "n", {"n": same("{v} COLLATE NOCASE COLLATE NOCASE * 2")}),
]

# ---------------------------------------------------------------------------------------------
# Clauses: each turns a place's text (a value of a result type) into a statement, or into a
# change and the statement that reads it back. `cond` makes a condition of a value.


def cond(e, result):
    if result == "b":
        return e
    if result == "t":
        return f"{e} >= 'C'"
    if result == "d":
        return f"{e} IS NOT NULL"
    return f"{e} >= 1"


READ_ALL = "SELECT Name, City, Credit FROM Contacts ORDER BY Name"
READ_NAMES = "SELECT Name FROM Contacts ORDER BY Name"


class Clause:
    def __init__(self, name, write, dml=False, takes_columns=True, takes_aggregates=False, plain=True):
        self.name, self.write, self.dml = name, write, dml
        self.takes_columns, self.takes_aggregates, self.plain = takes_columns, takes_aggregates, plain


def target_of(result):
    return "City" if result in "td" else "Credit"


CLAUSES = [
    Clause("select", lambda e, r, g: (f"SELECT City, {e} FROM Contacts GROUP BY City ORDER BY City" if g
                                      else f"SELECT Name, {e} FROM Contacts ORDER BY Name"), takes_aggregates=True),
    Clause("where", lambda e, r, g: f"SELECT Name FROM Contacts WHERE {cond(e, r)} ORDER BY Name"),
    Clause("join-on", lambda e, r, g: f"SELECT Name, Number FROM Contacts JOIN Invoices ON {cond(e, r)} ORDER BY Name, Number"),
    Clause("left-join-on", lambda e, r, g: f"SELECT Name, Number FROM Contacts LEFT JOIN Invoices ON {cond(e, r)} "
                                           "ORDER BY Name, Number"),
    Clause("having", lambda e, r, g: (f"SELECT City FROM Contacts GROUP BY City HAVING {cond(e, r)} ORDER BY City" if g
                                      else f"SELECT Name FROM Contacts GROUP BY Name, City, Credit HAVING {cond(e, r)} "
                                           "ORDER BY Name"), takes_aggregates=True),
    Clause("order-by", lambda e, r, g: (f"SELECT City FROM Contacts GROUP BY City ORDER BY {e}, City" if g
                                        else f"SELECT Name, City, Credit FROM Contacts ORDER BY {e}, Name"), takes_aggregates=True),
    Clause("group-by", lambda e, r, g: f"SELECT COUNT(*), MIN(Name) FROM Contacts GROUP BY {e} ORDER BY 2"),
    Clause("update-set", lambda e, r, g: (f"UPDATE Contacts SET {target_of(r)} = {e}", READ_ALL), dml=True),
    Clause("insert-values", lambda e, r, g: (
        f"INSERT INTO Contacts (Name, City, Credit) VALUES ('Zed', {e}, 5)" if r in "td" else
        f"INSERT INTO Contacts (Name, City, Credit) VALUES ('Zed', 'Zurich', {e})", READ_ALL), dml=True, takes_columns=False),
    Clause("delete-where", lambda e, r, g: (f"DELETE FROM Contacts WHERE {cond(e, r)}", READ_NAMES), dml=True),
]


def fits(form, place, clause):
    if form.aggregate and (not clause.takes_aggregates or place.columns):
        return False
    if not clause.takes_columns and (form.columns or place.columns):
        return False
    return True


class Cell:
    def __init__(self, form, place, clause):
        self.form, self.place, self.clause = form, place, clause
        self.id = f"{form.name}/{place.name}/{clause.name}"
        host_e, sqlite_e = place.spell(form)
        result = place.result_of(form)
        group = form.aggregate
        written = clause.write(host_e, result, group)
        self.host = written if isinstance(written, tuple) else (written,)
        self.sqlite = None
        if sqlite_e is not None and result != "d":
            written = clause.write(sqlite_e, result, group)
            self.sqlite = written if isinstance(written, tuple) else (written,)


def cells():
    """The covering design: every form in every place, every place in every clause, every form
    in every clause; the clause or place that completes a pair turns with it."""
    out = {}

    def add(form, place, clause):
        if fits(form, place, clause):
            cell = Cell(form, place, clause)
            out.setdefault(cell.id, cell)
            return True
        return False

    def first_fitting(candidates, start, make):
        n = len(candidates)
        for k in range(n):
            if make(candidates[(start + k) % n]):
                return

    for fi, form in enumerate(FORMS):
        for pi, place in enumerate(PLACES):
            first_fitting(CLAUSES, fi * 7 + pi * 3, lambda c: add(form, place, c))
    for pi, place in enumerate(PLACES):
        for ci, clause in enumerate(CLAUSES):
            first_fitting(FORMS, pi * 5 + ci * 11, lambda f: add(f, place, clause))
    for fi, form in enumerate(FORMS):
        for ci, clause in enumerate(CLAUSES):
            first_fitting(PLACES, fi * 3 + ci * 13, lambda p: add(form, p, clause))
    return list(out.values())


# ---------------------------------------------------------------------------------------------
# The mirror of the demo's rows in SQLite (numbers as REAL, so that "/" divides truly), as the
# host's SQL sees them: LIKE tells upper from lower case.

MIRROR_CONTACTS = ("INSERT INTO Contacts VALUES ('Ann Archer', 'Boston', 1500), ('Bob Baker', 'Chicago', 250.5), "
                   "('Cleo O''Brien', 'Dublin', 0), ('dana dale', 'Boston', 75)")
MIRROR = [
    "PRAGMA case_sensitive_like = ON",
    "CREATE TABLE Contacts (Name TEXT, City TEXT, Credit REAL)",
    "CREATE TABLE Invoices (Number TEXT, ContactID INTEGER, Amount REAL, Paid REAL)",
    MIRROR_CONTACTS,
    "INSERT INTO Invoices VALUES ('INV-1001', 1, 1200, 1200), ('INV-1002', 2, 480.75, 200), ('INV-1003', 1, 99.9, NULL)",
]
MIRROR_RESET = ["DELETE FROM Contacts", MIRROR_CONTACTS]

# The same rows in a file of the host's own (the demo's fields that the grid reads), and how a
# cell that changes them puts them back.
HOST_CONTACTS = [f"INSERT INTO Contacts (Name, City, Born, Credit) VALUES ({row})" for row in
                 ["'Ann Archer', 'Boston', DATE '1980-04-12', 1500", "'Bob Baker', 'Chicago', DATE '1975-11-30', 250.5",
                  "'Cleo O''Brien', 'Dublin', DATE '1992-07-01', 0", "'dana dale', 'Boston', DATE '2001-01-15', 75"]]
HOST = ["CREATE TABLE Contacts (Name VARCHAR, City VARCHAR, Born DATE, Credit NUMERIC)",
        "CREATE TABLE Invoices (Number VARCHAR, ContactID NUMERIC, Amount NUMERIC, Paid NUMERIC)",
        *HOST_CONTACTS,
        "INSERT INTO Invoices (Number, ContactID, Amount, Paid) VALUES ('INV-1001', 1, 1200, 1200)",
        "INSERT INTO Invoices (Number, ContactID, Amount, Paid) VALUES ('INV-1002', 2, 480.75, 200)",
        "INSERT INTO Invoices (Number, ContactID, Amount) VALUES ('INV-1003', 1, 99.9)"]
HOST_RESET = ["DELETE FROM Contacts", *HOST_CONTACTS]


def write_grid(stream):
    stream.write("# The grid of the host's SQL, written by grid.py beside it; do not edit by hand.\n")
    stream.write("# id\thost statement\thost read-back\tSQLite statement\tSQLite read-back ('-' for none)\n")
    for name, statements in [("host", HOST), ("host-reset", HOST_RESET), ("mirror", MIRROR), ("mirror-reset", MIRROR_RESET)]:
        stream.write(f"# {name}\t" + "\t".join(statements) + "\n")
    for cell in cells():
        host = list(cell.host) + ["-"] * (2 - len(cell.host))
        sqlite = list(cell.sqlite) + ["-"] * (2 - len(cell.sqlite)) if cell.sqlite else ["-", "-"]
        fields = [cell.id] + host + sqlite
        assert all("\t" not in f and "\n" not in f for f in fields), fields
        stream.write("\t".join(fields) + "\n")


# ---------------------------------------------------------------------------------------------
# The differential corpus's share: every cell in the host's spelling, and the shapes that a word
# read by its neighbour misread (a function named LEFT or RIGHT, a test written after a value in
# a simple CASE, COLLATE written twice, a COLLATE that reaches a number, long runs and chains).


def calc_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def plugin_calc(sql):
    """The plug-in's ExecuteSQL, which answers an error's text where the host's answers "?"."""
    return f'RyxTavrel_ExecuteSQL ( {calc_text(sql)} ; "," ; "|" )'


READ_INVOICES = "SELECT Number, Amount, Paid FROM Invoices ORDER BY Number"


def shapes():
    """The shapes, each a list of statements run in one process (a change, then what reads it)."""
    out = []
    left = ["SELECT 'Mr. ' + LEFT(Name, 3) FROM Contacts ORDER BY Name",
            "SELECT Credit * RIGHT('12', 1) FROM Contacts ORDER BY Name",
            "SELECT Name FROM Contacts WHERE LEFT(Name, 2) ISNULL + 1 = 1 ORDER BY Name",
            "SELECT Name FROM Contacts WHERE RIGHT(Name, 2) NOTNULL * 2 = 2 ORDER BY Name",
            "SELECT c.Name, i.Number FROM Contacts c LEFT JOIN Invoices i ON i.ContactID = c.ROWID ORDER BY c.Name, i.Number",
            "SELECT c.Name, i.Number FROM Contacts c LEFT OUTER JOIN Invoices i ON LEFT(i.Number, 3) = 'INV' ORDER BY 1, 2",
            "SELECT c.Name, i.Number FROM Contacts c RIGHT JOIN Invoices i ON i.ContactID = c.ROWID ORDER BY 2",
            "SELECT c.Name FROM Contacts c LEFT JOIN Invoices i ON 1 + LEFT(i.Number, 0) IS NULL ORDER BY 1",
            "SELECT City, MAX(Name) FROM Contacts GROUP BY City HAVING 'x' + LEFT(MAX(Name), 1) > 'xA' ORDER BY City",
            "SELECT Name FROM Contacts ORDER BY 0 - RIGHT(Credit, 1), Name",
            "SELECT CASE WHEN Credit > 100 THEN 'a' + LEFT(Name, 1) ELSE - RIGHT('12', 1) END FROM Contacts ORDER BY Name"]
    for op in ["+", "-", "*", "/", "^"]:
        left.append(f"SELECT Name, 2 {op} LEFT('12', 1), 3 {op} RIGHT('12', 1) FROM Contacts ORDER BY Name")
    for sign in ["-", "+", "- -", "- +"]:
        left.append(f"SELECT Name, {sign} LEFT('12', 1) FROM Contacts ORDER BY Name")
    out += [[q] for q in left]
    out += [["UPDATE Contacts SET City = 'Mr. ' + LEFT(Name, 3), Credit = Credit * RIGHT('12', 1)", READ_ALL],
            ["INSERT INTO Contacts (Name, City, Credit) VALUES ('Zed', 'x' + LEFT('abc', 2), 2 * RIGHT('12', 1))", READ_ALL],
            ["DELETE FROM Contacts WHERE 'x' + LEFT(Name, 1) = 'xA'", READ_NAMES]]
    simple = ["SELECT Number, CASE 1 WHEN Paid ISNULL THEN 'n' ELSE 'v' END FROM Invoices ORDER BY Number",
              "SELECT Number, CASE Paid NOTNULL WHEN '1' THEN 'set' ELSE 'e' END FROM Invoices ORDER BY Number",
              "SELECT Number, CASE Paid NOT NULL WHEN '1' THEN 'set' ELSE 'e' END FROM Invoices ORDER BY Number",
              "SELECT Number FROM Invoices ORDER BY CASE 1 WHEN Paid ISNULL THEN 0 ELSE 1 END, Number",
              "SELECT COUNT(*) FROM Invoices GROUP BY CASE Paid NOTNULL WHEN '1' THEN 'set' ELSE 'e' END ORDER BY 1"]
    out += [[q] for q in simple]
    out += [["UPDATE Invoices SET Number = CASE 1 WHEN Paid ISNULL THEN 'n' ELSE 'v' END", READ_INVOICES],
            ["UPDATE Invoices SET Number = CASE Paid NOTNULL WHEN '1' THEN 'set' ELSE 'e' END", READ_INVOICES]]
    collate = ["SELECT 1 COLLATE NOCASE COLLATE NOCASE * 2 FROM Contacts",
               "SELECT Name FROM Contacts WHERE Name = 'ann archer' COLLATE BINARY COLLATE NOCASE",
               "SELECT Name FROM Contacts WHERE Name COLLATE NOCASE COLLATE BINARY = 'ann archer'",
               "SELECT Name, Credit COLLATE NOCASE COLLATE BINARY COLLATE NOCASE + 1 FROM Contacts ORDER BY Name",
               "SELECT Name FROM Contacts ORDER BY City COLLATE BINARY COLLATE NOCASE DESC, Name"]
    out += [[q] for q in collate]
    reach = ["SELECT Name FROM Contacts WHERE CASE WHEN City COLLATE NOCASE = 'x' THEN 0 ELSE Credit END > ANY "
             "(SELECT Credit FROM Contacts WHERE Credit = 250.5) ORDER BY Name",
             "SELECT Name FROM Contacts WHERE Credit < (Name < City COLLATE NOCASE) + 100 ORDER BY Name",
             "SELECT Credit FROM Contacts ORDER BY 1 COLLATE NOCASE",
             "SELECT Name, Credit FROM Contacts ORDER BY 2 COLLATE BINARY DESC",
             "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1 COLLATE NOCASE",
             "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY Credit COLLATE NOCASE"]
    out += [[q] for q in reach]
    tables = ["CREATE TABLE R1 (T VARCHAR)", "CREATE TABLE R2 (S VARCHAR)", "INSERT INTO R1 (T) VALUES ('a_c')",
              "INSERT INTO R1 (T) VALUES ('ABC')", "INSERT INTO R2 (S) VALUES ('a')", "INSERT INTO R2 (S) VALUES ('ABC')"]
    for q in ["SELECT MIN(T COLLATE NOCASE) < ANY (SELECT S FROM R2) FROM R1",
              "SELECT MIN(T COLLATE NOCASE) < 'a' OR MIN(T COLLATE NOCASE) < 'ABC' FROM R1",
              "SELECT MAX(T COLLATE NOCASE) > ALL (SELECT S FROM R2) FROM R1"]:
        out.append(tables + [q])
    out.append(["SELECT Number, Paid" + " ISNULL" * 100 + " FROM Invoices ORDER BY Number"])
    out.append(["SELECT Number FROM Invoices WHERE Paid" + " ISNULL = 1" * 100])
    out.append(["SELECT Name, Credit" + " IN (SELECT Amount FROM Invoices)" * 40 + " FROM Contacts ORDER BY Name"])
    q = "SELECT Credit FROM Contacts"
    for _ in range(10):
        q = f"SELECT Credit FROM Contacts GROUP BY Credit HAVING MAX(Credit) > ALL ({q})"
    out.append([q])
    return out


def corpus_lines():
    lines = ["# section: The grid: every form of value in every place, in each clause"]
    for cell in cells():
        lines.append("\t".join(plugin_calc(s) for s in cell.host))
    lines.append("# section: Shapes that a word read by its neighbour misread")
    for statements in shapes():
        lines.append("\t".join(plugin_calc(s) for s in statements))
    return lines


# ---------------------------------------------------------------------------------------------
# --check: the cells through a build's ryx-host and through SQLite.

def sqlite_answer(statements):
    import sqlite3
    db = sqlite3.connect(":memory:")
    try:
        for s in MIRROR:
            db.execute(s)
        rows = None
        for s in statements:
            rows = db.execute(s).fetchall()
        return "|".join(",".join("" if v is None else str(v) for v in row) for row in rows)
    except sqlite3.Error as e:
        return "ERROR: " + str(e)
    finally:
        db.close()


def same_answer(host, sqlite):
    """Texts equal field by field, numbers equal to nine places."""
    a, b = host.split("|"), sqlite.split("|")
    if len(a) != len(b):
        return False
    for ra, rb in zip(a, b):
        fa, fb = ra.split(","), rb.split(",")
        if len(fa) != len(fb):
            return False
        for x, y in zip(fa, fb):
            if x == y:
                continue
            try:
                fx, fy = float(x), float(y)
            except ValueError:
                return False
            if abs(fx - fy) > 1e-9 * max(1.0, abs(fx), abs(fy)):
                return False
    return True


def check(build, jobs):
    import concurrent.futures
    import re
    import os
    import tempfile
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import run as runner
    grid = cells()
    copies = tempfile.mkdtemp(prefix="ryx-grid-")
    host = runner.Host(build, os.path.join(copies, "build"), timeout=30)
    cases = [runner.Case(i, i, "grid", [plugin_calc(s) for s in c.host]) for i, c in enumerate(grid)]
    plain = [k for k in cases if len(k.calculations) == 1]
    changing = [k for k in cases if len(k.calculations) > 1]
    by_number = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(runner.run_batch, host, plain[i:i + 50]) for i in range(0, len(plain), 50)]
        futures += [pool.submit(lambda k: {k.number: runner.run_case_alone(host, k)}, k) for k in changing]
        for f in concurrent.futures.as_completed(futures):
            by_number.update(f.result())
    answers = {c.id: by_number.get(i) for i, c in enumerate(grid)}
    if os.environ.get("RYX_GRID_ANSWERS"):
        import json
        with open(os.environ["RYX_GRID_ANSWERS"], "w", encoding="utf-8") as f:
            json.dump(answers, f)
    failures = []
    for c in grid:
        a = answers.get(c.id)
        a = "[no answer]" if a is None else a
        last = re.sub(r"^\[\d+\] ", "", a.split("\n")[-1])
        expected = sqlite_answer(c.sqlite) if c.sqlite is not None else None
        kind = None
        if "signal" in a or "no answer" in a or "ended with status" in a:
            kind = "crash or timeout"
        elif "ERROR" in a:
            if expected is None or not expected.startswith("ERROR"):
                kind = "refused"
        elif expected is not None and not expected.startswith("ERROR") and not same_answer(last, expected):
            kind = "differs from SQLite: " + expected
        if kind:
            failures.append((c, kind, a))
    print(f"{len(grid)} cells, {sum(c.sqlite is not None for c in grid)} checked against SQLite, {len(failures)} failing")
    for c, kind, a in failures:
        print(f"{c.id}\t{kind}\t{' ;; '.join(c.host)}\t{a!r}")
    import shutil
    shutil.rmtree(copies, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--corpus":
        sys.stdout.write("\n".join(corpus_lines()) + "\n")
    elif len(sys.argv) >= 3 and sys.argv[1] == "--check":
        jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 4
        check(sys.argv[2], jobs)
    else:
        write_grid(sys.stdout)
