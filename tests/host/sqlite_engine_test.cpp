// The stand-in host answering from its database: SQL and calculations through the FM_ calls on
// the demo solution "Sales", the values as the plug-in receives them, schema changes and what
// the catalog and the evaluator say after them, the host's errors, a registered function called
// from a calculation, the choice of file, and the recording mode beside the database.
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"
#include "sdk/SqliteEngine.h"

using namespace ryxhost;

namespace {

using Rows = std::vector<std::vector<HostValue>>;

// Drives the host through its FM_ calls with a SqliteEngine behind it and checks texts, typed
// rows, calculations and errors against known demo data. SetUp makes a demo solution the host's
// engine and then creates the environment. SQL goes in through ExecuteFileSQL or its text form,
// calculations through Evaluate, and the fixture's helpers turn the answers into strings and
// HostValues that can be compared. RegisteredFunctionTest adds callbacks through which a
// calculation runs SQL in its own session. Tests that put another engine in place with
// setHostEngine put engine_ back before they end.
std::u16string number(long n) { return utf16FromUTF8(std::to_string(n)); }

class SqliteEngineTest : public HostTest {
 protected:
  // The base class resets the host first, so the engine must be set after it. If the solution
  // can't be opened, the assertion leaves SetUp before a null engine is handed to the host.
  void SetUp() override {
    HostTest::SetUp();
    hostdb::Status status;
    engine_ = openDemoSolution({}, &status);
    ASSERT_TRUE(engine_) << status.message;
    setHostEngine(engine_);
    env_ = newEnvironment(1);
  }
  void TearDown() override {
    // The environment is itself a host object. It has to go back before the base class compares
    // the count of live objects with the one taken at the start.
    env_.reset();
    HostTest::TearDown();
  }

  struct TextOutcome {
    fmx::errcode error;
    std::u16string text;  // the result's text, or the host's message
  };
  // Runs one statement and returns its text result. The host objects made in the call's arguments
  // are temporaries that live until the full expression ends, so they stay valid throughout the
  // call. On an error the same result object holds the host's message.
  TextOutcome sqlText(const std::u16string& sql, const std::vector<HostValue>& parameters = {},
                      char16_t columnSeparator = u',', char16_t rowSeparator = u'\r',
                      const std::u16string& fileName = {}) {
    fmx::DataAutoPtr result;
    fmx::errcode error = env_->ExecuteFileSQLTextResult(*newText(sql), *newText(fileName),
                                                        *newDataVect(parameters), *result,
                                                        columnSeparator, rowSeparator);
    return {error, valueOf(*result).asText()};
  }
  // The text result, or "ERROR <code>: <message>".
  std::u16string text(const std::u16string& sql, const std::vector<HostValue>& parameters = {}) {
    TextOutcome outcome = sqlText(sql, parameters);
    // A failure becomes part of the returned text, so a table of cases needs a single comparison
    // and an unexpected error shows its code and message in the test's output.
    if (outcome.error != 0) return u"ERROR " + number(outcome.error) + u": " + outcome.text;
    return outcome.text;
  }

  // After an error, rows is not empty: it holds one row whose first cell is the host's message.
  struct RowsOutcome {
    fmx::errcode error;
    Rows rows;
  };
  RowsOutcome sqlRows(const std::u16string& sql, const std::vector<HostValue>& parameters = {},
                      const std::u16string& fileName = {}) {
    fmx::RowVectAutoPtr result;
    fmx::errcode error = env_->ExecuteFileSQL(*newText(sql), *newText(fileName),
                                              *newDataVect(parameters), *result);
    return {error, rowsOf(*result)};
  }
  // A function that returns a value can't use ASSERT, so a failed statement is reported here and
  // the test goes on with whatever rows came back.
  Rows rows(const std::u16string& sql, const std::vector<HostValue>& parameters = {}) {
    RowsOutcome outcome = sqlRows(sql, parameters);
    EXPECT_EQ(outcome.error, 0) << utf8FromUTF16(sql);
    return outcome.rows;
  }
  // The assertion leaves this helper, not the test that called it: after a failed statement the
  // test is marked as failed but still runs its next lines.
  void run(const std::u16string& sql, const std::vector<HostValue>& parameters = {}) {
    TextOutcome outcome = sqlText(sql, parameters);
    ASSERT_EQ(outcome.error, 0) << utf8FromUTF16(sql) << ": " << utf8FromUTF16(outcome.text);
  }

  struct EvalOutcome {
    fmx::errcode error;
    HostValue value;
  };
  // Without an environment of its own the calculation runs in the fixture's session 1.
  EvalOutcome evaluate(const std::u16string& calculation, const fmx::ExprEnv* env = nullptr) {
    fmx::DataAutoPtr result;
    fmx::errcode error = (env ? *env : *env_).Evaluate(*newText(calculation), *result);
    return {error, valueOf(*result)};
  }
  // The calculation's text, or "ERROR <code>".
  std::u16string eval(const std::u16string& calculation) {
    EvalOutcome outcome = evaluate(calculation);
    // There is no message to add, unlike in text(): a failed calculation writes nothing to its
    // result.
    if (outcome.error != 0) return u"ERROR " + number(outcome.error);
    return outcome.value.asText();
  }

  std::shared_ptr<SqliteEngine> engine_;
  Owned<fmx::ExprEnv> env_;
};

// One row of a table of cases: a statement or a calculation, and the text it must give.
struct TextCase {
  const char16_t* input;
  const char16_t* expected;
};

// --- Statements -------------------------------------------------------------------------------

TEST_F(SqliteEngineTest, EachStatementFormAnswersWithTheCallersText) {
  // "Clients" and "Contacts" are two occurrences of one table, so record 1 is Ann Archer through
  // either. The cast reads '11/30/1975' as month, day and year, while a date in a text result
  // comes out as 1975-11-30. For "+", the operands decide: 480.75 and 200 give 680.75, two texts
  // are joined.
  const TextCase cases[] = {
      // Table occurrences, ROWID, joins over two occurrences.
      {uR"(SELECT "Name" FROM "Clients" WHERE rowid = 1)", u"Ann Archer"},
      {uR"(SELECT ROWID FROM "Contacts" WHERE upper("City") = 'BOSTON')", u"1\r4"},
      {uR"(SELECT "Invoices"."Number", "Clients"."Name" FROM "Invoices" JOIN "Clients" ON "Clients".rowid = "Invoices"."ContactID" ORDER BY "Invoices"."Number")",
       u"INV-1001,Ann Archer\rINV-1002,Bob Baker\rINV-1003,Ann Archer"},
      // Typed literals and casts.
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Born" = DATE '1980-04-12')", u"Ann Archer"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "CallAt" = TIME '11:15:30')", u"Cleo O'Brien"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Created" = TIMESTAMP '2023-02-11 16:40:00.000')",
       u"Bob Baker"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Born" = cast('11/30/1975' AS date))", u"Bob Baker"},
      {uR"(SELECT cast("Issued" AS varchar) + '/' + cast("Amount" AS varchar) FROM "Invoices" WHERE rowid = 2)",
       u"2024-01-22/480.75"},
      // "+" joins texts and adds numbers.
      {uR"(SELECT "Name" + ' / ' + "City" FROM "Contacts" WHERE rowid = 1)", u"Ann Archer / Boston"},
      {uR"(SELECT "Amount" + "Paid" FROM "Invoices" WHERE rowid = 2)", u"680.75"},
      // upper, LIKE with the letter case kept, IN, ORDER BY.
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Name" LIKE 'dana%')", u"dana dale"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Name" LIKE 'Dana%')", u""},
      {uR"(SELECT "Name" FROM "Contacts" WHERE upper("Name") LIKE 'DANA%')", u"dana dale"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "City" IN ('Boston', 'Dublin') ORDER BY "Name" DESC)",
       u"dana dale\rCleo O'Brien\rAnn Archer"},
      // Every type of field in its text form; an empty field is empty.
      {uR"(SELECT rowid, Contacts.* FROM "Contacts" WHERE rowid = 2)",
       u"2,Bob Baker,Chicago,1975-11-30,250.5,14:00:00,2023-02-11 16:40:00,,Boston,Bob Baker (Chicago)"},
      {uR"(SELECT "Number", "Balance", "TaxRate" FROM "Invoices" ORDER BY "Number")",
       u"INV-1001,0,0.2\rINV-1002,280.75,0.2\rINV-1003,99.9,0.2"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE rowid = 99)", u""},
      // Text beyond ASCII, a character outside the basic plane included, both ways.
      {u"SELECT 'Zoë ' + \"Name\" + ' \U0001F600' FROM \"Contacts\" WHERE rowid = 1",
       u"Zoë Ann Archer \U0001F600"},
  };
  // The default separators apply: a comma between columns and a carriage return between rows, with
  // none after the last row.
  for (const TextCase& c : cases) EXPECT_EQ(text(c.input), c.expected) << utf8FromUTF16(c.input);
}

TEST_F(SqliteEngineTest, TextResultsUseTheCallersSeparators) {
  struct Case {
    char16_t column;
    char16_t row;
    const char16_t* expected;
  };
  // The second case uses separators outside ASCII. The third uses the same one for columns and
  // rows, which the host accepts although the text no longer shows where a row ends.
  const Case cases[] = {
      {u'\t', u'\n', u"INV-1001\t1200\nINV-1002\t480.75\nINV-1003\t99.9"},
      {u'·', u'¶', u"INV-1001·1200¶INV-1002·480.75¶INV-1003·99.9"},
      {u'|', u'|', u"INV-1001|1200|INV-1002|480.75|INV-1003|99.9"},
  };
  for (const Case& c : cases) {
    TextOutcome outcome =
        sqlText(uR"(SELECT "Number", "Amount" FROM "Invoices" ORDER BY "Number")", {}, c.column, c.row);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.text, c.expected);
  }
}

TEST_F(SqliteEngineTest, TypedRowsFollowTheFieldsHostTypes) {
  Rows result = rows(
      uR"(SELECT "Name", "Born", "Credit", "CallAt", "Created", "Photo", "Label", rowid FROM "Contacts" WHERE rowid = 2)");
  ASSERT_EQ(result.size(), 1u);
  // The container field without a value arrives as an empty text, not as an empty container. The
  // calculated Label is a text and rowid a number.
  const std::vector<HostValue> expected = {
      HostValue::fromText(u"Bob Baker"),
      HostValue::fromDate(1975, 11, 30),
      HostValue::fromNumber(250.5),
      HostValue::fromTime(14, 0, 0),
      HostValue::fromTimestamp(2023, 2, 11, 16, 40, 0),
      HostValue::fromText(u""),
      HostValue::fromText(u"Bob Baker (Chicago)"),
      HostValue::fromNumber(2),
  };
  EXPECT_EQ(result[0], expected);

  // As the plug-in reads them through the fmx classes.
  fmx::RowVectAutoPtr hostRows;
  ASSERT_EQ(env_->ExecuteFileSQL(*newText(uR"(SELECT "Born", "Created" FROM "Clients" WHERE rowid = 4)"),
                                 *newText(u""), *newDataVect(), *hostRows),
            0);
  // The size is asserted before row 0 is touched, as the reference below needs a row to refer to.
  ASSERT_EQ(hostRows->Size(), 1u);
  const fmx::DataVect& row = hostRows->At(0);
  EXPECT_EQ(row.At(0).GetNativeType(), fmx::Data::kDate);
  EXPECT_EQ(dateTimeOf(row.AtAsDate(0)), (HostDateTime{2001, 1, 15}));
  EXPECT_EQ(row.At(1).GetNativeType(), fmx::Data::kTimestamp);
  EXPECT_EQ(dateTimeOf(row.AtAsTimeStamp(1)), (HostDateTime{2023, 4, 2, 12, 0, 0, 0}));

  // The catalog answers with typed values as well: TableID is a number. The ids follow the order
  // of the occurrences, from 1065089 for Contacts to 1065091 for Clients.
  Rows catalog = rows(uR"(SELECT "TableName", "TableID" FROM "FileMaker_Tables" WHERE "TableName" = 'Clients')");
  EXPECT_EQ(catalog, (Rows{{HostValue::fromText(u"Clients"), HostValue::fromNumber(1065091)}}));
}

// What the plug-in reads of a row's cell through each of the FM_ calls that read one: the
// Data's own and the vector's.
struct CellReading {
  bool valid = false;
  bool empty = false;
  fmx::int32 type = 0;
  fmx::int32 locale = 0;
  std::u16string text;  // through GetSize and GetUnicode
  // Read through the row's own AtAsText, beside the text read from the cell's Data, so that a
  // difference between the two ways shows. The other vector fields do the same for numbers, dates,
  // times and containers.
  std::u16string vectorText;
  double number = 0;
  fmx::int32 whole = 0;
  double vectorNumber = 0;
  HostDateTime date, time, timestamp;
  HostDateTime vectorDate, vectorTime, vectorTimestamp;
  fmx::int32 streams = 0;
  fmx::uint32 bytes = 0;
  std::vector<BinaryStream> vectorStreams;
  // Compares member by member, so a field added here counts in the comparison without further
  // work, provided read() fills it.
  bool operator==(const CellReading&) const = default;
};

// Copies by the text's size instead of stopping at a zero, so a zero unit inside the text
// survives. An empty text skips the copy, as there is nothing to fetch.
std::u16string unitsOf(const fmx::Text& text) {
  std::u16string units(text.GetSize(), u'\0');
  if (!units.empty())
    text.GetUnicode(reinterpret_cast<fmx::unichar16*>(units.data()), 0,
                    static_cast<fmx::uint32>(units.size()));
  return units;
}

// The order must follow HostDateTime's members: year, month, day, hour, minute, second,
// microsecond.
HostDateTime partsOf(const fmx::DateTime& d) {
  return {d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSec(), d.GetUSec()};
}

// Calls each getter whatever the cell's type, even a date getter on a text. What such a reading
// gives doesn't matter here; the test requires that a database cell and a host-made value give the
// same.
CellReading read(const fmx::DataVect& row, fmx::uint32 column) {
  const fmx::Data& data = row.At(column);
  CellReading r;
  r.valid = data.IsValid();
  r.empty = data.IsEmpty();
  r.type = data.GetNativeType();
  r.locale = localeKindOf(data.GetLocale());
  r.text = unitsOf(data.GetAsText());
  r.vectorText = unitsOf(row.AtAsText(column));
  r.number = data.GetAsNumber().AsFloat();
  r.whole = data.GetAsNumber().AsLong();
  r.vectorNumber = row.AtAsNumber(column).AsFloat();
  r.date = partsOf(data.GetAsDate());
  r.time = partsOf(data.GetAsTime());
  r.timestamp = partsOf(data.GetAsTimeStamp());
  r.vectorDate = partsOf(row.AtAsDate(column));
  r.vectorTime = partsOf(row.AtAsTime(column));
  r.vectorTimestamp = partsOf(row.AtAsTimeStamp(column));
  r.streams = data.GetBinaryData().GetCount();
  r.bytes = data.GetBinaryData().GetTotalSize();
  r.vectorStreams = streamsOf(row.AtAsBinaryData(column));
  return r;
}

// A row the database answers is read, cell by cell and through every call, as the same values
// made by the host itself: texts with every unit (a 0 and a surrogate pair among them), numbers,
// dates, times, timestamps, containers and a field without a value.
TEST_F(SqliteEngineTest, EveryCellOfAnAnswerReadsAsTheValueTheHostMakes) {
  std::u16string name = u"Zo\u00eb ";
  // The zero is appended by itself because a zero inside the literal would end the string there.
  // The finished name has 8 units: four for "Zoë" and the space, one for the zero, two for the
  // surrogate pair and one for "!".
  name.push_back(u'\0');
  name += u"\U0001F600!";
  const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xFF};
  const std::vector<HostValue> stored = {
      HostValue::fromText(name),           HostValue::fromDate(1999, 2, 28),
      HostValue::fromNumber(-12.5),        HostValue::fromTime(7, 5, 1, 500000),
      HostValue::fromTimestamp(2024, 2, 29, 23, 59, 58), HostValue::fromContainer(u"\u00e9mile.png", bytes),
  };
  run(uR"(INSERT INTO "Contacts" ("Name", "Born", "Credit", "CallAt", "Created", "Photo") VALUES (?, ?, ?, ?, ?, ?))",
      stored);
  std::vector<HostValue> expected = stored;
  // The three values added here belong to the extra columns of the query below: the empty "City",
  // -12.5 * 2 = -25, and the year of 1999-02-28 cast to a text.
  expected.push_back(HostValue::fromText(u""));  // "City": no value
  expected.push_back(HostValue::fromNumber(-25));
  expected.push_back(HostValue::fromText(u"1999"));

  // Inside this test the name hides the fixture's rows() helper. The record just inserted is
  // number 5, as the demo solution starts with four contacts.
  fmx::RowVectAutoPtr rows;
  ASSERT_EQ(env_->ExecuteFileSQL(
                *newText(uR"(SELECT "Name", "Born", "Credit", "CallAt", "Created", "Photo", "City", "Credit" * 2, cast(YEAR("Born") AS varchar) FROM "Contacts" WHERE rowid = 5)"),
                *newText(u""), *newDataVect(), *rows),
            0);
  ASSERT_EQ(rows->Size(), 1u);
  const fmx::DataVect& row = rows->At(0);
  EXPECT_EQ(valuesOf(row), expected);
  // The same values built by the host itself serve as the reference for the cell-by-cell reading.
  Owned<fmx::DataVect> made = newDataVect(expected);
  ASSERT_EQ(row.Size(), made->Size());
  for (fmx::uint32 column = 0; column < row.Size(); ++column) {
    // Puts the column's number into the failure message, which otherwise would not say which cell
    // differed.
    SCOPED_TRACE(column);
    EXPECT_EQ(read(row, column), read(*made, column));
  }
  // Two equal readings could both have lost the same units, so one text is also checked against
  // the name it was stored from.
  EXPECT_EQ(read(row, 0).vectorText, name);
}

TEST_F(SqliteEngineTest, ParametersBindWithTheirHostTypes) {
  struct Case {
    const char16_t* sql;
    std::vector<HostValue> parameters;
    const char16_t* expected;
  };
  // The type of a parameter decides what the statement does with it: 2 + 3 gives 5 as numbers, but
  // the text "2" + 3 gives "23". A true boolean binds as 1 and so finds record 1. The last text
  // contains SQL of its own; as a bound value it is merely compared with "City" and matches
  // nothing.
  const Case cases[] = {
      {uR"(SELECT "Name" FROM "Contacts" WHERE "City" = ? AND "Credit" > ?)",
       {HostValue::fromText(u"Boston"), HostValue::fromNumber(100)}, u"Ann Archer"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Credit" = ?)", {HostValue::fromNumber(250.5)}, u"Bob Baker"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE rowid = ?)", {HostValue::fromBoolean(true)}, u"Ann Archer"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Born" = ?)", {HostValue::fromDate(1992, 7, 1)}, u"Cleo O'Brien"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "CallAt" = ?)", {HostValue::fromTime(17, 45, 0)}, u"dana dale"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "Created" = ?)",
       {HostValue::fromTimestamp(2023, 1, 5, 10, 15, 0)}, u"Ann Archer"},
      {u"SELECT ? + ? FROM \"Contacts\" WHERE rowid = 1", {HostValue::fromNumber(2), HostValue::fromNumber(3)}, u"5"},
      {u"SELECT ? + ? FROM \"Contacts\" WHERE rowid = 1", {HostValue::fromText(u"2"), HostValue::fromNumber(3)}, u"23"},
      {u"SELECT ? + '!' FROM \"Contacts\" WHERE rowid = 1", {HostValue::fromText(u"Zoë \U0001F600")}, u"Zoë \U0001F600!"},
      // An empty value of any type is SQL's NULL.
      {u"SELECT coalesce(?, 'none') + coalesce(?, '/none') FROM \"Contacts\" WHERE rowid = 1",
       {HostValue::emptyOf(fmx::Data::kNumber), HostValue::fromText(u"")}, u"none/none"},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "City" = ?)", {HostValue::fromText(u"'; DROP TABLE \"Contacts\" --")},
       u""},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.sql, c.parameters), c.expected) << utf8FromUTF16(c.sql);
  // Two markers with one parameter are an error; the missing one is not taken as NULL.
  EXPECT_EQ(sqlText(uR"(SELECT "Name" FROM "Contacts" WHERE "City" = ? AND "Credit" > ?)",
                    {HostValue::fromText(u"Boston")})
                .error,
            hostdb::errors::kSqlError);
  // The four contacts are still there, so the statement inside the last parameter was not run.
  EXPECT_EQ(text(uR"(SELECT COUNT(*) FROM "Contacts")"), u"4");
}

TEST_F(SqliteEngineTest, RecordChangesKeepEveryValueTheyWereGiven) {
  // Holds a zero and a line end, which must come back unchanged, so the container can't be treated
  // as text on its way.
  const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xFF, '\r', '\n'};
  const std::vector<HostValue> values = {
      HostValue::fromText(u"Émile Zoë"),         HostValue::fromDate(1999, 2, 28),
      HostValue::fromNumber(12.5),               HostValue::fromTime(7, 5, 1, 500000),
      HostValue::fromTimestamp(2024, 2, 29, 23, 59, 58), HostValue::fromContainer(u"émile.png", bytes),
  };
  run(uR"(INSERT INTO "Contacts" ("Name", "Born", "Credit", "CallAt", "Created", "Photo") VALUES (?, ?, ?, ?, ?, ?))",
      values);
  EXPECT_EQ(rows(uR"(SELECT "Name", "Born", "Credit", "CallAt", "Created", "Photo" FROM "Contacts" WHERE rowid = 5)"),
            Rows{values});
  // In a text result a container is its file name and 500000 microseconds become ".5". Label is
  // worked out from the name and the city, so without a city its brackets stay empty.
  EXPECT_EQ(text(uR"(SELECT "Photo", "CallAt", "Label" FROM "Clients" WHERE rowid = 5)"),
            u"émile.png,07:05:01.5,Émile Zoë ()");

  // The new credit is worked out from the stored one, 12.5 + 0.25 = 12.75, and Label follows the
  // new city without being set.
  run(uR"(UPDATE "Contacts" SET "Credit" = "Credit" + ?, "City" = ? WHERE rowid = ?)",
      {HostValue::fromNumber(0.25), HostValue::fromText(u"Lyon"), HostValue::fromNumber(5)});
  EXPECT_EQ(text(uR"(SELECT "Credit", "Label" FROM "Contacts" WHERE rowid = 5)"), u"12.75,Émile Zoë (Lyon)");
  // Deleting through "Clients" removes records 1 and 4 from "Contacts" as well, since both names
  // lead to the same table. The records left keep their numbers.
  run(uR"(DELETE FROM "Clients" WHERE "City" = ?)", {HostValue::fromText(u"Boston")});
  EXPECT_EQ(text(uR"(SELECT rowid FROM "Contacts")"), u"2\r3\r5");
  // A record change has no rows to give.
  EXPECT_EQ(sqlRows(uR"(UPDATE "Contacts" SET "City" = 'Rome' WHERE rowid = 2)").rows, Rows{});
}

// --- Schema changes ---------------------------------------------------------------------------

TEST_F(SqliteEngineTest, EachSchemaChangeShowsInTheCatalogAndTheEvaluator) {
  // Both catalog queries are built once; the one on tables runs again after the drop, to show that
  // the table's entry is gone.
  const std::u16string tables = uR"(SELECT "TableName", "TableID", "BaseTableName", "BaseFileName", "ModCount" FROM "FileMaker_Tables" WHERE "TableName" = 'Tasks')";
  const std::u16string fields = uR"(SELECT "FieldName", "FieldType", "FieldID", "FieldClass", "FieldReps" FROM "FileMaker_Fields" WHERE "TableName" = 'Tasks')";

  // Covers seven field types, a global one included. The catalog has its own names for some:
  // numeric is listed as decimal, longvarbinary as binary, and "varchar global" as "global
  // varchar".
  run(uR"(CREATE TABLE "Tasks" ("Title" varchar, "Hours" numeric, "Due" date, "At" time, "Stamp" timestamp, "File" longvarbinary, "Owner" varchar global))");
  EXPECT_EQ(text(tables), u"Tasks,1065092,Tasks,Sales,0");
  EXPECT_EQ(text(fields),
            u"Title,varchar,1,Normal,1\rHours,decimal,2,Normal,1\rDue,date,3,Normal,1\rAt,time,4,Normal,1\r"
            u"Stamp,timestamp,5,Normal,1\rFile,binary,6,Normal,1\rOwner,global varchar,7,Normal,1");
  // The evaluator has to agree with the catalog: the new table comes last and has the next id
  // after 1065091.
  EXPECT_EQ(eval(u"TableNames(Get(FileName))"), u"Contacts\rInvoices\rClients\rTasks");
  EXPECT_EQ(eval(u"TableIDs(Get(FileName))"), u"1065089\r1065090\r1065091\r1065092");
  EXPECT_EQ(eval(u"FieldType(Get(FileName);\"Tasks::Owner\")"), u"Global Text Unindexed 1");

  // The new field gets the next id, 8, and the table's ModCount moves from 0 to 1.
  run(uR"(ALTER TABLE "Tasks" ADD "Notes" varchar)");
  EXPECT_EQ(text(uR"(SELECT "FieldID", "FieldType" FROM "FileMaker_Fields" WHERE "TableName" = 'Tasks' AND "FieldName" = 'Notes')"),
            u"8,varchar");
  EXPECT_EQ(text(uR"(SELECT "ModCount" FROM "FileMaker_Tables" WHERE "TableName" = 'Tasks')"), u"1");
  // Let keeps the field names in FN just to count them, so the answer is the count, 8, followed by
  // the ids 1 to 8 on lines of their own.
  EXPECT_EQ(eval(u"Let(FN=FieldNames(Get(FileName);\"Tasks\");ValueCount(FN)&¶&FieldIDs(Get(FileName);\"Tasks\"))"),
            u"8\r1\r2\r3\r4\r5\r6\r7\r8");

  // The dropped field goes from the catalog and the evaluator, the others keep their order, and a
  // query naming it fails with the code for a missing field.
  run(uR"(ALTER TABLE "Tasks" DROP "Hours")");
  EXPECT_EQ(text(uR"(SELECT "FieldName" FROM "FileMaker_Fields" WHERE "TableName" = 'Tasks')"),
            u"Title\rDue\rAt\rStamp\rFile\rOwner\rNotes");
  EXPECT_EQ(eval(u"FieldNames(Get(FileName);\"Tasks\")"), u"Title\rDue\rAt\rStamp\rFile\rOwner\rNotes");
  EXPECT_EQ(sqlText(uR"(SELECT "Hours" FROM "Tasks")").error, hostdb::errors::kFieldMissing);

  // An index shows in the third word of FieldType's answer, which turns from Unindexed to Indexed
  // and back once the index is dropped.
  run(uR"(CREATE INDEX ON "Tasks"."Title")");
  EXPECT_EQ(eval(u"FieldType(Get(FileName);\"Tasks::Title\")"), u"Standard Text Indexed 1");
  run(uR"(DROP INDEX ON "Tasks"."Title")");
  EXPECT_EQ(eval(u"FieldType(Get(FileName);\"Tasks::Title\")"), u"Standard Text Unindexed 1");

  run(uR"(INSERT INTO "Tasks" ("Title", "Due") VALUES ('Plan', DATE '2024-06-01'))");
  EXPECT_EQ(text(uR"(SELECT "Title", "Due" FROM "Tasks")"), u"Plan,2024-06-01");

  // Dropping the table takes its fields out of the catalog too, and the evaluator lists the three
  // first occurrences again.
  run(uR"(DROP TABLE "Tasks")");
  EXPECT_EQ(text(tables), u"");
  EXPECT_EQ(text(uR"(SELECT COUNT(*) FROM "FileMaker_Fields" WHERE "TableName" = 'Tasks')"), u"0");
  EXPECT_EQ(eval(u"TableNames(Get(FileName))"), u"Contacts\rInvoices\rClients");
  EXPECT_EQ(sqlText(uR"(SELECT * FROM "Tasks")").error, hostdb::errors::kTableMissing);
}

// --- Errors -----------------------------------------------------------------------------------

TEST_F(SqliteEngineTest, SyntaxMissingTableAndMissingFieldEachHaveTheirCode) {
  struct Case {
    const char16_t* sql;
    fmx::errcode code;
  };
  // Two statements are malformed, one of them by a quote that is left open. The last one names
  // "Boston" in double quotes, which makes it a field that doesn't exist, although SQLite by
  // itself can fall back to reading such a name as a text.
  const Case cases[] = {
      {uR"(SELEC "Name" FROM "Contacts")", hostdb::errors::kSqlSyntax},
      {uR"(SELECT "Name" FROM "Contacts" WHERE "City" = 'Boston)", hostdb::errors::kSqlSyntax},
      {uR"(SELECT * FROM "Contactz")", hostdb::errors::kTableMissing},
      {uR"(SELECT "Nme" FROM "Contacts")", hostdb::errors::kFieldMissing},
      // A double-quoted name is never taken for a text.
      {uR"(SELECT "Name" FROM "Contacts" WHERE "City" = "Boston")", hostdb::errors::kFieldMissing},
  };
  for (const Case& c : cases) {
    const std::string sql = utf8FromUTF16(c.sql);
    TextOutcome asText = sqlText(c.sql);
    EXPECT_EQ(asText.error, c.code) << sql;
    EXPECT_FALSE(asText.text.empty()) << sql;  // the host's message
    // The same statement runs again for rows: the code must be the same, and the message then sits
    // in the first cell of a single row.
    RowsOutcome asRows = sqlRows(c.sql);
    EXPECT_EQ(asRows.error, c.code) << sql;
    // Asserted, because the next line reads the first cell and needs a row to be there.
    ASSERT_EQ(asRows.rows.size(), 1u) << sql;
    EXPECT_EQ(asRows.rows[0][0].asText(), asText.text) << sql;
  }
  // Were two of these codes equal, the table above could pass without telling the errors apart.
  EXPECT_NE(hostdb::errors::kSqlSyntax, hostdb::errors::kTableMissing);
  EXPECT_NE(hostdb::errors::kTableMissing, hostdb::errors::kFieldMissing);
  EXPECT_NE(hostdb::errors::kSqlSyntax, hostdb::errors::kFieldMissing);
  EXPECT_EQ(text(uR"(SELECT * FROM "Contactz")"),
            u"ERROR 106: The table named \"Contactz\" does not exist.");
  EXPECT_EQ(text(uR"(SELECT "Nme" FROM "Contacts")"),
            u"ERROR 102: The field named \"Nme\" does not exist.");
}

// --- Calculations -----------------------------------------------------------------------------

TEST_F(SqliteEngineTest, TheEvaluatorAnswersFromTheDemoSolution) {
  // "Invoice List" is a layout, not a table: FieldNames lists the fields placed on it, with a
  // related one written as Clients::Name and its id as 1065091::1. An unknown function gives 1224
  // and a missing parameter 1201, the codes the host also gives for registered functions.
  const TextCase cases[] = {
      {u"Get(FileName)", u"Sales"},
      {u"Get(FilePath)", u""},
      {u"Get(LayoutName)", u"Contact Details"},
      {u"Get(LayoutTableName)", u"Contacts"},
      {u"Get(RecordID)", u"1"},
      {u"Let(TN=TableNames(Get(FileName));ValueCount(TN)&¶&TN&¶&TableIDs(Get(FileName)))",
       u"3\rContacts\rInvoices\rClients\r1065089\r1065090\r1065091"},
      {u"FieldNames(Get(FileName);\"Clients\")",
       u"Name\rCity\rBorn\rCredit\rCallAt\rCreated\rPhoto\rSearchText\rLabel"},
      {u"FieldNames(Get(FileName);\"Invoice List\")", u"Number\rIssued\rAmount\rBalance\rClients::Name"},
      {u"FieldIDs(Get(FileName);\"Invoice List\")", u"1\r3\r5\r9\r1065091::1"},
      {u"FieldType(Get(FileName);\"Contacts::Label\")", u"UnstoredCalc Text Unindexed 1"},
      {u"Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&¶&LN&¶&LayoutIDs(Get(FileName)))",
       u"2\rContact Details\rInvoice List\r1\r2"},
      {u"\"Zoë\" & \" \U0001F600\"", u"Zoë \U0001F600"},
      {u"NoSuchFunction(1)", u"ERROR 1224"},
      {u"ValueCount()", u"ERROR 1201"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(eval(c.input), c.expected) << utf8FromUTF16(c.input);

  // eval() turns answers into text, where the number 1 and the text "1" look alike, so the types
  // are checked here.
  EXPECT_EQ(evaluate(u"Get(RecordID)").value, HostValue::fromNumber(1));
  EXPECT_EQ(evaluate(u"Get(LayoutName)").value, HostValue::fromText(u"Contact Details"));
  // A failed calculation leaves the result alone.
  fmx::DataAutoPtr result;
  EXPECT_EQ(env_->Evaluate(*newText(u"NoSuchFunction(1)"), *result), 1224);
  // The count of writes tells a result that was left alone from one that was overwritten with
  // nothing.
  EXPECT_EQ(writesOf(*result).writes, 0);
}

// A function of the test's own plug-in: runs its first parameter as SQL through the calling
// environment and gives the text result, the session's id after a "#".
fmx::errcode sqlCallback(fmx::int16, const fmx::ExprEnv& env, const fmx::DataVect& parameters,
                         fmx::Data& result) {
  fmx::TextAutoPtr fileName;
  fmx::DataVectAutoPtr none;
  fmx::DataAutoPtr rows;
  // Uses the environment handed to the callback, not one of the test's, so the statement runs in
  // the session of the calculation that made the call.
  fmx::errcode error = env.ExecuteFileSQLTextResult(parameters.AtAsText(0), *fileName, *none,
                                                    *rows, ',', '\r');
  // Leaves before the result is written. The code becomes the calculation's own error, such as 106
  // for a missing table.
  if (error != 0) return error;
  std::u16string answer = valueOf(*rows).asText() + u"#" + number(static_cast<long>(env.SessionID()));
  fmx::LocaleAutoPtr locale;
  result.SetAsText(*newText(answer), *locale);
  return 0;
}

// Passes the number on as a number, so the test can see that a result keeps its type on the way
// back into the calculation.
fmx::errcode echoNumberCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect& parameters,
                                fmx::Data& result) {
  result.SetAsNumber(parameters.AtAsNumber(0));
  return 0;
}

// Hands the text result of its statement on as its own result, as the plug-in hands on a large
// result.
fmx::errcode handOnCallback(fmx::int16, const fmx::ExprEnv& env, const fmx::DataVect& parameters,
                            fmx::Data& result) {
  fmx::TextAutoPtr fileName;
  fmx::DataVectAutoPtr none;
  fmx::DataAutoPtr rows;
  const fmx::errcode error = env.ExecuteFileSQLTextResult(parameters.AtAsText(0), *fileName,
                                                          *none, *rows, ',', '\r');
  if (error != 0) return error;
  fmx::LocaleAutoPtr locale;
  // The text goes from one host object to the other without a copy in a string of the test's, and
  // without the "#" and session id that sqlCallback adds, so it can be compared with the
  // database's own answer.
  result.SetAsText(rows->GetAsText(), *locale);
  return 0;
}

// Answers the native type of each argument and its text, as "3:1/10/2024" for a date.
fmx::errcode typesCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect& parameters, fmx::Data& result) {
  std::u16string answer;
  // Without arguments the loop doesn't run and the answer is an empty text.
  for (fmx::uint32 i = 0; i < parameters.Size(); ++i) {
    if (i > 0) answer += u";";
    answer += number(static_cast<long>(parameters.At(i).GetNativeType())) + u":" + valueOf(parameters.At(i)).asText();
  }
  fmx::LocaleAutoPtr locale;
  result.SetAsText(*newText(answer), *locale);
  return 0;
}

class RegisteredFunctionTest : public SqliteEngineTest {
 protected:
  // The base class resets the host, so registering before it would be undone. The ids 10 to 13
  // have to differ, since they share one plug-in id.
  void SetUp() override {
    SqliteEngineTest::SetUp();
    ASSERT_EQ(registerFunction(10, u"Test_SQL", 1, 2, sqlCallback), 0);
    ASSERT_EQ(registerFunction(11, u"Test_Number", 1, 1, echoNumberCallback), 0);
    ASSERT_EQ(registerFunction(12, u"Test_Types", 0, -1, typesCallback), 0);
    ASSERT_EQ(registerFunction(13, u"Test_HandOn", 1, 1, handOnCallback), 0);
  }
  // The function's name also serves as its prototype; how many arguments a call may pass is
  // governed by minArgs and maxArgs.
  static fmx::errcode registerFunction(fmx::int16 id, const std::u16string& name, fmx::int16 minArgs,
                                       fmx::int16 maxArgs, fmx::ExternalFunction callback) {
    fmx::QuadCharAutoPtr pluginId('T', 'e', 's', 't');
    return fmx::ExprEnv::RegisterExternalFunction(*pluginId, id, *newText(name), *newText(name),
                                                  minArgs, maxArgs, 0, callback);
  }
};

TEST_F(RegisteredFunctionTest, ACalculationRunsThePluginsCallback) {
  // A second session beside the fixture's session 1, so that "#7" in the answer shows where the
  // callback ran.
  Owned<fmx::ExprEnv> session7 = newEnvironment(7);
  EvalOutcome outcome =
      evaluate(u"Test_SQL(\"SELECT \\\"Name\\\" FROM \\\"Clients\\\" WHERE rowid < 3\") & \"!\"", session7.get());
  EXPECT_EQ(outcome.error, 0);
  // The rows and "#7" come from the callback, and the "!" from the calculation around it.
  EXPECT_EQ(outcome.value.asText(), u"Ann Archer\rBob Baker#7!");

  // Its result keeps its type, its name is found whatever its letter case.
  EXPECT_EQ(evaluate(u"test_number(2.5)").value, HostValue::fromNumber(2.5));
  // The callback gives "1\r2\r3\r4#1". The session's mark joins the last value instead of starting
  // a new one, so the count stays at 4.
  EXPECT_EQ(eval(u"Let(n=ValueCount(Test_SQL(\"SELECT rowid FROM \\\"Contacts\\\"\"));n)"), u"4");

  const TextCase cases[] = {
      {u"Test_SQL()", u"ERROR 1201"},
      {u"Test_SQL(\"a\";\"b\";\"c\")", u"ERROR 1202"},
      // The callback's error is the calculation's.
      {u"Test_SQL(\"SELECT * FROM \\\"Nope\\\"\")", u"ERROR 106"},
      // Nothing runs when any part of the calculation is unknown.
      {u"Test_SQL(\"DELETE FROM \\\"Contacts\\\"\") & Nope()", u"ERROR 1224"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(eval(c.input), c.expected) << utf8FromUTF16(c.input);
  // The DELETE stood to the left of the unknown function, and the four records show that the
  // callback was not called before the calculation was refused.
  EXPECT_EQ(text(uR"(SELECT COUNT(*) FROM "Contacts")"), u"4");

  fmx::QuadCharAutoPtr pluginId('T', 'e', 's', 't');
  ASSERT_EQ(fmx::ExprEnv::UnRegisterExternalFunction(*pluginId, 10), 0);
  EXPECT_EQ(eval(u"Test_SQL(\"SELECT 1\")"), u"ERROR 1224");
}

// A text result handed on by the plug-in reaches the calculation as the host's own ExecuteSQL
// gives it, an empty one as no value at all.
TEST_F(RegisteredFunctionTest, AHandedOnTextResultIsTheDatabasesOwn) {
  // A record change answers with an empty text, so this comparison also catches a failure, which
  // would read "ERROR" and a code.
  ASSERT_EQ(text(uR"(UPDATE "Contacts" SET "City" = 'København 😀' WHERE rowid = 2)"),
            u"");
  // The first case compares inside the calculation, so 1 means that both texts are equal. The last
  // one counts characters, not units: nine letters, a space and one emoji make 11, though the
  // emoji takes two units.
  const TextCase cases[] = {
      {u"Test_HandOn(\"SELECT \\\"Name\\\", \\\"City\\\" FROM \\\"Contacts\\\"\") = "
       u"ExecuteSQL(\"SELECT \\\"Name\\\", \\\"City\\\" FROM \\\"Contacts\\\"\"; \"\"; \"\")",
       u"1"},
      {u"Test_HandOn(\"SELECT \\\"City\\\" FROM \\\"Contacts\\\" WHERE rowid = 2\")",
       u"København 😀"},
      {u"IsEmpty(Test_HandOn(\"SELECT \\\"City\\\" FROM \\\"Contacts\\\" WHERE rowid = 0\"))",
       u"1"},
      {u"Length(Test_HandOn(\"SELECT \\\"City\\\" FROM \\\"Contacts\\\" WHERE rowid = 2\"))",
       u"11"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(eval(c.input), c.expected) << utf8FromUTF16(c.input);
}

TEST_F(RegisteredFunctionTest, ArgumentsArriveWithTheirTypes) {
  // Gives record 1 a photo, so that a container can be passed as an argument below.
  ASSERT_EQ(text(uR"(UPDATE "Contacts" SET "Photo" = ? WHERE rowid = 1)", {HostValue::fromContainer(u"face.png", {1, 2, 3})}), u"");
  // The answers number the types: 1 text, 2 number, 3 date, 4 time, 5 timestamp, 6 container. A
  // date's text in a calculation is month/day/year without leading zeros, unlike the 2024-01-10 of
  // a text result from SQL. The name without brackets is a call without arguments.
  const TextCase cases[] = {
      {u"Test_Types(Date(1; 10; 2024); 2 * 1.5; \"t\")", u"3:1/10/2024;2:3;1:t"},
      {u"Test_Types(Time(9; 7; 3); Timestamp(Date(1; 10; 2024); Time(17; 0; 0)))", u"4:9:07:03;5:1/10/2024 17:00:00"},
      {u"Test_Types(Contacts::Photo; Contacts::Born; Contacts::Credit)", u"6:face.png;3:4/12/1980;2:1500"},
      {u"Test_Types", u""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(eval(c.input), c.expected) << utf8FromUTF16(c.input);
}

TEST_F(RegisteredFunctionTest, TheEngineCalledDirectlyRunsInTheRequestsSession) {
  // No environment is passed in this form; the request carries the session's id, and the callback
  // still sees it, as "#9" shows.
  EvalRequest request;
  request.sessionId = 9;
  request.expression = u"Test_SQL(\"SELECT 1 FROM \\\"Contacts\\\" WHERE rowid = 1\")";
  EvalAnswer answer = engine_->evaluate(request);
  EXPECT_EQ(answer.error, 0);
  EXPECT_EQ(answer.value, HostValue::fromText(u"1#9"));

  HostValue value;
  hostdb::Status status = engine_->evaluate(*env_, u"Get(FileName)", &value);
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(value, HostValue::fromText(u"Sales"));
  // A failed calculation leaves the caller's value as it was, so the last check still finds
  // "Sales" from the call before.
  status = engine_->evaluate(*env_, u"Nope(1)", &value);
  EXPECT_EQ(status.code, 1224);
  EXPECT_FALSE(status.message.empty());
  EXPECT_EQ(value, HostValue::fromText(u"Sales"));
}

// --- Files ------------------------------------------------------------------------------------

TEST_F(SqliteEngineTest, TheFileNameChoosesAmongTheOpenFiles) {
  hostdb::Status status;
  std::shared_ptr<hostdb::File> notes = hostdb::File::create({}, "Notes", &status);
  ASSERT_TRUE(notes) << status.message;
  ASSERT_TRUE(engine_->addFile(notes).ok());
  // Without a file name: the front file, which has its Contacts.
  EXPECT_EQ(sqlText(uR"(CREATE TABLE "Contacts" ("Name" varchar))").error, hostdb::errors::kNameExists);
  // File names are matched without regard to letter case: "notes", "Notes" and "NOTES" reach the
  // same file.
  EXPECT_EQ(sqlText(uR"(CREATE TABLE "Memo" ("Text" varchar))", {}, u',', u'\r', u"notes").error, 0);
  EXPECT_EQ(sqlText(uR"(INSERT INTO "Memo" ("Text") VALUES (?))", {HostValue::fromText(u"hello")}, u',',
                    u'\r', u"Notes")
                .error,
            0);

  EXPECT_EQ(sqlText(uR"(SELECT "Text" FROM "Memo")", {}, u',', u'\r', u"Notes").text, u"hello");
  EXPECT_EQ(sqlRows(uR"(SELECT "Text" FROM "Memo")", {}, u"NOTES").rows, (Rows{{HostValue::fromText(u"hello")}}));
  EXPECT_EQ(sqlText(uR"(SELECT "Name" FROM "Contacts" WHERE rowid = 1)", {}, u',', u'\r', u"Sales").text,
            u"Ann Archer");
  // A table is looked for in the front file alone, even though another open file has it.
  EXPECT_EQ(sqlText(uR"(SELECT "Text" FROM "Memo")").error, hostdb::errors::kTableMissing);
  TextOutcome missing = sqlText(u"SELECT 1", {}, u',', u'\r', u"Elsewhere");
  EXPECT_EQ(missing.error, hostdb::errors::kFileMissing);
  EXPECT_EQ(missing.text, u"No file named \"Elsewhere\" is open.");

  EXPECT_EQ(engine_->fileNames(), (std::vector<std::string>{"Sales", "Notes"}));
  // "sales" counts as the name already taken by "Sales".
  EXPECT_EQ(engine_->addFile(hostdb::File::create({}, "sales", nullptr)).code, hostdb::errors::kNameExists);
  EXPECT_EQ(eval(u"DatabaseNames"), u"Sales\rNotes");
  // fileNames lists the files in the order they were added, while DatabaseNames puts the front
  // file first, so its answer turns round here.
  ASSERT_TRUE(engine_->setFrontFile("notes").ok());
  EXPECT_EQ(eval(u"Get(FileName) & \"/\" & TableNames(Get(FileName))"), u"Notes/Memo");
  EXPECT_EQ(eval(u"DatabaseNames"), u"Notes\rSales");
  EXPECT_EQ(sqlText(uR"(SELECT "Text" FROM "Memo")").text, u"hello");
  // Closing the front file brings the remaining one to the front; once that is closed too,
  // statements and Get(FileName) fail.
  ASSERT_TRUE(engine_->closeFile("Notes").ok());
  EXPECT_EQ(eval(u"Get(FileName)"), u"Sales");
  EXPECT_EQ(eval(u"DatabaseNames"), u"Sales");
  EXPECT_EQ(engine_->closeFile("Notes").code, hostdb::errors::kFileMissing);
  ASSERT_TRUE(engine_->closeFile("Sales").ok());
  EXPECT_EQ(sqlText(u"SELECT 1").error, hostdb::errors::kFileMissing);
  EXPECT_EQ(eval(u"Get(FileName)"), u"ERROR 100");
}

// As the host closes its files, each statement that would change one is refused (820) before it
// runs, and counted by what it would have changed; queries still run, and a statement that
// changes nothing, or names no open file, fails as it would have.
TEST_F(SqliteEngineTest, WhileClosingChangesAreRefusedAndCounted) {
  // Made before the closing starts, so it must succeed and not be counted. It also leaves a city
  // behind that shows later whether the refused changes ran.
  run(uR"(UPDATE "Contacts" SET "City" = 'Oslo' WHERE rowid = 1)");
  EXPECT_EQ(engine_->refusedChanges().schema + engine_->refusedChanges().records, 0u);
  const std::u16string catalog = text(uR"(SELECT * FROM "FileMaker_Fields")");
  engine_->refuseChangesWhileClosing();
  // Four of these change records and three the schema. Small letters and leading spaces are among
  // them, so a statement has to be recognised whatever its spelling.
  const std::u16string changes[] = {
      uR"(INSERT INTO "Contacts" ("Name") VALUES ('Eve'))",
      uR"(update "Contacts" SET "City" = 'Rome')",
      uR"(DELETE FROM "Invoices")",
      uR"(TRUNCATE TABLE "Invoices")",
      uR"(CREATE TABLE "Notes" ("Text" varchar))",
      uR"(ALTER TABLE "Contacts" DROP "City")",
      uR"(  drop TABLE "Invoices")",
  };
  for (const std::u16string& sql : changes) {
    const TextOutcome outcome = sqlText(sql);
    EXPECT_EQ(outcome.error, hostdb::errors::kFileClosing) << utf8FromUTF16(sql);
    EXPECT_EQ(outcome.text, u"The file \"Sales\" is in the process of being closed.");
  }
  // The fourth schema change goes through the call that returns rows, which has to refuse and
  // count it in the same way.
  EXPECT_EQ(sqlRows(uR"(CREATE INDEX ON "Contacts"."City")").error, hostdb::errors::kFileClosing);
  // These three fail for reasons of their own and must not be counted: a file that isn't open, a
  // statement the host doesn't accept, and an open quote.
  EXPECT_EQ(sqlText(uR"(DELETE FROM "Nowhere")", {}, u',', u'\r', u"Elsewhere").error, hostdb::errors::kFileMissing);
  EXPECT_EQ(sqlText(u"VACUUM").error, hostdb::errors::kSqlSyntax);
  EXPECT_EQ(sqlText(u"INSERT 'unfinished").error, hostdb::errors::kSqlSyntax);
  const SqliteEngine::RefusedChanges refused = engine_->refusedChanges();
  EXPECT_EQ(refused.schema, 4u);
  EXPECT_EQ(refused.records, 4u);

  // The city set before the closing is still there, so the refused UPDATE didn't run; the invoices
  // and the catalog are unchanged as well.
  EXPECT_EQ(text(uR"(SELECT COUNT(*), MAX("City") FROM "Contacts" WHERE "City" = 'Oslo')"), u"1,Oslo");
  EXPECT_EQ(text(uR"(SELECT COUNT(*) FROM "Invoices")"), u"3");
  EXPECT_EQ(text(uR"(SELECT * FROM "FileMaker_Fields")"), catalog);
}

// The bytes the heap holds in use.
std::size_t heapInUse() {
  // uordblks counts the bytes in use in the heap's arenas and hblkhd those in blocks mapped by
  // themselves, where large buffers tend to go. Memory that was freed but is still held by malloc
  // is left out.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A statement as long as one naming a hundred thousand records is let go of once its call
// ends: whatever the host kept for later calls is far smaller than the statement.
TEST_F(SqliteEngineTest, ALongStatementLeavesNothingBehindItsCall) {
  // Builds one condition with the given number of further ids after 4. The demo solution ends at
  // record 4, so the answer is "4" at any length.
  const auto chain = [](int ids) {
    std::u16string sql = uR"(SELECT rowid FROM "Contacts" WHERE rowid=4)";
    for (int id = 5; id < 5 + ids; ++id) sql += u" or rowid=" + number(id);
    return sql;
  };
  // 400000 ids make about 6.3 million units, over 12 MB. The string lives through both
  // measurements, so it doesn't show in their difference.
  const std::u16string longStatement = chain(400000);
  ASSERT_GT(longStatement.size(), std::size_t{4} << 20);  // units: twice as many bytes
  // A short one first, so that what the host makes once for such statements is made.
  EXPECT_EQ(text(chain(3)), u"4");
  const std::size_t before = heapInUse();
  EXPECT_EQ(text(longStatement), u"4");
  const std::size_t after = heapInUse();
  // Allows one megabyte (1048576 bytes) of growth, less than a tenth of the statement. The
  // subtraction is printed when the check fails, and then after is the larger number.
  EXPECT_LT(after, before + (std::size_t{1} << 20)) << after - before << " bytes kept";
}

TEST_F(SqliteEngineTest, SolutionsOpenFromTheirFiles) {
  // Made by mkdtemp: a folder no other user may change, as a solution file's must be.
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / "sqlite-engine-XXXXXX").string();
  // mkdtemp writes the folder's name over the X's in place, so the string has to be writable and
  // the path is taken from it afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string sales = (dir / "Sales.db").string();
  {
    hostdb::Status status;
    // The inner block lets go of this engine before the file is opened again below.
    std::shared_ptr<SqliteEngine> made = openDemoSolution(sales, &status);
    ASSERT_TRUE(made) << status.message;
    SQLRequest request;
    request.statement = uR"(UPDATE "Contacts" SET "City" = 'Oslo' WHERE rowid = 1)";
    ASSERT_EQ(made->executeSQL(request).error, 0);
    // A demo solution is not written over an existing file.
    EXPECT_FALSE(openDemoSolution(sales, &status));
    EXPECT_EQ(status.code, hostdb::errors::kUnableToCreateFile);
  }
  hostdb::Status status;
  std::shared_ptr<SqliteEngine> opened = openSolution({sales}, &status);
  ASSERT_TRUE(opened) << status.message;
  setHostEngine(opened);
  // The change was made through the first engine, so finding it here shows that it reached the
  // file.
  EXPECT_EQ(text(uR"(SELECT "City" FROM "Contacts" WHERE rowid = 1)"), u"Oslo");
  EXPECT_EQ(eval(u"Get(FileName)"), u"Sales");

  // The same path twice would give two files the same name, which the engine refuses just as
  // addFile does.
  EXPECT_FALSE(openSolution({sales, sales}, &status));
  EXPECT_EQ(status.code, hostdb::errors::kNameExists);
  EXPECT_FALSE(openSolution({(dir / "none.db").string()}, &status));
  EXPECT_EQ(status.code, hostdb::errors::kFileMissing);
  // The host gets its first engine back and opened is dropped before the folder that holds the
  // file is removed.
  setHostEngine(engine_);
  opened.reset();
  std::filesystem::remove_all(dir);
}

// --- Recording mode ---------------------------------------------------------------------------

TEST_F(SqliteEngineTest, TheRecordingModeTakesOverWithoutTouchingTheDatabase) {
  // Without an engine the host's calls go to the recording engine, which notes them and gives
  // scripted answers.
  setHostEngine(nullptr);
  // The script is for the second statement; the first has none and is answered with error 0.
  recordingEngine().answerSQL(2, SQLAnswer{8310, u"scripted", std::nullopt, {}});
  EXPECT_EQ(sqlText(uR"(DELETE FROM "Contacts")").error, 0);
  TextOutcome second = sqlText(uR"(SELECT "Name" FROM "Contacts" WHERE "City" = ?)", {HostValue::fromText(u"Boston")});
  EXPECT_EQ(second.error, 8310);
  EXPECT_EQ(second.text, u"scripted");
  EXPECT_EQ(eval(u"Get(FileName)"), u"");
  // Statements and calculations are listed apart, while requests() holds both in the order they
  // came, three in all; number 1 there is the second statement.
  EXPECT_EQ(recordingEngine().statements(),
            (std::vector<std::u16string>{uR"(DELETE FROM "Contacts")",
                                         uR"(SELECT "Name" FROM "Contacts" WHERE "City" = ?)"}));
  EXPECT_EQ(recordingEngine().calculations(), std::vector<std::u16string>{u"Get(FileName)"});
  EXPECT_EQ(recordingEngine().requests()[1].parameters, std::vector<HostValue>{HostValue::fromText(u"Boston")});

  setHostEngine(engine_);
  // The DELETE was recorded but not run, so the four contacts are still there. This query goes to
  // the database again and leaves the count of recorded requests at 3.
  EXPECT_EQ(text(uR"(SELECT COUNT(*) FROM "Contacts")"), u"4");
  EXPECT_EQ(recordingEngine().requests().size(), 3u);
}

// --- Values -----------------------------------------------------------------------------------

TEST(SqliteEngineValues, ValuesCrossBetweenTheSdkAndTheDatabase) {
  const std::vector<std::uint8_t> bytes = {1, 0, 2};
  // The values lie near the edges of their types: a time of more than 24 hours, a fraction of 250
  // microseconds, the first day of year 1 with a single microsecond, and a container with a zero
  // among its bytes.
  const HostValue roundTrips[] = {
      HostValue::fromText(u"Zoë \U0001F600"),       HostValue::fromNumber(-0.125),
      HostValue::fromNumber(1e15),                  HostValue::fromDate(2024, 2, 29),
      HostValue::fromTime(36, 5, 1, 250),           HostValue::fromTimestamp(1, 1, 1, 0, 0, 0, 1),
      HostValue::fromContainer(u"a.bin", bytes),    HostValue::fromText(u""),
  };
  for (const HostValue& value : roundTrips) EXPECT_EQ(hostValue(databaseValue(value)), value);

  // An empty value loses its type in the database. It comes back as an empty text, as the last
  // line shows, so an empty date could not stand among the round trips above.
  EXPECT_TRUE(databaseValue(HostValue::invalid()).isEmpty());
  EXPECT_TRUE(databaseValue(HostValue::emptyOf(fmx::Data::kDate)).isEmpty());
  EXPECT_EQ(databaseValue(HostValue::fromBoolean(true)), hostdb::Value::number(std::int64_t{1}));
  // A container without a "FILE" stream keeps its first stream of data.
  HostValue picture = HostValue::fromContainer(u"p.jpg", {});
  // "SIZE" comes first but isn't taken for the picture's data; the two bytes of "JPEG" are kept,
  // under the container's file name.
  picture.binary.push_back(BinaryStream{"SIZE", {0, 1, 0, 1}});
  picture.binary.push_back(BinaryStream{"JPEG", {0xFF, 0xD8}});
  EXPECT_EQ(databaseValue(picture), hostdb::Value::binary("p.jpg", std::string("\xFF\xD8", 2)));
  EXPECT_EQ(hostValue(hostdb::Value()), HostValue::fromText(u""));
}

}  // namespace
