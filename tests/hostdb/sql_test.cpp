// The host's SQL on the demo solution: the statements the plug-in sends, their text and typed
// results, occurrences, literals, "+", parameters, and the errors the host gives.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// Runs SQL statements through the demo file and compares what comes back: the joined text, the
// typed values, the error code or the message. Most tests loop over a table of statement and
// expected text; those that write then read the change back with a second statement, often through
// another occurrence of the same table. The tests count on starting from the untouched demo
// records, four contacts and three invoices, so new demo data changes many expected texts here.
// Within a test the order matters wherever a statement writes, since later lines read the earlier
// changes.
class SqlTest : public DemoFile {};

// The catalog statements of the table, field and field-type queries, as the plug-in writes them.
TEST_F(SqlTest, CatalogQueriesAnswerFromTheModel) {
  // Fields of a row are joined by a comma and rows by \r. Clients is a second occurrence of the
  // base table Contacts, so it has its own TableID, 1065091, but the BaseTableName of Contacts. A
  // field name looked up as a value in the catalog and not found, such as NOPE, gives an empty
  // text; only a field named as a column of the statement can be an error.
  const SqlCase cases[] = {
      {R"(SELECT "TableName" FROM "FileMaker_Tables")", "Contacts\rInvoices\rClients"},
      {R"(SELECT "TableName" + '=' +    cast("TableID" AS varchar) FROM "FileMaker_Tables")",
       "Contacts=1065089\rInvoices=1065090\rClients=1065091"},
      {R"(SELECT "TableID" FROM "FileMaker_Tables" WHERE upper("TableName")='CLIENTS')", "1065091"},
      {R"(SELECT "TableName" + '=' + "BaseTableName" FROM "FileMaker_Tables")",
       "Contacts=Contacts\rInvoices=Invoices\rClients=Contacts"},
      {R"(SELECT "BaseTableName" FROM "FileMaker_Tables" WHERE upper("TableName")='CLIENTS')", "Contacts"},
      {R"(SELECT "BaseFileName" FROM "FileMaker_Tables" WHERE upper("TableName")='INVOICES')", "Sales"},
      {R"(SELECT * FROM "FileMaker_Fields" WHERE upper("TableName") = 'CLIENTS' AND upper("FieldName") = 'NAME')",
       "Clients,Name,varchar,1,Normal,1,0"},
      {R"(SELECT "FieldName" FROM "FileMaker_Fields" WHERE upper("TableName")='INVOICES')",
       "Number\rContactID\rIssued\rDue\rAmount\rPaid\rScan\rTaxRate\rBalance"},
      {R"(SELECT "FieldName" + '=' + cast("FieldID" AS varchar) FROM "FileMaker_Fields" WHERE upper("TableName")='CLIENTS')",
       "Name=1\rCity=2\rBorn=3\rCredit=4\rCallAt=5\rCreated=6\rPhoto=7\rSearchText=8\rLabel=9"},
      {R"(SELECT "FieldID" FROM "FileMaker_Fields" WHERE upper("TableName")='CONTACTS' AND upper("FieldName")='CITY')", "2"},
      {R"(SELECT "FieldName", "FieldType", "FieldClass" FROM "FileMaker_Fields" WHERE upper("TableName")='CONTACTS')",
       "Name,varchar,Normal\rCity,varchar,Normal\rBorn,date,Normal\rCredit,decimal,Normal\rCallAt,time,Normal\r"
       "Created,timestamp,Normal\rPhoto,binary,Normal\rSearchText,global varchar,Normal\rLabel,varchar,Calculated"},
      {R"(SELECT "FieldType", "FieldClass" FROM "FileMaker_Fields" WHERE upper("TableName")='INVOICES' AND upper("FieldName")='TAXRATE')",
       "global decimal,Normal"},
      {R"(SELECT "FieldID" FROM "FileMaker_Fields" WHERE upper("TableName")='CONTACTS' AND upper("FieldName")='NOPE')", ""},
      {R"(SELECT "Name" FROM "Clients" WHERE rowid=1)", "Ann Archer"},
  };
  // The statement is added to the failure message because every case fails on this same line.
  // EXPECT lets the remaining cases run after one has failed.
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// The find, insert, update and removal statements of the record operations.
TEST_F(SqlTest, RecordQueriesOfTheFindBuilder) {
  // LIKE minds the case, so 'Dana%' finds nothing where 'dana%' finds a row, and a search that
  // ignores case must wrap the field in upper() and give a pattern in capitals. The City condition
  // puts \r on both sides of the value and of the pattern, so that Chicago matches a whole line of
  // the field and not part of a longer one. Those statements are ordinary literals because a raw
  // string would keep \r as two characters.
  const SqlCase cases[] = {
      {R"(SELECT "Name", "Credit" FROM "Contacts" WHERE upper("Name") LIKE 'CLEO O''B%' and "Credit" = cast('0' AS numeric) ORDER BY "Credit" DESC)",
       "Cleo O'Brien,0"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" LIKE 'dana%')", "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" LIKE 'Dana%')", ""},
      {R"(SELECT "Name" FROM "Contacts" WHERE upper("Name") LIKE '%DALE')", "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" LIKE '_nn%')", "Ann Archer"},
      {"SELECT \"Name\" FROM \"Contacts\" WHERE ('\r' + \"City\" + '\r' LIKE '%\rChicago\r%' or '\r' + \"City\" + '\r' LIKE '%\rDublin\r%')",
       "Bob Baker\rCleo O'Brien"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" IN ('Boston', 'Dublin') ORDER BY "Name" DESC)", "dana dale\rCleo O'Brien\rAnn Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE upper("City") IN ('CHICAGO'))", "Bob Baker"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Credit" IN (cast('75' AS numeric), cast('0' AS numeric)) ORDER BY "Credit" ASC)",
       "Cleo O'Brien\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Born" = date '1980-04-12')", "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Born" = cast('11/30/1975' AS date))", "Bob Baker"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Born" IN (cast('1992-07-01' AS date), cast('2001-01-15' AS date)) ORDER BY "Born")",
       "Cleo O'Brien\rdana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "CallAt" = time '09:30:00.000')", "Ann Archer"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "CallAt" = cast('11:15:30' AS time))", "Cleo O'Brien"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Created" = timestamp '2023-02-11 16:40:00.000')", "Bob Baker"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Created" = cast('2023-04-02 12:00:00' AS timestamp))", "dana dale"},
      {R"(SELECT "Name" FROM "Contacts" WHERE rowid = 3)", "Cleo O'Brien"},
      {R"(SELECT rowid FROM "Contacts" WHERE rowid=2)", "2"},
      {R"(select rowid from "Clients" where rowid=4)", "4"},
      {R"(SELECT rowid FROM "Contacts" WHERE rowid=9)", ""},
      {R"(SELECT rowid FROM "Contacts" WHERE upper("City") = 'BOSTON')", "1\r4"},
      {R"(SELECT ''+"Name", "City" FROM "Contacts" WHERE rowid = 2)", "Bob Baker,Chicago"},
      {R"(SELECT rowid, Contacts.* FROM "Contacts" WHERE rowid = 2)",
       "2,Bob Baker,Chicago,1975-11-30,250.5,14:00:00,2023-02-11 16:40:00,,Boston,Bob Baker (Chicago)"},
      {R"(SELECT rowid, Clients.* FROM "Clients" WHERE rowid = 1)",
       "1,Ann Archer,Boston,1980-04-12,1500,09:30:00,2023-01-05 10:15:00,,Boston,Ann Archer (Boston)"},
  };
  // Several cases with more than one row have no ORDER BY, so they also hold the rows to record id
  // order, as in "1\r4" for Boston.
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// An occurrence shows the records of its base table, a calculation is worked out per record, and a
// global has one value for the whole table.
TEST_F(SqlTest, OccurrencesCalculationsAndGlobals) {
  // Balance is what is left of Amount after Paid: INV-1002 has 480.75 and 200, which gives 280.75,
  // and INV-1003 has no Paid at all and keeps its full 99.9. The global TaxRate is repeated for
  // each of the three invoices, while DISTINCT folds the four equal SearchText values into one
  // row.
  const SqlCase cases[] = {
      {R"(SELECT "Clients"."Name" FROM "Clients" WHERE "Clients"."City" = 'Chicago')", "Bob Baker"},
      {R"(SELECT "Invoices"."Number", "Clients"."Name" FROM "Invoices" JOIN "Clients" ON "Clients".rowid = "Invoices"."ContactID" ORDER BY "Invoices"."Number")",
       "INV-1001,Ann Archer\rINV-1002,Bob Baker\rINV-1003,Ann Archer"},
      {R"(SELECT c."Name" FROM "Clients" c WHERE c.rowid = 2)", "Bob Baker"},
      {R"(SELECT "Label" FROM "Contacts" WHERE rowid = 3)", "Cleo O'Brien (Dublin)"},
      {R"(SELECT "Number", "Balance" FROM "Invoices" ORDER BY "Number")", "INV-1001,0\rINV-1002,280.75\rINV-1003,99.9"},
      {R"(SELECT DISTINCT "SearchText" FROM "Contacts")", "Boston"},
      {R"(SELECT "TaxRate" FROM "Invoices")", "0.2\r0.2\r0.2"},
      {R"(SELECT COUNT(*) FROM "Clients")", "4"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// The operands decide what "+" does: two numbers are added, and one text on either side makes it a
// join.
TEST_F(SqlTest, PlusJoinsTextsAndAddsNumbers) {
  // The chain is worked from left to right after the tighter operators: 10 - 4 + 'y' is 6 and then
  // "6y", and 'x' + 2 * 3 is "x6". An empty number makes a sum empty, yet counts as an empty text
  // in a join, so "Paid" + 'x' is "x" for the invoice without a payment. A plus sign inside quotes
  // stays text.
  const SqlCase cases[] = {
      {R"(SELECT "Name" + ' / ' + "City" FROM "Contacts" WHERE rowid = 1)", "Ann Archer / Boston"},
      {R"(SELECT "Amount" + 1 FROM "Invoices" WHERE rowid = 1)", "1201"},
      {R"(SELECT "Amount" + "Paid" FROM "Invoices" WHERE rowid = 2)", "680.75"},
      {R"(SELECT 'x' + 2 * 3 FROM "Invoices" WHERE rowid = 1)", "x6"},
      {R"(SELECT 10 - 4 + 'y' FROM "Invoices" WHERE rowid = 1)", "6y"},
      {R"(SELECT upper('a' + "City") FROM "Contacts" WHERE rowid = 2)", "ACHICAGO"},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" + 'x' = 'Dublinx')", "Cleo O'Brien"},
      {R"(SELECT "Name" + '+' + "City" FROM "Contacts" WHERE rowid = 2)", "Bob Baker+Chicago"},
      {R"(SELECT -"Credit" + 1 FROM "Contacts" WHERE rowid = 4)", "-74"},
      {R"(SELECT "Paid" + 1 FROM "Invoices" WHERE rowid = 3)", ""},
      {R"(SELECT "Paid" + 'x' FROM "Invoices" WHERE rowid = 3)", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// Whatever rewriting a statement goes through must leave quoted text alone, even when that text
// looks like SQL.
TEST_F(SqlTest, QuotedTextAndNamesPassThroughUntouched) {
  // The value holds keywords, a double-quoted name, a bare "+", a comment mark, a date literal and
  // an open cast, each of which would change or break the statement if it were read as code. Only
  // the doubled quotes change: ''1'' is stored as '1'.
  ASSERT_TRUE(run(R"(UPDATE "Contacts" SET "City" = 'SELECT "x" + FROM ''Contacts'' -- DATE ''1'' cast(' WHERE rowid = 2)").ok());
  // The stored text ends in an open parenthesis; the closing one after it belongs to the raw
  // string literal.
  EXPECT_EQ(text(R"(SELECT "City" FROM "Contacts" WHERE rowid = 2)"), R"(SELECT "x" + FROM 'Contacts' -- DATE '1' cast()");
}

// Separators may be longer than one character, and they stand only between fields and between
// rows, with none after the last.
TEST_F(SqlTest, TextResultUsesTheCallersSeparators) {
  std::string out;
  ASSERT_TRUE(file->executeSQLText(R"(SELECT "Number", "Amount" FROM "Invoices" ORDER BY "Number")", {}, "\t", "\n", &out).ok());
  EXPECT_EQ(out, "INV-1001\t1200\nINV-1002\t480.75\nINV-1003\t99.9");
  ASSERT_TRUE(file->executeSQLText(R"(SELECT "Number", "Issued" FROM "Invoices" WHERE rowid < 3)", {}, " | ", "||", &out).ok());
  EXPECT_EQ(out, "INV-1001 | 2024-01-10||INV-1002 | 2024-01-22");
  // The text still holds the answer of the statement before, so this also shows that a result
  // without rows empties it instead of leaving the old answer.
  ASSERT_TRUE(file->executeSQLText(R"(SELECT "Number" FROM "Invoices" WHERE rowid = 99)", {}, ",", "\r", &out).ok());
  EXPECT_EQ(out, "");
}

// Typed rows keep the kind of each value, which the joined text loses; a caller can tell a date
// from a text that looks like one.
TEST_F(SqlTest, TypedRowsFollowTheFieldTypes) {
  auto result = rows(R"(SELECT "Name", "Born", "Credit", "CallAt", "Created", "Photo", "Label", rowid FROM "Contacts" WHERE rowid = 2)");
  ASSERT_EQ(result.size(), 1u);
  const Row& r = result[0];
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], Value::text("Bob Baker"));
  EXPECT_EQ(r[1], Value::date({1975, 11, 30}));
  // Kind and digits are checked apart for a fraction, so the test doesn't depend on how the number
  // 250.5 is built.
  EXPECT_EQ(r[2].kind(), ValueKind::number);
  EXPECT_EQ(r[2].asText(), "250.5");
  EXPECT_EQ(r[3], Value::time({14, 0, 0, 0}));
  EXPECT_EQ(r[4], Value::timestamp({{2023, 2, 11}, {16, 40, 0, 0}}));
  // A container without a file comes back as an empty value in its place, so the columns after it
  // keep their positions.
  EXPECT_TRUE(r[5].isEmpty());
  EXPECT_EQ(r[6], Value::text("Bob Baker (Chicago)"));
  // The record id is a number here, even though no field of the table declares it.
  EXPECT_EQ(r[7], Value::number(std::int64_t{2}));

  auto catalog = rows(R"(SELECT "TableName", "TableID" FROM "FileMaker_Tables" WHERE "TableName" = 'Clients')");
  ASSERT_EQ(catalog.size(), 1u);
  EXPECT_EQ(catalog[0][0], Value::text("Clients"));
  EXPECT_EQ(catalog[0][1], Value::number(std::int64_t{1065091}));

  // A computed column has no field to take its type from, so the type comes from the expression:
  // 99.9 + 1 is the number 100.9, a join is a text, and a date cast to varchar is a text in
  // year-month-day order, no longer a date.
  auto computed = rows(R"(SELECT "Amount" + 1, "Number" + '!', cast("Issued" AS varchar) FROM "Invoices" WHERE rowid = 3)");
  ASSERT_EQ(computed.size(), 1u);
  EXPECT_EQ(computed[0][0].kind(), ValueKind::number);
  EXPECT_EQ(computed[0][0].asText(), "100.9");
  EXPECT_EQ(computed[0][1], Value::text("INV-1003!"));
  EXPECT_EQ(computed[0][2], Value::text("2024-03-05"));
}

TEST_F(SqlTest, ParametersBindWithTheirHostTypes) {
  // Values are bound to the question marks from left to right. Ann and dana both live in Boston,
  // and only Ann's 1500 is above 100.
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "City" = ? AND "Credit" > ?)", {Value::text("Boston"), Value::number(std::int64_t{100})}),
            "Ann Archer");
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "Born" = ?)", {Value::date({1992, 7, 1})}), "Cleo O'Brien");
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "CallAt" = ?)", {Value::time({17, 45, 0, 0})}), "dana dale");
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "Created" = ?)", {Value::timestamp({{2023, 1, 5}, {10, 15, 0, 0}})}),
            "Ann Archer");
  // The comparison is by number and not by digits, so 480.750 finds the stored 480.75.
  EXPECT_EQ(text(R"(SELECT "Number" FROM "Invoices" WHERE "Amount" = ?)", {*Value::numberFromText("480.750")}), "INV-1002");
  // With both operands bound, nothing in the statement says whether "+" adds or joins. The kinds
  // of the bound values settle it at run time: 2 and 3 give 5, while the text "2" and 3 give "23".
  EXPECT_EQ(text(R"(SELECT ? + ? FROM "Contacts" WHERE rowid = 1)", {Value::number(std::int64_t{2}), Value::number(std::int64_t{3})}), "5");
  EXPECT_EQ(text(R"(SELECT ? + ? FROM "Contacts" WHERE rowid = 1)", {Value::text("2"), Value::number(std::int64_t{3})}), "23");

  // The length is given because the bytes hold a zero: built from the literal alone, the string
  // would end before it, at 8 bytes instead of 13, and the test would miss data cut off at that
  // point.
  const std::string bytes("\x89PNG\r\n\x1a\n\0data", 13);
  ASSERT_TRUE(file->executeSQLText(R"(update "Contacts" set "Photo"=? where rowid=2)", {Value::binary("bob.png", bytes)}, ",", "\r",
                                   nullptr).code != 0);  // no place for the result
  std::string out;
  ASSERT_TRUE(file->executeSQLText(R"(update "Contacts" set "Photo"=? where rowid=2)", {Value::binary("bob.png", bytes)}, ",", "\r", &out).ok());
  // As text a container is only its file name. The bytes can be compared only through the typed
  // row that is read next.
  EXPECT_EQ(text(R"(SELECT "Photo" FROM "Contacts" WHERE rowid = 2)"), "bob.png");
  auto photo = rows(R"(SELECT "Photo" FROM "Contacts" WHERE rowid = 2)");
  ASSERT_EQ(photo.size(), 1u);
  EXPECT_EQ(photo[0][0], Value::binary("bob.png", bytes));

  // One value for two question marks is an error; the second isn't taken as empty.
  EXPECT_EQ(errorCode(R"(SELECT "Name" FROM "Contacts" WHERE "City" = ? AND "Credit" > ?)", {Value::text("Boston")}), errors::kSqlError);
}

TEST_F(SqlTest, InsertWritesEveryTypeInItsStoredForm) {
  // The record is written through Clients and read through Contacts. A date with slashes is read
  // month first, so 2/3/1999 is stored as 3 February, and 12.50 loses its last zero. SearchText
  // isn't in the statement, but as a global it shows Boston on the new record too. The id is 5,
  // the next after the four demo records.
  ASSERT_TRUE(run(R"(INSERT INTO "Clients" ("Name", "Born", "Credit", "CallAt", "Created") VALUES ('Eve', cast('2/3/1999' as date), )"
                  R"(cast('12.50' as numeric), cast('08:00' as time), timestamp '2024-05-06 07:08:09.000'))")
                  .ok());
  EXPECT_EQ(text(R"(SELECT rowid, "Name", "Born", "Credit", "CallAt", "Created", "SearchText" FROM "Contacts" WHERE "Name" = 'Eve')"),
            "5,Eve,1999-02-03,12.5,08:00:00,2024-05-06 07:08:09,Boston");

  // A plain text written into a date or time field is converted to the field's type without a
  // cast, here to 07:05:01.5 with the hour padded and the last zeros dropped. Casting an empty
  // text to numeric gives no value instead of an error, which is why the expected text ends with a
  // comma.
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name", "Born", "CallAt", "Credit") VALUES ('Fay', '1999-02-04', '7:05:01.500', cast('' as numeric)))").ok());
  EXPECT_EQ(text(R"(SELECT "Born", "CallAt", "Credit" FROM "Contacts" WHERE "Name" = 'Fay')"), "1999-02-04,07:05:01.5,");

  // The question mark has no value bound to it. The statement must fail as a whole, and the count
  // that follows proves that no invoice was added with an empty date.
  ASSERT_TRUE(run(R"(INSERT INTO "Invoices" ("Number", "Issued", "Amount") VALUES ('INV-1004', ?, 10))").code != 0);
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Invoices")"), "3");
  // A text that can't be read as the field's type fails the insert, whether the field or a cast
  // asks for the conversion. The count at the end shows that no record was left with the bad field
  // empty.
  EXPECT_EQ(errorCode(R"(INSERT INTO "Contacts" ("Name", "Born") VALUES ('Gil', 'someday'))"), errors::kSqlError);
  EXPECT_EQ(errorCode(R"(INSERT INTO "Contacts" ("Name", "Credit") VALUES ('Gil', cast('lots' as numeric)))"), errors::kSqlError);
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts" WHERE "Name" = 'Gil')"), "0");
}

// An empty text written into a number field is no value, as on the host: finds, counts and
// comparisons see no number there, whichever way the empty text came.
TEST_F(SqlTest, AnEmptyTextWrittenIntoANumberFieldIsNoValue) {
  // A write answers with an empty text when it succeeds, while a failure would put its message
  // there, so this comparison also checks for success. The three statements take different roads:
  // an update, a literal in an insert and a bound value.
  ASSERT_EQ(text(R"(UPDATE "Invoices" SET "Paid" = '' WHERE "Number" = 'INV-1002')"), "");
  ASSERT_EQ(text(R"(INSERT INTO "Invoices" ("Number", "Paid") VALUES ('INV-2001', ''))"), "");
  ASSERT_EQ(text(R"(INSERT INTO "Invoices" ("Number", "Paid") VALUES (?, ?))", {Value::text("INV-2002"), Value::text("")}), "");
  // INV-1003 had no payment from the start, and the other three got an empty text, which leaves
  // INV-1001 as the only number to count. An empty text kept as text would show in these cases: it
  // would be counted, would equal '', and could rank above numbers in the comparison and in the
  // descending sort.
  const SqlCase cases[] = {
      {R"(SELECT "Number" FROM "Invoices" WHERE "Paid" IS NULL ORDER BY "Number")", "INV-1002\rINV-1003\rINV-2001\rINV-2002"},
      {R"(SELECT "Number" FROM "Invoices" WHERE "Paid" > 1000000)", ""},
      {R"(SELECT COUNT("Paid") FROM "Invoices")", "1"},
      {R"(SELECT COUNT(*) FROM "Invoices" WHERE "Paid" = '')", "0"},
      {R"(SELECT "Number" FROM "Invoices" ORDER BY "Paid" DESC, "Number" FETCH FIRST 1 ROWS ONLY)", "INV-1001"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// The host's numbers lie below 10^400 in size. A number past them, written, bound or computed,
// is no value the host can hold: the statement fails with an error naming the range, instead
// of going on with 1, 0, an empty value or an infinity in its place, and changes nothing.
TEST_F(SqlTest, NumbersPastTheHostsRangeFailTheStatement) {
  // The limit applies to the value and not to the way it is written: 0.0001e404 is 1e400 and too
  // large. Results are checked as well as operands: 9e399 + 9e399 is 1.8e400 from two numbers
  // within range. In the SUM each product is within range, the largest being 1200 * 8e396 =
  // 9.6e399, but the total of 1780.65 * 8e396 is about 1.42e400. ABS must not hide the overflow
  // inside it.
  const char* statements[] = {
      R"(SELECT POWER(2, 1e400) FROM "Invoices")",
      R"(SELECT DEG(1e400) FROM "Invoices")",
      R"(SELECT DATE '2024-01-01' + 1e400 FROM "Invoices")",
      R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > -1e400)",
      R"(SELECT "Number" FROM "Invoices" WHERE "Amount" < 1E+400)",
      R"(SELECT 0.0001e404 FROM "Invoices")",
      R"(SELECT 12345e99999999999 FROM "Invoices")",
      R"(SELECT 1e300 * 1e300 FROM "Invoices")",
      R"(SELECT -1e300 * 1e300 FROM "Invoices")",
      R"(SELECT 1e300 / 1e-300 FROM "Invoices")",
      R"(SELECT 9e399 + 9e399 FROM "Invoices")",
      R"(SELECT ABS(1e300 * 1e300) FROM "Invoices")",
      R"(SELECT POWER(10, 400) FROM "Invoices")",
      R"(SELECT POWER(2, 2000) FROM "Invoices")",
      R"(SELECT POWER(2, 1e300) FROM "Invoices")",
      R"(SELECT POWER(10, 400.5) FROM "Invoices")",
      R"(SELECT EXP(1000) FROM "Invoices")",
      R"(SELECT DEG(9e399) FROM "Invoices")",
      R"(SELECT SUM("Amount" * 8e396) FROM "Invoices")",
      R"(INSERT INTO "Invoices" ("Number", "Amount") VALUES ('BIG', 1e400))",
      R"(INSERT INTO "Invoices" ("Number", "Amount") VALUES ('BIG', 1e300 * 1e300))",
      R"(UPDATE "Invoices" SET "Amount" = "Amount" * 1e399 WHERE "Number" = 'INV-1001')",
      R"(CREATE TABLE "Big" ("N" numeric DEFAULT 1e400))",
  };
  // The call is made directly because both the code and the message are needed: the code alone is
  // shared with other failures and wouldn't show that the range was the cause.
  for (const char* sql : statements) {
    std::string out;
    Status s = file->executeSQLText(sql, {}, ",", "\r", &out);
    EXPECT_EQ(s.code, errors::kSqlError) << sql << " -> " << out;
    EXPECT_NE(s.message.find("The number is out of the host's range."), std::string::npos) << sql << " -> " << s.message;
  }
  // Bound: an infinity is past every number.
  const Value infinity = Value::number(std::numeric_limits<double>::infinity());
  // A bound value never passes through the reading of literals, so it needs a range check of its
  // own, in a write, in a comparison and in a computation.
  EXPECT_EQ(errorCode(R"(INSERT INTO "Invoices" ("Number", "Amount") VALUES ('BIG', ?))", {infinity}), errors::kSqlError);
  EXPECT_EQ(errorCode(R"(SELECT "Number" FROM "Invoices" WHERE "Amount" > ?)", {Value::number(-std::numeric_limits<double>::infinity())}),
            errors::kSqlError);
  EXPECT_EQ(errorCode(R"(SELECT ? * 2 FROM "Invoices")", {infinity}), errors::kSqlError);

  // These reads look for traces of the failed statements: no BIG invoice, the 1200 of INV-1001 as
  // before, and no table left by the CREATE whose default was out of range.
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Invoices" WHERE "Number" = 'BIG')"), "0");
  EXPECT_EQ(text(R"(SELECT "Amount" FROM "Invoices" WHERE "Number" = 'INV-1001')"), "1200");
  EXPECT_EQ(errorCode(R"(SELECT * FROM "Big")"), errors::kTableMissing);
  // The last numbers within the range still answer, every digit of them.
  const std::pair<const char*, std::string> within[] = {
      {R"(SELECT 9.99e399 FROM "Invoices" WHERE "Number" = 'INV-1001')", "999" + std::string(397, '0')},
      {R"(SELECT POWER(10, 399) FROM "Invoices" WHERE "Number" = 'INV-1001')", "1" + std::string(399, '0')},
      {R"(SELECT -1e399 * 9 FROM "Invoices" WHERE "Number" = 'INV-1001')", "-9" + std::string(399, '0')},
      // Angles past a double's range: the decimal times the double's factor.
      {R"(SELECT DEG(1e307) FROM "Invoices" WHERE "Number" = 'INV-1001')", "5729577951308232" + std::string(293, '0')},
      {R"(SELECT RADIANS(1e350) FROM "Invoices" WHERE "Number" = 'INV-1001')", "17453292519943295" + std::string(332, '0')},
  };
  // 9.99e399 is written out as 999 and 397 zeros, 400 digits in all. DEG(1e307) is about 5.73e308,
  // above the largest double, so a result worked out in doubles alone would be an infinity
  // although the host can hold the number.
  for (const auto& [sql, expected] : within) EXPECT_EQ(text(sql), expected) << sql;
}

TEST_F(SqlTest, UpdateAndDeleteByRecordId) {
  // The update goes through Clients and the check through Contacts. Label isn't written, yet it
  // shows Paris, so the calculation follows its fields.
  ASSERT_TRUE(run(R"(UPDATE "Clients" SET "City" = 'Paris', "Born" = date '1980-04-13', "Credit" = cast('7' as numeric) WHERE rowid=1)").ok());
  EXPECT_EQ(text(R"(SELECT "City", "Born", "Credit", "Label" FROM "Contacts" WHERE rowid=1)"), "Paris,1980-04-13,7,Ann Archer (Paris)");
  ASSERT_TRUE(run(R"(UPDATE "Contacts" SET "Credit" = cast('1' as numeric) WHERE rowid=2 or rowid=3)").ok());
  EXPECT_EQ(text(R"(SELECT "Credit" FROM "Contacts" ORDER BY rowid)"), "7\r1\r1\r75");
  // The condition names one record, but SearchText is a global, so all four records show the new
  // value.
  ASSERT_TRUE(run(R"(UPDATE "Contacts" SET "SearchText" = 'Dublin' WHERE rowid=3)").ok());
  EXPECT_EQ(text(R"(SELECT "SearchText" FROM "Contacts")"), "Dublin\rDublin\rDublin\rDublin");

  ASSERT_TRUE(run(R"(DELETE FROM "Contacts" WHERE rowid=4)").ok());
  EXPECT_EQ(text(R"(SELECT rowid FROM "Contacts" WHERE rowid=4)"), "");
  // Deleting through one occurrence removes the records from the base table: after 4, 1 and 3 are
  // gone, only record 2 is left in Contacts.
  ASSERT_TRUE(run(R"(DELETE FROM "Clients" WHERE rowid=1 or rowid=3)").ok());
  EXPECT_EQ(text(R"(SELECT rowid FROM "Contacts")"), "2");
  // A record id is never given again, even to the record after the last one removed.
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name") VALUES ('New'))").ok());
  // The highest id still in the table is 2, but ids up to 4 have been given, so the new record
  // gets 5.
  EXPECT_EQ(text(R"(SELECT rowid FROM "Contacts" WHERE "Name" = 'New')"), "5");
}

TEST_F(SqlTest, FailuresTellSyntaxMissingTableAndMissingFieldApart) {
  struct ErrorCase {
    const char* sql;
    int code;
  };
  // The cases run from broken statements to missing tables, missing fields and fields that can't
  // be written. "Boston" in double quotes is a name and not a text, so it is reported as a missing
  // field. "Number" exists, but in Invoices, so asking Clients for it fails too. An impossible
  // date such as 2024-02-30 counts as broken syntax, while an ESCAPE of two characters gives the
  // general error.
  const ErrorCase cases[] = {
      {R"(SELEC * FROM "Contacts")", errors::kSqlSyntax},
      {R"(SELECT * FORM "Contacts")", errors::kSqlSyntax},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" = 'Boston)", errors::kSqlSyntax},
      {R"(SELECT "Name FROM "Contacts")", errors::kSqlSyntax},
      {R"(SELECT ("Name" FROM "Contacts")", errors::kSqlSyntax},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Born" = DATE '2024-02-30')", errors::kSqlSyntax},
      {R"(SELECT cast("Name" AS banana) FROM "Contacts")", errors::kSqlSyntax},
      {R"(SELECT nosuchfunction("Name") FROM "Contacts")", errors::kSqlSyntax},
      {R"(SELECT * FROM "Contacts"; DELETE FROM "Contacts")", errors::kSqlSyntax},
      {"", errors::kSqlSyntax},
      {"   ", errors::kSqlSyntax},
      {R"(VACUUM)", errors::kSqlSyntax},
      {R"(SELECT  FROM "Contacts")", errors::kSqlSyntax},
      {R"(INSERT INTO "Contacts" () VALUES ())", errors::kSqlSyntax},
      {R"(UPDATE "Contacts" SET  WHERE rowid=1)", errors::kSqlSyntax},
      {R"(SELECT "Name" FROM "Contacts" WHERE "Name" LIKE 'A%' ESCAPE 'ab')", errors::kSqlError},
      {R"(SELECT * FROM "Contactz")", errors::kTableMissing},
      {R"(SELECT * FROM "Contacts", "Nope")", errors::kTableMissing},
      {R"(SELECT * FROM ryxhost_fields)", errors::kTableMissing},
      {R"(INSERT INTO "Nope" ("A") VALUES (1))", errors::kTableMissing},
      {R"(UPDATE "Nope" SET "A" = 1)", errors::kTableMissing},
      {R"(DELETE FROM "Nope" WHERE rowid=1)", errors::kTableMissing},
      {R"(SELECT "Nme" FROM "Contacts")", errors::kFieldMissing},
      {R"(SELECT "Name" FROM "Contacts" WHERE "City" = "Boston")", errors::kFieldMissing},
      {R"(SELECT "Clients"."Number" FROM "Clients")", errors::kFieldMissing},
      {R"(INSERT INTO "Contacts" ("Nme") VALUES ('x'))", errors::kFieldMissing},
      {R"(UPDATE "Contacts" SET "Nme" = 'x' WHERE rowid=1)", errors::kFieldMissing},
      {R"(INSERT INTO "Contacts" ("Label") VALUES ('x'))", errors::kFieldNotModifiable},
      {R"(UPDATE "Contacts" SET "Label" = 'x')", errors::kFieldNotModifiable},
      {R"(INSERT INTO "Contacts" ("rowid") VALUES ('5'))", errors::kFieldNotModifiable},
      {R"(DELETE FROM "FileMaker_Tables")", errors::kSqlError},
  };
  for (const auto& c : cases) {
    // The text starts out filled so that the check below can tell an emptied result from one the
    // call never touched: a failure must not leave an old answer behind.
    std::string out = "untouched";
    Status s = file->executeSQLText(c.sql, {}, ",", "\r", &out);
    EXPECT_EQ(s.code, c.code) << c.sql << ": " << s.message;
    EXPECT_FALSE(s.message.empty()) << c.sql;
    EXPECT_EQ(out, "") << c.sql;
  }
  // All four contacts are still there, so the DELETE after the semicolon didn't run and none of
  // the failed inserts added a record.
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts")"), "4");
}

// A table and a field written otherwise than they were made, in letters beyond a-z, are found
// wherever a statement names them, and a calculation's field references find them too.
TEST_F(SqlTest, NamesThatDifferBeyondAToZAreOneName) {
  // {T} and {F} stand for the names as the table is created with, {t} and {f} for the same names
  // written otherwise. Each pair gets a table of its own.
  for (const NamePair& names : kNamePairs) {
    SCOPED_TRACE(names.table);
    ASSERT_TRUE(run(withNames(R"(CREATE TABLE "{T}" ("{F}" varchar, "n" numeric))", names)).ok());
    const std::pair<std::string, std::string> steps[] = {
        {R"(INSERT INTO "{t}" ("{f}", "n") VALUES ('one', 1))", ""},
        {R"(INSERT INTO "{t}" ("n", "{f}") VALUES (2, 'two'))", ""},
        {R"(SELECT "{f}" FROM "{t}" ORDER BY "{f}")", "one\rtwo"},
        {R"(SELECT {f} FROM {t} WHERE n = 2)", "two"},
        {R"(SELECT "{t}"."{f}" FROM "{T}" WHERE "{t}"."n" = 2)", "two"},
        {"SELECT \"\u00f1\".\"{f}\" FROM \"{t}\" AS \"\u00d1\" WHERE \"\u00d1\".\"n\" = 1", "one"},
        {R"(SELECT "{f}", COUNT(*) FROM "{t}" GROUP BY "{F}" ORDER BY "{f}" DESC)", "two,1\rone,1"},
        {"SELECT \"{f}\" AS \"\u00f1\" FROM \"{t}\" ORDER BY \"\u00d1\" DESC", "two\rone"},
        {R"(SELECT "n" FROM "{T}" WHERE "{f}" IN (SELECT "{F}" FROM "{t}" WHERE "{f}" = 'one'))", "1"},
        {R"(UPDATE "{t}" SET "{f}" = 'uno' WHERE "{f}" = 'one')", ""},
        {R"(SELECT "{F}", "{t}".ROWMODID FROM "{T}" WHERE "n" = 1)", "uno,1"},
        {R"(DELETE FROM "{t}" WHERE "{f}" = 'two')", ""},
        {R"(SELECT "TableName" FROM "FileMaker_Tables" WHERE "TableName" = '{T}')", "{T}"},
        {R"(SELECT "FieldName" FROM "FileMaker_Fields" WHERE "TableName" = '{T}')", "{F}\rn"},
        {R"(SELECT "{F}" FROM "{T}")", "uno"},
    };
    // The expected text gets the names filled in too, since the catalog must answer with the name
    // as it was made, whichever way it was asked for.
    for (const auto& [sql, expected] : steps) EXPECT_EQ(text(withNames(sql, names)), withNames(expected, names)) << withNames(sql, names);

    // A calculation needs a layout and a window on it before a field written without its table can
    // be resolved. The layout itself is built from the other spelling of both names.
    ASSERT_TRUE(file->addLayout(withNames("{T} Card", names), names.tableAsked, {names.fieldAsked}).ok());
    ASSERT_TRUE(file->setWindow({withNames("{T} Card", names), 1}).ok());
    // The same field is read once with its table and once bare, and both find the 'uno' that the
    // steps left behind.
    EXPECT_EQ(eval(withNames("{t}::{f} & \"/\" & {f}", names)), "uno/uno");
    EXPECT_EQ(eval(withNames(R"(FieldNames ( Get ( FileName ) ; "{t}" ))", names)), withNames("{F}\rn", names));
    EXPECT_EQ(eval(withNames(R"(FieldType ( Get ( FileName ) ; "{t}::{f}" ))", names)), "Standard Text Unindexed 1");
    EXPECT_EQ(eval(withNames(R"(FieldNames ( Get ( FileName ) ; "{t} card" ))", names)), names.field);
    // This comes last because it removes the record that the calculations read. The table itself
    // stays, so the count answers 0 and not an error.
    ASSERT_TRUE(run(withNames(R"(TRUNCATE TABLE "{t}")", names)).ok());
    EXPECT_EQ(text(withNames(R"(SELECT COUNT(*) FROM "{T}")", names)), "0");
  }
}

// A number field named beyond a-z and written otherwise is the field a statement writes into
// and reads from, and its value is one number on every road, with every digit.
TEST_F(SqlTest, ANumberFieldNamedBeyondAToZIsWrittenAndReadAsOneNumber) {
  for (const NamePair& names : kNamePairs) {
    SCOPED_TRACE(names.table);
    ASSERT_TRUE(run(withNames(R"(CREATE TABLE "{T}" ("{F}" numeric, "k" varchar))", names)).ok());
    // The number has 21 digits, more than a double or a 64-bit integer can hold exactly, so a
    // detour through either would lose the last ones. UNION drops duplicates, so a single row
    // proves that the stored value equals the literal, and NULLIF gives NULL only when its
    // operands are equal. The remainder by 7 is 5 only if all the digits are intact.
    const std::pair<std::string, std::string> steps[] = {
        {R"(INSERT INTO "{t}" ("{f}", "k") VALUES (123456789012345678901, 'a'))", ""},
        {R"(UPDATE "{t}" SET "{f}" = "{F}" + 1 WHERE "k" = 'a')", ""},
        {R"(SELECT "{f}" FROM "{T}" UNION SELECT 123456789012345678902 FROM "{t}")", "123456789012345678902"},
        {R"(SELECT COUNT(*) FROM "{t}" WHERE NULLIF("{f}", 123456789012345678902) IS NULL)", "1"},
        {R"(SELECT MOD("{F}", 7) FROM "{t}")", "5"},
    };
    for (const auto& [sql, expected] : steps) EXPECT_EQ(text(withNames(sql, names)), expected) << withNames(sql, names);
  }
}

TEST_F(SqlTest, HugeStatementsAreAnsweredWithoutExhaustingTheStack) {
  // A hundred thousand nested parentheses must end in an ordinary error, not in a crash from one
  // level of recursion per parenthesis.
  std::string deep = "SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')') + " FROM \"Contacts\"";
  EXPECT_EQ(errorCode(deep), errors::kSqlSyntax);
  // Length, unlike nesting, is no reason to refuse: the 10 letters of Ann Archer and 2000 times
  // 'x' give 2010.
  std::string longChain = "SELECT LENGTH(\"Name\"";
  for (int i = 0; i < 2000; ++i) longChain += " + 'x'";
  longChain += ") FROM \"Contacts\" WHERE rowid = 1";
  EXPECT_EQ(text(longChain), "2010");
}

// A chain of operators of any length answers, as the host's own has no limit: a month's sum of
// 31 fields is ordinary. Credit holds 1500, 250.5, 0 and 75.
TEST_F(SqlTest, ChainsOfOperatorsOfAnyLengthAnswer) {
  // Writes the term n times with the operator between, so n terms have n - 1 operators. No
  // parentheses are added, which leaves the grouping to the precedence of the operators in the
  // statement.
  auto chain = [](size_t n, const std::string& term, const std::string& op) {
    std::string out = term;
    for (size_t k = 1; k < n; ++k) out += " " + op + " " + term;
    return out;
  };
  // Regrouping a long chain must not change its meaning. 1 minus 999 ones is -998 only from left
  // to right. With 300 and 299 terms the minus takes just the first of the second chain: 22500 -
  // 75 + 298 * 75 = 44775. NOT covers only the first comparison of its OR chain, and the AND
  // inside BETWEEN isn't a link of the chain. In the last case 6 % 5 is 1, a quarter of it is
  // 0.25, and times 2 ^ 2 that is 1 again.
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT " + chain(31, R"("Credit")", "+") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')", "2325"},
      {"SELECT " + chain(17, R"("Name" + '-')", "+") + R"( FROM "Contacts" WHERE "Name" = 'Ann Archer')",
       [] {
         // The term is itself a join, so 17 of them make one flat chain of 34 operands, and the
         // result must still alternate name and dash.
         std::string s;
         for (int k = 0; k < 17; ++k) s += "Ann Archer-";
         return s;
       }()},
      {"SELECT " + chain(30, R"(("Credit" * 2 - 1))", "+") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')", "4470"},
      {"SELECT " + chain(30, R"("Credit" * 2 - 1)", "+") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')", "4470"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + chain(29, R"("Credit")", "*") + " > 0", "3"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + chain(1000, R"("Credit" > -1)", "AND"), "4"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE )" + chain(1000, R"("Credit" > -1)", "AND") + R"( AND "Credit" BETWEEN 1 AND 100)", "1"},
      {R"(SELECT COUNT(*) FROM "Contacts" WHERE NOT )" + chain(1000, R"("Credit" < 0)", "OR"), "4"},
      {"SELECT " + chain(1000, "1", "+") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')", "1000"},
      {"SELECT " + chain(1000, "1", "-") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')", "-998"},
      {"SELECT LENGTH(" + chain(1000, "'x'", "+") + R"() FROM "Contacts" WHERE "Name" = 'dana dale')", "1000"},
      {"SELECT " + chain(300, R"("Credit")", "+") + " - " + chain(299, R"("Credit")", "+") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')",
       "44775"},
      // Marks of dates and long numbers travel through the chain as through each operator.
      {R"(SELECT "Issued" + 1 + 1 + 1 - 2 + 30 FROM "Invoices" WHERE "Number" = 'INV-1001')", "2024-02-10"},
      {"SELECT 12345678901234567890123456789 + " + chain(200, "1", "+") + R"( FROM "Contacts" WHERE "Name" = 'dana dale')",
       "12345678901234567890123456989"},
      {"SELECT 2 * " + chain(40, "1", "*") + R"( * 3 % 5 / 4 * 2 ^ 2 FROM "Contacts" WHERE "Name" = 'dana dale')", "1"},
  };
  // The failure message shows only the first 160 characters, as some of these statements run to
  // thousands.
  for (const auto& [sql, expected] : cases) EXPECT_EQ(text(sql), expected) << sql.substr(0, 160);
}

TEST_F(SqlTest, MessagesNameWhatIsWrong) {
  // For a failed statement the helper gives the code and the message as its text, so both are
  // compared at once. The name is quoted in the message just as the statement wrote it.
  EXPECT_EQ(text(R"(SELECT * FROM "Contactz")"), R"(ERROR 106: The table named "Contactz" does not exist.)");
  EXPECT_EQ(text(R"(SELECT "Nme" FROM "Contacts")"), R"(ERROR 102: The field named "Nme" does not exist.)");
  // Columns count from 1, and the position is that of the bad literal, not of the word DATE before
  // it: the quote that opens 'soon' is the 51st character.
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "Born" = DATE 'soon')"),
            R"(ERROR 8310: Invalid DATE literal near "'soon'" (line 1, column 51).)");
}

}  // namespace
}  // namespace hostdb::testing
