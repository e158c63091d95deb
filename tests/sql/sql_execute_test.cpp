// The four shapes of sqlExecuteSQL against the stand-in host's recording engine: which host
// call each extension API version gets, the results of each shape, the checks before the host
// is asked, host failures, the row assembly of API 52 and 53 (ragged rows included), and the
// diversion of schema changes into the SQL queue, including a queue that cannot take them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/threads/RyxLock.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sql/SQLExecute.h"
#include "sql/SQLQueue.h"

namespace {

using ryxhost::HostValue;
using ryxhost::SQLAnswer;
using RequestKind = ryxhost::RecordingEngine::RequestKind;

ucstring uc(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }
std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

std::vector<std::string> utf8(const ucstringlist& list) {
  std::vector<std::string> out;
  for (const ucstring& item : list) out.push_back(utf8(item));
  return out;
}

// name=value per variable, arrays in braces, so that a whole result reads as one text.
std::string describe(const RyxVariableArray& array) {
  std::string out;
  for (const RyxVariable& variable : array.variableArray()) {
    if (!out.empty()) out += "; ";
    out += utf8(variable.name()) + "=";
    if (variable.type() == RyxVariableTypeArray)
      out += "{" + describe(variable.arrayValue()) + "}";
    else
      out += std::to_string(variable.type()) + ":" + utf8(variable.variableAsString());
  }
  return out;
}

SQLAnswer rowsAnswer(std::vector<std::vector<HostValue>> rows) {
  SQLAnswer answer;
  answer.rows = std::move(rows);
  return answer;
}

SQLAnswer failureAnswer(fmx::errcode error, const char16_t* message) {
  SQLAnswer answer;
  answer.error = error;
  answer.message = message;
  return answer;
}

HostValue text(const char16_t* units) { return HostValue::fromText(units); }

const std::string kNoSQLInterface =
    "Error Executing SQL; FileMaker Error: Function referred to is not supported in this "
    "context (1225)";

enum class Shape { Text, List, Rows, RowVect, HostText };

const char* shapeName(Shape shape) {
  switch (shape) {
    case Shape::Text:
      return "text";
    case Shape::List:
      return "list";
    case Shape::Rows:
      return "rows";
    case Shape::RowVect:
      return "row vector";
    case Shape::HostText:
      return "host text";
  }
  return "";
}

class SQLExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    liveAtStart_ = ryxhost::liveObjects();
    environment_ = ryxhost::newEnvironment(1);
    noParameters_ = ryxhost::newDataVect();
    setHost(56, u"ProAdvanced 16.0.1");
    installStore(true);
  }
  void TearDown() override {
    setRyxMultiThreaded(false);
    destroyPluginConfigLock();
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    noParameters_.reset();
    ryxhost::resetHost();
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_);
  }

  static void setHost(std::int16_t apiVersion, const char16_t* versionText) {
    setPluginHostFacts(apiVersion, 1, uc(versionText));
  }
  static void installStore(bool withQueue) {
    auto store = std::make_unique<RyxVariableArray>();
    if (withQueue) store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }
  static const RyxVariableList& queueItems() {
    RyxVariableList::const_iterator queue;
    EXPECT_TRUE(pluginConfig()->variableWithName(u"SQLQueue"_uc, queue));
    return queue->arrayValue().variableArray();
  }
  static ryxhost::RecordingEngine& engine() { return ryxhost::recordingEngine(); }

  // Runs one shape with the comma and CR separators; the result comes back as text: the
  // text itself, the lines joined by '|', the rows described, or the host rows' texts.
  struct Outcome {
    std::string error;
    std::string result;
    std::int16_t fmError = -1;
  };
  Outcome run(Shape shape, const ucstring& statement, bool executeNow = false,
              bool forceQueue = false, ucstring* queueItemName = nullptr) {
    Outcome outcome;
    switch (shape) {
      case Shape::Text: {
        ucstring result = u"old"_uc;
        outcome.error =
            utf8(sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_, &result, ',', '\r',
                               executeNow, forceQueue, &outcome.fmError, queueItemName));
        outcome.result = utf8(result);
        break;
      }
      case Shape::List: {
        ucstringlist result{u"old"_uc};
        outcome.error =
            utf8(sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_, &result, ',', '\r',
                               executeNow, forceQueue, &outcome.fmError, queueItemName));
        for (const std::string& line : utf8(result))
          outcome.result += (outcome.result.empty() ? "" : "|") + line;
        break;
      }
      case Shape::Rows: {
        RyxVariableArray result;
        result.addStringVariable(u"old"_uc, u"old"_uc, true);
        outcome.error =
            utf8(sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_, &result,
                               executeNow, forceQueue, &outcome.fmError, queueItemName));
        outcome.result = describe(result);
        break;
      }
      case Shape::HostText: {
        ryxhost::Owned<fmx::Data> result = ryxhost::newData(HostValue::fromText(u"old"));
        outcome.error = utf8(sqlExecuteSQLHostText(*environment_, u""_uc, statement,
                                                   *noParameters_, result.get(), ',', '\r',
                                                   executeNow, forceQueue, &outcome.fmError,
                                                   queueItemName));
        outcome.result = ryxhost::utf8FromUTF16(ryxhost::valueOf(*result).asText());
        break;
      }
      case Shape::RowVect: {
        RowVectWrapper result;
        outcome.error =
            utf8(sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_, &result));
        for (const auto& row : ryxhost::rowsOf(*result.rowVect())) {
          if (!outcome.result.empty()) outcome.result += "\r";
          for (std::size_t c = 0; c < row.size(); ++c)
            outcome.result += (c ? "," : "") + ryxhost::utf8FromUTF16(row[c].asText());
        }
        break;
      }
    }
    return outcome;
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
  ryxhost::Owned<fmx::DataVect> noParameters_;
  long liveAtStart_ = 0;
};

// --- Routing by extension API version --------------------------------------------------------

TEST_F(SQLExecuteTest, RoutingMatrix) {
  const std::string kText = "a,b\rc,d";
  const std::string kLines = "a,b|c,d";
  const std::string kRows = "#0={#0=1:a; #1=1:b}; #1={#0=1:c; #1=1:d}";
  const std::string kRowVect = "a,b\rc,d";
  const std::string kNeeds11 = "This function requires FileMaker Pro 11+.";
  const struct {
    std::int16_t apiVersion;
    Shape shape;
    std::optional<RequestKind> request;
    std::string error;
    std::string result;
    std::int16_t fmError;
  } cases[] = {
      {51, Shape::Text, std::nullopt, kNoSQLInterface, "", 1225},
      {51, Shape::List, std::nullopt, kNoSQLInterface, "", 1225},
      {51, Shape::Rows, std::nullopt, kNoSQLInterface, "", 1225},
      {51, Shape::RowVect, std::nullopt, kNeeds11, "", -1},
      {51, Shape::HostText, std::nullopt, kNoSQLInterface, "", 1225},
      {52, Shape::HostText, RequestKind::ExecuteSQL, "", kText, 0},
      {54, Shape::HostText, RequestKind::ExecuteSQLTextResult, "", kText, 0},
      {56, Shape::HostText, RequestKind::ExecuteSQLTextResult, "", kText, 0},
      {52, Shape::Text, RequestKind::ExecuteSQL, "", kText, 0},
      {52, Shape::List, RequestKind::ExecuteSQL, "", kLines, 0},
      {52, Shape::Rows, RequestKind::ExecuteSQL, "", kRows, 0},
      {52, Shape::RowVect, RequestKind::ExecuteSQL, "", kRowVect, -1},
      {53, Shape::Text, RequestKind::ExecuteSQL, "", kText, 0},
      {53, Shape::List, RequestKind::ExecuteSQL, "", kLines, 0},
      {53, Shape::Rows, RequestKind::ExecuteSQL, "", kRows, 0},
      {53, Shape::RowVect, RequestKind::ExecuteSQL, "", kRowVect, -1},
      {54, Shape::Text, RequestKind::ExecuteSQLTextResult, "", kText, 0},
      {54, Shape::List, RequestKind::ExecuteSQLTextResult, "", kLines, 0},
      {54, Shape::Rows, RequestKind::ExecuteSQL, "", kRows, 0},
      {54, Shape::RowVect, RequestKind::ExecuteSQL, "", kRowVect, -1},
      {56, Shape::Text, RequestKind::ExecuteSQLTextResult, "", kText, 0},
      {56, Shape::List, RequestKind::ExecuteSQLTextResult, "", kLines, 0},
      {56, Shape::Rows, RequestKind::ExecuteSQL, "", kRows, 0},
      {56, Shape::RowVect, RequestKind::ExecuteSQL, "", kRowVect, -1},
  };
  const ucstring statement = u"SELECT \"A\", \"B\" FROM \"T\""_uc;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.apiVersion << " " << shapeName(c.shape));
    engine().reset();
    engine().answerNextSQL(rowsAnswer({{text(u"a"), text(u"b")}, {text(u"c"), text(u"d")}}));
    setHost(c.apiVersion, u"ProAdvanced 16.0.1");

    const Outcome outcome = run(c.shape, statement);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.fmError, c.fmError);
    const auto requests = engine().requests();
    if (!c.request) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, *c.request);
    EXPECT_EQ(requests[0].text, u"SELECT \"A\", \"B\" FROM \"T\"");
    if (*c.request == RequestKind::ExecuteSQLTextResult) {
      EXPECT_EQ(requests[0].columnSeparator, u',');
      EXPECT_EQ(requests[0].rowSeparator, u'\r');
    }
  }
}

TEST_F(SQLExecuteTest, StatementFileNameAndParametersReachTheHostAsGiven) {
  const auto parameters =
      ryxhost::newDataVect({text(u"x"), HostValue::fromNumber(3), HostValue::fromDate(2024, 3, 5)});
  const struct {
    const char16_t* fileName;
    const char16_t* sent;
  } fileNames[] = {{u"  Sales \t", u"Sales"}, {u"   ", u""}, {u"", u""}};
  for (const std::int16_t apiVersion : {52, 56}) {
    for (const auto& f : fileNames) {
      SCOPED_TRACE(testing::Message() << apiVersion << " [" << utf8(uc(f.fileName)) << "]");
      engine().reset();
      setHost(apiVersion, u"ProAdvanced 16.0.1");
      ucstring result;
      // Blanks around a statement are the host's business, and a blank one is not empty.
      EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, uc(f.fileName), u"  "_uc, *parameters, &result,
                                   ',', '\r', false, false, nullptr, nullptr)),
                "");
      const auto requests = engine().requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].text, u"  ");
      EXPECT_EQ(requests[0].fileName, f.sent);
      EXPECT_EQ(requests[0].parameters, ryxhost::valuesOf(*parameters));
    }
  }
}

// --- Checks before the host is asked -----------------------------------------------------------

TEST_F(SQLExecuteTest, EmptyStatementAndMissingResults) {
  const std::string kNoStatement = "You must specify an SQL Expression.";
  struct Case {
    Shape shape;
    bool emptyStatement;
    std::string error;
  };
  const Case cases[] = {
      {Shape::Text, true, kNoStatement},
      {Shape::Text, false, "Output String is NULL."},
      {Shape::List, true, "Output List is NULL."},
      {Shape::List, false, "Output List is NULL."},
      {Shape::Rows, true, kNoStatement},
      {Shape::Rows, false, "Output Variable is NULL."},
      {Shape::RowVect, true, kNoStatement},
      {Shape::RowVect, false, "Output Variable is NULL."},
      {Shape::HostText, true, kNoStatement},
      {Shape::HostText, false, "Output String is NULL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << shapeName(c.shape) << " " << c.emptyStatement);
    const ucstring statement = c.emptyStatement ? u""_uc : u"CREATE TABLE \"T\" (\"A\" int)"_uc;
    std::int16_t fmError = 77;
    ucstring error;
    switch (c.shape) {
      case Shape::Text:
        error = sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_,
                              static_cast<ucstring*>(nullptr), ',', '\r', false, true, &fmError,
                              nullptr);
        break;
      case Shape::List:
        error = sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_,
                              static_cast<ucstringlist*>(nullptr), ',', '\r', false, true, &fmError,
                              nullptr);
        break;
      case Shape::Rows:
        error =
            sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_,
                          static_cast<RyxVariableArray*>(nullptr), false, true, &fmError, nullptr);
        break;
      case Shape::RowVect:
        error = sqlExecuteSQL(*environment_, u""_uc, statement, *noParameters_,
                              static_cast<RowVectWrapper*>(nullptr));
        break;
      case Shape::HostText:
        error = sqlExecuteSQLHostText(*environment_, u""_uc, statement, *noParameters_, nullptr,
                                      ',', '\r', false, true, &fmError, nullptr);
        break;
    }
    EXPECT_EQ(utf8(error), c.error);
    EXPECT_EQ(fmError, 77);
    EXPECT_TRUE(engine().requests().empty());
    EXPECT_TRUE(queueItems().empty());
  }
  // With a result the empty statement is reported all the same, and the result is untouched.
  ucstring result = u"old"_uc;
  std::int16_t fmError = 77;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u""_uc, u""_uc, *noParameters_, &result, ',', '\r',
                               false, false, &fmError, nullptr)),
            kNoStatement);
  EXPECT_EQ(utf8(result), "old");
  EXPECT_EQ(fmError, 77);
}

// --- Host answers ------------------------------------------------------------------------------

TEST_F(SQLExecuteTest, HostFailures) {
  const std::string kPrefix = "Error Executing SQL; FileMaker Error: ";
  const struct {
    std::int16_t apiVersion;
    Shape shape;
    SQLAnswer answer;
    std::string error;
  } cases[] = {
      {56, Shape::Text, failureAnswer(8310, u"Parse error near FORM"),
       kPrefix + "Parse error near FORM"},
      {56, Shape::Text, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
      {56, Shape::List, failureAnswer(106, u"No such table"), kPrefix + "No such table"},
      {52, Shape::Text, failureAnswer(8310, u"Parse error near FORM"),
       kPrefix + "Parse error near FORM"},
      {52, Shape::Text, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
      {53, Shape::List, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
      {56, Shape::Rows, failureAnswer(8310, u"Parse error"), kPrefix + "Parse error"},
      {52, Shape::Rows, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
      {56, Shape::RowVect, failureAnswer(8310, u"Parse error"), kPrefix + "Parse error"},
      {52, Shape::RowVect, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
      {56, Shape::HostText, failureAnswer(8310, u"Parse error"), kPrefix + "Parse error"},
      {56, Shape::HostText, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
      {52, Shape::HostText, failureAnswer(106, u""), kPrefix + "Table is missing (106)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.apiVersion << " " << shapeName(c.shape) << " " << c.answer.error);
    engine().reset();
    engine().answerNextSQL(c.answer);
    setHost(c.apiVersion, u"ProAdvanced 16.0.1");
    const Outcome outcome = run(c.shape, u"SELECT * FORM \"T\""_uc);
    EXPECT_EQ(outcome.error, c.error);
    if (c.shape == Shape::RowVect) continue;
    EXPECT_EQ(outcome.result, "");
    EXPECT_EQ(outcome.fmError, c.answer.error);
  }
}

TEST_F(SQLExecuteTest, NoRowsGiveEmptyResults) {
  for (const std::int16_t apiVersion : {52, 53, 54, 56}) {
    for (const Shape shape :
         {Shape::Text, Shape::List, Shape::Rows, Shape::RowVect, Shape::HostText}) {
      SCOPED_TRACE(testing::Message() << apiVersion << " " << shapeName(shape));
      engine().reset();
      setHost(apiVersion, u"ProAdvanced 16.0.1");
      const Outcome outcome = run(shape, u"SELECT * FROM \"T\" WHERE 1 = 0"_uc);
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.result, "");
    }
  }
}

TEST_F(SQLExecuteTest, AValueWithALineBreakSplitsIntoSeveralLines) {
  for (const std::int16_t apiVersion : {52, 56}) {
    SCOPED_TRACE(apiVersion);
    engine().reset();
    engine().answerNextSQL(rowsAnswer({{text(u"one\ntwo"), text(u"x")}, {text(u""), text(u"y")}}));
    setHost(apiVersion, u"ProAdvanced 16.0.1");
    EXPECT_EQ(run(Shape::List, u"SELECT \"A\", \"B\" FROM \"T\""_uc).result, "one|two,x|,y");
  }
}

TEST_F(SQLExecuteTest, RowVariablesAreTypedByTheHostValues) {
  engine().answerNextSQL(
      rowsAnswer({{text(u"t"), HostValue::fromNumber(2.5), HostValue::fromBoolean(true),
                   HostValue::fromDate(2024, 3, 5), HostValue::emptyOf(fmx::Data::kDate),
                   HostValue::fromContainer(u"photo.png", {1, 2})}}));
  setHost(52, u"ProAdvanced 16.0.1");
  EXPECT_EQ(run(Shape::Rows, u"SELECT * FROM \"T\""_uc).result,
            "#0={#0=1:t; #1=3:2.5; #2=2:1; #3=7:03/05/2024; #4=0:; #5=1:photo.png}");
}

// --- Row assembly on API 52 and 53 -------------------------------------------------------------

TEST_F(SQLExecuteTest, RowAssemblyJoinsValuesAndRows) {
  const struct {
    std::vector<std::vector<HostValue>> rows;
    char16_t columnSeparator;
    char16_t rowSeparator;
    std::u16string text;
  } cases[] = {
      {{{text(u"a"), text(u"b")}, {text(u"c"), text(u"d")}}, u',', u'\r', u"a,b\rc,d"},
      {{{text(u"only")}}, u',', u'\r', u"only"},
      {{{text(u""), text(u"")}, {text(u"x"), text(u"")}}, u'\t', u'\n', u"\t\nx\t"},
      {{{HostValue::fromNumber(12), text(u"\u00e9t\u00e9")}}, u';', u'|', u"12;\u00e9t\u00e9"},
      // Every row is read with the first row's column count, and never past its own end: a
      // short row's missing values are empty, a long row's extra values are left out.
      {{{text(u"a"), text(u"b")}, {text(u"c")}}, u',', u'\r', u"a,b\rc,"},
      {{{text(u"a")}, {text(u"b"), text(u"c")}}, u',', u'\r', u"a\rb"},
      {{{text(u"a"), text(u"b")}, {}, {text(u"c"), text(u"d")}}, u',', u'\r', u"a,b\r,\rc,d"},
      {{{}, {}}, u',', u'\r', u"\r"},
  };
  for (const std::int16_t apiVersion : {52, 53}) {
    setHost(apiVersion, u"ProAdvanced 16.0.1");
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << apiVersion << " " << ryxhost::utf8FromUTF16(c.text));
      engine().answerNextSQL(rowsAnswer(c.rows));
      ucstring result;
      std::int16_t fmError = -1;
      EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u""_uc, u"SELECT * FROM \"T\""_uc, *noParameters_,
                                   &result, c.columnSeparator, c.rowSeparator, false, false,
                                   &fmError, nullptr)),
                "");
      EXPECT_EQ(std::u16string(result.begin(), result.end()), c.text);
      EXPECT_EQ(fmError, 0);
    }
  }
}

TEST_F(SQLExecuteTest, RowVariablesOfRaggedRowsKeepTheFirstRowsColumns) {
  engine().answerNextSQL(
      rowsAnswer({{text(u"a"), text(u"b")}, {text(u"c")}, {text(u"d"), text(u"e"), text(u"f")}}));
  setHost(52, u"ProAdvanced 16.0.1");
  EXPECT_EQ(run(Shape::Rows, u"SELECT * FROM \"T\""_uc).result,
            "#0={#0=1:a; #1=1:b}; #1={#0=1:c; #1=0:}; #2={#0=1:d; #1=1:e}");
}

TEST_F(SQLExecuteTest, RowAssemblyWithoutMemory) {
  engine().answerNextSQL(rowsAnswer({{text(u"a"), text(u"b")}}));
  setHost(53, u"ProAdvanced 16.0.1");
  SQLExecuteInternal::failNextAllocation();
  const Outcome outcome = run(Shape::Text, u"SELECT * FROM \"T\""_uc);
  EXPECT_EQ(outcome.error, "Couldn't allocate memory for extracting result.");
  EXPECT_EQ(outcome.result, "");
  EXPECT_EQ(outcome.fmError, 0);
}

// --- Diversion into the SQL queue --------------------------------------------------------------

TEST_F(SQLExecuteTest, SchemaChangesAreQueuedOnHostsFrom8_5) {
  const char16_t* kCreate = u"CREATE TABLE \"T\" (\"A\" varchar)";
  const char16_t* kSelect = u"SELECT * FROM \"T\"";
  const struct {
    const char16_t* versionText;
    std::int16_t apiVersion;
    const char16_t* statement;
    bool executeNow;
    bool forceQueue;
    bool queued;
  } cases[] = {
      {u"ProAdvanced 16.0.1", 56, kCreate, false, false, true},
      {u"Pro 8.5v1", 52, kCreate, false, false, true},
      {u"Pro 8.0v4", 52, kCreate, false, false, false},
      {u"ProAdvanced 16.0.1", 56, kCreate, true, false, false},
      {u"ProAdvanced 16.0.1", 56, kCreate, true, true, true},
      {u"ProAdvanced 16.0.1", 56, kSelect, false, false, false},
      {u"ProAdvanced 16.0.1", 56, kSelect, false, true, true},
      {u"Pro 8.0v4", 51, kSelect, true, true, true},
      // A host from 8.5 without the SQL interface still queues; the run fails later.
      {u"Pro 10.0v3", 51, kCreate, false, false, true},
  };
  for (const auto& c : cases) {
    for (const Shape shape : {Shape::Text, Shape::List, Shape::Rows, Shape::HostText}) {
      SCOPED_TRACE(testing::Message()
                   << utf8(uc(c.versionText)) << " " << c.apiVersion << " " << utf8(uc(c.statement))
                   << " " << c.executeNow << " " << c.forceQueue << " " << shapeName(shape));
      engine().reset();
      installStore(true);
      setHost(c.apiVersion, c.versionText);
      const Outcome outcome = run(shape, uc(c.statement), c.executeNow, c.forceQueue);
      if (!c.queued) {
        EXPECT_EQ(engine().requests().size(), c.apiVersion > 51 ? 1u : 0u);
        EXPECT_TRUE(queueItems().empty());
        continue;
      }
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.fmError, 0);
      EXPECT_EQ(outcome.result, shape == Shape::Rows ? "=1:SQL Queued." : "SQL Queued.");
      EXPECT_TRUE(engine().requests().empty());
      ASSERT_EQ(queueItems().size(), 1u);
      RyxVariableList::const_iterator sql;
      ASSERT_TRUE(queueItems().front().arrayValue().variableWithName(u"sql"_uc, sql));
      EXPECT_EQ(sql->stringValue(), uc(c.statement));
    }
  }
}

TEST_F(SQLExecuteTest, QueuedItemsTakeTheCallersNameAndTheTrimmedFileName) {
  const auto parameters = ryxhost::newDataVect({text(u"v"), HostValue::fromNumber(7)});
  ucstring name = u"Make T"_uc;
  ucstring result;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u" Sales "_uc, u"DROP TABLE \"T\""_uc, *parameters,
                               &result, ',', '\r', false, false, nullptr, &name)),
            "");
  EXPECT_EQ(utf8(name), "Make T");
  ucstring generated;
  RyxVariableArray rows;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u""_uc, u"DROP TABLE \"U\""_uc, *parameters, &rows,
                               false, false, nullptr, &generated)),
            "");
  EXPECT_TRUE(utf8(generated).starts_with("SQL-")) << utf8(generated);

  ASSERT_EQ(queueItems().size(), 2u);
  const RyxVariable& first = queueItems().front();
  EXPECT_EQ(utf8(first.name()), "Make T");
  EXPECT_THAT(describe(first.arrayValue()),
              testing::StartsWith("sql=1:DROP TABLE \"T\"; fileName=1:Sales; "
                                  "parameters={=1:v; =3:7}; complete=2:0; createTimestamp=7:"));
  EXPECT_EQ(queueItems().back().name(), generated);
}

// When the queue cannot take a statement, the caller learns it: nothing is answered "SQL
// Queued." that was not queued.
TEST_F(SQLExecuteTest, AQueueThatCannotTakeTheStatementIsAnError) {
  const std::string kPrefix = "Error Adding to SQL Queue: ";
  enum class Fault { NoStore, NoQueue, LockTimedOut, LockNotCreated, NoMemory, NameRefused };
  const struct {
    Fault fault;
    std::string error;
  } cases[] = {
      {Fault::NoStore,
       kPrefix + "Could not get SQLQueue Config Var: Plugin Config Variables are NULL."},
      {Fault::NoQueue,
       kPrefix + "Could not get SQLQueue Config Var: Plugin Config Variable not found."},
      {Fault::LockTimedOut,
       kPrefix + "Could not get Plugin Config Lock: Timed out trying to get Plugin Config Lock."},
      {Fault::LockNotCreated,
       kPrefix + "Could not get Plugin Config Lock: Plugin Config Lock not created."},
      {Fault::NoMemory, kPrefix + "Couldn't allocate memory for the SQL Queue item."},
      {Fault::NameRefused,
       kPrefix + "Invalid Variable Name: My;Item; Variable Names cannot contain the following: "
                 "\",',$,{,},;"},
  };
  for (const auto& c : cases) {
    for (const Shape shape : {Shape::Text, Shape::List, Shape::Rows}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.fault) << " " << shapeName(shape));
      installStore(true);
      ucstring name;
      switch (c.fault) {
        case Fault::NoStore:
          setPluginConfig(nullptr);
          break;
        case Fault::NoQueue:
          installStore(false);
          break;
        case Fault::LockTimedOut:
          setRyxMultiThreaded(true);
          createPluginConfigLock();
          ryx_internal::failNextTryLock(ETIMEDOUT);
          break;
        case Fault::LockNotCreated:
          setRyxMultiThreaded(true);
          destroyPluginConfigLock();
          break;
        case Fault::NoMemory:
          SQLQueueInternal::failNextAllocation();
          break;
        case Fault::NameRefused:
          name = u"My;Item"_uc;
          break;
      }
      const Outcome outcome =
          run(shape, u"CREATE TABLE \"T\" (\"A\" varchar)"_uc, false, false, &name);
      setRyxMultiThreaded(false);
      EXPECT_EQ(outcome.error, c.error);
      EXPECT_EQ(outcome.result, "");
      EXPECT_EQ(outcome.fmError, 0);
      EXPECT_TRUE(engine().requests().empty());
      if (pluginConfig() && c.fault != Fault::NoQueue) {
        EXPECT_TRUE(queueItems().empty());
      }
    }
  }
}

}  // namespace
