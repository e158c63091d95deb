// ExecuteSQL, ExecuteSQLEx, the stored record data with GetRecordData and its counts, the SQL
// date and time conversions, EscapeQuotes and GetFMErrorText, called as the host calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "functions/FunctionCallbacks.h"
#include "functions/function_machine.h"
#include "mac/DateTimeServices.h"

namespace {

using ryxhost::HostValue;
using ryxhost::SQLAnswer;

// The answer a callback gives when an exception reaches its outermost handler, as opposed to an
// error it words itself.
const std::string kUnhandled = "ERROR: Plug-in Function caught an unhandled exception.";

// Sets only the rows, so the error stays at the default of SQLAnswer. An empty list stands for a
// statement that succeeded and found nothing.
SQLAnswer rowsAnswer(std::vector<std::vector<HostValue>> rows) {
  SQLAnswer answer;
  answer.rows = std::move(rows);
  return answer;
}

// An empty message makes the function under test supply its own text for the code; a message that
// is given is used in place of that text.
SQLAnswer failureAnswer(fmx::errcode error, std::u16string message) {
  SQLAnswer answer;
  answer.error = error;
  answer.message = std::move(message);
  return answer;
}

HostValue text(const char16_t* units) { return HostValue::fromText(units); }
HostValue number(double value) { return HostValue::fromNumber(value); }

class SQLFunctionsTest : public FunctionMachine {};

// ---- ExecuteSQL ----

TEST_F(SQLFunctionsTest, ExecuteSQLNeedsItsStatement) {
  const std::string missing =
      "ERROR: ExecuteSQL: You must specify the SQL to execute ('SQL' parameter).";
  EXPECT_EQ(call(&ExecuteSQLFunctionCallback, {}).text(), missing);
  // Space, tab and carriage return are all trimmed, so a statement made of them counts as missing
  // and no request reaches the engine.
  EXPECT_EQ(call(&ExecuteSQLFunctionCallback, texts({u" \t\r "})).text(), missing);
  EXPECT_TRUE(engine().requests().empty());
}

// One row of the separator table: what the caller passes, the single units the engine should then
// be asked for, and the text that should come back.
struct SeparatorCall {
  std::vector<std::u16string> parameters;  // after the statement
  char16_t column;                         // the units the host was asked to use
  char16_t row;
  std::string answer;
};

TEST_F(SQLFunctionsTest, ExecuteSQLSeparators) {
  // The host takes one UTF-16 unit per separator. A longer one is sent as a placeholder, 0xE700
  // for columns and 0xE701 for rows, and put into the result afterwards: " | " goes out as 0xE700
  // and "a", 0xE700, "1" comes back as "a | 1". Absent and empty separators mean comma and
  // carriage return. A single space stays a space, so separators, unlike the statement, are not
  // trimmed.
  const SeparatorCall cases[] = {
      {{}, u',', u'\r', "a,1\rb,2"},
      {{u"", u""}, u',', u'\r', "a,1\rb,2"},
      {{u" "}, u' ', u'\r', "a 1\rb 2"},
      {{u"|", u"~"}, u'|', u'~', "a|1~b|2"},
      {{u" | "}, 0xE700, u'\r', "a | 1\rb | 2"},
      {{u" | ", u"<row>"}, 0xE700, 0xE701, "a | 1<row>b | 2"},
      {{u",", u"\r\n"}, u',', 0xE701, "a,1\r\nb,2"},
  };
  for (const SeparatorCall& c : cases) {
    SCOPED_TRACE(c.answer);
    // The reset drops the requests of the case before, so the count of exactly one below belongs
    // to this call. The answer has to be set again after it.
    engine().reset();
    engine().setDefaultSQLAnswer(rowsAnswer({{text(u"a"), number(1)}, {text(u"b"), number(2)}}));
    std::vector<std::u16string> parameters = {u"  SELECT a, b FROM t  "};
    parameters.insert(parameters.end(), c.parameters.begin(), c.parameters.end());
    const Outcome outcome = call(&ExecuteSQLFunctionCallback, texts(parameters));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.text(), c.answer);
    const auto requests = engine().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, ryxhost::RecordingEngine::RequestKind::ExecuteSQLTextResult);
    EXPECT_EQ(requests[0].text, u"SELECT a, b FROM t") << "trimmed";
    EXPECT_EQ(requests[0].fileName, u"");
    EXPECT_TRUE(requests[0].parameters.empty());
    EXPECT_EQ(requests[0].columnSeparator, c.column);
    EXPECT_EQ(requests[0].rowSeparator, c.row);
  }
}

TEST_F(SQLFunctionsTest, ExecuteSQLAnswers) {
  struct Case {
    SQLAnswer answer;
    std::vector<std::u16string> separators;
    std::string result;
  };
  // The two failures differ in where their text comes from: 8310 brings a message, which is used
  // as it is, while 106 brings none and gets the function's own text with the code in parentheses.
  const Case cases[] = {
      // No rows: an empty result, not an error.
      {rowsAnswer({}), {}, ""},
      // Line feeds inside values come back as carriage returns.
      {rowsAnswer({{text(u"one\ntwo"), text(u"x\r\ny")}}), {}, "one\rtwo,x\ry"},
      // With a placeholder in use, one inside a value is replaced as well.
      {rowsAnswer({{text(u"a\uE700b"), text(u"c")}}), {u"::"}, "a::b::c"},
      {failureAnswer(8310, u"Parse error near FORM"), {},
       "ERROR: ExecuteSQL: Error Executing SQL; FileMaker Error: Parse error near FORM"},
      {failureAnswer(106, u""), {},
       "ERROR: ExecuteSQL: Error Executing SQL; FileMaker Error: Table is missing (106)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    engine().reset();
    engine().setDefaultSQLAnswer(c.answer);
    std::vector<std::u16string> parameters = {u"SELECT * FROM t"};
    parameters.insert(parameters.end(), c.separators.begin(), c.separators.end());
    EXPECT_EQ(call(&ExecuteSQLFunctionCallback, texts(parameters)).text(), c.result);
  }
}

TEST_F(SQLFunctionsTest, SchemaChangesAreQueuedExceptForStoredRows) {
  const std::u16string create = u"CREATE TABLE \"New\" (\"A\" varchar)";
  EXPECT_EQ(call(&ExecuteSQLFunctionCallback, texts({create})).text(), "SQL Queued.");
  EXPECT_EQ(call(&ExecuteSQLExFunctionCallback, texts({u"", create})).text(), "SQL Queued.");
  EXPECT_EQ(call(&ExecuteSQLExFunctionCallback, texts({u"", create, u"0"})).text(), "SQL Queued.");
  // Queuing does not touch the engine. The three calls above cover an absent and a zero third
  // parameter, and neither asks for stored rows.
  EXPECT_TRUE(engine().requests().empty());
  // Stored rows have no queue: the statement runs at once.
  const Outcome outcome = call(&ExecuteSQLExFunctionCallback, texts({u"", create, u"1"}));
  // The result stays unwritten, so a caller does not see "SQL Queued." here, and the engine has
  // received the statement.
  EXPECT_EQ(outcome.writes.writes, 0);
  EXPECT_EQ(engine().statements(), std::vector<std::u16string>{create});
}

TEST_F(SQLFunctionsTest, OlderHosts) {
  // At API version 51 ExecuteSQL reports the gap in the form of a host error, number 1225, while
  // the four functions below refuse with a sentence of their own.
  setHost(51, u"Pro 10.0v3");
  EXPECT_EQ(call(&ExecuteSQLFunctionCallback, texts({u"SELECT 1 FROM t"})).text(),
            "ERROR: ExecuteSQL: Error Executing SQL; FileMaker Error: Function referred to is "
            "not supported in this context (1225)");
  for (const auto& [callback, name] :
       {std::pair{&ExecuteSQLExFunctionCallback, "ExecuteSQLEx"},
        std::pair{&GetRecordDataFunctionCallback, "GetRecordData"},
        std::pair{&GetRecordDataRowCountFunctionCallback, "GetRecordDataRowCount"},
        std::pair{&GetRecordDataColumnCountFunctionCallback, "GetRecordDataColumnCount"}}) {
    // The same parameters go to each function. They form a complete storing call for ExecuteSQLEx,
    // so the version is its only reason to refuse.
    EXPECT_EQ(call(callback, texts({u"", u"SELECT 1 FROM t", u"1"})).text(),
              std::string("ERROR: ") + name +
                  ": This function is not available for this version of FileMaker Pro.");
  }
  // The version check comes before any SQL is sent, also for ExecuteSQL.
  EXPECT_TRUE(engine().requests().empty());
}

// ---- ExecuteSQLEx ----

TEST_F(SQLFunctionsTest, ExecuteSQLExNeedsItsStatement) {
  const std::string missing =
      "ERROR: ExecuteSQLEx: You must specify the SQL to execute ('SQL' parameter).";
  EXPECT_EQ(call(&ExecuteSQLExFunctionCallback, {}).text(), missing);
  // Here the file name and the storing flag are given and only the statement is blank, so the
  // check must not depend on how many parameters arrive.
  EXPECT_EQ(call(&ExecuteSQLExFunctionCallback, texts({u"Sales", u"  ", u"1"})).text(), missing);
  EXPECT_TRUE(engine().requests().empty());
  // The statement is checked before row storage is made for the session, so a rejected call leaves
  // none behind.
  EXPECT_EQ(record(1)->recordData(), nullptr);
}

TEST_F(SQLFunctionsTest, StatementValuesReachTheHostWithTheirTypes) {
  const HostValue container = HostValue::fromContainer(u"logo.png", {1, 2, 3});
  // One value of each kind, with a quote in the text. Each must arrive as the value it was, not as
  // text spliced into the statement.
  const std::vector<HostValue> values = {number(42.5), HostValue::fromDate(2024, 3, 15),
                                         HostValue::fromTime(13, 5, 9, 250000),
                                         HostValue::fromTimestamp(2024, 3, 15, 13, 5, 9),
                                         container, text(u"it's")};
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored rows" : "text rows");
    engine().reset();
    // The order is file name, statement, storing flag, column separator, row separator. Whatever
    // follows, from the sixth parameter on, is a value for a "?".
    std::vector<HostValue> parameters = {text(u" Sales "), text(u"SELECT * FROM t WHERE a=?"),
                                         number(stored ? 1 : 0), text(u";"), text(u"")};
    parameters.insert(parameters.end(), values.begin(), values.end());
    call(&ExecuteSQLExFunctionCallback, parameters);
    const auto requests = engine().requests();
    ASSERT_EQ(requests.size(), 1u);
    // The file name was given as " Sales ", so it reaches the engine trimmed.
    EXPECT_EQ(requests[0].fileName, u"Sales");
    EXPECT_EQ(requests[0].parameters, values);
    // Storing asks the engine for rows, not storing asks it for finished text. File name and
    // values must be the same on both paths.
    EXPECT_EQ(requests[0].kind, stored ? ryxhost::RecordingEngine::RequestKind::ExecuteSQL
                                       : ryxhost::RecordingEngine::RequestKind::ExecuteSQLTextResult);
  }
  // Five parameters: no values.
  engine().reset();
  // The separators in places four and five must not be taken for statement values.
  call(&ExecuteSQLExFunctionCallback, texts({u"", u"SELECT 1 FROM t", u"0", u",", u"\r"}));
  ASSERT_EQ(engine().requests().size(), 1u);
  EXPECT_TRUE(engine().requests()[0].parameters.empty());
}

TEST_F(SQLFunctionsTest, ExecuteSQLExWithoutStoredRowsAnswersLikeExecuteSQL) {
  engine().setDefaultSQLAnswer(rowsAnswer({{text(u"a"), number(1)}, {text(u"b"), number(2)}}));
  // An empty third parameter counts as not storing. The separators follow the rules of ExecuteSQL:
  // " | " goes through the placeholder and the empty row separator becomes a carriage return.
  EXPECT_EQ(call(&ExecuteSQLExFunctionCallback, texts({u"", u"SELECT * FROM t", u"", u" | ", u""}))
                .text(),
            "a | 1\rb | 2");
  engine().setDefaultSQLAnswer(failureAnswer(8310, u"Parse error"));
  EXPECT_EQ(call(&ExecuteSQLExFunctionCallback, texts({u"", u"SELEC"})).text(),
            "ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: Parse error");
  EXPECT_EQ(record(1)->recordData(), nullptr) << "nothing stored";
}

// ---- Stored rows ----

class StoredRowsTest : public SQLFunctionsTest {
 protected:
  // Queues the answer for the next statement only, then makes a storing call. Later statements
  // fall back to the engine's default answer.
  Outcome store(const SQLAnswer& answer, fmx::ptrtype session = 1) {
    engine().answerNextSQL(answer);
    return call(&ExecuteSQLExFunctionCallback, texts({u"", u"SELECT * FROM t", u"1"}), session);
  }
  // Gives both counts as one text, rows first: three rows of two columns read "3x2".
  std::string counts(fmx::ptrtype session = 1) {
    return call(&GetRecordDataRowCountFunctionCallback, {}, session).text() + "x" +
           call(&GetRecordDataColumnCountFunctionCallback, {}, session).text();
  }
  // Takes doubles because the host passes positions as numbers, which lets tests ask for fractions
  // of the range no integer index could hold.
  Outcome cell(double row, double column, fmx::ptrtype session = 1) {
    return call(&GetRecordDataFunctionCallback, {number(row), number(column)}, session);
  }
};

TEST_F(StoredRowsTest, CountsFollowTheLastStoringCall) {
  const std::string none = "ERROR: GetRecordData: Row vector data is NULL.";
  EXPECT_EQ(counts(), "0x0") << "before any storing call";
  // With no storage at all GetRecordData reports an error. Once storage exists, even empty, a
  // position outside it leaves the result unwritten, and the two cases must stay apart.
  EXPECT_EQ(cell(0, 0).text(), none);

  Outcome outcome = store(rowsAnswer({{text(u"a"), text(u"b")},
                                      {text(u"c"), text(u"d")},
                                      {text(u"e"), text(u"f")}}));
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.writes.writes, 0) << "an empty result";
  EXPECT_EQ(counts(), "3x2");
  EXPECT_EQ(cell(0, 0).text(), "a");
  EXPECT_EQ(cell(2, 1).text(), "f");

  // ExecuteSQL, and ExecuteSQLEx without UseRecordData, leave them alone.
  call(&ExecuteSQLFunctionCallback, texts({u"SELECT 1 FROM t"}));
  call(&ExecuteSQLExFunctionCallback, texts({u"", u"SELECT 1 FROM t", u"0"}));
  EXPECT_EQ(counts(), "3x2");

  // A storing call replaces the rows.
  store(rowsAnswer({{text(u"x")}}));
  EXPECT_EQ(counts(), "1x1");
  // Row 1 existed in the 3x2 set. Finding nothing there now shows that the old rows were replaced
  // and not just overwritten from the top.
  EXPECT_EQ(cell(1, 0).writes.writes, 0);

  store(rowsAnswer({}));
  EXPECT_EQ(counts(), "0x0") << "a storing call that returned no rows";
  // Storage exists here but is empty, so this is a position out of range and not the NULL error
  // seen before the first storing call.
  EXPECT_EQ(cell(0, 0).writes.writes, 0);

  // A failed one leaves no rows: neither the earlier ones nor the host's message, which goes
  // into the error text and is never read back as a cell.
  store(rowsAnswer({{text(u"a"), text(u"b")}}));
  // Two cells are stored first, so that rows surviving the failure would show up as 1x2 in the
  // counts.
  outcome = store(failureAnswer(106, u""));
  EXPECT_EQ(outcome.text(),
            "ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: Table is missing (106)");
  EXPECT_EQ(counts(), "0x0");
  store(rowsAnswer({{text(u"a"), text(u"b")}}));
  // The same again with a message from the host, which could otherwise be left behind as a cell
  // and counted as 1x1.
  outcome = store(failureAnswer(8310, u"Parse error"));
  EXPECT_NE(outcome.text().find("Parse error"), std::string::npos) << outcome.text();
  EXPECT_EQ(counts(), "0x0");
  EXPECT_EQ(cell(0, 0).writes.writes, 0);
}

TEST_F(StoredRowsTest, RowsThatCannotBeMadeAreSaidSo) {
  // Makes the construction of the row vector itself fail, which is the one failure that gets the
  // allocation message.
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_RowVect_Constructor1");
  EXPECT_EQ(store(rowsAnswer({{text(u"a")}})).text(),
            "ERROR: ExecuteSQLEx: Could not allocate memory for row vector data.");
  EXPECT_EQ(record(1)->recordData(), nullptr);
  // Storage is made before the statement is sent. Changing that order would let a statement take
  // effect although its rows could not be kept.
  EXPECT_TRUE(engine().requests().empty());
  // A host failure there is no allocation failure: the catch-all answers.
  ryxhost::failNextCall(fmx::kHostFailure, "FM_RowVect_Constructor1");
  EXPECT_EQ(store(rowsAnswer({{text(u"a")}})).text(), kUnhandled);
  // A construction that failed must leave nothing half made for the count functions to read.
  EXPECT_EQ(counts(), "0x0");
}

TEST_F(StoredRowsTest, EachSessionHasItsOwnRowsUntilItEnds) {
  store(rowsAnswer({{text(u"one")}, {text(u"two")}}), 1);
  // Rows stored by session 1 are not visible to session 2, which still answers as if nothing had
  // been stored.
  EXPECT_EQ(counts(2), "0x0");
  EXPECT_EQ(cell(0, 0, 2).text(), "ERROR: GetRecordData: Row vector data is NULL.");
  store(rowsAnswer({{text(u"other"), text(u"x"), text(u"y")}}), 2);
  // The shapes differ on purpose, 2x1 against 1x3, so a mix-up between the sessions shows in the
  // counts alone.
  EXPECT_EQ(counts(1), "2x1");
  EXPECT_EQ(counts(2), "1x3");
  EXPECT_EQ(cell(1, 0, 1).text(), "two");
  EXPECT_EQ(cell(0, 0, 2).text(), "other");

  // Taken directly before the cleanup, so a lower number afterwards is due to the cleanup alone.
  const long liveBefore = ryxhost::liveObjects();
  pluginVariablesCleanup(1);
  EXPECT_LT(ryxhost::liveObjects(), liveBefore) << "the session's rows are given back";
  EXPECT_EQ(counts(1), "0x0");
  EXPECT_EQ(cell(0, 0, 1).text(), "ERROR: GetRecordData: Row vector data is NULL.");
  // Ending session 1 must free only its own rows.
  EXPECT_EQ(counts(2), "1x3");
}

TEST_F(StoredRowsTest, CellsKeepTheirHostTypes) {
  const HostValue container = HostValue::fromContainer(u"logo.png", {1, 2, 3});
  // A single row with one column for each kind of value, in the order of the case table below. The
  // last one is an invalid value, which has no kind to be copied as.
  store(rowsAnswer({{text(u"Ann"), number(1500.25), HostValue::fromDate(1980, 4, 12),
                     HostValue::fromTime(9, 30, 0, 500000),
                     HostValue::fromTimestamp(2023, 1, 5, 10, 15, 0), container,
                     HostValue::fromBoolean(true), text(u""), HostValue::invalid()}}));
  struct Case {
    double column;
    std::optional<HostValue> value;  // none: the result is left unwritten
  };
  const Case cases[] = {
      {0, text(u"Ann")},
      {1, number(1500.25)},
      {2, HostValue::fromDate(1980, 4, 12)},
      {3, HostValue::fromTime(9, 30, 0, 500000)},
      {4, HostValue::fromTimestamp(2023, 1, 5, 10, 15, 0)},
      {5, container},
      {6, number(1)},  // a boolean comes back as a number
      {7, text(u"")},
      {8, std::nullopt},  // no type the function knows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const Outcome outcome = cell(0, c.column);
    EXPECT_EQ(outcome.code, 0);
    // An invalid cell is not an error: the code is 0 and the result is left as the host handed it
    // over.
    if (!c.value) {
      EXPECT_EQ(outcome.writes.writes, 0);
      continue;
    }
    // The parts are compared one by one, so a failure shows whether the type or the content was
    // lost.
    EXPECT_EQ(outcome.result.type, c.value->type);
    EXPECT_EQ(outcome.result.text, c.value->text);
    EXPECT_EQ(outcome.result.number, c.value->number);
    EXPECT_EQ(outcome.result.dateTime, c.value->dateTime);
    EXPECT_EQ(outcome.result.binary, c.value->binary);
  }
}

TEST_F(StoredRowsTest, PositionsOutOfRangeAnswerNothing) {
  store(rowsAnswer({{text(u"a"), text(u"b")}, {text(u"c"), text(u"d")}, {text(u"e"), text(u"f")}}));
  const double twoTo32 = 4294967296.0;
  // The large values guard against cutting a position to 32 bits before the range check.
  // 4294967296 would become 0, and 4294967297 with column 1 would become cell (1, 1) and answer
  // "d". The first values outside the three rows and two columns are 3 and 2.
  const std::pair<double, double> outside[] = {
      {-1, 0}, {0, -1}, {3, 0}, {0, 2}, {twoTo32, 0}, {0, twoTo32}, {twoTo32 + 1, 1},
      {-twoTo32, 0}, {1e30, 0}};
  for (const auto& [row, column] : outside) {
    SCOPED_TRACE(std::to_string(row) + ", " + std::to_string(column));
    const Outcome outcome = cell(row, column);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.writes.writes, 0);
  }
  // After the misses a valid position still answers, so the rows are unharmed.
  EXPECT_EQ(cell(1, 1).text(), "d");
  // Absent parameters are position 0 (the host asks for both; called straight, they may lack).
  EXPECT_EQ(call(&GetRecordDataFunctionCallback, {}).text(), "a");
  // A position may also come as text. Row 2 with no column means column 0, which holds "e".
  EXPECT_EQ(call(&GetRecordDataFunctionCallback, texts({u"2"})).text(), "e");
}

// ---- Conversions ----

class ConversionTest : public SQLFunctionsTest {
 protected:
  // Fixes the time zone and the clock, since parts of a value that are missing or out of range are
  // taken from the current time.
  void SetUp() override {
    SQLFunctionsTest::SetUp();
    // The value is copied into a string because setenv may invalidate the pointer getenv returned.
    // Having no value is remembered as well, so TearDown can unset the variable again.
    if (const char* tz = std::getenv("TZ")) savedTZ_ = tz;
    setenv("TZ", "UTC0", 1);
    // The C library reads TZ anew here. The environment change has to come first.
    tzset();
    // 2024-06-20 08:00:00 UTC.
    setCurrentAbsoluteTimeForTesting(1718870400.0 - kCFAbsoluteTimeIntervalSince1970);
  }
  void TearDown() override {
    // An empty optional hands the clock back, so later tests do not run in June 2024.
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    if (savedTZ_)
      setenv("TZ", savedTZ_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    SQLFunctionsTest::TearDown();
  }

 private:
  std::optional<std::string> savedTZ_;
};

TEST_F(ConversionTest, DatesTimesAndTimestampsAsSQLText) {
  struct Case {
    HostValue value;
    const char* date;
    const char* time;
    const char* timestamp;
  };
  // Each value goes through all three functions. A date has midnight as its time. For values out
  // of range only the bad part is replaced: 30:15:00 takes the hour 8 from the clock and keeps its
  // 15 minutes, and 4 July 1300 takes the year 2024 and keeps its month and day. Text that merely
  // looks like a date or time is not parsed.
  const Case cases[] = {
      {HostValue::fromDate(2012, 3, 5), "2012-03-05", "00:00:00.000", "2012-03-05 00:00:00.000"},
      // A time of day lies on 1 January of the current year (the clock says June 2024).
      {HostValue::fromTime(13, 5, 9, 250000), "2024-01-01", "13:05:09.250",
       "2024-01-01 13:05:09.250"},
      {HostValue::fromTime(8, 0, 0), "2024-01-01", "08:00:00.000", "2024-01-01 08:00:00.000"},
      {HostValue::fromTimestamp(2024, 3, 15, 13, 5, 9), "2024-03-15", "13:05:09.000",
       "2024-03-15 13:05:09.000"},
      // Parts out of range come from the clock: hours above 23, years outside the calendar.
      {HostValue::fromTime(30, 15, 0), "2024-01-01", "08:15:00.000", "2024-01-01 08:15:00.000"},
      {HostValue::fromDate(1300, 7, 4), "2024-07-04", "00:00:00.000", "2024-07-04 00:00:00.000"},
      // Other kinds and empty values: nothing.
      {HostValue::emptyOf(fmx::Data::kDate), "", "", ""},
      {HostValue::emptyOf(fmx::Data::kTimestamp), "", "", ""},
      {text(u"3/5/2012"), "", "", ""},
      {text(u"13:05"), "", "", ""},
      {number(41000), "", "", ""},
      {HostValue::fromBoolean(true), "", "", ""},
      {HostValue::fromContainer(u"a.png", {1}), "", "", ""},
  };
  for (const Case& c : cases) {
    // The type is part of the trace because empty values of different kinds have the same text.
    SCOPED_TRACE(ryxhost::utf8FromUTF16(c.value.asText()) + " type " +
                 std::to_string(c.value.type));
    const Outcome date = call(&GetAsSQLDateFunctionCallback, {c.value});
    const Outcome time = call(&GetAsSQLTimeFunctionCallback, {c.value});
    const Outcome timestamp = call(&GetAsSQLTimestampFunctionCallback, {c.value});
    EXPECT_EQ(date.text(), c.date);
    EXPECT_EQ(time.text(), c.time);
    EXPECT_EQ(timestamp.text(), c.timestamp);
    if (std::string(c.date).empty()) {
      // Empty text alone could also be an empty value that was written, so the number of writes is
      // checked too.
      EXPECT_EQ(date.writes.writes, 0);
    }
  }
}

TEST_F(ConversionTest, AMissingParameterIsNamed) {
  // An absent parameter is an error with a message, unlike a parameter of the wrong kind, which
  // yields nothing.
  EXPECT_EQ(call(&GetAsSQLDateFunctionCallback, {}).text(),
            "ERROR: GetAsSQLDate: You must specify a date ('FMPDate' parameter).");
  EXPECT_EQ(call(&GetAsSQLTimeFunctionCallback, {}).text(),
            "ERROR: GetAsSQLTime: You must specify a time ('FMPTime' parameter).");
  EXPECT_EQ(call(&GetAsSQLTimestampFunctionCallback, {}).text(),
            "ERROR: GetAsSQLTimestamp: You must specify a timestamp ('FMPTimestamp' parameter).");
}

TEST_F(SQLFunctionsTest, EscapeQuotes) {
  struct Case {
    std::int16_t apiVersion;
    std::vector<HostValue> parameters;
    std::string answer;
  };
  // Quotes are doubled and the whole is wrapped in quotes, so a missing and an empty parameter
  // both give ''. Backslashes are doubled at API version 51 but not at 52 or 62. Outer spaces are
  // kept, and a number is quoted in its text form, here shortened to 3.14159.
  const Case cases[] = {
      {62, {text(u"O'Brien")}, "'O''Brien'"},
      {62, {text(u"")}, "''"},
      {62, {}, "''"},
      {62, {text(u" 'a' ")}, "' ''a'' '"},
      {62, {text(u"C:\\dir")}, "'C:\\dir'"},
      {52, {text(u"C:\\dir")}, "'C:\\dir'"},
      {51, {text(u"C:\\dir's")}, "'C:\\\\dir''s'"},
      {62, {number(3.14159265)}, "'3.14159'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The version name is the same in each case, so a difference in backslashes can come only from
    // the API number.
    setHost(c.apiVersion, u"Pro 11.0v1");
    EXPECT_EQ(call(&EscapeQuotesFunctionCallback, c.parameters).text(), c.answer);
  }
}

TEST_F(SQLFunctionsTest, GetFMErrorText) {
  // The code is cut toward zero, so 3.9 is error 3, and text without a number counts as 0. A
  // number too large keeps its low 32 bits, read as signed: 4294967297 is 2^32 + 1 and gives 1,
  // while 4294967295 has all 32 bits set and gives -1.
  const std::pair<HostValue, std::string> cases[] = {
      {number(0), "No error (0)"},
      {text(u"abc"), "No error (0)"},
      {text(u"  401"), "No records match the request (401)"},
      {number(3.9), "Command is unavailable (for example, wrong operating system, wrong mode, etc.) (3)"},
      {number(-5), "Unknown Error (-5)"},
      // Only the low 32 bits are the code.
      {number(4294967297.0), "User canceled action (1)"},
      {number(4294967295.0), "Unknown Error (-1)"},
  };
  for (const auto& [value, answer] : cases) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(call(&GetFMErrorTextFunctionCallback, {value}).text(), answer);
  }
  EXPECT_EQ(call(&GetFMErrorTextFunctionCallback, {}).text(), "No error (0)");
}

// ---- Every function's catch-all ----

struct GuardCase {
  // Used only to label the trace; the two ExecuteSQLEx cases share one callback and differ in
  // their storing flag.
  const char* name;
  fmx::ExternalFunction callback;
  std::vector<HostValue> parameters;
  bool storesFirst;  // the session holds rows before the call
};

// Counts the host calls a normal run makes, then repeats the run once for each of them with that
// call failing. Whatever fails, the callback must return 0 and let no exception out.
TEST_F(StoredRowsTest, AHostFailureAtAnyCallNeverLeavesTheCallback) {
  const GuardCase cases[] = {
      {"ExecuteSQL", &ExecuteSQLFunctionCallback, {text(u"SELECT * FROM t"), text(u" | ")}, false},
      {"ExecuteSQLEx", &ExecuteSQLExFunctionCallback,
       {text(u""), text(u"SELECT * FROM t"), number(0), text(u""), text(u""), number(1)}, false},
      {"ExecuteSQLEx stored", &ExecuteSQLExFunctionCallback,
       {text(u""), text(u"SELECT * FROM t"), number(1), text(u""), text(u""), number(1)}, true},
      {"GetRecordData", &GetRecordDataFunctionCallback, {number(0), number(1)}, true},
      {"GetRecordDataRowCount", &GetRecordDataRowCountFunctionCallback, {}, true},
      {"GetRecordDataColumnCount", &GetRecordDataColumnCountFunctionCallback, {}, true},
      {"GetAsSQLDate", &GetAsSQLDateFunctionCallback, {HostValue::fromDate(2012, 3, 5)}, false},
      {"GetAsSQLTime", &GetAsSQLTimeFunctionCallback, {HostValue::fromTime(1, 2, 3)}, false},
      {"GetAsSQLTimestamp", &GetAsSQLTimestampFunctionCallback,
       {HostValue::fromTimestamp(2012, 3, 5, 1, 2, 3)}, false},
      {"EscapeQuotes", &EscapeQuotesFunctionCallback, {text(u"O'Brien")}, false},
      {"GetFMErrorText", &GetFMErrorTextFunctionCallback, {number(401)}, false},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A default answer is needed because the callback runs many times. The answer given through
    // store serves just one statement.
    engine().setDefaultSQLAnswer(rowsAnswer({{text(u"a"), number(2)}}));
    if (c.storesFirst) store(rowsAnswer({{text(u"a"), number(2)}}));
    // The undisturbed answer is the yardstick for the runs below. It must not be the catch-all
    // itself, or caught failures could not be told from normal runs.
    const std::string normal = call(c.callback, c.parameters).text();
    ASSERT_NE(normal, kUnhandled);

    // Environment and parameters are made before counting starts and are shared by all runs, so
    // their own host calls are not among those made to fail.
    auto environment = ryxhost::newEnvironment(1);
    auto values = ryxhost::newDataVect(c.parameters);
    const std::uint64_t before = ryxhost::callCount();
    {
      auto result = ryxhost::newData();
      c.callback(0, *environment, *values, *result);
    }
    const std::uint64_t total = ryxhost::callCount() - before;
    int caught = 0;
    // The counted stretch began with newData, which below runs before the failure is armed. Its
    // second call is therefore the first one after arming, hence the start at 2 and the nth - 1.
    for (std::uint64_t nth = 2; nth <= total; ++nth) {
      SCOPED_TRACE(nth);
      auto result = ryxhost::newData();
      // The two kinds of failure alternate: the run for call 2 gets a host failure, the one for
      // call 3 runs out of memory.
      ryxhost::failCall(nth - 1, nth % 2 ? fmx::kOutOfMemory : fmx::kHostFailure);
      // Starts at -1 so that the 0 expected below has to come from the callback.
      fmx::errcode code = -1;
      EXPECT_NO_THROW(code = c.callback(0, *environment, *values, *result));
      // Disarmed before the answer is read and before the result is destroyed, so a failure that
      // was not used up cannot hit the test's own calls.
      ryxhost::clearFailures();
      EXPECT_EQ(code, 0);
      const std::string answer = ryxhost::utf8FromUTF16(ryxhost::valueOf(*result).asText());
      // A failed delete cannot be reported and changes no answer; a failure while the
      // prologue reads the session or the parameters comes back as its own text.
      if (answer == kUnhandled) {
        ++caught;
      } else if (answer != normal) {
        // An answer that is neither the normal one nor the catch-all has to be an error text,
        // never a partial result.
        EXPECT_EQ(answer.rfind("ERROR: ", 0), 0u) << answer;
      }
    }
    // Without this the loop would also pass if none of the planned failures ever reached the
    // callback.
    EXPECT_GT(caught, 0);
  }
}

}  // namespace
