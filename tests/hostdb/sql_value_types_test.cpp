// Each value of the host's SQL has one type, decided by what it is, and the conversions happen
// where two types meet: a number handed to a text function is its own canonical text, a number
// that meets a text or a "?" compares as a number on both sides, the scalar MAX and MIN of a
// number and a text compare numbers, numbers that SQL computes keep every digit in comparisons
// and arithmetic, and a join finds the rows that the same comparison finds in WHERE, whatever
// plan SQLite picks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/SqlFunctions.h"
#include "db/SqlTranslator.h"
#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// A statement, the values bound to its "?" (as texts), and the text it answers.
struct BoundCase {
  const char* sql;
  std::vector<const char*> texts;
  const char* expected;
};

class SqlValueTypesTest : public DemoFile {
 protected:
  std::string answer(const BoundCase& c) {
    std::vector<Value> parameters;
    for (const char* t : c.texts) parameters.push_back(Value::text(t));
    return text(c.sql, parameters);
  }
};

TEST_F(SqlValueTypesTest, TextFunctionsSeeTheNumbersOwnText) {
  ASSERT_EQ(text(R"(CREATE TABLE "N" ("A" numeric))"), "");
  ASSERT_EQ(text(R"(INSERT INTO "N" ("A") VALUES (1e20))"), "");
  ASSERT_EQ(text(R"(INSERT INTO "N" ("A") VALUES (0.00001))"), "");
  const SqlCase cases[] = {
      {R"(SELECT "A", LENGTH("A"), UPPER("A"), SUBSTRING("A", 1, 4), TRIM("A") FROM "N" ORDER BY "A" DESC)",
       "100000000000000000000,21,100000000000000000000,1000,100000000000000000000\r0.00001,7,0.00001,0.00,0.00001"},
      {R"(SELECT LOWER("A"), REPLACE("A", '0', 'o'), LTRIM("A", '0') FROM "N" ORDER BY "A")", "0.00001,o.oooo1,.00001\r"
                                                                                           "100000000000000000000,1oooooooooooooooooooo,100000000000000000000"},
      // Computed numbers and numbers handed on by COALESCE and CASE, as texts.
      {R"(SELECT LENGTH("A" * 1), UPPER(COALESCE("A", 0)), LENGTH(CASE WHEN "A" > 1 THEN "A" END) FROM "N" ORDER BY "A" DESC)",
       "21,100000000000000000000,21\r7,0.00001,"},
      {R"(SELECT "A" FROM "N" WHERE COALESCE("A", 0) LIKE '1000%')", "100000000000000000000"},
      {R"(SELECT "A" FROM "N" WHERE "A" * 1 LIKE '%.00001')", "0.00001"},
      // What already answered so keeps its answer.
      {R"(SELECT STRVAL("A"), CAST("A" AS VARCHAR), LEFT("A", 3) FROM "N" ORDER BY "A" DESC)",
       "100000000000000000000,100000000000000000000,100\r0.00001,0.00001,0.0"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// Credit holds 1500, 250.5, 0 and 75; each "?" is bound as a text.
TEST_F(SqlValueTypesTest, ANumberHandedOnMeetsATextAsANumber) {
  const BoundCase cases[] = {
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ?)", {"75"}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE COALESCE("Credit", 0) = ?)", {"75"}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE COALESCE("Credit", 0) = ?)", {"75.0"}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE ? = COALESCE("Credit", 0))", {"75"}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE COALESCE("Credit", 0) > ? ORDER BY "Name")", {"100"}, "Ann Archer\rBob Baker"},
      {R"(SELECT "Name" FROM "Contacts" WHERE ? IN ("Credit", 1))", {"75"}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE ? NOT IN ("Credit", 1) ORDER BY "Name")", {"75"}, "Ann Archer\rBob Baker\rCleo O'Brien"},
      {R"(SELECT "Name" FROM "Contacts" WHERE CASE WHEN "Name" <> 'x' THEN "Credit" END = '75')", {}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE NULLIF("Credit", ?) IS NULL)", {"75"}, "dana dale"},
      {R"(SELECT "Name", NULLIF("Credit", ?) FROM "Contacts" WHERE "Name" LIKE 'd%')", {"75"}, "dana dale,"},
      {R"(SELECT "City" FROM "Contacts" GROUP BY "City" HAVING COALESCE(MIN("Credit"), 0) = '75')", {}, "Boston"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" + 0 = ?)", {"75"}, "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE ? BETWEEN "Credit" - 1 AND "Credit" + 1)", {"75"}, "dana dale"},
      // The scalar MAX and MIN of a number and a text compare the numbers.
      {R"(SELECT MAX("Credit", ?), MIN("Credit", ?) FROM "Contacts" WHERE "Name" = 'Ann Archer')", {"100", "100"}, "1500,100"},
      {R"(SELECT MAX("Credit", '100'), MIN('100', "Credit") FROM "Contacts" WHERE "Name" = 'dana dale')", {}, "100,75"},
      // A text with blanks around its number writes that number here too, as it does where it
      // is compared with a number or multiplied.
      {R"(SELECT MAX("Credit", ?), MIN(' 100 ', "Credit") FROM "Contacts" WHERE "Name" = 'dana dale')", {" 100"}, "100,75"},
      {R"(SELECT "Name" FROM "Contacts" WHERE MAX("Credit", ?) = "Credit" * ? ORDER BY "Name")", {" 75 ", " 1"},
       "Ann Archer\rBob Baker\rdana dale"},
  };
  for (const BoundCase& c : cases) EXPECT_EQ(answer(c), c.expected) << c.sql;
}

TEST_F(SqlValueTypesTest, CompoundQueriesKeepTheirColumnsNames) {
  EXPECT_EQ(text(R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Amount" FROM "Invoices" ORDER BY "Contacts"."Credit")"),
            "0\r75\r99.9\r250.5\r480.75\r1200\r1500");
  EXPECT_EQ(text(R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Amount" FROM "Invoices" ORDER BY "Credit" DESC FETCH FIRST 2 ROWS ONLY)"),
            "1500\r1200");
}

// An operator's value is of the type its own operands give it: a product is a number though a
// text stands in it, and a sum of numbers met by a text compares as numbers.
TEST_F(SqlValueTypesTest, AnOperatorsTypeComesFromItsOwnOperands) {
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '10' * 1 + 5 = '15.0')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 5 + '10' * 1 = '15.0')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '2' ^ 2 - 1 = '3.0')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" + '10' % 3 = '76.0')", "1"},
      {R"(SELECT 'a' + 'b' + 1 * 2, "Issued" + 2 * 3 FROM "Invoices" WHERE "Number" = 'INV-1001')", "ab2,2024-01-16"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
  // A sum of many terms is walked, not recursed: past the calls SQLite parses nested it is an
  // error.
  std::string sum = "1";
  for (int k = 1; k < 30; ++k) sum += " + 1";
  EXPECT_EQ(text("SELECT " + sum + " FROM \"Contacts\" WHERE \"Name\" = 'dana dale'"), "30");
  for (int k = 30; k < 200000; ++k) sum += " + 1";
  EXPECT_TRUE(text("SELECT " + sum + " FROM \"Contacts\"").starts_with("ERROR")) << "200,000 terms";
}

// A value met more than once (the left side of BETWEEN compared by number order, with each
// bound) is written once, however deep such values nest; a value written again for each of the
// forms it is met in (a simple CASE's operand with a COLLATE, in each WHEN's comparison) grows
// with each such value round it, and a chain of comparisons is as deep as it is long: past what
// can be written, the statement is refused at once with a message that says so, never left to
// run.
TEST_F(SqlValueTypesTest, AStatementPastWhatCanBeWrittenIsRefusedAtOnce) {
  auto nested = [](int depth) {
    std::string condition = "\"City\"";
    for (int k = 0; k < depth; ++k) condition = "(" + condition + " BETWEEN 1 AND \"Credit\" + 0)";
    return "SELECT COUNT(*) FROM \"Contacts\" WHERE " + condition;
  };
  EXPECT_EQ(text(nested(2)), "0");
  EXPECT_EQ(text(nested(60)), "0");
  EXPECT_TRUE(text(nested(200)).starts_with("ERROR ")) << "200 levels: past what SQLite parses";
  std::string collated = "\"City\"";
  for (int k = 0; k < 16; ++k) collated = "CASE " + collated + " COLLATE NOCASE WHEN 'a' THEN 'a' WHEN 'b' THEN 'b' WHEN 'c' THEN 'c' ELSE 'x' END";
  EXPECT_EQ(text("SELECT " + collated + " FROM \"Contacts\""), "ERROR 8310: The statement is too complex to translate.");
  // COUNT(*) left of ALL is compared in its own query, which reads the values' query twice:
  // nested deep, that is refused as it grows (ten levels, which SQLite's parser refuses, are
  // still written).
  auto aggregates = [](int depth) {
    std::string query = "SELECT 1 FROM \"Invoices\"";
    for (int k = 0; k < depth; ++k) query = "SELECT \"City\" FROM \"Contacts\" GROUP BY \"City\" HAVING COUNT(*) = ALL (" + query + ")";
    return "SELECT COUNT(*) FROM (" + query + ")";
  };
  EXPECT_EQ(text(aggregates(2)), "0");
  EXPECT_TRUE(text(aggregates(10)).starts_with("ERROR ")) << "10 levels";
  EXPECT_EQ(text(aggregates(40)), "ERROR 8310: The statement is too complex to translate.");
  std::string chain = "\"Credit\"";
  for (int k = 0; k < 3000; ++k) chain += " BETWEEN 0 AND 1";
  EXPECT_EQ(text("SELECT COUNT(*) FROM \"Contacts\" WHERE " + chain), "ERROR 8310: The statement is nested too deeply.");
}

// An aggregate left of ANY or ALL is compared with its values' least or greatest, which its
// values' query gives once where the aggregate reads a column (MAX of a field), twice where it
// reads none (COUNT(*)): nested in the values of the level round it, each level adds the same
// text to the translation (with COUNT(*), twice the level's below and the same), and ten levels
// are answered or refused at once. Each level keeps the groups whose greatest Credit (1500, 250.5, 0) is above all the
// values below: the first keeps 1500 alone, the second none, the third all three, and so on;
// no group counts more rows than an invoice's Amount.
TEST_F(SqlValueTypesTest, AnAggregateLeftOfAllWritesItsValuesQueryOnce) {
  auto nested = [](int depth, const std::string& aggregate) {
    std::string query = R"(SELECT "Amount" FROM "Invoices")";
    for (int k = 0; k < depth; ++k) {
      query = R"(SELECT MAX("Credit") FROM "Contacts" GROUP BY "City" HAVING )" + aggregate + " > ALL (" + query + ")";
    }
    return "SELECT COUNT(*) FROM (" + query + ")";
  };
  auto translatedSize = [&](int depth, const std::string& aggregate) -> size_t {
    detail::Translation translation;
    const Status s = detail::translateStatement(file->model(), nested(depth, aggregate), translation);
    EXPECT_TRUE(s.ok()) << depth << " levels: " << s.message;
    return translation.sql.size();
  };
  const std::string greatest = R"(MAX("Credit"))";
  const std::pair<int, const char*> answers[] = {{1, "1"}, {2, "0"}, {3, "3"}, {5, "3"}};
  for (const auto& [depth, expected] : answers) EXPECT_EQ(text(nested(depth, greatest)), expected) << depth << " levels";
  const std::pair<int, const char*> counted[] = {{1, "0"}, {2, "3"}, {3, "0"}};
  for (const auto& [depth, expected] : counted) EXPECT_EQ(text(nested(depth, "COUNT(*)")), expected) << depth << " levels of COUNT(*)";
  for (const std::string& aggregate : {greatest, std::string("COUNT(*)")}) {
    const std::string answer = text(nested(10, aggregate));
    EXPECT_TRUE(answer == "0" || answer == "ERROR 8309: Parser stack overflow.") << aggregate << ": " << answer;
  }
  const size_t one = translatedSize(1, greatest);
  const size_t step = translatedSize(2, greatest) - one;
  EXPECT_EQ(translatedSize(10, greatest), one + 9 * step);
  EXPECT_LE(translatedSize(10, "COUNT(*)"), translatedSize(1, "COUNT(*)") << 10);
}

// A comparison takes the whole values either side of it as SQLite's grammar binds them: what
// IS NOT NULL answers is compared again, and the left side of ANY and ALL is the whole
// comparison before it. Credit holds 1500, 250.5, 0 and 75.
TEST_F(SqlValueTypesTest, AComparisonMeetsTheWholeValuesBesideIt) {
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IS NOT NULL = 1)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" IS NOT NULL = 1)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IS NULL = 0)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" IS NOT NULL) = 1)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 = ANY (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" < 100) = ANY (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" BETWEEN 0 AND 100 = ANY (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" NOT BETWEEN 0 AND 100 = ALL (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 = ALL (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 <> ALL (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" = 'x' OR "Credit" < 100 = ANY (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" > 0 AND "Credit" < 100 = ANY (SELECT 1 FROM "Contacts"))", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" = ANY (SELECT "Amount" - 1125 FROM "Invoices"))", "1"},
      // IN ends at its list: the truth value of IN meets the subquery's values.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (0, 75) > ALL (SELECT 0 FROM "Invoices"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (0, 75) > ALL (SELECT 1 FROM "Invoices"))", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" NOT IN (0, 75) = ALL (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" LIKE 'A%' = ANY (SELECT 1 FROM "Contacts"))", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT "Credit" < 100 = ANY (SELECT 1 FROM "Contacts"))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" > 0 < ALL (SELECT 1 FROM "Contacts"))", "1"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// IS and IS NOT meet two values as "=" does, and find NULL equal to NULL. Credit holds 1500,
// 250.5, 0 and 75.
TEST_F(SqlValueTypesTest, IsMeetsTwoValuesAsEqualsDoes) {
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" + 0 = '75.0')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" + 0 IS '75.0')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" + 0 IS NOT '75.0')", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IS '75.0')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '0075' IS "Credit")", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 IS '1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NULLIF("Credit", 75) + 0 IS NULLIF("Credit", 75) * 1)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NULLIF("Credit", 75) IS NULL)", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NULLIF("Credit", 75) + 0 IS NOT NULL)", "3"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A truth value is the number 1 or 0 wherever it meets another value, on either side of a
// comparison, in an IN list and as a bound of BETWEEN: met by a text that writes a number, it
// finds what the number finds. Credit holds 1500, 250.5, 0 and 75, every City is set.
TEST_F(SqlValueTypesTest, ATruthValueMeetsATextAsTheNumberItIs) {
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IS NOT NULL = '1')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" IS NULL = '0')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" IS NULL = '1')", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" IS NOT NULL) = '1')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' = ("Credit" IS NOT NULL))", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" = 75) = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" = 75 = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 = '1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' = "Credit" < 100)", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 > '0')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" BETWEEN 1 AND 100 = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" NOT BETWEEN 1 AND 100 = '1')", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" LIKE 'd%' = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (75, 0) = '1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" NOT IN (75, 0) = '1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE EXISTS (SELECT 1 FROM "Invoices") = '1')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' = EXISTS (SELECT 1 FROM "Invoices"))", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE (NOT "Credit" = 75) = '1')", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" > 0 AND "Credit" < 100) = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" = 0 OR "Credit" = 75) = '1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" = ANY (SELECT "Amount" - 1125 FROM "Invoices") = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (75, 0) < '1')", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" LIKE 'd!%' ESCAPE '!' = '0')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" = 75 = 1 = '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT EXISTS (SELECT 1 FROM "Invoices") = '0')", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" BETWEEN 0 AND 100 < '1')", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' = "Credit" < 100 = '1')", "2"},
      {R"(SELECT "Credit" IS NULL = '0', '1' = ("Credit" > 100) FROM "Contacts" WHERE "Name" = 'dana dale')", "1,0"},
      // In an IN list and as a bound of BETWEEN.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '1' IN ("Credit" < 100, 5))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < 100 IN ('1', 'x'))", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE '0' BETWEEN ("Credit" < 100) AND 1)", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IS NULL BETWEEN '0' AND '0')", "4"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// IN over a query answers as = ANY over it does, and both as the query alone says: in a
// compound of a number field and a text, 75 and '75' are two values.
TEST_F(SqlValueTypesTest, InOverACompoundAnswersAsAnyAndAsTheCompoundAlone) {
  constexpr const char* kAll = "Ann Archer\rBob Baker\rCleo O'Brien\rdana dale";
  const std::string except = R"((SELECT "Credit" FROM "Contacts" EXCEPT SELECT '75' FROM "Invoices")";
  const std::string intersect = R"((SELECT "Credit" FROM "Contacts" INTERSECT SELECT '75' FROM "Invoices")";
  const std::pair<std::string, std::string> cases[] = {
      {R"(SELECT "Credit" FROM "Contacts" EXCEPT SELECT '75' FROM "Invoices" ORDER BY 1)", "0\r75\r250.5\r1500"},
      {R"(SELECT "Credit" FROM "Contacts" INTERSECT SELECT '75' FROM "Invoices")", ""},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" IN )" + except + R"() ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" IN )" + except + R"( ORDER BY 1) ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ANY )" + except + R"() ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ANY )" + except + R"( ORDER BY 1) ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" IN )" + intersect + R"())", ""},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ANY )" + intersect + R"())", ""},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" NOT IN )" + except + R"())", ""},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" NOT IN )" + intersect + R"() ORDER BY "Name")", kAll},
      {R"(SELECT "Name" FROM "Contacts" WHERE EXISTS (SELECT 1 FROM "Contacts" WHERE "Credit" IN )" + intersect + R"()))", ""},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" IN (SELECT "Amount" FROM "Invoices" UNION SELECT '75' FROM "Invoices"))", "1"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(text(sql), expected) << sql;
}

// The arms of CASE, COALESCE, IFNULL, NULLIF and the scalar MAX and MIN are of one common type,
// a number where one arm is a number, and each arm meets it so: a CASE answers as the
// COALESCE it spells, as a value, compared, and where values are told apart.
TEST_F(SqlValueTypesTest, ArmsOfMixedTypesFollowOneRuleOnEveryRoad) {
  ASSERT_EQ(text(R"(INSERT INTO "Contacts" ("Name", "City", "Credit") VALUES ('eve', '075', 1))"), "");
  const std::pair<const char*, const char*> spellings[] = {
      {R"(COALESCE("City", "Credit"))", R"(CASE WHEN "City" IS NOT NULL THEN "City" ELSE "Credit" END)"},
      {R"(IFNULL("City", "Credit"))", R"(CASE WHEN "City" IS NULL THEN "Credit" ELSE "City" END)"},
      {R"(NULLIF("City", "Credit"))", R"(CASE WHEN "City" = "Credit" THEN NULL ELSE "City" END)"},
      {R"(MAX("City", "Credit"))", R"(CASE WHEN "City" >= "Credit" THEN "City" ELSE "Credit" END)"},
  };
  const std::pair<std::string, const char*> roads[] = {
      {R"(SELECT {} + 1 FROM "Contacts" WHERE "Name" = 'eve')", "76"},
      {R"(SELECT "Name" FROM "Contacts" WHERE {} = '75')", "eve"},
      {R"(SELECT "Name" FROM "Contacts" WHERE {} IN ('75', 'x'))", "eve"},
      {R"(SELECT COUNT(*) FROM (SELECT DISTINCT {} AS x FROM "Contacts" WHERE "Name" = 'eve' UNION ALL SELECT 75 FROM "Invoices") d)", "4"},
      {R"(SELECT COUNT(*) FROM (SELECT {} FROM "Contacts" WHERE "Name" = 'eve' UNION SELECT 75 FROM "Invoices") d)", "1"},
  };
  for (const auto& [function, spelt] : spellings) {
    for (const auto& [road, expected] : roads) {
      for (const char* value : {function, spelt}) {
        std::string sql = road;
        sql.replace(sql.find("{}"), 2, value);
        EXPECT_EQ(text(sql), expected) << sql;
      }
    }
  }
  // 75 where the record is eve's, '75' elsewhere: one value wherever values are told apart.
  const std::string mixed = R"(CASE WHEN "Name" = 'eve' THEN 75 ELSE '75' END)";
  const std::string coalesced = R"(COALESCE(CASE WHEN "Name" = 'eve' THEN 75 END, '75'))";
  for (const std::string& value : {mixed, coalesced}) {
    EXPECT_EQ(text("SELECT DISTINCT " + value + R"( FROM "Contacts")"), "75") << value;
    EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" GROUP BY )" + value), "5") << value;
    EXPECT_EQ(text("SELECT COUNT(DISTINCT " + value + R"() FROM "Contacts")"), "1") << value;
    EXPECT_EQ(text("SELECT " + value + R"( FROM "Contacts" UNION SELECT 75 FROM "Invoices")"), "75") << value;
    EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + value + " = 75"), "5") << value;
  }
}

// A number and a text are two values to UNION, INTERSECT, EXCEPT, DISTINCT and GROUP BY, a
// number of 29 digits and the text of its digits as 75 and '75' are; each keeps what it is.
TEST_F(SqlValueTypesTest, ANumberAndTheTextOfItsDigitsAreTwoValuesAtEveryLength) {
  const std::string longNumber = "12345678901234567890123456789";
  ASSERT_EQ(text(R"(CREATE TABLE "U" ("n" numeric, "t" varchar))"), "");
  ASSERT_EQ(text(R"(INSERT INTO "U" ("n", "t") VALUES (75, '75'))"), "");
  ASSERT_EQ(text(R"(INSERT INTO "U" ("n", "t") VALUES ()" + longNumber + ", '" + longNumber + "')"), "");
  const std::string both = "75\r75\r" + longNumber + "\r" + longNumber;
  const std::string each = "75\r" + longNumber;
  const std::pair<std::string, std::string> cases[] = {
      {R"(SELECT "n" FROM "U" UNION SELECT "t" FROM "U" ORDER BY 1)", both},
      {R"(SELECT "t" FROM "U" UNION SELECT "n" FROM "U" ORDER BY 1)", both},
      {R"(SELECT "n" * 1 FROM "U" UNION SELECT "t" FROM "U" ORDER BY 1)", both},
      {R"(SELECT "n" FROM "U" INTERSECT SELECT "t" FROM "U")", ""},
      {R"(SELECT "n" FROM "U" EXCEPT SELECT "t" FROM "U" ORDER BY 1)", each},
      {R"(SELECT "n" FROM "U" UNION SELECT "n" * 1 FROM "U" UNION SELECT "t" FROM "U" ORDER BY 1)", both},
      {R"(SELECT COUNT(*) FROM (SELECT DISTINCT x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d) e)", "4"},
      {R"(SELECT COUNT(*) FROM (SELECT x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d GROUP BY x) e)", "4"},
      // The column is of numbers: both are found by the number, and both add as numbers.
      {R"(SELECT x + 1 FROM (SELECT "n" AS x FROM "U" UNION SELECT "t" FROM "U") d WHERE x = '0)" + longNumber + R"(')",
       "12345678901234567890123456790\r12345678901234567890123456790"},
      {R"(SELECT LENGTH(x), UPPER(x) FROM (SELECT "n" AS x FROM "U" UNION SELECT 'a' FROM "U") d ORDER BY 1)",
       "1,A\r2,75\r29," + longNumber},
      {R"(SELECT SUM(x), COUNT(x) FROM (SELECT "n" AS x FROM "U" UNION SELECT 'a' FROM "U") d)", "12345678901234567890123456864,3"},
      {R"(SELECT COUNT(*) FROM (SELECT "n" AS x FROM "U" UNION SELECT 'a' FROM "U") d WHERE NULLIF(x, )" + longNumber + ") IS NULL",
       "1"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(text(sql), expected) << sql;
}

// 1500, 250.5 and 75 times a factor of 17 digits: numbers past a double's digits.
TEST_F(SqlValueTypesTest, ComputedNumbersOfEveryLengthCompareAndAddAsNumbers) {
  const SqlCase cases[] = {
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" * 1.0000000000000001 > 1000)", "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE 1000 < "Credit" * 1.0000000000000001)", "Ann Archer"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 0.30000000000000004 < 1)", "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE 1 > 0.30000000000000004)", "4"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" * 1.0000000000000001 BETWEEN 250 AND 251)", "Bob Baker"},
      {R"(SELECT x + 1 FROM (SELECT DISTINCT "Credit" * 1.0000000000000001 AS x FROM "Contacts" WHERE "Name" = 'Bob Baker'))",
       "251.5000000000000251"},
      {R"(SELECT x FROM (SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts") WHERE x > 1000)", "1500.00000000000015"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// Computed numbers sort by their values, the long ones among the short ones, whichever way the
// ORDER BY names them; what the query answers stays as it was.
TEST_F(SqlValueTypesTest, ComputedNumbersOfEveryLengthSortByValue) {
  constexpr const char* kAscending = "0\r75.0000000000000075\r250.5000000000000251\r1500.00000000000015";
  constexpr const char* kDescending = "1500.00000000000015\r250.5000000000000251\r75.0000000000000075\r0";
  const SqlCase cases[] = {
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" ORDER BY x)", kAscending},
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" ORDER BY 1)", kAscending},
      {R"(SELECT "Credit" * 1.0000000000000001 FROM "Contacts" ORDER BY "Credit" * 1.0000000000000001)", kAscending},
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" ORDER BY x DESC)", kDescending},
      {R"(SELECT "Credit" * 1.0000000000000001 FROM "Contacts" ORDER BY 1 DESC)", kDescending},
      {R"(SELECT x FROM (SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts") ORDER BY x)", kAscending},
      {R"(SELECT DISTINCT "Credit" * 1.0000000000000001 AS x FROM "Contacts" ORDER BY x)", kAscending},
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" GROUP BY "Credit" * 1.0000000000000001 ORDER BY x)", kAscending},
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" ORDER BY x OFFSET 1 ROWS FETCH FIRST 2 ROWS ONLY)",
       "75.0000000000000075\r250.5000000000000251"},
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" ORDER BY x FETCH FIRST 50 PERCENT ROWS WITH TIES)",
       "0\r75.0000000000000075"},
      {R"(SELECT "Name" FROM "Contacts" ORDER BY "Credit" * 1.0000000000000001 DESC FETCH FIRST 1 ROWS ONLY)", "Ann Archer"},
      {R"(SELECT "Credit" * 1.0000000000000001 AS x FROM "Contacts" UNION SELECT "Credit" + 1 FROM "Contacts" ORDER BY 1)",
       "0\r1\r75.0000000000000075\r76\r250.5000000000000251\r251.5\r1500.00000000000015\r1501"},
      {R"(SELECT "Credit" + 1 AS x FROM "Contacts" UNION ALL SELECT "Credit" * 1.0000000000000001 FROM "Contacts" ORDER BY x DESC)",
       "1501\r1500.00000000000015\r251.5\r250.5000000000000251\r76\r75.0000000000000075\r1\r0"},
      {R"(SELECT "Credit" FROM "Contacts" UNION SELECT "Credit" * 1.0000000000000001 FROM "Contacts" ORDER BY 1)",
       "0\r75\r75.0000000000000075\r250.5\r250.5000000000000251\r1500\r1500.00000000000015"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// WITH TIES finds the rows level with the last one kept in the same order, by value.
TEST_F(SqlValueTypesTest, ComputedNumbersOfEveryLengthFindTheirTiesByValue) {
  ASSERT_EQ(text(R"(CREATE TABLE "L" ("A" numeric))"), "");
  for (const char* a : {"9", "9", "10", "0"}) ASSERT_EQ(text(std::string(R"(INSERT INTO "L" ("A") VALUES ()") + a + ")"), "");
  const SqlCase cases[] = {
      {R"(SELECT "A" * 1.0000000000000001 AS x FROM "L" ORDER BY x OFFSET 1 ROWS FETCH FIRST 1 ROWS WITH TIES)",
       "9.0000000000000009\r9.0000000000000009"},
      {R"(SELECT DISTINCT "A" * 1.0000000000000001 AS x FROM "L" ORDER BY x DESC FETCH FIRST 1 ROWS WITH TIES)", "10.000000000000001"},
      {R"(SELECT "A" * 1.0000000000000001 AS x FROM "L" ORDER BY x DESC FETCH FIRST 2 ROWS WITH TIES)",
       "10.000000000000001\r9.0000000000000009\r9.0000000000000009"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A number field V beside a text field W that writes the same numbers otherwise, in a file on
// disk, so that the same statements can run through SQLite directly under other plans.
class NumberMeetsTextPlansTest : public FileOnDiskTest {
 protected:
  NumberMeetsTextPlansTest() : FileOnDiskTest("Plans.db") {}

  void SetUp() override {
    FileOnDiskTest::SetUp();
    createFile("Plans");
    if (HasFatalFailure()) return;
    for (const char* sql : {R"(CREATE TABLE "M" ("V" numeric, "W" varchar))", R"(CREATE TABLE "P" ("W" varchar))",
                            R"(INSERT INTO "M" ("V", "W") VALUES (0.5, '0.50'))", R"(INSERT INTO "M" ("V", "W") VALUES (1000, '1000.0'))",
                            R"(INSERT INTO "P" ("W") VALUES ('0.50'))", R"(INSERT INTO "P" ("W") VALUES ('1000.0'))"}) {
      ASSERT_EQ(textOf(*file_, sql), "") << sql;
    }
  }

  // The file read directly by SQLite with the host's functions, and the statement's translation
  // in `translated`; null, with the failure in `translated`, when either cannot be had.
  sqlite3* openTranslated(const std::string& sql, std::string* translated) {
    detail::Translation translation;
    if (Status s = detail::translateStatement(file_->model(), sql, translation); !s.ok()) {
      *translated = "ERROR " + s.message;
      return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || !detail::installSqlFunctions(db)) {
      sqlite3_close(db);
      *translated = "ERROR open";
      return nullptr;
    }
    *translated = translation.sql;
    return db;
  }

  // How SQLite plans the statement's translation, each step's detail on a line.
  std::string plan(const std::string& sql) {
    std::string translated;
    sqlite3* db = openTranslated(sql, &translated);
    if (!db) return translated;
    std::string out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + translated).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      out = std::string("ERROR ") + sqlite3_errmsg(db);
    } else {
      while (sqlite3_step(stmt) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
  }

  // The statement's answer through SQLite directly, with its automatic indexes and Bloom
  // filters on or off.
  std::string direct(const std::string& sql, bool optimized) {
    std::string translated;
    sqlite3* db = openTranslated(sql, &translated);
    if (!db) return translated;
    constexpr int kBloomFilter = 0x00080000;  // SQLite's SQLITE_BloomFilter
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, optimized ? 0 : kBloomFilter);
    sqlite3_exec(db, optimized ? "PRAGMA automatic_index = ON" : "PRAGMA automatic_index = OFF", nullptr, nullptr, nullptr);
    std::string out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, translated.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      out = std::string("ERROR ") + sqlite3_errmsg(db);
    } else {
      while (sqlite3_step(stmt) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
  }

};

// A number written into a text field is stored as its own canonical text, as SQLite reads
// the file.
TEST_F(NumberMeetsTextPlansTest, ANumberWrittenIntoATextFieldIsStoredAsItsText) {
  const SqlCase cases[] = {
      {R"(UPDATE "M" SET "W" = "V" * 100000000000000000000 WHERE "V" = 0.5)", "50000000000000000000"},
      {R"(UPDATE "M" SET "W" = 1e20 WHERE "V" = 0.5)", "100000000000000000000"},
      {R"(UPDATE "M" SET "W" = "V" / 100000 WHERE "V" = 0.5)", "0.000005"},
      {R"(UPDATE "M" SET "W" = '1e20' WHERE "V" = 0.5)", "1e20"},
  };
  for (const SqlCase& c : cases) {
    ASSERT_EQ(textOf(*file_, c.sql), "") << c.sql;
    EXPECT_EQ(direct(R"(SELECT "W" FROM "M" WHERE "V" = 0.5)", true), c.expected) << c.sql;
  }
  ASSERT_EQ(textOf(*file_, R"(INSERT INTO "P" ("W") VALUES (0.00001 * 1))"), "");
  EXPECT_EQ(direct(R"(SELECT COUNT(*) FROM "P" WHERE "W" = '0.00001')", true), "1");
}

// A number bound to "?" acts as the number written in its place: where a text is wanted it is
// the number's canonical text, not SQLite's form of the double that carries it ("1.0e+20"), and
// stored in a text field, as SQLite reads the file, it is that text.
TEST_F(NumberMeetsTextPlansTest, ANumberBoundToAParameterActsAsTheNumberWritten) {
  struct BoundNumber {
    const char* written;
    const char* canonical;
  };
  const BoundNumber numbers[] = {
      {"1e20", "100000000000000000000"},
      {"-1e20", "-100000000000000000000"},
      {"9.5e18", "9500000000000000000"},
      {"1e15", "1000000000000000"},
      {"0.00001", "0.00001"},
      {"-0.000012345", "-0.000012345"},
      {"1234.5", "1234.5"},
      {"75", "75"},
      {"12345678901234567890.5", "12345678901234567890.5"},
  };
  for (const BoundNumber& n : numbers) {
    const std::vector<Value> bound{*Value::numberFromText(n.written)};
    const std::string length = std::to_string(std::string_view(n.canonical).size());
    EXPECT_EQ(textOf(*file_, R"(SELECT LENGTH(?), UPPER(?), TRIM(?) FROM "P" WHERE "W" = '0.50')", {bound[0], bound[0], bound[0]}),
              length + "," + n.canonical + "," + n.canonical)
        << n.written;
    // As written, and as bound: the same answer.
    EXPECT_EQ(textOf(*file_, std::string(R"(SELECT LENGTH()") + n.written + R"(), UPPER()" + n.written + R"() FROM "P" WHERE "W" = '0.50')"),
              length + "," + n.canonical)
        << n.written;
    ASSERT_EQ(textOf(*file_, R"(UPDATE "M" SET "W" = ? WHERE "V" = 0.5)", bound), "") << n.written;
    EXPECT_EQ(direct(R"(SELECT "W" FROM "M" WHERE "V" = 0.5)", true), n.canonical) << n.written;
    EXPECT_EQ(textOf(*file_, R"(SELECT COUNT(*) FROM "M" WHERE "W" = ?)", bound), "1") << n.written;
    // It is still a number: it adds, and compares as one.
    EXPECT_EQ(textOf(*file_, R"(SELECT ? * 2 / 2 = ?, ? > -1e30, ? < 1e30 FROM "P" WHERE "W" = '0.50')", {bound[0], bound[0], bound[0], bound[0]}),
              "1,1,1")
        << n.written;
  }
}

TEST_F(NumberMeetsTextPlansTest, AJoinFindsWhatWhereFindsUnderEveryPlan) {
  const char* statements[] = {
      R"(SELECT COUNT(*) FROM "M" WHERE "V" = "W")",
      R"(SELECT COUNT(*) FROM "M" WHERE "W" = "V")",
      R"(SELECT COUNT(*) FROM "M" "X" JOIN "P" "Y" ON "X"."V" = "Y"."W")",
      R"(SELECT COUNT(*) FROM "P" "Y" JOIN "M" "X" ON "Y"."W" = "X"."V")",
      R"(SELECT COUNT(*) FROM "M" "X", "P" "Y" WHERE "X"."V" = "Y"."W")",
      R"(SELECT COUNT("Y"."W") FROM "M" "X" LEFT JOIN "P" "Y" ON "X"."V" = "Y"."W")",
      R"(SELECT COUNT("X"."V") FROM "P" "Y" LEFT JOIN "M" "X" ON "X"."V" = "Y"."W")",
      R"(SELECT COUNT(*) FROM "M" WHERE "V" IN (SELECT "W" FROM "P"))",
      R"(SELECT COUNT(*) FROM "P" WHERE "W" IN (SELECT "V" FROM "M"))",
      R"(SELECT COUNT(*) FROM "P" WHERE "W" = ANY (SELECT "V" FROM "M"))",
      // A computed number on either side.
      R"(SELECT COUNT(*) FROM "M" "X" JOIN "P" "Y" ON "X"."V" = "Y"."W" * 1)",
      R"(SELECT COUNT(*) FROM "P" "Y" JOIN "M" "X" ON "Y"."W" * 1 = "X"."V")",
      R"(SELECT COUNT(*) FROM "P" "Y" CROSS JOIN "M" "X" WHERE "X"."V" * 1 = "Y"."W")",
      R"(SELECT COUNT(*) FROM "M" "X" JOIN "P" "Y" ON "X"."V" + 0 = "Y"."W" * 1)",
  };
  for (const char* index : {"", R"(CREATE INDEX ON "M"."V")", R"(CREATE INDEX ON "P"."W")"}) {
    if (*index) {
      ASSERT_EQ(textOf(*file_, index), "") << index;
    }
    for (const char* sql : statements) {
      EXPECT_EQ(textOf(*file_, sql), "2") << sql << " " << index;
      EXPECT_EQ(direct(sql, true), "2") << sql << " " << index;
      EXPECT_EQ(direct(sql, false), "2") << sql << " " << index;
    }
  }
}

// A number field sorted as it is keeps its column's number order, which an index on it
// serves, whichever way ORDER BY names it; a number computed from it sorts by value.
// A long number read from a query where numbers meet texts, written into fields, is stored as
// each field keeps its values: its digits as text.
TEST_F(NumberMeetsTextPlansTest, ALongNumberKeptApartFromTextsIsStoredAsItsDigits) {
  const std::string longNumber = "12345678901234567890123456789";
  ASSERT_EQ(textOf(*file_, R"(CREATE TABLE "Kept" ("N" numeric, "T" varchar))"), "");
  ASSERT_EQ(textOf(*file_, R"(INSERT INTO "Kept" ("N", "T") SELECT x, x FROM (SELECT )" + longNumber +
                                R"( AS x FROM "M" UNION SELECT 'a' FROM "M") d WHERE x <> 'a')"),
            "");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(N) || ':' || N || ',' || typeof(T) || ':' || T FROM Kept", -1, &stmt, nullptr), SQLITE_OK);
  std::string stored;
  while (sqlite3_step(stmt) == SQLITE_ROW) stored += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(stored, "text:" + longNumber + ",text:" + longNumber);
}

TEST_F(NumberMeetsTextPlansTest, ANumberFieldSortsByItsIndex) {
  ASSERT_EQ(textOf(*file_, R"(CREATE INDEX ON "M"."V")"), "");
  ASSERT_EQ(textOf(*file_, R"(INSERT INTO "M" ("V", "W") VALUES (25, 'x'))"), "");
  const SqlCase cases[] = {
      {R"(SELECT "V" FROM "M" ORDER BY "V")", "0.5\r25\r1000"},
      {R"(SELECT "V" FROM "M" ORDER BY 1 DESC)", "1000\r25\r0.5"},
      {R"(SELECT "V" AS v FROM "M" ORDER BY v)", "0.5\r25\r1000"},
      {R"(SELECT "W" FROM "M" ORDER BY "M"."V")", "0.50\rx\r1000.0"},
  };
  for (const SqlCase& c : cases) {
    EXPECT_EQ(textOf(*file_, c.sql), c.expected) << c.sql;
    const std::string steps = plan(c.sql);
    EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << c.sql << "\n" << steps;
    EXPECT_NE(steps.find("INDEX"), std::string::npos) << c.sql << "\n" << steps;
  }
  EXPECT_EQ(textOf(*file_, R"(SELECT "V" * 1.0000000000000001 FROM "M" ORDER BY 1)"), "0.5000000000000001\r25.0000000000000025\r1000.0000000000001");
}

// A number field met by a text, a computed number, a constant in another form or a "?" stays
// as it is on its side, so that its index finds the rows, in a join's inner loop as in WHERE.
TEST_F(NumberMeetsTextPlansTest, ANumberFieldMetByAnyValueIsFoundByItsIndex) {
  ASSERT_EQ(textOf(*file_, R"(CREATE INDEX ON "M"."V")"), "");
  const SqlCase cases[] = {
      {R"(SELECT COUNT(*) FROM "P" "Y" JOIN "M" "X" ON "X"."V" = "Y"."W")", "2"},
      {R"(SELECT COUNT(*) FROM "P" "Y" JOIN "M" "X" ON "Y"."W" = "X"."V")", "2"},
      {R"(SELECT COUNT(*) FROM "P" "Y" JOIN "M" "X" ON "X"."V" = "Y"."W" * 1)", "2"},
      {R"(SELECT COUNT(*) FROM "M" "X" WHERE "V" = '1000.0')", "1"},
      {R"(SELECT COUNT(*) FROM "M" "X" WHERE "V" = 1000.00)", "1"},
      {R"(SELECT COUNT(*) FROM "M" "X" WHERE "V" > '1e2')", "1"},
      {R"(SELECT COUNT(*) FROM "M" "X" WHERE "V" IN ('0.50', 1e3))", "2"},
  };
  for (const SqlCase& c : cases) {
    EXPECT_EQ(textOf(*file_, c.sql), c.expected) << c.sql;
    // The index is searched for each value, not read through.
    const std::string steps = plan(c.sql);
    EXPECT_NE(steps.find("SEARCH X USING COVERING INDEX"), std::string::npos) << c.sql << "\n" << steps;
  }
}

}  // namespace
}  // namespace hostdb::testing
