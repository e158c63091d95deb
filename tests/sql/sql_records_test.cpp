// Record insert, update and removal against the stand-in host's recording engine: the value
// literals of every value kind for every field type, the golden statements, each host step
// failing with its message and nothing sent after it, the queue hand-off, and the mends:
// values as the user wrote them, found rows that must be record ids, no UPDATE or DELETE
// without WHERE, queue refusals reported, record statements never taken for schema changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "catalog_support.h"
#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "frame/PluginConfig.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLQueue.h"
#include "sql/SQLRecords.h"
#include "sql/SQLRecordsInternal.h"
#include "support/text.h"

namespace {

using catalogtest::recordedRequests;
using catalogtest::sqlFailure;
using catalogtest::sqlRows;
using catalogtest::utf8;
using ryxhost::SQLAnswer;

// The statement that asks the host for its table names. It is kept in UTF-16 because the engine
// takes it in that form when an answer is set for it; the constant below is the same text as the
// engine's record of requests shows it.
const char16_t kTables[] = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";
// A recorded request is a kind letter, a blank, the statement and, when a database file was named,
// " @" and that name. Tests that pass a file append " @Sales" to this constant, while tests that
// pass an empty file name compare it bare.
const std::string kTablesRequest = "T SELECT \"TableName\" FROM \"FileMaker_Tables\"";

// Builds the lookup of a table's fields. Both sides of the comparison go through upper(), so the
// table name matches in any case. The name is pasted between single quotes as it comes, so callers
// here pass names without a quote, and already trimmed, because the record operations trim the
// name before they ask.
std::u16string fieldTypesStatement(const std::string& table) {
  return ryxhost::utf16FromUTF8(
      "SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
      "upper(\"TableName\")=upper('" +
      table + "')");
}
// The field lookup is recorded under "S ", unlike the table list and the record statements sent at
// once, which carry "T ". A golden list with the wrong letter fails even when the SQL agrees.
std::string fieldTypesRequest(const std::string& table) {
  return "S " + ryxhost::utf8FromUTF16(fieldTypesStatement(table));
}

// The catalog rows of the tests' table: name, SQL type, class.
const std::vector<std::vector<std::string>> kCatalogFields = {
    {"Name", "varchar", "Normal"},       {"Zip", "varchar", "Normal"},
    {"Price", "decimal", "Normal"},      {"Born", "date", "Normal"},
    {"CallAt", "time", "Normal"},        {"Created", "timestamp", "Normal"},
    {"Total", "decimal", "Calculated"},  {"Rate", "global decimal", "Normal"},
};

// The same fields as a caller passes them.
const ucstringlist kTypes{u"Name=Text"_uc,         u"Zip=Text"_uc,         u"Price=Number"_uc,
                          u"Born=Date"_uc,         u"CallAt=Time"_uc,      u"Created=Timestamp"_uc,
                          u"Total=Calculation (Number)"_uc, u"Rate=Global Number"_uc};

// Parses "Name=value; Name=value" text the way a caller's record, change or criteria arrive, so
// each value keeps the kind the parser gives it. A parse error fails the test with the text shown,
// but the array is still returned and the test runs on.
RyxVariableArray values(const char16_t* text) {
  RyxVariableArray out;
  EXPECT_EQ(out.parseVariables(uc(text), true, false, true), ucstring()) << show(uc(text));
  return out;
}

// The date parts are all different, and month, day, minute and second have one digit each, so a
// swapped part or a missing zero shows in the literal: 2014-03-05 13:07:09.250. The last number is
// thousandths of a second.
RyxDateTime moment() {
  RyxDateTime value;
  value.encodeDateTime({2014, 3, 5, 13, 7, 9, 250});
  return value;
}

// Stores the full moment first and then changes only the type mark, so a value marked as a date
// still carries its time of day and the other way round. The literal tests rely on this when they
// expect a time from a value marked as a date. The variable is named When; a test that needs a
// field name renames it.
RyxVariable dateTimeValue(RyxVariableType type) {
  RyxVariableArray array;
  array.addDateVariable(u"When"_uc, moment(), true);
  RyxVariable value = array.variableArray().front();
  value.setType(type);
  return value;
}

// Fixture for the tests that talk to the engine. An answer can be set for a statement's text or
// for the nth request since the last reset, and where both fit, the numbered one wins; the failure
// tables use that to replace one step of an otherwise working host. Requests with no answer set
// succeed with an empty result.
class SQLRecordsTest : public catalogtest::CatalogHostTest {
 protected:
  // Every test starts from the state that fresh() makes. Tests that walk a table of cases call it
  // again for each case, so that request numbers start at 1 and no queued statement is carried
  // over.
  void SetUp() override {
    CatalogHostTest::SetUp();
    fresh();
  }
  // A new queue and a host that knows the tests' tables, has been asked nothing and fails no
  // call.
  void fresh() {
    // The reset drops the recorded requests, the answers and the request count, so it comes before
    // the answers below, and a test sets its own answers only after calling fresh().
    engine().reset();
    ryxhost::clearFailures();
    installQueue(true);
    // "Nope" is left out of this list, so the cases can use it as the table that does not exist.
    // "Drop Table" is there because its name contains the words of a schema change.
    engine().answerStatement(kTables, sqlRows({{"Contacts"}, {"T"}, {"Drop Table"}}));
    // The three tables share one set of fields, so a test can change tables without changing its
    // expected literals.
    for (const char* table : {"T", "Contacts", "Drop Table"})
      engine().answerStatement(fieldTypesStatement(table), sqlRows(kCatalogFields));
  }
  // What sqlFieldTypes answers when the host fails its catalog query with "catalog down".
  std::string fieldTypesFailure() {
    // The reset also removes the table and field answers, so a test that calls this must call
    // fresh() before it goes on. The message is taken from sqlFieldTypes itself, which lets the
    // cases check that the record operations pass it on unchanged without spelling out its
    // wording.
    engine().reset();
    engine().answerSQL(1, sqlFailure(8310, "catalog down"));
    ucstringlist types;
    const ucstring error = sqlFieldTypes(env(), u""_uc, u"T"_uc, &types, nullptr, true);
    EXPECT_FALSE(error.empty());
    return utf8(error);
  }
  // The configuration store was installed for this test, so it is removed here rather than left
  // for the next one; this runs before the base class takes its own state down.
  void TearDown() override {
    setPluginConfig(nullptr);
    CatalogHostTest::TearDown();
  }
  // Replaces the whole configuration store, which also discards whatever the old queue held. With
  // false the store exists but has no SQLQueue variable, and adding to the queue then reports
  // "Plugin Config Variable not found" instead of taking the statement. Ownership of the store
  // passes to setPluginConfig.
  static void installQueue(bool withQueue) {
    auto store = std::make_unique<RyxVariableArray>();
    if (withQueue) store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }
  // The statements of the requests, after their kind ("T ", "S ").
  static std::vector<std::string> sent() { return recordedRequests(); }
};

// ---- sqlValueLiteral ------------------------------------------------------------------------

TEST_F(SQLRecordsTest, ValueLiteralForEveryValueKindAndFieldType) {
  // How a value that is not a date-time is written for each type text, with X its text.
  const struct {
    // The field type text as passed to sqlValueLiteral. It alone picks the cast: the kind of the
    // value changes only the text between the quotes.
    const char16_t* type;
    const char* form;      // X stands for the text
    // For a date-time value the field type picks the part that is written: date types take the
    // date, time types the time, and all the other rows, number and container among them, the full
    // timestamp.
    const char* dateForm;  // a date-time value's literal
  } types[] = {
      {u"", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      {u"TEXT", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      {u"GLOBAL TEXT", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      {u"NUMBER", "cast('X' as numeric)", "timestamp '2014-03-05 13:07:09.250'"},
      {u"GLOBAL NUMBER", "cast('X' as numeric)", "timestamp '2014-03-05 13:07:09.250'"},
      {u"CALCULATION (NUMBER)", "cast('X' as numeric)", "timestamp '2014-03-05 13:07:09.250'"},
      {u"DATE", "cast('X' as date)", "date '2014-03-05'"},
      {u"CALCULATION (DATE)", "cast('X' as date)", "date '2014-03-05'"},
      {u"TIMESTAMP", "cast('X' as timestamp)", "timestamp '2014-03-05 13:07:09.250'"},
      {u"GLOBAL TIMESTAMP", "cast('X' as timestamp)", "timestamp '2014-03-05 13:07:09.250'"},
      {u"CALCULATION (TIMESTAMP)", "cast('X' as timestamp)",
       "timestamp '2014-03-05 13:07:09.250'"},
      {u"TIME", "cast('X' as time)", "time '13:07:09.250'"},
      {u"CALCULATION (TIME)", "cast('X' as time)", "time '13:07:09.250'"},
      {u"CONTAINER", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      {u"SUMMARY", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      {u"UNKNOWN", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      {u"ROWID", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
      // Type texts as the catalog writes them read as their normalized forms.
      {u"Calculation (Number)", "cast('X' as numeric)", "timestamp '2014-03-05 13:07:09.250'"},
      {u" Global Date ", "cast('X' as date)", "date '2014-03-05'"},
      {u"Timestamp", "cast('X' as timestamp)", "timestamp '2014-03-05 13:07:09.250'"},
      {u"Calculation (Time)", "cast('X' as time)", "time '13:07:09.250'"},
      {u"Container", "'X'", "timestamp '2014-03-05 13:07:09.250'"},
  };

  // These values are read from text because the parser keeps what was written. Zip would lose its
  // leading zero as a plain number, Price its last zero, and 12345678901234567 is an odd number
  // above 2^53, which a double cannot hold exactly.
  RyxVariableArray parsed = values(
      u"Zip=01234; Price=1234567.50; Big=12345678901234567; Word=O'Hara; Lines=\"a<CR>b\"");
  const auto parsedValue = [&](const char16_t* name) {
    RyxVariableList::const_iterator found;
    EXPECT_TRUE(parsed.variableWithName(uc(name), found));
    return *found;
  };
  // Built by hand, so there is no source text behind it and the digits must come from the number
  // itself.
  RyxVariable integer;
  integer.setType(RyxVariableTypeInteger);
  integer._setIntegerValue(-42);
  RyxVariable hostNumber;  // a float as the host hands it over: no text behind it
  hostNumber.setType(RyxVariableTypeFloat);
  hostNumber._setFloatValue(1234567.5);
  // In binary floating point 0.1 + 0.2 is not 0.3 but the double written 0.30000000000000004. It
  // takes 17 significant digits to read back as the same value, so a literal printed with fewer
  // would store another number.
  RyxVariable sum;
  sum.setType(RyxVariableTypeFloat);
  sum._setFloatValue(0.1 + 0.2);
  RyxVariable numericText;
  numericText.setType(RyxVariableTypeNumericString);
  numericText.mutableStringValue() = u"12.50"_uc;
  // An array has no single text of its own, so it is written in the form {x=1; y=b}, which then
  // goes between the quotes like any other text.
  RyxVariable array;
  array.setType(RyxVariableTypeArray);
  array.mutableArrayValue().addIntegerVariable(u"x"_uc, 1, true);
  array.mutableArrayValue().addStringVariable(u"y"_uc, u"b"_uc, true);
  // A pointer has no text that could be stored. Its literal holds the four letters NULL between
  // quotes, as in 'NULL' or cast('NULL' as date), so it is a string and not the SQL null.
  RyxVariable pointer;
  pointer.setType(RyxVariableTypePointer);

  const struct {
    const char* what;
    RyxVariable value;
    const char* text;  // as it stands between the quotes
  } kinds[] = {
      {"undefined", RyxVariable(), ""},
      {"string", parsedValue(u"Word"), "O''Hara"},
      {"integer", integer, "-42"},
      {"integer read with a leading zero", parsedValue(u"Zip"), "01234"},
      {"17-digit integer read from text", parsedValue(u"Big"), "12345678901234567"},
      {"float read from text", parsedValue(u"Price"), "1234567.50"},
      {"float without text", hostNumber, "1234567.5"},
      {"float needing 17 digits", sum, "0.30000000000000004"},
      {"numeric string", numericText, "12.50"},
      {"list", parsedValue(u"Lines"), "a\\u000Db"},
      {"array", array, "{x=1; y=b}"},
      {"pointer", pointer, "NULL"},
  };

  // Crosses every value kind with every type text. For the string O'Hara and a NUMBER field the
  // form cast('X' as numeric) becomes cast('O''Hara' as numeric): the literal does not test
  // whether the text is a number but leaves that to the host.
  for (const auto& kind : kinds) {
    for (const auto& type : types) {
      std::string expected = type.form;
      // Only the first X is replaced, which is enough because each form holds a single capital X.
      expected.replace(expected.find('X'), 1, kind.text);
      EXPECT_EQ(show(sqlValueLiteral(kind.value, uc(type.type))), expected)
          << kind.what << " for \"" << show(uc(type.type)) << "\"";
    }
  }
  // The value's own mark must make no difference. A value marked as a date still gives time
  // '13:07:09.250' for a TIME field, and one marked as a time gives date '2014-03-05' for a DATE
  // field.
  for (RyxVariableType dateType :
       {RyxVariableTypeDate, RyxVariableTypeTime, RyxVariableTypeTimestamp}) {
    for (const auto& type : types)
      EXPECT_EQ(show(sqlValueLiteral(dateTimeValue(dateType), uc(type.type))), type.dateForm)
          << "type " << dateType << " for \"" << show(uc(type.type)) << "\"";
  }
}

// One value is written under two hosts. The single quote is doubled under both, while the
// backslash stays single on the host set up by the fixture and is doubled on the older one, so the
// literal depends on the current host as well as on value and type.
TEST_F(SQLRecordsTest, ValueLiteralEscapesBackslashesOnHostsWithoutAnSQLInterface) {
  RyxVariable value;
  value.setType(RyxVariableTypeString);
  value.mutableStringValue() = u"a\\b'c"_uc;
  EXPECT_EQ(show(sqlValueLiteral(value, u"TEXT"_uc)), "'a\\b''c'");
  // The host is changed between two calls with the same value, so the second call must look at the
  // host again and not at something remembered from the first.
  catalogtest::setHost(catalogtest::kOlderHost);
  EXPECT_EQ(show(sqlValueLiteral(value, u"TEXT"_uc)), "'a\\\\b''c'");
}

// ---- Insert -----------------------------------------------------------------------------------

TEST_F(SQLRecordsTest, InsertGolden) {
  // Picks one value for each rule of the insert: a quote to double, a field name in another case
  // than the catalog's, a leading zero, a calculation field, a two-line value and ROWID. The
  // insert accepts ROWID although the catalog does not list it; an update by id refuses it as an
  // unknown field.
  RyxVariableArray record = values(
      u"Name=O'Hara; zip=01234; Price=1234567.5; Total=\"1<CR>2\"; ROWID=7; Note=x");
  // Drops the last variable, so Note has to stay last in the text above. If it stayed in the
  // record, the field check would end the insert before the golden statement was sent.
  record.mutableVariableArray().pop_back();  // Note is not a field; checked below
  record.addDateVariable(u"Born"_uc, moment(), true);
  // dateTimeValue names its variable When, which is no field of the table, so the variable just
  // added is renamed on the next line to the time field it stands for.
  record.addVariable(dateTimeValue(RyxVariableTypeTime), true);
  record.mutableVariableArray().back().setName(u"CallAt"_uc);
  // A value with an empty name has no column to go to. It must vanish from both the column list
  // and the value list, or the two would no longer pair up.
  record.addStringVariable(u""_uc, u"unnamed values are left out"_uc, true);

  // File and table names are passed with blanks around them on purpose. The requests below carry
  // "Sales" and "Contacts" trimmed.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u" Sales "_uc, u" Contacts "_uc, record, false, false,
                              nullptr)),
            "");
  // The order is table list, field types, INSERT, each sent to the same file. Columns keep the
  // record's order and the caller's spelling ("zip"), and each value stands at the same place in
  // its list as its column.
  EXPECT_EQ(sent(),
            (std::vector<std::string>{
                kTablesRequest + " @Sales", fieldTypesRequest("Contacts") + " @Sales",
                "T INSERT INTO \"Contacts\" (\"Name\", \"zip\", \"Price\", \"Total\", \"ROWID\", "
                "\"Born\", \"CallAt\") VALUES ('O''Hara', '01234', cast('1234567.5' as numeric), "
                "cast('1\r2' as numeric), '7', date '2014-03-05', time '13:07:09.250') @Sales"}));
}

TEST_F(SQLRecordsTest, InsertWithGivenTypesSkippedChecksAndNoValues) {
  // A given type list is used as it is, and never changed.
  const ucstringlist types = kTypes;
  // The two flags skip the check of the table and the check of the field names, and the given
  // types save the catalog lookup, so the INSERT is the only request. Other is not among the
  // types; with its check skipped it is written as text, '5', although it was read as a number.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"T"_uc, values(u"Other=5; Born=2014-03-05"), true,
                              true, &types)),
            "");
  EXPECT_EQ(show(types), show(kTypes));
  // No named value: the statement as composed; names with double quotes stay one name each.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"Odd\"Name"_uc, RyxVariableArray(), true, true,
                              &types)),
            "");
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "T INSERT INTO \"T\" (\"Other\", \"Born\") VALUES ('5', "
                        "cast('2014-03-05' as date))",
                        "T INSERT INTO \"Odd\"\"Name\" () VALUES ()"}));
}

// Walks the insert's steps in order: request 1 lists the tables, 2 reads the field types, 3 is the
// INSERT. Each case stops at one step and compares both the message and the number of requests,
// which is what shows that nothing followed the failure.
TEST_F(SQLRecordsTest, InsertFailsStepByStepAndSendsNothingAfter) {
  // Taken before the loop because it resets the engine; each case then restores the tables with
  // fresh().
  const std::string typesError = fieldTypesFailure();

  const struct {
    const char* what;
    const char16_t* table;
    const char16_t* record;
    std::size_t failingRequest;  // 0: none
    std::string error;
    // The total sent, the failing request included. A missing table name is found before the host
    // is asked at all, so it gives 0, and an unknown field is found after the tables and the types
    // were read, so it gives 2. Of two unknown fields, Nope and Gone, the first is named.
    std::size_t requests;
  } cases[] = {
      {"no table name", u"  ", u"Name=x", 0,
       "You must specify the Name of the Table to Add the Record to.", 0},
      {"no such table", u" Nope ", u"Name=x", 0, "A Table named \" Nope \" does not exist.", 1},
      {"field types fail", u"T", u"Name=x", 2, typesError, 2},
      {"no such field", u" T ", u"Name=x; Nope=1; Gone=2", 0,
       "A Field named \"Nope\" does not exist in \" T \".", 2},
      {"the insert fails", u"T", u"Name=x", 3,
       "Error Adding Record: Error Executing SQL; FileMaker Error: refused", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // A numbered answer replaces the working one that fresh() set. Request 2 fails with the same
    // text that fieldTypesFailure used, so that the messages can be compared; any other step fails
    // with "refused".
    if (c.failingRequest != 0)
      engine().answerSQL(c.failingRequest,
                         sqlFailure(8310, c.failingRequest == 2 ? "catalog down" : "refused"));
    EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, uc(c.table), values(c.record), false, false,
                                nullptr)),
              c.error);
    EXPECT_EQ(sent().size(), c.requests);
  }
}

// ---- Update -----------------------------------------------------------------------------------

TEST_F(SQLRecordsTest, UpdateByIDGolden) {
  // The record check selects the row id of the record itself. Only an answer holding the same id
  // lets the update go on, so the test supplies it.
  engine().answerStatement(u"SELECT rowid FROM \"Contacts\" WHERE rowid=12",
                           sqlRows({{"12"}}));
  RyxVariableArray change = values(u"Zip=01234; Price=1234567.5; Name=It's");
  change.addDateVariable(u"Created"_uc, moment(), true);
  // The four flags are, in order: skip the table check, skip the record check, skip the field name
  // check, and put the UPDATE in the queue instead of sending it. All are off, so all three
  // lookups happen.
  EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, u" Contacts "_uc, 12, change, false, false,
                                     false, false)),
            "");
  // The record check comes before the field types, so a missing record costs two requests and not
  // three. The assignments follow the order of the change, with the date variable added last.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        kTablesRequest, "T SELECT rowid FROM \"Contacts\" WHERE rowid=12",
                        fieldTypesRequest("Contacts"),
                        "T UPDATE \"Contacts\" SET \"Zip\" = '01234', \"Price\" = "
                        "cast('1234567.5' as numeric), \"Name\" = 'It''s', \"Created\" = "
                        "timestamp '2014-03-05 13:07:09.250' WHERE rowid=12"}));

  // Checks skipped, no named value: the statement as composed (two blanks), sent all the same.
  fresh();
  // Skipping the field name check does not skip the field types: this operation takes no type list
  // and needs the types to choose the casts, so the lookup is still the first request.
  EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, u"T"_uc, 3, RyxVariableArray(), true, true,
                                     true, false)),
            "");
  EXPECT_EQ(sent(), (std::vector<std::string>{fieldTypesRequest("T"),
                                              "T UPDATE \"T\" SET  WHERE rowid=3"}));
}

// The steps are request 1 for the tables, 2 for the record check, 3 for the field types and 4 for
// the UPDATE. Unlike the insert, the unknown field message names the table trimmed, "T" for " T ".
TEST_F(SQLRecordsTest, UpdateByIDFailsStepByStepAndSendsNothingAfter) {
  const std::string typesError = fieldTypesFailure();

  const struct {
    const char* what;
    const char16_t* table;
    const char16_t* change;
    // Answers by request number, set after fresh(). With no entry for 2 the record check gets an
    // empty result, which means that there is no such record. The row 50 for id 5 shows that the
    // whole number is compared and not its beginning.
    std::vector<std::pair<std::size_t, SQLAnswer>> answers;
    std::string error;
    std::size_t requests;
  } cases[] = {
      {"no table name", u"", u"Name=x", {},
       "You must specify the Name of the Table to Update a Record in.", 0},
      {"no such table", u"Nope", u"Name=x", {}, "A Table named \"Nope\" does not exist.", 1},
      {"record check fails", u"T", u"Name=x", {{2, sqlFailure(8310, "busy")}},
       "Error checking if record exists: Error Executing SQL; FileMaker Error: busy", 2},
      {"no such record", u"T", u"Name=x", {}, "A Record with the ID 5 does not exist.", 2},
      {"another record answers", u"T", u"Name=x", {{2, sqlRows({{"50"}})}},
       "A Record with the ID 5 does not exist.", 2},
      {"field types fail", u"T", u"Name=x",
       {{2, sqlRows({{"5"}})}, {3, sqlFailure(8310, "catalog down")}}, typesError, 3},
      {"no such field (trimmed name)", u" T ", u"Name=x; rowid=4", {{2, sqlRows({{"5"}})}},
       "A Field named \"rowid\" does not exist in \"T\".", 3},
      {"the update fails", u"T", u"Name=x",
       {{2, sqlRows({{"5"}})}, {4, sqlFailure(301, "locked")}},
       "Error Updating Record: Error Executing SQL; FileMaker Error: locked", 4},
  };
  // The id is 5 in each case, so a case whose record exists answers request 2 with a row holding
  // "5".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const auto& [nth, answer] : c.answers) engine().answerSQL(nth, answer);
    EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, uc(c.table), 5, values(c.change), false,
                                       false, false, false)),
              c.error);
    EXPECT_EQ(sent().size(), c.requests);
  }
}

// With the last flag set only the final UPDATE is put off. Table, record and fields are checked
// during the call, so the caller learns of those errors at once and not when the queue runs.
TEST_F(SQLRecordsTest, ForceQueueChecksAtOnceAndQueuesTheUpdate) {
  engine().answerStatement(u"SELECT rowid FROM \"T\" WHERE rowid=8", sqlRows({{"8"}}));
  EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, u"T"_uc, 8, values(u"Name=Queued"), false,
                                     false, false, true)),
            "");
  EXPECT_EQ(sent(), (std::vector<std::string>{kTablesRequest,
                                              "T SELECT rowid FROM \"T\" WHERE rowid=8",
                                              fieldTypesRequest("T")}));
  // The statement waits until the queue is processed. It then goes out as an "S " request, whereas
  // an UPDATE sent directly is recorded as "T ".
  EXPECT_TRUE(sqlQueueNeedsProcessing());
  EXPECT_TRUE(sqlProcessQueue(env()));
  EXPECT_EQ(sent().back(), "S UPDATE \"T\" SET \"Name\" = 'Queued' WHERE rowid=8");
  EXPECT_FALSE(sqlQueueNeedsProcessing());
}

TEST_F(SQLRecordsTest, UpdateByFindGolden) {
  // Text criteria ignore case: the field goes through upper() and the value is upper-cased too,
  // Ann becoming ANN. The empty second row must not end up as an id.
  engine().answerStatement(u"SELECT rowid FROM \"Contacts\" WHERE upper(\"Name\") = 'ANN'",
                           sqlRows({{"12"}, {""}, {"40"}}));
  // First match: the record of the first row, through the update by id without its checks.
  EXPECT_EQ(utf8(sqlUpdateRecordByFind(env(), u""_uc, u"Contacts"_uc, values(u"Name=Ann"),
                                       values(u"Zip=01234"), false, false, false, false,
                                       &kTypes)),
            "");
  // Types were given, yet the field types are asked for once. The find uses the given list, but
  // the first match is handed to the update by id, which takes no list and reads the types itself.
  // Record 40 is left alone.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        kTablesRequest,
                        "T SELECT rowid FROM \"Contacts\" WHERE upper(\"Name\") = 'ANN'",
                        fieldTypesRequest("Contacts"),
                        "T UPDATE \"Contacts\" SET \"Zip\" = '01234' WHERE rowid=12"}));

  // All matches: one UPDATE for every found row, with the given types.
  fresh();
  engine().answerStatement(u"SELECT rowid FROM \"Contacts\" WHERE \"Price\" = cast('10.50' AS "
                           u"numeric)",
                           sqlRows({{"12"}, {""}, {"40"}}));
  // The first flag asks for all matches and the second skips the table check. This way does not go
  // through the update by id, so the given types serve both the find and the UPDATE, and no lookup
  // is sent.
  EXPECT_EQ(utf8(sqlUpdateRecordByFind(env(), u""_uc, u"Contacts"_uc, values(u"Price=10.50"),
                                       values(u"Price=11.00"), true, true, false, true, &kTypes)),
            "");
  // The empty row leaves no trace, neither a bare "rowid=" nor a doubled "or". The number
  // criterion and the new value keep the digits as written, 10.50 and 11.00.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "T SELECT rowid FROM \"Contacts\" WHERE \"Price\" = cast('10.50' AS "
                        "numeric)",
                        "T UPDATE \"Contacts\" SET \"Price\" = cast('11.00' as numeric) WHERE "
                        "rowid=12 or rowid=40"}));
}

// One find-based road as a test table row sees it.
struct FindRoadCase {
  const char* what;
  const char16_t* table;
  const char16_t* criteria;
  // The removal cases leave this empty, because their loop does not read it.
  const char16_t* change;
  bool allMatches;
  // Numbered answers, set after fresh() and before the call. The number of the find depends on the
  // lookups before it: it is 3 in the update cases, which pass no types, and 2 in the removal
  // cases, which do.
  std::vector<std::pair<std::size_t, SQLAnswer>> answers;
  std::string error;
  // How many requests may have gone out when the operation ends; one more would mean that a step
  // ran after the failure.
  std::size_t requests;
};

TEST_F(SQLRecordsTest, UpdateByFindFailsStepByStepAndSendsNothingAfter) {
  // Requests: 1 tables, 2 field types for the find, 3 the find, 4 field types for the update,
  // 5 the UPDATE.
  const std::string typesError = fieldTypesFailure();
  // The find is request 3 here, after the tables and the field types.
  const auto found = [](std::vector<std::vector<std::string>> rows) {
    return std::make_pair(std::size_t{3}, sqlRows(rows));
  };
  const auto failing = [](std::size_t nth, const char* message) {
    return std::make_pair(nth, sqlFailure(8310, message));
  };
  // A found row must be a plain record number before it goes into a condition. Pasted in as it is,
  // "1 or 1=1" would make the condition hold for every record of the table. 4294967296 is 2^32,
  // one past the largest id that is accepted. In both cases the operation ends at request 3 with
  // no UPDATE.
  const FindRoadCase cases[] = {
      {"no table name", u" ", u"Name=a", u"Zip=1", false, {},
       "You must specify the Name of the Table to Update a Record in.", 0},
      {"no such table", u"Nope ", u"Name=a", u"Zip=1", false, {},
       "A Table named \"Nope \" does not exist.", 1},
      {"the builder's field types fail", u"T", u"Name=a", u"Zip=1", false,
       {failing(2, "catalog down")}, typesError, 2},
      {"the builder refuses", u"T", u"Nope=a", u"Zip=1", false, {},
       "A Field named \"Nope\" does not exist in \"T\".", 2},
      {"the find fails", u"T", u"Name=a", u"Zip=1", false, {failing(3, "busy")},
       "Error Finding Records: Error Executing SQL; FileMaker Error: busy", 3},
      {"nothing found", u"T", u"Name=a", u"Zip=1", false, {}, "No Records Found to Update", 3},
      {"nothing found, all", u"T", u"Name=a", u"Zip=1", true, {}, "No Records Found to Update",
       3},
      {"only empty rows", u"T", u"Name=a", u"Zip=1", false, {found({{""}, {""}})},
       "No Records Found to Update", 3},
      {"only empty rows, all", u"T", u"Name=a", u"Zip=1", true, {found({{""}, {""}})},
       "No Records Found to Update", 3},
      {"a row that is no record id", u"T", u"Name=a", u"Zip=1", false, {found({{"12a"}, {"4"}})},
       "Error Finding Records: Invalid Record ID: \"12a\".", 3},
      {"a later row that is no record id, all", u"T", u"Name=a", u"Zip=1", true,
       {found({{"4"}, {"1 or 1=1"}})},
       "Error Finding Records: Invalid Record ID: \"1 or 1=1\".", 3},
      {"a row past the record ids", u"T", u"Name=a", u"Zip=1", false,
       {found({{"4294967296"}})}, "Error Finding Records: Invalid Record ID: \"4294967296\".", 3},
      {"first: field types fail", u"T", u"Name=a", u"Zip=1", false,
       {found({{"4"}}), failing(4, "catalog down")}, typesError, 4},
      {"first: no such field names the trimmed table", u" T ", u"Name=a", u"Nope=1", false,
       {found({{"4"}})}, "A Field named \"Nope\" does not exist in \"T\".", 4},
      {"first: the update fails", u"T", u"Name=a", u"Zip=1", false,
       {found({{"4"}}), failing(5, "locked")},
       "Error Updating Record: Error Executing SQL; FileMaker Error: locked", 5},
      {"all: field types fail", u"T", u"Name=a", u"Zip=1", true,
       {found({{"4"}}), failing(4, "catalog down")}, typesError, 4},
      {"all: no such field names the table as passed", u" T ", u"Name=a", u"Nope=1", true,
       {found({{"4"}})}, "A Field named \"Nope\" does not exist in \" T \".", 4},
      {"all: the update fails", u"T", u"Name=a", u"Zip=1", true,
       {found({{"4"}, {"5"}}), failing(5, "locked")},
       "Error Updating Record: Error Executing SQL; FileMaker Error: locked", 5},
  };
  // The types are passed as null so that each lookup is a request of its own and can be made to
  // fail. The table name in an unknown field message shows which way was taken: the first match
  // names it trimmed, all matches name it as passed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const auto& [nth, answer] : c.answers) engine().answerSQL(nth, answer);
    EXPECT_EQ(utf8(sqlUpdateRecordByFind(env(), u""_uc, uc(c.table), values(c.criteria),
                                         values(c.change), c.allMatches, false, false, false,
                                         nullptr)),
              c.error);
    EXPECT_EQ(sent().size(), c.requests) << ::testing::PrintToString(sent());
  }
}

// ---- Removal ----------------------------------------------------------------------------------

TEST_F(SQLRecordsTest, RemoveByIDGoldenIsThreeRequests) {
  // Answered by number and not by text, because the record check and the confirmation send the
  // same SELECT. An answer tied to the text would serve both, and the removal would be reported as
  // failed although the DELETE went through.
  engine().answerSQL(2, sqlRows({{"7"}}));
  EXPECT_EQ(utf8(sqlRemoveRecordByID(env(), u" Sales"_uc, u"T "_uc, 7, false, false, false)),
            "");
  // The last request repeats the record check after the DELETE; its empty answer is what counts as
  // a confirmed removal.
  EXPECT_EQ(sent(), (std::vector<std::string>{kTablesRequest + " @Sales",
                                              "T SELECT rowid FROM \"T\" WHERE rowid=7 @Sales",
                                              "T DELETE FROM \"T\" WHERE rowid=7 @Sales",
                                              "T SELECT rowid FROM \"T\" WHERE rowid=7 @Sales"}));

  // Checks and confirmation skipped: the DELETE alone.
  fresh();
  EXPECT_EQ(utf8(sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 7, true, true, true)), "");
  EXPECT_EQ(sent(), (std::vector<std::string>{"T DELETE FROM \"T\" WHERE rowid=7"}));
}

// The steps are request 1 for the tables, 2 for the record check, 3 for the DELETE and 4 for the
// confirmation. A DELETE that reports no error is not enough: if request 4 fails or still gives
// the record, the operation returns an error.
TEST_F(SQLRecordsTest, RemoveByIDFailsStepByStepAndSendsNothingAfter) {
  const struct {
    const char* what;
    const char16_t* table;
    // Request 3 is answered only where the DELETE itself has to fail; without an entry it
    // succeeds, which is how the confirmation cases get as far as request 4.
    std::vector<std::pair<std::size_t, SQLAnswer>> answers;
    std::string error;
    std::size_t requests;
  } cases[] = {
      {"no table name", u"", {}, "You must specify the Name of the Table to Remove a Record from.",
       0},
      {"no such table", u"Nope", {}, "A Table named \"Nope\" does not exist.", 1},
      {"record check fails", u"T", {{2, sqlFailure(8310, "busy")}},
       "Error checking if record exists: Error Executing SQL; FileMaker Error: busy", 2},
      {"no such record", u"T", {}, "A Record with the ID 9 does not exist.", 2},
      {"the delete fails", u"T", {{2, sqlRows({{"9"}})}, {3, sqlFailure(301, "locked")}},
       "Error Removing Record: Error Executing SQL; FileMaker Error: locked", 3},
      {"the confirmation fails", u"T", {{2, sqlRows({{"9"}})}, {4, sqlFailure(8310, "busy")}},
       "Error Confirming Record Removal: Error Executing SQL; FileMaker Error: busy", 4},
      {"the record is still there", u"T", {{2, sqlRows({{"9"}})}, {4, sqlRows({{"9"}})}},
       "Error Confirming Record Removal: Record ID 9 not Removed", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const auto& [nth, answer] : c.answers) engine().answerSQL(nth, answer);
    EXPECT_EQ(utf8(sqlRemoveRecordByID(env(), u""_uc, uc(c.table), 9, false, false, false)),
              c.error);
    EXPECT_EQ(sent().size(), c.requests);
  }
}

// The same find is run twice, first for one record and then for all of them, with the same four
// rows as its answer, one of them empty.
TEST_F(SQLRecordsTest, RemoveByFindGolden) {
  const std::u16string find = u"SELECT rowid FROM \"T\" WHERE \"Price\" = cast('5' AS numeric)";
  engine().answerStatement(find, sqlRows({{"7"}, {"9"}, {""}, {"12"}}));
  // With no types given the builder reads them from the catalog, so the find is the third request.
  // Only the first found record, 7, is removed, and it is confirmed by itself.
  EXPECT_EQ(utf8(sqlRemoveRecordByFind(env(), u""_uc, u"T"_uc, values(u"Price=5"), false, false,
                                       false, false, false, nullptr)),
            "");
  EXPECT_EQ(sent(), (std::vector<std::string>{kTablesRequest, fieldTypesRequest("T"),
                                              "T " + utf8(find),
                                              "T DELETE FROM \"T\" WHERE rowid=7",
                                              "T SELECT rowid FROM \"T\" WHERE rowid=7"}));

  fresh();
  engine().answerStatement(find, sqlRows({{"7"}, {"9"}, {""}, {"12"}}));
  // With all matches wanted and the types given, the field lookup drops out and the find becomes
  // the second request.
  EXPECT_EQ(utf8(sqlRemoveRecordByFind(env(), u""_uc, u"T"_uc, values(u"Price=5"), true, false,
                                       false, false, false, &kTypes)),
            "");
  // The DELETE and its confirmation carry the same condition, so exactly the records that were to
  // go are looked for afterwards.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        kTablesRequest, "T " + utf8(find),
                        "T DELETE FROM \"T\" WHERE rowid=7 or rowid=9 or rowid=12",
                        "T SELECT rowid FROM \"T\" WHERE rowid=7 or rowid=9 or rowid=12"}));
}

TEST_F(SQLRecordsTest, RemoveByFindFailsStepByStepAndSendsNothingAfter) {
  // The removal cases pass kTypes, so no field lookup is sent and the find is request 2, the
  // DELETE 3 and the confirmation 4.
  const auto found = [](std::vector<std::vector<std::string>> rows) {
    return std::make_pair(std::size_t{2}, sqlRows(rows));
  };
  const FindRoadCase cases[] = {
      {"no table name", u"", u"Name=a", u"", false, {},
       "You must specify the Name of the Table to Remove a Record from.", 0},
      {"no such table", u"Nope", u"Name=a", u"", false, {},
       "A Table named \"Nope\" does not exist.", 1},
      {"the builder refuses", u"T", u"::BEGINS-WITH::Price=1", u"", false, {},
       "You can only use Begins-With, Ends-With, and Contains with Text fields.", 1},
      {"the find fails", u"T", u"Name=a", u"", true, {{2, sqlFailure(8310, "busy")}},
       "Error Finding Records: Error Executing SQL; FileMaker Error: busy", 2},
      {"nothing found", u"T", u"Name=a", u"", false, {}, "No Records Found to Remove", 2},
      {"only empty rows", u"T", u"Name=a", u"", false, {found({{""}})},
       "No Records Found to Remove", 2},
      {"only empty rows, all", u"T", u"Name=a", u"", true, {found({{""}, {""}})},
       "No Records Found to Remove", 2},
      {"a row that is no record id, all", u"T", u"Name=a", u"", true,
       {found({{"7"}, {"-1"}})}, "Error Finding Records: Invalid Record ID: \"-1\".", 2},
      {"first: the delete fails", u"T", u"Name=a", u"", false,
       {found({{"7"}}), {3, sqlFailure(301, "locked")}},
       "Error Removing Record: Error Executing SQL; FileMaker Error: locked", 3},
      {"first: the record is still there", u"T", u"Name=a", u"", false,
       {found({{"7"}}), {4, sqlRows({{"7"}})}},
       "Error Confirming Record Removal: Record ID 7 not Removed", 4},
      {"all: the delete fails", u"T", u"Name=a", u"", true,
       {found({{"7"}, {"9"}}), {3, sqlFailure(301, "locked")}},
       "Error Removing Records: Error Executing SQL; FileMaker Error: locked", 3},
      {"all: the confirmation fails", u"T", u"Name=a", u"", true,
       {found({{"7"}, {"9"}}), {4, sqlFailure(8310, "busy")}},
       "Error Confirming Record Removal: Error Executing SQL; FileMaker Error: busy", 4},
      // The first record left in find order, whatever order the host answers in.
      {"all: records left", u"T", u"Name=a", u"", true,
       {found({{"7"}, {"9"}, {"12"}}), {4, sqlRows({{"12"}, {"9"}})}},
       "Error Confirming Record Removal: Record ID 9 not Removed", 4},
      {"all: rows left that were not found", u"T", u"Name=a", u"", true,
       {found({{"7"}}), {4, sqlRows({{"8"}})}}, "", 4},
      // An id is its number, however the host wrote its digits, and is named as it was found;
      // a row left that is no id names no record.
      {"all: a record left whose id was found with leading zeros", u"T", u"Name=a", u"", true,
       {found({{"007"}, {"0012"}}), {4, sqlRows({{"x"}, {"12"}})}},
       "Error Confirming Record Removal: Record ID 0012 not Removed", 4},
  };
  // The messages tell the two ways apart when the DELETE fails: a first match goes through the
  // removal by id and says "Record", while all matches say "Records".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const auto& [nth, answer] : c.answers) engine().answerSQL(nth, answer);
    EXPECT_EQ(utf8(sqlRemoveRecordByFind(env(), u""_uc, uc(c.table), values(c.criteria),
                                         c.allMatches, false, false, false, false, &kTypes)),
              c.error);
    EXPECT_EQ(sent().size(), c.requests) << ::testing::PrintToString(sent());
  }
}

// ---- No UPDATE or DELETE without WHERE ---------------------------------------------------------

// The rows of a find as the record operations see them.
std::vector<ucstring_view> viewsOf(const ucstringlist& rows) {
  // The views point into the strings of the list, so the list must outlive whatever uses the
  // result.
  return std::vector<ucstring_view>(rows.begin(), rows.end());
}

TEST(SQLRecordsGuardTest, NoUpdateOrDeleteCanBeComposedWithoutWhere) {
  using SQLRecordsInternal::RecordStatement;
  // A statement comes only from a record id or from found rows that hold one.
  static_assert(!std::is_default_constructible_v<RecordStatement>);
  // Nor can a statement be made from a piece of text, so code that has only the words of an UPDATE
  // or DELETE cannot pass them off as complete: the compiler refuses.
  static_assert(!std::is_constructible_v<RecordStatement, ucstring>);
  static_assert(!std::is_constructible_v<RecordStatement, const char16_t*>);

  const struct {
    std::vector<const char16_t*> rows;
    // The text expected after WHERE. A single row that is neither empty nor plain digits in range
    // means no statement at all, even next to a good one, as with 12 and 1=1; leading blanks and
    // signs count as bad. Empty rows are passed over, and 012 stays as it was written.
    const char* condition;  // null: none can be made
  } cases[] = {
      {{}, nullptr},
      {{u""}, nullptr},
      {{u"", u""}, nullptr},
      {{u"12a"}, nullptr},
      {{u" 12"}, nullptr},
      {{u"+12"}, nullptr},
      {{u"12", u"1=1"}, nullptr},
      {{u"4294967296"}, nullptr},
      {{u"4294967295"}, "rowid=4294967295"},
      {{u"", u"012", u"", u"40"}, "rowid=012 or rowid=40"},
  };
  for (const auto& c : cases) {
    ucstringlist rows;
    for (const char16_t* row : c.rows) rows.push_back(uc(row));
    SCOPED_TRACE(show(rows));
    // The removal and the update are built from the same rows and must agree, since the decision
    // rests on the rows alone and not on the words before the condition.
    const std::optional<RecordStatement> removal =
        RecordStatement::ofFoundRows(SQLRecordsInternal::deleteWords(u"T"_uc), viewsOf(rows));
    const std::optional<RecordStatement> update = RecordStatement::ofFoundRows(
        SQLRecordsInternal::updateWords(u"T"_uc, u""_uc), viewsOf(rows));
    if (!c.condition) {
      EXPECT_FALSE(removal);
      EXPECT_FALSE(update);
      continue;
    }
    // An assertion and not an expectation, because the lines below read through both optionals.
    ASSERT_TRUE(removal && update);
    EXPECT_EQ(show(ucstring(removal->condition())), c.condition);
    EXPECT_EQ(show(removal->text()), std::string("DELETE FROM \"T\" WHERE ") + c.condition);
    // The two blanks come from the empty assignment text: the words end in "SET " and the
    // condition is joined on with " WHERE ".
    EXPECT_EQ(show(update->text()), std::string("UPDATE \"T\" SET  WHERE ") + c.condition);
  }
  // Id 0 is composed like any other number. That no record has this id is a rule of the record
  // check in the operations, not of the statement.
  EXPECT_EQ(show(RecordStatement::ofRecordID(u"SELECT"_ucv, 0).text()), "SELECT WHERE rowid=0");
}

// Statements about the same records share one text: other words go in place before the
// condition, in the room made for them, however long or short they are.
TEST(SQLRecordsGuardTest, OtherWordsGoBeforeTheSameCondition) {
  using SQLRecordsInternal::RecordStatement;
  const ucstringlist rows = {u"7"_uc, u""_uc, u"9"_uc};
  // The table name contains double quotes, each doubled inside the quoted name, so Say "Hi" is
  // written "Say ""Hi""".
  const ucstring removal = SQLRecordsInternal::deleteWords(u"Say \"Hi\""_uc);
  const ucstring select = SQLRecordsInternal::recordSelectWords(u"Say \"Hi\""_uc);
  // The last argument reserves room for the longest words to come. "SELECT rowid FROM" is six
  // characters longer than "DELETE FROM", so room for the DELETE alone would not be enough to put
  // the SELECT in its place.
  std::optional<RecordStatement> statement =
      RecordStatement::ofFoundRows(removal, viewsOf(rows), select.size());
  ASSERT_TRUE(statement);
  EXPECT_EQ(show(statement->text()), "DELETE FROM \"Say \"\"Hi\"\"\" WHERE rowid=7 or rowid=9");
  // Remembers where the text starts. The same address after the change of words shows that the
  // long condition was not copied into a second string.
  const unichar* text = statement->text().data();
  statement->setWords(select);
  EXPECT_EQ(show(statement->text()),
            "SELECT rowid FROM \"Say \"\"Hi\"\"\" WHERE rowid=7 or rowid=9");
  EXPECT_EQ(statement->text().data(), text) << "the SELECT was made in a text of its own";
  // Words much shorter than the room must leave no filler behind: the text starts at X, and a
  // single blank stands before WHERE. The condition is read again afterwards to show that it was
  // not disturbed.
  statement->setWords(u"X"_ucv);
  EXPECT_EQ(show(statement->text()), "X WHERE rowid=7 or rowid=9");
  EXPECT_EQ(show(ucstring(statement->condition())), "rowid=7 or rowid=9");
  statement->setWords(removal);
  EXPECT_EQ(show(statement->text()), "DELETE FROM \"Say \"\"Hi\"\"\" WHERE rowid=7 or rowid=9");

  // Here no extra room is asked for, and the longer words must still fit in front of the
  // condition. The id is the largest one that is accepted.
  RecordStatement one = RecordStatement::ofRecordID(removal, 4294967295u);
  one.setWords(select);
  EXPECT_EQ(show(one.text()), "SELECT rowid FROM \"Say \"\"Hi\"\"\" WHERE rowid=4294967295");
}

// ---- Many found records -----------------------------------------------------------------------

// The record ids `from`, `from` + `step`, … up to `to`.
std::vector<long> idsFrom(long from, long to, long step = 1) {
  // The step must be above zero or the loop does not end. The end counts when a step lands on it:
  // from 7 to 7 + 3 * 65535 by 3 gives 65,536 ids.
  std::vector<long> ids;
  for (long id = from; id <= to; id += step) ids.push_back(id);
  return ids;
}

// "rowid=1 or rowid=2 or …" for the ids in order.
std::string rowidChain(const std::vector<long>& ids) {
  std::string chain;
  for (const long id : ids) chain += (chain.empty() ? "rowid=" : " or rowid=") + std::to_string(id);
  return chain;
}

// The ids as rows for RecordStatement. The digits are copied one by one into UTF-16, which works
// because they are plain ASCII.
ucstringlist rowsOf(const std::vector<long>& ids) {
  ucstringlist rows;
  for (const long id : ids) {
    const std::string digits = std::to_string(id);
    rows.push_back(ucstring(digits.begin(), digits.end()));
  }
  return rows;
}

// The same ids in the shape the engine takes for an answer: a list of rows with one column each.
std::vector<std::vector<std::string>> foundRowsOf(const std::vector<long>& ids) {
  std::vector<std::vector<std::string>> rows;
  for (const long id : ids) rows.push_back({std::to_string(id)});
  return rows;
}

// A find's answer is seen as rows line by line, as the list executor splits it, whether the
// answer's text is short enough to live inside its string or not.
TEST(SQLRecordsGuardTest, FoundRowsAreTheLinesOfTheAnswer) {
  // The numbers 1 to 40 joined by carriage returns make 110 characters, too many for a string to
  // keep inside itself, while the short answers may live there. Rows that are views must come out
  // right in both cases.
  std::string many;
  for (int id = 1; id <= 40; ++id) many += (many.empty() ? "" : "\r") + std::to_string(id);
  for (const std::string& answer :
       {std::string(), std::string("7"), std::string("7\r9"), std::string("7\n9"),
        std::string("7\r\n9"), std::string("7\r\r9"), std::string("7\r"), std::string("\r\n"),
        std::string("7\n\r9"), many}) {
    SCOPED_TRACE(answer);
    const ucstring text = ucstring(answer.begin(), answer.end());
    // The expected rows come from the splitter that the list executor uses, so mixed line ends and
    // empty lines follow its rules. An empty answer is kept away from it and must give no rows.
    ucstringlist expected;
    if (!text.empty())
      stringlistSplitStringByLines(&expected, text, StringLineEndingTypeNone,
                                   StringListTrimLineTypeNone);
    SQLRecordsInternal::FoundRows found;
    found.assign(text);
    // The rows are copied into strings of their own before the comparison; they are read while
    // found, which holds the answer's text, is still alive.
    EXPECT_EQ(std::vector<ucstring>(found.rows().begin(), found.rows().end()), expected);
  }
}

// However many records a find gives, they go into one condition, so that one statement
// changes all of them or none.
TEST(SQLRecordsGuardTest, EveryFoundRowGoesIntoOneCondition) {
  using SQLRecordsInternal::RecordStatement;
  ucstringlist withEmptyRows = {u"1"_uc, u""_uc, u"2"_uc, u"3"_uc, u""_uc, u"4"_uc, u"5"_uc};
  // 65,535 good rows and a bad one after them. The bad row is met only at the end, so a builder
  // that handed over what it had so far would be caught.
  ucstringlist badLast = rowsOf(idsFrom(1, 65535));
  badLast.push_back(u"9x"_uc);
  ucstringlist tooLargeLast = rowsOf(idsFrom(1, 2000));
  tooLargeLast.push_back(u"4294967296"_uc);
  // The 2,000 highest ids, 4294965296 to 4294967295, which needs a long of more than 32 bits. They
  // are reversed below, so a builder that sorted its rows would not give the expected text.
  std::vector<long> atTheLimit = idsFrom(4294967295L - 1999, 4294967295L);
  std::reverse(atTheLimit.begin(), atTheLimit.end());
  const struct {
    const char* what;
    ucstringlist rows;
    std::optional<std::string> condition;  // none: no condition can be made
  } cases[] = {
      {"empty rows passed over", withEmptyRows,
       "rowid=1 or rowid=2 or rowid=3 or rowid=4 or rowid=5"},
      {"2,000 in a stretch", rowsOf(idsFrom(1, 2000)), rowidChain(idsFrom(1, 2000))},
      {"65,536 in a stretch", rowsOf(idsFrom(1, 65536)), rowidChain(idsFrom(1, 65536))},
      {"65,536 scattered", rowsOf(idsFrom(7, 7 + 3 * 65535, 3)),
       rowidChain(idsFrom(7, 7 + 3 * 65535, 3))},
      {"2,000 up to the largest id, highest first", rowsOf(atTheLimit), rowidChain(atTheLimit)},
      {"a bad row after 65,535 good ones spoils them all", badLast, std::nullopt},
      {"an id past the largest after 2,000 good ones", tooLargeLast, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<RecordStatement> where =
        RecordStatement::ofFoundRows(u"W"_ucv, viewsOf(c.rows));
    // Stops here when only one side has a value, because the comparison below reads c.condition
    // once the statement exists.
    ASSERT_EQ(where.has_value(), c.condition.has_value());
    if (where) {
      EXPECT_EQ(show(where->text()), "W WHERE " + *c.condition);
    }
  }
}

// The ids of many found records, in a stretch and scattered: one find, then one UPDATE, or one
// DELETE and one confirming SELECT, each naming every record.
TEST_F(SQLRecordsTest, AllMatchesGoInOneStatementHoweverManyRecords) {
  // The ids are given both in a row and with gaps, since a condition made of ranges would suit the
  // first kind and not the second. The expected text names each id in both.
  const struct {
    const char* what;
    std::vector<long> ids;
  } cases[] = {
      {"2,000 in a stretch", idsFrom(1, 2000)},
      {"2,000 scattered", idsFrom(5, 5 + 7 * 1999, 7)},
      {"65,536 in a stretch", idsFrom(1, 65536)},
      {"65,536 scattered", idsFrom(2, 2 * 65536, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chain = rowidChain(c.ids);
    // With the types given and the table check skipped, the find is request 1.
    fresh();
    engine().answerSQL(1, sqlRows(foundRowsOf(c.ids)));
    EXPECT_EQ(utf8(sqlUpdateRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"),
                                         values(u"Zip=1"), true, true, false, false, &kTypes)),
              "");
    std::vector<std::string> requests = sent();
    // Asserted, because the next lines index into the list. Two requests mean one find and a
    // single UPDATE, not one for each block of ids.
    ASSERT_EQ(requests.size(), 2u);
    // Compared inside EXPECT_TRUE, with only the first 200 characters printed. For the ids 1 to
    // 65,536 the condition alone is about 970,000 characters long, and a plain equality check
    // would print all of it on a failure.
    EXPECT_TRUE(requests[1] == "T UPDATE \"T\" SET \"Zip\" = '1' WHERE " + chain)
        << requests[1].substr(0, 200);

    fresh();
    engine().answerSQL(1, sqlRows(foundRowsOf(c.ids)));
    EXPECT_EQ(utf8(sqlRemoveRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"), true, true,
                                         false, false, false, &kTypes)),
              "");
    requests = sent();
    // The third request is the confirmation. It gets no answer set, so no record is left and the
    // removal succeeds.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[1] == "T DELETE FROM \"T\" WHERE " + chain)
        << requests[1].substr(0, 200);
    EXPECT_TRUE(requests[2] == "T SELECT rowid FROM \"T\" WHERE " + chain)
        << requests[2].substr(0, 200);
  }
}

// With many records found, a failing statement ends the operation with its message, and
// nothing is sent after it; a removal that left records names the first in find order.
TEST_F(SQLRecordsTest, ManyFoundRecordsFailAndConfirmInOneStatementEach) {
  const std::vector<long> ids = idsFrom(1, 65536);
  const struct {
    const char* what;
    bool remove;
    // Request 1 is the find, set in the loop for all cases; 2 is the UPDATE or DELETE and 3 the
    // confirmation, since the table check is skipped and the types are given. When the host lists
    // 65536, 40000 and 39999 as left, the message names 39999, the one that was found first.
    std::vector<std::pair<std::size_t, SQLAnswer>> answers;
    std::string error;
    std::size_t requests;
  } cases[] = {
      {"the UPDATE fails", false, {{2, sqlFailure(301, "locked")}},
       "Error Updating Record: Error Executing SQL; FileMaker Error: locked", 2},
      {"the DELETE fails", true, {{2, sqlFailure(301, "locked")}},
       "Error Removing Records: Error Executing SQL; FileMaker Error: locked", 2},
      {"the confirming SELECT fails", true, {{3, sqlFailure(8310, "busy")}},
       "Error Confirming Record Removal: Error Executing SQL; FileMaker Error: busy", 3},
      {"records left, the host answering in its own order", true,
       {{3, sqlRows({{"65536"}, {"40000"}, {"39999"}})}},
       "Error Confirming Record Removal: Record ID 39999 not Removed", 3},
      {"the last record left", true, {{3, sqlRows({{"65536"}})}},
       "Error Confirming Record Removal: Record ID 65536 not Removed", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    engine().answerSQL(1, sqlRows(foundRowsOf(ids)));
    for (const auto& [nth, answer] : c.answers) engine().answerSQL(nth, answer);
    const ucstring error =
        c.remove ? sqlRemoveRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"), true, true,
                                         false, false, false, &kTypes)
                 : sqlUpdateRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"),
                                         values(u"Zip=1"), true, true, false, false, &kTypes);
    EXPECT_EQ(utf8(error), c.error);
    EXPECT_EQ(sent().size(), c.requests);
  }
}

// Every road, with every find answer that leaves nothing to change: whatever reaches the host
// as an UPDATE or DELETE names its records.
TEST_F(SQLRecordsTest, EveryUpdateAndDeleteSentNamesItsRecords) {
  // The find answers range from no rows through empty rows and a row that is no id to rows that do
  // name records. Only the last two may lead to a change.
  const std::vector<std::vector<std::vector<std::string>>> answers = {
      {}, {{""}}, {{""}, {""}}, {{"x"}}, {{"3"}}, {{""}, {"3"}, {"4"}}};
  const std::vector<std::function<ucstring()>> roads = {
      [&] {
        return sqlUpdateRecordByID(env(), u""_uc, u"T"_uc, 0, values(u"Zip=1"), true, true, true,
                                   false);
      },
      [&] {
        return sqlUpdateRecordByID(env(), u""_uc, u"T"_uc, 0, values(u"Zip=1"), true, false, true,
                                   false);
      },
      [&] { return sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 0, true, true, false); },
      [&] { return sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 0, true, false, false); },
  };
  // The returned errors are not looked at on any of these ways; only the statements that reached
  // the host are checked.
  std::vector<std::function<ucstring()>> findRoads;
  for (bool all : {false, true}) {
    // The loop variable is captured by value. These functions run after the loop has ended, when a
    // reference to it would no longer be valid.
    findRoads.push_back([&, all] {
      return sqlUpdateRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"), values(u"Zip=1"),
                                   all, true, true, false, &kTypes);
    });
    findRoads.push_back([&, all] {
      return sqlRemoveRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"), all, true, true,
                                   false, false, &kTypes);
    });
  }
  std::size_t changes = 0;
  const auto checkSent = [&] {
    for (const std::string& request : sent()) {
      // A search from the end that may only match at position 0 is a test for how the text begins.
      // It lets the lookups pass and keeps the requests that change records.
      if (request.rfind("T UPDATE", 0) != 0 && request.rfind("T DELETE", 0) != 0) continue;
      ++changes;
      // Asks for more than the word WHERE: a row id has to follow it, so a condition of some other
      // kind would fail as well.
      EXPECT_NE(request.find(" WHERE rowid="), std::string::npos) << request;
    }
  };
  for (const auto& road : roads) {
    fresh();
    road();
    checkSent();
  }
  for (const auto& answer : answers) {
    for (const auto& road : findRoads) {
      fresh();
      engine().answerSQL(1, sqlRows(answer));
      road();
      checkSent();
    }
  }
  // Guards the test itself: if no UPDATE or DELETE had been sent at all, the check above would
  // have had nothing to look at and would pass.
  EXPECT_GT(changes, 0u);
}

// ---- Mends ------------------------------------------------------------------------------------

// Record id 0 belongs to no record: an empty answer to the record check, which reads as 0,
// does not make it exist, and an update or removal of it reports that.
TEST_F(SQLRecordsTest, RecordIDZeroNeverPassesTheCheck) {
  EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, u"T"_uc, 0, values(u"Zip=1"), true, false,
                                     false, false)),
            "A Record with the ID 0 does not exist.");
  EXPECT_EQ(utf8(sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 0, true, false, false)),
            "A Record with the ID 0 does not exist.");
  // Two requests in all, one record check for each operation, so neither an UPDATE nor a DELETE
  // followed.
  EXPECT_EQ(sent(), (std::vector<std::string>{"T SELECT rowid FROM \"T\" WHERE rowid=0",
                                              "T SELECT rowid FROM \"T\" WHERE rowid=0"}));
  // Unchecked, its removal is confirmed by the same rule: an empty answer names no record.
  fresh();
  EXPECT_EQ(utf8(sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 0, true, true, false)), "");
}

TEST_F(SQLRecordsTest, AStatementTheQueueCannotTakeIsAnError) {
  // Behind a pending schema change, when the queue cannot take the insert.
  ASSERT_EQ(utf8(sqlAddToQueue(u"CREATE TABLE \"N\" (\"A\" varchar)"_uc, u""_uc,
                               RyxVariableArray(), nullptr)),
            "");
  // Set after the CREATE TABLE was queued, so the allocation that fails is the one for the insert.
  // The insert has to wait although its caller did not ask for the queue, because a schema change
  // is pending.
  SQLQueueInternal::failNextAllocation();
  // Each layer puts its own words in front: the insert, then the queue, then the cause. The caller
  // gets an error and not an empty string for a statement that will not run.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"N"_uc, values(u"A=x"), true, true, &kTypes)),
            "Error Adding Record: Error Adding to SQL Queue: Couldn't allocate memory for the SQL "
            "Queue item.");
  // A forced update without a queue.
  installQueue(false);
  engine().answerStatement(u"SELECT rowid FROM \"T\" WHERE rowid=2", sqlRows({{"2"}}));
  // The record check gets its answer, so the operation reaches the queue and fails there, not
  // earlier.
  EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, u"T"_uc, 2, values(u"Zip=1"), true, false,
                                     false, true)),
            "Error Updating Record: Error Adding to SQL Queue: Could not get SQLQueue Config Var: "
            "Plugin Config Variable not found.");
  // The insert that was refused must not have been sent directly instead, ahead of the table it
  // needs.
  for (const std::string& request : sent()) EXPECT_EQ(request.find("INSERT"), std::string::npos);
}

TEST_F(SQLRecordsTest, AnInsertWaitsBehindAPendingSchemaChange) {
  ASSERT_EQ(utf8(sqlAddToQueue(u"CREATE TABLE \"N\" (\"A\" varchar)"_uc, u""_uc,
                               RyxVariableArray(), nullptr)),
            "");
  // The new table is not in the catalog yet, so its checks are skipped.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"N"_uc, values(u"A=01234"), true, true, nullptr)),
            "");
  // The insert returned without an error, yet only its field lookup was sent: the statement itself
  // is in the queue behind the CREATE TABLE.
  EXPECT_EQ(sent(), (std::vector<std::string>{fieldTypesRequest("N")}));
  // The first two calls each find work and send one statement, oldest first. The third finds the
  // queue empty and returns false.
  EXPECT_TRUE(sqlProcessQueue(env()));
  EXPECT_TRUE(sqlProcessQueue(env()));
  EXPECT_FALSE(sqlProcessQueue(env()));
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        fieldTypesRequest("N"), "S CREATE TABLE \"N\" (\"A\" varchar)",
                        "S INSERT INTO \"N\" (\"A\") VALUES ('01234')"}));

  // With nothing pending the insert runs at once.
  engine().reset();
  // The same call as above, but with types given and an empty queue: it is sent directly, as a "T
  // " request.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"N"_uc, values(u"A=y"), true, true, &kTypes)), "");
  EXPECT_EQ(sent(), (std::vector<std::string>{"T INSERT INTO \"N\" (\"A\") VALUES ('y')"}));
}

// A table named like a schema change ("Drop Table": DROP and TABLE within the first 20
// characters of the statement) gets its records changed at once, not at idle time.
TEST_F(SQLRecordsTest, RecordStatementsOnATableNamedLikeASchemaChangeRunAtOnce) {
  // Request numbers run on across the three operations: 1 is the INSERT, 2 the record check of the
  // update, which must find record 3. The confirmation of the removal, request 6, repeats that
  // check and gets no answer, so the record counts as gone.
  engine().answerSQL(2, sqlRows({{"3"}}));
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"Drop Table"_uc, values(u"Name=x"), true, false,
                              &kTypes)),
            "");
  EXPECT_EQ(utf8(sqlUpdateRecordByID(env(), u""_uc, u"Drop Table"_uc, 3, values(u"Name=y"), true,
                                     false, false, false)),
            "");
  EXPECT_EQ(utf8(sqlRemoveRecordByID(env(), u""_uc, u"Drop Table"_uc, 3, true, true, false)), "");
  // Had one of the statements been taken for a schema change it would be waiting here, and it
  // would also be missing from the list below.
  EXPECT_FALSE(sqlQueueNeedsProcessing());
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "T INSERT INTO \"Drop Table\" (\"Name\") VALUES ('x')",
                        "T SELECT rowid FROM \"Drop Table\" WHERE rowid=3",
                        fieldTypesRequest("Drop Table"),
                        "T UPDATE \"Drop Table\" SET \"Name\" = 'y' WHERE rowid=3",
                        "T DELETE FROM \"Drop Table\" WHERE rowid=3",
                        "T SELECT rowid FROM \"Drop Table\" WHERE rowid=3"}));
}

// A host fault in a step leaves the operation as an exception, and no host object behind.
TEST_F(SQLRecordsTest, HostFaultsPassThrough) {
  // The checks are skipped, and the insert below is given its types as well, so no lookup comes
  // first and the fault meets a record statement. It must reach the caller as an exception and not
  // be turned into an error message.
  ryxhost::failNextCall(1, "FM_ExprEnv_ExecuteFileSQLTextResult");
  EXPECT_THROW(sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 3, true, true, false),
               std::bad_alloc);
  ryxhost::failNextCall(2, "FM_ExprEnv_ExecuteFileSQLTextResult");
  EXPECT_THROW(sqlAddRecord(env(), u""_uc, u"T"_uc, values(u"Name=x"), true, true, &kTypes),
               std::exception);
}

// ---- Debug trace ------------------------------------------------------------------------------

class SQLRecordsTraceTest : public FileRefMachine {
 protected:
  // The trace is read back from log files, so this fixture builds on the one with a file system
  // instead of the catalog one. The cached debug variables are cleared before debugging is
  // switched on, so that a setting from an earlier test does not count.
  void SetUp() override {
    FileRefMachine::SetUp();
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    catalogtest::setHost(catalogtest::kCatalogHost);
    cleanupDebugVarsCache();
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  }
  // Debugging is switched off first, so the rest of the clean-up writes no trace. The environment
  // is a host object and is given back before the host is reset.
  void TearDown() override {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setPluginHostFacts(0, 0, ucstring());
    environment_.reset();
    ryxhost::resetHost();
    FileRefMachine::TearDown();
  }
  // The lines of the record operations' own scopes written since the last call.
  std::vector<std::string> recordLines() {
    std::vector<std::string> all;
    const std::string folder = host("/Users/user/Desktop/Ryx Tavrel Debug Logs");
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      // Log lines end in a carriage return, and the text of interest follows the last tab. A line
      // without a tab is kept whole, because the failed search plus one is 0.
      std::string line;
      while (std::getline(content, line, '\r')) all.push_back(line.substr(line.rfind('\t') + 1));
    }
    std::vector<std::string> out;
    // Starts after the lines seen by the last call and keeps those that begin with a record
    // operation's name. The shortened names cover both the ByID and the ByFind form; lines written
    // by other functions are dropped.
    for (std::size_t i = std::min(seen_, all.size()); i < all.size(); ++i)
      for (const char* name : {"sqlAddRecord:", "sqlUpdateRecordBy", "sqlRemoveRecordBy"})
        if (all[i].rfind(name, 0) == 0) out.push_back(all[i]);
    // Counts every line read and not just those returned, since it is used as an index into the
    // unfiltered list.
    seen_ = all.size();
    return out;
  }
  const fmx::ExprEnv& env() const { return *environment_; }

  ryxhost::Owned<fmx::ExprEnv> environment_;
  std::size_t seen_ = 0;
};

TEST_F(SQLRecordsTraceTest, EachOperationTracesItsScopeAndItsError) {
  const ucstringlist types{u"Name=Text"_uc};
  // A success leaves only the opening mark ==>> and the closing mark <<==. An error adds one line
  // with its text between them, as the next call shows.
  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u"T"_uc, values(u"Name=x"), true, true, &types)), "");
  EXPECT_EQ(recordLines(), (std::vector<std::string>{"sqlAddRecord: ==>>", "sqlAddRecord: <<=="}));

  EXPECT_EQ(utf8(sqlAddRecord(env(), u""_uc, u" "_uc, values(u"Name=x"), true, true, &types)),
            "You must specify the Name of the Table to Add the Record to.");
  EXPECT_EQ(recordLines(),
            (std::vector<std::string>{
                "sqlAddRecord: ==>>",
                "sqlAddRecord:  You must specify the Name of the Table to Add the Record to.",
                "sqlAddRecord: <<=="}));

  // The first match goes through the update by id, inside the find's scope.
  ryxhost::recordingEngine().answerNextSQL(sqlRows({{"4"}}));
  ryxhost::recordingEngine().answerNextSQL(sqlRows({}));  // the field types
  ryxhost::recordingEngine().answerNextSQL(sqlFailure(301, "locked"));
  // Takes the three answers above in turn: the find gives record 4, the field lookup gives no
  // rows, and the UPDATE fails. The lookup happens although types are passed, because the update
  // by id reads its own.
  EXPECT_EQ(utf8(sqlUpdateRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"),
                                       values(u"Name=b"), false, true, true, false, &types)),
            "Error Updating Record: Error Executing SQL; FileMaker Error: locked");
  // The inner scope is indented by one more blank. The message is traced twice, once where the
  // UPDATE failed and once as the find's own result, and the outer call returns it unchanged,
  // without a second prefix.
  EXPECT_EQ(recordLines(),
            (std::vector<std::string>{
                "sqlUpdateRecordByFind: ==>>",
                "sqlUpdateRecordByID:  ==>>",
                "sqlUpdateRecordByID:   Error Updating Record: Error Executing SQL; FileMaker "
                "Error: locked",
                "sqlUpdateRecordByID:  <<==",
                "sqlUpdateRecordByFind:  Error Updating Record: Error Executing SQL; FileMaker "
                "Error: locked",
                "sqlUpdateRecordByFind: <<=="}));

  EXPECT_EQ(utf8(sqlRemoveRecordByFind(env(), u""_uc, u"T"_uc, values(u"Name=a"), true, true,
                                       true, false, false, &types)),
            "No Records Found to Remove");
  // With both checks and the confirmation skipped only the DELETE is sent, and the scope still
  // opens and closes in the trace.
  EXPECT_EQ(sqlRemoveRecordByID(env(), u""_uc, u"T"_uc, 4, true, true, true), ucstring());
  EXPECT_EQ(recordLines(), (std::vector<std::string>{"sqlRemoveRecordByFind: ==>>",
                                                     "sqlRemoveRecordByFind:  No Records Found "
                                                     "to Remove",
                                                     "sqlRemoveRecordByFind: <<==",
                                                     "sqlRemoveRecordByID: ==>>",
                                                     "sqlRemoveRecordByID: <<=="}));
}

}  // namespace
