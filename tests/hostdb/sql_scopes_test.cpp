// Every name of a statement is found in its own query: a field of one of its FROM items, or a
// column of a query in FROM, then in the queries round it; its type is that field's or column's,
// whatever other query or table has a name spelt alike. Where a number meets a text one rule
// holds on every road (WHERE, JOIN, IN lists, CASE, a bound "?"), and a "?" acts as the value
// bound to it, written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

class SqlScopesTest : public DemoFile {
 protected:
  void SetUp() override {
    DemoFile::SetUp();
    if (HasFatalFailure()) return;
    // A second table with a text field named as Invoices' number field, and one that holds a
    // number field and a text field writing the same number in other forms.
    for (const char* sql : {R"(CREATE TABLE "Notes" ("Amount" varchar, "Note" varchar))",
                            R"(INSERT INTO "Notes" ("Amount", "Note") VALUES ('1200.0', 'a'))",
                            R"(INSERT INTO "Notes" ("Amount", "Note") VALUES (' 99.9', 'b'))",
                            R"(INSERT INTO "Notes" ("Amount", "Note") VALUES ('75', 'c'))",
                            R"(CREATE TABLE "U" ("n" numeric, "t" varchar))",
                            R"(INSERT INTO "U" ("n", "t") VALUES (75, '75'))",
                            R"(INSERT INTO "U" ("n", "t") VALUES (75, '75.0'))",
                            R"(INSERT INTO "U" ("n", "t") VALUES (75, ' 75'))"}) {
      ASSERT_EQ(text(sql), "") << sql;
    }
  }
};

// Credit holds 1500, 250.5, 0 and 75 (records 1 to 4); Amount 1200, 480.75 and 99.9.
TEST_F(SqlScopesTest, ANameIsOfTheFieldOrColumnItNamesInItsOwnQuery) {
  const SqlCase cases[] = {
      // One AS name for a number in one FROM item and a text in another, in either order.
      {R"(SELECT a.v + 1, a.v - 1, a.v * 2 FROM (SELECT "Credit" AS v FROM "Contacts" WHERE ROWID = 2) a,
                                                 (SELECT "Name" AS v FROM "Contacts" WHERE ROWID = 1) b)",
       "251.5,249.5,501"},
      {R"(SELECT a.v + 1, a.v - 1, a.v * 2 FROM (SELECT "Name" AS v FROM "Contacts" WHERE ROWID = 1) b,
                                                 (SELECT "Credit" AS v FROM "Contacts" WHERE ROWID = 2) a)",
       "251.5,249.5,501"},
      {R"(SELECT b.v + 1 FROM (SELECT "Credit" AS v FROM "Contacts" WHERE ROWID = 2) a,
                             (SELECT "Name" AS v FROM "Contacts" WHERE ROWID = 1) b)",
       "Ann Archer1"},
      // An AS name that is also a field's name is the column it names.
      {R"(SELECT x."City" + 1 FROM (SELECT "Credit" AS "City" FROM "Contacts") x ORDER BY 1)", "1\r76\r251.5\r1501"},
      {R"(SELECT x."Credit" + 1 FROM (SELECT "City" AS "Credit" FROM "Contacts" WHERE ROWID = 1) x)", "Boston1"},
      // A field's type is its own table's, whatever another table in FROM calls a field.
      {R"(SELECT "Invoices"."Amount" + 0 FROM "Invoices", "Notes" WHERE "Notes"."Note" = 'a' ORDER BY 1)", "99.9\r480.75\r1200"},
      {R"(SELECT "Notes"."Amount" + 0 FROM "Invoices", "Notes" WHERE "Invoices"."Number" = 'INV-1001' AND "Note" = 'a')",
       "1200.00"},
      {R"(SELECT COUNT(*) FROM "Invoices", "Notes" WHERE "Invoices"."Amount" = "Notes"."Amount")", "2"},
      {R"(SELECT COUNT(*) FROM "Notes", "Invoices" WHERE "Invoices"."Amount" = "Notes"."Amount")", "2"},
      {R"(SELECT COUNT(*) FROM "Notes" JOIN "Invoices" ON "Notes"."Amount" = "Invoices"."Amount")", "2"},
      {R"(SELECT COUNT(*) FROM "Invoices" i JOIN "Notes" n ON n."Amount" = i."Amount")", "2"},
      // A correlated subquery reads the name from the query round it.
      {R"(SELECT "Name" FROM "Contacts" c WHERE EXISTS (SELECT 1 FROM "Notes" WHERE "Notes"."Amount" = c."Credit"))", "dana dale"},
      // A number field named by AS in the first query of a compound in FROM, beside a text: the
      // column is of numbers, each of its values 75 (the number, '75', '75.0' and ' 75').
      {R"(SELECT COUNT(*) FROM (SELECT "n" AS x FROM "U" UNION SELECT "t" FROM "U") d WHERE x = '75.0')", "4"},
      {R"(SELECT COUNT(*) FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "n" FROM "U") d WHERE x = '75.0')", "6"},
      // A compound sorted by a computed column, inside FROM and inside IN.
      {R"(SELECT x.v FROM (SELECT "Credit" * 1 AS v FROM "Contacts" UNION SELECT "Amount" FROM "Invoices" ORDER BY 1) x)",
       "0\r75\r99.9\r250.5\r480.75\r1200\r1500"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" + 0 IN (SELECT "Amount" * 1 FROM "Invoices" UNION SELECT 75 FROM "Notes" ORDER BY 1))",
       "dana dale"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" NOT IN (SELECT "Amount" * 1 FROM "Invoices" UNION SELECT 75 FROM "Notes" ORDER BY 1))",
       "3"},
      // A date less a date is a number of days.
      {R"(SELECT COUNT(*) FROM "Invoices" WHERE "Issued" - DATE '2024-01-01' = '9')", "1"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// U's text field t holds '75', '75.0' and ' 75': a text meets a text as it is written, and a
// number by the number it writes.
TEST_F(SqlScopesTest, EveryRoadComparesAsItsEqualitiesDo) {
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" = '75.0')", "1"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" = 75)", "3"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" = '75.0' OR "t" = -1)", "1"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" IN ('75.0', -1))", "1"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" NOT IN ('75.0', -1))", "2"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" IN ('75.0', 75))", "3"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" IN (-1, 75.0))", "3"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "n" IN ('75.0', -1))", "3"},
      // Simple CASE compares as the "=" of searched CASE.
      {R"(SELECT "Name", CASE "Credit" * 1 WHEN '75.0' THEN 'y' ELSE 'n' END FROM "Contacts" WHERE ROWID = 4)", "dana dale,y"},
      {R"(SELECT "Name", CASE WHEN "Credit" * 1 = '75.0' THEN 'y' ELSE 'n' END FROM "Contacts" WHERE ROWID = 4)", "dana dale,y"},
      {R"(SELECT CASE "t" WHEN '75.0' THEN 'a' WHEN 75 THEN 'b' ELSE 'c' END FROM "U" ORDER BY 1)", "a\rb\rb"},
      {R"(SELECT CASE "n" WHEN 1 = 1 THEN 'x' ELSE 'y' END FROM "U" WHERE "t" = '75')", "y"},
      // The inner table of a join meets a constant written in another form.
      {R"(SELECT COUNT(*) FROM "Invoices" i CROSS JOIN "Contacts" c WHERE c."Credit" = 75.0)", "3"},
      {R"(SELECT COUNT(*) FROM "Invoices" i CROSS JOIN "Contacts" c WHERE c."Credit" = '75.0')", "3"},
      {R"(SELECT COUNT(*) FROM "Invoices" i CROSS JOIN "Contacts" c WHERE c."Credit" = '0075')", "3"},
      {R"(SELECT COUNT(*) FROM "Invoices" i CROSS JOIN "Contacts" c WHERE c."Credit" > '250.50')", "3"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A comparison made over numbers stays a truth value of its own: chained to another, or
// inside CASE, it hands no number order to what is round it.
TEST_F(SqlScopesTest, AComparisonIsATruthValueOfItsOwn) {
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 1 = 1 = 1)", "4"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" < 100 <> 0 ORDER BY 1)", "Cleo O'Brien\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = 75 = 1)", "dana dale"},
      {R"(SELECT "Credit" * 1 < '100' = 1 FROM "Contacts" ORDER BY "Credit")", "1\r1\r0\r0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (SELECT "Amount" FROM "Invoices") = 0)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE CASE WHEN 1 = 1 THEN '75' END = '75.0')", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE CASE WHEN "Credit" > 0 THEN '75' ELSE 'z' END = '75.0')", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE CASE WHEN "Credit" * 1 > 100 THEN '75' END = '75.0')", "0"},
      {R"(SELECT DISTINCT CASE WHEN 1 = 1 THEN "t" END FROM "U" ORDER BY 1)", " 75\r75\r75.0"},
      // BETWEEN over computed numbers is the two comparisons, by size.
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" * 1 BETWEEN '100' AND 300)", "Bob Baker"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" * 1 NOT BETWEEN '100' AND 300 ORDER BY 1)", "Ann Archer\rCleo O'Brien\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" + 0 >= '1e3')", "Ann Archer"},
      // The value after BETWEEN's upper bound meets the BETWEEN's truth value; "<" binds tighter.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" BETWEEN 70 AND 80 = 1)", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" * 1 BETWEEN '70' AND 80 = 0)", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" NOT BETWEEN 70 AND 80 <> 0)", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 1 BETWEEN 0 AND "Credit" < '100')", "2"},
      // Forms SQLite would run but the host's SQL does not have.
      {R"(SELECT "Credit" IN (75) + 0 FROM "Contacts")", "ERROR 8310: An IN list ends its value: write (x IN (...)) near \"+\" (line 1, column 25)."},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" IN (VALUES (75)))",
       "ERROR 8310: VALUES is supported in INSERT only near \"VALUES\" (line 1, column 50)."},
      {R"(SELECT 1 FROM "Contacts" WINDOW w AS ())", "ERROR 8310: Window functions are not supported near \"WINDOW\" (line 1, column 26)."},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A "?" acts as the value bound to it would, written: a number as a number, a text as a text.
TEST_F(SqlScopesTest, ABoundValueActsAsThatValueWritten) {
  struct Case {
    const char* sql;
    Value bound;
    const char* expected;
  };
  const Case cases[] = {
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" = ?)", *Value::numberFromText("75"), "3"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" = ?)", Value::text("75"), "1"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" IN (?, -1))", *Value::numberFromText("75"), "3"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" IN (?, -1))", Value::text("75.0"), "1"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "t" >= ?)", *Value::numberFromText("75"), "3"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "n" = ?)", Value::text("75.0"), "3"},
      {R"(SELECT COUNT(*) FROM "Invoices" i CROSS JOIN "Contacts" c WHERE c."Credit" = ?)", Value::text("75.0"), "3"},
      {R"(SELECT COUNT(*) FROM "Invoices" i CROSS JOIN "Contacts" c WHERE c."Credit" = ?)", *Value::numberFromText("75"), "3"},
      {R"(SELECT LENGTH(?), UPPER(?) FROM "U" WHERE "t" = '75')", *Value::numberFromText("100000000000000000000"), "21,100000000000000000000"},
      {R"(SELECT ? + 1 FROM "U" WHERE "t" = '75')", Value::text("a"), "a1"},
      {R"(SELECT ? + 1 FROM "U" WHERE "t" = '75')", *Value::numberFromText("2"), "3"},
  };
  for (const Case& c : cases) {
    // LENGTH and UPPER take the "?" twice.
    std::vector<Value> bound{c.bound, c.bound};
    EXPECT_EQ(text(c.sql, bound), c.expected) << c.sql << " " << c.bound.asText();
  }
}

// The names the translation gives its own queries and columns, and its own functions, are none
// of the user's.
TEST_F(SqlScopesTest, TheTranslationsOwnNamesAreNotTheUsers) {
  for (const char* sql : {R"(CREATE TABLE "R" ("ryx_value" numeric, "k" numeric))", R"(INSERT INTO "R" ("ryx_value", "k") VALUES (5, 1))",
                          R"(CREATE TABLE "ryx_values" ("ryx_value" numeric))", R"(INSERT INTO ryx_values (ryx_value) VALUES (7))",
                          R"(UPDATE ryx_values SET ryx_value = ryx_value + 0)"}) {
    ASSERT_EQ(text(sql), "") << sql;
  }
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "R" WHERE "ryx_value" = ANY (SELECT "Credit" FROM "Contacts"))", "0"},
      {R"(SELECT COUNT(*) FROM "R" WHERE "ryx_value" < ALL (SELECT "Credit" FROM "Contacts" WHERE "Credit" > 0))", "1"},
      {R"(SELECT COUNT(*) FROM "ryx_values" WHERE "ryx_value" > ANY (SELECT "Credit" FROM "Contacts"))", "1"},
      {R"(SELECT "ryx_value" FROM "ryx_values" WHERE 7 = ANY (SELECT "ryx_value" FROM "ryx_values"))", "7"},
      {R"(SELECT ryx_number_text(75.0) FROM "Contacts")", "ERROR 8310: No such function: ryx_number_text."},
      {R"(SELECT RYX_ADD(1, 2) FROM "Contacts")", "ERROR 8310: No such function: RYX_ADD."},
      {R"(SELECT "ryx_add"(1, 2) FROM "Contacts")", "ERROR 8310: No such function: ryx_add."},
      {R"(SELECT * FROM (WITH "Invoices" AS (SELECT 1 AS a FROM "Contacts") SELECT a FROM "Invoices") d)",
       "ERROR 8310: WITH is not supported near \"WITH\" (line 1, column 16)."},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (WITH RECURSIVE r(x) AS (SELECT 1 FROM "Contacts" UNION ALL SELECT x + 1 FROM r) SELECT x FROM r))",
       "ERROR 8310: WITH is not supported near \"WITH\" (line 1, column 52)."},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// Input past the translator's limits is refused with an error, never a crash.
TEST_F(SqlScopesTest, DeepInputIsRefused) {
  std::string signs;
  for (int k = 0; k < 50000; ++k) signs += "- ";
  EXPECT_EQ(errorCode(R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" = )" + signs + "1"), 8310);
  std::string fewSigns;
  for (int k = 0; k < 10; ++k) fewSigns += "- ";
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" = )" + fewSigns + "75"), "1");
}

// A query joined by UNION many times is answered, up to SQLite's count of queries in one.
TEST_F(SqlScopesTest, ALongCompoundIsAnswered) {
  auto compound = [](int unions) {
    std::string sql = R"(SELECT "Name" FROM "Contacts")";
    for (int k = 0; k < unions; ++k) sql += R"( UNION SELECT "Credit" * 1 FROM "Contacts")";
    return sql + " ORDER BY 1";
  };
  EXPECT_EQ(text(compound(400)), "0\r75\r250.5\r1500\rAnn Archer\rBob Baker\rCleo O'Brien\rdana dale");
  EXPECT_EQ(text(compound(10000)), "ERROR 8309: Too many terms in compound SELECT.");
}

}  // namespace
}  // namespace hostdb::testing
