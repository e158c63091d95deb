// Numbers keep every digit on every road of the host's database: stored in number fields by
// literals and by "?", read back as text and as typed rows, compared, found, sorted, summed and
// multiplied in SQL and in calculations, and kept by a file written, closed and opened again.
// The host's number fields hold up to 400 significant digits and print without an exponent.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "db/Decimal.h"
#include "db/SqlFunctions.h"
#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// A number as written, and as the host prints it.
struct NumberCase {
  const char* written;
  const char* printed;
};

constexpr NumberCase kNumbers[] = {
    {"10047366521384092155398427106498721362163", "10047366521384092155398427106498721362163"},  // 41 digits
    {"-10047366521384092155398427106498721362163", "-10047366521384092155398427106498721362163"},
    {"12345678901234567891", "12345678901234567891"},                      // past 64 bits
    {"9223372036854775807", "9223372036854775807"},                        // the last of 64 bits
    {"1234567890.123456789", "1234567890.123456789"},                      // past a double
    {"0.12345678901234567891", "0.12345678901234567891"},                  // 20 places
    {"-98765432109876.54321012345", "-98765432109876.54321012345"},
    {"0", "0"},
    {"1e3", "1000"},
    {".5", "0.5"},
    {"0.1", "0.1"},    // not exact in binary
    {"0.25", "0.25"},  // exact in binary
    {"-12.50", "-12.5"},
    {"97000970009700097", "97000970009700097"},
};

class ExactNumbersTest : public DemoFile {
 protected:
  void SetUp() override {
    DemoFile::SetUp();
    ASSERT_TRUE(run(R"(CREATE TABLE "Keys" ("Key" varchar, "N" numeric))").ok());
  }

  Value number(const char* written) { return *Value::numberFromText(written); }

  // Records of keys and numbers, each number written as an SQL literal.
  void add(const std::vector<std::pair<std::string, std::string>>& records) {
    for (const auto& [key, written] : records) {
      ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES (')" + key + "', " + written + ")"), "") << key;
    }
  }

  // The number read back from its record by key, as text and as a typed value.
  void expectStored(const std::string& key, const char* printed) {
    EXPECT_EQ(text(R"(SELECT "N" FROM "Keys" WHERE "Key" = ')" + key + "'"), printed) << key;
    std::vector<Row> typed = rows(R"(SELECT "N" FROM "Keys" WHERE "Key" = ?)", {Value::text(key)});
    ASSERT_EQ(typed.size(), 1u) << key;
    EXPECT_EQ(typed[0][0].kind(), ValueKind::number) << key;
    EXPECT_EQ(typed[0][0].textPart(), printed) << key;
  }
};

TEST_F(ExactNumbersTest, EveryDigitIsStoredAndReadBackByLiteralAndByParameter) {
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.written);
    std::string literalKey = std::string("L") + c.written;
    std::string boundKey = std::string("B") + c.written;
    ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES (')" + literalKey + "', " + c.written + ")"), "");
    ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES (?, ?))", {Value::text(boundKey), number(c.written)}), "");
    expectStored(literalKey, c.printed);
    expectStored(boundKey, c.printed);
  }
}

TEST_F(ExactNumbersTest, UpdatesKeepEveryDigit) {
  ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES ('k', 1))"), "");
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(text(std::string(R"(UPDATE "Keys" SET "N" = )") + c.written + R"( WHERE "Key" = 'k')"), "");
    expectStored("k", c.printed);
    ASSERT_EQ(text(R"(UPDATE "Keys" SET "N" = ? WHERE "Key" = 'k')", {number(c.written)}), "");
    expectStored("k", c.printed);
  }
}

// A number is stored within the host's numbers, whether written as a number, as a text or bound
// to "?" as a text: 10^-400 is the smallest kept (one place further is nearer to 0 and stored
// as 0), and 400 significant digits are kept (the 401st rounds half away from zero, also up to
// 10^400, which is past them and fails the statement).
TEST_F(ExactNumbersTest, ANumberIsStoredWithinTheHostsBounds) {
  const std::string outOfRange = "ERROR 8309: The number is out of the host's range.";
  const std::string ones(400, '1');
  const struct {
    std::string written;
    std::string stored;
  } cases[] = {
      {"1e-400", "0." + std::string(399, '0') + "1"},
      {"-1e-400", "-0." + std::string(399, '0') + "1"},
      {"1e-401", "0"},
      {"-0." + std::string(400, '0') + "9", "0"},
      {"0." + ones, "0." + ones},
      {"0." + ones + "4", "0." + ones},
      {"0." + std::string(399, '1') + "15", "0." + std::string(399, '1') + "2"},
      {"-0." + std::string(401, '9'), "-1"},
      {"0." + std::string(5001, '3'), "0." + std::string(400, '3')},
      {std::string(400, '9'), std::string(400, '9')},
      {std::string(400, '9') + ".4", std::string(400, '9')},
      {std::string(400, '9') + ".5", outOfRange},
      {"1e400", outOfRange},
  };
  ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES ('k', 1))"), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written.substr(0, 20) + "... (" + std::to_string(c.written.size()) + " characters)");
    for (const std::string& value : {c.written, "'" + c.written + "'", std::string("?")}) {
      const std::string update = R"(UPDATE "Keys" SET "N" = )" + value + R"( WHERE "Key" = 'k')";
      const std::vector<Value> bound = value == "?" ? std::vector<Value>{Value::text(c.written)} : std::vector<Value>{};
      const std::string answer = text(update, bound);
      if (c.stored == outOfRange) {
        EXPECT_EQ(answer, outOfRange) << value.size();
        continue;
      }
      ASSERT_EQ(answer, "") << value.size();
      expectStored("k", c.stored.c_str());
    }
  }
  // The smallest of the host's numbers is a canonical text, and the one a place further is not.
  EXPECT_TRUE(detail::isCanonicalNumber("0." + std::string(399, '0') + "1"));
  EXPECT_FALSE(detail::isCanonicalNumber("0." + std::string(400, '0') + "1"));
  EXPECT_TRUE(detail::isBelowHostNumbers("1e-401"));
  EXPECT_FALSE(detail::isBelowHostNumbers("1e-400"));
  // A number field's digits past the 400th significant one, where the number starts before the
  // point and after it.
  EXPECT_EQ(detail::fieldNumber("12." + ones).value_or("none"), "12." + ones.substr(2));
  EXPECT_EQ(detail::fieldNumber("-0.00" + std::string(399, '1') + "15").value_or("none"), "-0.00" + std::string(399, '1') + "2");
  EXPECT_EQ(detail::fieldNumber("0.5").value_or("none"), "0.5");
}

// Equality finds the number and not its neighbour, which a double cannot tell apart.
TEST_F(ExactNumbersTest, ComparisonsAndFindsSeeEveryDigit) {
  add({{"U1", "10047366521384092155398427106498721362163"},
       {"U2", "10047366521384092155398427106498721362164"},
       {"D1", "1234567890.123456789"},
       {"D2", "1234567890.1234567891"},
       {"S", "-5"},
       {"Z", "0"},
       {"H", ".5"},
       {"T", "1e3"}});
  const SqlCase cases[] = {
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 10047366521384092155398427106498721362163)", "U1"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 10047366521384092155398427106498721362164)", "U2"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 10047366521384092155398427106498721362165)", ""},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 1234567890.123456789)", "D1"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 1234567890.1234567890)", "D1"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" > 1234567890.123456789 ORDER BY "N")", "D2\rU1\rU2"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" < 0.5 ORDER BY "N")", "S\rZ"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 1000)", "T"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 1000.0)", "T"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = 0.50)", "H"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = -5)", "S"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" IN (0, 1e3, 10047366521384092155398427106498721362164) ORDER BY "Key")", "T\rU2\rZ"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" IN (SELECT "N" FROM "Keys" WHERE "Key" LIKE 'U%') ORDER BY "Key")", "U1\rU2"},
      {R"(SELECT "Key" FROM "Keys" WHERE "N" BETWEEN 1 AND 1234567890.123456789 ORDER BY "Key")", "D1\rT"},
      {R"(SELECT "Key" FROM "Keys" ORDER BY "N")", "S\rZ\rH\rT\rD1\rD2\rU1\rU2"},
      {R"(SELECT "Key" FROM "Keys" ORDER BY "N" DESC)", "U2\rU1\rD2\rD1\rT\rH\rZ\rS"},
      {R"(SELECT MIN("N"), MAX("N") FROM "Keys")", "-5,10047366521384092155398427106498721362164"},
      {R"(SELECT COUNT(DISTINCT "N") FROM "Keys")", "8"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;

  // The same finds with "?".
  EXPECT_EQ(text(R"(SELECT "Key" FROM "Keys" WHERE "N" = ?)", {number("10047366521384092155398427106498721362163")}), "U1");
  EXPECT_EQ(text(R"(SELECT "Key" FROM "Keys" WHERE "N" = ?)", {number("10047366521384092155398427106498721362165")}), "");
  EXPECT_EQ(text(R"(SELECT "Key" FROM "Keys" WHERE "N" = ?)", {number("1234567890.1234567891")}), "D2");
  EXPECT_EQ(text(R"(SELECT "Key" FROM "Keys" WHERE "N" >= ? ORDER BY "N")", {number("1e3")}), "T\rD1\rD2\rU1\rU2");
  EXPECT_EQ(text(R"(SELECT "Key" FROM "Keys" WHERE "N" = ?)", {Value::number(std::int64_t{-5})}), "S");
}

// A number field's value is one number wherever SQL takes it: compared with a text field on
// either side, handed to a function, made a CASE or COALESCE result, joined by UNION, and in the
// number functions, which work on every digit. Each case names the page of the host's SQL
// reference that it follows.
TEST_F(ExactNumbersTest, ANumberFieldIsOneNumberOnEveryRoad) {
  add({{"U", "10047366521384092155398427106498721362163"},
       {"V", "-10047366521384092155398427106498721362163"},
       {"D", "1234567890.123456789"},
       {"L", "123456789012345678"},
       {"Q", "152415787532388367501905199875019052100"},
       {"tiny", "1e-400"},
       {"T", "1000"},
       {"1e3", "1000"},
       {"0.5", ".5"}});
  const SqlCase cases[] = {
      // Relational operators: a number field and a text field compare the same either way round,
      // as numbers.
      {R"(SELECT "Key" FROM "Keys" WHERE "N" = "Key" ORDER BY "Key")", "0.5\r1e3"},
      {R"(SELECT "Key" FROM "Keys" WHERE "Key" = "N" ORDER BY "Key")", "0.5\r1e3"},
      {R"(SELECT "Key" FROM "Keys" WHERE "Key" <> "N" AND "Key" < 'E' ORDER BY "Key")", "D"},
      {R"(SELECT "Key" FROM "Keys" WHERE "Key" IN (SELECT "N" FROM "Keys") ORDER BY "Key")", "0.5\r1e3"},
      {R"(SELECT "Key" FROM "Keys" WHERE "Key" = ANY (SELECT "N" FROM "Keys") ORDER BY "Key")", "0.5\r1e3"},
      {R"(SELECT "Key" FROM "Keys" WHERE 10047366521384092155398427106498721362163 IN ("N", 0))", "U"},
      {R"(SELECT k FROM (SELECT "Key" AS k, "N" AS n FROM "Keys") WHERE n > 5 ORDER BY n, k)", "1e3\rT\rD\rL\rQ\rU"},
      // Conditional functions: NULLIF and CASE see the number, every digit of it.
      {R"(SELECT "Key" FROM "Keys" WHERE NULLIF("N", 1000) IS NULL ORDER BY "Key")", "1e3\rT"},
      {R"(SELECT "Key" FROM "Keys" WHERE NULLIF("N", -10047366521384092155398427106498721362163) IS NULL)", "V"},
      {R"(SELECT k FROM (SELECT "Key" AS k, "N" AS n FROM "Keys") WHERE NULLIF(n, 1000) IS NULL ORDER BY k)", "1e3\rT"},
      {R"(SELECT CASE WHEN "N" > 0 THEN "N" ELSE 0 END FROM "Keys" WHERE "Key" IN ('U', 'V') ORDER BY "Key")",
       "10047366521384092155398427106498721362163\r0"},
      // UNION operator: no row twice, a field's number and the same number computed being one.
      {R"(SELECT COUNT(*) FROM (SELECT "N" FROM "Keys" UNION SELECT "N" * 1 FROM "Keys" WHERE "Key" <> 'tiny'))", "8"},
      {R"(SELECT COUNT(*) FROM (SELECT "N" FROM "Keys" WHERE "Key" = 'U' UNION SELECT 10047366521384092155398427106498721362163 FROM "Keys"))", "1"},
      // Functions that return numbers: MAX and MIN of two numbers.
      {R"(SELECT MAX("N", 5), MIN("N", 5) FROM "Keys" WHERE "Key" IN ('U', 'V') ORDER BY "Key")",
       "10047366521384092155398427106498721362163,5\r5,-10047366521384092155398427106498721362163"},
      // Functions that return numbers: ABS, CEIL, FLOOR, INT, MOD, ROUND, SIGN and SQRT on every
      // digit.
      {R"(SELECT ABS("N"), FLOOR("N" + 0.5), CEIL("N" + 0.5), MOD("N", 7), SIGN(-"N") FROM "Keys" WHERE "Key" = 'L')",
       "123456789012345678,123456789012345678,123456789012345679,1,-1"},
      {R"(SELECT ABS("N"), MOD("N", 1000), INT("N" / 10), SIGN("N") FROM "Keys" WHERE "Key" = 'V')",
       "10047366521384092155398427106498721362163,-163,-1004736652138409215539842710649872136216,-1"},
      {R"(SELECT CEIL("N"), FLOOR("N"), ROUND("N", 3), ROUND("N", -3), MOD("N", 1) FROM "Keys" WHERE "Key" = 'D')",
       "1234567891,1234567890,1234567890.123,1234568000,0.123456789"},
      {R"(SELECT SQRT("N"), SQRT("N" * 100) FROM "Keys" WHERE "Key" = 'Q')", "12345678901234567890,123456789012345678900"},
      {R"(SELECT SIGN("N"), CEIL("N"), FLOOR("N"), ROUND("N", 16) FROM "Keys" WHERE "Key" = 'tiny')", "1,1,0,0"},
      // Functions that return numbers: NUMVAL keeps every digit of the text.
      {R"(SELECT NUMVAL('-10047366521384092155398427106498721362163.25') FROM "Keys" WHERE "Key" = 'U')",
       "-10047366521384092155398427106498721362163.25"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
  // Functions that return numbers: the host's largest number rounds to itself, and rounded
  // past it fails the statement.
  const std::string largest(400, '9');
  EXPECT_EQ(text("SELECT CEIL(" + largest + ") FROM \"Keys\" WHERE \"Key\" = 'U'"), largest);
  EXPECT_EQ(text("SELECT ROUND(" + largest + ", -1) FROM \"Keys\" WHERE \"Key\" = 'U'"),
            "ERROR 8309: The number is out of the host's range.");
}

// Sums and products in SQL are exact with any number of digits.
TEST_F(ExactNumbersTest, SqlArithmeticIsExact) {
  add({{"a", "10047366521384092155398427106498721362163"}, {"b", "1"}, {"c", "0.1"}, {"d", "0.2"}});
  const SqlCase cases[] = {
      {"SELECT 12345678901234567890 + 1 FROM \"Keys\" WHERE \"Key\" = 'b'", "12345678901234567891"},
      {"SELECT -12345678901234567890 - 1 FROM \"Keys\" WHERE \"Key\" = 'b'", "-12345678901234567891"},
      {"SELECT 9223372036854775807 + 1 FROM \"Keys\" WHERE \"Key\" = 'b'", "9223372036854775808"},
      {"SELECT 12345678901234567891 * 10 FROM \"Keys\" WHERE \"Key\" = 'b'", "123456789012345678910"},
      {"SELECT 1234567890.123456789 * 2 FROM \"Keys\" WHERE \"Key\" = 'b'", "2469135780.246913578"},
      {"SELECT 0.1 + 0.2 FROM \"Keys\" WHERE \"Key\" = 'b'", "0.3"},
      {R"(SELECT "N" + 1 FROM "Keys" WHERE "Key" = 'a')", "10047366521384092155398427106498721362164"},
      {R"(SELECT "N" * 3 FROM "Keys" WHERE "Key" = 'a')", "30142099564152276466195281319496164086489"},
      {R"(SELECT "N" - "N" FROM "Keys" WHERE "Key" = 'a')", "0"},
      {R"(SELECT "N" / 7 FROM "Keys" WHERE "Key" = 'a')", "1435338074483441736485489586642674480309"},
      {R"(SELECT "N" / 3 FROM "Keys" WHERE "Key" = 'b')", "0.3333333333333333"},
      {R"(SELECT -2 / "N" FROM "Keys" WHERE "Key" = 'd')", "-10"},
      {R"(SELECT "N" / 0 FROM "Keys" WHERE "Key" = 'b')", ""},
      {R"(SELECT SUM("N") FROM "Keys")", "10047366521384092155398427106498721362164.3"},
      {R"(SELECT SUM("N") FROM "Keys" WHERE "Key" IN ('c', 'd'))", "0.3"},
      {R"(SELECT MAX("N") + 1 FROM "Keys")", "10047366521384092155398427106498721362164"},
      {R"(SELECT "N" + 'x' FROM "Keys" WHERE "Key" = 'b')", "1x"},
      {R"(SELECT CAST("N" AS VARCHAR) FROM "Keys" WHERE "Key" = 'a')", "10047366521384092155398427106498721362163"},
      // A date moved by a number field stays a date however it is grouped.
      {R"(SELECT ("Born" + "Credit") + 1 FROM "Contacts" WHERE rowid = 4)", "2001-04-01"},
      {"SELECT CAST('10047366521384092155398427106498721362163' AS NUMERIC) + 0 FROM \"Keys\" WHERE \"Key\" = 'b'", "10047366521384092155398427106498721362163"},
      // Few digits but past 64 bits: a double carries it, and prints the decimal it stands for.
      {"SELECT 100000000000000000000000 * 1 FROM \"Keys\" WHERE \"Key\" = 'b'", "100000000000000000000000"},
      {"SELECT 1e23 + 0 FROM \"Keys\" WHERE \"Key\" = 'b'", "100000000000000000000000"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;

  EXPECT_EQ(text("SELECT ? + 1 FROM \"Keys\" WHERE \"Key\" = 'b'", {number("12345678901234567891")}), "12345678901234567892");
  EXPECT_EQ(text("SELECT ? * ? FROM \"Keys\" WHERE \"Key\" = 'b'", {number("1234567890.123456789"), number("1e3")}), "1234567890123.456789");
  EXPECT_EQ(text("SELECT ? FROM \"Keys\" WHERE \"Key\" = 'b'", {number("10047366521384092155398427106498721362163")}), "10047366521384092155398427106498721362163");
  EXPECT_EQ(text("SELECT ? * 1 FROM \"Keys\" WHERE \"Key\" = 'b'", {number("1e23")}), "100000000000000000000000");
  // Past a double's range: the digits travel as they are.
  EXPECT_EQ(text("SELECT ? FROM \"Keys\" WHERE \"Key\" = 'b'", {number("1e350")}), "1" + std::string(350, '0'));
  // A text bound beside a number still joins.
  EXPECT_EQ(text("SELECT ? + ? FROM \"Keys\" WHERE \"Key\" = 'b'", {Value::text("2"), number("12345678901234567891")}), "212345678901234567891");

  ASSERT_EQ(text(R"(UPDATE "Keys" SET "N" = "N" * 10 + 7 WHERE "Key" = 'a')"), "");
  EXPECT_EQ(text(R"(SELECT "N" FROM "Keys" WHERE "Key" = 'a')"), "100473665213840921553984271064987213621637");
}

// A calculation field of type number keeps its digits too.
TEST_F(ExactNumbersTest, CalculationFieldsKeepEveryDigit) {
  ASSERT_TRUE(file->addField("Keys", {"Twice", FieldType::number, false, FieldClass::calculated, R"("N" * 2)", 1}).ok());
  ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES ('a', 10047366521384092155398427106498721362163))"), "");
  EXPECT_EQ(text(R"(SELECT "Twice" FROM "Keys")"), "20094733042768184310796854212997442724326");
  EXPECT_EQ(text(R"(SELECT "Key" FROM "Keys" WHERE "Twice" = 20094733042768184310796854212997442724326)"), "a");
}

// The host's calculations compute with every digit and print without an exponent.
TEST_F(ExactNumbersTest, CalculationsAreExact) {
  ASSERT_EQ(text(R"(INSERT INTO "Keys" ("Key", "N") VALUES ('a', 10047366521384092155398427106498721362163))"), "");
  const SqlCase cases[] = {
      {"12345678901234567891", "12345678901234567891"},
      {"10047366521384092155398427106498721362163", "10047366521384092155398427106498721362163"},
      {"10047366521384092155398427106498721362163 + 1", "10047366521384092155398427106498721362164"},
      {"10047366521384092155398427106498721362163 * 10", "100473665213840921553984271064987213621630"},
      {"-1234567890.123456789 - 1", "-1234567891.123456789"},
      {"1000 + .5", "1000.5"},
      {"0.1 + 0.2", "0.3"},
      {"10047366521384092155398427106498721362163 = 10047366521384092155398427106498721362164", "0"},
      {"10047366521384092155398427106498721362163 < 10047366521384092155398427106498721362164", "1"},
      {"Code ( \"aaaa\" )", "97000970009700097"},
      {"0.25 / 4", "0.0625"},
      {"1 / 3", "0.3333333333333333"},
      {"-2 / 3", "-0.6666666666666667"},
      {"10047366521384092155398427106498721362163 / 7", "1435338074483441736485489586642674480309"},
      {"1 / 10000000000000000", "0.0000000000000001"},
      {"0.0000000000000003 / 2", "0.0000000000000002"},
      {"-1 / 30000000000000000000", "0"},
      {"1 / 0", "?"},
      {"1070437 ^ 7409219", "?"},  // past 10^400
      {"16 - 1070437 ^ 7409219", "16"},
      {"GetAsNumber ( \"key 10047366521384092155398427106498721362163\" )", "10047366521384092155398427106498721362163"},
      {R"(ExecuteSQL ( "SELECT \"N\" FROM \"Keys\"" ; "" ; "" ))", "10047366521384092155398427106498721362163"},
      {R"(ExecuteSQL ( "SELECT \"Key\" FROM \"Keys\" WHERE \"N\" = ?" ; "" ; "" ; 10047366521384092155398427106498721362163 ))", "a"},
      {R"(ExecuteSQL ( "SELECT \"Key\" FROM \"Keys\" WHERE \"N\" = ?" ; "" ; "" ; 10047366521384092155398427106498721362164 ))", ""},
      {R"(ExecuteSQL ( "SELECT ? + 1 FROM \"Keys\" WHERE \"Key\" = 'a'" ; "" ; "" ; 12345678901234567891 ))", "12345678901234567892"},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(eval(c.sql), c.expected) << c.sql;
}

// The order of number fields' texts: by value whatever the form, texts that are no number after.
TEST(NumberOrderTest, NumbersSortByValueAndOtherTextsAfter) {
  const char* ascending[] = {"-10047366521384092155398427106498721362163", "-12.5", "-1.0e0", "-0.5", "0", "0.1",
                             "0.12345678901234567891", "0.5", "1", "9.99", "10", "1e3", "1234567890.123456789",
                             "10047366521384092155398427106498721362163", "1e-1x", "abc", "abd"};
  for (size_t i = 0; i < std::size(ascending); ++i) {
    for (size_t j = 0; j < std::size(ascending); ++j) {
      int c = detail::compareNumberTexts(ascending[i], ascending[j]);
      EXPECT_EQ(c < 0, i < j) << ascending[i] << " " << ascending[j];
      EXPECT_EQ(c == 0, i == j) << ascending[i] << " " << ascending[j];
    }
  }
  EXPECT_EQ(detail::compareNumberTexts("1000", "1e3"), 0);
  EXPECT_EQ(detail::compareNumberTexts("1000.0", "1000"), 0);
  EXPECT_EQ(detail::compareNumberTexts("-0.50", "-.5"), 0);
}

TEST(CanonicalNumberTest, WritesEveryDigitWithoutAnExponent) {
  const NumberCase cases[] = {
      {"1e3", "1000"},      {"+.5", "0.5"},         {"-0", "0"},          {"-0.000", "0"},          {"007.50", "7.5"},
      {"1E-3", "0.001"},    {"-1.5e-2", "-0.015"},  {"12.345e1", "123.45"}, {"1.0e+20", "100000000000000000000"},
      {"0.000", "0"},       {"5.", "5"},            {"12345678901234567891", "12345678901234567891"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(detail::canonicalNumber(c.written).value_or("none"), c.printed) << c.written;
  for (const char* bad : {"", "-", ".", "e3", "1e", "1e+", "1.2.3", "1x", " 1", "1e99999", "1e400", "-1e400", "1e-402"}) {
    EXPECT_FALSE(detail::canonicalNumber(bad)) << bad;
  }
  EXPECT_EQ(detail::canonicalNumber("1e399").value_or("none").size(), 400u);
  for (const char* canonical : {"0", "-1", "0.5", "-0.5", "12.25", "10047366521384092155398427106498721362163"}) {
    EXPECT_TRUE(detail::isCanonicalNumber(canonical)) << canonical;
  }
  EXPECT_FALSE(detail::isCanonicalNumber(std::string(401, '9')));
  EXPECT_TRUE(detail::isCanonicalNumber(std::string(400, '9')));
  EXPECT_FALSE(detail::isCanonicalNumber("0." + std::string(401, '0') + "1"));
  EXPECT_TRUE(detail::isCanonicalNumber("0." + std::string(399, '0') + "1"));
  for (const char* other : {"-0", "00", "01", "1.", "1.50", ".5", "1e3", "+1", "", "-"}) {
    EXPECT_FALSE(detail::isCanonicalNumber(other)) << other;
  }
}

// Past the host's numbers: 10^400 or more in size, however it is written; a number too small
// for them, or a text that is no number, is not past them.
TEST(CanonicalNumberTest, TellsANumberPastTheHostsNumbers) {
  const std::string ten400 = "1" + std::string(400, '0');
  for (const std::string& past : {std::string("1e400"), std::string("-1e400"), std::string("1E+400"), std::string("0.0001e404"),
                                  std::string("10e399"), std::string("12345e99999999999"), std::string("1e0000000000000400"),
                                  ten400, "-" + ten400 + ".5"}) {
    EXPECT_TRUE(detail::isPastHostNumbers(past)) << past;
    EXPECT_FALSE(detail::canonicalNumber(past)) << past;
  }
  for (const char* within : {"9.99e399", "-9.9e399", "1e-500", "0e99999", "0.000e500", "abc", "", "1e", "1e400x", "e400"}) {
    EXPECT_FALSE(detail::isPastHostNumbers(within)) << within;
  }
}

// A file on disk keeps every digit when closed and opened again, and a file of the earlier
// form (number columns of SQLite's NUMERIC kind, holding integers and doubles) still reads.
class ExactNumbersOnDiskTest : public FileOnDiskTest {
 protected:
  ExactNumbersOnDiskTest() : FileOnDiskTest("Numbers.db") {}
};

TEST_F(ExactNumbersOnDiskTest, AFileWrittenClosedAndOpenedAgainKeepsEveryDigit) {
  {
    Status status;
    auto file = File::create(path_, "Numbers", &status);
    ASSERT_TRUE(file) << status.message;
    ASSERT_EQ(textOf(*file, R"(CREATE TABLE "Keys" ("Key" varchar, "N" numeric))"), "");
    for (const NumberCase& c : kNumbers) {
      ASSERT_EQ(textOf(*file, std::string(R"(INSERT INTO "Keys" ("Key", "N") VALUES (')") + c.written + "', " + c.written + ")"), "");
    }
  }
  Status status;
  auto file = File::open(path_, &status);
  ASSERT_TRUE(file) << status.message;
  for (const NumberCase& c : kNumbers) {
    EXPECT_EQ(textOf(*file, std::string(R"(SELECT "N" FROM "Keys" WHERE "Key" = ')") + c.written + "'"), c.printed) << c.written;
    EXPECT_EQ(textOf(*file, std::string(R"(SELECT "Key" FROM "Keys" WHERE "N" = )") + c.printed), c.written) << c.written;
  }
  EXPECT_EQ(textOf(*file, R"(SELECT "Key" FROM "Keys" ORDER BY "N" FETCH FIRST 2 ROWS ONLY)"),
            "-10047366521384092155398427106498721362163\r-98765432109876.54321012345");
}

// An empty text written into a number field, by a literal, a "?" or an UPDATE, is stored as no
// value at all, as SQLite itself reads the file.
TEST_F(ExactNumbersOnDiskTest, AnEmptyTextInANumberFieldIsStoredAsNoValue) {
  {
    Status status;
    auto file = File::create(path_, "Numbers", &status);
    ASSERT_TRUE(file) << status.message;
    ASSERT_EQ(textOf(*file, R"(CREATE TABLE "Keys" ("Key" varchar, "N" numeric))"), "");
    ASSERT_EQ(textOf(*file, R"(INSERT INTO "Keys" ("Key", "N") VALUES ('literal', ''))"), "");
    ASSERT_EQ(textOf(*file, R"(INSERT INTO "Keys" ("Key", "N") VALUES ('bound', ?))", {Value::text("")}), "");
    ASSERT_EQ(textOf(*file, R"(INSERT INTO "Keys" ("Key", "N") VALUES ('updated', 12.5))"), "");
    ASSERT_EQ(textOf(*file, R"(UPDATE "Keys" SET "N" = '' WHERE "Key" = 'updated')"), "");
    ASSERT_EQ(textOf(*file, R"(INSERT INTO "Keys" ("Key", "N") VALUES ('blank', ' '))"), "");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, R"(SELECT "Key", typeof("N") FROM "Keys" ORDER BY rowid)", -1, &s, nullptr), SQLITE_OK);
  std::string stored;
  while (sqlite3_step(s) == SQLITE_ROW) {
    stored += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + ":" +
              reinterpret_cast<const char*>(sqlite3_column_text(s, 1)) + " ";
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  // A text of blanks is a text the host keeps, as it keeps any text written into a number field.
  EXPECT_EQ(stored, "literal:null bound:null updated:null blank:text ");
}

TEST_F(ExactNumbersOnDiskTest, AFileOfTheEarlierFormStillReads) {
  {
    Status status;
    auto file = File::create(path_, "Numbers", &status);
    ASSERT_TRUE(file) << status.message;
    ASSERT_EQ(textOf(*file, R"(CREATE TABLE "Keys" ("Key" varchar, "N" numeric))"), "");
  }
  // The earlier form: the column declared NUMERIC, its values SQLite's integers and doubles.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  std::string table;
  {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = 'Keys'", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  std::string definition(detail::kNumberColumnDefinition);
  ASSERT_NE(table.find(definition), std::string::npos) << table;
  table.replace(table.find(definition), definition.size(), "NUMERIC");
  std::string rewrite = "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + table +
                        "' WHERE name = 'Keys'; PRAGMA writable_schema = OFF; "
                        "INSERT INTO \"Keys\" VALUES ('i', 42), ('r', 2.5), ('n', -0.125);";
  ASSERT_EQ(sqlite3_exec(db, rewrite.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);

  Status status;
  auto file = File::open(path_, &status);
  ASSERT_TRUE(file) << status.message;
  EXPECT_EQ(textOf(*file, R"(SELECT "Key", "N" FROM "Keys" ORDER BY "N")"), "n,-0.125\rr,2.5\ri,42");
  EXPECT_EQ(textOf(*file, R"(SELECT SUM("N"), MAX("N") + 1 FROM "Keys")"), "44.375,43");
  EXPECT_EQ(textOf(*file, R"(SELECT "Key" FROM "Keys" WHERE "N" = 2.5)"), "r");
  ASSERT_EQ(textOf(*file, R"(INSERT INTO "Keys" ("Key", "N") VALUES ('x', 7.75))"), "");
  EXPECT_EQ(textOf(*file, R"(SELECT "N" * 2 FROM "Keys" WHERE "Key" = 'x')"), "15.5");
}

}  // namespace
}  // namespace hostdb::testing
