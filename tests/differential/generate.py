#!/usr/bin/env python3
# Writes the differential corpus (corpus.txt beside it): calculations that ryx-host evaluates on
# the demo solution "Sales", one case a line, tabs between the calculations of a case that runs
# several in one process (run.py tells the format). A developer's tool, in Python 3 (the standard
# library only); the output is committed beside it, so run it again after a change here:
#
#   python3 tests/differential/generate.py > tests/differential/corpus.txt
#
# The cases are cross products of small tables (operands, operators, functions, clauses,
# arguments), so that a kind of value meets every road of the host's SQL and calculations: number,
# text, date, time and timestamp fields, numbers of many digits, texts that read as numbers, empty
# texts and NULL. Nothing reads the clock, so every answer is the same on every run.

import itertools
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

sys.stdout.write("# The differential corpus: written by generate.py beside it; do not edit by hand.\n")
sys.stdout.write("\n".join(out) + "\n")
