// Values read by the place they stand in, not by the words beside them: a word followed by "("
// where a value may start is a call (LEFT and RIGHT after every operator and sign, in every
// clause, before a test for NULL), while a join word after a table still joins; a simple CASE
// meets a test for NULL written after its value as the number it is; a run of COLLATEs is read
// as SQLite reads it, the last one written applying and arithmetic going on after it; and runs
// and chains answer as long as SQLite reads them.
//
// The demo rows: Credit holds 1500, 250.5, 0 and 75 (Ann Archer, Bob Baker, Cleo O'Brien, dana
// dale), City Boston, Chicago, Dublin and Boston; Amount holds 1200, 480.75 and 99.9 and Paid
// 1200, 200 and no value (INV-1001, INV-1002, INV-1003).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Solution.h"
#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

constexpr const char* kAll = "Ann Archer\rBob Baker\rCleo O'Brien\rdana dale";

// `text` with each "{v}" replaced by `value` and each "{op}" by `op`.
std::string filled(std::string text, std::string_view value, std::string_view op = {}) {
  for (const auto& [mark, with] : {std::pair<std::string_view, std::string_view>{"{v}", value}, {"{op}", op}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
      text.replace(at, mark.size(), with);
    }
  }
  return text;
}

// `term` written `count` times after `first`.
std::string repeated(std::string first, int count, std::string_view term) {
  for (int k = 0; k < count; ++k) first += term;
  return first;
}

// A call of a function named like a word of the statement's own, and a value written without
// it that answers the same.
struct CallCase {
  const char* call;
  const char* same;
};
constexpr CallCase kCalls[] = {
    {"LEFT('25', 1)", "'2'"},
    {"RIGHT('-7', 1)", "'7'"},
    {"LIKE('2%', '25')", "('25' LIKE '2%')"},
};

constexpr const char* kOperators[] = {"+", "-", "*", "/", "%", "^", "**"};

using SqlValuePlacesTest = DemoFile;

// The cases as written: LEFT and RIGHT after an operator, a sign, in BETWEEN's bounds, an IN
// list, a CASE's arm, GROUP BY and HAVING, ORDER BY, and before a test for NULL written after
// its value.
TEST_F(SqlValuePlacesTest, LeftAndRightAreCallsWhereverAValueMayStart) {
  const SqlCase cases[] = {
      {R"(SELECT 'Mr. ' + LEFT("Name", 3) FROM "Contacts" ORDER BY "Name")", "Mr. Ann\rMr. Bob\rMr. Cle\rMr. dan"},
      {R"(SELECT "Credit" * RIGHT('12', 1) FROM "Contacts" ORDER BY "Name")", "3000\r501\r0\r150"},
      {R"(SELECT "Name" FROM "Contacts" WHERE LEFT("Name", 2) ISNULL + 1 = 1 ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE RIGHT("Name", 1) NOTNULL * 2 = 2 ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE LEFT("Name", 1) NOT NULL + 1 = 2 ORDER BY "Name")", kAll},
      {R"(SELECT LEFT("Name", 3) NOTNULL * 2, RIGHT('12', 1) ISNULL + 1 FROM "Contacts")", "2,1\r2,1\r2,1\r2,1"},
      {R"(SELECT "Name" FROM "Contacts" WHERE 'x' + LEFT("Name", 1) ISNULL = 0 ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" BETWEEN 10 * RIGHT('12', 1) AND 100 * LEFT('30', 1) ORDER BY "Name")",
       "Bob Baker\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" IN (1 * RIGHT('75', 2), 2 * LEFT('0', 1)) ORDER BY "Name")",
       "Cleo O'Brien\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE NOT LEFT("Name", 1) = 'A' AND - RIGHT('-1', 1) < 0 ORDER BY "Name")",
       "Bob Baker\rCleo O'Brien\rdana dale"},
      {R"(SELECT CASE WHEN "Credit" > 100 THEN 'big ' + LEFT("City", 3) ELSE RIGHT("City", 3) + '!' END FROM "Contacts" ORDER BY "Name")",
       "big Bos\rbig Chi\rlin!\rton!"},
      {R"(SELECT '[' + LEFT("City", 2), COUNT(*) FROM "Contacts" GROUP BY '[' + LEFT("City", 2) HAVING 1 * RIGHT('12', 1) <= COUNT(*))",
       "[Bo,2"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY -1 * RIGHT("Credit", 1), "Name")", "Bob Baker\rdana dale\rAnn Archer\rCleo O'Brien"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A word that begins a value, a query or a CASE's condition, or follows a value, is read as that
// word before a "(": DISTINCT, ALL, NOT, EXISTS, CASE, WHEN, ANY, LIKE, IN, BETWEEN, IS NOT, BY;
// a call after each of them is a call.
TEST_F(SqlValuePlacesTest, WordsOfTheStatementBeforeAParenthesisAreReadAsTheirPlaceWants) {
  const SqlCase cases[] = {
      {R"(SELECT DISTINCT ("City") FROM "Contacts" ORDER BY ("City"))", "Boston\rChicago\rDublin"},
      {R"(SELECT COUNT(DISTINCT ("City")), COUNT(ALL ("City")), COUNT(DISTINCT LEFT("City", 1)) FROM "Contacts")", "3,4,3"},
      {R"(SELECT ALL ("City") FROM "Contacts" WHERE NOT ("Credit" > 100) AND EXISTS (SELECT 1 FROM "Invoices") ORDER BY 1)",
       "Boston\rDublin"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" NOT LIKE ('d%') AND "Name" LIKE ('%e%') ORDER BY "Name")",
       "Ann Archer\rBob Baker\rCleo O'Brien"},
      {R"(SELECT CASE WHEN ("Credit" > 100) THEN 1 ELSE 0 END, CASE ("City") WHEN ('Boston') THEN 'b' END FROM "Contacts" ORDER BY "Name")",
       "1,b\r1,\r0,\r0,b"},
      {R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY ("City") HAVING (COUNT(*) > 1))", "Boston,2"},
      {R"(SELECT * FROM (SELECT "Name" FROM "Contacts") "d" WHERE "d"."Name" = ANY (SELECT "Name" FROM "Contacts") AND "d"."Name" <> ALL (SELECT 'x' FROM "Contacts") ORDER BY 1)",
       kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" NOT IN (0) AND "Credit" NOT BETWEEN (10) AND (100) AND "City" IS NOT ('Dublin') ORDER BY 1)",
       "Ann Archer\rBob Baker"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" IS NOT LEFT('Dublin', 6) AND "Name" LIKE LEFT('A%', 2) ESCAPE RIGHT('!', 1))",
       "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY LEFT("City", 1) DESC, RIGHT("Name", 1))",
       "Cleo O'Brien\rBob Baker\rdana dale\rAnn Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" = 'x' OR LEFT("Name", 1) = 'B' OR NOT RIGHT("Name", 1) <> 'e' ORDER BY 1)",
       "Bob Baker\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" UNION ALL SELECT LEFT("City", 3) FROM "Contacts" ORDER BY 1)",
       "Ann Archer\rBob Baker\rBos\rBos\rChi\rCleo O'Brien\rDub\rdana dale"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A call of LEFT, RIGHT or LIKE answers as the value it makes, written after each operator of
// arithmetic and each sign, in each clause of a query.
TEST_F(SqlValuePlacesTest, ACallAfterEachOperatorAnswersAsItsValue) {
  const char* const places[] = {
      R"(SELECT "Credit" {op} {v} FROM "Contacts" ORDER BY "Name")",
      R"(SELECT "Name" FROM "Contacts" WHERE "Credit" {op} {v} > 100 ORDER BY "Name")",
      R"(SELECT "Name" FROM "Contacts" ORDER BY "Credit" {op} {v} DESC, "Name")",
      R"(SELECT COUNT(*) FROM "Contacts" GROUP BY "Credit" {op} {v} > 100 HAVING COUNT(*) {op} {v} > 0 ORDER BY 1)",
      R"(SELECT CASE WHEN "Credit" > 100 THEN "Credit" {op} {v} ELSE 1 {op} {v} END FROM "Contacts" ORDER BY "Name")",
      R"(SELECT CASE "Credit" {op} {v} WHEN 3000 THEN 'x' ELSE 'y' END FROM "Contacts" ORDER BY "Name")",
      R"(SELECT ABS("Credit" {op} {v}) FROM "Contacts" ORDER BY "Name")",
      R"(SELECT COUNT(*) FROM "Contacts" "c" JOIN "Invoices" "i" ON "i"."Amount" > "c"."Credit" {op} {v})",
  };
  const char* const signs[] = {
      R"(SELECT {op} {v} FROM "Contacts" WHERE "Name" = 'dana dale')",
      R"(SELECT "Name" FROM "Contacts" WHERE "Credit" > {op} {v} ORDER BY "Name")",
      R"(SELECT "Credit" * {op} {v} FROM "Contacts" ORDER BY "Name")",
  };
  for (const CallCase& call : kCalls) {
    for (const char* place : places) {
      for (const char* op : kOperators) {
        const std::string expected = text(filled(place, call.same, op));
        ASSERT_FALSE(expected.starts_with("ERROR")) << filled(place, call.same, op) << ": " << expected;
        EXPECT_EQ(text(filled(place, call.call, op)), expected) << filled(place, call.call, op);
      }
    }
    for (const char* place : signs) {
      for (const char* sign : {"-", "+", "- -"}) {
        const std::string expected = text(filled(place, call.same, sign));
        ASSERT_FALSE(expected.starts_with("ERROR")) << filled(place, call.same, sign) << ": " << expected;
        EXPECT_EQ(text(filled(place, call.call, sign)), expected) << filled(place, call.call, sign);
      }
    }
  }
}

// A join word after a table joins, and a call of LEFT or RIGHT in the join's condition is a call.
TEST_F(SqlValuePlacesTest, JoinWordsAfterATableStillJoin) {
  const SqlCase cases[] = {
      {R"(SELECT "c"."Name", COUNT("i"."Number") FROM "Contacts" "c" LEFT JOIN "Invoices" "i" ON "i"."Amount" > "c"."Credit" * 2 GROUP BY "c"."Name" ORDER BY 1)",
       "Ann Archer,0\rBob Baker,1\rCleo O'Brien,3\rdana dale,2"},
      {R"(SELECT "c"."Name", COUNT("i"."Number") FROM "Contacts" AS "c" LEFT OUTER JOIN "Invoices" "i" ON "i"."Amount" > "c"."Credit" * 2 GROUP BY "c"."Name" ORDER BY 1)",
       "Ann Archer,0\rBob Baker,1\rCleo O'Brien,3\rdana dale,2"},
      {R"(SELECT "i"."Number", COUNT("c"."Name") FROM "Contacts" "c" RIGHT JOIN "Invoices" "i" ON "c"."Credit" * 2 > "i"."Amount" GROUP BY "i"."Number" ORDER BY 1)",
       "INV-1001,1\rINV-1002,2\rINV-1003,3"},
      {R"(SELECT "c"."Name", COUNT("i"."Number") FROM "Contacts" "c" LEFT JOIN "Invoices" "i" ON 'I' + RIGHT(LEFT("i"."Number", 2), 1) = 'IN' AND "i"."Amount" > "c"."Credit" * 2 GROUP BY "c"."Name" ORDER BY 1)",
       "Ann Archer,0\rBob Baker,1\rCleo O'Brien,3\rdana dale,2"},
      {R"(SELECT "d"."n", COUNT(*) FROM (SELECT LEFT("Name", 1) AS "n" FROM "Contacts") "d" LEFT JOIN "Invoices" "i" ON "i"."Amount" > 1000 GROUP BY "d"."n" ORDER BY 1)",
       "A,1\rB,1\rC,1\rd,1"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// CASE V WHEN W: a test for NULL written after its value, as V or as a W, is the number 1 or 0,
// met by a text that writes a number as that number; in the select list, ORDER BY and GROUP BY.
TEST_F(SqlValuePlacesTest, ASimpleCaseMeetsATestWrittenAfterItsValueAsANumber) {
  const SqlCase cases[] = {
      {R"(SELECT "Number", CASE 1 WHEN "Paid" ISNULL THEN 'n' ELSE 'v' END FROM "Invoices" ORDER BY "Number")",
       "INV-1001,v\rINV-1002,v\rINV-1003,n"},
      {R"(SELECT "Number", CASE "Paid" NOTNULL WHEN '1' THEN 'set' ELSE 'e' END FROM "Invoices" ORDER BY "Number")",
       "INV-1001,set\rINV-1002,set\rINV-1003,e"},
      {R"(SELECT "Number", CASE '0' WHEN "Paid" NOTNULL THEN 'n' ELSE 'v' END FROM "Invoices" ORDER BY "Number")",
       "INV-1001,v\rINV-1002,v\rINV-1003,n"},
      {R"(SELECT "Number", CASE "Paid" ISNULL WHEN ' 1' THEN 'n' WHEN 0 THEN 'v' END FROM "Invoices" ORDER BY "Number")",
       "INV-1001,v\rINV-1002,v\rINV-1003,n"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY CASE 1 WHEN "Paid" ISNULL THEN 0 ELSE 1 END, "Number")", "INV-1003\rINV-1001\rINV-1002"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY CASE "Paid" NOTNULL WHEN '1' THEN 1 ELSE 0 END, "Number")",
       "INV-1003\rINV-1001\rINV-1002"},
      {R"(SELECT CASE 1 WHEN "Paid" ISNULL THEN 'n' ELSE 'v' END, COUNT(*) FROM "Invoices" GROUP BY CASE 1 WHEN "Paid" ISNULL THEN 'n' ELSE 'v' END ORDER BY 1)",
       "n,1\rv,2"},
      {R"(SELECT CASE "Paid" NOTNULL WHEN '1' THEN 'set' ELSE 'e' END, COUNT(*) FROM "Invoices" GROUP BY CASE "Paid" NOTNULL WHEN '1' THEN 'set' ELSE 'e' END ORDER BY 1)",
       "e,1\rset,2"},
      {R"(SELECT "Number", STRVAL("Paid" ISNULL) FROM "Invoices" ORDER BY "Number")", "INV-1001,False\rINV-1002,False\rINV-1003,True"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A run of COLLATEs: the last one written applies, and arithmetic after the run goes on.
TEST_F(SqlValuePlacesTest, ARunOfCollationsIsReadAsSQLiteReadsIt) {
  const SqlCase cases[] = {
      {R"(SELECT 1 COLLATE NOCASE COLLATE NOCASE * 2 FROM "Contacts")", "2\r2\r2\r2"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" = 'ann archer' COLLATE BINARY COLLATE NOCASE)", "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" = 'ann archer' COLLATE NOCASE COLLATE BINARY)", ""},
      {R"(SELECT DISTINCT 2 * 3 COLLATE NOCASE COLLATE BINARY COLLATE NOCASE * 2 - 1 FROM "Contacts")", "11"},
      {R"(SELECT "Name" FROM "Contacts" WHERE 1 COLLATE NOCASE COLLATE NOCASE * 2 = 2 ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" COLLATE BINARY COLLATE NOCASE + '' = 'ANN ARCHER')", "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" COLLATE NOCASE + 'x' COLLATE BINARY = 'BOSTONX' ORDER BY "Name")",
       "Ann Archer\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" COLLATE NOCASE COLLATE BINARY * 1 > '1000')", "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" COLLATE BINARY COLLATE NOCASE / 4 >= 1)", ""},
      {R"(SELECT "City" COLLATE BINARY COLLATE NOCASE + 'x' FROM "Contacts" ORDER BY "Name")", "Bostonx\rChicagox\rDublinx\rBostonx"},
      // EXISTS's query with its COLLATEs is one operand of the arithmetic after it; after IN's
      // list, whose value ends there, and after ANY's query, arithmetic is refused.
      {R"(SELECT DISTINCT EXISTS (SELECT 1 FROM "Invoices" WHERE "Paid" IS NULL) COLLATE NOCASE COLLATE NOCASE * 2 FROM "Contacts")", "2"},
      {R"(SELECT DISTINCT EXISTS (SELECT 1 FROM "Invoices") COLLATE NOCASE - 3 FROM "Contacts")", "-2"},
      {R"(SELECT "Name", "Credit" IN (75) COLLATE NOCASE * 2 FROM "Contacts")",
       R"(ERROR 8310: An IN list ends its value: write (x IN (...)) near "*" (line 1, column 48).)"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ANY (SELECT "Amount" FROM "Invoices") COLLATE NOCASE * 2)",
       R"(ERROR 8310: The condition cannot be read near "*" (line 1, column 101).)"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// Runs of tests for NULL written after their value and chains of comparisons through IN over a
// query, as long as SQLite reads them written flat.
TEST_F(SqlValuePlacesTest, RunsAndChainsAnswerAsLongAsSQLiteReadsThem) {
  const std::string amounts = R"( IN (SELECT "Amount" FROM "Invoices"))";
  const std::pair<std::string, const char*> cases[] = {
      {R"(SELECT "Number", )" + repeated(R"("Paid")", 100, " ISNULL") + R"( FROM "Invoices" ORDER BY "Number")",
       "INV-1001,0\rINV-1002,0\rINV-1003,0"},
      {R"(SELECT "Number", )" + repeated(R"("Paid")", 99, " NOTNULL") + R"( FROM "Invoices" ORDER BY "Number")",
       "INV-1001,1\rINV-1002,1\rINV-1003,1"},
      {R"(SELECT "Number" FROM "Invoices" WHERE )" + repeated(R"("Paid")", 100, " ISNULL = 1"), ""},
      {R"(SELECT "Number" FROM "Invoices" WHERE )" + repeated(R"("Paid")", 100, " NOTNULL = 1") + R"( ORDER BY "Number")",
       "INV-1001\rINV-1002\rINV-1003"},
      {R"(SELECT "Number" FROM "Invoices" WHERE )" + repeated(R"("Paid")", 100, " NOTNULL = 0") + R"( ORDER BY "Number")", ""},
      {R"(SELECT "Name", )" + repeated(R"("Credit")", 40, amounts) + R"( FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,0\rBob Baker,0\rCleo O'Brien,0\rdana dale,0"},
      {R"(SELECT "Name" FROM "Contacts" WHERE )" + repeated(R"("Credit")", 40, amounts) + R"( = 0 ORDER BY "Name")", kAll},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(text(sql), expected) << sql.substr(0, 120);
}

// Records changed by statements that turn on these readings, seen in the file itself.
class SqlValuePlacesChangesTest : public FileOnDiskTest {
 protected:
  SqlValuePlacesChangesTest() : FileOnDiskTest("Sales.db") {}

  // What `stored` reads from a fresh demo file after `change`, or the change's error.
  std::string storedAfter(const std::string& change, const char* stored) {
    std::filesystem::remove(path_);
    Status status;
    std::unique_ptr<File> file = createDemoSolution(path_, &status);
    if (!file) return "ERROR " + status.message;
    const std::string answer = textOf(*file, change);
    file.reset();
    if (!answer.empty()) return answer;
    return storedRows(path_, stored);
  }
};

TEST_F(SqlValuePlacesChangesTest, ChangesWriteWhatTheReadingFinds) {
  struct ChangeCase {
    std::string change;
    const char* stored;  // read from the file without the host
    const char* expected;
  };
  const char* invoices = R"(SELECT "Number" FROM "Invoices" ORDER BY ROWID)";
  const char* credits = R"(SELECT "Credit" FROM "Contacts" ORDER BY "Name")";
  const ChangeCase cases[] = {
      {R"(UPDATE "Contacts" SET "City" = 'Mr. ' + LEFT("Name", 3))", R"(SELECT "City" FROM "Contacts" ORDER BY "Name")",
       "Mr. Ann|Mr. Bob|Mr. Cle|Mr. dan"},
      {R"(UPDATE "Contacts" SET "Credit" = "Credit" * RIGHT('12', 1))", credits, "3000|501|0|150"},
      {R"(INSERT INTO "Contacts" ("Name", "Credit") VALUES ('New', 10 * - RIGHT('12', 1)))",
       R"(SELECT "Credit" FROM "Contacts" WHERE "Name" = 'New')", "-20"},
      {R"(DELETE FROM "Contacts" WHERE LEFT("Name", 2) ISNULL + 1 = 1 AND 'x' + RIGHT("Name", 1) <> 'xr')",
       R"(SELECT "Name" FROM "Contacts" ORDER BY "Name")", "Ann Archer|Bob Baker"},
      {R"(UPDATE "Invoices" SET "Number" = CASE 1 WHEN "Paid" ISNULL THEN 'n' ELSE 'v' END)", invoices, "v|v|n"},
      {R"(UPDATE "Invoices" SET "Number" = CASE "Paid" NOTNULL WHEN '1' THEN 'set' ELSE 'e' END)", invoices, "set|set|e"},
      {R"(UPDATE "Contacts" SET "Credit" = 1 COLLATE NOCASE COLLATE NOCASE * 2 WHERE "Name" = 'dana dale')", credits, "1500|250.5|0|2"},
      {R"(UPDATE "Contacts" SET "City" = 'x' WHERE "Name" = 'ann archer' COLLATE BINARY COLLATE NOCASE)",
       R"(SELECT "City" FROM "Contacts" ORDER BY "Name")", "x|Chicago|Dublin|Boston"},
      {R"(DELETE FROM "Invoices" WHERE )" + repeated(R"("Paid")", 100, " NOTNULL = 1") + R"( AND "Amount" < 100)", invoices,
       "INV-1001|INV-1002"},
      {R"(UPDATE "Contacts" SET "Credit" = 7 WHERE )" + repeated(R"("Credit")", 40, R"( IN (SELECT "Amount" FROM "Invoices"))") + " = 0",
       credits, "7|7|7|7"},
  };
  for (const ChangeCase& c : cases) EXPECT_EQ(storedAfter(c.change, c.stored), c.expected) << c.change.substr(0, 120);
}

// A call after each operator of arithmetic in UPDATE's SET, INSERT's VALUES and DELETE's WHERE
// writes what the value it makes writes.
TEST_F(SqlValuePlacesChangesTest, ACallAfterEachOperatorWritesAsItsValue) {
  const std::pair<const char*, const char*> places[] = {
      {R"(UPDATE "Contacts" SET "Credit" = "Credit" {op} {v})", R"(SELECT "Credit" FROM "Contacts" ORDER BY "Name")"},
      {R"(INSERT INTO "Contacts" ("Name", "Credit") VALUES ('New', 10 {op} {v}))",
       R"(SELECT "Credit" FROM "Contacts" WHERE "Name" = 'New')"},
      {R"(DELETE FROM "Contacts" WHERE "Credit" {op} {v} > 100)", R"(SELECT "Name" FROM "Contacts" ORDER BY "Name")"},
  };
  for (const CallCase& call : kCalls) {
    for (const auto& [place, stored] : places) {
      for (const char* op : kOperators) {
        const std::string expected = storedAfter(filled(place, call.same, op), stored);
        ASSERT_FALSE(expected.starts_with("ERROR")) << filled(place, call.same, op) << ": " << expected;
        EXPECT_EQ(storedAfter(filled(place, call.call, op), stored), expected) << filled(place, call.call, op);
      }
    }
  }
}

}  // namespace
}  // namespace hostdb::testing
