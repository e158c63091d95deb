// Conditions as a hostile user writes them: values of mixed types on either side of each
// comparison, IN, BETWEEN, LIKE and IS; truth values met again by texts and numbers wherever a
// value may stand (a select list, CASE, HAVING, JOIN ... ON, ORDER BY, GROUP BY, a function's
// arguments, UPDATE and DELETE); ANY and ALL in three values; COLLATE and ESCAPE; long runs of
// OR, AND and NOT; and operators with a side missing, which are refused with an error.
//
// Each answer is the one the host's comparison rule gives (a number field's values compare as
// numbers with what they meet, a truth value is the number 1 or 0, LIKE compares texts), checked
// against the same condition written another way or counted from the demo rows: Credit holds
// 1500, 250.5, 0 and 75 (Ann Archer, Bob Baker, Cleo O'Brien, dana dale), City Boston,
// Chicago, Dublin and Boston; Amount holds 1200, 480.75 and 99.9, Paid 1200, 200 and no value.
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

// A condition and the names of the contacts it holds for, in the order of their names.
struct ConditionCase {
  std::string condition;
  const char* names;
};

class SqlConditionTreeTest : public DemoFile {
 protected:
  std::string namesWhere(const std::string& condition) {
    return text(R"(SELECT "Name" FROM "Contacts" WHERE )" + condition + R"( ORDER BY "Name")");
  }

  void expectNames(const std::vector<ConditionCase>& cases) {
    for (const ConditionCase& c : cases) EXPECT_EQ(namesWhere(c.condition), c.names) << c.condition;
  }

  // `first`, then `count` terms made by `term` from their place, joined by `joiner`.
  template <typename Term>
  static std::string joined(std::string first, int count, std::string_view joiner, Term term) {
    for (int k = 0; k < count; ++k) {
      if (!first.empty()) first += joiner;
      first += term(k);
    }
    return first;
  }
};

// A number field meets texts that write numbers (with blanks, with an exponent), texts that do
// not, NULL and dates as the rule says, in each form of comparison and flat or in parentheses.
TEST_F(SqlConditionTreeTest, ANumberFieldMeetsTextsNullsAndDatesByTheRule) {
  expectNames({
      {R"("Credit" = ' 75')", "dana dale"},
      {R"("Credit" = '7.5e1')", "dana dale"},
      {R"(("Credit") = ((' 75')))", "dana dale"},
      {R"("Credit" <> 'abc')", kAll},
      // A text that writes no number comes after every number.
      {R"("Credit" > 'abc')", ""},
      {R"("Credit" < ' 100')", "Cleo O'Brien\rdana dale"},
      {R"(((' 100' > "Credit")))", "Cleo O'Brien\rdana dale"},
      {R"("Credit" BETWEEN ' 50' AND '3e2')", "Bob Baker\rdana dale"},
      {R"("Credit" NOT BETWEEN '50' AND '300')", "Ann Archer\rCleo O'Brien"},
      {R"('75' BETWEEN "Credit" AND 100)", "Cleo O'Brien\rdana dale"},
      // Each bound meets the left side by itself: two texts compare as texts.
      {R"('75' BETWEEN 0 AND '100')", ""},
      {R"('75' BETWEEN '0' AND 100)", kAll},
      {R"("Credit" IN ('abc', 75))", "dana dale"},
      {R"("Credit" IN (' 75', '0.0'))", "Cleo O'Brien\rdana dale"},
      {R"("Credit" NOT IN ('75', NULL))", ""},
      {R"(' 75' IN ("Credit"))", "dana dale"},
      {R"('7.5e1' IN ("Credit", 1))", "dana dale"},
      // A text field met by a list of numbers and texts.
      {R"("City" IN (75, 'Boston'))", "Ann Archer\rdana dale"},
      {R"("City" NOT IN ('Boston', 75))", "Bob Baker\rCleo O'Brien"},
      {R"("Name" IN (' 75', "Credit" + 0))", ""},
      // LIKE compares the number's own text.
      {R"("Credit" LIKE '%.5')", "Bob Baker"},
      {R"("Credit" NOT LIKE '%5%')", "Cleo O'Brien"},
      {R"("Credit" * 2 LIKE '15%')", "dana dale"},
      {R"('75' LIKE "Credit")", "dana dale"},
      {R"("Credit" = NULL)", ""},
      {R"(NOT ("Credit" <> NULL))", ""},
      {R"("Credit" IS ' 75')", "dana dale"},
      {R"("Credit" IS NOT 75)", "Ann Archer\rBob Baker\rCleo O'Brien"},
      // A date is held as its text, which comes after every number.
      {R"("Born" = '2001-01-15')", "dana dale"},
      {R"("Born" = DATE '2001-01-15')", "dana dale"},
      {R"("Credit" < DATE '2001-01-15')", kAll},
      {R"("Credit" IN (DATE '2001-01-15', 75))", "dana dale"},
      {R"("Born" > 75)", kAll},
      // A computed number met by a text, whatever the operators round it.
      {R"("Credit" + 0 = ' 75')", "dana dale"},
      {R"("Credit" + 0 COLLATE NOCASE = ' 75')", "dana dale"},
      {R"(- "Credit" = '-75')", "dana dale"},
      {R"(' 75' BETWEEN "Credit" + 0 AND "Credit" + 0)", "dana dale"},
      {R"("Credit" + 0 IN (' 75', "Name"))", "dana dale"},
      {R"("Credit" = CAST(' 75' AS VARCHAR))", "dana dale"},
      {R"(STRVAL("Credit") = 75.0)", "dana dale"},
      {R"(STRVAL("Credit") = ' 75')", ""},
      {R"(COALESCE("Credit", 'x') = ' 75')", "dana dale"},
      {R"((SELECT MAX("Credit") FROM "Contacts") IN (' 1500'))", kAll},
      {R"((SELECT MIN("Credit") FROM "Contacts") BETWEEN ' 0' AND '-1')", ""},
      // NOT after "=" takes the comparison after it.
      {R"(1 = NOT "Credit" = ' 75')", "Ann Archer\rBob Baker\rCleo O'Brien"},
      {R"("Credit" > NOT 1)", "Ann Archer\rBob Baker\rdana dale"},
  });
  const SqlCase constants[] = {
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '9' < 100)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '9' > '100')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 1e2 = '100')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '-0' = 0)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 0.1 + 0.2 = '0.3')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 'x' > 5)", "4"},
      {R"(SELECT COUNT(*) FROM "Invoices" WHERE "Paid" IS NOT '200.0')", "2"},
  };
  for (const SqlCase& c : constants) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A truth value (a comparison, IS NULL, IN, LIKE, EXISTS, NOT, ANY) is the number 1 or 0 in
// every place a value stands, met by the texts '1' and '0' as by the numbers.
TEST_F(SqlConditionTreeTest, ATruthValueIsANumberWhereverItStands) {
  const SqlCase cases[] = {
      // The select list and the arms of CASE.
      {R"(SELECT "Name", ("Credit" > 100) = '1', '1' = ("Credit" > 100) FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,1,1\rBob Baker,1,1\rCleo O'Brien,0,0\rdana dale,0,0"},
      {R"(SELECT "Name", CASE WHEN "Credit" > 100 = '1' THEN 'x' ELSE 'y' END FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,x\rBob Baker,x\rCleo O'Brien,y\rdana dale,y"},
      {R"(SELECT "Name", CASE "Credit" > 100 WHEN '1' THEN 'big' ELSE 'small' END FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,big\rBob Baker,big\rCleo O'Brien,small\rdana dale,small"},
      {R"(SELECT "Name", CASE '1' WHEN "Credit" > 100 THEN 'big' ELSE 'small' END FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,big\rBob Baker,big\rCleo O'Brien,small\rdana dale,small"},
      {R"(SELECT "Name", CASE WHEN 1 = 1 THEN "Credit" = ' 75' END FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,0\rBob Baker,0\rCleo O'Brien,0\rdana dale,1"},
      // A function's arguments.
      {R"(SELECT "Name", STRVAL("Credit" = ' 75'), COALESCE("Credit" = ' 75', 'x'), ABS(NOT "Credit" = ' 75') FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,False,0,1\rBob Baker,False,0,1\rCleo O'Brien,False,0,1\rdana dale,True,1,0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ABS("Credit" + 0 = ' 75') IN ('1'))", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE COALESCE("Credit" + 0 = ' 75', 0) = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" + ("Credit" > 100) = '1501')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" > 100) + ("City" = 'Boston') = '2')", "1"},
      // HAVING, JOIN ... ON, GROUP BY, ORDER BY.
      {R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY "City" HAVING (COUNT(*) > 1) = '1')", "Boston,2"},
      {R"(SELECT "City" FROM "Contacts" GROUP BY "City" HAVING COUNT(*) BETWEEN '2' AND '10' OR MIN("Credit") < ' 1')",
       "Boston\rDublin"},
      {R"(SELECT "c"."Name", "i"."Number" FROM "Contacts" "c" JOIN "Invoices" "i" ON "c"."Credit" > 1000 = "i"."Amount" > 1000 AND "c"."Credit" > '100' ORDER BY 1, 2)",
       "Ann Archer,INV-1001\rBob Baker,INV-1002\rBob Baker,INV-1003"},
      {R"(SELECT "Credit" = ' 75', COUNT(*) FROM "Contacts" GROUP BY "Credit" = ' 75')", "0,3\r1,1"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY "Credit" IN (' 75', 0) DESC, "Name")",
       "Cleo O'Brien\rdana dale\rAnn Archer\rBob Baker"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY "Credit" = '75' DESC FETCH FIRST 1 ROWS WITH TIES)", "dana dale"},
      // A derived table's column and the column of an IN subquery.
      {R"(SELECT COUNT(*) FROM (SELECT "Credit" > 100 AS "b" FROM "Contacts") "d" WHERE "d"."b" = ' 1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' IN (SELECT "Credit" > 100 FROM "Contacts"))", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" > 100 NOT IN (SELECT ' 1' FROM "Invoices"))", "2"},
      // NOT binds weaker than "=": it takes the comparison of the truth value with '1'.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT ("Credit" = 75) = '1')", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE (NOT NOT "Credit" = 75) = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT EXISTS (SELECT 1 FROM "Invoices" WHERE "ContactID" = 9) = '0')", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE EXISTS (SELECT 1 FROM "Invoices") > EXISTS (SELECT 1 FROM "Invoices" WHERE 1 = 0))", "4"},
      // A text that writes no number comes after the number a truth value is.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" = "Credit") = 'true')", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" = "Credit") < 'a')", "4"},
      // LIKE takes the truth value's text.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" LIKE '%' LIKE '1')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' LIKE ("Credit" > 0))", "3"},
      // A truth value on both sides.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" > 100 = ("City" = 'Boston'))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" > 100 = "Credit")", "1"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A CASE whose arms are truth values is a number, whatever the truth values compare: it adds,
// is stored and is compared as the number 1 or 0.
TEST_F(SqlConditionTreeTest, ACaseOfTruthValuesIsANumber) {
  const SqlCase cases[] = {
      {R"(SELECT DISTINCT CASE WHEN 1 = 1 THEN 'x' = 'x' END + 2 FROM "Contacts")", "3"},
      {R"(SELECT DISTINCT CASE WHEN 1 = 1 THEN 'x' IN ('x', 'y') END + 2 FROM "Contacts")", "3"},
      {R"(SELECT DISTINCT CASE WHEN 1 = 1 THEN 'b' BETWEEN 'a' AND 'c' END + 2 FROM "Contacts")", "3"},
      {R"(SELECT DISTINCT CASE WHEN 1 = 1 THEN 'x' LIKE 'x%' END + 2 FROM "Contacts")", "3"},
      {R"(SELECT DISTINCT CASE WHEN 1 = 0 THEN 0 ELSE 'x' IS NULL END + 2 FROM "Contacts")", "2"},
      {R"(SELECT "Name", CASE WHEN "Credit" > 100 THEN "City" = 'Boston' ELSE "Name" LIKE 'd%' END + 1 FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,2\rBob Baker,1\rCleo O'Brien,1\rdana dale,2"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
  expectNames({
      {R"(CASE WHEN "Credit" > 100 THEN "City" = 'Boston' END + 1 = 2)", "Ann Archer"},
      {R"(CASE WHEN "Credit" > 100 THEN "City" IN ('Boston') END + 1 = ' 2')", "Ann Archer"},
  });
}

// A collation applies where two texts meet: a number keeps its number order under COLLATE, in
// a comparison, MAX and ORDER BY; a COLLATE inside arithmetic collates the text it makes; and
// parentheses that SQLite drops change nothing. A contact whose City is '075' is added.
TEST_F(SqlConditionTreeTest, ACollationAppliesWhereTwoTextsMeet) {
  ASSERT_EQ(text(R"(INSERT INTO "Contacts" ("Name", "City") VALUES ('Eve East', '075'))"), "");
  expectNames({
      {R"("Credit" COLLATE NOCASE > 1000)", "Ann Archer"},
      {R"(("Credit" COLLATE NOCASE) > 1000)", "Ann Archer"},
      {R"(1000 < "Credit" COLLATE NOCASE)", "Ann Archer"},
      {R"("Credit" > '1000' COLLATE NOCASE)", "Ann Archer"},
      {R"("Credit" COLLATE BINARY >= '75.0')", "Ann Archer\rBob Baker\rdana dale"},
      {R"("Credit" COLLATE NOCASE BETWEEN 100 AND '2000')", "Ann Archer\rBob Baker"},
      {R"("Credit" + 0 COLLATE NOCASE > ' 1000')", "Ann Archer"},
      {R"("City" COLLATE NOCASE + 'x' = 'BOSTONX')", "Ann Archer\rdana dale"},
      {R"("City" COLLATE BINARY = 75)", "Eve East"},
      {R"(("City" COLLATE BINARY) = 75)", "Eve East"},
      {R"("Credit" = ('075' COLLATE BINARY))", "dana dale"},
      {R"("Credit" > ('075' COLLATE BINARY))", "Ann Archer\rBob Baker"},
  });
  const SqlCase cases[] = {
      {R"(SELECT MAX("Credit" COLLATE NOCASE) FROM "Contacts")", "1500"},
      {R"(SELECT "Credit" FROM "Contacts" WHERE "Credit" IS NOT NULL ORDER BY "Credit" COLLATE NOCASE)", "0\r75\r250.5\r1500"},
      {R"(SELECT "City" COLLATE NOCASE + 'x' FROM "Contacts" WHERE "Name" = 'Ann Archer')", "Bostonx"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY "Name" COLLATE NOCASE + '' FETCH FIRST 2 ROWS ONLY)", "Ann Archer\rBob Baker"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
  const std::string nullIf = R"(SELECT "Name", CASE WHEN {} THEN NULL ELSE "City" END + 1 FROM "Contacts" ORDER BY "Name")";
  auto withCondition = [&](const std::string& condition) {
    std::string sql = nullIf;
    return sql.replace(sql.find("{}"), 2, condition);
  };
  EXPECT_EQ(text(withCondition(R"(("City" = 5))")), text(withCondition(R"("City" = 5)")));
  EXPECT_EQ(text(withCondition(R"(("City") = 5)")), text(withCondition(R"("City" = 5)")));
}

// A number keeps its number order wherever a COLLATE reaches it: carried out of a CASE's WHEN or
// out of a comparison within arithmetic, as SQLite carries a collation out of what holds it, or
// written on an ORDER BY term that names a column of numbers by its place or its name, in a
// query or a compound. The answers are SQLite's own for the same rows held as numbers; a text
// keeps the COLLATE, one carried out of a CASE too.
TEST_F(SqlConditionTreeTest, ANumberKeepsItsNumberOrderWhereverACollateReachesIt) {
  const std::string caseOfCredit = R"(CASE WHEN "City" COLLATE NOCASE = 'x' THEN 0 ELSE "Credit" END)";
  expectNames({
      {caseOfCredit + R"( > ANY (SELECT "Credit" FROM "Contacts" WHERE "Credit" = 250.5))", "Ann Archer"},
      {caseOfCredit + R"( > ALL (SELECT "Credit" FROM "Contacts" WHERE "Credit" = 250.5))", "Ann Archer"},
      {caseOfCredit + R"( > (SELECT "Credit" FROM "Contacts" WHERE "Name" = 'Bob Baker'))", "Ann Archer"},
      {R"("Credit" > CASE WHEN "City" COLLATE NOCASE = 'x' THEN 0 ELSE 250.5 END)", "Ann Archer"},
      {R"("Credit" BETWEEN CASE WHEN "City" COLLATE NOCASE = 'x' THEN 0 ELSE 100 END AND 2000)", "Ann Archer\rBob Baker"},
      {R"("Credit" < ("Name" < "City" COLLATE NOCASE) + 100)", "Cleo O'Brien\rdana dale"},
      {R"(("Name" < "City" COLLATE NOCASE) + 100 > "Credit")", "Cleo O'Brien\rdana dale"},
      {R"("Credit" IN (SELECT "Credit" FROM "Contacts") AND "Credit" < ("Name" < "City" COLLATE NOCASE) + 100)", "Cleo O'Brien\rdana dale"},
      {R"(CASE WHEN "City" COLLATE NOCASE = 'boston' THEN "Credit" ELSE 100 END < 200)", "Bob Baker\rCleo O'Brien\rdana dale"},
      {R"("Name" COLLATE NOCASE < CASE WHEN "Credit" > 100 THEN 'c' ELSE 'E' END)", "Ann Archer\rBob Baker\rCleo O'Brien\rdana dale"},
      // A text that a CASE answers is compared under the COLLATE it carries, though it stands on
      // a number within the CASE.
      {R"(CASE 1 COLLATE NOCASE WHEN 3 THEN 'a' WHEN 1 THEN 'b' ELSE 'c' END >= 'C')", ""},
      {R"(CASE 1 WHEN 1 COLLATE NOCASE THEN 'a' ELSE 'c' END >= 'C')", ""},
      {R"(CASE WHEN "Credit" COLLATE NOCASE > 100 THEN 'b' END >= 'C')", ""},
  });
  const SqlCase cases[] = {
      {R"(SELECT "Credit" FROM "Contacts" ORDER BY 1 COLLATE NOCASE)", "0\r75\r250.5\r1500"},
      {R"(SELECT "Name", "Credit" FROM "Contacts" ORDER BY 2 COLLATE BINARY DESC)", "Ann Archer,1500\rBob Baker,250.5\rdana dale,75\rCleo O'Brien,0"},
      {R"(SELECT "Credit" AS "c" FROM "Contacts" ORDER BY "c" COLLATE NOCASE DESC)", "1500\r250.5\r75\r0"},
      {R"(SELECT "Credit" + 0 FROM "Contacts" ORDER BY 1 COLLATE NOCASE)", "0\r75\r250.5\r1500"},
      {R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Amount" FROM "Invoices" ORDER BY 1 COLLATE NOCASE)",
       "0\r75\r99.9\r250.5\r480.75\r1200\r1500"},
      {R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Amount" FROM "Invoices" ORDER BY "Credit" COLLATE NOCASE)",
       "0\r75\r99.9\r250.5\r480.75\r1200\r1500"},
      {R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Amount" FROM "Invoices" ORDER BY 1 COLLATE BINARY DESC)",
       "1500\r1200\r480.75\r250.5\r99.9\r75\r0"},
      {R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Amount" + 0 FROM "Invoices" ORDER BY 1 COLLATE NOCASE)",
       "0\r75\r99.9\r250.5\r480.75\r1200\r1500"},
      {R"(SELECT "Name" FROM "Contacts" UNION SELECT "Number" FROM "Invoices" ORDER BY 1 COLLATE NOCASE)",
       "Ann Archer\rBob Baker\rCleo O'Brien\rdana dale\rINV-1001\rINV-1002\rINV-1003"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY 1 COLLATE NOCASE DESC)", "dana dale\rCleo O'Brien\rBob Baker\rAnn Archer"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// x <op> ANY (q) holds where some value of q makes the comparison true, x <op> ALL (q) where
// none makes it false; over no values ANY is false and ALL true, and a NULL that decides makes
// them unknown, which NOT leaves unknown.
TEST_F(SqlConditionTreeTest, AnyAndAllAnswerInThreeValues) {
  const std::string none = R"((SELECT "Amount" FROM "Invoices" WHERE 1 = 0))";
  const std::string paid = R"((SELECT "Paid" FROM "Invoices"))";
  const std::string amounts = R"((SELECT "Amount" FROM "Invoices"))";
  const std::pair<std::string, const char*> counts[] = {
      {R"("Credit" = ANY )" + none, "0"},
      {R"("Credit" = ALL )" + none, "4"},
      {R"(NOT "Credit" = ANY )" + none, "4"},
      {R"(NOT "Credit" = ALL )" + none, "0"},
      {"NULL = ALL " + none, "4"},
      {"NULL = ANY " + amounts, "0"},
      {"NOT NULL = ANY " + amounts, "0"},
      {R"("Credit" > ANY )" + paid, "2"},
      {R"("Credit" > ALL )" + paid, "0"},
      {R"(NOT "Credit" > ALL )" + paid, "3"},
      {R"(NOT "Credit" < ALL )" + paid, "2"},
      {R"(NOT "Credit" = ANY )" + paid, "0"},
      {R"(("Credit" > ALL )" + paid + ") IS NULL", "1"},
      {R"(("Credit" = ALL )" + paid + ") IS NOT NULL", "4"},
      // Every comparison.
      {R"("Credit" >= ANY )" + amounts, "2"},
      {R"("Credit" <= ANY )" + amounts, "3"},
      {R"("Credit" != ANY )" + amounts, "4"},
      {R"("Credit" >= ALL )" + amounts, "1"},
      {R"("Credit" <= ALL )" + amounts, "2"},
      // Inside AND and OR, with a left side that is a sum, a CASE, a subquery or a truth value.
      {R"("Credit" < 1000 AND "Credit" > ANY )" + amounts, "1"},
      {R"("Credit" = 0 OR "Credit" > ALL )" + amounts, "2"},
      {R"("Credit" * 2 > ALL )" + amounts, "1"},
      {R"(CASE WHEN "Credit" > 100 THEN "Credit" ELSE 0 END > ANY )" + amounts, "2"},
      {R"((SELECT MAX("Amount") FROM "Invoices") >= ALL (SELECT "Credit" FROM "Contacts"))", "0"},
      {R"(("Credit" > ANY )" + amounts + ") IN (1)", "2"},
      {R"("Credit" > 100 > ANY (SELECT "Credit" < 100 FROM "Contacts"))", "2"},
      // Texts that write numbers, on either side.
      {R"(' 75' = ALL (SELECT "Credit" + 0 FROM "Contacts" WHERE "Credit" = 75))", "4"},
      {R"("Credit" + 0 > ALL (SELECT ' 100' FROM "Invoices"))", "2"},
      {R"("Name" < ANY (SELECT 5 FROM "Invoices"))", "0"},
      // ANY inside the subquery of ALL.
      {R"("Credit" < ALL (SELECT "Amount" FROM "Invoices" "i" WHERE "i"."Amount" = ANY (SELECT "Paid" FROM "Invoices")))", "3"},
  };
  for (const auto& [condition, expected] : counts) {
    EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + condition), expected) << condition;
  }
  const SqlCase rows[] = {
      {R"(SELECT "Name", "Credit" > ALL (SELECT "Paid" FROM "Invoices"), COALESCE("Credit" > ALL (SELECT "Paid" FROM "Invoices"), 9) FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,,9\rBob Baker,0,0\rCleo O'Brien,0,0\rdana dale,0,0"},
      {R"(SELECT "Name", CASE WHEN NOT "Credit" > ALL (SELECT "Paid" FROM "Invoices") THEN 'y' ELSE 'n' END FROM "Contacts" ORDER BY "Name")",
       "Ann Archer,n\rBob Baker,y\rCleo O'Brien,y\rdana dale,y"},
      // A subquery that sees the outer row, empty for Cleo O'Brien.
      {R"(SELECT "c"."Name" FROM "Contacts" "c" WHERE "c"."Credit" > ALL (SELECT "i"."Amount" FROM "Invoices" "i" WHERE "i"."ContactID" = 2 AND "c"."Credit" > 0) ORDER BY 1)",
       "Ann Archer\rCleo O'Brien"},
      {R"(SELECT "c"."Name", "i"."Number" FROM "Contacts" "c" JOIN "Invoices" "i" ON "i"."Amount" < ANY (SELECT "Credit" FROM "Contacts" "c2" WHERE "c2"."Name" = "c"."Name") ORDER BY 1, 2)",
       "Ann Archer,INV-1001\rAnn Archer,INV-1002\rAnn Archer,INV-1003\rBob Baker,INV-1003"},
      // An aggregate on the left side is the outer query's.
      {R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY "City" HAVING COUNT(*) > ALL (SELECT 1 FROM "Invoices"))", "Boston,2"},
      {R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY "City" HAVING COUNT(*) = ANY (SELECT 2 FROM "Invoices"))", "Boston,2"},
      {R"(SELECT "City" FROM "Contacts" GROUP BY "City" HAVING MIN("Credit") < ALL (SELECT "Amount" FROM "Invoices") ORDER BY 1)", "Boston\rDublin"},
      {R"(SELECT "City", COUNT(*) > ANY (SELECT 1 FROM "Invoices") FROM "Contacts" GROUP BY "City" ORDER BY 1)", "Boston,1\rChicago,0\rDublin,0"},
  };
  for (const SqlCase& c : rows) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// An aggregate left of ANY or ALL that carries a COLLATE, on its value or within it, compares
// under that collation, its least and greatest values picked under it too: as the same
// comparison with each value, joined by OR for ANY and AND for ALL, answers in SQLite. R1.T
// holds 'a_c' and 'ABC', R2.S 'a' and 'ABC'; without case, 'a_c' sorts before 'ABC'.
TEST_F(SqlConditionTreeTest, AnAggregateCarryingACollateComparesUnderItLeftOfAnyAndAll) {
  for (const char* sql : {R"(CREATE TABLE "R1" ("T" varchar))", R"(CREATE TABLE "R2" ("S" varchar))", R"(INSERT INTO "R1" ("T") VALUES ('a_c'))",
                          R"(INSERT INTO "R1" ("T") VALUES ('ABC'))", R"(INSERT INTO "R2" ("S") VALUES ('a'))", R"(INSERT INTO "R2" ("S") VALUES ('ABC'))"}) {
    ASSERT_EQ(text(sql), "") << sql;
  }
  const std::string values = R"( (SELECT "S" FROM "R2"))";
  const std::pair<std::string, const char*> cases[] = {
      {R"(MIN("T" COLLATE NOCASE) < ANY)" + values, "1"},
      {R"(MIN("T" COLLATE NOCASE) > ANY)" + values, "1"},
      {R"(MAX("T" COLLATE NOCASE) > ALL)" + values, "0"},
      {R"(MIN("T" COLLATE NOCASE) <= ALL)" + values, "0"},
      {R"(MIN("T" COLLATE NOCASE) = ALL)" + values, "0"},
      {R"(MIN("T" COLLATE NOCASE) <> ANY)" + values, "1"},
      {R"(MIN("T" COLLATE NOCASE) = ANY)" + values, "0"},
      {R"(MIN("T" COLLATE NOCASE) < ANY)" + values + " COLLATE BINARY", "1"},
      {R"(MIN("T") COLLATE NOCASE < ANY)" + values, "0"},
      {R"(MIN("T") < ANY)" + values, "1"},
      {R"(MAX("T") > ALL)" + values, "1"},
  };
  for (const auto& [comparison, expected] : cases) {
    EXPECT_EQ(text("SELECT " + comparison + R"( FROM "R1")"), expected) << comparison;
  }
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "R1" HAVING MIN("T" COLLATE NOCASE) < ANY)" + values), "2");
}

// COLLATE binds to the value it follows, and where both sides of a comparison have one the left
// side's decides, as SQLite's does; an IN list is compared under its left side's. ESCAPE, and
// NOT before IN, LIKE and BETWEEN, keep the comparison rule of their operator.
TEST_F(SqlConditionTreeTest, CollationsEscapesAndNegatedFormsKeepTheRule) {
  // A run of equalities just short of the length read as one IN list.
  const std::string shortRun =
      joined("", 6, " OR ", [](int k) { return R"("Name" = 'x)" + std::to_string(k) + "'"; }) + R"( OR "Name" = 'DANA DALE' COLLATE NOCASE)";
  expectNames({
      {R"('DANA DALE' = "Name" COLLATE NOCASE)", "dana dale"},
      {R"("Name" IN ('DANA DALE' COLLATE NOCASE, 'x'))", ""},
      {R"("Name" COLLATE NOCASE IN ('DANA DALE', 'x'))", "dana dale"},
      {shortRun, "dana dale"},
      {R"("Name" COLLATE NOCASE BETWEEN 'c' AND 'E')", "Cleo O'Brien\rdana dale"},
      {R"("Name" BETWEEN 'c' COLLATE NOCASE AND 'E')", "Cleo O'Brien"},
      {R"("Name" BETWEEN 'c' AND 'E' COLLATE NOCASE)", "dana dale"},
      {R"("City" COLLATE NOCASE IN ('BOSTON', 75))", "Ann Archer\rdana dale"},
      {R"(("Credit" + 0 IN (' 75')) COLLATE BINARY)", "dana dale"},
      {R"("Credit" IS NOT NULL = 1 COLLATE NOCASE AND "Credit" + 0 = ' 75')", "dana dale"},
      {R"("Name" LIKE 'd!%' ESCAPE '!')", ""},
      {R"("Name" NOT LIKE 'd%' ESCAPE '!')", "Ann Archer\rBob Baker\rCleo O'Brien"},
      {R"("Name" LIKE 'd%' ESCAPE '!' = 1)", "dana dale"},
      {R"("Name" LIKE 'd' + '%' ESCAPE '!')", "dana dale"},
      {R"("Credit" LIKE '7!5' ESCAPE '!')", "dana dale"},
      {R"("Name" LIKE 'x' ESCAPE '!' COLLATE NOCASE OR "Credit" + 0 = ' 75')", "dana dale"},
      {R"(NOT "Credit" NOT IN (1500))", "Ann Archer"},
      {R"(NOT "Credit" NOT BETWEEN 0 AND 100)", "Cleo O'Brien\rdana dale"},
      {R"("Credit" NOTNULL AND "Credit" + 0 = ' 75')", "dana dale"},
      {R"("Credit" ISNULL OR "Credit" + 0 = ' 75')", "dana dale"},
  });
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" ORDER BY "Name" COLLATE NOCASE DESC)"),
            "dana dale\rCleo O'Brien\rBob Baker\rAnn Archer");
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" ORDER BY "Credit" = ' 75' COLLATE NOCASE DESC, "Name")"),
            "dana dale\rAnn Archer\rBob Baker\rCleo O'Brien");
}

// Runs of thousands of terms answer as their short forms: ORs of one field against texts and
// numbers mixed, broken by NOT or by another condition, ANDs, NOTs and chains of comparisons.
TEST_F(SqlConditionTreeTest, LongRunsAnswerAsTheirShortForms) {
  auto credit = [](int k) { return R"("Credit" = )" + (k % 2 ? "'" + std::to_string(5000 + k) + "'" : std::to_string(5000 + k)); };
  auto city = [](int k) { return R"("City" = )" + (k % 2 ? "'c" + std::to_string(k) + "'" : std::to_string(k)); };
  const std::string half = joined("", 5000, " OR ", credit);
  const std::vector<ConditionCase> cases = {
      {half + R"( OR "Credit" = ' 75' OR )" + joined("", 5000, " OR ", [&](int k) { return credit(k + 5000); }), "dana dale"},
      {joined("", 10000, " OR ", city) + R"( OR "City" = 'Dublin' OR "Credit" > 1000)", "Ann Archer\rCleo O'Brien"},
      {half + R"( OR NOT "Credit" = 75 OR )" + half, "Ann Archer\rBob Baker\rCleo O'Brien"},
      {joined("", 10000, " OR ", [](int k) { return std::string(R"("Credit" = )") + (k % 2 ? "'75'" : "75"); }), "dana dale"},
      {half + R"( OR "Credit" = 75 AND "City" = 'Boston')", "dana dale"},
      // A NULL among the terms leaves NOT of the run unknown where no term holds.
      {"NOT (" + joined("", 10000, " OR ", [](int k) { return k % 100 ? R"("Credit" = )" + std::to_string(5000 + k) : std::string(R"("Credit" = NULL)"); }) +
           R"( OR "Credit" = 0))",
       ""},
      {"NOT (" + half + R"( OR "Credit" = 0))", "Ann Archer\rBob Baker\rdana dale"},
      // 2,000 ANDs: of a field against texts and numbers (0 and 1500 among them), and of ORs.
      {joined("", 2000, " AND ", [](int k) { return R"("Credit" <> )" + (k % 2 ? "'" + std::to_string(5000 + k) + "'" : std::to_string(k)); }),
       "Bob Baker\rdana dale"},
      {joined("", 2000, " AND ", [](int k) { return R"(("Credit" > )" + std::to_string(k - 2000) + R"( OR "Name" = 'x'))"; }), kAll},
      // NOTs, as many as SQLite's parser reads, and comparisons chained.
      {joined("", 50, " ", [](int) { return std::string("NOT"); }) + R"( "Credit" = ' 75')", "dana dale"},
      {"(" + joined("", 51, " ", [](int) { return std::string("NOT"); }) + R"( "Credit" = 75) = '1')",
       "Ann Archer\rBob Baker\rCleo O'Brien"},
      {joined(R"("Credit" = 75)", 20, "", [](int) { return std::string(" = '1'"); }), "dana dale"},
      {joined(R"("Credit" < 100)", 14, "", [](int) { return std::string(" < 2"); }), kAll},
      {joined(R"("Credit" = 75)", 25, "", [](int) { return std::string(" = 0"); }), "Ann Archer\rBob Baker\rCleo O'Brien"},
  };
  expectNames(cases);
}

// A condition stored by UPDATE is the number 1 or 0, and UPDATE and DELETE find the records that
// the same condition finds in a query.
TEST_F(SqlConditionTreeTest, UpdateAndDeleteMeetValuesAsQueriesDo) {
  struct ChangeCase {
    const char* change;
    const char* query;
    const char* expected;
  };
  const ChangeCase cases[] = {
      {R"(UPDATE "Contacts" SET "Credit" = "Credit" = ' 75')", R"(SELECT "Credit" FROM "Contacts" ORDER BY "Name")", "0\r0\r0\r1"},
      {R"(UPDATE "Contacts" SET "City" = "Name" LIKE 'd%', "Credit" = "Credit" = '0')",
       R"(SELECT "City", "Credit" FROM "Contacts" ORDER BY "Name")", "0,0\r0,0\r0,1\r1,0"},
      {R"(UPDATE "Contacts" SET "Credit" = "Credit" > ALL (SELECT "Paid" FROM "Invoices"))",
       R"(SELECT "Credit" FROM "Contacts" ORDER BY "Name")", "\r0\r0\r0"},
      {R"(UPDATE "Contacts" SET "Credit" = CASE WHEN "Credit" > 100 THEN "City" = 'Boston' END + 1)",
       R"(SELECT "Credit" FROM "Contacts" ORDER BY "Name")", "2\r1\r\r"},
      {R"(UPDATE "Contacts" SET "City" = 'X' WHERE ("Credit" > 100) = '1')", R"(SELECT "City" FROM "Contacts" ORDER BY "Name")",
       "X\rX\rDublin\rBoston"},
      {R"(UPDATE "Contacts" SET "City" = 'X' WHERE NOT "Credit" > ALL (SELECT "Paid" FROM "Invoices"))",
       R"(SELECT "City" FROM "Contacts" ORDER BY "Name")", "Boston\rX\rX\rX"},
      {R"(UPDATE "Contacts" SET "City" = 'X' WHERE "Credit" = ALL (SELECT "Amount" FROM "Invoices" WHERE 1 = 0))",
       R"(SELECT "City" FROM "Contacts" ORDER BY "Name")", "X\rX\rX\rX"},
      {R"(DELETE FROM "Contacts" WHERE "City" IN ('Boston', 75))", R"(SELECT "Name" FROM "Contacts" ORDER BY "Name")",
       "Bob Baker\rCleo O'Brien"},
      {R"(DELETE FROM "Contacts" WHERE NOT "Credit" > 100 = '0')", R"(SELECT "Name" FROM "Contacts" ORDER BY "Name")",
       "Cleo O'Brien\rdana dale"},
      {R"(DELETE FROM "Contacts" WHERE "City" = 1 OR "City" = 2 OR "City" = 3 OR "City" = 4 OR "City" = 5 OR "City" = 6 OR "City" = 7 OR "City" = 'Boston')",
       R"(SELECT "Name" FROM "Contacts" ORDER BY "Name")", "Bob Baker\rCleo O'Brien"},
      // A truth value is no date: refused, and every record keeps its date.
      {R"(UPDATE "Contacts" SET "Born" = "Credit" > 100)", R"(SELECT "Born" FROM "Contacts" ORDER BY "Name")",
       "1980-04-12\r1975-11-30\r1992-07-01\r2001-01-15"},
  };
  for (const ChangeCase& c : cases) {
    Status status;
    file = createDemoSolution("", &status);
    ASSERT_TRUE(file) << status.message;
    const std::string changed = text(c.change);
    EXPECT_TRUE(changed.empty() || changed.starts_with("ERROR")) << c.change << ": " << changed;
    EXPECT_EQ(text(c.query), c.expected) << c.change;
  }
}

// An operator with a side missing, or words that make no condition, are refused with an error
// that names no part of the translation's own, and change nothing.
TEST_F(SqlConditionTreeTest, OperatorsWithASideMissingAreRefused) {
  const char* conditions[] = {
      "= 1",
      R"("Credit" =)",
      R"("Credit" = ORDER BY "Name")",
      R"("Credit" = = 1)",
      R"("Credit" < > 1)",
      R"("Credit" BETWEEN 1)",
      R"("Credit" BETWEEN 1 AND)",
      R"("Credit" BETWEEN AND 1)",
      R"("Credit" BETWEEN 1 OR 2)",
      R"("Credit" IN)",
      R"("Credit" IN ())",
      R"("Credit" IN (1,))",
      R"("Credit" NOT IN)",
      R"("Credit" NOT = 1)",
      R"("Credit" IS)",
      R"("Credit" IS NOT)",
      "IS NULL",
      R"("Credit" LIKE)",
      R"("Name" LIKE 'a' ESCAPE)",
      R"("Name" LIKE 'd%' ESCAPE '!!')",
      R"("Name" ESCAPE '!')",
      "EXISTS",
      "EXISTS 1",
      R"("Name" COLLATE)",
      "COLLATE NOCASE",
      "NOT",
      "NOT NOT",
      R"("Credit" NOT)",
      R"("Credit" = 1 AND)",
      R"(AND "Credit" = 1)",
      R"("Credit" = 1 AND OR "Credit" = 2)",
      R"(= ANY (SELECT 1 FROM "Invoices"))",
      R"("Credit" = ANY)",
      R"("Credit" = ANY ())",
      R"("Credit" = ALL 1)",
      R"("Credit" ANY (SELECT 1 FROM "Invoices"))",
      R"(ANY (SELECT 1 FROM "Invoices"))",
      R"("Credit" IN ANY (SELECT 1 FROM "Invoices"))",
      R"("Credit" BETWEEN ANY (SELECT 1 FROM "Invoices") AND 2)",
      R"("Credit" = ALL ANY (SELECT 1 FROM "Invoices"))",
      R"("Credit" IN (SELECT "Amount", "Paid" FROM "Invoices"))",
  };
  const std::string places[] = {
      R"(SELECT "Name" FROM "Contacts" WHERE {})",
      R"(SELECT "Name", {} FROM "Contacts")",
      R"(SELECT "City" FROM "Contacts" GROUP BY "City" HAVING {})",
      R"(SELECT "c"."Name" FROM "Contacts" "c" JOIN "Invoices" "i" ON {})",
      R"(SELECT CASE WHEN {} THEN 1 END FROM "Contacts")",
      R"(SELECT COALESCE({}, 1) FROM "Contacts")",
      R"(UPDATE "Contacts" SET "City" = 'X' WHERE {})",
      R"(DELETE FROM "Contacts" WHERE {})",
  };
  for (const std::string& place : places) {
    for (const char* condition : conditions) {
      std::string sql = place;
      sql.replace(sql.find("{}"), 2, condition);
      const std::string answer = text(sql);
      EXPECT_TRUE(answer.starts_with("ERROR")) << sql << ": " << answer;
      EXPECT_EQ(answer.find("ryx_"), std::string::npos) << sql << ": " << answer;
    }
  }
  EXPECT_EQ(text(R"(SELECT "Name", "City" FROM "Contacts" ORDER BY "Name")"),
            "Ann Archer,Boston\rBob Baker,Chicago\rCleo O'Brien,Dublin\rdana dale,Boston");
}

// Forms SQLite reads that are rarer than the rest: a COLLATE on a value of a run of equalities,
// several COLLATEs, a COLLATE after IN's list, EXISTS's query or ANY's, NOT NULL, NOTNULL and
// ISNULL, IS between a number and a text, a run of NOTs; each answers as the same condition
// written another way, and beside other conditions leaves them their rule. A query of two
// columns after ANY or IN, and ANY without a comparison, answer an error of the statement's own.
TEST_F(SqlConditionTreeTest, RarerFormsAnswerAsTheirCommonSpellings) {
  const std::string run =
      joined("", 7, " OR ", [](int k) { return R"("Name" = 'x)" + std::to_string(k) + "'"; }) + R"( OR "Name" = 'DANA DALE' COLLATE NOCASE)";
  expectNames({
      {run, "dana dale"},
      {R"(COALESCE("Credit", 0) = ' 75' AND "City" NOT NULL)", "dana dale"},
      {R"("Credit" > 100 = '1' AND "City" NOT NULL)", "Ann Archer\rBob Baker"},
      {R"("Credit" + 0 IN (' 75') COLLATE BINARY)", "dana dale"},
      {R"("Credit" + 0 = ' 75' AND EXISTS (SELECT 1 FROM "Invoices") COLLATE BINARY)", "dana dale"},
      {R"("Credit" + 0 = ' 75' AND "City" = 'Boston' COLLATE NOCASE COLLATE BINARY)", "dana dale"},
      {R"("Credit" = ' 75' COLLATE NOCASE COLLATE BINARY)", "dana dale"},
      {R"("Credit" = ANY (SELECT 75 FROM "Invoices") COLLATE NOCASE)", "dana dale"},
      {R"(1 IS '1')", kAll},
      {R"(("Credit" > 0) IS '1')", "Ann Archer\rBob Baker\rdana dale"},
      {R"("Credit" + 0 IS '75')", "dana dale"},
      {R"("Credit" + 0 IS NOT ' 75')", "Ann Archer\rBob Baker\rCleo O'Brien"},
      {R"("Credit" NOTNULL = '1')", kAll},
      {R"("Credit" NOT NULL = '1')", kAll},
      {R"("Credit" ISNULL = '0')", kAll},
      {joined("", 200, " ", [](int) { return std::string("NOT"); }) + R"( "Credit" = 75)", "dana dale"},
  });
  for (const char* sql : {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ANY (SELECT "Amount", "Paid" FROM "Invoices"))",
                          R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ANY (SELECT 1 FROM "Invoices") ANY (SELECT 1 FROM "Invoices"))"}) {
    const std::string answer = text(sql);
    EXPECT_TRUE(answer.starts_with("ERROR")) << sql;
    EXPECT_EQ(answer.find("ryx_"), std::string::npos) << sql << ": " << answer;
  }
}

// Chains of comparisons written flat, and comparisons nested in parentheses each round the
// one before, answer as deep as SQLite reads them written as they are: a truth value compared
// again goes as the number it is, each written once. Credit holds 1500, 250.5, 0 and 75.
TEST_F(SqlConditionTreeTest, ChainsAndNestingAnswerAsDeepAsSQLiteReadsThem) {
  auto repeated = [](std::string first, int count, const std::string& term) {
    for (int k = 0; k < count; ++k) first += term;
    return first;
  };
  auto nested = [](std::string first, int count, const std::string& term) {
    for (int k = 0; k < count; ++k) first = "(" + first + ")" + term;
    return first;
  };
  const std::pair<std::string, const char*> cases[] = {
      {repeated(R"("Credit" = 75)", 399, " = 1"), "1"},
      {repeated(R"("Credit" = 75)", 399, " IS 1"), "1"},
      {repeated(R"("Credit" = 75)", 399, " LIKE 1"), "1"},
      {repeated(R"("Credit" = 75)", 399, " = '1'"), "1"},
      {repeated(R"("Credit" = 75)", 399, " IN (1, '1.0')"), "1"},
      {repeated(R"("Credit" = 75)", 300, " <> 0.5"), "4"},
      {repeated(R"("Credit" < 100)", 300, " < '2'"), "4"},
      {repeated(R"("Credit" BETWEEN 0 AND 1)", 299, " BETWEEN 0 AND 1"), "4"},
      {repeated(R"("Credit" BETWEEN 0 AND 1)", 299, " BETWEEN '0' AND ' 1'"), "4"},
      {nested(R"("Credit" = 75)", 89, " = 1"), "1"},
      {nested(R"("Credit" BETWEEN 0 AND 100)", 88, " BETWEEN 1 AND 1"), "2"},
      {nested(R"("Credit" BETWEEN 0 AND 100)", 88, " BETWEEN '1' AND '1.0'"), "2"},
  };
  for (const auto& [condition, count] : cases) {
    EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + condition), count) << condition.substr(0, 60);
  }
  // A simple CASE whose operand is a simple CASE, 16 deep: each reads its operand once.
  std::string value = R"(CASE "Credit" WHEN 75 THEN 1 WHEN 0 THEN 2 WHEN '1500' THEN 3 ELSE 0 END)";
  for (int k = 1; k < 16; ++k) value = "CASE " + value + " WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN '3' THEN 3 ELSE 0 END";
  EXPECT_EQ(text("SELECT " + value + R"( FROM "Contacts" ORDER BY "Name")"), "3\r0\r2\r1");
}

// Chains of thousands of comparisons and of NOTs each answer their value or an error, and never
// end the process.
TEST_F(SqlConditionTreeTest, ChainsOfThousandsOfComparisonsAnswerOrAreRefused) {
  auto repeated = [](std::string first, int count, const std::string& term) {
    for (int k = 0; k < count; ++k) first += term;
    return first;
  };
  const std::pair<std::string, const char*> cases[] = {
      {repeated("1", 8000, " = 1"), "4"},
      {repeated("1", 20000, " < 2"), "4"},
      {repeated("1", 20000, " IN (1)"), "4"},
      {repeated("1", 20000, " IS NULL"), "0"},
      {repeated("1", 20000, " BETWEEN 0 AND 1"), "4"},
      {repeated("'a'", 20000, " LIKE 'a'"), "0"},
      {repeated(R"("Credit" =)", 10000, " NOT 1 =") + " 1", "0"},
  };
  for (const auto& [condition, count] : cases) {
    const std::string answer = text(R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + condition);
    EXPECT_TRUE(answer == count || answer.starts_with("ERROR")) << condition.substr(0, 60) << ": " << answer;
  }
}

// A test for NULL written after its value takes that value at once, and what follows takes the
// test; a run of signs is one sign; EXISTS is one operand of arithmetic round it; the low bound of
// BETWEEN is any value of its own level; a run of "= NOT" terms is read term by term. Each
// answers as SQLite reads the text, by the host's rule.
TEST_F(SqlConditionTreeTest, TestsSignsExistsAndLowBoundsAreReadAsSQLiteReadsThem) {
  const std::string notTerms =
      R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + joined("'75' < 100", 600, " AND ", [](int) { return std::string("0 = NOT 5"); });
  const SqlCase cases[] = {
      {R"(SELECT "Paid" ISNULL + 1 FROM "Invoices" ORDER BY "Number")", "1\r1\r2"},
      {R"(SELECT "Amount" ISNULL + "Paid" ISNULL FROM "Invoices" ORDER BY "Number")", "0\r0\r1"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Paid" ISNULL < 1 ORDER BY "Number")", "INV-1001\rINV-1002"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Paid" NOTNULL < 1)", "INV-1003"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Paid" ISNULL * 5 = 5)", "INV-1003"},
      {R"(SELECT 3 - + + "Credit" FROM "Contacts" ORDER BY "Name")", "-1497\r-247.5\r3\r-72"},
      {R"(SELECT "Credit" * EXISTS (SELECT 1 FROM "Invoices") FROM "Contacts" ORDER BY "Name")", "1500\r250.5\r0\r75"},
      {R"(SELECT EXISTS (SELECT 1 FROM "Invoices") + 1 FROM "Contacts" WHERE "Name" = 'dana dale')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '75' BETWEEN 0 = 0 AND 100)", "4"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" BETWEEN '1' = 1 AND '100')", "dana dale"},
      {notTerms.c_str(), "4"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << std::string(c.sql).substr(0, 120);
}

// A run of operators that makes no value is refused with the syntax error, which names where
// the reading stopped, and no record changes.
TEST_F(SqlConditionTreeTest, AValueThatCannotBeReadIsRefusedWhereItStops) {
  const SqlCase cases[] = {
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" BETWEEN 1 OR 2)",
       R"(ERROR 8310: The condition cannot be read near "OR" (line 1, column 56).)"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = = 1)", R"(ERROR 8310: The condition cannot be read near "=" (line 1, column 48).)"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = 1 AND ORDER BY "Name")",
       R"(ERROR 8310: The condition cannot be read near "ORDER" (line 1, column 54).)"},
      {R"(DELETE FROM "Contacts" WHERE "Credit" NOT = 1)", R"(ERROR 8310: The condition cannot be read near "NOT" (line 1, column 39).)"},
      {R"(DELETE FROM "Contacts" WHERE "Credit" IN "Contacts")", R"(ERROR 8310: The condition cannot be read near ""Contacts"" (line 1, column 42).)"},
      {R"(DELETE FROM "Contacts" WHERE EXISTS "Contacts")", R"(ERROR 8310: The condition cannot be read near ""Contacts"" (line 1, column 37).)"},
      {R"(SELECT "Credit" * FROM "Contacts")", R"(ERROR 8310: An operator of arithmetic needs a value on each side near "*" (line 1, column 17).)"},
      {R"(DELETE FROM "Contacts" WHERE "Credit" / = 1)", R"(ERROR 8310: An operator of arithmetic needs a value on each side near "/" (line 1, column 39).)"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts")"), "4");
}

// Records changed by a condition that turns on these readings, seen in the file itself.
class SqlConditionChangesTest : public FileOnDiskTest {
 protected:
  SqlConditionChangesTest() : FileOnDiskTest("Sales.db") {}
};

TEST_F(SqlConditionChangesTest, DeleteAndUpdateChangeTheRecordsSQLitesReadingFinds) {
  struct ChangeCase {
    const char* change;
    const char* stored;  // read from the file without the host
    const char* expected;
  };
  const ChangeCase cases[] = {
      {R"(DELETE FROM "Invoices" WHERE "Paid" ISNULL < 1)", R"(SELECT "Number" FROM "Invoices" ORDER BY "Number")", "INV-1003"},
      {R"(DELETE FROM "Invoices" WHERE "Paid" NOTNULL < 1)", R"(SELECT "Number" FROM "Invoices" ORDER BY "Number")", "INV-1001|INV-1002"},
      {R"(UPDATE "Contacts" SET "City" = 'X' WHERE "Credit" BETWEEN '1' = 1 AND '100')", R"(SELECT "City" FROM "Contacts" ORDER BY "Name")",
       "Boston|Chicago|Dublin|X"},
      {R"(UPDATE "Contacts" SET "City" = 'X' WHERE 3 - + + "Credit" < 0)", R"(SELECT "City" FROM "Contacts" ORDER BY "Name")",
       "X|X|Dublin|X"},
  };
  for (const ChangeCase& c : cases) {
    std::filesystem::remove(path_);
    Status status;
    std::unique_ptr<File> file = createDemoSolution(path_, &status);
    ASSERT_TRUE(file) << status.message;
    EXPECT_EQ(textOf(*file, c.change), "") << c.change;
    file.reset();
    EXPECT_EQ(storedRows(path_, c.stored), c.expected) << c.change;
  }
}

}  // namespace
}  // namespace hostdb::testing
