#!/usr/bin/env python3
# Writes the differential corpus (corpus.txt beside it): calculations that ryx-host evaluates on
# the demo solution "Sales", one case a line, tabs between the calculations of a case that runs
# several in one process (run.py tells the format). A developer's tool, in Python 3 (the standard
# library only); the output is committed beside it, so run it again after a change here or in
# grid.py:
#
#   python3 tests/differential/generate.py > tests/differential/corpus.txt
#
# The cases are cross products of small tables (operands, operators, functions, clauses,
# arguments), so that a kind of value meets every road of the host's SQL and calculations: number,
# text, date, time and timestamp fields, numbers of many digits, texts that read as numbers, empty
# texts and NULL. Later sections put one name, value or form on several roads of one statement
# (see the note above them). Nothing is drawn at random and nothing reads the clock, so the corpus
# and every answer are the same on every run.

import itertools
import os
import sys


def calc_text(s):
    """A text constant of the calculation language."""
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def host_sql(sql, *args):
    """The host's own ExecuteSQL, fields between commas, rows between bars."""
    extra = "".join(" ; " + a for a in args)
    return f'ExecuteSQL ( {calc_text(sql)} ; "," ; "|"{extra} )'


def plugin_sql(sql):
    """The plug-in's ExecuteSQL, which answers an error's text where the host's answers "?"."""
    return f'RyxTavrel_ExecuteSQL ( {calc_text(sql)} ; "," ; "|" )'


def plugin_sql_ex(sql, *args, use_record_data=0):
    extra = "".join(" ; " + a for a in args)
    return f'RyxTavrel_ExecuteSQLEx ( "" ; {calc_text(sql)} ; {use_record_data} ; "," ; "|"{extra} )'


out = []


def section(name):
    out.append(f"# section: {name}")


def case(*calculations):
    for c in calculations:
        assert "\t" not in c and "\n" not in c, c
    out.append("\t".join(calculations))


def both(sql):
    """The same statement through the host's ExecuteSQL and the plug-in's."""
    case(host_sql(sql))
    case(plugin_sql(sql))


ONE_ROW = "FROM Contacts WHERE Name = 'Ann Archer'"

CONTACT_FIELDS = ["Name", "City", "Born", "Credit", "CallAt", "Created", "SearchText", "Label"]
INVOICE_FIELDS = ["Number", "ContactID", "Issued", "Due", "Amount", "Paid", "TaxRate", "Balance"]

NUMBERS = [
    "0", "1", "-1", "2.5", "-0.5", "3", "100", "0.1", "1e20", "1E-5", "0.00001", "1.0000000000000001",
    "12345678901234567890123456789012345678901", "-12345678901234567890.123", "999999999999999999",
    "123456789012345.67", "0.3333333333333333333",
]
TEXTS = ["'75'", "'0.50'", "'1e2'", "''", "'abc'", "' x '", "'Boston'", "'-3'", "'1,5'", "'É'", "'2024-01-15'",
         "'12:30:00'"]
TYPED = ["DATE '2024-02-29'", "TIME '12:30:45'", "TIMESTAMP '2024-03-10 08:00:00'", "DATE '1900-01-01'",
         "TIME '00:00:00'"]

# The operands of the operator grids: every kind of value once or twice.
OPERANDS = ["Credit", "Born", "CallAt", "Created", "Name", "0", "1", "-1", "2.5", "1e20", "0.00001",
            "1.0000000000000001", "12345678901234567890123456789012345678901", "'75'", "'0.50'", "'1e2'", "''",
            "NULL", "DATE '2024-02-29'", "TIME '12:30:45'", "TIMESTAMP '2024-03-10 08:00:00'"]


def from_for(*exprs):
    """A FROM clause: every contact when a field is named, else one row."""
    names = CONTACT_FIELDS
    if any(any(n in e for n in names) for e in exprs):
        return "FROM Contacts"
    return ONE_ROW


# ---------------------------------------------------------------------------------------------
section("SQL arithmetic")
for op in ["+", "-", "*", "/", "^"]:
    for a, b in itertools.product(OPERANDS, OPERANDS):
        both(f"SELECT {a} {op} {b} {from_for(a, b)}")
for a in OPERANDS + ["-Credit", "-(-1)", "- 0.00001"]:
    both(f"SELECT -{a} {from_for(a)}" if not a.startswith("-") else f"SELECT {a} {from_for(a)}")
for e in ["1 + 2 * 3", "(1 + 2) * 3", "2 ^ 3 ^ 2", "-2 ^ 2", "2 * 3 ^ 2", "10 / 4 * 2", "7 - 2 - 1", "1 / 3 * 3",
          "0.1 + 0.2", "1e20 + 1", "1e20 + 0.00001", "99999999999999999 + 1", "2 ** 10", "2 ^ -1", "0 ^ -1",
          "(-8) ^ (1/3)", "10 ^ 30", "10 ^ 31", "1 / 0", "0 / 0", "Credit / 0", "Credit * 1.1", "Credit / 3",
          "Amount - Paid", "Amount * TaxRate", "Balance * 2", "Amount / 7", "Issued + 30", "Issued - 1",
          "Due + 1", "Due - Issued", "Issued - DATE '2024-01-01'", "Due - TIMESTAMP '2024-01-01 00:00:00'",
          "Issued + 0.5", "Due + 0.5", "Issued * 2", "Issued + Issued"]:
    table = "Invoices" if any(f in e for f in INVOICE_FIELDS) else "Contacts"
    both(f"SELECT {e} FROM {table}")

# ---------------------------------------------------------------------------------------------
section("SQL comparisons")
COMPARED = {
    "Credit": NUMBERS[:12] + TEXTS[:6] + ["NULL", "Credit", "250.50", "'250.5'", "1500.000"],
    "Name": TEXTS + ["'Ann Archer'", "'ann archer'", "'Dana'", "'dana dale'", "Name", "'Bob Baker '", "NULL", "75"],
    "Born": ["DATE '1980-04-12'", "'1980-04-12'", "'4/12/1980'", "DATE '2000-01-01'", "'2000'", "0", "NULL",
             "TIMESTAMP '1980-04-12 00:00:00'", "Born"],
    "CallAt": ["TIME '09:30:00'", "'09:30:00'", "'9:30'", "TIME '12:00:00'", "34200", "'34200'", "NULL"],
    "Created": ["TIMESTAMP '2023-01-05 10:15:00'", "'2023-01-05 10:15:00'", "DATE '2023-03-01'",
                "'2023-03-01'", "TIMESTAMP '2023-03-20 08:05:00.000'", "NULL"],
    "City": ["'Boston'", "'boston'", "'Dublin'", "''", "NULL", "SearchText"],
}
for field, values in COMPARED.items():
    for op in ["=", "<>", "<", ">", "<=", ">="]:
        for v in values:
            both(f"SELECT Name FROM Contacts WHERE {field} {op} {v}")
for field, lo, hi in [("Credit", "0", "300"), ("Credit", "'0'", "'300'"), ("Credit", "75", "75"),
                      ("Credit", "300", "0"), ("Name", "'A'", "'C'"), ("Name", "'a'", "'z'"),
                      ("Born", "DATE '1975-01-01'", "DATE '1990-12-31'"), ("Born", "'1975-01-01'", "'1990-12-31'"),
                      ("CallAt", "TIME '10:00:00'", "TIME '15:00:00'"),
                      ("Created", "TIMESTAMP '2023-02-01 00:00:00'", "TIMESTAMP '2023-04-01 00:00:00'"),
                      ("Credit", "NULL", "100"), ("Credit", "-1e20", "1e20"), ("Credit", "250.49999999999999999", "250.5")]:
    for neg in ["", "NOT "]:
        both(f"SELECT Name FROM Contacts WHERE {field} {neg}BETWEEN {lo} AND {hi}")
for pattern in ["'A%'", "'a%'", "'%a%'", "'%er'", "'_o%'", "'%'", "''", "'%O''%'", "'Ann Archer'", "'ann%'",
                "'%\\%%' ESCAPE '\\'", "'B_b%'", "'%e_'"]:
    for field in ["Name", "City", "Credit"]:
        for neg in ["", "NOT "]:
            both(f"SELECT Name FROM Contacts WHERE {field} {neg}LIKE {pattern}")
for field, lists in [("Credit", ["(75, 1500)", "('75', '1500')", "(75.0, 0.0)", "(NULL, 0)", "(250.5)", "(1e20)"]),
                     ("Name", ["('Ann Archer', 'Bob Baker')", "('ann archer')", "(NULL)", "('')"]),
                     ("City", ["('Boston', 'Dublin')", "('Chicago', NULL)"]),
                     ("Born", ["(DATE '1980-04-12', DATE '2001-01-15')", "('1980-04-12')"]),
                     ("CallAt", ["(TIME '09:30:00')", "('09:30:00', '14:00:00')"])]:
    for lst in lists:
        for neg in ["", "NOT "]:
            both(f"SELECT Name FROM Contacts WHERE {field} {neg}IN {lst}")
for field in CONTACT_FIELDS + ["Photo"]:
    for neg in ["", "NOT "]:
        both(f"SELECT Name FROM Contacts WHERE {field} IS {neg}NULL")
for field in INVOICE_FIELDS:
    for neg in ["", "NOT "]:
        both(f"SELECT Number FROM Invoices WHERE {field} IS {neg}NULL")
for cond in ["Credit > 100 AND City = 'Boston'", "Credit > 100 OR City = 'Boston'", "NOT (Credit > 100)",
             "NOT Credit > 100 AND Name LIKE '%a%'", "(Credit = 0 OR Credit = 75) AND NOT City = 'Dublin'",
             "Credit = Credit", "Name = Name AND Born = Born", "1 = 1", "1 = 0", "'1' = 1", "NULL = NULL",
             "Credit + 0 = 75", "Credit * 1 = '75'", "Credit = 75.0000000000000000001", "Credit = 1.5e3",
             "0.30000000000000004 < 1", "0.1 + 0.2 = 0.3", "Credit * 1.0000000000000001 > 1000", "'10' < '9'", "'10' < 9",
             "Credit < '9'", "Name > 1", "Born > '1990'", "CallAt < 50000", "Created > 0"]:
    both(f"SELECT Name FROM Contacts WHERE {cond}")

# ---------------------------------------------------------------------------------------------
section("SQL text functions")
TEXT_ARGS = ["Name", "City", "Credit", "Born", "CallAt", "Created", "'  pad  '", "''", "NULL", "'abc'", "'É straße'",
             "'75'", "1.50", "-0.5"]
TEXT_FUNCTIONS = ["LENGTH({})", "UPPER({})", "LOWER({})", "TRIM({})", "LTRIM({})", "RTRIM({})",
                  "SUBSTRING({}, 2, 3)", "SUBSTRING({}, 0)", "SUBSTR({}, 2)", "LEFT({}, 3)", "RIGHT({}, 3)",
                  "LEFT({}, 0)", "RIGHT({}, 100)", "REPLACE({}, 'a', 'o')", "POSITION('a' IN {})", "STRVAL({})",
                  "TRIM(BOTH 'a' FROM {})", "TRIM(LEADING ' ' FROM {})", "{} + 'x'", "'x' + {}", "{} - 'x'",
                  "CHAR_LENGTH({})", "LEFT({}, -1)", "SUBSTRING({} FROM 2 FOR 3)", "SPACE(2) + {}"]
for f in TEXT_FUNCTIONS:
    for a in TEXT_ARGS:
        e = f.format(a)
        both(f"SELECT {e} {from_for(e)}")
for e in ["CHR(65)", "CHR(233)", "CHR(0)", "CHR(-1)", "CHR(8364)", "CHR('66')", "CHR(65.7)", "SPACE(3) + '|'",
          "SPACE(0)", "SPACE(-1)", "STRVAL(1 = 1)", "STRVAL(1 = 0)", "STRVAL(1e20)", "STRVAL(0.00001)",
          "STRVAL(1.0000000000000001)", "STRVAL(DATE '2024-02-29')", "STRVAL(TIME '12:30:45')",
          "STRVAL(-12345678901234567890.123)", "UPPER('straße')", "LOWER('ÉCOLE')", "LENGTH('É')",
          "REPLACE('aaa', 'a', '')", "REPLACE('aaa', '', 'b')", "LEFT('abc', 1.9)", "RIGHT('abc', '2')"]:
    both(f"SELECT {e} {ONE_ROW}")

# ---------------------------------------------------------------------------------------------
section("SQL number functions")
NUMBER_ARGS = ["Credit", "0", "1", "-1", "2.5", "-2.5", "0.5", "-0.5", "1e20", "0.00001", "1.0000000000000001",
               "12345678901234567890123456789012345678901", "-12345678901234567890.125", "'75'", "'0.50'",
               "'1e2'", "''", "NULL", "'abc'", "Born", "CallAt", "1e300", "1e400", "-1e400", "1e-400"]
NUMBER_FUNCTIONS = ["ABS({})", "CEIL({})", "CEILING({})", "FLOOR({})", "ROUND({})", "ROUND({}, 0)", "ROUND({}, 1)",
                    "ROUND({}, 2)", "ROUND({}, -1)", "ROUND({}, -2)", "MOD({}, 3)", "MOD({}, -3)", "MOD({}, 0)",
                    "MOD({}, 0.7)", "MOD(10, {})", "SIGN({})", "SQRT({})", "POWER({}, 2)", "POWER({}, 0.5)",
                    "POWER(2, {})", "EXP({})", "LN({})", "LOG({})", "LOG(2, {})", "NUMVAL({})", "MAX({}, 1)",
                    "MIN({}, 1)", "MAX({}, '9')", "INT({})", "TRUNC({})", "DEG({})", "RADIANS({})"]
for f in NUMBER_FUNCTIONS:
    for a in NUMBER_ARGS:
        e = f.format(a)
        both(f"SELECT {e} {from_for(e)}")
for e in ["PI()", "ROUND(PI(), 5)", "ROUND(2.5)", "ROUND(-2.5)", "ROUND(0.125, 2)", "ROUND(1.005, 2)",
          "ROUND(1234.5678, -2)", "ROUND(1e20 + 0.5)", "EXP(1)", "EXP(100)", "EXP(1000)", "LN(EXP(2))",
          "LOG(1000)", "LOG(0.001)", "LOG(0)", "SQRT(2)", "SQRT(-1)", "SQRT(1e40)", "POWER(10, -5)",
          "POWER(-8, 1/3)", "MOD(-7, 3)", "MOD(7, -3)", "MOD(-7.5, 2)", "NUMVAL('  12  ')", "NUMVAL('1,5')",
          "NUMVAL('$12')", "NUMVAL('12abc')", "NUMVAL('-')", "NUMVAL('1e400')", "MAX(1, 2, 3)",
          "MIN('a', 'B')", "MAX(NULL, 1)", "MAX(DATE '2024-01-01', DATE '2023-01-01')", "MIN(1e20, 99999999999999999999)",
          "ABS(-0)", "SIGN(-0.0)", "INT(-2.5)", "CEIL(-0.5)", "FLOOR(-0.5)", "TRUNC(-2.7)",
          "DEGREES(1)", "LOG10(100)", "LOG2(8)", "POW(2, 0.5)"]:
    both(f"SELECT {e} {ONE_ROW}")

# ---------------------------------------------------------------------------------------------
section("SQL date and time functions")
DATE_ARGS = ["Born", "CallAt", "Created", "DATE '2024-02-29'", "TIME '23:59:59'", "TIMESTAMP '2024-12-31 23:59:59'",
             "'2024-01-02'", "'13:14:15'", "'2024-01-02 03:04:05'", "Name", "NULL", "Credit", "''",
             "DATE '0001-01-01'", "DATE '4000-12-31'"]
DATE_FUNCTIONS = ["YEAR({})", "MONTH({})", "DAY({})", "HOUR({})", "MINUTE({})", "SECOND({})", "DAYNAME({})",
                  "MONTHNAME({})", "DAYOFWEEK({})", "DATEVAL({})", "TIMESTAMPVAL({})", "{} + 1", "{} - 1",
                  "{} + 86400", "{} - DATE '2024-01-01'"]
for f in DATE_FUNCTIONS:
    for a in DATE_ARGS:
        e = f.format(a)
        both(f"SELECT {e} {from_for(e)}")
for e in ["Issued + 30", "Issued - 30", "Due + 1", "Due - 1", "Due - Due", "Issued - Issued", "YEAR(Issued)",
          "Issued + Amount", "Due + Amount", "MONTHNAME(Issued)", "DAYNAME(Due)", "Issued + 0.99", "Due + 0.5"]:
    both(f"SELECT {e} FROM Invoices")
for e in ["CallAt + 60", "CallAt - 60", "CallAt + 86400", "CallAt - 40000", "CallAt + CallAt", "CallAt - CallAt",
          "CallAt * 2", "CallAt / 2", "Created - Created", "Created + 3600", "Born - Born", "Born + 365",
          "TIME '23:59:59' + 1", "TIME '00:00:00' - 1", "DATE '2024-02-28' + 1", "DATE '2023-02-28' + 1",
          "DATE '2024-03-01' - DATE '2024-02-01'", "TIMESTAMP '2024-03-01 00:00:00' - TIMESTAMP '2024-02-01 12:00:00'",
          "DATE '0001-01-01' - 1", "DATE '4000-12-31' + 1", "TIMESTAMP '4000-12-31 23:59:59' + 1",
          "TIME '12:00:00.5' + 0.25", "TIMESTAMP '2024-01-01 00:00:00.123'", "DATE '2024-2-3'",
          "DATE '24-02-03'", "TIME '25:00:00'", "DATE '2023-02-29'", "TIMESTAMP '2024-01-01'", "{d '2024-01-02'}",
          "{t '10:11:12'}", "{ts '2024-01-02 10:11:12'}"]:
    both(f"SELECT {e} {from_for(e)}")

# ---------------------------------------------------------------------------------------------
section("SQL CAST")
CAST_ARGS = ["Name", "Credit", "Born", "CallAt", "Created", "'75'", "'0.50'", "'1e2'", "''", "NULL", "1e20",
             "0.00001", "1.0000000000000001", "12345678901234567890123456789012345678901", "-2.5",
             "'2024-01-15'", "'1/15/2024'", "'12:30'", "'2024-01-15 12:30:00'", "DATE '2024-02-29'",
             "TIME '12:30:45'", "TIMESTAMP '2024-03-10 08:00:00'", "'abc'", "45000", "'  7 '"]
CAST_TYPES = ["VARCHAR", "VARCHAR(3)", "CHAR(10)", "NUMERIC", "DECIMAL", "INT", "INTEGER", "DATE", "TIME",
              "TIMESTAMP", "DOUBLE", "BLOB"]
for a in CAST_ARGS:
    for t in CAST_TYPES:
        e = f"CAST({a} AS {t})"
        both(f"SELECT {e} {from_for(e)}")
for e in ["CAST(Credit AS VARCHAR) + 'x'", "CAST('5' AS NUMERIC) + 1", "CAST(Born AS VARCHAR) + 1",
          "CAST(CAST(Born AS NUMERIC) AS DATE)", "CAST(Created AS DATE) + 1", "CAST(Created AS TIME) + 1",
          "CAST(CallAt AS NUMERIC) * 2", "LENGTH(CAST(Credit AS VARCHAR))"]:
    both(f"SELECT {e} FROM Contacts")

# ---------------------------------------------------------------------------------------------
section("SQL conditionals")
for a, b in itertools.product(["Credit", "Name", "NULL", "0", "''", "'75'", "1e20", "Born"], repeat=2):
    both(f"SELECT COALESCE({a}, {b}) {from_for(a, b)}")
    both(f"SELECT NULLIF({a}, {b}) {from_for(a, b)}")
for e in ["CASE WHEN Credit > 100 THEN 'big' ELSE 'small' END", "CASE WHEN Credit > 100 THEN Credit END",
          "CASE WHEN Credit > 100 THEN Credit ELSE Name END", "CASE City WHEN 'Boston' THEN 1 WHEN 'Dublin' THEN 2 ELSE 0 END",
          "CASE Credit WHEN 75 THEN 'seventy-five' WHEN '1500' THEN 'text' END", "CASE WHEN Born > DATE '1990-01-01' THEN Born END",
          "CASE WHEN 1 = 1 THEN 1e20 ELSE 0 END", "CASE WHEN Credit = 0 THEN NULL ELSE 100 / Credit END",
          "CASE WHEN Credit IS NULL THEN 'none' ELSE STRVAL(Credit) END", "CASE WHEN CallAt < TIME '12:00:00' THEN 'am' ELSE 'pm' END",
          "CASE WHEN Name LIKE '%a%' THEN UPPER(Name) ELSE LOWER(Name) END", "(CASE WHEN 1 = 1 THEN 2 END) + 3",
          "CASE WHEN Credit > 100 THEN 12345678901234567890123456789 ELSE 0.00001 END", "COALESCE(NULL, NULL, 'x')",
          "COALESCE(Credit, 0) + 1", "NULLIF(Credit, 0)", "NULLIF(City, 'Boston')", "COALESCE(CallAt, TIME '00:00:00') + 1"]:
    both(f"SELECT {e} FROM Contacts")

# ---------------------------------------------------------------------------------------------
section("SQL aggregates and grouping")
for table, fields in [("Contacts", CONTACT_FIELDS), ("Invoices", INVOICE_FIELDS)]:
    for agg in ["COUNT({})", "COUNT(DISTINCT {})", "SUM({})", "AVG({})", "MIN({})", "MAX({})", "SUM(DISTINCT {})"]:
        for f in fields:
            both(f"SELECT {agg.format(f)} FROM {table}")
    both(f"SELECT COUNT(*) FROM {table}")
for q in ["SELECT City, COUNT(*) FROM Contacts GROUP BY City",
          "SELECT City, SUM(Credit), AVG(Credit), MIN(Credit), MAX(Credit) FROM Contacts GROUP BY City",
          "SELECT City, COUNT(*) FROM Contacts GROUP BY City HAVING COUNT(*) > 1",
          "SELECT City, SUM(Credit) FROM Contacts GROUP BY City HAVING SUM(Credit) > 100 ORDER BY 2 DESC",
          "SELECT City, MIN(Born), MAX(Created) FROM Contacts GROUP BY City ORDER BY City",
          "SELECT ContactID, SUM(Amount), SUM(Paid), SUM(Balance) FROM Invoices GROUP BY ContactID",
          "SELECT ContactID, COUNT(Paid), AVG(Amount) FROM Invoices GROUP BY ContactID HAVING AVG(Amount) > 100",
          "SELECT YEAR(Born), COUNT(*) FROM Contacts GROUP BY YEAR(Born) ORDER BY 1",
          "SELECT SUM(Credit) / COUNT(*) FROM Contacts", "SELECT SUM(Credit * 1.0000000000000001) FROM Contacts",
          "SELECT SUM(Amount) + 1e20 FROM Invoices", "SELECT AVG(Amount * 3) FROM Invoices",
          "SELECT MAX(Name), MIN(Name) FROM Contacts", "SELECT MAX(CallAt) - MIN(CallAt) FROM Contacts",
          "SELECT MAX(Issued) - MIN(Issued) FROM Invoices", "SELECT COUNT(*) FROM Contacts WHERE 1 = 0",
          "SELECT SUM(Credit) FROM Contacts WHERE 1 = 0", "SELECT AVG(Credit) FROM Contacts WHERE Credit > 1e6",
          "SELECT City, COUNT(*) FROM Contacts GROUP BY City HAVING City <> 'Boston'",
          "SELECT SUM(Credit) FROM Contacts GROUP BY City HAVING MAX(Credit) >= 250.5",
          "SELECT LOWER(City), COUNT(*) FROM Contacts GROUP BY LOWER(City)",
          "SELECT Credit, COUNT(*) FROM Contacts GROUP BY Credit ORDER BY Credit",
          "SELECT COUNT(*), SUM(TaxRate), MAX(TaxRate) FROM Invoices",
          "SELECT SUM(CAST(Credit AS VARCHAR)) FROM Contacts", "SELECT SUM(Name) FROM Contacts",
          "SELECT AVG(Born) FROM Contacts", "SELECT SUM(CallAt) FROM Contacts",
          "SELECT City FROM Contacts GROUP BY City HAVING SUM(Credit) BETWEEN 0 AND 1000"]:
    both(q)

# ---------------------------------------------------------------------------------------------
section("SQL clauses: ORDER BY, DISTINCT, OFFSET and FETCH FIRST")
for f in CONTACT_FIELDS:
    for d in ["", " ASC", " DESC"]:
        both(f"SELECT Name, {f} FROM Contacts ORDER BY {f}{d}, Name")
for f in INVOICE_FIELDS:
    for d in ["", " DESC"]:
        both(f"SELECT Number, {f} FROM Invoices ORDER BY {f}{d}, Number")
for e in ["Credit * -1", "LENGTH(Name)", "UPPER(Name)", "CAST(Credit AS VARCHAR)", "CallAt + 0", "2", "Born DESC"]:
    both(f"SELECT Name FROM Contacts ORDER BY {e}")
for f in ["City", "SearchText", "Credit > 100", "YEAR(Born) > 1990", "LOWER(City)", "City, SearchText"]:
    both(f"SELECT DISTINCT {f} FROM Contacts")
    both(f"SELECT COUNT(DISTINCT {f.split(',')[0]}) FROM Contacts")
for off in ["", "OFFSET 0 ROWS", "OFFSET 1 ROWS", "OFFSET 3 ROW", "OFFSET 4 ROWS", "OFFSET 9 ROWS", "OFFSET -1 ROWS",
            "OFFSET 1.5 ROWS", "OFFSET 1"]:
    for fetch in ["", "FETCH FIRST 1 ROWS ONLY", "FETCH FIRST 2 ROWS ONLY", "FETCH FIRST 10 ROWS ONLY",
                  "FETCH FIRST 0 ROWS ONLY", "FETCH FIRST ROW ONLY", "FETCH NEXT 1 ROW ONLY", "FETCH FIRST 50 PERCENT ROWS ONLY",
                  "FETCH FIRST 1 ROWS WITH TIES", "FETCH FIRST 2.5 ROWS ONLY", "FETCH FIRST 33.3 PERCENT ROWS ONLY"]:
        both(f"SELECT Name, City FROM Contacts ORDER BY City {off} {fetch}".rstrip())
for q in ["SELECT DISTINCT City FROM Contacts ORDER BY City FETCH FIRST 1 ROWS WITH TIES",
          "SELECT City FROM Contacts ORDER BY City FETCH FIRST 1 ROWS WITH TIES",
          "SELECT City FROM Contacts FETCH FIRST 1 ROWS WITH TIES",
          "SELECT Name FROM Contacts LIMIT 2", "SELECT Name FROM Contacts ORDER BY Credit DESC OFFSET 1 ROWS FETCH FIRST 2 ROWS ONLY",
          "SELECT * FROM Contacts", "SELECT * FROM Invoices", "SELECT Contacts.* FROM Contacts",
          "SELECT c.Name FROM Contacts c", "SELECT c.Name AS n FROM Contacts AS c ORDER BY n DESC",
          "SELECT \"Name\", \"City\" FROM \"Contacts\"", "SELECT Name FROM Clients", "SELECT ROWID, Name FROM Contacts",
          "SELECT ROWMODID, Name FROM Contacts", "SELECT Name FROM Contacts WHERE ROWID = 2",
          "SELECT Name", "SELECT FROM Contacts", "SELECT Name FROM Nowhere", "SELECT Nothing FROM Contacts",
          "SELECT Name FROM Contacts WHERE", "SELECT Name FROM Contacts ORDER BY", "SELEKT Name FROM Contacts",
          "SELECT 'a' || 'b' FROM Contacts", "SELECT Name FROM Contacts;", "SELECT Name FROM Contacts; SELECT 1",
          "SELECT Photo FROM Contacts", "SELECT Scan FROM Invoices", "SELECT SearchText, TaxRate FROM Contacts, Invoices",
          "SELECT Label FROM Contacts ORDER BY Label", "SELECT Balance FROM Invoices ORDER BY Balance DESC",
          "select name from contacts where city = 'Boston'", "SELECT NAME FROM CONTACTS",
          "SELECT * FROM FileMaker_Tables", "SELECT FieldName, FieldType FROM FileMaker_Fields WHERE TableName = 'Contacts'",
          "SELECT * FROM FileMaker_BaseTables", "SELECT COUNT(*) FROM FileMaker_BaseTableFields",
          "WITH x AS (SELECT 1) SELECT * FROM x", "SELECT Name FROM Contacts WINDOW w AS ()"]:
    both(q)

# ---------------------------------------------------------------------------------------------
section("SQL joins, subqueries and set operations")
for q in [
        "SELECT c.Name, i.Number FROM Contacts c JOIN Invoices i ON i.ContactID = c.ROWID",
        "SELECT c.Name, i.Number, i.Amount FROM Contacts c INNER JOIN Invoices i ON c.ROWID = i.ContactID ORDER BY i.Amount",
        "SELECT c.Name, i.Number FROM Contacts c LEFT JOIN Invoices i ON i.ContactID = c.ROWID ORDER BY c.Name, i.Number",
        "SELECT c.Name, i.Number FROM Contacts c LEFT OUTER JOIN Invoices i ON i.ContactID = c.ROWID WHERE i.Number IS NULL",
        "SELECT c.Name, i.Number FROM Contacts c RIGHT JOIN Invoices i ON i.ContactID = c.ROWID",
        "SELECT c.Name, i.Number FROM Contacts c FULL OUTER JOIN Invoices i ON i.ContactID = c.ROWID",
        "SELECT c.Name, i.Number FROM Contacts c, Invoices i WHERE i.ContactID = c.ROWID",
        "SELECT c.Name, i.Number FROM Contacts c, Invoices i",
        "SELECT COUNT(*) FROM Contacts, Invoices", "SELECT COUNT(*) FROM Contacts CROSS JOIN Invoices",
        "SELECT c.Name, SUM(i.Amount) FROM Contacts c JOIN Invoices i ON i.ContactID = c.ROWID GROUP BY c.Name",
        "SELECT c.Name, COUNT(i.Number) FROM Contacts c LEFT JOIN Invoices i ON i.ContactID = c.ROWID GROUP BY c.Name ORDER BY 2 DESC, 1",
        "SELECT Clients.Name, Invoices.Number FROM Invoices JOIN Clients ON Clients.ROWID = Invoices.ContactID",
        "SELECT a.Name, b.Name FROM Contacts a, Clients b WHERE a.City = b.City AND a.Name < b.Name",
        "SELECT a.Name, b.Name FROM Contacts a JOIN Contacts b ON a.Credit < b.Credit ORDER BY 1, 2",
        "SELECT c.Name, i.Amount FROM Contacts c JOIN Invoices i ON c.Credit > i.Amount",
        "SELECT c.Name FROM Contacts c JOIN Invoices i ON i.Issued > c.Born AND i.ContactID = c.ROWID",
        "SELECT x.n FROM (SELECT Name AS n, Credit AS k FROM Contacts) x WHERE x.k > 100",
        "SELECT x.k + 1 FROM (SELECT Credit AS k FROM Contacts) x",
        "SELECT x.k FROM (SELECT Credit AS k FROM Contacts) x ORDER BY x.k",
        "SELECT x.k FROM (SELECT Credit AS k FROM Contacts) x WHERE x.k = '75'",
        "SELECT t.total FROM (SELECT SUM(Amount) AS total FROM Invoices) t",
        "SELECT t.c, t.s FROM (SELECT City AS c, SUM(Credit) AS s FROM Contacts GROUP BY City) t ORDER BY t.s",
        "SELECT x.b + 1 FROM (SELECT Born AS b FROM Contacts) x",
        "SELECT * FROM (SELECT Name FROM Contacts OFFSET 1 ROWS) x",
        "SELECT Name FROM Contacts WHERE ROWID IN (SELECT ContactID FROM Invoices)",
        "SELECT Name FROM Contacts WHERE ROWID NOT IN (SELECT ContactID FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit IN (SELECT Amount FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit IN (SELECT Paid FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit NOT IN (SELECT Paid FROM Invoices)",
        "SELECT Name FROM Contacts WHERE CAST(Credit AS VARCHAR) IN (SELECT CAST(Paid AS VARCHAR) FROM Invoices)",
        "SELECT Name FROM Contacts c WHERE EXISTS (SELECT * FROM Invoices i WHERE i.ContactID = c.ROWID)",
        "SELECT Name FROM Contacts c WHERE NOT EXISTS (SELECT * FROM Invoices i WHERE i.ContactID = c.ROWID)",
        "SELECT Name FROM Contacts c WHERE EXISTS (SELECT * FROM Invoices i WHERE i.Amount > c.Credit)",
        "SELECT Name, (SELECT COUNT(*) FROM Invoices i WHERE i.ContactID = c.ROWID) FROM Contacts c",
        "SELECT Name, (SELECT SUM(Amount) FROM Invoices i WHERE i.ContactID = c.ROWID) FROM Contacts c",
        "SELECT Name, (SELECT MAX(Issued) FROM Invoices i WHERE i.ContactID = c.ROWID) FROM Contacts c",
        "SELECT Name, Credit - (SELECT AVG(Credit) FROM Contacts) FROM Contacts",
        "SELECT Name FROM Contacts WHERE Credit > (SELECT AVG(Credit) FROM Contacts)",
        "SELECT Name FROM Contacts WHERE Credit = (SELECT MAX(Credit) FROM Contacts)",
        "SELECT Name FROM Contacts WHERE Credit = (SELECT Credit FROM Contacts)",
        "SELECT (SELECT Name FROM Contacts WHERE 1 = 0) FROM Invoices",
        "SELECT Name FROM Contacts WHERE Credit > ANY (SELECT Amount FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit > ALL (SELECT Amount FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit < ALL (SELECT Paid FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit = SOME (SELECT Paid FROM Invoices)",
        "SELECT Name FROM Contacts WHERE Credit <> ALL (SELECT Amount FROM Invoices WHERE 1 = 0)",
        "SELECT Name FROM Contacts UNION SELECT Number FROM Invoices",
        "SELECT Name FROM Contacts UNION ALL SELECT Name FROM Clients",
        "SELECT City FROM Contacts UNION SELECT City FROM Clients ORDER BY 1",
        "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1",
        "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices",
        "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY Contacts.Credit",
        "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY Credit DESC",
        "SELECT Credit AS k FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY k",
        "SELECT Credit FROM Contacts UNION SELECT '75' FROM Invoices",
        "SELECT Credit FROM Contacts UNION ALL SELECT Paid FROM Invoices ORDER BY 1 DESC",
        "SELECT Born FROM Contacts UNION SELECT Issued FROM Invoices ORDER BY 1",
        "SELECT Created FROM Contacts UNION SELECT Due FROM Invoices ORDER BY 1",
        "SELECT CallAt FROM Contacts UNION SELECT TIME '12:00:00' FROM Invoices ORDER BY 1",
        "SELECT Credit FROM Contacts EXCEPT SELECT Paid FROM Invoices",
        "SELECT Credit FROM Contacts INTERSECT SELECT Paid FROM Invoices",
        "SELECT City FROM Contacts EXCEPT SELECT 'Boston' FROM Invoices",
        "SELECT City FROM Contacts INTERSECT SELECT City FROM Clients WHERE Credit > 100",
        "SELECT Name, Credit FROM Contacts UNION SELECT Number, Amount FROM Invoices ORDER BY 2",
        "SELECT Name FROM Contacts UNION SELECT Credit FROM Contacts",
        "SELECT Name, City FROM Contacts UNION SELECT Number FROM Invoices",
        "SELECT Credit FROM Contacts UNION SELECT 1e20 FROM Invoices UNION SELECT 0.00001 FROM Invoices ORDER BY 1",
        "SELECT Credit FROM Contacts UNION SELECT 12345678901234567890123456789012345678901 FROM Invoices ORDER BY 1",
        "SELECT Name FROM Contacts WHERE City IN (SELECT City FROM Contacts GROUP BY City HAVING COUNT(*) > 1)",
        "SELECT Name FROM Contacts WHERE Credit IN (SELECT Credit FROM Contacts ORDER BY Credit FETCH FIRST 1 ROWS ONLY)",
        "SELECT COUNT(*) FROM (SELECT DISTINCT City FROM Contacts) d",
        "SELECT Name FROM Contacts WHERE Credit IN (75, (SELECT MAX(Paid) FROM Invoices))",
        "SELECT i.Number, (SELECT Name FROM Clients WHERE ROWID = i.ContactID) FROM Invoices i",
        "SELECT Number FROM Invoices WHERE Amount > (SELECT Credit FROM Contacts WHERE Name = 'Dana')",
        "SELECT COALESCE((SELECT Credit FROM Contacts WHERE Name = 'x'), -1) FROM Invoices",
        "SELECT (SELECT MAX(Amount) FROM Invoices) + 1 FROM Contacts",
        "SELECT ABS((SELECT MIN(Credit) - 1 FROM Contacts)) FROM Invoices",
]:
    both(q)

# ---------------------------------------------------------------------------------------------
section("SQL bound parameters")
ARGUMENTS = ['"75"', "75", '"75.0"', "75.00", '"0.50"', "0.5", '"1e2"', '""', '"Boston"', '"boston"',
             '"Ann Archer"', "Date ( 1 ; 15 ; 2001 )", '"2001-01-15"', '"1/15/2001"', "Time ( 17 ; 45 ; 0 )",
             '"17:45:00"', "Timestamp ( Date ( 4 ; 2 ; 2023 ) ; Time ( 12 ; 0 ; 0 ) )", '"2023-04-02 12:00:00"',
             "12345678901234567890123", "-1", '"abc"', "1.0000000000000001", "10^20", "0.00001", "250.5",
             '"250.50"', "1500", "1 = 1"]
PARAMETER_QUERIES = ["SELECT Name FROM Contacts WHERE Credit = ?", "SELECT Name FROM Contacts WHERE Credit > ?",
                     "SELECT Name FROM Contacts WHERE Name = ?", "SELECT Name FROM Contacts WHERE City = ?",
                     "SELECT Name FROM Contacts WHERE Born = ?", "SELECT Name FROM Contacts WHERE CallAt = ?",
                     "SELECT Name FROM Contacts WHERE Created = ?", "SELECT ? FROM Contacts",
                     "SELECT ? + 1 FROM Contacts WHERE Credit = 0", "SELECT ? * 2 FROM Contacts WHERE Credit = 0",
                     "SELECT Credit + ? FROM Contacts", "SELECT Name FROM Contacts WHERE Credit IN (?, 1500)",
                     "SELECT LENGTH(?) FROM Contacts WHERE Credit = 0", "SELECT Name FROM Contacts WHERE ? = Credit",
                     "SELECT CAST(? AS NUMERIC) FROM Contacts WHERE Credit = 0",
                     "SELECT CAST(? AS VARCHAR) FROM Contacts WHERE Credit = 0",
                     "SELECT Name FROM Contacts WHERE Credit BETWEEN 0 AND ?",
                     "SELECT Name FROM Contacts ORDER BY Name OFFSET ? ROWS",
                     "SELECT Name FROM Contacts ORDER BY Name FETCH FIRST ? ROWS ONLY",
                     "SELECT Name FROM Contacts WHERE COALESCE(Credit, 0) = ?",
                     "SELECT Name FROM Contacts WHERE ? IN (Credit, 1)",
                     "SELECT Name FROM Contacts WHERE CASE WHEN 1 = 1 THEN Credit END = ?",
                     "SELECT Name, NULLIF(Credit, ?) FROM Contacts",
                     "SELECT MAX(Credit, ?) FROM Contacts", "SELECT MIN(Credit, ?) FROM Contacts",
                     "SELECT City FROM Contacts GROUP BY City HAVING COALESCE(SUM(Credit), 0) = ?",
                     "SELECT Name FROM Contacts WHERE Credit * 1 = ?",
                     "SELECT Name FROM Contacts WHERE (SELECT MAX(Credit) FROM Contacts) = ?",
                     "SELECT Name FROM Contacts WHERE Credit IN (SELECT Credit FROM Clients WHERE Credit = ?)",
                     "SELECT Number FROM Invoices WHERE Amount > ?", "SELECT Number FROM Invoices WHERE Issued = ?",
                     "SELECT Number FROM Invoices WHERE Due > ?", "SELECT Number FROM Invoices WHERE Paid = ?"]
for q in PARAMETER_QUERIES:
    for a in ARGUMENTS:
        case(host_sql(q, a))
for q in ["SELECT Name FROM Contacts WHERE Credit = ?", "SELECT Name FROM Contacts WHERE Name = ?",
          "SELECT ? FROM Contacts WHERE Credit = 0", "SELECT Name FROM Contacts WHERE Born = ?",
          "SELECT Credit + ? FROM Contacts"]:
    for a in ARGUMENTS:
        case(plugin_sql_ex(q, a))
for q, args in [("SELECT Name FROM Contacts WHERE Credit > ? AND City = ?", ['"100"', '"Boston"']),
                ("SELECT Name FROM Contacts WHERE Credit > ? AND City = ?", ["100", '"Boston"']),
                ("SELECT ?, ?, ? FROM Contacts WHERE Credit = 0", ["1", '"1"', '""']),
                ("SELECT Name FROM Contacts WHERE Credit = ?", []),
                ("SELECT Name FROM Contacts WHERE Credit = ?", ["75", "76"]),
                ("SELECT Name FROM Contacts", ["75"]),
                ("SELECT ? || ? FROM Contacts", ['"a"', '"b"']),
                ("SELECT Name FROM Contacts WHERE Name LIKE ?", ['"%a%"']),
                ("SELECT Name FROM Contacts WHERE Credit = ? OR Credit = ?", ['"0"', "1500"]),
                ("SELECT Name FROM Contacts ORDER BY Name OFFSET ? ROWS FETCH FIRST ? ROWS ONLY", ["1", "2"]),
                ("SELECT Name FROM Contacts ORDER BY Name OFFSET ? ROWS FETCH FIRST ? ROWS ONLY", ['"1"', '"2"']),
                ("SELECT Name FROM Contacts ORDER BY Name FETCH FIRST ? PERCENT ROWS ONLY", ["50"])]:
    case(host_sql(q, *args))
    case(plugin_sql_ex(q, *args))

# ---------------------------------------------------------------------------------------------
section("SQL changes read back")
READ_CONTACTS = host_sql("SELECT Name, City, Born, Credit, CallAt, Created FROM Contacts")
READ_INVOICES = host_sql("SELECT Number, ContactID, Issued, Due, Amount, Paid, TaxRate, Balance FROM Invoices")
CHANGES = []
for col, values in [("Credit", ["75", "'75'", "'0.50'", "'1e2'", "1e20", "0.00001", "1.0000000000000001",
                                "12345678901234567890123456789012345678901", "-0.5", "''", "NULL", "'abc'",
                                "DATE '2024-01-01'", "2.50", "-0", "007"]),
                    ("Name", ["'Zed'", "''", "NULL", "75", "1.50", "DATE '2024-01-01'", "' pad '", "'É'"]),
                    ("Born", ["DATE '2024-02-29'", "'2024-02-29'", "'2/29/2024'", "'2023-02-29'", "''", "NULL",
                              "TIMESTAMP '2024-01-01 10:00:00'", "'abc'", "45000", "DATE '2024-01-01' + 10"]),
                    ("CallAt", ["TIME '08:15:00'", "'08:15:00'", "'8:15'", "'25:00:00'", "3600", "''", "NULL",
                                "TIME '12:00:00.5'"]),
                    ("Created", ["TIMESTAMP '2024-01-02 03:04:05'", "'2024-01-02 03:04:05'", "DATE '2024-01-02'",
                                 "'2024-01-02'", "''", "NULL", "TIMESTAMP '2024-01-02 03:04:05.678'"])]:
    for v in values:
        CHANGES.append((f"INSERT INTO Contacts (Name, {col}) VALUES ('New', {v})" if col != "Name"
                        else f"INSERT INTO Contacts (Name, City) VALUES ({v}, 'X')", READ_CONTACTS))
        CHANGES.append((f"UPDATE Contacts SET {col} = {v} WHERE Name = 'Bob Baker'", READ_CONTACTS))
for stmt in ["UPDATE Contacts SET Credit = Credit * 1.1", "UPDATE Contacts SET Credit = Credit / 3",
             "UPDATE Contacts SET Credit = Credit + 0.00001", "UPDATE Contacts SET Credit = -Credit WHERE Credit > 100",
             "UPDATE Contacts SET Name = UPPER(Name)", "UPDATE Contacts SET Name = Name + ' Jr'",
             "UPDATE Contacts SET Born = Born + 1", "UPDATE Contacts SET CallAt = CallAt + 60",
             "UPDATE Contacts SET Created = Created + 86400", "UPDATE Contacts SET City = NULL WHERE City = 'Boston'",
             "UPDATE Contacts SET Credit = NULL", "UPDATE Contacts SET Credit = CAST(Name AS NUMERIC)",
             "UPDATE Contacts SET Name = CAST(Credit AS VARCHAR)", "UPDATE Contacts SET Credit = LENGTH(Name)",
             "UPDATE Contacts SET Born = CAST(Created AS DATE)", "UPDATE Contacts SET CallAt = CAST(Created AS TIME)",
             "UPDATE Contacts SET Credit = 1 WHERE 1 = 0", "UPDATE Contacts SET Nothing = 1",
             "UPDATE Contacts SET Credit = Credit WHERE Credit = '75'", "UPDATE Contacts SET SearchText = 'Chicago'",
             "DELETE FROM Contacts WHERE City = 'Boston'", "DELETE FROM Contacts WHERE Credit > 100",
             "DELETE FROM Contacts WHERE Credit = '0'", "DELETE FROM Contacts", "DELETE FROM Contacts WHERE Born < DATE '1990-01-01'",
             "DELETE FROM Contacts WHERE Name LIKE '%a%'", "DELETE FROM Contacts WHERE CallAt > '12:00:00'",
             "INSERT INTO Contacts (Name, Credit) SELECT Number, Amount FROM Invoices",
             "INSERT INTO Contacts (Name, Born) SELECT Number, Issued FROM Invoices",
             "INSERT INTO Contacts (Name, Credit) SELECT Name, Credit * 2 FROM Contacts",
             "INSERT INTO Contacts VALUES ('All', 'Oslo', DATE '2000-01-01', 5, TIME '01:02:03', TIMESTAMP '2000-01-01 01:02:03', NULL, 'x')",
             "INSERT INTO Contacts (Name, Name) VALUES ('a', 'b')", "INSERT INTO Contacts (Name) VALUES ('a'), ('b')",
             "INSERT INTO Contacts (Label) VALUES ('a')", "INSERT INTO Nowhere (a) VALUES (1)",
             "TRUNCATE TABLE Contacts"]:
    CHANGES.append((stmt, READ_CONTACTS))
for stmt in ["UPDATE Invoices SET Paid = Amount", "UPDATE Invoices SET Paid = NULL", "UPDATE Invoices SET Amount = Amount * 1.0000000000000001",
             "UPDATE Invoices SET Issued = Issued + 31", "UPDATE Invoices SET Due = Due + 0.5",
             "UPDATE Invoices SET TaxRate = 0.25", "UPDATE Invoices SET TaxRate = '0.30'", "UPDATE Invoices SET Amount = '1e2'",
             "UPDATE Invoices SET Issued = Due", "UPDATE Invoices SET Due = Issued", "DELETE FROM Invoices WHERE Paid IS NULL",
             "INSERT INTO Invoices (Number, ContactID, Amount) VALUES ('INV-2000', 4, 12345678901234567890.123)",
             "INSERT INTO Invoices (Number, Amount, Paid) VALUES ('INV-2001', 0.1, 0.2)",
             "UPDATE Invoices SET Amount = Amount + 1e20 WHERE Number = 'INV-1001'"]:
    CHANGES.append((stmt, READ_INVOICES))
for stmt, read in CHANGES:
    case(f'{plugin_sql(stmt)} & "¶" & {read}')
for stmt, read in CHANGES[::3]:
    case(f'{host_sql(stmt)} & "¶" & {read}')
for args in [['"1e2"'], ["100"], ['"0.50"'], ['""'], ["12345678901234567890123"], ['"abc"'], ["Date ( 2 ; 29 ; 2024 )"]]:
    update = plugin_sql_ex("UPDATE Contacts SET Credit = ? WHERE Name = ?", *args, calc_text("dana dale"))
    case(f'{update} & "¶" & {READ_CONTACTS}')
    insert = plugin_sql_ex("INSERT INTO Contacts (Name, Born, Credit) VALUES (?, ?, ?)", calc_text("P"), *args, *args)
    case(f'{insert} & "¶" & {READ_CONTACTS}')

# ---------------------------------------------------------------------------------------------
section("SQL tables made and filled")
TABLE_DEFINITIONS = [
    "CREATE TABLE T (n NUMERIC, t VARCHAR, d DATE, tm TIME, ts TIMESTAMP)",
    "CREATE TABLE T (n DECIMAL, t CHAR(10), d DATE, tm TIME, ts TIMESTAMP)",
    "CREATE TABLE T (n INT, t VARCHAR(255), d DATE, tm TIME, ts TIMESTAMP)",
    "CREATE TABLE \"T\" (\"n\" NUMERIC DEFAULT 7, \"t\" VARCHAR DEFAULT 'x', \"d\" DATE, \"tm\" TIME, \"ts\" TIMESTAMP)",
    "CREATE TABLE T (n NUMERIC UNIQUE, t VARCHAR NOT NULL, d DATE, tm TIME, ts TIMESTAMP)",
]
ROWS = [
    ["1", "'a'", "DATE '2024-01-01'", "TIME '01:00:00'", "TIMESTAMP '2024-01-01 01:00:00'"],
    ["1e20", "'75'", "'2024-02-29'", "'13:30:00'", "'2024-02-29 13:30:00'"],
    ["0.00001", "'0.50'", "NULL", "NULL", "NULL"],
    ["1.0000000000000001", "''", "DATE '1900-01-01'", "TIME '23:59:59'", "TIMESTAMP '1900-01-01 00:00:00'"],
    ["12345678901234567890123456789012345678901", "'1e2'", "DATE '4000-12-31'", "TIME '00:00:00'",
     "TIMESTAMP '4000-12-31 23:59:59'"],
    ["-2.5", "NULL", "'1/2/2024'", "'7:05'", "'2024-01-02'"],
    ["'12'", "5", "DATE '2024-01-01' + 1", "TIME '10:00:00' + 60", "TIMESTAMP '2024-01-01 00:00:00' + 0.5"],
]
TABLE_QUERIES = ["SELECT * FROM T", "SELECT n, t FROM T ORDER BY n", "SELECT n FROM T ORDER BY n DESC",
                 "SELECT t FROM T ORDER BY t", "SELECT d, tm, ts FROM T ORDER BY d", "SELECT SUM(n), MAX(n), MIN(n), AVG(n) FROM T",
                 "SELECT n + 1, d + 1, tm + 1, ts + 1 FROM T", "SELECT COUNT(*), COUNT(n), COUNT(t), COUNT(d) FROM T",
                 "SELECT t FROM T WHERE n > 1", "SELECT n FROM T WHERE t = '75'", "SELECT n FROM T WHERE n = '1e20'",
                 "SELECT n FROM T WHERE d = DATE '2024-02-29'", "SELECT CAST(n AS VARCHAR), CAST(t AS NUMERIC) FROM T"]
for i, definition in enumerate(TABLE_DEFINITIONS):
    for j, query in enumerate(TABLE_QUERIES):
        # Each definition meets every query, with a window of the rows that turns with both.
        rows = [ROWS[(i + j + k) % len(ROWS)] for k in range(3)]
        inserts = [plugin_sql(f"INSERT INTO T (n, t, d, tm, ts) VALUES ({', '.join(r)})") for r in rows]
        case(plugin_sql(definition), *inserts, host_sql(query), plugin_sql(query))
for row in ROWS:
    case(plugin_sql(TABLE_DEFINITIONS[0]), plugin_sql(f"INSERT INTO T (n, t, d, tm, ts) VALUES ({', '.join(row)})"),
         host_sql("SELECT * FROM T"), plugin_sql("SELECT * FROM T"), plugin_sql_ex("SELECT * FROM T", use_record_data=1) +
         ' & RyxTavrel_GetRecordData ( 0 ; 0 ) & "/" & RyxTavrel_GetRecordData ( 0 ; 2 ) & "/" & RyxTavrel_GetRecordData ( 0 ; 4 )')
for extra in ["ALTER TABLE T ADD m NUMERIC", "ALTER TABLE T DROP t", "DROP TABLE T", "CREATE INDEX ON T (n)",
              "ALTER TABLE T ALTER n SET DEFAULT 3", "ALTER TABLE T RENAME TO U"]:
    case(plugin_sql(TABLE_DEFINITIONS[0]), plugin_sql("INSERT INTO T (n, t) VALUES (1, 'a')"), plugin_sql(extra),
         plugin_sql("INSERT INTO T (n, t) VALUES (2, 'b')"), plugin_sql("SELECT * FROM T"), plugin_sql("SELECT * FROM U"))
case(plugin_sql(TABLE_DEFINITIONS[0]) + ' & "|" & ' + plugin_sql("INSERT INTO T (n) VALUES (1)"), host_sql("SELECT * FROM T"))
case(plugin_sql("CREATE TABLE Contacts (a NUMERIC)"), plugin_sql("SELECT * FROM Contacts"))
case(plugin_sql("CREATE TABLE T (a WHATEVER)"), plugin_sql("SELECT * FROM T"))

# ---------------------------------------------------------------------------------------------
section("Calculation arithmetic")
CALC_NUMBERS = ["0", "1", "-1", "2.5", "-0.5", "0.1", "0.2", "3", "10^20", "0.00001", "1.0000000000000001",
                "12345678901234567890123456789012345678901", "-12345678901234567890.123", "2/3", '"75"', '"0.50"',
                '"1e2"', '""', '"abc"', "Date ( 1 ; 15 ; 2001 )", "Time ( 17 ; 45 ; 0 )",
                "-7.5302895446687136390933366392450477", "(-42.1)", "-0.00000000000000001", "-0.0000000000000000003",
                "2691245270047458501684688325138"]
for op in ["+", "-", "*", "/", "^", "&", "=", "<", "≠", ">="]:
    for a, b in itertools.product(CALC_NUMBERS, repeat=2):
        case(f"{a} {op} {b}")
for e in ["0.1 + 0.2", "1 / 3 * 3", "2 / 3 + 1 / 3", "10^400", "10^401", "10^-400", "-2^2", "(-2)^2", "2^0.5", "(-8)^(1/3)",
          "1/0", "0/0", "Mod ( 1 ; 0 )", "1e20", "1E3 + 1", "1.0000000000000001 - 1", "99999999999999999999 + 1",
          "12345678901234567890 * 98765432109876543210", "1 - 0.9", "100 * 1.1", "3 * 0.1", "0.1 * 3 = 0.3",
          "-0", "- - 1", "+1", "1 + + 1", "1..2", ".5 + .5", "5.", "1,5", "Abs ( -0 )", "Int ( -0.5 )"]:
    case(e)

# ---------------------------------------------------------------------------------------------
section("Calculation functions")
for x in CALC_NUMBERS + ["2.45", "-2.45", "2.5", "-2.5", "1.005", "123456.789", "-0.0000001"]:
    for f in ["Round ( {} ; 0 )", "Round ( {} ; 1 )", "Round ( {} ; -35 )", "Round ( {} ; 35 )", "-{}", "-( {} )",
              "- - {}", "Mod ( 1 ; {} )", "1 / {}", "Abs ( -{} )", "Round ( {} ; 2 )", "Round ( {} ; -1 )", "Round ( {} ; 20 )",
              "Mod ( {} ; 3 )", "Mod ( {} ; -3 )", "Mod ( {} ; 0.7 )", "Int ( {} )", "Abs ( {} )", "Min ( {} ; 1 )",
              "Max ( {} ; 1 ; -1 )", "Truncate ( {} ; 1 )", "Div ( {} ; 2 )", "Ceiling ( {} )", "Floor ( {} )",
              "GetAsNumber ( {} )", "GetAsText ( {} )", "GetAsBoolean ( {} )", "Length ( {} )", "IsEmpty ( {} )",
              "Sign ( {} )", "Sqrt ( {} )"]:
        case(f.format(x))
for t in ['"75"', '"0.50"', '"1e2"', '"1E2"', '""', '"abc"', '"12abc34"', '"-5"', '"- 5"', '"1,5"', '"1.5.6"',
          '"$12.30"', '" 42 "', '"1/15/2001"', '"2001-01-15"', '"17:45"', '"17:45:30"', '"1/15/2001 17:45"',
          '"2001-01-15 17:45:00"', '"45000"', '"12345678901234567890123456789012345678901"', '".5"', '"Ann¶Bob"',
          '"True"', '"0"']:
    for f in ["GetAsNumber ( {} )", "GetAsDate ( {} )", "GetAsTime ( {} )", "GetAsTimestamp ( {} )",
              "GetAsText ( {} )", "GetAsBoolean ( {} )", "{} + 0", "{} * 1", "Length ( {} )", "Upper ( {} )",
              "Lower ( {} )", "Trim ( {} )", "Left ( {} ; 2 )", "Right ( {} ; 2 )", "Middle ( {} ; 2 ; 2 )",
              "Position ( {} ; \"5\" ; 1 ; 1 )", "PatternCount ( {} ; \"1\" )", "Substitute ( {} ; \"1\" ; \"one\" )",
              "Exact ( {} ; \"75\" )", "Quote ( {} )", "ValueCount ( {} )", "GetValue ( {} ; 1 )", "Code ( {} )",
              "Year ( {} )", "Month ( {} )", "Day ( {} )", "Hour ( {} )", "Minute ( {} )", "Seconds ( {} )",
              "DayOfWeek ( {} )"]:
        case(f.format(t))
for e in ["Date ( 2 ; 29 ; 2024 )", "Date ( 2 ; 30 ; 2024 )", "Date ( 13 ; 1 ; 2024 )", "Date ( 0 ; 1 ; 2024 )",
          "Date ( 1 ; 0 ; 2024 )", "Date ( 1 ; 1 ; 0 )", "Date ( 1 ; 1 ; 4001 )", "Date ( 12 ; 31 ; 4000 ) + 1",
          "Date ( 1 ; 1 ; 1 ) - 1", "Date ( 1 ; 15 ; 2001 ) + 30", "Date ( 1 ; 15 ; 2001 ) - Date ( 1 ; 1 ; 2001 )",
          "Date ( 1 ; 15 ; 2001 ) * 1", "Date ( 1 ; 15 ; 2001 ) + 0.5", "Date ( 1.5 ; 15 ; 2001 )",
          "Time ( 25 ; 0 ; 0 )", "Time ( -1 ; 0 ; 0 )", "Time ( 0 ; 90 ; 0 )", "Time ( 1 ; 2 ; 3.5 )",
          "Time ( 17 ; 45 ; 0 ) + 60", "Time ( 17 ; 45 ; 0 ) - Time ( 9 ; 30 ; 0 )", "Time ( 17 ; 45 ; 0 ) * 2",
          "Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 1 ; 2 ; 3 ) )", "Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 25 ; 0 ; 0 ) )",
          "Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 1 ; 2 ; 3 ) ) + 86400",
          "Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 1 ; 2 ; 3 ) ) - Timestamp ( Date ( 1 ; 1 ; 2023 ) ; Time ( 0 ; 0 ; 0 ) )",
          "Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 0 ; 0 ; 0.25 ) )", "GetAsNumber ( Date ( 1 ; 1 ; 2024 ) )",
          "GetAsNumber ( Time ( 1 ; 0 ; 0 ) )", "GetAsNumber ( Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 1 ; 0 ; 0 ) ) )",
          "GetAsDate ( 738000 )", "GetAsTime ( 3661 )", "GetAsTimestamp ( 63800000000 )", "GetAsText ( Date ( 1 ; 1 ; 2024 ) )",
          "Year ( Date ( 2 ; 29 ; 2024 ) + 366 )", "DayOfWeek ( Date ( 1 ; 1 ; 2024 ) )",
          "Hour ( Time ( 30 ; 0 ; 0 ) )", "Seconds ( Time ( 0 ; 0 ; 1.75 ) )",
          "Let ( [ x = 1 ; y = 2 ] ; x + y )", "Let ( x = 10^20 ; x + 1 )", "Let ( [ a = \"75\" ; b = a + 1 ] ; b & a )",
          "Let ( x = 1 ; Let ( x = x + 1 ; x ) )", "Let ( [ $v = 5 ] ; $v * 2 )", "Let ( [ x = 1 ; x = x + 1 ] ; x )",
          "Case ( 1 = 2 ; \"a\" ; 2 = 2 ; \"b\" ; \"c\" )", "Case ( 0 ; 1 )", "Case ( \"\" ; 1 ; 2 )", "Case ( \"0\" ; 1 ; 2 )",
          "Case ( \"abc\" ; 1 ; 2 )", "Case ( 0.5 ; 1 ; 2 )", "If ( 1 ; \"yes\" ; \"no\" )", "If ( 0 ; \"yes\" )",
          "If ( \"1e2\" ; 1 ; 0 )", "If ( Date ( 1 ; 1 ; 2024 ) ; 1 ; 0 )", "If ( 1 ; 1 ; 1 / 0 )",
          "Evaluate ( \"1 + 2\" )", "Evaluate ( \"10^20 + 1\" )", "Evaluate ( \"Name\" )", "Evaluate ( \"(\" )",
          "Char ( 65 )", "Char ( 233 )", "Char ( 0 )", "Char ( 65066 )", "Code ( \"A\" )", "Code ( \"\" )",
          "List ( 1 ; \"\" ; 2 )", "LeftValues ( \"a¶b¶c\" ; 2 )", "RightValues ( \"a¶b¶c\" ; 1 )",
          "MiddleValues ( \"a¶b¶c\" ; 2 ; 1 )", "FilterValues ( \"a¶b¶c\" ; \"b¶c¶d\" )", "Upper ( \"straße\" )",
          "Lower ( \"ÉCOLE\" )", "Length ( \"É\" )", "Left ( \"abc\" ; -1 )", "Middle ( \"abc\" ; 0 ; 2 )",
          "Position ( \"banana\" ; \"a\" ; 1 ; 2 )", "Position ( \"banana\" ; \"a\" ; 10 ; -1 )",
          "Substitute ( \"aaa\" ; \"a\" ; \"\" )", "Substitute ( \"aaa\" ; \"\" ; \"b\" )", "Exact ( \"a\" ; \"A\" )",
          "\"a\" = \"A\"", "\"a\" < \"B\"", "\"10\" < \"9\"", "10 < \"9\"", "\"\" = 0", "Quote ( \"say \\\"hi\\\"\" )",
          "Name", "City", "Born", "Credit", "CallAt", "Created", "SearchText", "Label", "Contacts::Credit * 2",
          "Contacts::Born + 1", "Contacts::CallAt + 1", "Contacts::Created + 1", "Credit / 7", "Credit & Name",
          "Invoices::Amount", "Clients::Name", "Get ( FileName )", "Get ( LayoutName )", "Get ( LayoutTableName )",
          "Get ( RecordID )", "DatabaseNames", "TableNames ( \"\" )", "FieldNames ( \"\" ; \"Contact Details\" )",
          "FieldType ( \"\" ; \"Contacts::Credit\" )", "LayoutNames ( \"\" )", "Unknown ( 1 )", "Round ( 1 )",
          "Round ( 1 ; 2 ; 3 )", "(1", "1)", "\"unterminated", "", "1 ;", "1 + ", "not 1", "1 and 0", "1 or 0",
          "1 xor 1", "not \"\"", "1 and \"abc\""]:
    if e:
        case(e)

# ---------------------------------------------------------------------------------------------
section("Calculations with the host's ExecuteSQL")
for e in [f'{host_sql("SELECT Credit FROM Contacts")} + 1', f'GetAsNumber ( {host_sql("SELECT SUM(Credit) FROM Contacts")} ) * 2',
          f'ValueCount ( ExecuteSQL ( "SELECT Name FROM Contacts" ; "" ; "" ) )',
          f'ExecuteSQL ( "SELECT Name, Credit FROM Contacts" ; "" ; "" )',
          f'ExecuteSQL ( "SELECT Name, Credit FROM Contacts" ; "¶" ; "¶¶" )',
          f'ExecuteSQL ( "SELECT Name FROM Contacts" ; "," )', f'ExecuteSQL ( "SELECT Name FROM Contacts" )',
          f'ExecuteSQL ( "" ; "" ; "" )', f'ExecuteSQL ( "SELECT Born FROM Contacts" ; "" ; "" ) + 1',
          f'GetAsDate ( {host_sql("SELECT MIN(Born) FROM Contacts")} ) + 1',
          f'Let ( s = {host_sql("SELECT Credit FROM Contacts WHERE Credit = 250.5")} ; s * 2 )',
          f'{host_sql("SELECT 1e20 FROM Contacts WHERE Credit = 0")} + 1',
          f'{host_sql("SELECT 0.00001 FROM Contacts WHERE Credit = 0")} * 1']:
    case(e)

# ---------------------------------------------------------------------------------------------
section("Plug-in functions")
for sql in ["SELECT * FROM Contacts", "SELECT * FROM Invoices", "SELECT Credit, Born, CallAt, Created FROM Contacts",
            "SELECT Amount / 3, Issued + 1, Due + 1 FROM Invoices", "SELECT 1e20, 0.00001, 1.0000000000000001 FROM Contacts",
            "SELECT 12345678901234567890123456789012345678901 FROM Invoices", "SELECT Name FROM Contacts WHERE 1 = 0",
            "SELECT NULL, '', 0 FROM Invoices", "SELECT CAST(Credit AS VARCHAR), CAST('5' AS NUMERIC) FROM Contacts",
            "SELECT SUM(Credit), AVG(Credit) FROM Contacts", "SELECT Nothing FROM Contacts"]:
    case(plugin_sql_ex(sql, use_record_data=1) + ' & "|" & RyxTavrel_GetRecordDataRowCount & "|" & '
         'RyxTavrel_GetRecordDataColumnCount & "|" & RyxTavrel_GetRecordData ( 0 ; 0 ) & "|" & '
         'RyxTavrel_GetRecordData ( 1 ; 1 ) & "|" & RyxTavrel_GetRecordData ( 2 ; 2 ) & "|" & RyxTavrel_GetRecordData ( 9 ; 9 )')
    case(f'RyxTavrel_ExecuteSQL ( {calc_text(sql)} )')
    case(f'RyxTavrel_ExecuteSQLEx ( "" ; {calc_text(sql)} )')
    case(f'RyxTavrel_ExecuteSQLEx ( "Sales" ; {calc_text(sql)} ; 0 ; "" ; "" )')
for v in ["Date ( 1 ; 15 ; 2001 )", "\"1/15/2001\"", "\"2001-01-15\"", "\"\"", "\"abc\"", "738000", "Born",
          "Time ( 17 ; 45 ; 30 )", "\"17:45\"", "CallAt", "Created", "Timestamp ( Date ( 1 ; 1 ; 2024 ) ; Time ( 1 ; 2 ; 3 ) )",
          "\"1/1/2024 1:02:03 PM\"", "3661", "Date ( 12 ; 31 ; 4000 )", "Time ( 0 ; 0 ; 0.5 )"]:
    for f in ["RyxTavrel_GetAsSQLDate ( {} )", "RyxTavrel_GetAsSQLTime ( {} )", "RyxTavrel_GetAsSQLTimestamp ( {} )"]:
        case(f.format(v))
for v in ["\"O'Brien\"", "\"back\\\\slash\"", "\"''\"", "\"\"", "\"plain\"", "75"]:
    case(f"RyxTavrel_EscapeQuotes ( {v} )")
for crit, fields in [("Credit=75", "Name¶Credit"), ("Credit=75.0", "Name"), ("Credit=0.50", "Name"), ("Born=1/15/2001", "Name¶Born"),
                     ("Born=2001-01-15", "Name"), ("CallAt=17:45:00", "Name¶CallAt"), ("City=boston", "Name¶Credit¶Born¶CallAt¶Created"),
                     ("Credit=1e2", "Name"), ("Credit=", "Name"), ("Name=dana dale", "Credit¶Created")]:
    case(f'RyxTavrel_FindRecords ( "Contacts" ; "{crit}" ; "{fields}" )')
for fields in ["Credit", "Born", "CallAt", "Created", "Name", "Label"]:
    case(f'RyxTavrel_GetFieldValueByID ( "Contacts" ; "{fields}" ; 2 )')
for values in ["Credit=1e20", "Credit=0.00001", "Credit=12345678901234567890123456789012345678901", "Credit=\\\"75\\\"",
               "Born=2/29/2024", "Born=2024-02-29", "CallAt=8:15", "Created=1/2/2024 3:04:05", "Credit=abc"]:
    case(f'RyxTavrel_AddRecord ( "Contacts" ; "Name=Z¶{values}" ) & "¶" & {READ_CONTACTS}')
    case(f'RyxTavrel_UpdateRecordByID ( "Contacts" ; 2 ; "{values}" ) & "¶" & {READ_CONTACTS}')

# ---------------------------------------------------------------------------------------------
section("Number fields holding long, small and empty values")
STORED_NUMBERS = ["1e20", "0.00001", "1.0000000000000001", "12345678901234567890123456789012345678901", "-0.5", "''",
                  "'1e2'", "1e300", "1e400", "-1e400", "12345678901234567.5", "0.30000000000000004"]
STORED_READS = ["SELECT Name, Credit FROM Contacts", "SELECT LENGTH(Credit), UPPER(Credit), LOWER(Credit) FROM Contacts",
                "SELECT TRIM(Credit), SUBSTRING(Credit, 1, 4), REPLACE(Credit, '0', 'o') FROM Contacts",
                "SELECT Name FROM Contacts WHERE Credit LIKE '1%'", "SELECT Name FROM Contacts WHERE COALESCE(Credit, 0) LIKE '%0%'",
                "SELECT STRVAL(Credit), CAST(Credit AS VARCHAR), LEFT(Credit, 4), RIGHT(Credit, 4) FROM Contacts",
                "SELECT Credit + 1, Credit * 2, -Credit, Credit / 3 FROM Contacts",
                "SELECT Name FROM Contacts WHERE Credit > 1000", "SELECT Name FROM Contacts WHERE Credit * 1.0000000000000001 > 1000",
                "SELECT Name FROM Contacts WHERE Credit > 1000000", "SELECT Name FROM Contacts WHERE Credit < 0.001",
                "SELECT COUNT(Credit), SUM(Credit), MIN(Credit), MAX(Credit), AVG(Credit) FROM Contacts",
                "SELECT Name FROM Contacts ORDER BY Credit", "SELECT MAX(Credit, '100'), MIN(Credit, '100') FROM Contacts",
                "SELECT Credit FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1",
                "SELECT x + 1 FROM (SELECT DISTINCT Credit * 1.0000000000000001 AS x FROM Contacts) d",
                "SELECT Name FROM Contacts WHERE CASE WHEN Credit > 0 THEN Credit END = 1e20",
                "SELECT ROUND(Credit, 2), ABS(Credit), SIGN(Credit), NUMVAL(Credit) FROM Contacts",
                "SELECT Name FROM Contacts WHERE Credit IS NULL", "SELECT Name FROM Contacts WHERE Credit = ''"]
for v in STORED_NUMBERS:
    for read in STORED_READS:
        update = plugin_sql(f"UPDATE Contacts SET Credit = {v} WHERE Name = 'Bob Baker'")
        case(f'{update} & "¶" & {host_sql(read)}')
    insert = plugin_sql(f"INSERT INTO Invoices (Number, Amount, Paid) VALUES ('N', {v}, {v})")
    read = host_sql("SELECT Number, Amount, Paid, Balance FROM Invoices WHERE Paid IS NOT NULL OR Number = 'N'")
    case(f'{insert} & "¶" & {read}')
    case(plugin_sql(f"UPDATE Contacts SET Credit = {v}"),
         plugin_sql_ex("SELECT Credit, LENGTH(Credit) FROM Contacts", use_record_data=1) +
         ' & RyxTavrel_GetRecordData ( 0 ; 0 ) & "/" & RyxTavrel_GetRecordData ( 0 ; 1 )',
         plugin_sql("SELECT Credit, Credit + 0 FROM Contacts"))
for stmt in ["UPDATE Invoices SET Paid = '' WHERE Number = 'INV-1002'", "INSERT INTO Invoices (Number, Paid) VALUES ('E', '')",
             "UPDATE Invoices SET Paid = ' ' WHERE Number = 'INV-1002'"]:
    for read in ["SELECT Number FROM Invoices WHERE Paid > 1000000", "SELECT COUNT(Paid), SUM(Paid) FROM Invoices",
                 "SELECT Number FROM Invoices WHERE Paid IS NULL", "SELECT Number, Balance FROM Invoices"]:
        case(f'{plugin_sql(stmt)} & "¶" & {host_sql(read)}')

# ---------------------------------------------------------------------------------------------
section("Number and text fields joined")
MAKE_M = [plugin_sql("CREATE TABLE M (V NUMERIC, W VARCHAR)"), plugin_sql("CREATE TABLE P (W VARCHAR)"),
          plugin_sql("INSERT INTO M (V, W) VALUES (0.5, '0.50')"), plugin_sql("INSERT INTO M (V, W) VALUES (1000, '1000.0')"),
          plugin_sql("INSERT INTO M (V, W) VALUES (1e20, '100000000000000000000')"),
          plugin_sql("INSERT INTO P (W) VALUES ('0.50')"), plugin_sql("INSERT INTO P (W) VALUES ('1000.0')"),
          plugin_sql("INSERT INTO P (W) VALUES ('1e20')")]
for with_index in [[], [plugin_sql("CREATE INDEX ON M (V)")], [plugin_sql("CREATE INDEX ON P (W)")]]:
    for q in ["SELECT COUNT(*) FROM M WHERE V = W", "SELECT COUNT(*) FROM M X JOIN P Y ON X.V = Y.W",
              "SELECT COUNT(*) FROM M X, P Y WHERE X.V = Y.W", "SELECT X.V, Y.W FROM M X LEFT JOIN P Y ON X.V = Y.W ORDER BY X.V",
              "SELECT V FROM M WHERE V IN (SELECT W FROM P) ORDER BY V", "SELECT W FROM P WHERE W IN (SELECT V FROM M) ORDER BY W",
              "SELECT COUNT(*) FROM P Y JOIN M X ON Y.W = X.V", "SELECT V FROM M WHERE EXISTS (SELECT * FROM P WHERE P.W = M.V)",
              "SELECT V FROM M UNION SELECT W FROM P ORDER BY 1"]:
        case(*MAKE_M, *with_index, host_sql(q))

# ---------------------------------------------------------------------------------------------
section("Numbers near the host's range")
for e in ["POWER(2, 1e400)", "POWER(2, 1e300)", "DEG(1e400)", "DEG(1e300)", "DATE '2024-01-01' + 1e400",
          "DATE '2024-01-01' + 1e300", "1e300 * 10", "1e300 * 1e300", "1e400 - 1e400", "1e400 * 0", "-1e400",
          "1e-400 * 1e400", "SQRT(1e400)", "ABS(-1e400)", "ROUND(1e400, 2)", "CAST(1e400 AS VARCHAR)", "STRVAL(1e400)",
          "NUMVAL('1e400')", "'1e400' * 1", "EXP(1000000)", "1e399 * 10", "9.99e399", "1e400 > 1", "LN(1e400)"]:
    both(f"SELECT {e} {ONE_ROW}")
for cond in ["Amount > -1e400", "Amount < 1e400", "Amount > -1e300", "Amount = 1e400", "Amount BETWEEN -1e400 AND 1e400"]:
    both(f"SELECT Number FROM Invoices WHERE {cond}")
for v in ["1e400", "1e300", "-1e400", "1e-400", "'1e400'", "1e399"]:
    insert = plugin_sql(f"INSERT INTO Invoices (Number, Amount) VALUES ('BIG', {v})")
    case(f'{insert} & "¶" & {READ_INVOICES}')
for a in ["10^400", "10^300", '"1e400"', "-10^400"]:
    case(host_sql("SELECT Number FROM Invoices WHERE Amount > ?", a))
    case(host_sql("SELECT ? * 1 FROM Invoices WHERE Number = 'INV-1001'", a))
    case(plugin_sql_ex("INSERT INTO Invoices (Number, Amount) VALUES ('BIG', ?)", a) + f' & "¶" & {READ_INVOICES}')

# ---------------------------------------------------------------------------------------------
section("Plug-in finds over number, date and time fields")
FIND_CRITERIA = ["Credit=75", "Credit=75.0", "Credit=075", "Credit=250.50", "Credit=250.5", "Credit=0", "Credit=-0",
                 "Credit=0.0", "Credit=1500", "Credit=1.5e3", "Credit=", "Credit=abc", "Credit=75<CR>0",
                 "Born=1/15/2001", "Born=2001-01-15", "Born=01/15/2001", "Born=15.1.2001", "CallAt=17:45:00",
                 "CallAt=17:45", "CallAt=5:45 PM", "Created=4/2/2023 12:00:00", "Created=2023-04-02 12:00:00",
                 "Created=4/2/2023 12:00 PM", "Name=dana dale", "City=boston", "rowid=4", "rowid=4.0", "rowid=04"]
for crit in FIND_CRITERIA:
    case(f'RyxTavrel_FindRecords ( "Contacts" ; "{crit}" ; "Name¶Credit¶Born¶CallAt¶Created" )')
    case(f'RyxTavrel_GetFieldValueByFind ( "Contacts" ; "Credit" ; "{crit}" )')
    case(f'RyxTavrel_UpdateRecordByFind ( "Contacts" ; "{crit}" ; "City=Found" ; 1 ) & "¶" & {READ_CONTACTS}')
    case(f'RyxTavrel_SetFieldValueByFind ( "Contacts" ; "Credit" ; "1e2" ; "{crit}" ) & "¶" & {READ_CONTACTS}')
    case(f'RyxTavrel_RemoveRecordByFind ( "Contacts" ; "{crit}" ; 1 ; 0 ; 0 ; 1 ) & "¶" & {READ_CONTACTS}')
for crit in ["Amount=99.9", "Amount=99.90", "Paid=", "Paid=200", "Issued=3/5/2024", "Due=4/5/2024 17:00:00", "ContactID=1"]:
    case(f'RyxTavrel_FindRecords ( "Invoices" ; "{crit}" ; "Number¶Amount¶Paid¶Issued¶Due¶Balance" )')

# ---------------------------------------------------------------------------------------------
# The shapes below put one name, value or form on several roads of one statement: a name in
# several queries or tables, a value written and bound, an equality spelled as IN, as CASE and as
# a join, and the same join with and without an index. A case that makes tables of its own runs
# them first, each statement a calculation of its own (a table is made at the idle time after).


def made(*statements):
    """Calculations that make and fill a case's own tables through the plug-in."""
    return [plugin_sql(s) for s in statements]


def written_and_bound(template, pairs, run=host_sql):
    """Each statement twice: with its value bound to "?" and with the value written in it."""
    for argument, literal in pairs:
        case(run(template.replace("?", literal)))
        case(run(template, argument))


# A value bound to "?" (a calculation) and the same value written in SQL.
BOUND_AND_WRITTEN = [("75", "75"), ("75.0", "75.0"), ('"75"', "'75'"), ('"75.0"', "'75.0'"), ('" 75"', "' 75'"),
                     ("250.5", "250.5"), ('"250.50"', "'250.50'"), ("1500", "1500"), ('"1.5e3"', "'1.5e3'"),
                     ("10^20", "100000000000000000000"), ("0.00001", "0.00001"), ("1/4", "0.25"), ("-0", "0"),
                     ("12345678901234567890123", "12345678901234567890123"), ('"abc"', "'abc'"), ('""', "''")]

section("Names in several queries: one AS name over a number and a text")
# Each pair: a number column and a text one, both named v, from two FROM items.
SAME_NAME_PAIRS = [
    ("SELECT Credit AS v FROM Contacts WHERE ROWID = 2", "SELECT Name AS v FROM Contacts WHERE ROWID = 1"),
    ("SELECT Credit * 1 AS v FROM Contacts WHERE ROWID = 2", "SELECT City AS v FROM Contacts WHERE ROWID = 4"),
    ("SELECT Amount AS v FROM Invoices WHERE Number = 'INV-1002'", "SELECT Number AS v FROM Invoices WHERE Number = 'INV-1001'"),
    ("SELECT Credit AS v FROM Contacts", "SELECT '250.50' AS v FROM Contacts WHERE ROWID = 1"),
    ("SELECT Credit AS v FROM Contacts WHERE ROWID = 4", "SELECT CAST(Credit AS VARCHAR) AS v FROM Contacts WHERE ROWID = 4"),
    ("SELECT Born AS v FROM Contacts WHERE ROWID = 2", "SELECT Name AS v FROM Contacts WHERE ROWID = 3"),
    ("SELECT CallAt AS v FROM Contacts WHERE ROWID = 4", "SELECT '17:45:00' AS v FROM Contacts WHERE ROWID = 1"),
]
SAME_NAME_USES = ["{0}.v + 1, {0}.v - 1, {0}.v * 2", "{0}.v / 2", "-{0}.v", "{0}.v + '|'", "LENGTH({0}.v)", "UPPER({0}.v)",
                  "CAST({0}.v AS VARCHAR)", "ROUND({0}.v, 0)", "COALESCE({0}.v, 0)",
                  "CASE WHEN {0}.v = '250.5' THEN 'y' ELSE 'n' END", "CASE {0}.v WHEN 250.5 THEN 'y' ELSE 'n' END"]
SAME_NAME_CONDITIONS = ["{0}.v = '250.5'", "{0}.v = 250.50", "{0}.v = '75.0'", "{0}.v > 100", "{0}.v < '3'",
                        "{0}.v IN ('250.5', 1)", "{0}.v LIKE '2%'", "{0}.v BETWEEN 200 AND 300"]
for number_query, text_query in SAME_NAME_PAIRS:
    orders = [f"({number_query}) a, ({text_query}) b", f"({text_query}) b, ({number_query}) a"]
    for items in orders:
        for use in SAME_NAME_USES:
            case(host_sql(f"SELECT {use.format('a')}, {use.format('b')} FROM {items}"))
        for cond in SAME_NAME_CONDITIONS:
            case(host_sql(f"SELECT COUNT(*) FROM {items} WHERE {cond.format('a')}"))
            case(host_sql(f"SELECT COUNT(*) FROM {items} WHERE {cond.format('b')}"))
        case(plugin_sql(f"SELECT a.v + 1, b.v + 1, a.v = b.v FROM {items}"))
    # The same name in a query and in the subqueries around and within it.
    for q in [f"SELECT v + 1 FROM ({number_query}) p WHERE v IN (SELECT v FROM ({text_query}) q)",
              f"SELECT v + 1 FROM ({number_query}) p WHERE v NOT IN (SELECT v FROM ({text_query}) q)",
              f"SELECT v + 1 FROM ({text_query}) q WHERE v NOT IN (SELECT v FROM ({number_query}) p)",
              f"SELECT (SELECT MAX(v) FROM ({text_query}) q) + '|', v + 1 FROM ({number_query}) p",
              f"SELECT v + 1, (SELECT MAX(v) FROM ({text_query}) q) + '|' FROM ({number_query}) p",
              f"SELECT (SELECT MAX(v) + 1 FROM ({number_query}) p), v + 1 FROM ({text_query}) q",
              f"SELECT p.v + 1 FROM ({number_query}) p WHERE EXISTS (SELECT * FROM ({text_query}) q WHERE q.v <> p.v)",
              f"SELECT p.v + 1 FROM ({number_query}) p WHERE (SELECT COUNT(*) FROM ({text_query}) q WHERE q.v < p.v) >= 0",
              f"SELECT v + 1 FROM ({number_query}) p UNION ALL SELECT v + '|' FROM ({text_query}) q",
              f"SELECT v + '|' FROM ({text_query}) q UNION ALL SELECT v + 1 FROM ({number_query}) p",
              f"SELECT v FROM ({number_query}) p UNION SELECT v FROM ({text_query}) q ORDER BY 1",
              f"SELECT d.v + 1 FROM (SELECT v FROM ({number_query}) p) d, (SELECT v FROM ({text_query}) q) e",
              f"SELECT e.v + 1 FROM (SELECT v FROM ({number_query}) p) d, (SELECT v FROM ({text_query}) q) e",
              f"SELECT a.v + 1 FROM ({number_query}) a JOIN ({text_query}) b ON a.v <> b.v",
              f"SELECT a.v + 1 FROM ({text_query}) b JOIN ({number_query}) a ON a.v <> b.v",
              f"SELECT a.v + 1, b.v FROM ({number_query}) a LEFT JOIN ({text_query}) b ON 1 = 1 ORDER BY a.v"]:
        case(host_sql(q))

# ---------------------------------------------------------------------------------------------
section("Fields of one name in several tables")
# Notes: text fields named as Invoices' number and date fields, a number field named as Contacts'
# text field. ' 99.9' and '1200.0' are the numbers of two invoices' amounts.
NOTES = made("CREATE TABLE Notes (Amount VARCHAR, Credit VARCHAR, Name NUMERIC, Issued VARCHAR)",
             "INSERT INTO Notes (Amount, Credit, Name, Issued) VALUES ('1200.0', '75.0', 1500, '9')",
             "INSERT INTO Notes (Amount, Credit, Name, Issued) VALUES (' 99.9', ' 75', 0, '2024-01-10')",
             "INSERT INTO Notes (Amount, Credit, Name, Issued) VALUES ('480.750', 'abc', 250.5, '')")
NOTES_INDEXES = [[], made("CREATE INDEX ON Notes (Amount)"), made("CREATE INDEX ON Invoices (Amount)"),
                 made("CREATE INDEX ON Notes (Amount)", "CREATE INDEX ON Invoices (Amount)", "CREATE INDEX ON Notes (Name)",
                      "CREATE INDEX ON Contacts (Credit)")]
NOTES_QUERIES = [
    "SELECT Invoices.Amount + 0 FROM Invoices, Notes ORDER BY 1",
    "SELECT \"Invoices\".\"Amount\" + 0, \"Notes\".\"Amount\" + 0 FROM \"Notes\", \"Invoices\" ORDER BY 1, 2",
    "SELECT Notes.Amount + '|', Invoices.Amount + '|' FROM Invoices, Notes WHERE Invoices.Number = 'INV-1003'",
    "SELECT LENGTH(Notes.Amount), LENGTH(Invoices.Amount) FROM Notes, Invoices WHERE Invoices.Number = 'INV-1002'",
    "SELECT COUNT(*) FROM Invoices, Notes WHERE Invoices.Amount = Notes.Amount",
    "SELECT COUNT(*) FROM Notes, Invoices WHERE Invoices.Amount = Notes.Amount",
    "SELECT COUNT(*) FROM Invoices, Notes WHERE Notes.Amount = Invoices.Amount",
    "SELECT COUNT(*) FROM Notes, Invoices WHERE Notes.Amount = Invoices.Amount",
    "SELECT i.Number, n.Amount FROM Invoices i JOIN Notes n ON i.Amount = n.Amount ORDER BY 1",
    "SELECT i.Number, n.Amount FROM Notes n JOIN Invoices i ON i.Amount = n.Amount ORDER BY 1",
    "SELECT i.Number, n.Amount FROM Invoices i LEFT JOIN Notes n ON n.Amount = i.Amount ORDER BY 1",
    "SELECT n.Amount, i.Number FROM Notes n LEFT JOIN Invoices i ON n.Amount = i.Amount ORDER BY 2",
    "SELECT Number FROM Invoices WHERE Amount IN (SELECT Amount FROM Notes) ORDER BY 1",
    "SELECT Number FROM Invoices WHERE Amount NOT IN (SELECT Amount FROM Notes) ORDER BY 1",
    "SELECT Amount FROM Notes WHERE Amount IN (SELECT Amount FROM Invoices) ORDER BY 1",
    "SELECT Amount FROM Notes WHERE Amount NOT IN (SELECT Amount FROM Invoices) ORDER BY 1",
    "SELECT Number FROM Invoices WHERE EXISTS (SELECT * FROM Notes WHERE Notes.Amount = Invoices.Amount) ORDER BY 1",
    "SELECT Number FROM Invoices WHERE EXISTS (SELECT * FROM Notes WHERE Amount = Invoices.Amount) ORDER BY 1",
    "SELECT Amount FROM Notes WHERE EXISTS (SELECT * FROM Invoices WHERE Amount = Notes.Amount) ORDER BY 1",
    "SELECT Number FROM Invoices i WHERE Amount = ANY (SELECT Amount FROM Notes) ORDER BY 1",
    "SELECT Number, (SELECT COUNT(*) FROM Notes WHERE Notes.Amount = Invoices.Amount) FROM Invoices ORDER BY 1",
    "SELECT Amount FROM Invoices UNION SELECT Amount FROM Notes ORDER BY 1",
    "SELECT Amount FROM Notes INTERSECT SELECT Amount FROM Invoices",
    "SELECT MAX(Notes.Amount), MAX(Invoices.Amount), MIN(Notes.Amount), MIN(Invoices.Amount) FROM Invoices, Notes",
    "SELECT DISTINCT Notes.Amount FROM Invoices, Notes ORDER BY Notes.Amount",
    "SELECT DISTINCT Invoices.Amount FROM Notes, Invoices ORDER BY Invoices.Amount",
    "SELECT c.Name FROM Contacts c, Notes n WHERE c.Credit = n.Credit ORDER BY 1",
    "SELECT c.Name FROM Notes n, Contacts c WHERE c.Credit = n.Credit ORDER BY 1",
    "SELECT Contacts.Name + '|', Notes.Name + 1 FROM Contacts, Notes WHERE Contacts.Credit = Notes.Name ORDER BY 2",
    "SELECT Contacts.Name + '|', Notes.Name + 1 FROM Notes, Contacts WHERE Notes.Name = Contacts.Credit ORDER BY 2",
    "SELECT Notes.Issued + '|', Invoices.Issued + 1 FROM Invoices, Notes WHERE Notes.Issued = Invoices.Issued",
    "SELECT Number FROM Invoices, Notes WHERE Invoices.Issued - DATE '2024-01-01' = Notes.Issued",
    "SELECT x.Amount + 1 FROM (SELECT Amount FROM Notes) x ORDER BY 1",
    "SELECT x.Amount + 1 FROM (SELECT Amount FROM Invoices) x, (SELECT Amount AS y FROM Notes) z ORDER BY 1",
]
for query in NOTES_QUERIES:
    for indexes in NOTES_INDEXES:
        case(*NOTES, *indexes, host_sql(query))
    case(*NOTES, plugin_sql(query))

# ---------------------------------------------------------------------------------------------
section("AS names equal to field names")
# (inner value, its AS name, table): each name is also a field's name of another type.
RENAMED = [("Credit", "City", "Contacts"), ("Credit", "Name", "Contacts"), ("Name", "Credit", "Contacts"),
           ("Born", "Name", "Contacts"), ("Name", "Born", "Contacts"), ("Credit * 1", "City", "Contacts"),
           ("City", "CallAt", "Contacts"), ("Credit", "Created", "Contacts"), ("Amount", "Number", "Invoices"),
           ("Number", "Amount", "Invoices"), ("Issued", "Amount", "Invoices"), ("Paid", "Issued", "Invoices")]
RENAMED_USES = ["x.{0} + 1", "x.{0} * 2", "x.{0} - 1", "x.{0} + '|'", "LENGTH(x.{0})", "UPPER(x.{0})",
                "CASE WHEN x.{0} = '75.0' THEN 'y' ELSE 'n' END", "x.{0} = 75"]
for value, name, table in RENAMED:
    inner = f"SELECT {value} AS {name} FROM {table}"
    for use in RENAMED_USES:
        case(host_sql(f"SELECT {use.format(name)} FROM ({inner}) x"))
    for cond in ["= '75'", "= '75.0'", "= 250.5", "> 100", "< '3'", "IN ('75.0', 1200)", "IS NULL"]:
        case(host_sql(f"SELECT COUNT(*) FROM ({inner}) x WHERE x.{name} {cond}"))
    for q in [f"SELECT {name} FROM ({inner}) x ORDER BY {name}", f"SELECT {name} + 1 FROM ({inner}) x",
              f"{inner} ORDER BY {name}", f"SELECT {value} AS {name}, {name} FROM {table}",
              f"SELECT x.{name} + 1, t.{name} FROM ({inner}) x, {table} t WHERE x.{name} = t.{value.split()[0]}",
              f"SELECT t.{name}, x.{name} + 1 FROM {table} t, ({inner}) x WHERE x.{name} = t.{value.split()[0]}",
              f"SELECT MAX(x.{name}) + 1 FROM ({inner}) x", f"SELECT x.{name} FROM ({inner}) x UNION SELECT {name} FROM {table}"]:
        case(host_sql(q))
    case(plugin_sql(f"SELECT x.{name} + 1, x.{name} + '|' FROM ({inner}) x"))

# ---------------------------------------------------------------------------------------------
section("IN lists over a text field against the OR of equalities")
# T's text field holds three spellings of 75; its number field 75 and others.
T75 = made("CREATE TABLE T (t VARCHAR, n NUMERIC)", "INSERT INTO T (t, n) VALUES ('75', 75)",
           "INSERT INTO T (t, n) VALUES ('75.0', 0.5)", "INSERT INTO T (t, n) VALUES (' 75', -1)",
           "INSERT INTO T (t, n) VALUES ('-1', NULL)")
IN_ITEMS = ["'75'", "'75.0'", "' 75'", "75", "75.0", "-1", "'-1'", "7.5e1", "NULL", "'abc'", "0.5", "'.5'"]
for a, b in itertools.product(IN_ITEMS, repeat=2):
    if a == b:
        continue
    calcs = []
    for field in ["t", "n"]:
        calcs += [host_sql(f"SELECT t FROM T WHERE {field} IN ({a}, {b}) ORDER BY t"),
                  host_sql(f"SELECT t FROM T WHERE {field} = {a} OR {field} = {b} ORDER BY t"),
                  host_sql(f"SELECT t FROM T WHERE {field} NOT IN ({a}, {b}) ORDER BY t"),
                  host_sql(f"SELECT t FROM T WHERE NOT ({field} = {a} OR {field} = {b}) ORDER BY t")]
    case(*T75, *calcs)
for a in IN_ITEMS:
    case(*T75, host_sql(f"SELECT t FROM T WHERE t IN ({a}) ORDER BY t"), host_sql(f"SELECT t FROM T WHERE t = {a} ORDER BY t"),
         host_sql(f"SELECT t FROM T WHERE t IN (SELECT {a} FROM Contacts) ORDER BY t"),
         host_sql(f"SELECT t FROM T WHERE {a} IN (t, 'x') ORDER BY t"), host_sql(f"SELECT t FROM T WHERE {a} = t OR {a} = 'x' ORDER BY t"),
         plugin_sql(f"SELECT t FROM T WHERE t IN ({a}, -1) ORDER BY t"))
# IN lists over the demo's fields, and each list's OR.
for field, items in [("Credit", ["'75.0'", "75", "' 75'", "'1500'", "250.50", "'250.5'", "'abc'", "NULL"]),
                     ("Name", ["'dana dale'", "75", "'75'", "1500", "'Ann Archer'"]),
                     ("Credit * 1", ["'75.0'", "75", "'250.50'", "1500.0"]),
                     ("Born", ["DATE '2001-01-15'", "'2001-01-15'", "'1/15/2001'", "0"])]:
    for a, b in itertools.combinations(items, 2):
        case(host_sql(f"SELECT Name FROM Contacts WHERE {field} IN ({a}, {b})"))
        case(host_sql(f"SELECT Name FROM Contacts WHERE {field} = {a} OR {field} = {b}"))
        case(host_sql(f"SELECT Name FROM Contacts WHERE {field} NOT IN ({b}, {a})"))

# ---------------------------------------------------------------------------------------------
section("Simple CASE against searched CASE")
CASE_VALUES = ["Credit", "Credit * 1", "Credit + 0", "Credit / 1", "Name", "City", "Born", "CallAt", "Created",
               "CAST(Credit AS VARCHAR)", "-Credit", "COALESCE(Credit, 0)"]
CASE_WHENS = ["'75.0'", "75", "'75'", "75.0", "250.5", "'250.50'", "' 75'", "'1500'", "1.5e3", "NULL", "-75",
              "DATE '2001-01-15'", "'2001-01-15'", "TIME '17:45:00'", "'17:45:00'", "'Boston'", "Credit", "Name"]
for v in CASE_VALUES:
    for w in CASE_WHENS:
        case(host_sql(f"SELECT Name, CASE {v} WHEN {w} THEN 'y' ELSE 'n' END FROM Contacts"))
        case(host_sql(f"SELECT Name, CASE WHEN {v} = {w} THEN 'y' ELSE 'n' END FROM Contacts"))
    case(plugin_sql(f"SELECT CASE {v} WHEN '75.0' THEN 'y' WHEN 250.5 THEN 'z' ELSE 'n' END FROM Contacts"))
    for argument in ["75", '"75.0"', '"75"', "250.5"]:
        case(host_sql(f"SELECT Name, CASE {v} WHEN ? THEN 'y' ELSE 'n' END FROM Contacts", argument))
        case(host_sql(f"SELECT Name, CASE WHEN {v} = ? THEN 'y' ELSE 'n' END FROM Contacts", argument))
for v in ["Amount", "Amount * 1", "Issued - DATE '2024-01-01'", "Paid", "Number"]:
    for w in ["'1200.0'", "1200", "'99.90'", "'9'", "9", "NULL", "'INV-1001'"]:
        case(host_sql(f"SELECT Number, CASE {v} WHEN {w} THEN 'y' ELSE 'n' END FROM Invoices"))
        case(host_sql(f"SELECT Number, CASE WHEN {v} = {w} THEN 'y' ELSE 'n' END FROM Invoices"))
for e in ["CASE Credit WHEN 75 THEN Name WHEN '250.5' THEN Credit END", "CASE Credit * 1 WHEN Credit THEN 1 END",
          "CASE Name WHEN 'dana dale' THEN Credit * 1 ELSE Name END", "CASE Credit WHEN 75 THEN 1 ELSE 'x' END + 1",
          "CASE Credit WHEN NULL THEN 'null' ELSE 'not' END", "CASE NULL WHEN NULL THEN 'y' ELSE 'n' END"]:
    case(host_sql(f"SELECT {e} FROM Contacts"))

# ---------------------------------------------------------------------------------------------
section("Bound values against written ones")
BOUND_TEMPLATES = ["SELECT Name FROM Contacts WHERE Credit = ?", "SELECT Name FROM Contacts WHERE Credit > ?",
                   "SELECT Name FROM Contacts WHERE Credit IN (?, -1)", "SELECT Name FROM Contacts WHERE Credit BETWEEN ? AND 2000",
                   "SELECT Name FROM Contacts WHERE Credit * 1 = ?", "SELECT Name FROM Contacts WHERE CAST(Credit AS VARCHAR) = ?",
                   "SELECT Name FROM Contacts WHERE Name > ?", "SELECT LENGTH(?) FROM Contacts WHERE ROWID = 1",
                   "SELECT UPPER(?) FROM Contacts WHERE ROWID = 1", "SELECT ? + '|' FROM Contacts WHERE ROWID = 1",
                   "SELECT ? + 1 FROM Contacts WHERE ROWID = 1", "SELECT CAST(? AS VARCHAR) FROM Contacts WHERE ROWID = 1",
                   "SELECT SUBSTRING(?, 1, 5) FROM Contacts WHERE ROWID = 1", "SELECT ? FROM Contacts WHERE ROWID = 1",
                   "SELECT CASE ? WHEN 75 THEN 'y' ELSE 'n' END FROM Contacts WHERE ROWID = 1",
                   "SELECT Number FROM Invoices WHERE Amount >= ?", "SELECT COUNT(*) FROM Invoices i CROSS JOIN Contacts c WHERE c.Credit = ?"]
for template in BOUND_TEMPLATES:
    written_and_bound(template, BOUND_AND_WRITTEN)
for argument, literal in BOUND_AND_WRITTEN:
    calcs = []
    for template in ["SELECT t FROM T WHERE t = ? ORDER BY t", "SELECT t FROM T WHERE t IN (?, -1) ORDER BY t",
                     "SELECT t FROM T WHERE t > ? ORDER BY t", "SELECT t FROM T WHERE t BETWEEN ? AND '8' ORDER BY t",
                     "SELECT t FROM T WHERE n = ? ORDER BY t", "SELECT t FROM T WHERE n IN (?, 0) ORDER BY t"]:
        calcs += [host_sql(template.replace("?", literal)), host_sql(template, argument)]
    case(*T75, *calcs)
    # Written into a text and a number field, then read back by the host.
    case(*T75, plugin_sql_ex("INSERT INTO T (t, n) VALUES (?, ?)", argument, argument) + ' & "¶" & ' +
         host_sql("SELECT t, n, LENGTH(t), t + '|' FROM T WHERE ROWID > 4"),
         plugin_sql(f"INSERT INTO T (t, n) VALUES ({literal}, {literal})") + ' & "¶" & ' +
         host_sql("SELECT t, n, LENGTH(t), t + '|' FROM T WHERE ROWID > 5"))
for argument in ["10^20", "-10^20", "10^21", "2^70", "1/3", "0.00001", "12345678901234567890123", "1.5", "10^-20"]:
    for template in ["SELECT LENGTH(?) FROM Contacts WHERE ROWID = 1", "SELECT UPPER(?) FROM Contacts WHERE ROWID = 1",
                     "SELECT LOWER(?) + '|' FROM Contacts WHERE ROWID = 1", "SELECT TRIM(?) FROM Contacts WHERE ROWID = 1",
                     "SELECT REPLACE(?, '0', 'o') FROM Contacts WHERE ROWID = 1", "SELECT POSITION('e' IN ?) FROM Contacts WHERE ROWID = 1"]:
        case(host_sql(template, argument))
    case(plugin_sql_ex("UPDATE Contacts SET Name = ?, City = ? WHERE ROWID = 1", argument, argument) + ' & "¶" & ' +
         host_sql("SELECT Name, City, LENGTH(Name) FROM Contacts WHERE ROWID = 1"))
    case(plugin_sql_ex("INSERT INTO Contacts (Name, Credit) VALUES (?, ?)", argument, argument) + ' & "¶" & ' +
         host_sql("SELECT Name, Credit, LENGTH(Name), LENGTH(Credit) FROM Contacts WHERE ROWID = 5"))

# ---------------------------------------------------------------------------------------------
section("Compound queries in FROM and in IN")
COMPOUND_FIRST = ["Credit", "Credit * 1", "CAST(Credit AS VARCHAR)", "ROUND(Credit, 1)", "Name"]
COMPOUND_SECOND = ["Amount", "Amount * 1", "Paid", "Number", "'75'"]
COMPOUND_ORDERS = ["", " ORDER BY 1", " ORDER BY 1 DESC", " ORDER BY v"]
for op in ["UNION", "UNION ALL", "INTERSECT", "EXCEPT"]:
    for first, second in itertools.product(COMPOUND_FIRST, COMPOUND_SECOND):
        for order in COMPOUND_ORDERS:
            compound = f"SELECT {first} AS v FROM Contacts {op} SELECT {second} FROM Invoices{order}"
            case(host_sql(f"SELECT x.v FROM ({compound}) x"))
            case(host_sql(f"SELECT Name FROM Contacts WHERE Credit IN ({compound})"))
            case(host_sql(f"SELECT Name FROM Contacts WHERE Credit NOT IN ({compound})"))
            if order == " ORDER BY 1":
                case(host_sql(f"SELECT x.v + 1, x.v + '|' FROM ({compound}) x"))
                case(host_sql(f"SELECT Number FROM Invoices WHERE Amount IN ({compound})"))
                case(plugin_sql(f"SELECT x.v FROM ({compound}) x"))
for q in ["SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1) x",
          "SELECT Name FROM Contacts WHERE Credit IN (SELECT Credit * 1 FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1)",
          "SELECT Name FROM Contacts WHERE Credit NOT IN (SELECT Credit * 1 FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1)",
          "SELECT x.v FROM (SELECT Credit AS v FROM Contacts UNION SELECT Amount FROM Invoices UNION SELECT Paid FROM Invoices ORDER BY 1) x",
          "SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1 FETCH FIRST 2 ROWS ONLY) x",
          "SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1 OFFSET 1 ROWS) x",
          "SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY Credit * 1) x",
          "SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1) x WHERE x.v = '75.0'",
          "SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1) x ORDER BY x.v DESC",
          "SELECT (SELECT MAX(v) FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1) x) FROM Contacts WHERE ROWID = 1",
          "SELECT Name FROM Contacts WHERE EXISTS (SELECT Credit * 1 FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1)",
          "SELECT Name FROM Contacts WHERE Credit = ANY (SELECT Credit * 1 FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1)",
          "SELECT Name FROM Contacts WHERE Credit > ALL (SELECT Credit * 1 FROM Contacts WHERE Credit < 100 UNION SELECT Amount FROM Invoices WHERE Amount < 100 ORDER BY 1)",
          "SELECT x.v FROM ((SELECT Credit AS v FROM Contacts) UNION (SELECT Amount FROM Invoices)) x",
          "SELECT x.v FROM (SELECT x.v FROM (SELECT Credit * 1 AS v FROM Contacts UNION SELECT Amount FROM Invoices ORDER BY 1) x) x"]:
    case(host_sql(q))
    case(plugin_sql(q))

# ---------------------------------------------------------------------------------------------
section("A number field named by AS in the first query of a compound in FROM")
for op in ["UNION", "UNION ALL", "INTERSECT", "EXCEPT"]:
    for second in ["Name FROM Contacts", "City FROM Contacts", "Credit * 1 FROM Contacts", "Number FROM Invoices",
                   "Amount FROM Invoices", "'75.0' FROM Invoices", "CAST(Credit AS VARCHAR) FROM Contacts"]:
        for cond in ["= '75.0'", "= 75", "= '75'", "= 75.0", "IN ('75.0', 'x')", "> '1000'", "= ' 75'", "+ 1 = 76"]:
            case(host_sql(f"SELECT x FROM (SELECT Credit AS x FROM Contacts {op} SELECT {second}) d WHERE x {cond}"))
U = made("CREATE TABLE U (n NUMERIC, t VARCHAR)", "INSERT INTO U (n, t) VALUES (75, 'a')",
         "INSERT INTO U (n, t) VALUES (250.5, '75.0')", "INSERT INTO U (n, t) VALUES (12345678901234567890123456789, '1e2')")
for second in ['"t" FROM "U"', '"n" * 1 FROM "U"', '"t" + \'\' FROM "U"', '"Name" FROM "Contacts"']:
    calcs = [host_sql(f'SELECT x FROM (SELECT "n" AS x FROM "U" UNION SELECT {second}) d WHERE x {cond}')
             for cond in ["= '75.0'", "= 75", "= '250.50'", "> 100", "= '12345678901234567890123456789.0'"]]
    case(*U, *calcs)

# ---------------------------------------------------------------------------------------------
section("Joins with and without indexes, in both orders")
JOIN_TABLES = made("CREATE TABLE A (k NUMERIC, s VARCHAR)", "CREATE TABLE B (k NUMERIC, s VARCHAR)",
                   "INSERT INTO A (k, s) VALUES (75, '75')", "INSERT INTO A (k, s) VALUES (250.5, '250.50')",
                   "INSERT INTO A (k, s) VALUES (100000000000000000000, '1e20')", "INSERT INTO A (k, s) VALUES (0.1, ' 0.1')",
                   "INSERT INTO A (k, s) VALUES (NULL, 'x')", "INSERT INTO A (k, s) VALUES (3, '3.0')",
                   "INSERT INTO B (k, s) VALUES (75, '75.0')", "INSERT INTO B (k, s) VALUES (250.5, '250.5')",
                   "INSERT INTO B (k, s) VALUES (1e20, '100000000000000000000')", "INSERT INTO B (k, s) VALUES (0.1, '0.1')",
                   "INSERT INTO B (k, s) VALUES (7, NULL)", "INSERT INTO B (k, s) VALUES (3, '3')")
JOIN_INDEXES = [[], made("CREATE INDEX ON B (k)"), made("CREATE INDEX ON A (s)"),
                made("CREATE INDEX ON B (k)", "CREATE INDEX ON A (k)", "CREATE INDEX ON A (s)", "CREATE INDEX ON B (s)")]
JOIN_CONDITIONS = ["b.k = a.k", "b.k = a.s", "a.s = b.k", "b.k = a.k * 1", "b.k + 0 = a.k", "b.s = a.k", "b.s = a.s",
                   "b.k = CAST(a.s AS NUMERIC)", "b.k = a.s + ''"]
JOIN_FORMS = ["SELECT a.s, b.s FROM A a JOIN B b ON {} ORDER BY 1, 2", "SELECT a.s, b.s FROM B b JOIN A a ON {} ORDER BY 1, 2",
              "SELECT a.s, b.s FROM A a, B b WHERE {} ORDER BY 1, 2", "SELECT a.s, b.s FROM B b, A a WHERE {} ORDER BY 1, 2",
              "SELECT a.s, b.s FROM A a LEFT JOIN B b ON {} ORDER BY 1, 2", "SELECT a.s FROM A a WHERE EXISTS (SELECT * FROM B b WHERE {}) ORDER BY 1"]
for cond in JOIN_CONDITIONS:
    for indexes in JOIN_INDEXES:
        case(*JOIN_TABLES, *indexes, *[host_sql(form.format(cond)) for form in JOIN_FORMS])
for indexes in JOIN_INDEXES:
    case(*JOIN_TABLES, *indexes, host_sql("SELECT a.s FROM A a WHERE a.k IN (SELECT k FROM B) ORDER BY 1"),
         host_sql("SELECT a.s FROM A a WHERE a.s IN (SELECT k FROM B) ORDER BY 1"),
         host_sql("SELECT b.s FROM B b WHERE b.k IN (SELECT s FROM A) ORDER BY 1"),
         host_sql("SELECT b.s FROM B b WHERE b.k NOT IN (SELECT s FROM A WHERE s IS NOT NULL) ORDER BY 1"),
         plugin_sql("SELECT a.s, b.s FROM A a JOIN B b ON b.k = a.s ORDER BY 1, 2"))
# A number field beside a constant in another form, in the inner table of a join.
CROSS_FORMS = ["SELECT COUNT(*) FROM Invoices i CROSS JOIN Contacts c WHERE c.Credit = {}",
               "SELECT COUNT(*) FROM Contacts c CROSS JOIN Invoices i WHERE c.Credit = {}",
               "SELECT COUNT(*) FROM Invoices i, Contacts c WHERE c.Credit = {}",
               "SELECT COUNT(*) FROM Invoices i JOIN Contacts c ON c.Credit = {}",
               "SELECT COUNT(*) FROM Invoices i LEFT JOIN Contacts c ON c.Credit = {}",
               "SELECT COUNT(*) FROM Invoices i CROSS JOIN Contacts c WHERE {} = c.Credit",
               "SELECT COUNT(*) FROM Invoices i CROSS JOIN Contacts c WHERE c.Credit IN ({}, -1)",
               "SELECT COUNT(*) FROM Contacts c WHERE c.Credit = {}"]
CROSS_CONSTANTS = ["75", "75.0", "'75.0'", "'75'", "75.00", "7.5e1", "' 75'", "'75.00'"]
for form in CROSS_FORMS:
    for constant in CROSS_CONSTANTS:
        case(host_sql(form.format(constant)))
    for argument in ['"75.0"', "75", '"75"', "75.0"]:
        case(host_sql(form.format("?"), argument))
    case(*made("CREATE INDEX ON Contacts (Credit)"), *[host_sql(form.format(c)) for c in CROSS_CONSTANTS])
for form in ["SELECT COUNT(*) FROM Contacts c CROSS JOIN Invoices i WHERE i.Amount = {}",
             "SELECT COUNT(*) FROM Invoices i CROSS JOIN Contacts c WHERE i.Amount = {}"]:
    for constant in ["99.9", "99.90", "'99.9'", "'99.90'", "9.99e1", "'1200.0'", "1.2e3"]:
        case(host_sql(form.format(constant)))

# ---------------------------------------------------------------------------------------------
section("Duplicates among numbers and the texts of their digits")
DIGIT_PAIRS = [("75", "'75'"), ("75.0", "'75'"), ("75", "'75.0'"), ("0.5", "'0.5'"), ("0.5", "'.5'"),
               ("100000000000000000000", "'100000000000000000000'"), ("1e20", "'100000000000000000000'"),
               ("12345678901234567890123456789", "'12345678901234567890123456789'"),
               ("-12345678901234567890123456789", "'-12345678901234567890123456789'"),
               ("1234567890123456789012345678.9", "'1234567890123456789012345678.9'"),
               ("99999999999999999999999999999", "'99999999999999999999999999999'"),
               ("12345678901234567", "'12345678901234567'")]
for number, text in DIGIT_PAIRS:
    for first, second in [(number, text), (text, number)]:
        for op in ["UNION", "INTERSECT", "EXCEPT"]:
            case(host_sql(f"SELECT {first} {ONE_ROW} {op} SELECT {second} {ONE_ROW}"))
        both_rows = f"SELECT {first} AS v {ONE_ROW} UNION ALL SELECT {second} {ONE_ROW}"
        case(host_sql(f"SELECT DISTINCT v FROM ({both_rows}) d"))
        case(host_sql(f"SELECT COUNT(DISTINCT v) FROM ({both_rows}) d"))
        case(host_sql(f"SELECT v, COUNT(*) FROM ({both_rows}) d GROUP BY v"))
    case(plugin_sql(f"SELECT {number} {ONE_ROW} UNION SELECT {text} {ONE_ROW}"))
D = made("CREATE TABLE D (n NUMERIC, t VARCHAR)",
         "INSERT INTO D (n, t) VALUES (12345678901234567890123456789, '12345678901234567890123456789')",
         "INSERT INTO D (n, t) VALUES (75, '75')", "INSERT INTO D (n, t) VALUES (0.5, '0.50')")
for q in ["SELECT n FROM D UNION SELECT t FROM D ORDER BY 1", "SELECT t FROM D UNION SELECT n FROM D ORDER BY 1",
          "SELECT n FROM D INTERSECT SELECT t FROM D", "SELECT t FROM D INTERSECT SELECT n FROM D",
          "SELECT n FROM D EXCEPT SELECT t FROM D", "SELECT t FROM D EXCEPT SELECT n FROM D",
          "SELECT DISTINCT v FROM (SELECT n AS v FROM D UNION ALL SELECT t FROM D) x ORDER BY 1",
          "SELECT COUNT(DISTINCT v) FROM (SELECT t AS v FROM D UNION ALL SELECT n FROM D) x",
          "SELECT n, t FROM D WHERE n = t", "SELECT COUNT(*) FROM D x, D y WHERE x.n = y.t"]:
    case(*D, host_sql(q))

# ---------------------------------------------------------------------------------------------
section("Date differences compared with texts")
for e, table in [("Issued - DATE '2024-01-01'", "Invoices"), ("Issued - Issued", "Invoices"),
                 ("DATE '2024-01-10' - Issued", "Invoices"), ("Born - DATE '1980-01-01'", "Contacts"),
                 ("Due - TIMESTAMP '2024-01-01 00:00:00'", "Invoices"), ("CallAt - TIME '09:00:00'", "Contacts")]:
    key = "Number" if table == "Invoices" else "Name"
    for cond in ["= '9'", "= 9", "> '8'", "< '10'", "IN ('9', 21)", "= '9.0'", "BETWEEN '8' AND '10'", "LIKE '9%'", "= ' 9'"]:
        case(host_sql(f"SELECT {key} FROM {table} WHERE {e} {cond}"))
    for use in ["{} + '|'", "LENGTH({})", "{} + 1", "CASE {} WHEN '9' THEN 'y' ELSE 'n' END", "CAST({} AS VARCHAR)"]:
        both(f"SELECT {key}, {use.format(e)} FROM {table}")
    case(host_sql(f"SELECT {key} FROM {table} WHERE {e} = ?", '"9"'))
    case(host_sql(f"SELECT {key} FROM {table} WHERE {e} = ?", "9"))

# ---------------------------------------------------------------------------------------------
section("User names that look like the host's own")
INTERNAL_FIELDS = made("CREATE TABLE T (ryx_value NUMERIC, ryx_c VARCHAR, ryx_rank NUMERIC, ryx_rows VARCHAR, ryx_count NUMERIC)",
                       "INSERT INTO T (ryx_value, ryx_c, ryx_rank, ryx_rows, ryx_count) VALUES (75, 'a', 2, 'x', 1)",
                       "INSERT INTO T (ryx_value, ryx_c, ryx_rank, ryx_rows, ryx_count) VALUES (1, 'b', 1, 'y', 2)")
for q in ["SELECT ryx_value FROM T WHERE ryx_value = ANY (SELECT Credit FROM Contacts)",
          "SELECT ryx_value FROM T WHERE \"ryx_value\" = ANY (SELECT \"Credit\" FROM \"Contacts\")",
          "SELECT ryx_value FROM T WHERE ryx_value > ALL (SELECT Credit FROM Contacts WHERE Credit < 50)",
          "SELECT ryx_value FROM T WHERE ryx_value <> ALL (SELECT Credit FROM Contacts)",
          "SELECT ryx_c FROM T WHERE ryx_c = SOME (SELECT ryx_c FROM T WHERE ryx_rank = 1)",
          "SELECT ryx_value, ryx_rank FROM T ORDER BY ryx_rank FETCH FIRST 1 ROWS WITH TIES",
          "SELECT ryx_value FROM T ORDER BY ryx_value FETCH FIRST 50 PERCENT ROWS ONLY",
          "SELECT ryx_rows, ryx_count FROM T ORDER BY ryx_count OFFSET 1 ROWS",
          "SELECT ryx_value + 1, ryx_c + '|', ryx_rank * 2 FROM T ORDER BY 1",
          "SELECT Name FROM Contacts WHERE Credit = ANY (SELECT ryx_value FROM T)"]:
    case(*INTERNAL_FIELDS, host_sql(q))
for table in ["ryx_values", "ryx_rows", "ryx_sorted", "ryx_c"]:
    calcs = made(f"CREATE TABLE {table} (v NUMERIC, ryx_value VARCHAR)", f"INSERT INTO {table} (v, ryx_value) VALUES (75, '1500')")
    case(*calcs, host_sql(f"SELECT * FROM {table}"),
         host_sql("SELECT Name FROM Contacts WHERE Credit = ANY (SELECT Amount FROM Invoices)"),
         host_sql(f"SELECT Name FROM Contacts WHERE Credit > ALL (SELECT v FROM {table})"),
         host_sql(f"SELECT Name FROM Contacts WHERE Credit = ANY (SELECT ryx_value FROM {table})"),
         host_sql("SELECT Name FROM Contacts ORDER BY City FETCH FIRST 1 ROWS WITH TIES"),
         host_sql("SELECT Name FROM Contacts ORDER BY City FETCH FIRST 50 PERCENT ROWS ONLY"))
for f in ["ryx_number_text(75.0)", "ryx_number_text('75.0')", "ryx_add(1, 2)", "ryx_sub(1, 2)", "ryx_mul(2, 3)",
          "ryx_div(1, 3)", "ryx_pow(10, 20)", "ryx_number_of('75')", "ryx_store_number('75.0')", "ryx_arg(1)",
          "ryx_cast_varchar(75)", "ryx_cast_numeric('75')", "ryx_cast_date('2024-01-01')", "ryx_left('abc', 1)",
          "ryx_right('abc', 1)", "ryx_strval_truth(1)", "ryx_username()",
          "ryx_row_count(1, 0, 'x')", "ryx_percent_rows(1, 2)", "Name COLLATE ryx_number", "typeof(Credit)",
          "hex(Name)", "quote(Name)", "printf('%d', 5)", "sqlite_version() + ''", "unicode('A')", "instr(Name, 'a')",
          "ifnull(NULL, 1)", "iif(1, 2, 3)", "total(Credit)", "group_concat(Name)", "likelihood(1, 0.5)"]:
    case(host_sql(f"SELECT {f} FROM Contacts WHERE ROWID = 1"))
for q in ["SELECT Name FROM Contacts ORDER BY Credit COLLATE ryx_number", "SELECT name FROM sqlite_master",
          "SELECT COUNT(*) FROM sqlite_schema", "SELECT * FROM pragma_table_info('Contacts')",
          "SELECT Name FROM Contacts WHERE rowid = 1", "SELECT Name FROM Contacts WHERE _rowid_ = 1", "SELECT oid FROM Contacts"]:
    case(host_sql(q))

# ---------------------------------------------------------------------------------------------
section("WITH inside parentheses")
# The host has no WITH; one within parentheses names a table of the file, so that a translation
# that lets it through to SQLite runs it.
RECURSION = ('WITH RECURSIVE "Invoices" ("Amount") AS (SELECT 1 FROM "Contacts" WHERE ROWID = 1 UNION ALL '
             'SELECT "Amount" + 1 FROM "Invoices"{}) SELECT "Amount" FROM "Invoices"')
for q in ["SELECT * FROM (WITH Invoices AS (SELECT Name FROM Contacts) SELECT Name FROM Invoices) d",
          "SELECT * FROM (WITH \"Invoices\" AS (SELECT \"Credit\" FROM \"Contacts\") SELECT * FROM \"Invoices\") d",
          "SELECT Name FROM Contacts WHERE Credit IN (WITH Invoices AS (SELECT Credit FROM Contacts) SELECT Credit FROM Invoices)",
          "SELECT (WITH Invoices AS (SELECT Credit FROM Contacts) SELECT MAX(Credit) FROM Invoices) FROM Contacts",
          "SELECT Name FROM Contacts WHERE EXISTS (WITH Invoices AS (SELECT Name FROM Contacts) SELECT * FROM Invoices)",
          "SELECT * FROM ((WITH Invoices AS (SELECT Name FROM Contacts) SELECT Name FROM Invoices)) d",
          "SELECT Name FROM Contacts WHERE Credit = ANY (WITH Invoices AS (SELECT Credit FROM Contacts) SELECT Credit FROM Invoices)",
          "SELECT * FROM (SELECT Name FROM Contacts UNION WITH Invoices AS (SELECT City FROM Contacts) SELECT City FROM Invoices) d",
          "SELECT * FROM (WITH Contacts AS (SELECT Number FROM Invoices), Clients AS (SELECT Amount FROM Invoices) SELECT * FROM Contacts, Clients) d",
          "SELECT COUNT(*) FROM (" + RECURSION.format(' WHERE "Amount" < 10') + ") d"]:
    both(q)
# A recursion without end: the run stops it after its time, as it stops any calculation that
# gives no answer.
case(host_sql("SELECT COUNT(*) FROM (" + RECURSION.format("") + ") d"))

# ---------------------------------------------------------------------------------------------
section("Numbers past the host's range written as text")
for v in ["'1e400'", "'-1e400'", "'1e-500'", "'-1e-500'", "'1e399'", "'9.99e399'", "'1e-399'", "' 1e400'", "'1E400'",
          "1e-500", "'1" + "0" * 400 + "'", "'0." + "0" * 400 + "1'", "'1e+400'", "'1e99999999999999999999'"]:
    insert = plugin_sql(f"INSERT INTO Invoices (Number, Amount) VALUES ('BIG', {v})")
    case(f'{insert} & "¶" & {host_sql("SELECT Number, Amount FROM Invoices WHERE Number = ?", calc_text("BIG"))}',
         host_sql("SELECT Number FROM Invoices WHERE Amount > 1e399"),
         host_sql("SELECT Number FROM Invoices WHERE Amount > 0 AND Amount < 1e-399"),
         host_sql("SELECT Number, Amount + 0, LENGTH(Amount) FROM Invoices ORDER BY Amount"))
    update = plugin_sql(f"UPDATE Contacts SET Credit = {v} WHERE ROWID = 1")
    case(f'{update} & "¶" & {host_sql("SELECT Name, Credit FROM Contacts WHERE ROWID = 1")}')
    case(*made("CREATE TABLE T (n NUMERIC)"), plugin_sql(f"INSERT INTO T (n) VALUES ({v})"), host_sql("SELECT n, n * 1 FROM T"))
for argument in ['"1e400"', '"1e-500"', '"-1e400"', '" 1e400"']:
    case(plugin_sql_ex("INSERT INTO Invoices (Number, Amount) VALUES ('BIG', ?)", argument) + ' & "¶" & ' +
         host_sql("SELECT Number, Amount FROM Invoices WHERE Number = 'BIG'"))
    case(host_sql("SELECT Number FROM Invoices WHERE Amount < ?", argument))

# ---------------------------------------------------------------------------------------------
section("An operator's type from its own operands")
# A product, quotient, remainder or power is a number whatever stands in it; a sum or difference
# is of its own two operands' types, however many operators the value holds.
for e in ["'10' * 1 + 5", "5 + '10' * 1", "'2' ^ 2 - 1", "Credit + '10' % 3", "'7' / 7 + Credit", "Name * 0 + 5",
          "Born - Born * 1", "1 * Born + 2", "Born + 2 * 3", "'a' + 'b' + 1 * 2", "Credit * 1 + Credit - Credit",
          "- '10' * 1 + 5", "('10' * 1) + 5", "'10' * (1 + 5)", "2 ^ 2 ^ 3 - 63", "'1' + 2 * 3"]:
    for cond in ["= '15.0'", "= 15", "> '9'", "IN ('15.0', 'x')", "BETWEEN '14' AND '16'", "LIKE '1%'"]:
        case(host_sql(f"SELECT COUNT(*) FROM Contacts WHERE {e} {cond}"))
    both(f"SELECT Name, {e}, LENGTH({e}), {e} + '|' FROM Contacts ORDER BY Name")
for terms in [10, 30, 36, 40, 200]:
    case(host_sql("SELECT " + " + ".join(["1"] * terms) + " " + ONE_ROW))
    case(host_sql("SELECT " + " * ".join(["Credit"] * min(terms, 3)) + " - " + " - ".join(["1"] * terms) + " " + ONE_ROW))

# ---------------------------------------------------------------------------------------------
section("Joins by USING and NATURAL, and names in brackets")
for q in ["SELECT COUNT(*) FROM Contacts c JOIN Invoices i USING (Name)", "SELECT COUNT(*) FROM Contacts NATURAL JOIN Invoices",
          "SELECT COUNT(*) FROM Contacts NATURAL LEFT OUTER JOIN Invoices", "SELECT [Name] FROM Contacts",
          "SELECT Name FROM Contacts c JOIN Invoices i ON c.ROWID = i.ContactID ORDER BY Name",
          "SELECT COUNT(*) FROM Contacts natural, Invoices"]:
    both(q)
case(*made("CREATE TABLE A (k NUMERIC, v VARCHAR)", "CREATE TABLE B (k VARCHAR, w VARCHAR)",
           "INSERT INTO A (k, v) VALUES (75, 'a')", "INSERT INTO B (k, w) VALUES ('75.0', 'b')"),
     host_sql("SELECT COUNT(*) FROM A JOIN B USING (k)"), host_sql("SELECT COUNT(*) FROM A NATURAL JOIN B"),
     host_sql("SELECT COUNT(*) FROM A JOIN B ON A.k = B.k"))

# ---------------------------------------------------------------------------------------------
section("Statements at the limits")
for signs in [100, 1000, 50000]:
    case(host_sql(f"SELECT Name FROM Contacts WHERE Credit = {'- ' * signs}75"))
for depth in [100, 1000, 50000]:
    case(host_sql(f"SELECT Name FROM Contacts WHERE Credit = {'(' * depth}75{')' * depth}"))
for terms in [999, 1001, 3000]:
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " OR ".join(f"Name = 'x{i}'" for i in range(terms)) + " OR Credit = 75"))
for count in [100, 2000]:
    case(host_sql(" UNION ".join(f"SELECT {i} FROM Contacts WHERE ROWID = 1" for i in range(count))
                  + " ORDER BY 1 FETCH FIRST 3 ROWS ONLY"))
    case(host_sql("SELECT COUNT(*) FROM (" + " UNION ALL ".join(f"SELECT {i} AS v FROM Contacts" for i in range(count)) + ") d"))

# ---------------------------------------------------------------------------------------------
section("Comparisons after IS NULL and IS NOT NULL")
# A truth value of IS [NOT] NULL compared again: with and without parentheses round it.
for x in ["Credit", "City", "Born", "CallAt", "NULL", "'75'", "Credit + 1"]:
    for test in ["IS NOT NULL", "IS NULL"]:
        for tail in ["= 1", "= 0", "<> 0", "= '1'", "> 0", "IN (1, 2)", "BETWEEN 1 AND 2", "= (Credit > 0)"]:
            case(host_sql(f"SELECT COUNT(*) FROM Contacts WHERE {x} {test} {tail}"))
            case(host_sql(f"SELECT COUNT(*) FROM Contacts WHERE ({x} {test}) {tail}"))
        both(f"SELECT Name, {x} {test} = 1, {x} {test} + 1 FROM Contacts ORDER BY Name")

# ---------------------------------------------------------------------------------------------
section("Comparisons on the left of ANY and ALL")
# The left side of ANY and ALL is the whole comparison before it.
for left in ["Credit < 100", "Credit BETWEEN 0 AND 100", "Name = 'dana dale'", "Credit IS NULL", "City LIKE 'B%'",
             "Credit > 0 = 1", "Credit IN (0, 75)"]:
    for op in ["= ANY", "= ALL", "<> ANY", "> ALL", "= SOME"]:
        for sub in ["SELECT 1 FROM Contacts", "SELECT 0 FROM Invoices", "SELECT ROWID - 1 FROM Contacts"]:
            case(host_sql(f"SELECT COUNT(*) FROM Contacts WHERE {left} {op} ({sub})"))
            case(host_sql(f"SELECT COUNT(*) FROM Contacts WHERE ({left}) {op} ({sub})"))

# ---------------------------------------------------------------------------------------------
section("IN, = ANY, NOT IN and EXISTS over compounds of numbers and texts")
# A number field and a text of its digits meet in one compound: 75 and '75' are two values.
COMPOUNDS = ["SELECT Credit FROM Contacts EXCEPT SELECT '75' FROM Invoices",
             "SELECT Credit FROM Contacts INTERSECT SELECT '75' FROM Invoices",
             "SELECT Credit FROM Contacts UNION SELECT '75' FROM Invoices",
             "SELECT '75' FROM Invoices UNION ALL SELECT Credit FROM Contacts",
             "SELECT '75' FROM Invoices EXCEPT SELECT Credit FROM Contacts",
             "SELECT City FROM Contacts INTERSECT SELECT Name FROM Contacts",
             "SELECT '1500' FROM Invoices UNION SELECT Credit FROM Contacts WHERE Credit < 100"]
for compound in COMPOUNDS:
    for order in ["", " ORDER BY 1", " ORDER BY 1 DESC"]:
        c = compound + order
        case(host_sql(c))
        for test in ["Credit IN", "Credit = ANY", "Credit NOT IN", "Credit <> ALL", "'75' IN", "Credit + 0 IN",
                     "City IN"]:
            case(host_sql(f"SELECT Name FROM Contacts WHERE {test} ({c}) ORDER BY Name"))
        case(host_sql(f"SELECT Name, Credit IN ({c}), Credit = ANY ({c}) FROM Contacts ORDER BY Name"))
    case(host_sql(f"SELECT Name FROM Contacts WHERE EXISTS ({compound}) ORDER BY Name"))
    case(host_sql(f"SELECT Name FROM Contacts WHERE NOT EXISTS ({compound}) ORDER BY Name"))
for c in ["SELECT i.Credit FROM Contacts i WHERE i.ROWID = o.ROWID EXCEPT SELECT '75' FROM Invoices",
          "SELECT i.Credit FROM Contacts i WHERE i.ROWID = o.ROWID INTERSECT SELECT '75' FROM Invoices",
          "SELECT i.Credit FROM Contacts i WHERE i.ROWID = o.ROWID INTERSECT SELECT 75 FROM Invoices"]:
    case(host_sql(f"SELECT Name FROM Contacts o WHERE EXISTS ({c}) ORDER BY Name"))

# ---------------------------------------------------------------------------------------------
section("COALESCE, NULLIF and IFNULL against their CASE spellings")
# Arms of mixed types: a text of digits and a number, on every road (a value, WHERE, DISTINCT,
# GROUP BY, a compound).
MIXED = made("CREATE TABLE K (id NUMERIC, City VARCHAR, Credit NUMERIC)",
             "INSERT INTO K (id, City, Credit) VALUES (1, '075', 1)",
             "INSERT INTO K (id, City, Credit) VALUES (2, NULL, 75)",
             "INSERT INTO K (id, City, Credit) VALUES (3, '75', 75)",
             "INSERT INTO K (id, City, Credit) VALUES (4, 'x', NULL)",
             "INSERT INTO K (id, City, Credit) VALUES (5, '1', 1)")
SPELLINGS = [
    ("COALESCE(City, Credit)", "CASE WHEN City IS NOT NULL THEN City ELSE Credit END"),
    ("COALESCE(Credit, City)", "CASE WHEN Credit IS NOT NULL THEN Credit ELSE City END"),
    ("IFNULL(City, Credit)", "CASE WHEN City IS NULL THEN Credit ELSE City END"),
    ("NULLIF(City, Credit)", "CASE WHEN City = Credit THEN NULL ELSE City END"),
    ("NULLIF(Credit, City)", "CASE WHEN Credit = City THEN NULL ELSE Credit END"),
    ("COALESCE(CASE WHEN id = 1 THEN 75 END, '75')", "CASE WHEN id = 1 THEN 75 ELSE '75' END"),
    ("COALESCE(CASE WHEN id < 3 THEN Credit END, City)", "CASE WHEN id < 3 THEN Credit ELSE City END"),
]
for spelled in SPELLINGS:
    for e in spelled:
        case(*MIXED,
             host_sql(f"SELECT id, {e}, {e} + 1, LENGTH({e}) FROM K ORDER BY id"),
             host_sql(f"SELECT id FROM K WHERE {e} = '75' ORDER BY id"),
             host_sql(f"SELECT id FROM K WHERE {e} = 75 ORDER BY id"),
             host_sql(f"SELECT id FROM K WHERE {e} > '8' ORDER BY id"),
             host_sql(f"SELECT DISTINCT {e} FROM K ORDER BY 1"),
             host_sql(f"SELECT COUNT(DISTINCT {e}) FROM K"),
             host_sql(f"SELECT {e}, COUNT(*) FROM K GROUP BY {e} ORDER BY 1"),
             host_sql(f"SELECT {e} FROM K UNION SELECT 75 FROM K ORDER BY 1"),
             host_sql(f"SELECT id FROM K WHERE {e} IN (SELECT Credit FROM K) ORDER BY id"))

# ---------------------------------------------------------------------------------------------
section("Chains of operators")
# A sum of a month's fields and longer: SQLite's parse of a chain written as it stands is as
# deep as the chain is long.
for n in [29, 30, 31, 32, 100, 1000]:
    for op in [" + ", " - ", " * ", " / "]:
        case(host_sql("SELECT " + op.join(["Credit"] * n) + " FROM Contacts ORDER BY Name"))
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " * ".join(["Credit"] * n) + " > 0"))
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " + ".join(["Credit"] * n) + " > 100"))
    case(host_sql("SELECT " + " + ".join(["(Credit * 2 - 1)"] * n) + " FROM Contacts ORDER BY Name"))
    case(host_sql("SELECT " + " + ', ' + ".join(["Name"] * min(n, 500)) + " " + ONE_ROW))
    case(host_sql("SELECT " + " + ".join(["1"] * n) + " + Name " + ONE_ROW))
    case(host_sql("SELECT " + " + ".join(["'7'"] * n) + " " + ONE_ROW))
    case(host_sql("SELECT " + " + ".join(f"Credit * {i % 7}" for i in range(n)) + " " + ONE_ROW))
    case(host_sql("SELECT " + " - ".join(["1"] * n) + " + Born " + ONE_ROW))

# ---------------------------------------------------------------------------------------------
section("Runs of AND and OR")
for n in [30, 100, 999, 1000, 1001, 3000]:
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " AND ".join(f"Credit > -{i}" for i in range(n))))
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " AND ".join(f"Name <> 'x{i}'" for i in range(n)) + " AND Credit = 75"))
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " OR ".join(f"Credit = {i}" for i in range(n))))
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " OR ".join(f"Credit = {i} AND Name <> 'x'" for i in range(n))))
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " AND ".join(f"(Credit = {i} OR Credit >= 0)" for i in range(n))))
    case(host_sql("SELECT Name, " + " AND ".join(f"Credit > -{i}" for i in range(n)) + " FROM Contacts ORDER BY Name"))
for n in [20000, 100000]:
    case(host_sql("SELECT COUNT(*) FROM Contacts WHERE Credit IN (" + ", ".join(str(i) for i in range(n)) + ")"))
case(host_sql("SELECT COUNT(*) FROM Contacts WHERE " + " OR ".join(f"Credit = {i}" for i in range(20000))))

# ---------------------------------------------------------------------------------------------
section("Forms SQLite has and the host does not")
for q in ["SELECT COUNT(*) FROM Contacts WHERE City IS DISTINCT FROM 'Boston'",
          "SELECT COUNT(*) FROM Contacts WHERE City IS NOT DISTINCT FROM 'Boston'",
          "SELECT COUNT(*) FROM Contacts WHERE City IS NOT DISTINCT FROM NULL",
          "SELECT COUNT(*) FROM Contacts INDEXED BY Contacts_Name",
          "SELECT COUNT(*) FROM Contacts NOT INDEXED",
          "SELECT COUNT(*) FROM Contacts c NOT INDEXED WHERE c.Credit > 0",
          "SELECT COUNT(*) FROM Contacts WHERE Name MATCH 'dana'",
          "SELECT Name->'a' FROM Contacts", "SELECT Name->>'a' FROM Contacts", "SELECT Name -> '$.a' FROM Contacts",
          "WITH c AS (SELECT Name FROM Contacts) SELECT COUNT(*) FROM c",
          "WITH RECURSIVE n(x) AS (SELECT 1 FROM Contacts) SELECT x FROM n",
          "WITH c AS (SELECT Name FROM Contacts) DELETE FROM Invoices",
          # The same words as names in double quotes and in texts are read as written.
          "SELECT COUNT(*) FROM Contacts \"match\" WHERE \"match\".Name <> 'IS DISTINCT FROM'",
          "SELECT 'a->b', '->>', 'NOT INDEXED', 'MATCH' FROM Contacts WHERE ROWID = 1",
          "SELECT COUNT(*) FROM Contacts \"indexed\" WHERE NOT \"indexed\".Credit > 100",
          "SELECT Credit-1 >-1 FROM Contacts ORDER BY Name"]:
    both(q)

# ---------------------------------------------------------------------------------------------
section("Conditions read by the precedence table")
# Each condition written flat and with every operator in parentheses as SQLite's grammar reads
# it: comparisons of one level bind from the left, "<" tighter than "=", IN ends at its list,
# BETWEEN takes its bounds at the level above it, NOT binds weaker than the comparisons.
for flat, grouped in [
        ("(Credit = 75) + 0 IN (Credit)", "((Credit = 75) + 0) IN (Credit)"),
        ("(Credit = 75) - 0 NOT IN (Credit, 1)", "((Credit = 75) - 0) NOT IN (Credit, 1)"),
        ("(City IS NULL) + Credit IN (Credit)", "((City IS NULL) + Credit) IN (Credit)"),
        ("0 BETWEEN Credit < 1 AND 1 = 1", "(0 BETWEEN (Credit < 1) AND 1) = 1"),
        ("Credit BETWEEN Credit < 1 AND 2 <> 0", "(Credit BETWEEN (Credit < 1) AND 2) <> 0"),
        ("1 BETWEEN Credit < 1 AND 2 IN (1)", "(1 BETWEEN (Credit < 1) AND 2) IN (1)"),
        ("0 BETWEEN Credit < 1 AND 1 IS NULL IS NOT NULL", "((0 BETWEEN (Credit < 1) AND 1) IS NULL) IS NOT NULL"),
        ("Credit BETWEEN 0 AND 100 < 2", "Credit BETWEEN 0 AND (100 < 2)"),
        ("Credit IN (0, 75) < '1'", "(Credit IN (0, 75)) < '1'"),
        ("Credit IN (0, 75) = Credit > 0", "(Credit IN (0, 75)) = (Credit > 0)"),
        ("Credit = 75 = Credit < 100", "(Credit = 75) = (Credit < 100)"),
        ("Credit < 100 = Credit > 0 = 1", "((Credit < 100) = (Credit > 0)) = 1"),
        ("NOT Credit = 75 = 0", "NOT ((Credit = 75) = 0)"),
        ("NOT NOT Credit < 100", "NOT (NOT (Credit < 100))"),
        ("NOT Credit IN (0, 75) AND City IS NOT NULL", "(NOT (Credit IN (0, 75))) AND (City IS NOT NULL)"),
        ("Credit = 0 OR Credit = 75 AND NOT City = 'x' OR Name IS NULL",
         "(Credit = 0) OR ((Credit = 75) AND (NOT (City = 'x'))) OR (Name IS NULL)"),
        ("Name LIKE 'A%' = 1", "(Name LIKE 'A%') = 1"),
        ("Name NOT LIKE '%e' = Credit IS NULL", "((Name NOT LIKE '%e') = Credit) IS NULL"),
        ("Name LIKE 'a!%%' ESCAPE '!' = 0", "(Name LIKE 'a!%%' ESCAPE '!') = 0"),
        ("EXISTS (SELECT 1 FROM Invoices) = Credit > 0", "(EXISTS (SELECT 1 FROM Invoices)) = (Credit > 0)"),
        ("Credit + 0 IS '75.0'", "(Credit + 0) IS '75.0'"),
        ("Credit < 100 IS '1'", "(Credit < 100) IS '1'"),
        ("'0075' IS NOT Credit", "'0075' IS NOT Credit"),
        ("NULLIF(Credit, 75) + 0 IS NULLIF(Credit, 75) * 1", "(NULLIF(Credit, 75) + 0) IS (NULLIF(Credit, 75) * 1)"),
        ("Name = 'dana dale' COLLATE NOCASE", "Name = ('dana dale' COLLATE NOCASE)"),
        ("Credit IN (0, 75) > ALL (SELECT 0 FROM Invoices)", "(Credit IN (0, 75)) > ALL (SELECT 0 FROM Invoices)"),
        ("NOT Credit < 100 = ANY (SELECT 1 FROM Contacts)", "NOT ((Credit < 100) = ANY (SELECT 1 FROM Contacts))"),
        ("Credit > 0 < ALL (SELECT 1 FROM Contacts)", "(Credit > 0) < ALL (SELECT 1 FROM Contacts)"),
]:
    for condition in [flat, grouped]:
        case(host_sql(f"SELECT COUNT(*) FROM Contacts WHERE {condition}"))
        case(host_sql(f"SELECT Name, {condition} FROM Contacts ORDER BY Name"))
        case(host_sql(f"SELECT Name FROM Contacts WHERE CASE WHEN {condition} THEN 1 ELSE 0 END = 1 ORDER BY Name"))

# ---------------------------------------------------------------------------------------------
# The shapes below turn on how a truth value, a chain or a nesting is read and written back: each
# is asked in a select list, in WHERE, and stored by UPDATE or used by DELETE and read back by a
# SELECT of the same case. They go through the plug-in's ExecuteSQL, whose answer to a statement
# refused names the reason where the host's answers "?".
READ_CREDITS = host_sql("SELECT Name, City, Credit FROM Contacts ORDER BY Name")
READ_PAID = host_sql("SELECT Number, Amount, Paid FROM Invoices ORDER BY Number")

section("ISNULL and NOTNULL before another operator")
# The postfix tests bind tighter than what follows them: "Paid ISNULL < 1" compares the truth value.
for field, table, read in [("Paid", "Invoices", READ_PAID), ("Credit", "Contacts", READ_CREDITS),
                           ("City", "Contacts", READ_CREDITS), ("Issued", "Invoices", READ_PAID),
                           ("Due", "Invoices", READ_PAID), ("NULL", "Invoices", READ_PAID),
                           ("'75'", "Contacts", READ_CREDITS)]:
    key = "Number" if table == "Invoices" else "Name"
    for test in ["ISNULL", "NOTNULL", "NOT NULL", "IS NULL"]:
        for tail in ["< 1", "+ 1", "= 0", "> '0'", "* 2", "- 1", "IN (0, 1)", "BETWEEN 1 AND 1", "= Paid ISNULL",
                     "<> (1 = 1)"]:
            if "Paid" in tail and table != "Invoices":
                continue
            e = f"{field} {test} {tail}"
            case(plugin_sql(f"SELECT {key}, {e} FROM {table} ORDER BY {key}"))
            case(plugin_sql(f"SELECT COUNT(*) FROM {table} WHERE {e}"))
        for tail in ["< 1", "+ 1", "= 0"]:
            e = f"{field} {test} {tail}"
            case(plugin_sql(f"DELETE FROM {table} WHERE {e}"), read)
            target = "Amount" if table == "Invoices" else "Credit"
            case(plugin_sql(f"UPDATE {table} SET {target} = {e}"), read)
            case(plugin_sql(f"UPDATE {table} SET {target} = 5 WHERE {e}"), read)
for e in ["Paid ISNULL < 1 AND Amount > 100", "NOT Paid ISNULL < 1", "(Paid ISNULL) < 1", "Paid ISNULL ISNULL",
          "Paid NOTNULL NOTNULL + 1", "Paid ISNULL + Paid NOTNULL", "Paid + 1 ISNULL < 1", "-Paid ISNULL + 1",
          "Paid ISNULL = Amount ISNULL", "Paid NOTNULL < 1 OR Number = 'INV-1003'"]:
    both(f"SELECT Number, {e} FROM Invoices ORDER BY Number")
    case(plugin_sql(f"SELECT COUNT(*) FROM Invoices WHERE {e}"))
    case(plugin_sql(f"DELETE FROM Invoices WHERE {e}"), READ_PAID)
    case(plugin_sql(f"UPDATE Invoices SET Paid = {e}"), READ_PAID)

# ---------------------------------------------------------------------------------------------
section("CASE whose arms are truth values")
# A truth value kept by CASE is 1 or 0 wherever it goes: in arithmetic, in WHERE, into a field.
TRUTH_ARMS = ["'x' = 'x'", "'x' = 'y'", "Credit = 75", "'75' = 75", "Credit = '75'", "City = 'Boston'",
              "City IN ('Boston', 'Dublin')", "Credit IN (75, '1500')", "Credit BETWEEN 0 AND 100",
              "City BETWEEN 'A' AND 'C'", "'75' BETWEEN 0 AND 100", "City LIKE 'B%'", "Name LIKE '%a%'",
              "Credit LIKE '7%'", "City IS NULL", "Credit IS NOT NULL", "NULL IS NULL", "Born = DATE '1980-04-12'",
              "Credit > '100'", "City <> 'boston'"]
for arm in TRUTH_ARMS:
    for e in [f"CASE WHEN 1 = 1 THEN {arm} END + 2", f"CASE WHEN Credit > 100 THEN {arm} ELSE 0 END + 2",
              f"CASE WHEN Credit > 100 THEN 5 ELSE {arm} END * 3", f"CASE City WHEN 'Boston' THEN {arm} END - 1",
              f"CASE WHEN {arm} THEN {arm} END"]:
        case(plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
    case(plugin_sql(f"SELECT CASE WHEN 1 = 1 THEN {arm} END + 2 FROM Contacts"))
    for w in [f"CASE WHEN Credit > 100 THEN {arm} END = 1", f"CASE WHEN Credit > 100 THEN {arm} ELSE 1 END",
              f"CASE WHEN 1 = 1 THEN {arm} END + 0 > 0", f"CASE City WHEN 'Boston' THEN {arm} ELSE 0 END <> 0"]:
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {w}"))
    case(plugin_sql(f"UPDATE Contacts SET Credit = CASE WHEN Credit > 100 THEN {arm} END + 1"), READ_CREDITS)
    case(plugin_sql(f"UPDATE Contacts SET City = CASE WHEN Credit > 100 THEN {arm} ELSE {arm} END"), READ_CREDITS)
case(plugin_sql("SELECT CASE WHEN 1 = 1 THEN 'x' = 'x' END + 2 FROM Contacts"))
case(plugin_sql("UPDATE Contacts SET Credit = CASE WHEN Credit > 100 THEN City = 'Boston' END + 1"), READ_CREDITS)
for arm in ["Paid IS NULL", "Paid = Amount", "Paid BETWEEN 0 AND 500", "Number LIKE '%3'", "Paid IN (200, '1200')"]:
    case(plugin_sql(f"SELECT Number, CASE WHEN Amount > 100 THEN {arm} END + 2 FROM Invoices ORDER BY Number"))
    case(plugin_sql(f"SELECT COUNT(*) FROM Invoices WHERE CASE WHEN Amount > 100 THEN {arm} END = 1"))
    case(plugin_sql(f"UPDATE Invoices SET Paid = CASE WHEN Amount > 100 THEN {arm} END + 1"), READ_PAID)
    case(plugin_sql(f"DELETE FROM Invoices WHERE CASE WHEN Amount > 100 THEN {arm} ELSE 1 END = 0"), READ_PAID)

# ---------------------------------------------------------------------------------------------
section("Chains of comparisons and nested comparisons")
# A chain compares each truth value with the next operand, from the left; written flat, in
# parentheses nested to the left, and for BETWEEN nested in its left side, around the depths
# SQLite's parser reads.
for n in [31, 100, 400]:
    for first, ops in [("Credit = 75", ["= 1"]), ("Credit IS 75", ["IS 1"]), ("City LIKE 'B%'", ["LIKE 1"]),
                       ("Credit = 75", ["= 1", "IS 1", "LIKE 1"]), ("City = 'Boston'", ["<> 0"]),
                       ("Paid IS NULL", ["= 1", "= '1'"]), ("Credit = '75'", ["= 1", "< 2"])]:
        e = first + "".join(" " + ops[i % len(ops)] for i in range(n - 1))
        table = "Invoices" if "Paid" in e else "Contacts"
        case(plugin_sql(f"SELECT COUNT(*) FROM {table} WHERE {e}"))
        case(plugin_sql(f"SELECT {e} FROM {table} ORDER BY 1"))
    case(plugin_sql("UPDATE Contacts SET Credit = Credit = 75" + " = 1" * (n - 1)), READ_CREDITS)
for depth in [23, 60, 90]:
    for first, op in [("Credit = 75", "= 1"), ("Credit IS 75", "IS 1"), ("City LIKE 'B%'", "LIKE 1"),
                      ("City = 'Boston'", "= '1'"), ("Credit < 100", "<> 0")]:
        e = "(" * depth + first + ")" + "".join(f" {op})" for _ in range(depth - 1))
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {e}"))
        case(plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
    case(plugin_sql("DELETE FROM Contacts WHERE " + "(" * depth + "Credit = 75)" + " = 1)" * (depth - 1)),
         READ_CREDITS)
for depth in [9, 50, 89]:
    for first, bounds in [("Credit BETWEEN 0 AND 100", "BETWEEN 1 AND 1"), ("City BETWEEN 'A' AND 'C'", "BETWEEN 1 AND 1"),
                          ("Credit BETWEEN 0 AND 100", "NOT BETWEEN 0 AND 0"), ("'75' BETWEEN 0 AND 100", "BETWEEN 0 AND 1")]:
        e = "(" * depth + first + ")" + "".join(f" {bounds})" for _ in range(depth - 1))
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {e}"))
        case(plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
    case(plugin_sql("UPDATE Contacts SET Credit = 9 WHERE " + "(" * depth + "Credit BETWEEN 0 AND 100)"
                    + " BETWEEN 1 AND 1)" * (depth - 1)), READ_CREDITS)

# ---------------------------------------------------------------------------------------------
section("BETWEEN chains and simple CASE in simple CASE")
# Shapes whose SQLite text grows with their depth when a left side is written once per use.
for n in [1, 12, 24, 100, 300]:
    for first, bound in [("Credit", "BETWEEN 0 AND 1"), ("City", "BETWEEN 0 AND 1"), ("Credit", "NOT BETWEEN 1 AND 2"),
                         ("'75'", "BETWEEN '0' AND '1'")]:
        e = first + "".join(f" {bound}" for _ in range(n))
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {e}"))
    case(plugin_sql("SELECT Name, Credit" + " BETWEEN 0 AND 1" * n + " FROM Contacts ORDER BY Name"))
    case(plugin_sql("DELETE FROM Contacts WHERE Credit" + " BETWEEN 0 AND 1" * n), READ_CREDITS)
for depth in [1, 4, 12, 16]:
    for inner, arms in [("CASE Credit WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3 ELSE 0 END",
                         "WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3 ELSE 0"),
                        ("CASE City WHEN 'Boston' THEN 'a' WHEN 'Dublin' THEN 'b' ELSE 'c' END",
                         "WHEN 'a' THEN 'a' WHEN 'b' THEN 'b' ELSE 'c'"),
                        ("CASE WHEN Credit > 100 THEN 75 ELSE 0 END", "WHEN 75 THEN 75 WHEN '0' THEN 1 ELSE NULL")]:
        e = inner
        for _ in range(depth):
            e = f"CASE {e} {arms} END"
        case(plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {e} = 0"))
    e = "CASE Credit WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3 ELSE 0 END"
    for _ in range(depth):
        e = f"CASE {e} WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3 ELSE 0 END"
    case(plugin_sql(f"UPDATE Contacts SET Credit = {e} + 1"), READ_CREDITS)

# ---------------------------------------------------------------------------------------------
section("Conditions read whole as bounds and terms")
# A bound of BETWEEN is a whole comparison up to its AND; a term of a run of AND is read whole.
for low in ["0 = 0", "'1' = 1", "0 IS 0", "0 IS NOT NULL", "1 IN (1, 2)", "'a' LIKE 'A'", "Credit = 75",
            "City IS NULL", "City LIKE 'B%'", "Credit IN (75)", "0 <> 0", "NULL = 1"]:
    for left, high in [("'75'", "100"), ("Credit", "'100'"), ("75", "100"), ("City", "'C'"), ("Credit", "2000")]:
        e = f"{left} BETWEEN {low} AND {high}"
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {e}"))
        case(plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
    case(plugin_sql(f"UPDATE Contacts SET Credit = Credit BETWEEN {low} AND 100"), READ_CREDITS)
for e in ["'75' BETWEEN 0 = 0 AND 100", "Credit BETWEEN '1' = 1 AND '100'", "Credit NOT BETWEEN '1' = 1 AND '100'",
          "Credit BETWEEN 0 = 0 AND 100 = 1", "'75' BETWEEN 0 = 0 AND 100 AND Credit > 0"]:
    both(f"SELECT Name FROM Contacts WHERE {e} ORDER BY Name")
TERMS = ["'75' < 100", "0 = NOT 5", "'75' > 100", "Credit >= 0", "1 = NOT 0", "City IS NOT NULL OR Credit = 0"]
for n in [10, 499, 600]:
    for cycle in [TERMS[:2], TERMS, ["0 = NOT 5", "'1' = 1"]]:
        terms = " AND ".join(cycle[i % len(cycle)] for i in range(n))
        case(plugin_sql(f"SELECT COUNT(*) FROM Contacts WHERE {terms}"))
    case(plugin_sql("SELECT Name FROM Contacts WHERE " + " OR ".join(TERMS[i % 2] for i in range(n)) + " ORDER BY Name"))
    case(plugin_sql("DELETE FROM Contacts WHERE " + " AND ".join(TERMS[i % 2] for i in range(n))), READ_CREDITS)

# ---------------------------------------------------------------------------------------------
section("COLLATE on numbers, texts and truth values")
for q in ["SELECT COUNT(*) FROM Contacts WHERE Credit COLLATE NOCASE > 1000",
          "SELECT MAX(Credit COLLATE NOCASE) FROM Contacts", "SELECT MIN(Credit COLLATE NOCASE) FROM Contacts",
          "SELECT Name FROM Contacts ORDER BY Credit COLLATE NOCASE", "SELECT Name FROM Contacts ORDER BY Credit COLLATE NOCASE DESC",
          "SELECT COUNT(*) FROM Contacts WHERE Credit COLLATE BINARY >= '75.0'",
          "SELECT COUNT(*) FROM Contacts WHERE Credit COLLATE BINARY >= 75.0",
          "SELECT Name, City COLLATE NOCASE + 'x' FROM Contacts ORDER BY Name",
          "SELECT Name, Credit COLLATE NOCASE + 1 FROM Contacts ORDER BY Name",
          "SELECT COUNT(*) FROM Contacts WHERE City COLLATE NOCASE = 'BOSTON'",
          "SELECT COUNT(*) FROM Contacts WHERE City = 'BOSTON' COLLATE NOCASE",
          "SELECT Name FROM Contacts ORDER BY City COLLATE NOCASE, Name",
          "SELECT MAX(City COLLATE NOCASE), MIN(Name COLLATE NOCASE) FROM Contacts",
          "SELECT COUNT(*) FROM Contacts WHERE Credit COLLATE NOCASE IN (75, 1500)",
          "SELECT COUNT(*) FROM Contacts WHERE Credit COLLATE NOCASE BETWEEN 0 AND 100",
          "SELECT COUNT(*) FROM Invoices WHERE Paid COLLATE NOCASE IS NULL",
          "SELECT Name, (Credit = 75) COLLATE NOCASE FROM Contacts ORDER BY Name",
          "SELECT COUNT(*) FROM Contacts WHERE Born COLLATE NOCASE > DATE '1990-01-01'",
          "SELECT DISTINCT City COLLATE NOCASE FROM Contacts ORDER BY 1",
          "SELECT City COLLATE NOCASE, COUNT(*) FROM Contacts GROUP BY City COLLATE NOCASE ORDER BY 1"]:
    both(q)
ZERO_CITY = plugin_sql("INSERT INTO Contacts (Name, City, Credit) VALUES ('Zoe Zero', '075', 75)")
for e in ["(City COLLATE BINARY) = 75", "City COLLATE BINARY = 75", "City COLLATE NOCASE = 75", "City = 75",
          "City = 75 COLLATE BINARY", "Credit = ('075' COLLATE BINARY)", "Credit = '075' COLLATE BINARY",
          "Credit = '075'", "Credit COLLATE BINARY = '075'", "City COLLATE BINARY = Credit", "Credit = City COLLATE NOCASE",
          "CASE WHEN (City = 5) THEN NULL ELSE City END + 1 > 70", "CASE WHEN City = 5 THEN NULL ELSE City END + 1 > 70",
          "(City COLLATE BINARY) IN (75)", "City COLLATE BINARY BETWEEN 70 AND 80"]:
    case(ZERO_CITY, plugin_sql(f"SELECT Name FROM Contacts WHERE {e} ORDER BY Name"))
    case(ZERO_CITY, plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
for e in ["CASE WHEN (City = 5) THEN NULL ELSE City END + 1", "CASE WHEN City = 5 THEN NULL ELSE City END + 1",
          "(City COLLATE BINARY) + 1", "City COLLATE BINARY + 1"]:
    case(ZERO_CITY, plugin_sql(f"SELECT Name, {e} FROM Contacts ORDER BY Name"))
    case(ZERO_CITY, plugin_sql(f"UPDATE Contacts SET Credit = {e}"), READ_CREDITS)
case(ZERO_CITY, plugin_sql("DELETE FROM Contacts WHERE City COLLATE BINARY = 75"), READ_CREDITS)
case(ZERO_CITY, plugin_sql("DELETE FROM Contacts WHERE (City COLLATE BINARY) = 75"), READ_CREDITS)

# ---------------------------------------------------------------------------------------------
section("Signs, EXISTS as a value, and ANY and ALL after HAVING")
for e in ["3 - + + Credit", "3 - - + Credit", "3 + - - Credit", "- + - Credit", "3 - + + City", "3 - + + Paid",
          "Credit * EXISTS (SELECT 1 FROM Invoices)", "EXISTS (SELECT 1 FROM Invoices) + 1",
          "EXISTS (SELECT 1 FROM Invoices WHERE 1 = 0) + 1", "Credit * NOT EXISTS (SELECT 1 FROM Invoices)",
          "EXISTS (SELECT 1 FROM Invoices) * Credit - 1", "- EXISTS (SELECT 1 FROM Invoices)",
          "EXISTS (SELECT Paid FROM Invoices WHERE Paid IS NULL) = 1", "City + EXISTS (SELECT 1 FROM Invoices)"]:
    table = "Invoices" if "Paid" in e.split("EXISTS")[0] else "Contacts"
    key = "Number" if table == "Invoices" else "Name"
    case(plugin_sql(f"SELECT {key}, {e} FROM {table} ORDER BY {key}"))
    case(plugin_sql(f"SELECT COUNT(*) FROM {table} WHERE {e} > 0"))
    case(plugin_sql(f"UPDATE {table} SET {'Paid' if table == 'Invoices' else 'Credit'} = {e}"),
         READ_PAID if table == "Invoices" else READ_CREDITS)
for agg in ["COUNT(*)", "SUM(Credit)", "MAX(Credit)", "MIN(City)", "SUM(Credit) / COUNT(*)"]:
    for quant in ["> ALL", "> ANY", "= ANY", "<> ALL", "< SOME", ">= ALL"]:
        for sub in ["SELECT 1 FROM Invoices", "SELECT Paid FROM Invoices", "SELECT MAX(Amount) FROM Invoices",
                    "SELECT 1 FROM Invoices WHERE 1 = 0"]:
            case(plugin_sql(f"SELECT City, {agg} FROM Contacts GROUP BY City HAVING {agg} {quant} ({sub}) ORDER BY City"))
case(plugin_sql("SELECT City, COUNT(*) FROM Contacts GROUP BY City HAVING COUNT(*) > ALL (SELECT 1 FROM Invoices)"))

# ---------------------------------------------------------------------------------------------
# The grid of grid.py beside it: every form of value in every place, in each clause, and the
# shapes it was made for.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import grid  # noqa: E402

out.extend(grid.corpus_lines())

sys.stdout.write("# The differential corpus: written by generate.py beside it; do not edit by hand.\n")
sys.stdout.write("\n".join(out) + "\n")
