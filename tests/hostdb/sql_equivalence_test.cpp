// Statements that must answer the same rows, by the one comparison rule, whatever road their
// values take: each pair of values (a field, a computed value, a constant in any of its forms, a
// "?", a subquery's value, CASE, COALESCE, NULLIF, the scalar MAX, a derived table's or a
// compound's column) is compared in groups of forms that mean the same ("a = b" and "b = a",
// "a IN (x, y)" and "a = x OR a = y", WHERE and JOIN ... ON, a field and the same field through
// a derived table, a "?" and the value written), with and without indexes, and every form of a
// group must answer what the first answers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/SqlFunctions.h"
#include "db/SqlTranslator.h"
#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// A value a comparison meets: an expression over a row ({R} is the row's table) or a constant,
// which a form may write as it is or as a "?" bound to `bound`.
struct Side {
  const char* name;
  const char* sql;
  std::optional<Value> bound = std::nullopt;
};

Value number(const char* text) { return *Value::numberFromText(text); }

// Expressions over a row of "T" (or "U", which holds the same rows).
const Side kRowSides[] = {
    {"number field", R"({R}."N")"},
    {"text field", R"({R}."S")"},
    {"date field", R"({R}."D")"},
    {"time field", R"({R}."TM")"},
    {"timestamp field", R"({R}."TS")"},
    {"number * 1", R"({R}."N" * 1)"},
    {"number + 0", R"({R}."N" + 0)"},
    {"computed text", R"(LOWER({R}."S"))"},
    {"CASE of number", R"(CASE WHEN {R}."Id" > 0 THEN {R}."N" END)"},
    {"CASE of text", R"(CASE WHEN {R}."Id" > 0 THEN {R}."S" END)"},
    {"COALESCE of number", R"(COALESCE({R}."N", {R}."N"))"},
    {"COALESCE of text", R"(COALESCE({R}."S", {R}."S"))"},
    {"scalar MAX", R"(MAX({R}."N", {R}."N"))"},
    {"NULLIF of number", R"(NULLIF({R}."N", -999))"},
    {"NULLIF of text", R"(NULLIF({R}."S", 'none'))"},
    {"subquery's number", R"((SELECT W."N" FROM "T" W WHERE W."Id" = {R}."Id"))"},
    {"subquery's text", R"((SELECT W."S" FROM "T" W WHERE W."Id" = {R}."Id"))"},
};

// Constants, written and bound.
const Side kConstantSides[] = {
    {"75", "75", Value::number(std::int64_t{75})},
    {"75.0", "75.0", number("75.0")},
    {"7.5e1", "7.5e1"},
    {"'75'", "'75'", Value::text("75")},
    {"' 75'", "' 75'", Value::text(" 75")},
    {"'75.0'", "'75.0'", Value::text("75.0")},
    {"'0075'", "'0075'"},
    {"'7.5e1'", "'7.5e1'", Value::text("7.5e1")},
    {"-0", "-0", number("-0")},
    {"'-0'", "'-0'", Value::text("-0")},
    {"23 digits", "12345678901234567890123", number("12345678901234567890123")},
    {"23 digits' text", "'12345678901234567890123'", Value::text("12345678901234567890123")},
    {"30 digits", "123456789012345678901234567890", number("123456789012345678901234567890")},
    {"30 digits and a half", "'123456789012345678901234567890.50'", Value::text("123456789012345678901234567890.50")},
    {"0.5", ".5", number("0.5")},
    {"'abc'", "'abc'", Value::text("abc")},
    {"''", "''"},
    {"NULL", "NULL"},
    {"date", "DATE '2024-01-15'", Value::date({2024, 1, 15})},
    {"date's text", "'2024-01-15'", Value::text("2024-01-15")},
    {"time", "TIME '10:30:00'", Value::time({10, 30, 0, 0})},
    {"time's text", "'10:30:00'", Value::text("10:30:00")},
    {"timestamp", "TIMESTAMP '2024-01-15 10:30:00'", Value::timestamp({{2024, 1, 15}, {10, 30, 0, 0}})},
    {"timestamp's text", "'2024-01-15 10:30:00'", Value::text("2024-01-15 10:30:00")},
    {"75 * 1", "75 * 1"},
    {"subquery's 75", R"((SELECT 75 FROM "U" Z WHERE Z."Id" = 1))"},
    {"subquery's '75.0'", R"((SELECT '75.0' FROM "U" Z WHERE Z."Id" = 1))"},
    {"CASE of '75'", R"(CASE WHEN 1 = 1 THEN '75' END)"},
    {"COALESCE of ' 75'", R"(COALESCE(NULL, ' 75'))"},
};

// Forms that must answer the same rows. {a} and {b} are the two sides, {Zb} b written over the
// row Z of a subquery over "U", {c} a second constant.
struct Family {
  const char* name;
  std::vector<const char*> forms;
};

const Family kFamilies[] = {
    {"=",
     {"{a} = {b}", "{b} = {a}", "NOT ({a} <> {b})", "CASE {a} WHEN {b} THEN 1 END = 1", "CASE WHEN {a} = {b} THEN 1 END = 1",
      "{a} IN ({b})", "{a} IN ({b}, {b})", "{a} BETWEEN {b} AND {b}", "{a} >= {b} AND {a} <= {b}",
      "{a} = ANY (SELECT {b} FROM \"U\" Z WHERE Z.\"Id\" = 1)", "{a} IN (SELECT {b} FROM \"U\" Z WHERE Z.\"Id\" = 1)",
      "{a} = ALL (SELECT {b} FROM \"U\" Z WHERE Z.\"Id\" = 1)",
      "EXISTS (SELECT 1 FROM \"U\" Z WHERE Z.\"Id\" = 1 AND {b} = {a})"}},
    {"<>", {"{a} <> {b}", "{b} <> {a}", "{a} != {b}", "NOT ({a} = {b})", "{a} NOT IN ({b})", "NOT ({a} IN ({b}))",
            "{a} <> ALL (SELECT {b} FROM \"U\" Z WHERE Z.\"Id\" = 1)"}},
    {"<", {"{a} < {b}", "{b} > {a}", "NOT ({a} >= {b})", "{a} < ANY (SELECT {b} FROM \"U\" Z WHERE Z.\"Id\" = 1)"}},
    {"<=", {"{a} <= {b}", "{b} >= {a}", "NOT ({a} > {b})"}},
    {">", {"{a} > {b}", "{b} < {a}", "NOT ({a} <= {b})", "{a} > ALL (SELECT {b} FROM \"U\" Z WHERE Z.\"Id\" = 1)"}},
    {">=", {"{a} >= {b}", "{b} <= {a}", "NOT ({a} < {b})"}},
    {"BETWEEN", {"{a} BETWEEN {b} AND {c}", "{a} >= {b} AND {a} <= {c}", "{c} >= {a} AND {b} <= {a}", "NOT ({a} NOT BETWEEN {b} AND {c})"}},
    {"NOT BETWEEN", {"{a} NOT BETWEEN {b} AND {c}", "NOT ({a} >= {b} AND {a} <= {c})", "{a} < {b} OR {a} > {c}"}},
    {"IN a subquery",
     {"{a} IN (SELECT {Zb} FROM \"U\" Z)", "EXISTS (SELECT 1 FROM \"U\" Z WHERE {Zb} = {a})",
      "EXISTS (SELECT 1 FROM \"U\" Z WHERE {a} = {Zb})", "{a} = ANY (SELECT {Zb} FROM \"U\" Z)",
      "{a} IN (SELECT DISTINCT {Zb} FROM \"U\" Z)", "NOT ({a} <> ALL (SELECT {Zb} FROM \"U\" Z WHERE {Zb} IS NOT NULL))"}},
    {"IN", {"{a} IN ({b}, {c})", "{a} = {b} OR {a} = {c}", "{a} IN ({c}, {b})", "{c} = {a} OR {b} = {a}"}},
    {"NOT IN", {"{a} NOT IN ({b}, {c})", "NOT ({a} = {b} OR {a} = {c})", "{a} <> {b} AND {a} <> {c}"}},
};

// The second constants of IN lists and BETWEEN.
const char* const kListValues[] = {"'abc'", "' 1e2'", "NULL"};

// Rows of "T" and "U": numbers written in several forms, long ones, negative zero, no value,
// empty and non-numeric texts, texts that write dates, dates, times and timestamps.
const char* const kRows[] = {
    R"((1, 75, '75', DATE '2024-01-15', TIME '10:30:00', TIMESTAMP '2024-01-15 10:30:00'))",
    R"((2, ' 75', ' 75', NULL, '10:30:00', '2024-01-15 10:30:00'))",
    R"((3, '75.0', '75.0', DATE '2024-01-16', TIME '10:30:01', TIMESTAMP '2024-01-16 00:00:00'))",
    R"((4, 7.5e1, '0075', DATE '2024-01-15', NULL, NULL))",
    R"((5, '0075', '7.5e1', NULL, NULL, NULL))",
    R"((6, 12345678901234567890123, '12345678901234567890123', NULL, NULL, NULL))",
    R"((7, '123456789012345678901234567890.5', '123456789012345678901234567890.50', NULL, NULL, NULL))",
    R"((8, -0.0, '-0', NULL, NULL, NULL))",
    R"((9, NULL, NULL, NULL, NULL, NULL))",
    R"((10, 0, '', NULL, NULL, NULL))",
    R"((11, 3, 'abc', NULL, NULL, NULL))",
    R"((12, 0.5, '.5', NULL, NULL, NULL))",
    R"((13, 1e2, '2024-01-15', DATE '2024-01-14', TIME '09:00:00', NULL))",
    R"((14, -75, '-75', NULL, NULL, NULL))",
    R"((15, 100, ' 1e2', NULL, NULL, NULL))",
};

class SqlEquivalenceTest : public FileOnDiskTest {
 protected:
  SqlEquivalenceTest() : FileOnDiskTest("Equivalence.db") {}

  void SetUp() override {
    FileOnDiskTest::SetUp();
    createFile("Equivalence");
    if (HasFatalFailure()) return;
    for (const char* table : {"T", "U"}) {
      ASSERT_EQ(run(std::string("CREATE TABLE \"") + table + R"(" ("Id" numeric, "N" numeric, "S" varchar, "D" date, "TM" time, "TS" timestamp))"),
                "");
      for (const char* row : kRows) {
        ASSERT_EQ(run(std::string("INSERT INTO \"") + table + R"(" ("Id", "N", "S", "D", "TM", "TS") VALUES )" + row), "") << row;
      }
    }
  }

  std::string run(const std::string& sql, const std::vector<Value>& parameters = {}) { return textOf(*file_, sql, parameters); }

  // The rows a query answers, in a fixed order, or its failure.
  std::string rowsOf(const std::string& sql, const std::vector<Value>& parameters) {
    std::string out = run(sql, parameters);
    if (out.starts_with("ERROR")) return out;
    std::vector<std::string> rows;
    for (size_t start = 0; start < out.size();) {
      size_t end = out.find('\r', start);
      if (end == std::string::npos) end = out.size();
      rows.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    std::sort(rows.begin(), rows.end());
    std::string sorted;
    for (const std::string& r : rows) sorted += r + " ";
    return sorted;
  }

  // `form` with its sides written in, and the values bound to its "?" in order.
  struct Written {
    std::string sql;
    std::vector<Value> parameters;
  };
  static void writeSide(Written& w, const Side& side, std::string_view row, bool bind) {
    if (bind && side.bound) {
      w.sql += "?";
      w.parameters.push_back(*side.bound);
      return;
    }
    std::string text = side.sql;
    for (size_t at = text.find("{R}"); at != std::string::npos; at = text.find("{R}", at)) text.replace(at, 3, row);
    w.sql += text;
  }
  static Written write(std::string_view form, const Side& a, std::string_view aRow, const Side& b, std::string_view bRow, const Side& c,
                       bool bind) {
    Written w;
    for (size_t k = 0; k < form.size(); ++k) {
      if (form.substr(k, 3) == "{a}") {
        writeSide(w, a, aRow, bind);
        k += 2;
      } else if (form.substr(k, 3) == "{b}") {
        writeSide(w, b, bRow, bind);
        k += 2;
      } else if (form.substr(k, 4) == "{Zb}") {
        writeSide(w, b, "Z", bind);
        k += 3;
      } else if (form.substr(k, 3) == "{c}") {
        writeSide(w, c, "", bind);
        k += 2;
      } else {
        w.sql += form[k];
      }
    }
    return w;
  }

  // Runs each statement of a group and notes in `faults` every one whose answer is not the
  // first's.
  void compare(const std::string& group, const std::vector<Written>& statements, std::vector<std::string>& faults) {
    std::string first;
    for (size_t k = 0; k < statements.size(); ++k) {
      std::string answer = rowsOf(statements[k].sql, statements[k].parameters);
      if (k == 0) {
        first = answer;
      } else if (answer != first) {
        faults.push_back(group + "\n    " + statements[0].sql + "\n      -> " + first + "\n    " + statements[k].sql +
                         (statements[k].parameters.empty() ? "" : " (bound)") + "\n      -> " + answer);
      }
    }
  }

  // The faults, the first 40 of them in full.
  static std::string report(const std::vector<std::string>& faults) {
    std::string out = std::to_string(faults.size()) + " statements answer otherwise than their group's first:\n";
    for (size_t k = 0; k < faults.size() && k < 40; ++k) out += faults[k] + "\n";
    return out;
  }

  // How SQLite plans the statement translated for values of these kinds bound to its "?", each
  // step's detail on a line; the file read directly, with the host's functions.
  std::string plan(const std::string& sql, const std::vector<Value>& parameters = {}) {
    std::vector<ValueKind> kinds;
    for (const Value& v : parameters) kinds.push_back(v.kind());
    detail::Translation translation;
    if (Status s = detail::translateStatement(file_->model(), sql, kinds.empty() ? nullptr : &kinds, translation); !s.ok()) {
      return "ERROR " + s.message;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || !detail::installSqlFunctions(db)) {
      sqlite3_close(db);
      return "ERROR open";
    }
    std::string out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + translation.sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      out = std::string("ERROR ") + sqlite3_errmsg(db);
    } else {
      while (sqlite3_step(stmt) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out + translation.sql;
  }

  // Each family's forms with a and b, in each frame ({cond} is where the condition goes), with
  // b written and bound: one group for each a, b and second value.
  void compareFamilies(const std::vector<const char*>& frames, const std::vector<Family>& families, const std::vector<const Side*>& as,
                       const std::vector<const Side*>& bs, std::string_view bRow, const std::string& note, std::vector<std::string>& faults) {
    for (const Side* a : as) {
      for (const Side* b : bs) {
        for (const Family& family : families) {
          const bool second = std::string_view(family.name).find("IN") != std::string_view::npos ||
                              std::string_view(family.name).find("BETWEEN") != std::string_view::npos;
          for (const char* value : second ? std::vector<const char*>(std::begin(kListValues), std::end(kListValues))
                                          : std::vector<const char*>{"NULL"}) {
            const Side c{"second", value};
            std::vector<Written> statements;
            for (bool bind : {false, true}) {
              if (bind && !b->bound) continue;
              for (const char* frame : frames) {
                for (const char* form : family.forms) {
                  Written condition = write(form, *a, "X", *b, bRow, c, bind);
                  std::string sql = frame;
                  sql.replace(sql.find("{cond}"), 6, condition.sql);
                  statements.push_back({std::move(sql), std::move(condition.parameters)});
                }
              }
            }
            compare(std::string(a->name) + " " + family.name + " " + b->name + (second ? std::string(" and ") + value : "") + note,
                    statements, faults);
          }
        }
      }
    }
  }
};

std::vector<const Side*> sidesOf(std::initializer_list<std::span<const Side>> lists) {
  std::vector<const Side*> out;
  for (std::span<const Side> list : lists) {
    for (const Side& s : list) out.push_back(&s);
  }
  return out;
}

TEST_F(SqlEquivalenceTest, EveryFormOfAComparisonFindsTheSameRows) {
  const std::vector<const Side*> as = sidesOf({kRowSides});
  const std::vector<const Side*> bs = sidesOf({kRowSides, kConstantSides});
  const std::vector<Family> families(std::begin(kFamilies), std::end(kFamilies));
  std::vector<std::string> faults;
  for (const char* index : {"", R"(CREATE INDEX ON "T"."N")"}) {
    if (*index) {
      ASSERT_EQ(run(index), "") << index;
      ASSERT_EQ(run(R"(CREATE INDEX ON "T"."S")"), "");
    }
    compareFamilies({R"(SELECT X."Id" FROM "T" X WHERE {cond})"}, families, as, bs, "X", *index ? std::string(" with ") + index : "", faults);
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}

// The same condition over a field, over the same field through a derived table (as it is, named
// by AS, computed, a compound's column), and in HAVING.
TEST_F(SqlEquivalenceTest, AConditionFindsTheSameRowsWhereverItStands) {
  const std::vector<const char*> frames = {
      R"(SELECT X."Id" FROM "T" X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT * FROM "T") X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT "Id", "N", "S", "D", "TM", "TS" FROM "T") X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT "Id" AS "Id", "N" AS "N", "S" AS "S", "D" AS "D", "TM" AS "TM", "TS" AS "TS" FROM "T") X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT "Id", "N" * 1 AS "N", LOWER("S") AS "S", "D", "TM", "TS" FROM "T") X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT "Id", "N", "S", "D", "TM", "TS" FROM "T" UNION ALL SELECT "Id", "N", "S", "D", "TM", "TS" FROM "U" WHERE "Id" < 0) X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT "Id", "N", "S", "D", "TM", "TS" FROM "T" UNION ALL SELECT "Id", "N" + 0, "S", "D", "TM", "TS" FROM "U" WHERE "Id" < 0) X WHERE {cond})",
      R"(SELECT X."Id" FROM (SELECT "Id", "N", "S", "D", "TM", "TS" FROM "T" UNION SELECT "Id", "N", "S", "D", "TM", "TS" FROM "T") X WHERE {cond})",
      R"(SELECT X."Id" FROM "T" X GROUP BY X."Id", X."N", X."S", X."D", X."TM", X."TS" HAVING {cond})",
  };
  const std::vector<Family> families = {
      {"=", {"{a} = {b}"}}, {"<", {"{a} < {b}"}}, {"IN", {"{a} IN ({b}, {c})"}}, {"BETWEEN", {"{a} BETWEEN {b} AND {c}"}}};
  const std::vector<const Side*> as = sidesOf({kRowSides});
  const std::vector<const Side*> bs = sidesOf({kRowSides, kConstantSides});
  std::vector<std::string> faults;
  compareFamilies(frames, families, as, bs, "X", "", faults);
  EXPECT_TRUE(faults.empty()) << report(faults);
}

// Two tables met by the same condition in WHERE, JOIN ... ON and a CROSS JOIN's WHERE, in both
// join orders, with and without indexes on either side.
TEST_F(SqlEquivalenceTest, AJoinFindsTheSameRowsInEveryOrder) {
  const std::vector<const char*> frames = {
      R"(SELECT X."Id", Y."Id" FROM "T" X, "U" Y WHERE {cond})",
      R"(SELECT X."Id", Y."Id" FROM "T" X JOIN "U" Y ON {cond})",
      R"(SELECT X."Id", Y."Id" FROM "U" Y JOIN "T" X ON {cond})",
      R"(SELECT X."Id", Y."Id" FROM "T" X CROSS JOIN "U" Y WHERE {cond})",
      R"(SELECT X."Id", Y."Id" FROM "U" Y CROSS JOIN "T" X WHERE {cond})",
      R"(SELECT X."Id", Y."Id" FROM "T" X LEFT JOIN "U" Y ON {cond} WHERE Y."Id" IS NOT NULL)",
  };
  const std::vector<Family> families = {
      {"=", {"{a} = {b}", "{b} = {a}", "{a} IN ({b})", "CASE {a} WHEN {b} THEN 1 END = 1", "{a} BETWEEN {b} AND {b}",
             "{a} = ANY (SELECT {b} FROM \"T\" Z WHERE Z.\"Id\" = 1)"}},
      {"<", {"{a} < {b}", "{b} > {a}", "{a} < ALL (SELECT {b} FROM \"T\" Z WHERE Z.\"Id\" = 1)"}},
  };
  const std::vector<const Side*> sides = sidesOf({kRowSides});
  std::vector<std::string> faults;
  for (const char* index : {"", R"(CREATE INDEX ON "U"."N")", R"(CREATE INDEX ON "U"."S")", R"(CREATE INDEX ON "T"."N")"}) {
    if (*index) {
      ASSERT_EQ(run(index), "") << index;
    }
    compareFamilies(frames, families, sides, sides, "Y", *index ? std::string(" with ") + index : "", faults);
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}


// A number field met by a text field, a computed number, a "?" or a constant in another form,
// in IN lists, BETWEEN and ranges as in "=", is searched by its index, in WHERE as in a join's
// inner loop, and answers what the same condition answers without the index.
TEST_F(SqlEquivalenceTest, ANumberFieldInAnyComparisonIsSearchedByItsIndex) {
  struct PlanCase {
    const char* sql;
    std::vector<Value> parameters;
  };
  const PlanCase cases[] = {
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN ('75.0', 1e2))", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN (' 75', 100 * 1, 'abc'))", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN (?, ?))", {Value::text(" 75"), Value::number(std::int64_t{100})}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" NOT IN (?, ?) AND X."N" > 50)", {Value::text(" 75"), Value::number(std::int64_t{100})}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" BETWEEN '7.5e1' AND 1e2)", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" BETWEEN ? AND ?)", {Value::text("7.5e1"), *Value::numberFromText("100.0")}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" BETWEEN 75 * 1 AND ' 1e2')", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" > ' 75')", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" >= 75.0 AND X."N" < '1e2')", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE ? < X."N")", {Value::text("75.0")}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" <= 1 * ?)", {Value::text("0.5")}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN (SELECT Z."S" FROM "U" Z WHERE Z."Id" = 3))", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN (SELECT Z."N" * 1 FROM "U" Z WHERE Z."Id" = 3))", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN (SELECT Z."N" FROM "U" Z WHERE Z."Id" = 3 UNION SELECT Z."S" FROM "U" Z WHERE Z."Id" = 2))", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" = (SELECT MAX(Z."N") FROM "U" Z WHERE Z."Id" < 3))", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" = CASE WHEN 1 = 1 THEN '75.0' END)", {}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" = COALESCE(?, 0))", {Value::text(" 75")}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" IN (?, ?))", {*Value::numberFromText("12345678901234567890123"), Value::date({2024, 1, 15})}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" BETWEEN ? AND 1e40)", {*Value::numberFromText("12345678901234567890123")}},
      {R"(SELECT X."Id" FROM "T" X WHERE X."N" > DATE '2024-01-15')", {}},
      {R"(SELECT X."Id", Y."Id" FROM "U" Y JOIN "T" X ON X."N" IN (Y."N", 5) WHERE Y."Id" = 3)", {}},
      {R"(SELECT X."Id", Y."Id" FROM "U" Y JOIN "T" X ON X."N" = CASE Y."S" WHEN 'x' THEN 1 ELSE Y."S" END WHERE Y."Id" = 3)", {}},
      {R"(SELECT X."Id", Y."Id" FROM "U" Y CROSS JOIN "T" X WHERE X."N" BETWEEN Y."N" AND Y."S" AND Y."Id" = 3)", {}},
      {R"(SELECT X."Id", Y."Id" FROM "U" Y JOIN "T" X ON X."N" IN (Y."S", Y."N" * 1) WHERE Y."Id" = 3)", {}},
      // A range's inner loop: CROSS JOIN keeps the tables' order.
      {R"(SELECT X."Id", Y."Id" FROM "U" Y CROSS JOIN "T" X WHERE X."N" BETWEEN Y."S" AND Y."N" + 1 AND Y."Id" = 3)", {}},
      {R"(SELECT X."Id", Y."Id" FROM "U" Y CROSS JOIN "T" X WHERE X."N" > Y."S" AND Y."Id" = 3)", {}},
      {R"(SELECT X."Id", Y."Id" FROM "U" Y CROSS JOIN "T" X WHERE Y."N" * 1 <= X."N" AND Y."Id" = 13)", {}},
  };
  std::vector<std::string> unindexed;
  for (const PlanCase& c : cases) unindexed.push_back(rowsOf(c.sql, c.parameters));
  ASSERT_EQ(run(R"(CREATE INDEX ON "T"."N")"), "");
  for (size_t k = 0; k < std::size(cases); ++k) {
    const PlanCase& c = cases[k];
    EXPECT_EQ(rowsOf(c.sql, c.parameters), unindexed[k]) << c.sql;
    const std::string steps = plan(c.sql, c.parameters);
    EXPECT_NE(steps.find("SEARCH X USING INDEX"), std::string::npos) << c.sql << "\n" << steps;
  }
}

// Groups of statements that must answer alike: each statement of a group against its first.
struct Spellings {
  std::string group;
  std::vector<std::string> statements;
};

// `text` with every "{x}" replaced by `value`.
std::string with(std::string text, std::string_view x, std::string_view value) {
  for (size_t at = text.find(x); at != std::string::npos; at = text.find(x, at + value.size())) text.replace(at, x.size(), value);
  return text;
}

// A side of kRowSides or kConstantSides written over the row X.
std::string overX(const Side& side) { return with(side.sql, "{R}", "X"); }

// A truth value of IS [NOT] NULL compared again reads as the same in parentheses.
TEST_F(SqlEquivalenceTest, AComparedIsNullAnswersAsItsParenthesizedForm) {
  std::vector<std::string> faults;
  for (const std::span<const Side> sides : {std::span<const Side>(kRowSides), std::span<const Side>(kConstantSides)}) {
    for (const Side& side : sides) {
      for (const char* test : {"IS NOT NULL", "IS NULL"}) {
        for (const char* tail : {"= 1", "= 0", "<> 0", "= '1'", "> 0", "IN (1, 2)", "BETWEEN 1 AND 2", "= (X.\"Id\" > 5)"}) {
          const std::string x = overX(side);
          compare(std::string(side.name) + " " + test + " " + tail,
                  {{"SELECT X.\"Id\" FROM \"T\" X WHERE " + x + " " + test + " " + tail, {}},
                   {"SELECT X.\"Id\" FROM \"T\" X WHERE (" + x + " " + test + ") " + tail, {}},
                   {"SELECT X.\"Id\" FROM \"T\" X WHERE CASE WHEN " + x + " " + test + " THEN 1 ELSE 0 END " + tail, {}}},
                  faults);
        }
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}

// The left side of ANY and ALL is the whole comparison before it.
TEST_F(SqlEquivalenceTest, TheLeftSideOfAnyAndAllIsTheWholeComparison) {
  const char* lefts[] = {"{a} < {b}", "{a} = {b}", "{a} BETWEEN {b} AND 100", "{a} IN ({b}, 3)", "{a} LIKE '7%'", "{a} IS NULL"};
  const char* subqueries[] = {"SELECT 1 FROM \"U\" Z", "SELECT 0 FROM \"U\" Z", "SELECT Z.\"Id\" - 1 FROM \"U\" Z WHERE Z.\"Id\" < 3"};
  std::vector<std::string> faults;
  for (const Side& a : kRowSides) {
    for (const Side* b : {&kConstantSides[0], &kConstantSides[3], &kRowSides[1]}) {
      for (const char* left : lefts) {
        for (const char* op : {"= ANY", "<> ANY", "= ALL", "<> ALL", "= SOME"}) {
          for (const char* subquery : subqueries) {
            const std::string l = with(with(left, "{a}", overX(a)), "{b}", overX(*b));
            const std::string s = std::string(" ") + op + " (" + subquery + ")";
            compare(std::string(a.name) + " / " + b->name + " / " + left + s,
                    {{"SELECT X.\"Id\" FROM \"T\" X WHERE " + l + s, {}}, {"SELECT X.\"Id\" FROM \"T\" X WHERE (" + l + ")" + s, {}}},
                    faults);
          }
        }
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}

// IN over a compound answers as = ANY over it, and as the same compound in a derived table read
// by "*" or "W.*", whatever mix of numbers and texts the compound holds, sorted or not.
TEST_F(SqlEquivalenceTest, InAndEqualsAnyAgreeOverACompoundOfNumbersAndTexts) {
  // Each compound with the name of its column, by which EXISTS finds it (none for a text's).
  const std::pair<const char*, const char*> compounds[] = {
      {"SELECT Z.\"N\" FROM \"U\" Z EXCEPT SELECT '75' FROM \"U\" Z", "\"N\""},
      {"SELECT Z.\"N\" FROM \"U\" Z INTERSECT SELECT '75' FROM \"U\" Z", "\"N\""},
      {"SELECT Z.\"N\" FROM \"U\" Z UNION SELECT Z.\"S\" FROM \"U\" Z WHERE Z.\"Id\" < 5", "\"N\""},
      {"SELECT '75' FROM \"U\" Z UNION ALL SELECT Z.\"N\" FROM \"U\" Z WHERE Z.\"Id\" > 10", nullptr},
      {"SELECT Z.\"S\" FROM \"U\" Z INTERSECT SELECT Z.\"N\" FROM \"U\" Z", "\"S\""},
      {"SELECT Z.\"S\" FROM \"U\" Z EXCEPT SELECT Z.\"N\" FROM \"U\" Z", "\"S\""},
  };
  std::vector<std::string> faults;
  for (const Side& a : kRowSides) {
    for (const auto& [compound, column] : compounds) {
      for (const char* order : {"", " ORDER BY 1"}) {
        const std::string x = overX(a);
        const std::string c = std::string(compound) + order;
        const std::string frame = "SELECT X.\"Id\" FROM \"T\" X WHERE ";
        std::vector<Written> forms{{frame + x + " IN (" + c + ")", {}},
                                   {frame + x + " = ANY (" + c + ")", {}},
                                   {frame + "NOT (" + x + " NOT IN (" + c + "))", {}},
                                   {frame + "NOT (" + x + " <> ALL (" + c + "))", {}},
                                   {frame + x + " IN (SELECT * FROM (" + c + ") W)", {}},
                                   {frame + x + " = ANY (SELECT * FROM (" + c + ") W)", {}},
                                   {frame + x + " IN (SELECT W.* FROM (" + c + ") W)", {}}};
        if (column) forms.push_back({frame + "EXISTS (SELECT 1 FROM (" + c + ") W WHERE W." + column + " = " + x + ")", {}});
        compare(std::string(a.name) + " IN (" + c + ")", forms, faults);
        compare(std::string(a.name) + " NOT IN (" + c + ")",
                {{frame + x + " NOT IN (" + c + ")", {}},
                 {frame + x + " <> ALL (" + c + ")", {}},
                 {frame + x + " NOT IN (SELECT * FROM (" + c + ") W)", {}},
                 {frame + x + " <> ALL (SELECT * FROM (" + c + ") W)", {}}},
                faults);
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}

// COALESCE, IFNULL and NULLIF over a number and a text answer as their CASE spellings, in a value,
// a comparison, DISTINCT, GROUP BY and a compound.
TEST_F(SqlEquivalenceTest, CoalesceIfnullAndNullifAnswerAsTheirCaseSpellings) {
  const std::pair<const char*, const char*> spellings[] = {
      {"COALESCE(X.\"S\", X.\"N\")", "CASE WHEN X.\"S\" IS NOT NULL THEN X.\"S\" ELSE X.\"N\" END"},
      {"COALESCE(X.\"N\", X.\"S\")", "CASE WHEN X.\"N\" IS NOT NULL THEN X.\"N\" ELSE X.\"S\" END"},
      {"IFNULL(X.\"S\", X.\"N\")", "CASE WHEN X.\"S\" IS NULL THEN X.\"N\" ELSE X.\"S\" END"},
      {"IFNULL(X.\"N\", X.\"S\")", "CASE WHEN X.\"N\" IS NULL THEN X.\"S\" ELSE X.\"N\" END"},
      {"NULLIF(X.\"S\", X.\"N\")", "CASE WHEN X.\"S\" = X.\"N\" THEN NULL ELSE X.\"S\" END"},
      {"NULLIF(X.\"N\", X.\"S\")", "CASE WHEN X.\"N\" = X.\"S\" THEN NULL ELSE X.\"N\" END"},
      {"COALESCE(CASE WHEN X.\"Id\" = 1 THEN 75 END, '75')", "CASE WHEN X.\"Id\" = 1 THEN 75 ELSE '75' END"},
      {"COALESCE(CASE WHEN X.\"Id\" < 5 THEN X.\"N\" END, X.\"S\")", "CASE WHEN X.\"Id\" < 5 THEN X.\"N\" ELSE X.\"S\" END"},
  };
  const char* roads[] = {
      "SELECT X.\"Id\", {e} FROM \"T\" X",
      "SELECT X.\"Id\", {e} + 1 FROM \"T\" X",
      "SELECT X.\"Id\", LENGTH({e}) FROM \"T\" X",
      "SELECT X.\"Id\" FROM \"T\" X WHERE {e} = '75'",
      "SELECT X.\"Id\" FROM \"T\" X WHERE {e} = 75",
      "SELECT X.\"Id\" FROM \"T\" X WHERE {e} > '8'",
      "SELECT X.\"Id\" FROM \"T\" X WHERE {e} IN (SELECT Z.\"N\" FROM \"U\" Z)",
      "SELECT DISTINCT {e} FROM \"T\" X",
      "SELECT COUNT(DISTINCT {e}) FROM \"T\" X",
      "SELECT {e}, COUNT(*) FROM \"T\" X GROUP BY {e}",
      "SELECT {e} FROM \"T\" X UNION SELECT 75 FROM \"U\" Z",
      "SELECT MAX({e}), MIN({e}) FROM \"T\" X",
  };
  std::vector<std::string> faults;
  for (const auto& [function, spelledAsCase] : spellings) {
    for (const char* road : roads) {
      compare(std::string(function) + " in " + road, {{with(road, "{e}", function), {}}, {with(road, "{e}", spelledAsCase), {}}}, faults);
    }
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}

// `terms` joined by `op` in balanced parentheses: a tree as deep as the log of its length.
std::string balanced(const std::vector<std::string>& terms, size_t b, size_t e, const std::string& op) {
  if (e - b == 1) return terms[b];
  const size_t m = b + (e - b) / 2;
  return "(" + balanced(terms, b, m, op) + op + balanced(terms, m, e, op) + ")";
}

// A long chain of one operator, of a month's sum and far longer, answers as the same chain
// grouped in balanced parentheses, where its operator allows regrouping.
TEST_F(SqlEquivalenceTest, ALongChainAnswersAsTheSameChainInBalancedParentheses) {
  struct Chain {
    const char* name;
    std::string term;  // {k}: the term's place in the chain
    std::string op;
    const char* frame;
  };
  const Chain chains[] = {
      {"sum of fields", "X.\"Id\"", " + ", "SELECT X.\"Id\", {chain} FROM \"T\" X"},
      {"sum of terms", "(X.\"Id\" * 2 - {k})", " + ", "SELECT X.\"Id\", {chain} FROM \"T\" X"},
      {"product", "(X.\"Id\" % 2 * 2 - 1)", " * ", "SELECT X.\"Id\" FROM \"T\" X WHERE {chain} > 0"},
      {"sum compared", "X.\"N\"", " + ", "SELECT X.\"Id\" FROM \"T\" X WHERE {chain} > 100"},
      {"texts joined", "X.\"S\" + '/'", " + ", "SELECT X.\"Id\", {chain} FROM \"T\" X"},
      {"ANDs", "X.\"Id\" <> {k}", " AND ", "SELECT X.\"Id\" FROM \"T\" X WHERE {chain}"},
      {"ORs", "X.\"N\" = {k}", " OR ", "SELECT X.\"Id\" FROM \"T\" X WHERE {chain}"},
      {"ANDs of ORs", "(X.\"Id\" = {k} OR X.\"Id\" > 3)", " AND ", "SELECT X.\"Id\" FROM \"T\" X WHERE {chain}"},
  };
  std::vector<std::string> faults;
  for (const Chain& chain : chains) {
    for (size_t n : {30u, 31u, 32u, 100u, 1000u}) {
      std::vector<std::string> terms;
      for (size_t k = 0; k < n; ++k) terms.push_back(with(chain.term, "{k}", std::to_string(k)));
      std::string flat = terms.front();
      for (size_t k = 1; k < n; ++k) flat += chain.op + terms[k];
      compare(std::string(chain.name) + " of " + std::to_string(n),
              {{with(chain.frame, "{chain}", balanced(terms, 0, n, chain.op)), {}}, {with(chain.frame, "{chain}", flat), {}}}, faults);
    }
  }
  EXPECT_TRUE(faults.empty()) << report(faults);
}

}  // namespace
}  // namespace hostdb::testing
