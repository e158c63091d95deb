// The host's SQL as a user writes it, on the demo solution: exact decimals, date and time
// arithmetic, true division, OFFSET and FETCH FIRST, the host's functions, the clock in local
// time, empty text, and the statements the host refuses.
#include <gtest/gtest.h>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

class HostDialectTest : public DemoFile {
 protected:
  void SetUp() override {
    DemoFile::SetUp();
    file->setClock([] { return Timestamp{{2024, 3, 5}, {9, 7, 3, 0}}; });
  }
};

TEST_F(HostDialectTest, QueriesAnswerAsTheHostDoes) {
  ASSERT_TRUE(run(R"(INSERT INTO "Invoices" ("Number", "Amount", "Issued") VALUES ('INV-1004', 0.1, DATE '2024-12-31'))").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "Invoices" ("Number", "Amount") VALUES ('INV-1005', 0.2))").ok());
  const SqlCase cases[] = {
      // Exact decimals.
      {R"(SELECT SUM("Amount") FROM "Invoices")", "1780.95"},
      {R"(SELECT SUM("Amount") FROM "Invoices" WHERE "Number" IN ('INV-1004', 'INV-1005'))", "0.3"},
      {R"(SELECT SUM("Amount") FROM "Invoices" WHERE "Amount" < 500)", "580.95"},
      {R"(SELECT AVG("Amount") FROM "Invoices" WHERE "Amount" > 1)", "593.55"},
      {R"(SELECT SUM("Amount") FROM "Invoices" WHERE "Amount" > 5000)", ""},
      {R"(SELECT "Amount" + 0.1 FROM "Invoices" WHERE "Number" = 'INV-1005')", "0.3"},
      {R"(SELECT "Amount" * 3 FROM "Invoices" WHERE "Number" = 'INV-1004')", "0.3"},
      {R"(SELECT "Amount" - "Paid" FROM "Invoices" WHERE "Number" = 'INV-1002')", "280.75"},
      {R"(SELECT "Balance" FROM "Invoices" WHERE "Number" = 'INV-1003')", "99.9"},
      {R"(SELECT 0.0000000000001 + 0.0000000000002 FROM "Invoices" WHERE "Number" = 'INV-1001')", "0.0000000000003"},
      {R"(SELECT 123456789.123 * 1000.5, 0.5 * 0.5, 1.5 - 3 FROM "Invoices" WHERE "Number" = 'INV-1001')", "123518517517.5615,0.25,-1.5"},
      {R"(SELECT 99999999999999999999 + 1 FROM "Invoices" WHERE "Number" = 'INV-1001')", "100000000000000000000"},
      {R"(SELECT SUM(x) FROM (SELECT "Amount" AS x FROM "Invoices" UNION ALL SELECT 0.0000000000001 FROM "Invoices"))", "1780.9500000000005"},
      {R"(SELECT SUM(x), AVG(x) FROM (SELECT 'no number' AS x FROM "Invoices" UNION ALL SELECT '2.5' FROM "Invoices"))", "12.5,2.5"},
      // True division and ROUND.
      {R"(SELECT 7 / 2 FROM "Invoices" WHERE "Number" = 'INV-1001')", "3.5"},
      {R"(SELECT 1 / 3 FROM "Invoices" WHERE "Number" = 'INV-1001')", "0.3333333333333333"},
      {R"(SELECT 1 / 0 FROM "Invoices" WHERE "Number" = 'INV-1001')", ""},
      {R"(SELECT 2 + 3 * 4 - 10 / 4 FROM "Invoices" WHERE "Number" = 'INV-1001')", "11.5"},
      {R"(SELECT 7 % 3 FROM "Invoices" WHERE "Number" = 'INV-1001')", "1"},
      {R"(SELECT ROUND("Amount", 1) FROM "Invoices" WHERE "Number" = 'INV-1002')", "480.8"},
      {R"(SELECT ROUND("Amount", -2) FROM "Invoices" WHERE "Number" = 'INV-1002')", "500"},
      {R"(SELECT ROUND(1234.5) FROM "Invoices" WHERE "Number" = 'INV-1001')", "1235"},
      {R"(SELECT ROUND(-2.5) FROM "Invoices" WHERE "Number" = 'INV-1001')", "-3"},
      // Date and time arithmetic.
      {R"(SELECT "Issued" + 30 FROM "Invoices" WHERE "Number" = 'INV-1001')", "2024-02-09"},
      {R"(SELECT "Issued" - 10 FROM "Invoices" WHERE "Number" = 'INV-1001')", "2023-12-31"},
      {R"(SELECT "Invoices"."Issued" + 1 FROM "Invoices" WHERE "Number" = 'INV-1004')", "2025-01-01"},
      {R"(SELECT DATE '2024-03-01' - "Issued" FROM "Invoices" WHERE "Number" = 'INV-1001')", "51"},
      {R"(SELECT "Due" + 3600 FROM "Invoices" WHERE "Number" = 'INV-1001')", "2024-02-10 18:00:00"},
      {R"(SELECT "CallAt" + 90 FROM "Contacts" WHERE "Name" = 'Ann Archer')", "09:31:30"},
      {R"(SELECT TIME '10:00:00' - "CallAt" FROM "Contacts" WHERE "Name" = 'Ann Archer')", "1800"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Born" + 365 > DATE '2001-12-31')", "dana dale"},
      {R"(SELECT "Number" + '-x' FROM "Invoices" WHERE "Number" = 'INV-1001')", "INV-1001-x"},
      // Date operators up to the ends of the host's range ("About timestamp fields"); past them
      // the statement fails (DateOperatorsPastTheHostsRangeFailTheStatement).
      {R"(SELECT DATE '4000-12-30' + 1, DATE '0001-01-02' - 1 FROM "Invoices" WHERE "Number" = 'INV-1001')", "4000-12-31,0001-01-01"},
      {R"(SELECT TIME '10:00:00' + 3599963999 FROM "Invoices" WHERE "Number" = 'INV-1001')", "999999:59:59"},
      {R"(SELECT "Due" + 0.0000004 FROM "Invoices" WHERE "Number" = 'INV-1001')", "2024-02-10 17:00:00"},
      // OFFSET and FETCH FIRST.
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 1 ROWS FETCH FIRST 2 ROWS ONLY)", "INV-1002\rINV-1003"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 3 ROWS)", "INV-1004\rINV-1005"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 1 ROW ONLY)", "INV-1001"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" DESC FETCH FIRST ROW ONLY)", "INV-1005"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH NEXT 2 ROWS ONLY)", "INV-1001\rINV-1002"},
      // The host's functions.
      {R"(SELECT LEFT("Name", 3), RIGHT("Name", 6) FROM "Contacts" WHERE ROWID = 1)", "Ann,Archer"},
      {R"(SELECT STRVAL("Credit") + 'x' FROM "Contacts" WHERE ROWID = 2)", "250.5x"},
      {R"(SELECT NUMVAL('12.50') + 1 FROM "Contacts" WHERE ROWID = 1)", "13.5"},
      {R"(SELECT DATEVAL('3/5/2014') FROM "Contacts" WHERE ROWID = 1)", "2014-03-05"},
      {R"(SELECT TIMESTAMPVAL('3/5/2014 9:07:03') FROM "Contacts" WHERE ROWID = 1)", "2014-03-05 09:07:03"},
      {R"(SELECT CHR(65) + SPACE(2) + CHR(66) FROM "Contacts" WHERE ROWID = 1)", "A  B"},
      {R"(SELECT INT(-7.9), INT(7.9) FROM "Contacts" WHERE ROWID = 1)", "-7,7"},
      {R"(SELECT YEAR("Born"), MONTH("Born"), DAY("Born") FROM "Contacts" WHERE ROWID = 1)", "1980,4,12"},
      {R"(SELECT HOUR("Created"), MINUTE("Created"), SECOND("Created") FROM "Contacts" WHERE ROWID = 1)", "10,15,0"},
      {R"(SELECT HOUR("CallAt") FROM "Contacts" WHERE ROWID = 2)", "14"},
      {R"(SELECT DAYNAME("Born"), MONTHNAME("Born"), DAYOFWEEK("Born") FROM "Contacts" WHERE ROWID = 1)", "Saturday,April,7"},
      {R"(SELECT CURDATE, CURTIME, CURRENT_TIMESTAMP FROM "Contacts" WHERE ROWID = 1)", "2024-03-05,09:07:03,2024-03-05 09:07:03"},
      {R"(SELECT CURRENT_DATE - "Born", CURDATE() FROM "Contacts" WHERE ROWID = 4)", "8450,2024-03-05"},
      {R"(SELECT CURRENT_DATE + 1 FROM "Contacts" WHERE ROWID = 4)", "2024-03-06"},
      {R"(SELECT USERNAME FROM "Contacts" WHERE ROWID = 1)", "Admin"},
      {R"(SELECT ROUND(PI(), 4) FROM "Contacts" WHERE ROWID = 1)", "3.1416"},
      {R"(SELECT UPPER("City") FROM "Contacts" WHERE ROWID = 3)", "DUBLIN"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// UPPER and LOWER change every letter and nothing else, whatever the text's length or script.
TEST_F(HostDialectTest, UpperAndLowerChangeEveryLetterOnly) {
  const std::string longMixed = std::string(200, 'q') + "Q@[`{" + std::string(200, 'Z');
  std::string longUpper = longMixed;
  std::string longLower = longMixed;
  for (char& c : longUpper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  for (char& c : longLower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  const struct {
    std::string value, upper, lower;
  } cases[] = {
      {"Kind x", "KIND X", "kind x"},
      {"az AZ 09 @[`{ ~", "AZ AZ 09 @[`{ ~", "az az 09 @[`{ ~"},
      {"", "", ""},
      {std::string(128, 'a'), std::string(128, 'A'), std::string(128, 'a')},
      {longMixed, longUpper, longLower},
      {"émile straße", "ÉMILE STRASSE", "émile straße"},
      {"ÉMILE x", "ÉMILE X", "émile x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 40));
    const std::string literal = "'" + c.value + "'";
    EXPECT_EQ(text("SELECT UPPER(" + literal + ") FROM \"Contacts\" WHERE ROWID = 1"), c.upper);
    EXPECT_EQ(text("SELECT LOWER(" + literal + ") FROM \"Contacts\" WHERE ROWID = 1"), c.lower);
  }
  EXPECT_EQ(text("SELECT UPPER(NULL) + 'n', LOWER(NULL) + 'n' FROM \"Contacts\" WHERE ROWID = 1"), "n,n");
}

TEST_F(HostDialectTest, DocumentedFormsAnswerAsTheReferenceSays) {
  const SqlCase cases[] = {
      // OFFSET and FETCH FIRST clauses: n PERCENT of the rows, rounded up.
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 50 PERCENT ROWS ONLY)", "INV-1001\rINV-1002"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 10 PERCENT ROWS ONLY)", "INV-1001"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 1 ROW FETCH FIRST 34 PERCENT ROWS ONLY)", "INV-1002\rINV-1003"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 0.5 PERCENT ROWS ONLY)", "INV-1001"},
      // OFFSET and FETCH FIRST clauses: n PERCENT WITH TIES keeps n percent of the rows, then the
      // peers of the last of them (25 % of four is one row, and its Boston peer).
      {R"(SELECT "Name" FROM "Contacts" ORDER BY "City" FETCH FIRST 25 PERCENT ROWS WITH TIES)", "Ann Archer\rdana dale"},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" DESC FETCH FIRST 50 PERCENT ROWS WITH TIES)", "Dublin\rChicago"},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" OFFSET 1 ROW FETCH FIRST 1 PERCENT ROWS WITH TIES)", "Boston"},
      {R"(SELECT DISTINCT "City" FROM "Contacts" ORDER BY "City" FETCH FIRST 34 PERCENT ROWS WITH TIES)", "Boston\rChicago"},
      // OFFSET and FETCH FIRST clauses: n is any unsigned integer; an offset past the rows
      // returns none, without an error.
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 9999999999999999999 ROWS)", ""},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 99999999999999999999 ROWS ONLY)", "INV-1001\rINV-1002\rINV-1003"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 1 ROW FETCH FIRST 18446744073709551616 ROWS ONLY)", "INV-1002\rINV-1003"},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" OFFSET 99999999999999999999 ROWS FETCH FIRST 1 ROW WITH TIES)", ""},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" FETCH FIRST 99999999999999999999 ROWS WITH TIES)", "Boston\rBoston\rChicago\rDublin"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 99999999999999999999 PERCENT ROWS ONLY)", "INV-1001\rINV-1002\rINV-1003"},
      // OFFSET and FETCH FIRST clauses: WITH TIES also returns the peer rows of the last one.
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" FETCH FIRST 1 ROW WITH TIES)", "Boston\rBoston"},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" OFFSET 1 ROW FETCH FIRST 1 ROW WITH TIES)", "Boston"},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" OFFSET 2 ROWS FETCH FIRST 1 ROW WITH TIES)", "Chicago"},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" DESC FETCH FIRST 2 ROWS WITH TIES)", "Dublin\rChicago"},
      {R"(SELECT "City" AS c FROM "Contacts" ORDER BY c FETCH FIRST ROW WITH TIES)", "Boston\rBoston"},
      {R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY "City" ORDER BY 2 DESC FETCH FIRST 1 ROW WITH TIES)", "Boston,2"},
      {R"(SELECT DISTINCT "City" FROM "Contacts" ORDER BY "City" FETCH FIRST 2 ROWS WITH TIES)", "Boston\rChicago"},
      // Numeric operators: ^ or ** (exponentiation); Operator precedence: unary signs first,
      // then ^ and **, then * and /.
      {R"(SELECT 2 ^ 10, 2 ** 3, 2 * 3 ^ 2, -2 ^ 2, 2 ^ -1 FROM "Invoices" WHERE "Number" = 'INV-1001')", "1024,8,18,4,0.5"},
      {R"(SELECT "Amount" ^ 2 FROM "Invoices" WHERE "Number" = 'INV-1003')", "9980.01"},
      {R"(SELECT 0 ^ -1 FROM "Invoices" WHERE "Number" = 'INV-1001')", ""},
      // Character operators: "+" keeps trailing blanks, "-" moves them to the end.
      {R"(SELECT 'ROBERT ' + 'JONES ', 'ROBERT ' - 'JONES ' FROM "Invoices" WHERE "Number" = 'INV-1001')", "ROBERT JONES ,ROBERTJONES  "},
      {R"(SELECT "Number" - ' x' FROM "Invoices" WHERE "Number" = 'INV-1001')", "INV-1001 x"},
      // Relational operators: ANY and ALL compare a value to each value a subquery returns.
      {R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > ANY (SELECT "Amount" FROM "Invoices" WHERE "Paid" > 0))", "INV-1001"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > ALL (SELECT "Amount" FROM "Invoices" WHERE "Number" <> 'INV-1001'))", "INV-1001"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Amount" = ANY (SELECT "Amount" FROM "Invoices" WHERE "Amount" < 100))", "INV-1003"},
      {R"(SELECT COUNT(*) FROM "Invoices" WHERE "Amount" + 0 < ALL (SELECT "Amount" FROM "Invoices" WHERE "Amount" > 5000))", "3"},
      {R"(SELECT COUNT(*) FROM "Invoices" WHERE "Amount" > ANY (SELECT "Amount" FROM "Invoices" WHERE "Amount" > 5000))", "0"},
      // Relational operators: ANY and ALL in SQL-92's three values; one "Paid" is NULL, so ALL
      // is unknown where every other value passes and ANY where no value does.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT ("Credit" > ALL (SELECT "Paid" FROM "Invoices")))", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Credit" > ALL (SELECT "Paid" FROM "Invoices")) IS NULL)", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" < ANY (SELECT "Paid" FROM "Invoices"))", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT ("Credit" < ANY (SELECT "Paid" FROM "Invoices")))", "0"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Credit" >= ALL (SELECT "Paid" FROM "Invoices" WHERE "Paid" IS NOT NULL))", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT ("Credit" = ANY (SELECT "Paid" FROM "Invoices" WHERE "Paid" > 5000)))", "4"},
      // Conditional functions: CASE ... END is one value, which "+" joins as text (Character
      // operators) or adds as a number, after "*" (Operator precedence).
      {R"(SELECT CASE WHEN 1 = 1 THEN 'a' END + 'b', (CASE WHEN 1 = 1 THEN 'a' END) + 'b' FROM "Invoices" WHERE "Number" = 'INV-1001')", "ab,ab"},
      {R"(SELECT 1 + CASE WHEN 1 = 0 THEN 5 ELSE 2 END * 3, CASE "Number" WHEN 'INV-1001' THEN 'x' END + CASE WHEN 2 > 1 THEN 'y' END FROM "Invoices" WHERE "Number" = 'INV-1001')", "7,xy"},
      {R"(SELECT CASE WHEN "Amount" > 1000 THEN CASE WHEN "Paid" > 0 THEN 'paid' END END + '!' FROM "Invoices" WHERE "Number" = 'INV-1001')", "paid!"},
      // Functions that return numbers: DEG and DEGREES.
      {R"(SELECT DEG(PI()), DEGREES(0), DEG(PI() / 2) FROM "Invoices" WHERE "Number" = 'INV-1001')", "180,0,90"},
      // Functions that return dates: TODAY; functions that return character strings: TIMEVAL.
      {R"(SELECT TODAY, TODAY() + 1, TIMEVAL(), TIMEVAL + 'x' FROM "Invoices" WHERE "Number" = 'INV-1001')",
       "2024-03-05,2024-03-06,09:07:03,09:07:03x"},
      // Functions that return character strings: STRVAL of any type, 'False' for 4 = 5.
      {R"(SELECT STRVAL('Woltman'), STRVAL(5 * 3), STRVAL(4 = 5), STRVAL(4 < 5 AND 1 = 1) FROM "Invoices" WHERE "Number" = 'INV-1001')",
       "Woltman,15,False,True"},
      {R"(SELECT STRVAL(DATE '2028-12-25'), STRVAL(("Amount" > 1000)), STRVAL(NOT "Amount" > 1000) FROM "Invoices" WHERE "Number" = 'INV-1001')", "2028-12-25,True,False"},
      // UNION operator: duplicate rows are not returned; a number field's value and a number
      // written as the same value are one row.
      {R"(SELECT "ContactID" FROM "Invoices" UNION SELECT 1 FROM "Invoices")", "1\r2"},
      {R"(SELECT "Amount" FROM "Invoices" UNION SELECT 99.90 FROM "Invoices" ORDER BY 1)", "99.9\r480.75\r1200"},
      {R"(SELECT "Paid" FROM "Invoices" UNION SELECT "Credit" + 0 FROM "Contacts" ORDER BY 1 DESC)", "1500\r1200\r250.5\r200\r75\r0\r"},
      {R"(SELECT COUNT(*) FROM (SELECT "Amount" FROM "Invoices" UNION SELECT 1200 FROM "Invoices" UNION SELECT 480.75 FROM "Invoices"))", "3"},
      // ... whose columns keep the names of the first query's fields.
      {R"(SELECT "Amount" FROM "Invoices" UNION SELECT "Credit" FROM "Contacts" ORDER BY "Amount")", "0\r75\r99.9\r250.5\r480.75\r1200\r1500"},
      {R"(SELECT "Amount" FROM (SELECT "Amount" FROM "Invoices" UNION SELECT 1200 FROM "Invoices") WHERE "Amount" > 100 ORDER BY 1)", "480.75\r1200"},
      // The reference has no page of INTERSECT and EXCEPT, which the stand-in answers beside
      // UNION: they see one value the same way.
      {R"(SELECT "ContactID" FROM "Invoices" INTERSECT SELECT 1 FROM "Invoices")", "1"},
      {R"(SELECT "ContactID" FROM "Invoices" EXCEPT SELECT 1.0 FROM "Invoices")", "2"},
      // Conditional functions: NULLIF answers NULL where its two values are equal, COALESCE its
      // first value that is not NULL, CASE the value of its branch, each a number that compares,
      // sorts, groups and is made distinct as one.
      {R"(SELECT NULLIF("ContactID", 1) FROM "Invoices" ORDER BY "Number")", "\r2\r"},
      {R"(SELECT "Number" FROM "Invoices" WHERE NULLIF("Amount", 1200) IS NULL)", "INV-1001"},
      {R"(SELECT COUNT(*) FROM (SELECT "ContactID" AS c FROM "Invoices") WHERE NULLIF(c, 1) IS NULL)", "2"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NULLIF((SELECT "ContactID" FROM "Invoices" WHERE "Number" = 'INV-1003'), 1) IS NULL)", "4"},
      {R"(SELECT COALESCE(NULLIF("Paid", 200), -1) FROM "Invoices" ORDER BY "Number")", "1200\r-1\r-1"},
      {R"(SELECT "Number" FROM "Invoices" WHERE COALESCE("Paid", 0) > 300)", "INV-1001"},
      {R"(SELECT COALESCE("Paid", 0) FROM "Invoices" ORDER BY 1)", "0\r200\r1200"},
      {R"(SELECT COUNT(*) FROM (SELECT DISTINCT COALESCE("Paid", 1200) FROM "Invoices"))", "2"},
      {R"(SELECT COALESCE("Paid", 200), COUNT(*) FROM "Invoices" GROUP BY COALESCE("Paid", 200) ORDER BY 1)", "200,2\r1200,1"},
      {R"(SELECT "Number" FROM "Invoices" WHERE CASE WHEN "Paid" IS NULL THEN 0 ELSE "Paid" END > 300)", "INV-1001"},
      {R"(SELECT CASE "ContactID" WHEN 1 THEN "Amount" ELSE 1000 END FROM "Invoices" ORDER BY 1)", "99.9\r1000\r1200"},
      // Relational operators: IN compares a value with each of its list.
      {R"(SELECT "Number" FROM "Invoices" WHERE 1 IN ("ContactID", 5) ORDER BY 1)", "INV-1001\rINV-1003"},
      {R"(SELECT "Number" FROM "Invoices" WHERE 480.75 IN ("Paid", "Amount"))", "INV-1002"},
      // Functions that return numbers: MAX and MIN answer the larger and the smaller of two
      // numbers.
      {R"(SELECT MAX("Amount", 500), MIN("ContactID", 1.5), MAX(66, 89), MIN(66, 89) FROM "Invoices" ORDER BY "Number")",
       "1200,1,89,66\r500,1.5,89,66\r500,1,89,66"},
      // Functions that return numbers: MOD(10,3) returns 1; ABS, CEIL, CEILING, FLOOR, INT, SIGN
      // and MOD on the number as it is written, in decimals.
      {R"(SELECT MOD(10, 3), MOD("Amount", 7), MOD(-"Amount", 7), MOD("Amount", 0.25) FROM "Invoices" WHERE "Number" = 'INV-1003')", "1,1.9,-1.9,0.15"},
      {R"(SELECT ABS(-"Amount"), CEIL("Amount"), CEILING(-"Amount"), FLOOR("Amount"), FLOOR(-"Amount"), INT(-"Amount"), SIGN(-"Amount") FROM "Invoices" WHERE "Number" = 'INV-1002')",
       "480.75,481,-480,480,-481,-480,-1"},
      {R"(SELECT INT(6.4321), ABS(0), SIGN(0), SIGN(0.5), FLOOR(-0.5), CEIL(-0.5) FROM "Invoices" WHERE "Number" = 'INV-1001')", "6,0,0,1,-1,0"},
      // Functions that return numbers: ROUND(123.456,0) returns 123, ROUND(123.456,2) 123.46 and
      // ROUND(123.456,-2) 100.
      {R"(SELECT ROUND(123.456, 0), ROUND(123.456, 2), ROUND(123.456, -2), ROUND(-150, -2) FROM "Invoices" WHERE "Number" = 'INV-1001')", "123,123.46,100,-200"},
      // Functions that return numbers: SQRT, EXP, LN and LOG (the common logarithm), exact where
      // the answer is, else to 16 places.
      {R"(SELECT SQRT(16), SQRT(1.44), SQRT("Amount"), SQRT(2), SQRT(-1) FROM "Invoices" WHERE "Number" = 'INV-1001')",
       "4,1.2,34.6410161513775459,1.414213562373095,"},
      {R"(SELECT EXP(0), EXP(1), LN(1), LN(2), LOG(1000), LOG(0.001), LN(0) FROM "Invoices" WHERE "Number" = 'INV-1001')",
       "1,2.7182818284590452,0,0.6931471805599453,3,-3,"},
      // Functions that return numbers: NUMVAL converts a text into a number (NUMVAL('123')
      // returns 123), every digit of it.
      {R"(SELECT NUMVAL('123'), NUMVAL('0.12345678901234567891') FROM "Invoices" WHERE "Number" = 'INV-1001')", "123,0.12345678901234567891"},
      // FileMaker system tables: FileMaker_BaseTables and FileMaker_BaseTableFields.
      {R"(SELECT BaseTableName, BaseTableId, Source FROM FileMaker_BaseTables)", "Contacts,129,<Internal>\rInvoices,130,<Internal>"},
      {R"(SELECT COUNT(*) FROM FileMaker_BaseTables b JOIN FileMaker_Tables t ON t.TableName = b.BaseTableName AND t.ModCount = b.ModCount)", "2"},
      {R"(SELECT COUNT(*) FROM FileMaker_BaseTableFields WHERE BaseTableName = 'Contacts')", "9"},
      {R"(SELECT COUNT(*), COUNT(DISTINCT BaseTableName) FROM "FileMaker_BaseTableFields")", "18,2"},
      {R"(SELECT FieldName, FieldType, FieldClass, FieldReps FROM FileMaker_BaseTableFields WHERE FieldName = 'Balance')",
       "Balance,decimal,Calculated,1"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

TEST_F(HostDialectTest, PercentAndTiesBindTheirParametersWhereverTheStatementIsCounted) {
  EXPECT_EQ(text(R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > ? ORDER BY "Number" FETCH FIRST ? PERCENT ROWS ONLY)",
                 {Value::number(std::int64_t{100}), Value::number(std::int64_t{50})}),
            "INV-1001");
  EXPECT_EQ(text(R"(SELECT "City" FROM "Contacts" WHERE "Credit" >= ? ORDER BY "City" OFFSET ? ROWS FETCH FIRST ? ROWS WITH TIES)",
                 {Value::number(std::int64_t{0}), Value::number(std::int64_t{0}), Value::number(std::int64_t{1})}),
            "Boston\rBoston");
}

// OFFSET and FETCH FIRST clauses: WITH TIES returns the peers of the last row among the rows the
// statement returns; after SELECT DISTINCT those are the distinct rows, not the groups or
// records they were made of.
TEST_F(HostDialectTest, TiesAfterDistinctCountTheDistinctRows) {
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name", "City", "Credit") VALUES ('Eve', 'Boston', 75))").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name", "City", "Credit") VALUES ('Finn', 'Oslo', 10))").ok());
  const SqlCase cases[] = {
      // Three groups of Boston make one row: the rows after it are 2nd, 3rd and 4th, not 4th to 6th.
      {R"(SELECT DISTINCT "City" FROM "Contacts" GROUP BY "City", "Name" ORDER BY "City" FETCH FIRST 2 ROWS WITH TIES)", "Boston\rChicago"},
      {R"(SELECT DISTINCT "City" FROM "Contacts" GROUP BY "City", "Name" ORDER BY "City" OFFSET 1 ROW FETCH FIRST 1 ROW WITH TIES)",
       "Chicago"},
      {R"(SELECT DISTINCT "City" FROM "Contacts" GROUP BY "City", "Name" ORDER BY "City" OFFSET 2 ROWS FETCH FIRST 1 ROW WITH TIES)",
       "Dublin"},
      {R"(SELECT DISTINCT "City" FROM "Contacts" GROUP BY "City", "Name" HAVING COUNT(*) = 1 ORDER BY 1 DESC FETCH FIRST 3 ROWS WITH TIES)",
       "Oslo\rDublin\rChicago"},
      // Peers among the distinct rows: Boston with 1500 and with 75 (twice, one row).
      {R"(SELECT DISTINCT "City" AS c, "Credit" FROM "Contacts" GROUP BY "City", "Credit", "Name" ORDER BY c FETCH FIRST 1 ROW WITH TIES)",
       "Boston,75\rBoston,1500"},
      {R"(SELECT DISTINCT "City", "Credit" FROM "Contacts" WHERE "Credit" > 0 ORDER BY "City" DESC, 2 OFFSET 1 ROW FETCH FIRST 2 ROWS WITH TIES)",
       "Chicago,250.5\rBoston,75"},
      {R"(SELECT DISTINCT COUNT(*), "City" FROM "Contacts" GROUP BY "City" ORDER BY COUNT(*) FETCH FIRST 1 ROW WITH TIES)",
       "1,Chicago\r1,Dublin\r1,Oslo"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
  // A term that is no column of the distinct rows has no one value in each to rank it by.
  for (const char* sql : {R"(SELECT DISTINCT "City" FROM "Contacts" GROUP BY "City", "Name" ORDER BY "Name" FETCH FIRST 1 ROW WITH TIES)",
                          R"(SELECT DISTINCT * FROM "Contacts" ORDER BY "City" FETCH FIRST 1 ROW WITH TIES)"}) {
    std::string out = text(sql);
    EXPECT_EQ(out.rfind("ERROR 8310: ", 0), 0u) << sql << " -> " << out;
    EXPECT_NE(out.find("WITH TIES after SELECT DISTINCT"), std::string::npos) << sql << " -> " << out;
  }
  // A term with its own COLLATE finds its peers in that collation.
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name", "City") VALUES ('Gus', 'dublin'))").ok());
  for (const char* sql : {R"(SELECT "City" FROM "Contacts" ORDER BY "City" COLLATE NOCASE DESC OFFSET 1 ROW FETCH FIRST 1 ROW WITH TIES)",
                          R"(SELECT DISTINCT "City" FROM "Contacts" ORDER BY 1 COLLATE NOCASE DESC OFFSET 1 ROW FETCH FIRST 1 ROW WITH TIES)"}) {
    std::string out = text(sql);
    EXPECT_TRUE(out == "Dublin\rdublin" || out == "dublin\rDublin") << sql << " -> " << out;
  }
}

// The functions reference's ExecuteSQL page and the SQL reference's "ORDER BY clause": the
// host's SQL sorts text in the Unicode binary order, by code point, which puts upper case before
// lower case and accented letters after z.
TEST_F(HostDialectTest, TextSortsInTheUnicodeBinaryOrderAndComparesExactly) {
  for (const char* name : {"alpha", "\xC3\x89mile", "zed", "Emile", "emile", "Ann", "Anna"}) {
    std::string ignored;
    ASSERT_TRUE(file->executeSQLText(R"(INSERT INTO "Contacts" ("Name", "City") VALUES (?, 'Oslo'))", {Value::text(name)}, ",", "|", &ignored).ok());
  }
  const SqlCase cases[] = {
      // A blank sorts before letters, capitals before small letters, an accented letter after z.
      {R"(SELECT "Name" FROM "Contacts" ORDER BY "Name")",
       "Ann\rAnn Archer\rAnna\rBob Baker\rCleo O'Brien\rEmile\ralpha\rdana dale\remile\rzed\r\xC3\x89mile"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" = 'Oslo' ORDER BY 1 DESC)", "\xC3\x89mile\rzed\remile\ralpha\rEmile\rAnna\rAnn"},
      {R"(SELECT "Name" AS n FROM "Contacts" WHERE "City" = 'Oslo' ORDER BY n FETCH FIRST 2 ROWS ONLY)", "Ann\rAnna"},
      {R"(SELECT MIN("Name"), MAX("Name"), MAX("Credit"), MIN("Born") FROM "Contacts")", "Ann,\xC3\x89mile,1500,1975-11-30"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" > 'Zed' AND "Name" < 'zzz')", "4"},
      // Equality, IN, DISTINCT and GROUP BY stay exact.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" = 'EMILE' OR "Name" IN ('EMILE', 'Emile '))", "0"},
      {R"(SELECT COUNT(DISTINCT "Name") FROM "Contacts" WHERE "Name" LIKE '%mile')", "3"},
      {R"(SELECT COUNT(*) FROM (SELECT "Name" FROM "Contacts" GROUP BY "Name"))", "11"},
      // Numbers, dates and times keep their own order.
      {R"(SELECT "Credit" FROM "Contacts" WHERE "Credit" IS NOT NULL ORDER BY "Credit")", "0\r75\r250.5\r1500"},
      {R"(SELECT "Born" FROM "Contacts" WHERE "Born" IS NOT NULL ORDER BY "Born" DESC)", "2001-01-15\r1992-07-01\r1980-04-12\r1975-11-30"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

TEST_F(HostDialectTest, OffsetAndFetchTakeParametersInTheirOrder) {
  EXPECT_EQ(text(R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > ? ORDER BY "Number" OFFSET ? ROWS FETCH FIRST ? ROWS ONLY)",
                 {Value::number(std::int64_t{50}), Value::number(std::int64_t{1}), Value::number(std::int64_t{1})}),
            "INV-1002");
  // OFFSET and FETCH FIRST clauses: a "?" may bind any unsigned integer, as a number or a text.
  const Value huge = *Value::numberFromText("99999999999999999999");
  const char* sql = R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET ? ROWS FETCH FIRST ? ROWS ONLY)";
  EXPECT_EQ(text(sql, {Value::number(std::int64_t{1}), huge}), "INV-1002\rINV-1003");
  EXPECT_EQ(text(sql, {huge, Value::number(std::int64_t{1})}), "");
  EXPECT_EQ(text(sql, {Value::text("1"), Value::text("18446744073709551616")}), "INV-1002\rINV-1003");
  EXPECT_EQ(text(R"(SELECT "City" FROM "Contacts" ORDER BY "City" OFFSET ? ROWS FETCH FIRST ? ROWS WITH TIES)",
                 {Value::number(std::int64_t{0}), huge}),
            "Boston\rBoston\rChicago\rDublin");
  EXPECT_EQ(text(R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST ? PERCENT ROWS ONLY)", {*Value::numberFromText("0.5")}),
            "INV-1001");
}

// OFFSET and FETCH FIRST clauses: OFFSET n is an unsigned integer, FETCH FIRST n an unsigned
// integer of at least 1 or with PERCENT a positive number; a count bound to "?" is held to the
// rule a written count is held to, with the same error, wherever the clause stands.
TEST_F(HostDialectTest, ABoundCountObeysTheRuleOfAWrittenOne) {
  const std::string rows = "FETCH FIRST needs a whole number of rows of at least 1";
  const std::string offset = "OFFSET needs a whole number of rows";
  const std::string percent = "FETCH FIRST needs a positive percentage";
  const Value zero = Value::number(std::int64_t{0});
  const Value minusOne = Value::number(std::int64_t{-1});
  const struct {
    std::string sql;  // "?" stands where the count goes
    std::string refusal;
    std::vector<Value> counts;
  } cases[] = {
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST ? ROWS ONLY)", rows,
       {zero, minusOne, *Value::numberFromText("1.5"), Value::text("abc"), Value(), Value::text("0"),
        *Value::numberFromText("-99999999999999999999")}},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" FETCH FIRST ? ROWS WITH TIES)", rows, {zero, minusOne, *Value::numberFromText("0.5")}},
      // No rows to count: the count is refused before them.
      {R"(SELECT "City" FROM "Contacts" WHERE "Credit" > 5000 ORDER BY "City" FETCH FIRST ? ROWS WITH TIES)", rows, {zero}},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET ? ROWS)", offset, {minusOne, *Value::numberFromText("0.5"), Value::text("x"), Value()}},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" OFFSET ? ROWS FETCH FIRST 1 ROW WITH TIES)", offset, {minusOne}},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST ? PERCENT ROWS ONLY)", percent,
       {zero, Value::number(std::int64_t{-5}), Value::text("none"), Value()}},
      {R"(SELECT "City" FROM "Contacts" ORDER BY "City" FETCH FIRST ? PERCENT ROWS WITH TIES)", percent, {zero}},
  };
  for (const auto& c : cases) {
    const size_t at = c.sql.find('?');
    const std::string near = " near \"?\" (line 1, column " + std::to_string(at + 1) + ").";
    for (const Value& count : c.counts) {
      EXPECT_EQ(text(c.sql, {count}), "ERROR 8310: " + c.refusal + near) << c.sql << " with " << count.asText();
    }
    // The same refusal of a written count.
    std::string written = text(c.sql.substr(0, at) + (c.refusal == offset ? "0.5" : "0") + c.sql.substr(at + 1));
    EXPECT_EQ(written.rfind("ERROR 8310: " + c.refusal + " near ", 0), 0u) << written;
  }
  // A "?" before the count keeps its own place.
  EXPECT_EQ(text(R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > ? ORDER BY "Number" OFFSET ? ROWS FETCH FIRST ? ROWS ONLY)",
                 {Value::number(std::int64_t{1}), Value::number(std::int64_t{1}), zero}),
            "ERROR 8310: " + rows + " near \"?\" (line 1, column 96).");
}

TEST_F(HostDialectTest, RowModIdCountsTheChangesOfARecord) {
  ASSERT_TRUE(run(R"(INSERT INTO "Invoices" ("Number", "Amount") VALUES ('INV-1004', 1))").ok());
  EXPECT_EQ(text(R"(SELECT ROWMODID FROM "Invoices" WHERE "Number" = 'INV-1004')"), "0");
  ASSERT_TRUE(run(R"(UPDATE "Invoices" SET "Amount" = 2 WHERE "Number" = 'INV-1004')").ok());
  ASSERT_TRUE(run(R"(UPDATE "Invoices" SET "Paid" = 2, "Amount" = 3 WHERE "Number" = 'INV-1004')").ok());
  // A global field's value belongs to no record.
  ASSERT_TRUE(run(R"(UPDATE "Invoices" SET "TaxRate" = 0.25)").ok());
  EXPECT_EQ(text(R"(SELECT "Number", ROWMODID FROM "Invoices" WHERE "Amount" < 100 ORDER BY "Number")"), "INV-1003,0\rINV-1004,2");
  EXPECT_EQ(text(R"(SELECT i."Number" FROM "Invoices" i WHERE i.ROWMODID = 2)"), "INV-1004");
  EXPECT_EQ(text(R"(SELECT "Invoices".ROWMODID FROM "Invoices" JOIN "Contacts" ON "Contacts".ROWID = "Invoices"."ContactID" )"
                 R"(WHERE "Number" = 'INV-1002')"),
            "0");
  EXPECT_EQ(errorCode(R"(SELECT ROWMODID FROM "Invoices" JOIN "Contacts" ON "Contacts".ROWID = "Invoices"."ContactID")"), errors::kSqlSyntax);
}

TEST_F(HostDialectTest, AnEmptyTextIsNoValue) {
  ASSERT_TRUE(run(R"(UPDATE "Contacts" SET "City" = '' WHERE ROWID = 1)").ok());
  std::string ignored;
  ASSERT_TRUE(file->executeSQLText(R"(UPDATE "Contacts" SET "City" = ? WHERE ROWID = 2)", {Value::text("")}, ",", "\r", &ignored).ok());
  ASSERT_TRUE(file->executeSQLText(R"(INSERT INTO "Contacts" ("Name", "City") VALUES ('Eve', ?))", {Value::text("")}, ",", "\r", &ignored).ok());
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "City" IS NULL ORDER BY "Name")"), "Ann Archer\rBob Baker\rEve");
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" = '')"), "0");
}

// "About timestamp fields": dates run from 1/1/0001 to 12/31/4000. A date, time or timestamp
// moved past the host's range, however far, is no value the host can hold, so the statement
// fails instead of answering an empty cell as if the value were missing.
TEST_F(HostDialectTest, DateOperatorsPastTheHostsRangeFailTheStatement) {
  const SqlCase cases[] = {
      {R"(SELECT DATE '2024-01-01' + 1e300 FROM "Invoices")", "The date is out of the host's range."},
      {R"(SELECT DATE '2024-01-01' - 1e300 FROM "Invoices")", "The date is out of the host's range."},
      {R"(SELECT DATE '4000-12-31' + 1 FROM "Invoices")", "The date is out of the host's range."},
      {R"(SELECT DATE '0001-01-01' - 1 FROM "Invoices")", "The date is out of the host's range."},
      {R"(SELECT TIME '10:00:00' + 100000000000000 FROM "Invoices")", "The time is out of the host's range."},
      {R"(SELECT TIME '10:00:00' - 1e300 FROM "Invoices")", "The time is out of the host's range."},
      {R"(SELECT TIME '10:00:00' + 3599964000 FROM "Invoices")", "The time is out of the host's range."},
      {R"(SELECT "Due" + 1e300 FROM "Invoices")", "The timestamp is out of the host's range."},
      {R"(SELECT "Due" - 1e300 FROM "Invoices")", "The timestamp is out of the host's range."},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Issued" + 1e300 > DATE '2024-01-01')", "The date is out of the host's range."},
  };
  for (const auto& c : cases) {
    const std::string out = text(c.sql);
    EXPECT_EQ(out.rfind("ERROR ", 0), 0u) << c.sql << " -> " << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.sql << " -> " << out;
  }
}

// A find of many values is a long run of ORs; SQLite's tree of one is as deep as the run is
// long, and SQLite stops at a depth of 1000.
TEST_F(HostDialectTest, ALongRunOfOrsFindsItsRecords) {
  auto run = [](size_t terms, const std::string& term, const std::string& last) {
    std::string sql = R"(SELECT COUNT(*) FROM "Contacts" WHERE )";
    for (size_t k = 0; k < terms; ++k) sql += term + std::to_string(k) + "' OR ";
    return sql + last;
  };
  const std::pair<std::string, std::string> cases[] = {
      {run(3000, R"("Name" = 'x)", R"("Name" = 'dana dale')"), "1"},
      {run(3000, R"("Credit" > 0 AND "Name" = 'x)", R"("Credit" = 75 AND "Name" = 'dana dale')"), "1"},
      {run(3000, R"(NOT "Name" <> 'x)", R"(NOT "Name" <> 'dana dale' OR "City" IN ('Boston', 'x'))"), "2"},
      {run(20000, R"("Name" LIKE 'x)", R"("Credit" BETWEEN 70 AND 80)"), "1"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(text(sql), expected) << sql.substr(0, 120);
  // Inside CASE and a subquery too.
  std::string inner;
  for (size_t k = 0; k < 2000; ++k) inner += R"("Name" = 'x)" + std::to_string(k) + "' OR ";
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE CASE WHEN )" + inner + R"("Credit" = 75 THEN 1 ELSE 0 END = 1 AND EXISTS (SELECT 1 FROM "Invoices" WHERE )" + inner + R"("Amount" > 0))"), "1");
}

TEST_F(HostDialectTest, WhatTheHostRefusesIsRefused) {
  const SqlCase cases[] = {
      {R"(SELECT "Name" FROM "Contacts" LIMIT 1)", "LIMIT"},
      {R"(SELECT 1)", "SELECT needs FROM"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" IN (SELECT 'Ann Archer'))", "SELECT needs FROM"},
      {R"(SELECT "Name" || 'x' FROM "Contacts")", "\"||\""},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" GLOB 'A*')", "GLOB"},
      {R"(SELECT [Name] FROM "Contacts")", "quote a name with double quotes"},
      {R"(SELECT ROW_NUMBER() OVER (ORDER BY "Name") FROM "Contacts")", "Window functions"},
      {R"(DELETE FROM "Contacts" WHERE ROWID = 1 RETURNING "Name")", "RETURNING"},
      // SQLite would compare the joined columns by its own rule, not the host's.
      {R"(SELECT COUNT(*) FROM "Contacts" c JOIN "Invoices" i USING ("Name"))", "USING is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" NATURAL JOIN "Invoices")", "NATURAL JOIN is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" natural left outer join "Invoices")", "NATURAL JOIN is not supported"},
      // SQLite's own forms: its comparison of two values as equal when both are empty, its
      // choice of an index, its full-text search and JSON operators, its common table
      // expressions.
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" IS DISTINCT FROM 'Boston')", "IS DISTINCT FROM is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" is not distinct from NULL)", "IS NOT DISTINCT FROM is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" INDEXED BY "ContactsName")", "INDEXED BY is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" c NOT INDEXED WHERE c."Credit" > 0)", "NOT INDEXED is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" NOT INDEXED)", "NOT INDEXED is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" MATCH 'dana')", "MATCH is not supported"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE ("Name" + 'x') match ?)", "MATCH is not supported"},
      {R"(SELECT "Name"->'a' FROM "Contacts")", "\"->\" is not supported"},
      {R"(SELECT "Name" -> '$.a' FROM "Contacts")", "\"->\" is not supported"},
      {R"(SELECT "Name"->>'a' FROM "Contacts")", "\"->>\" is not supported"},
      {R"(WITH c AS (SELECT "Name" FROM "Contacts") SELECT COUNT(*) FROM c)", "WITH is not supported"},
      {R"(with recursive n(x) AS (SELECT 1 FROM "Contacts") SELECT x FROM n)", "WITH is not supported"},
      {R"(WITH c AS (SELECT "Name" FROM "Contacts") DELETE FROM "Contacts")", "WITH is not supported"},
      {R"(INSERT INTO "Contacts" ("Name") VALUES ('a'), ('b'))", "one row"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" IN ())", "at least one value"},
      {R"(INSERT INTO "Contacts" ("Name", "City", "name") VALUES ('a', 'b', 'c'))", "named twice"},
      {R"(CREATE TABLE "T" ("A" INTEGER))", "Unknown field type"},
      {R"(CREATE TABLE "T" ("A" TEXT))", "Unknown field type"},
      {R"(CREATE TABLE "U" ("A" REAL))", "Unknown field type"},
      {R"(SELECT CAST("Credit" AS INTEGER) FROM "Contacts")", "Unknown type"},
      // OFFSET and FETCH FIRST clauses: OFFSET n {ROWS | ROW}; n at least 1 unless PERCENT;
      // WITH TIES must be used with ORDER BY.
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 1 FETCH FIRST 1 ROWS ONLY)", "OFFSET needs ROWS"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 1.5 ROWS)", "OFFSET needs a whole number of rows"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET ROWS)", "OFFSET needs a number of rows"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 0 ROWS ONLY)", "at least 1"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 1.5 ROWS ONLY)", "at least 1"},
      {R"(SELECT "Number" FROM "Invoices" FETCH FIRST 0 PERCENT ROWS ONLY)", "positive percentage"},
      {R"(SELECT "Number" FROM "Invoices" FETCH FIRST 1 ROWS WITH TIES)", "WITH TIES needs ORDER BY"},
      {R"(SELECT "Number" FROM "Invoices" FETCH FIRST 1 ROWS)", "ROWS ONLY or ROWS WITH TIES"},
      // OFFSET and FETCH FIRST clauses: not supported in subqueries.
      {R"(SELECT COUNT(*) FROM (SELECT "Number" FROM "Invoices" ORDER BY "Number" FETCH FIRST 2 ROWS ONLY))", "not supported in a subquery"},
      {R"(SELECT x FROM (SELECT "Number" AS x FROM "Invoices" ORDER BY "Number" OFFSET 1 ROW) ORDER BY x FETCH FIRST 1 ROW ONLY)",
       "not supported in a subquery"},
      {R"(SELECT "Name" FROM "Contacts" WHERE ROWID IN (SELECT "ContactID" FROM "Invoices" ORDER BY "Amount" FETCH FIRST ROW ONLY))",
       "not supported in a subquery"},
      {R"(SELECT "Name" FROM "Contacts" WHERE EXISTS (SELECT 1 FROM "Invoices" OFFSET 2 ROWS))", "not supported in a subquery"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Amount" >= ALL (SELECT "Amount" FROM "Invoices" FETCH FIRST 50 PERCENT ROWS ONLY))",
       "not supported in a subquery"},
      {R"(SELECT "Number", (SELECT "Name" FROM "Contacts" ORDER BY "Name" FETCH FIRST 1 ROW WITH TIES) FROM "Invoices")",
       "not supported in a subquery"},
      {R"(UPDATE "Invoices" SET "Paid" = (SELECT "Credit" FROM "Contacts" ORDER BY "Credit" FETCH FIRST 1 ROW ONLY))",
       "not supported in a subquery"},
  };
  for (const auto& c : cases) {
    std::string out = text(c.sql);
    EXPECT_EQ(out.rfind("ERROR 8310: ", 0), 0u) << c.sql << " -> " << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.sql << " -> " << out;
  }
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts")"), "4");
  EXPECT_EQ(text(R"(SELECT "Paid" FROM "Invoices" ORDER BY "Number")"), "1200\r200\r");
  // The query of INSERT ... SELECT is the statement's own, not a subquery.
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name") SELECT "Number" FROM "Invoices" ORDER BY "Number" OFFSET 1 ROW FETCH FIRST 1 ROW ONLY)").ok());
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE ROWID = 5)"), "INV-1002");
}

// The words of the forms refused above, as names in double quotes, texts and names of the
// host's own, are what they are written as.
TEST_F(HostDialectTest, TheWordsOfRefusedFormsAsNamesAndTextsAreRead) {
  ASSERT_TRUE(run(R"(CREATE TABLE "W" ("distinct" varchar, "indexed" varchar, "match" varchar, "with" varchar))").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "W" ("distinct", "indexed", "match", "with") VALUES ('IS DISTINCT FROM', 'x->y', 'MATCH', '->>'))").ok());
  const std::pair<const char*, const char*> cases[] = {
      {R"(SELECT "distinct" + "with" FROM "W")", "IS DISTINCT FROM->>"},
      {R"(SELECT "indexed" FROM "W" WHERE "match" = 'MATCH' AND "distinct" IS NOT NULL)", "x->y"},
      {R"(SELECT COUNT(*) FROM "W" WHERE NOT "indexed" = 'y' AND "with" <> '->')", "1"},
      {R"(SELECT w."match" FROM "W" w WHERE w."indexed" LIKE '%->%')", "MATCH"},
      {R"(SELECT "with" FROM "W" "match" WHERE "match"."distinct" = 'IS DISTINCT FROM')", "->>"},
      {R"(SELECT COUNT(*) FROM "W" WHERE "distinct" IS NOT NULL AND NOT "match" IS NULL)", "1"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" > -1 AND "Credit"-1 >-1 ORDER BY "Name" FETCH FIRST 1 ROW ONLY)", "Ann Archer"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(text(sql), expected) << sql;
}

}  // namespace
}  // namespace hostdb::testing
