// The SQL queue: which statements are schema changes, the items queued with a frozen clock,
// the pending/complete rule, processing at idle (order, outcomes, parameters back to host
// values, the lock held while the host runs and released on every way out), and a queued
// CREATE TABLE and INSERT landing in the stand-in host's SQLite database only at idle time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/threads/RyxLock.h"
#include "frame/PluginConfig.h"
#include "mac/DateTimeServices.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLExecute.h"
#include "db/Model.h"
#include "db/SqlTranslator.h"
#include "sql/SQLQueue.h"

namespace {

using ryxhost::HostValue;
using ryxhost::SQLAnswer;

ucstring uc(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }
std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }
std::u16string u16(const ucstring& text) { return std::u16string(text.begin(), text.end()); }

// name=type:value per variable, arrays in braces; date variables as their whole date and time.
std::string describe(const RyxVariableArray& array) {
  std::string out;
  for (const RyxVariable& variable : array.variableArray()) {
    if (!out.empty()) out += "; ";
    out += utf8(variable.name()) + "=" + std::to_string(variable.type()) + ":";
    if (variable.type() == RyxVariableTypeArray)
      out += "{" + describe(variable.arrayValue()) + "}";
    else if (variable.type() == RyxVariableTypeDate)
      out += variable.timestampValue().dateTimeString(true);
    else
      out += utf8(variable.variableAsString());
  }
  return out;
}

HostValue text(const char16_t* units) { return HostValue::fromText(units); }

// Seconds since 2001 of a UTC date and time.
CFAbsoluteTime absoluteTime(int year, int month, int day, int hour, int minute, int second,
                            double fraction) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<double>(timegm(&parts)) - kCFAbsoluteTimeIntervalSince1970 + fraction;
}

// A fresh host and store with an empty queue, on a host 8.5 or later, in a time zone two
// hours east of UTC, with the clock frozen.
class SQLQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "XYZ-2", 1);
    tzset();
    setCurrentAbsoluteTimeForTesting(absoluteTime(2024, 3, 5, 12, 7, 9, 0.25));
    ryxhost::resetHost();
    liveAtStart_ = ryxhost::liveObjects();
    environment_ = ryxhost::newEnvironment(1);
    noParameters_ = ryxhost::newDataVect();
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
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
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    if (savedZone_)
      setenv("TZ", savedZone_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  static void installStore(bool withQueue) {
    auto store = std::make_unique<RyxVariableArray>();
    if (withQueue) store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }
  static RyxVariableList& items() {
    RyxVariableList::iterator queue;
    EXPECT_TRUE(pluginConfig()->mutableVariableWithName(u"SQLQueue"_uc, queue));
    return queue->mutableArrayValue().mutableVariableArray();
  }
  static RyxVariable& item(std::size_t index) {
    auto it = items().begin();
    std::advance(it, index);
    return *it;
  }
  static std::string entry(std::size_t index, const char16_t* name) {
    RyxVariableList::const_iterator found;
    if (!item(index).arrayValue().variableWithName(uc(name), found)) return "(none)";
    if (found->type() == RyxVariableTypeArray) return "{" + describe(found->arrayValue()) + "}";
    return utf8(found->variableAsString());
  }
  static std::vector<std::string> entryNames(std::size_t index) {
    std::vector<std::string> names;
    for (const RyxVariable& variable : item(index).arrayValue().variableArray())
      names.push_back(utf8(variable.name()));
    return names;
  }
  static void markComplete(std::size_t index) {
    item(index).mutableArrayValue().setIntegerVariable(u"complete"_uc, 1);
  }
  static ryxhost::RecordingEngine& engine() { return ryxhost::recordingEngine(); }
  static std::vector<std::u16string> statementsRun() { return engine().statements(); }

  void queue(const char16_t* statement, ucstring* name = nullptr,
             const fmx::DataVect* parameters = nullptr) {
    RyxVariableArray values;
    if (parameters) sqlDataVectToRyxVariableArray(*parameters, &values);
    ASSERT_EQ(utf8(sqlAddToQueue(uc(statement), u""_uc, values, name)), "");
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
  ryxhost::Owned<fmx::DataVect> noParameters_;
  long liveAtStart_ = 0;
  std::optional<std::string> savedZone_;
};

// Another thread's attempt at the configuration lock: empty when it got it (and let it go).
ucstring lockFromAnotherThread() {
  ucstring error;
  std::thread other([&] {
    error = lockPluginConfigLock(0);
    if (error.empty()) unlockPluginConfigLock();
  });
  other.join();
  return error;
}

// --- Schema-change test ------------------------------------------------------------------------

TEST(SQLQueryIsSchemaChangeSQLTest, Table) {
  const struct {
    const char16_t* sql;
    bool schemaChange;
  } cases[] = {
      {u"CREATE TABLE \"Notes\" (\"Text\" varchar)", true},
      {u"DROP TABLE \"Notes\"", true},
      {u"ALTER TABLE \"Notes\" ADD \"Due\" date", true},
      {u"create index on \"Notes\".\"Text\"", true},
      {u"drop table \"Notes\"", true},
      {u"CREATE\nTABLE \"Notes\" (\"Text\" varchar)", true},
      {u"CREATE\u00a0TABLE \"Notes\" (\"Text\" varchar)", true},
      {u"CREATE\u3000TABLE \"Notes\" (\"Text\" varchar)", true},
      // TABLE at position 20 is near enough, at 21 too far.
      {u"             CREATE TABLE \"Notes\" (\"Text\" varchar)", true},
      {u"              CREATE TABLE \"Notes\" (\"Text\" varchar)", false},
      {u"                CREATE TABLE \"Notes\" (\"Text\" varchar)", false},
      // INDEX stands in for a TABLE that is missing or too far.
      {u"CREATE INDEX ON \"Notes\".\"TABLEName\"", true},
      {u"             CREATE INDEX ON \"Notes\".\"Text\"", true},
      {u"              CREATE INDEX ON \"Notes\".\"Text\"", false},
      // A TABLE near enough is used even after an INDEX.
      {u"INDEX CREATE TABLE", true},
      {u"CREATE INDEX\"Notes\"TABLE", true},
      // The keyword needs white space after it and must stand before the object word.
      {u"DROPTABLE \"Notes\"", false},
      {u"CREATE\u200bTABLE \"Notes\" (\"Text\" varchar)", false},
      {u"SELECT \"TABLE\" FROM \"CREATE \"", false},
      {u"TABLE CREATE ", false},
      // A keyword that fails does not end the test.
      {u"CREATED DROP TABLE \"Notes\"", true},
      {u"ALTERED CREATED TABLE", false},
      // Not schema changes.
      {u"SELECT * FROM \"Notes\"", false},
      {u"INSERT INTO \"Notes\" (\"Text\") VALUES ('CREATE TABLE')", false},
      {u"UPDATE \"Notes\" SET \"Text\" = 'x'", false},
      {u"DELETE FROM \"TABLES\"", false},
      {u"", false},
      // A query naming a column DROP before a table whose name begins with TABLE counts.
      {u"SELECT DROP FROM TABLEX", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(uc(c.sql)));
    EXPECT_EQ(sqlQueryIsSchemaChangeSQL(uc(c.sql)), c.schemaChange);
  }
}

// --- What a schema change makes or removes ------------------------------------------------------

// "kind table [fields] >newName", or "other".
std::string describe(const SQLSchemaChange& change) {
  using Kind = SQLSchemaChange::Kind;
  const char* kinds[] = {"other", "create", "drop", "rename", "add", "dropfield", "renamefield"};
  std::string out = kinds[static_cast<int>(change.kind)];
  if (change.kind == Kind::Other) return out;
  out += " " + utf8(change.table) + " [";
  for (const ucstring& field : change.fields) out += (out.back() == '[' ? "" : ",") + utf8(field);
  out += "]";
  if (!change.newName.empty()) out += " >" + utf8(change.newName);
  return out;
}

TEST(SQLSchemaChangeOfSQLTest, Table) {
  const struct {
    const char16_t* sql;
    const char* change;
  } cases[] = {
      // As the schema functions write them.
      {u"CREATE TABLE \"Notes\" (\"Title\" varchar, \"Due\" date global)",
       "create Notes [Title,Due]"},
      {u"DROP TABLE \"Notes\"", "drop Notes []"},
      {u"ALTER TABLE \"Notes\" ADD \"Pages\" numeric global", "add Notes [Pages]"},
      {u"ALTER TABLE \"Notes\" DROP \"Pages\"", "dropfield Notes [Pages]"},
      // Doubled quotes, and what no bare name may hold, inside quotes.
      {u"CREATE TABLE \"a\"\"b\" (\"c,d\" varchar, \"e(f\" date)", "create a\"b [c,d,e(f]"},
      {u"ALTER TABLE \"x y\" ADD \"it's\" varchar", "add x y [it's]"},
      // By hand, in any letter case, with bare names, COLUMN, lengths and options.
      {u"create table Notes (Title varchar(20) NOT NULL, Due date DEFAULT ('a,b'), N numeric)",
       "create Notes [Title,Due,N]"},
      {u"  drop\ttable\nNotes;", "drop Notes []"},
      {u"alter table Notes add column Pages numeric", "add Notes [Pages]"},
      {u"ALTER TABLE Notes DROP COLUMN \"Pages\"", "dropfield Notes [Pages]"},
      {u"ALTER TABLE Notes RENAME TO Memos", "rename Notes [] >Memos"},
      {u"ALTER TABLE Notes RENAME COLUMN Due TO \"Due Date\"", "renamefield Notes [Due] >Due Date"},
      // Nothing a table or field check needs, or nothing that can be read.
      {u"CREATE INDEX ON \"Notes\".\"Title\"", "other"},
      {u"DROP INDEX ON Notes (Title)", "other"},
      {u"ALTER TABLE Notes ALTER Due SET DEFAULT CURRENT_DATE", "other"},
      {u"CREATE TABLE \"Notes\" ()", "other"},
      {u"CREATE TABLE \"Notes\" (\"Title\" varchar", "other"},
      {u"CREATE TABLE \"Notes (\"Title\" varchar)", "other"},
      {u"DROPTABLE Notes", "other"},
      {u"ALTER TABLE Notes ADD", "other"},
      {u"ALTER TABLE (Notes) ADD x", "other"},
      {u"SELECT * FROM Notes", "other"},
      {u"", "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(uc(c.sql)));
    EXPECT_EQ(describe(sqlSchemaChangeOfSQL(uc(c.sql))), c.change);
  }
}

// What the stand-in host's SQL makes of the statement, in describe's words: the table or
// field change it would run, or "other" for a statement it does not read or that changes no
// table or field.
std::string hostsReading(const ucstring& sql) {
  using hostdb::detail::DdlStatement;
  hostdb::Model model;
  hostdb::detail::Translation translation;
  if (!hostdb::detail::translateStatement(model, utf8(sql), translation).ok() ||
      translation.kind != hostdb::detail::Translation::Kind::ddl)
    return "other";
  const DdlStatement& ddl = translation.ddl;
  std::string fields;
  for (const auto& column : ddl.columns) fields += (fields.empty() ? "" : ",") + column.name;
  if (!ddl.field.empty()) fields = ddl.field;
  const std::string tail = " " + ddl.table + " [" + fields + "]";
  switch (ddl.kind) {
    case DdlStatement::Kind::createTable: return "create" + tail;
    case DdlStatement::Kind::dropTable: return "drop" + tail;
    case DdlStatement::Kind::addField: return "add" + tail;
    case DdlStatement::Kind::dropField: return "dropfield" + tail;
    default: return "other";
  }
}

// Comments and blanks as the host's SQL reads them, and statements it would refuse to read,
// which change nothing; the host itself reads each the same, but where said.
TEST(SQLSchemaChangeOfSQLTest, ReadAsTheHostReadsIt) {
  const struct {
    const char16_t* sql;
    const char* change;
    const char* host = nullptr;  // the host's reading, when it differs
  } cases[] = {
      // Comments before, between and after the words, and inside a name's quotes.
      {u"/* x */ CREATE TABLE \"Y1\" (\"a\" varchar)", "create Y1 [a]"},
      {u"/**/CREATE/* a, b */TABLE/*(*/Y1(a varchar/*,b date*/)", "create Y1 [a]"},
      {u"-- made by hand\nCREATE TABLE Y1 -- the table\r(a varchar, -- one\n b date)",
       "create Y1 [a,b]"},
      {u"DROP TABLE Y1 -- ; and more", "drop Y1 []"},
      {u"DROP TABLE Y1; /* done */", "drop Y1 []"},
      {u"ALTER TABLE \"Y/*1*/\" ADD \"--a\" varchar", "add Y/*1*/ [--a]"},
      {u"ALTER TABLE 'Y1' DROP a", "other"},
      // A comment inside a word ends it: CRE and ATE are two words.
      {u"CRE/**/ATE TABLE Y1 (a varchar)", "other"},
      {u"DROP TA--\nBLE Y1", "other"},
      // Comments the host cannot read past.
      {u"/* x CREATE TABLE Y1 (a varchar)", "other"},
      {u"CREATE TABLE Y1 (a varchar) /*", "other"},
      {u"-- CREATE TABLE Y1 (a varchar)", "other"},
      // Blanks are those of ASCII: any other unit belongs to a name.
      {u"CREATE\u00A0TABLE Y1 (a varchar)", "other"},
      {u"DROP TABLE Y1\u3000", "drop Y1\u3000 []"},
      {u"CREATE\fTABLE\vY1\t(a varchar)", "create Y1 [a]"},
      {u"ALTER TABLE \u00C9t\u00E9$2 ADD _x1 date", "add \u00C9t\u00E9$2 [_x1]"},
      // More after the statement, which the host refuses.
      {u"DROP TABLE \"Invoices\" RESTRICT", "other"},
      {u"DROP TABLE Invoices CASCADE;", "other"},
      {u"ALTER TABLE \"Contacts\" DROP \"City\" CASCADE", "other"},
      // SQLite's renames, which the host refuses as no form of its ALTER TABLE.
      {u"ALTER TABLE Notes RENAME TO Memos", "rename Notes [] >Memos", "other"},
      {u"ALTER TABLE Notes RENAME COLUMN a TO b", "renamefield Notes [a] >b", "other"},
      {u"ALTER TABLE Notes RENAME TO Memos x", "other"},
      {u"ALTER TABLE Notes RENAME COLUMN a TO b, c", "other"},
      {u"CREATE TABLE Y1 (a varchar) (b date)", "other"},
      {u"DROP TABLE Y1; DROP TABLE Y2", "other"},
      {u"DROP TABLE Y1;;", "other"},
      {u";", "other"},
      // What the host cannot read at all.
      {u"CREATE TABLE Y1 (a varchar(2x))", "other"},
      {u"CREATE TABLE Y1 (a varchar) @", "other"},
      {u"CREATE TABLE Y1 (a varchar, b numeric(10,2) DEFAULT -1.5e3, c date DEFAULT CURRENT_DATE())",
       "create Y1 [a,b,c]"},
      // The definition after the name of a field to add is not read, so that a field is not
      // added twice on a guess.
      {u"ALTER TABLE Y1 ADD b", "add Y1 [b]", "other"},
      {u"ALTER TABLE Y1 ADD b varchar RESTRICT", "add Y1 [b]", "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(uc(c.sql)));
    EXPECT_EQ(describe(sqlSchemaChangeOfSQL(uc(c.sql))), c.change);
    EXPECT_EQ(hostsReading(uc(c.sql)), c.host ? c.host : c.change);
  }
}

// --- Queueing ----------------------------------------------------------------------------------

TEST_F(SQLQueueTest, AQueuedStatementIsOnePendingItemWithItsNameAndFields) {
  std::srand(42);
  const int suffix = std::rand();
  std::srand(42);
  const auto parameters = ryxhost::newDataVect(
      {text(u"Ann"), HostValue::fromNumber(3), HostValue::emptyOf(fmx::Data::kDate)});

  ucstring result;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u" Sales "_uc,
                               u"CREATE TABLE \"Notes\" (\"Text\" varchar)"_uc, *parameters,
                               &result, ',', '\r', false, false, nullptr, nullptr)),
            "");
  EXPECT_EQ(utf8(result), "SQL Queued.");

  std::string digits = std::to_string(suffix);
  digits.insert(0, digits.size() < 6 ? 6 - digits.size() : 0, '0');
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(item(0).type(), RyxVariableTypeArray);
  EXPECT_EQ(utf8(item(0).name()), "SQL-2024_03_05-14_07_09-" + digits);
  EXPECT_EQ(describe(item(0).arrayValue()),
            "sql=1:CREATE TABLE \"Notes\" (\"Text\" varchar); fileName=1:Sales; "
            "parameters=5:{=1:Ann; =3:3; =0:}; complete=2:0; "
            "createTimestamp=7:03/05/2024 14:07:09.250");
  EXPECT_TRUE(sqlQueueNeedsProcessing());
}

TEST_F(SQLQueueTest, GeneratedNamesPadTheRandomNumberToSixDigits) {
  // A seed whose first number is below a million shows the padding.
  unsigned seed = 1;
  for (;; ++seed) {
    std::srand(seed);
    if (std::rand() < 1000000) break;
  }
  std::srand(seed);
  const int small = std::rand();
  std::srand(seed);
  queue(u"DROP TABLE \"A\"");
  const std::string name = utf8(item(0).name());
  EXPECT_EQ(name.size(), std::string("SQL-2024_03_05-14_07_09-000000").size()) << name;
  EXPECT_EQ(std::stol(name.substr(24)), small);

  std::srand(1);
  int large = std::rand();
  std::srand(1);
  ASSERT_GE(large, 1000000);
  queue(u"DROP TABLE \"B\"");
  EXPECT_EQ(utf8(item(1).name()), "SQL-2024_03_05-14_07_09-" + std::to_string(large));
}

TEST_F(SQLQueueTest, NamesWithinOneSecondDifferByTheirSuffixAndMayRepeat) {
  queue(u"DROP TABLE \"A\"");
  queue(u"DROP TABLE \"B\"");
  const std::string first = utf8(item(0).name());
  const std::string second = utf8(item(1).name());
  EXPECT_EQ(first.substr(0, 24), second.substr(0, 24));
  EXPECT_NE(first, second);

  ucstring name = u"Same"_uc;
  queue(u"DROP TABLE \"C\"", &name);
  queue(u"DROP TABLE \"D\"", &name);
  EXPECT_EQ(utf8(item(2).name()), "Same");
  EXPECT_EQ(utf8(item(3).name()), "Same");
  EXPECT_EQ(entry(3, u"sql"), "DROP TABLE \"D\"");
}

TEST_F(SQLQueueTest, AStatementWrappedInQuotesIsStoredAndRunWithoutThem) {
  ucstring result;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u""_uc, u" 'DROP TABLE \"Notes\"' "_uc,
                               *noParameters_, &result, ',', '\r', false, false, nullptr, nullptr)),
            "");
  EXPECT_EQ(entry(0, u"sql"), "DROP TABLE \"Notes\"");
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(statementsRun(), std::vector<std::u16string>{u"DROP TABLE \"Notes\""});
}

TEST_F(SQLQueueTest, FailuresToQueueAreReportedAndAddNothing) {
  const struct {
    const char* what;
    std::string error;
  } cases[] = {
      {"no store", "Could not get SQLQueue Config Var: Plugin Config Variables are NULL."},
      {"no queue", "Could not get SQLQueue Config Var: Plugin Config Variable not found."},
      {"lock", "Could not get Plugin Config Lock: Timed out trying to get Plugin Config Lock."},
      {"memory", "Couldn't allocate memory for the SQL Queue item."},
      {"name",
       "Invalid Variable Name: {x}; Variable Names cannot contain the following: "
       "\",',$,{,},;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    installStore(true);
    ucstring name;
    const std::string what = c.what;
    if (what == "no store") setPluginConfig(nullptr);
    if (what == "no queue") installStore(false);
    if (what == "lock") {
      setRyxMultiThreaded(true);
      createPluginConfigLock();
      ryx_internal::failNextTryLock(ETIMEDOUT);
    }
    if (what == "memory") SQLQueueInternal::failNextAllocation();
    if (what == "name") name = u"{x}"_uc;
    EXPECT_EQ(utf8(sqlAddToQueue(u"DROP TABLE \"T\""_uc, u""_uc, RyxVariableArray(), &name)),
              c.error);
    setRyxMultiThreaded(false);
    if (what != "no store" && what != "no queue") {
      EXPECT_TRUE(items().empty());
      EXPECT_EQ(utf8(name), what == "name" ? "{x}" : "");
    }
  }
}

TEST_F(SQLQueueTest, NeedsProcessingLooksAtTheNewestItemOnly) {
  EXPECT_FALSE(sqlQueueNeedsProcessing());
  queue(u"DROP TABLE \"A\"");
  EXPECT_TRUE(sqlQueueNeedsProcessing());
  markComplete(0);
  EXPECT_FALSE(sqlQueueNeedsProcessing());
  queue(u"DROP TABLE \"B\"");
  queue(u"DROP TABLE \"C\"");
  markComplete(2);
  EXPECT_FALSE(sqlQueueNeedsProcessing());  // B is pending, but C is newer

  items().emplace_back().setType(RyxVariableTypeString);
  EXPECT_FALSE(sqlQueueNeedsProcessing());
  items().back().setType(RyxVariableTypeArray);
  EXPECT_FALSE(sqlQueueNeedsProcessing());  // an array without "complete"
  items().back().mutableArrayValue().addIntegerVariable(u"complete"_uc, 0, false);
  EXPECT_TRUE(sqlQueueNeedsProcessing());

  installStore(false);
  EXPECT_FALSE(sqlQueueNeedsProcessing());
  setPluginConfig(nullptr);
  EXPECT_FALSE(sqlQueueNeedsProcessing());
  installStore(true);
  queue(u"DROP TABLE \"A\"");
  setRyxMultiThreaded(true);
  createPluginConfigLock();
  ryx_internal::failNextTryLock(ETIMEDOUT);
  EXPECT_FALSE(sqlQueueNeedsProcessing());
}

// --- Processing at idle ------------------------------------------------------------------------

// What waits for idle time: the pending items after the newest complete one, with their files.
TEST_F(SQLQueueTest, WaitingChangesAreThoseIdleTimeIsStillToRun) {
  const auto add = [](const char16_t* sql, const char16_t* file) {
    ASSERT_EQ(utf8(sqlAddToQueue(uc(sql), uc(file), RyxVariableArray(), nullptr)), "");
  };
  const auto waiting = [] {
    std::vector<std::string> out;
    std::vector<SQLSchemaChange> changes{SQLSchemaChange()};
    EXPECT_EQ(utf8(sqlWaitingSchemaChanges(&changes)), "");
    for (const SQLSchemaChange& change : changes)
      out.push_back(utf8(change.fileName) + ": " + describe(change));
    return out;
  };
  EXPECT_TRUE(waiting().empty());
  add(u"CREATE TABLE \"Passed\" (\"a\" varchar)", u"");  // pending, but never to run
  add(u"DROP TABLE \"Ran\"", u"");
  add(u"CREATE TABLE \"A\" (\"a\" varchar)", u"");
  add(u"CREATE INDEX ON \"A\".\"a\"", u"");
  add(u"ALTER TABLE \"B\" ADD \"b\" date", u"Sales");
  add(u"SELECT DROP FROM TABLEX", u"");
  add(u"ALTER TABLE \"A\" DROP \"a\"", u"Notes");
  markComplete(1);
  const std::vector<std::string> all = {": create A [a]", "Sales: add B [b]",
                                        "Notes: dropfield A [a]"};
  EXPECT_EQ(waiting(), all);
  // Once run, a statement waits no more.
  ASSERT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(waiting(), std::vector<std::string>(all.begin() + 1, all.end()));

  installStore(false);
  std::vector<SQLSchemaChange> changes{SQLSchemaChange()};
  EXPECT_EQ(utf8(sqlWaitingSchemaChanges(&changes)),
            "Could not get SQLQueue Config Var: Plugin Config Variable not found.");
  EXPECT_TRUE(changes.empty());
}

TEST_F(SQLQueueTest, AnEmptyQueueRunsNothing) {
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  EXPECT_TRUE(engine().requests().empty());
}

TEST_F(SQLQueueTest, OldestPendingAfterTheNewestCompleteRunsFirstOnePerIdleCall) {
  queue(u"DROP TABLE \"X\"");  // pending, but older than a complete item: never run
  queue(u"DROP TABLE \"C\"");
  markComplete(1);
  queue(u"DROP TABLE \"A\"");
  queue(u"DROP TABLE \"B\"");

  EXPECT_TRUE(sqlQueueNeedsProcessing());
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(statementsRun(), std::vector<std::u16string>{u"DROP TABLE \"A\""});
  EXPECT_EQ(entry(2, u"complete"), "1");
  EXPECT_EQ(entry(3, u"complete"), "0");
  EXPECT_TRUE(sqlQueueNeedsProcessing());

  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(statementsRun(),
            (std::vector<std::u16string>{u"DROP TABLE \"A\"", u"DROP TABLE \"B\""}));
  EXPECT_FALSE(sqlQueueNeedsProcessing());

  EXPECT_FALSE(sqlProcessQueue(*environment_));
  EXPECT_EQ(statementsRun().size(), 2u);
  EXPECT_EQ(entry(0, u"complete"), "0");
}

TEST_F(SQLQueueTest, AnInsertJoinsTheQueueBehindAPendingCreateTable) {
  ucstring result;
  EXPECT_EQ(
      utf8(sqlExecuteSQL(*environment_, u""_uc, u"CREATE TABLE \"Notes\" (\"Text\" varchar)"_uc,
                         *noParameters_, &result, ',', '\r', false, false, nullptr, nullptr)),
      "");
  // What the record insert does: it queues while the newest item is pending.
  const bool behindSchemaChange = sqlQueueNeedsProcessing();
  EXPECT_TRUE(behindSchemaChange);
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u""_uc,
                               u"INSERT INTO \"Notes\" (\"Text\") VALUES ('hi')"_uc, *noParameters_,
                               &result, ',', '\r', false, behindSchemaChange, nullptr, nullptr)),
            "");
  EXPECT_EQ(utf8(result), "SQL Queued.");
  EXPECT_TRUE(statementsRun().empty());

  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(statementsRun(),
            std::vector<std::u16string>{u"CREATE TABLE \"Notes\" (\"Text\" varchar)"});
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(statementsRun().back(), u"INSERT INTO \"Notes\" (\"Text\") VALUES ('hi')");
  EXPECT_FALSE(sqlProcessQueue(*environment_));
}

TEST_F(SQLQueueTest, ARunRecordsItsOutcomeInTheItem) {
  queue(u"DROP TABLE \"A\"");
  queue(u"DROP TABLE \"B\"");
  queue(u"DROP TABLE \"C\"");
  SQLAnswer rows;
  rows.rows = {{text(u"x"), HostValue::fromNumber(2)}};
  engine().answerSQL(1, rows);
  SQLAnswer rejected;
  rejected.error = 8310;
  rejected.message = u"Parse error near \"A\"";
  engine().answerSQL(2, rejected);
  SQLAnswer silent;
  silent.error = 106;
  engine().answerSQL(3, silent);

  setCurrentAbsoluteTimeForTesting(absoluteTime(2024, 3, 5, 12, 8, 0, 0.5));
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(entryNames(0), (std::vector<std::string>{"sql", "fileName", "parameters", "complete",
                                                     "createTimestamp", "resultCode", "result",
                                                     "completeTimestamp"}));
  EXPECT_EQ(describe(item(0).arrayValue()),
            "sql=1:DROP TABLE \"A\"; fileName=1:; parameters=5:{}; complete=2:1; "
            "createTimestamp=7:03/05/2024 14:07:09.250; resultCode=2:0; "
            "result=5:{#0=5:{#0=1:x; #1=3:2}}; completeTimestamp=7:03/05/2024 14:08:00.500");

  // A rejected statement completes all the same, with the host's number and the error text.
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(entry(1, u"complete"), "1");
  EXPECT_EQ(entry(1, u"resultCode"), "8310");
  EXPECT_EQ(entry(1, u"result"),
            "{=1:Error Executing SQL; FileMaker Error: Parse error near \"A\"}");
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(entry(2, u"resultCode"), "106");
  EXPECT_EQ(entry(2, u"result"),
            "{=1:Error Executing SQL; FileMaker Error: Table is missing (106)}");
  EXPECT_EQ(statementsRun().size(), 3u);
}

TEST_F(SQLQueueTest, WithoutAnSQLInterfaceEveryItemCompletesWith1225) {
  setPluginHostFacts(51, 1, u"Pro 10.0v3"_uc);
  ucstring result;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u""_uc, u"CREATE TABLE \"Notes\" (\"A\" int)"_uc,
                               *noParameters_, &result, ',', '\r', false, false, nullptr, nullptr)),
            "");
  EXPECT_EQ(utf8(result), "SQL Queued.");
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(entry(0, u"resultCode"), "1225");
  EXPECT_EQ(entry(0, u"result"),
            "{=1:Error Executing SQL; FileMaker Error: Function referred to is not supported in "
            "this context (1225)}");
  EXPECT_TRUE(engine().requests().empty());
}

TEST_F(SQLQueueTest, ParametersReachTheHostAsTheyCameAtTheIdleCallsEnvironment) {
  const std::vector<HostValue> values = {
      HostValue::fromTime(10, 15, 30, 250000),
      HostValue::emptyOf(fmx::Data::kDate),
      text(u"O'Brien"),
      HostValue::fromNumber(2.5),
      HostValue::fromDate(2024, 3, 5),
      HostValue::fromTimestamp(2023, 12, 31, 23, 59, 58, 125000),
  };
  const auto parameters = ryxhost::newDataVect(values);
  ucstring result;
  EXPECT_EQ(
      utf8(sqlExecuteSQL(*environment_, u""_uc, u"INSERT INTO \"T\" VALUES (?, ?, ?, ?, ?, ?)"_uc,
                         *parameters, &result, ',', '\r', false, true, nullptr, nullptr)),
      "");

  const auto idle = ryxhost::newEnvironment(7);
  EXPECT_TRUE(sqlProcessQueue(*idle));
  const auto requests = engine().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].sessionId, 7u);
  EXPECT_EQ(requests[0].fileName, u"");
  std::vector<HostValue> expected = values;
  expected[1] = HostValue::invalid();  // an empty date was kept as an undefined variable
  EXPECT_EQ(requests[0].parameters, expected);
}

TEST_F(SQLQueueTest, AnItemMissingItsStatementIsNeverRunAndHoldsBackNewerOnes) {
  RyxVariable& broken = items().emplace_back();
  broken.setName(u"Broken"_uc);
  broken.setType(RyxVariableTypeArray);
  broken.mutableArrayValue().addIntegerVariable(u"complete"_uc, 0, false);
  queue(u"DROP TABLE \"A\"");
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  EXPECT_TRUE(engine().requests().empty());
  EXPECT_EQ(entry(1, u"complete"), "0");
}

TEST_F(SQLQueueTest, NoLockOrNoQueueRunsNothing) {
  queue(u"DROP TABLE \"A\"");
  setRyxMultiThreaded(true);
  createPluginConfigLock();
  ryx_internal::failNextTryLock(ETIMEDOUT);
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  EXPECT_EQ(entry(0, u"complete"), "0");
  destroyPluginConfigLock();
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  setRyxMultiThreaded(false);

  installStore(false);
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  setPluginConfig(nullptr);
  EXPECT_FALSE(sqlProcessQueue(*environment_));
  EXPECT_TRUE(engine().requests().empty());
}

// Answers every statement after checking that the configuration lock is held meanwhile.
class LockProbeEngine final : public ryxhost::HostEngine {
 public:
  SQLAnswer executeSQL(const ryxhost::SQLRequest&) override {
    lockSeenByOthers = utf8(lockFromAnotherThread());
    return SQLAnswer{};
  }
  ryxhost::EvalAnswer evaluate(const ryxhost::EvalRequest&) override { return {}; }
  std::string lockSeenByOthers = "(not asked)";
};

TEST_F(SQLQueueTest, TheLockIsHeldWhileTheHostRunsAndReleasedOnEveryWayOut) {
  setRyxMultiThreaded(true);
  createPluginConfigLock();
  queue(u"DROP TABLE \"A\"");
  EXPECT_EQ(utf8(lockFromAnotherThread()), "");
  ucstring refused = u"a$b"_uc;
  EXPECT_NE(utf8(sqlAddToQueue(u"DROP TABLE \"B\""_uc, u""_uc, RyxVariableArray(), &refused)), "");
  EXPECT_EQ(utf8(lockFromAnotherThread()), "");
  EXPECT_TRUE(sqlQueueNeedsProcessing());
  EXPECT_EQ(utf8(lockFromAnotherThread()), "");

  auto probe = std::make_shared<LockProbeEngine>();
  ryxhost::setHostEngine(probe);
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(probe->lockSeenByOthers, "Timed out trying to get Plugin Config Lock.");
  EXPECT_EQ(utf8(lockFromAnotherThread()), "");
  ryxhost::setHostEngine(nullptr);

  // A host fault during the run escapes, the item stays pending and the lock is free.
  queue(u"DROP TABLE \"C\"");
  ryxhost::failNextCall(2, "FM_ExprEnv_ExecuteFileSQL");
  EXPECT_THROW(sqlProcessQueue(*environment_), std::exception);
  EXPECT_EQ(entry(1, u"complete"), "0");
  EXPECT_EQ(utf8(lockFromAnotherThread()), "");
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(entry(1, u"complete"), "1");
}

// --- Variables back to host values -------------------------------------------------------------

TEST_F(SQLQueueTest, VariablesToHostValues) {
  const auto make = [](RyxVariableType type) {
    RyxVariable variable;
    variable.setType(type);
    return variable;
  };
  RyxDateTime when;
  when.encodeDateTime({2024, 3, 5, 10, 15, 30, 250});

  struct Case {
    std::string what;
    RyxVariable variable;
    std::optional<HostValue> value;  // absent: refused, the value untouched
  };
  std::vector<Case> cases;
  {
    RyxVariable v = make(RyxVariableTypeString);
    v.mutableStringValue() = u"O'Brien"_uc;
    cases.push_back({"string", v, text(u"O'Brien")});
    v.mutableStringValue().clear();
    cases.push_back({"empty string", v, text(u"")});
  }
  for (const auto& [what, integer, number] : std::vector<std::tuple<std::string, long, double>>{
           {"integer", 42, 42},
           {"negative integer", -7, -7},
           {"integer above 32 bits", 4294967296L + 5, 5},
           {"integer 2^31", 2147483648L, -2147483648.0}}) {
    RyxVariable v = make(RyxVariableTypeInteger);
    v._setIntegerValue(integer);
    cases.push_back({what, v, HostValue::fromNumber(number)});
  }
  {
    RyxVariable v = make(RyxVariableTypeFloat);
    v._setFloatValue(2.5);
    cases.push_back({"float", v, HostValue::fromNumber(2.5)});
    v = make(RyxVariableTypeNumericString);
    v.mutableStringValue() = u"12.5"_uc;
    cases.push_back({"numeric string", v, HostValue::fromNumber(12.5)});
    v.mutableStringValue().clear();
    cases.push_back({"empty numeric string", v, HostValue::fromNumber(0)});
    v = make(RyxVariableTypeArray);
    v.mutableArrayValue().addStringVariable(u"a"_uc, u"1"_uc, true);
    cases.push_back({"array", v, HostValue::fromText(u16(v.variableAsString()))});
    v = make(RyxVariableTypeList);
    v.mutableListValue() = {u"one"_uc, u"two"_uc};
    cases.push_back({"list", v, text(u"one\rtwo")});
    v = make(RyxVariableTypeDate);
    v.mutableTimestampValue() = when;
    cases.push_back({"date", v, HostValue::fromDate(2024, 3, 5)});
    v = make(RyxVariableTypeTime);
    v.mutableTimestampValue() = when;
    cases.push_back({"time", v, HostValue::fromTime(10, 15, 30, 250000)});
    v = make(RyxVariableTypeTimestamp);
    v.mutableTimestampValue() = when;
    cases.push_back({"timestamp", v, HostValue::fromTimestamp(2024, 3, 5, 10, 15, 30, 250000)});
    cases.push_back({"undefined", make(RyxVariableTypeUndefined), std::nullopt});
    cases.push_back({"pointer", make(RyxVariableTypePointer), std::nullopt});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data = ryxhost::newData(text(u"before"));
    EXPECT_EQ(utf8(sqlRyxVariableToData(c.variable, *data)),
              c.value ? "" : "Invalid Variable Type.");
    EXPECT_EQ(ryxhost::valueOf(*data), c.value ? *c.value : text(u"before"));
  }

  // In a vector every variable takes its place, a refused one as an empty value, after what
  // the vector held.
  RyxVariableArray variables;
  variables.addVariable(cases[0].variable, true);
  variables.addVariable(make(RyxVariableTypeUndefined), true);
  variables.addVariable(cases[2].variable, true);
  const auto vector = ryxhost::newDataVect({text(u"first")});
  sqlRyxVariableArrayToDataVect(variables, *vector);
  EXPECT_EQ(ryxhost::valuesOf(*vector),
            (std::vector<HostValue>{text(u"first"), text(u"O'Brien"), HostValue::invalid(),
                                    HostValue::fromNumber(42)}));
}

TEST_F(SQLQueueTest, HostValuesToVariablesReplaceTheArray) {
  sqlDataVectToRyxVariableArray(*noParameters_, nullptr);
  RyxVariableArray values;
  values.addStringVariable(u"old"_uc, u"old"_uc, true);
  const auto parameters =
      ryxhost::newDataVect({text(u"t"), HostValue::fromBoolean(true), HostValue::fromTime(1, 2, 3),
                            HostValue::fromTimestamp(2024, 3, 5, 1, 2, 3), HostValue::invalid()});
  sqlDataVectToRyxVariableArray(*parameters, &values);
  std::vector<int> types;
  for (const RyxVariable& value : values.variableArray()) {
    EXPECT_EQ(value.name(), u""_uc);
    types.push_back(value.type());
  }
  EXPECT_EQ(types, (std::vector<int>{1, 2, 8, 9, 0}));
}

// --- On the stand-in host's SQLite database ----------------------------------------------------

class SQLQueueOnSqliteTest : public SQLQueueTest {
 protected:
  void SetUp() override {
    SQLQueueTest::SetUp();
    hostdb::Status status;
    host_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(host_) << status.message;
    ryxhost::setHostEngine(host_);
  }
  void TearDown() override {
    ryxhost::setHostEngine(nullptr);
    host_.reset();
    SQLQueueTest::TearDown();
  }

  // The text of a query run at once, or its error.
  std::string query(const char16_t* sql) {
    ucstring result;
    const ucstring error = sqlExecuteSQL(*environment_, u""_uc, uc(sql), *noParameters_, &result,
                                         ',', '\r', true, false, nullptr, nullptr);
    return error.empty() ? utf8(result) : utf8(error);
  }
  std::string notesTable() {
    return query(u"SELECT \"TableName\" FROM \"FileMaker_Tables\" WHERE \"TableName\" = 'Notes'");
  }

  std::shared_ptr<ryxhost::SqliteEngine> host_;
};

TEST_F(SQLQueueOnSqliteTest, ACreateTableAndTheInsertBehindItLandOnlyAtIdleTime) {
  // A calculation of session 1 asks for the table and a first record.
  ucstring result;
  EXPECT_EQ(utf8(sqlExecuteSQL(*environment_, u"Sales"_uc,
                               u"CREATE TABLE \"Notes\" (\"Text\" varchar, \"Due\" date)"_uc,
                               *noParameters_, &result, ',', '\r', false, false, nullptr, nullptr)),
            "");
  EXPECT_EQ(utf8(result), "SQL Queued.");
  const auto values = ryxhost::newDataVect({text(u"Call Ann"), HostValue::fromDate(2024, 3, 8)});
  EXPECT_EQ(
      utf8(sqlExecuteSQL(*environment_, u"Sales"_uc,
                         u"INSERT INTO \"Notes\" (\"Text\", \"Due\") VALUES (?, ?)"_uc, *values,
                         &result, ',', '\r', false, sqlQueueNeedsProcessing(), nullptr, nullptr)),
      "");
  EXPECT_EQ(utf8(result), "SQL Queued.");
  EXPECT_EQ(notesTable(), "");

  // The idle calls, each with the environment the host gives it then.
  const auto idle = ryxhost::newEnvironment(1);
  EXPECT_TRUE(sqlProcessQueue(*idle));
  EXPECT_EQ(notesTable(), "Notes");
  EXPECT_EQ(entry(0, u"resultCode"), "0");
  EXPECT_EQ(query(u"SELECT COUNT(*) FROM \"Notes\""), "0");

  EXPECT_TRUE(sqlProcessQueue(*idle));
  EXPECT_EQ(entry(1, u"resultCode"), "0");
  EXPECT_EQ(query(u"SELECT \"Text\", \"Due\" FROM \"Notes\""), "Call Ann,2024-03-08");
  EXPECT_FALSE(sqlProcessQueue(*idle));
}

}  // namespace
