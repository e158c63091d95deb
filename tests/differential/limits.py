#!/usr/bin/env python3
# Measures the nesting and length limits of the host's SQL as a user meets them, on a build's
# ryx-host: for each shape, the deepest or longest one answered and what the next one answers.
# The README's "What it does not do" states these numbers; run this after a change to the
# translator and put what it prints there. A developer's tool, Python 3, the standard library
# only:
#
#   python3 tests/differential/limits.py BUILD_DIR [WORD...]
#
# WORDs pick the shapes whose names hold one of them. Each question is a ryx-host of its own on
# the demo solution; a limit is found by doubling, then halving (each shape is answered up to its
# limit and refused past it).

import os
import subprocess
import sys
import tempfile


def ask(build, sql):
    calc = 'RyxTavrel_ExecuteSQL ( "' + sql.replace("\\", "\\\\").replace('"', '\\"') + '" ; "," ; "|" )'
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8", TZ="UTC", LD_LIBRARY_PATH=os.path.join(build, "host", "sdk"))
        p = subprocess.run([os.path.join(build, "host", "cli", "ryx-host"), "--plugin",
                            os.path.join(build, "plugin", "Ryx Tavrel.fmplugin")],
                           input=(calc + "\n").encode(), capture_output=True, env=env, timeout=300)
    if p.returncode < 0:
        return f"[ended by signal {-p.returncode}]"
    out = p.stdout.decode(errors="replace")
    at = out.find("\n> ")
    answer = out[at:].split("\n", 2)[2] if at >= 0 else out
    return answer.split("\nSession ")[0].strip()


def answered(answer):
    return not (answer.startswith("ERROR") or answer.startswith("[") or answer == "?")


def having_all(n):
    q = "SELECT Credit FROM Contacts"
    for _ in range(n):
        q = f"SELECT Credit FROM Contacts GROUP BY Credit HAVING MAX(Credit) > ALL ({q})"
    return q


SHAPES = [
    ("parentheses round a value, select list", lambda n: "SELECT " + "(" * n + "1" + ")" * n + " FROM Contacts"),
    ("parentheses round a value, WHERE", lambda n: "SELECT Name FROM Contacts WHERE Credit = " + "(" * n + "75" + ")" * n),
    ("parentheses with arithmetic in each, ((1 + 1) + 1)", lambda n: "SELECT " + "(" * n + "1" + " + 1)" * n + " FROM Contacts"),
    ("parentheses with arithmetic in each, (1 + (1 + 1))", lambda n: "SELECT " + "(1 + " * n + "1" + ")" * n + " FROM Contacts"),
    ("CASE in CASE, in THEN", lambda n: "SELECT " + "CASE WHEN Credit > 0 THEN " * n + "Credit" + " ELSE 0 END" * n + " FROM Contacts"),
    ("CASE in CASE, in ELSE", lambda n: "SELECT " + "CASE WHEN Credit > 0 THEN 1 ELSE " * n + "Credit" + " END" * n + " FROM Contacts"),
    ("CASE in CASE, in WHEN", lambda n: "SELECT " + "CASE WHEN " * n + "Credit > 0" + " THEN 1 END = 1" * n + " FROM Contacts"),
    ("CASE in CASE, as the operand", lambda n: "SELECT " + "CASE " * n + "Credit" + " WHEN 1 THEN 1 ELSE 0 END" * n + " FROM Contacts"),
    ("subquery in subquery, select list", lambda n: "SELECT " + "(SELECT " * n + "1" + " FROM Invoices WHERE Amount = 99.9)" * n + " FROM Contacts"),
    ("subquery in subquery, IN", lambda n: "SELECT Name FROM Contacts WHERE Credit IN " + "(SELECT Credit FROM Contacts WHERE Credit IN " * n + "(75)" + ")" * n),
    ("HAVING MAX(Credit) > ALL (...) in the query of the one before", having_all),
    ("chain of comparisons, a = b = c", lambda n: "SELECT Name FROM Contacts WHERE Credit = 75" + " = 1" * n),
    ("chain through IN (query)", lambda n: "SELECT Name FROM Contacts WHERE Credit" + " IN (SELECT Amount FROM Invoices)" * n),
    ("chain through = ANY (query)", lambda n: "SELECT Name FROM Contacts WHERE Credit" + " = ANY (SELECT Amount FROM Invoices)" * n),
    ("chain through > ALL (query)", lambda n: "SELECT Name FROM Contacts WHERE Credit" + " > ALL (SELECT Amount FROM Invoices)" * n),
    ("run of ISNULL", lambda n: "SELECT Number, Paid" + " ISNULL" * n + " FROM Invoices"),
    ("chain of BETWEEN", lambda n: "SELECT COUNT(*) FROM Contacts WHERE Credit" + " BETWEEN 0 AND 1" * n),
    ("simple CASE with COLLATE, its operand 100 terms, WHENs",
     lambda n: "SELECT CASE Name COLLATE NOCASE" + " + 'x'" * 100 + " " + " ".join(f"WHEN 'w{i}' THEN {i}" for i in range(n)) + " END FROM Contacts"),
]


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: limits.py BUILD_DIR [WORD...]")
    build, words = sys.argv[1], sys.argv[2:]
    for name, make in SHAPES:
        if words and not any(w in name for w in words):
            continue
        low, high = 0, 1
        while high <= 8192 and answered(ask(build, make(high))):
            low, high = high, high * 2
        if high > 8192:
            print(f"{name}: answered past 8192")
            continue
        while high - low > 1:
            middle = (low + high) // 2
            if answered(ask(build, make(middle))):
                low = middle
            else:
                high = middle
        print(f"{name}: {low} answered; {high}: {ask(build, make(high))[:140]}", flush=True)


if __name__ == "__main__":
    main()
