// Wherever values are told apart (DISTINCT, COUNT(DISTINCT ...), GROUP BY, UNION, EXCEPT,
// INTERSECT), a number and a text are two values at every length, as 75 and '75' are: a number
// of 29 digits and the text of its digits too, on every road a value may take there (a query in
// FROM, a compound, a "?"). A CASE whose arms are numbers and texts is of one type, a number,
// as COALESCE of them is: each arm goes as the number it writes, so that there they are one
// value. The values still read, compare, sort and add as numbers and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

const std::string kLong = "12345678901234567890123456789";
const std::string kLongPlusOne = "12345678901234567890123456790";

class SqlValueIdentityTest : public FileOnDiskTest {
 protected:
  SqlValueIdentityTest() : FileOnDiskTest("Identity.sqlite") {}

  void SetUp() override {
    FileOnDiskTest::SetUp();
    createFile("Identity");
    if (HasFatalFailure()) return;
    // "k" picks the number (1) or the text (0) in each row.
    for (const std::string& sql :
         {std::string(R"(CREATE TABLE "U" ("n" numeric, "t" varchar, "k" numeric))"),
          std::string(R"(INSERT INTO "U" ("n", "t", "k") VALUES (75, '75', 1))"),
          std::string(R"(INSERT INTO "U" ("n", "t", "k") VALUES (75, '75', 0))"),
          R"(INSERT INTO "U" ("n", "t", "k") VALUES ()" + kLong + ", '" + kLong + "', 1)",
          R"(INSERT INTO "U" ("n", "t", "k") VALUES ()" + kLong + ", '" + kLong + "', 0)"}) {
      ASSERT_EQ(textOf(*file_, sql), "") << sql;
    }
  }

  std::string text(const std::string& sql, const std::vector<Value>& parameters = {}) {
    return textOf(*file_, sql, parameters);
  }
};

struct IdentityCase {
  std::string sql;
  std::string expected;
};

// The number where "k" is 1, the text of the same digits where it is 0: of number type, the
// number it writes in every row.
const std::string kMixed = R"(CASE WHEN "k" = 1 THEN "n" ELSE "t" END)";
const std::string kMixedLiterals = R"(CASE WHEN "k" = 1 THEN )" + kLong + " ELSE '" + kLong + "' END";

TEST_F(SqlValueIdentityTest, ANumberAndTheTextOfItsDigitsStayTwoValuesOnEveryRoad) {
  const std::string twoOfEach = "75\r75\r" + kLong + "\r" + kLong;
  const std::string oneOfEach = "75\r" + kLong;
  const IdentityCase cases[] = {
      // A CASE whose arms are numbers and texts is of number type: one value of each.
      {"SELECT DISTINCT " + kMixed + R"( FROM "U" ORDER BY 1)", oneOfEach},
      {"SELECT COUNT(DISTINCT " + kMixed + R"() FROM "U")", "2"},
      {"SELECT " + kMixed + R"(, COUNT(*) FROM "U" GROUP BY )" + kMixed + " ORDER BY 1", "75,2\r" + kLong + ",2"},
      {"SELECT COUNT(DISTINCT " + kMixedLiterals + R"() FROM "U")", "1"},
      {"SELECT COUNT(*) FROM (SELECT DISTINCT " + kMixedLiterals + R"( FROM "U") d)", "1"},
      // The CASE handed on by COALESCE, IFNULL, NULLIF or a nested CASE, as the CASE alone.
      {"SELECT COUNT(DISTINCT COALESCE(" + kMixed + R"(, 0)) FROM "U")", "2"},
      {"SELECT COUNT(DISTINCT IFNULL(" + kMixed + R"(, 0)) FROM "U")", "2"},
      {"SELECT COUNT(DISTINCT MAX(" + kMixed + R"(, 0)) FROM "U")", "2"},
      {"SELECT COUNT(DISTINCT COALESCE(\"t\", \"n\")) FROM \"U\"", "2"},
      // NULLIF meets its values as numbers, and answers them so.
      {"SELECT COUNT(DISTINCT NULLIF(" + kMixed + R"(, 'z')) FROM "U")", "2"},
      {"SELECT COUNT(DISTINCT CASE WHEN \"n\" > 0 THEN " + kMixed + R"( END) FROM "U")", "2"},
      // A query in FROM, one in another, and one joined by UNION ALL, which keeps every row.
      {"SELECT COUNT(*) FROM (SELECT DISTINCT x FROM (SELECT " + kMixed + R"( AS x FROM "U") d) e)", "2"},
      {"SELECT COUNT(*) FROM (SELECT x FROM (SELECT " + kMixed + R"( AS x FROM "U") d GROUP BY x) e)", "2"},
      {"SELECT COUNT(DISTINCT x) FROM (SELECT y AS x FROM (SELECT " + kMixed + R"( AS y FROM "U") d) e)", "2"},
      {"SELECT COUNT(DISTINCT x) FROM (SELECT " + kMixed + R"( AS x FROM "U" UNION ALL SELECT 'a' FROM "U") d)", "3"},
      {R"(SELECT COUNT(DISTINCT x) FROM (SELECT x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d) e)", "4"},
      // A compound whose column is such a CASE, or a query's column that mixes them.
      {"SELECT " + kMixed + R"( FROM "U" UNION SELECT 'a' FROM "U" ORDER BY 1)", oneOfEach + "\ra"},
      {"SELECT " + kMixed + R"( FROM "U" UNION SELECT "t" FROM "U" ORDER BY 1)", twoOfEach},
      {R"(SELECT x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d UNION SELECT 'a' FROM "U" ORDER BY 1)",
       twoOfEach + "\ra"},
      {"SELECT x FROM (SELECT " + kMixed + R"( AS x FROM "U") d INTERSECT SELECT "t" FROM "U" ORDER BY 1)", ""},
      {R"(SELECT x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d INTERSECT SELECT "t" FROM "U" ORDER BY 1)",
       oneOfEach},
      // Numbers and texts alike stay as they were.
      {"SELECT DISTINCT CASE WHEN \"k\" = 1 THEN \"n\" ELSE \"n\" * 1 END FROM \"U\" ORDER BY 1", "75\r" + kLong},
      {"SELECT DISTINCT CASE WHEN \"k\" = 1 THEN \"t\" ELSE UPPER(\"t\") END FROM \"U\" ORDER BY 1", kLong + "\r75"},
  };
  for (const IdentityCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// A "?" bound to a long number is a number beside the texts it meets.
TEST_F(SqlValueIdentityTest, ALongNumberBoundToAParameterStaysApartFromItsText) {
  const std::vector<Value> bound{*Value::numberFromText(kLong)};
  const IdentityCase cases[] = {
      {R"(SELECT COUNT(DISTINCT CASE WHEN "k" = 1 THEN ? ELSE "t" END) FROM "U")", "2"},
      {R"(SELECT DISTINCT CASE WHEN "k" = 1 THEN ? ELSE "t" END FROM "U" WHERE "n" > 100)", kLong},
      {R"(SELECT COUNT(*) FROM (SELECT ? AS x FROM "U" UNION SELECT "t" FROM "U") d)", "3"},
      {R"(SELECT COUNT(*) FROM (SELECT DISTINCT x FROM (SELECT ? AS x FROM "U" UNION ALL SELECT "t" FROM "U") d) e)", "3"},
  };
  for (const IdentityCase& c : cases) EXPECT_EQ(text(c.sql, bound), c.expected) << c.sql;
}

// Kept apart, the values still compare by the one comparison rule (IN finds a number by the text
// of its digits), and read, sort and add as they did.
TEST_F(SqlValueIdentityTest, ValuesKeptApartStillCompareSortAndAddAsBefore) {
  const IdentityCase cases[] = {
      {"SELECT COUNT(*) FROM \"U\" WHERE '" + kLong + "' IN (SELECT " + kMixed + R"( FROM "U"))", "4"},
      {"SELECT COUNT(*) FROM \"U\" WHERE " + kLong + " IN (SELECT DISTINCT " + kMixed + R"( FROM "U"))", "4"},
      {R"(SELECT COUNT(*) FROM "U" WHERE "n" IN (SELECT x FROM (SELECT )" + kMixed + R"( AS x FROM "U") d))", "4"},
      {"SELECT COUNT(*) FROM \"U\" WHERE " + kMixed + " = '0" + kLong + "'", "2"},
      {"SELECT COUNT(*) FROM \"U\" WHERE " + kMixed + " = " + kLong, "2"},
      {"SELECT COUNT(*) FROM \"U\" WHERE " + kMixed + " > 100", "2"},
      {"SELECT COUNT(*) FROM \"U\" WHERE NULLIF(" + kMixed + ", " + kLong + ") IS NULL", "2"},
      // "+" adds a number and joins a text.
      {"SELECT DISTINCT " + kMixed + " + 1, LENGTH(" + kMixed + R"() FROM "U" WHERE "n" > 100 ORDER BY 1)", kLongPlusOne + ",29"},
      {"SELECT x + 1 FROM (SELECT DISTINCT " + kMixed + R"( AS x FROM "U") d WHERE x > 100)", kLongPlusOne},
      {R"(SELECT x + 1 FROM (SELECT DISTINCT x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d) e WHERE x > 100)",
       kLongPlusOne + "\r" + kLongPlusOne},
      {"SELECT DISTINCT " + kMixed + R"( FROM "U" ORDER BY 1 DESC)", kLong + "\r75"},
      {"SELECT SUM(x) FROM (SELECT DISTINCT " + kMixed + R"( AS x FROM "U" WHERE "k" = 1) d)", "12345678901234567890123456864"},
  };
  for (const IdentityCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// INSERT ... SELECT DISTINCT writes each row its query answers: a number and the text of its
// digits are two rows there too, though a text field stores both alike.
TEST_F(SqlValueIdentityTest, InsertOfDistinctRowsWritesEachRowTheQueryAnswers) {
  ASSERT_EQ(text(R"(CREATE TABLE "Kept" ("T" varchar, "N" numeric))"), "");
  ASSERT_EQ(text(R"(INSERT INTO "Kept" ("T", "N") SELECT DISTINCT x, x FROM (SELECT "n" AS x FROM "U" UNION ALL SELECT "t" FROM "U") d)"),
            "");
  EXPECT_EQ(storedRows(path_, "SELECT typeof(T) || ':' || T, typeof(N) || ':' || N FROM Kept ORDER BY length(T)"),
            "text:75,text:75|text:75,text:75|text:" + kLong + ",text:" + kLong + "|text:" + kLong + ",text:" + kLong);
  ASSERT_EQ(text(R"(DELETE FROM "Kept")"), "");
  ASSERT_EQ(text(R"(INSERT INTO "Kept" ("T") SELECT DISTINCT "t" FROM "U")"), "");
  EXPECT_EQ(storedRows(path_, "SELECT T FROM Kept ORDER BY length(T)"), "75|" + kLong);
}

}  // namespace
}  // namespace hostdb::testing
