// Adding and removing tables and fields against the stand-in host's recording engine: the exact
// DDL, the checks in their order and the host requests each makes, the queued road of hosts
// from 8.5 on and the run-at-once road with its confirmation, and names that hold double quotes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/threads/RyxLock.h"
#include "core/fileref_fixture.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sql/SQLQueue.h"
#include "sql/SQLSchemaChanges.h"
#include "support/text.h"

namespace {

using ryxhost::HostValue;
using ryxhost::SQLAnswer;

// The three catalog texts are held here so that describeRequest can recognise a request. Two of
// them are compared whole, so a changed blank or quote in the code under test makes that request
// appear in its raw form and the case fails.
const std::u16string kTablesStatement = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";
// Only the start of a field request is compared with this text. What follows it, such as the names
// looked for, is not checked by these tests.
const std::u16string kFieldsCatalog = u"SELECT * FROM \"FileMaker_Fields\"";
// Each row of the answer is one text that joins a table occurrence and its base table with an
// equals sign, as in "Clients=Contacts". A table name may hold that sign too, which one of the
// queue cases covers.
const std::u16string kBaseTablesStatement =
    u"SELECT \"TableName\" + '=' + \"BaseTableName\" FROM \"FileMaker_Tables\"";

// Builds one row of one column for each name. With no names the answer is a success without rows,
// which means an empty catalog; a catalog that cannot be read is made with refused() instead. The
// same shape serves the base table rows, where the text is "occurrence=base".
SQLAnswer tables(std::initializer_list<const char16_t*> names) {
  SQLAnswer answer;
  for (const char16_t* name : names) answer.rows.push_back({HostValue::fromText(name)});
  return answer;
}
// The field catalog's answer: a row when the field exists.
SQLAnswer field(bool exists) {
  // Only the presence of a row matters. The values stay People and Born even where a case asks
  // about another table and field, such as z in Contacts, and that field still counts as existing.
  SQLAnswer answer;
  if (exists) answer.rows.push_back({HostValue::fromText(u"People"), HostValue::fromText(u"Born")});
  return answer;
}
// This is the same empty success that tables({}) and field(false) return. The three names tell the
// reader what the request at that position was, while the engine sees no difference.
SQLAnswer accepted() { return SQLAnswer(); }
// Used both for a refused DDL statement and for a catalog that cannot be read. The message comes
// back at the end of the expected errors, as in "FileMaker Error: boom", and the number does not
// appear there.
SQLAnswer refused() {
  SQLAnswer answer;
  answer.error = 8309;
  answer.message = u"boom";
  return answer;
}

// Catalog requests by what they ask, DDL as sent.
std::string describeRequest(const std::u16string& statement) {
  // Replaces the long catalog texts with short marks so that an expected list reads as a sequence,
  // for example "tables?", the CREATE statement, "tables?". A statement that matches none of them
  // is kept word for word, which is how the exact DDL gets checked.
  if (statement == kTablesStatement) return "tables?";
  if (statement == kBaseTablesStatement) return "bases?";
  if (statement.rfind(kFieldsCatalog, 0) == 0) return "field?";
  return show(uc(statement.c_str()));
}

// Builds the column definitions in the form sqlAddTable takes them: the column name is the
// variable's name and the type is its text. The order of the pairs is the order of the columns in
// the CREATE statement.
RyxVariableArray columns(std::initializer_list<std::pair<const char16_t*, const char16_t*>> items) {
  RyxVariableArray out;
  for (const auto& [name, type] : items) out.addStringVariable(uc(name), uc(type), true);
  return out;
}

using Operation = std::function<ucstring(const fmx::ExprEnv&, bool executeNow)>;

// The operation is only prepared here and runs later, from run(), so the lambda copies the
// definitions instead of referring to a parameter that is gone by then. The table pointer is
// copied as a pointer, which holds because the callers pass string literals. The empty file name
// stands for the calling file.
Operation addTable(const char16_t* table, RyxVariableArray definitions) {
  return [=](const fmx::ExprEnv& env, bool now) {
    return sqlAddTable(env, u""_uc, uc(table), definitions, now);
  };
}
Operation removeTable(const char16_t* table) {
  return [=](const fmx::ExprEnv& env, bool now) {
    return sqlRemoveTable(env, u""_uc, uc(table), now);
  };
}
// With skipTableCheck left false the table catalog is the first request. With true that request is
// not made, and the first answer of a case then belongs to the field catalog.
Operation addField(const char16_t* table, const char16_t* name, const char16_t* type,
                   bool skipTableCheck = false) {
  return [=](const fmx::ExprEnv& env, bool now) {
    return sqlAddField(env, u""_uc, uc(table), uc(name), uc(type), skipTableCheck, now);
  };
}
// Each skipped check removes one request, so the answers of a case move forward. With both
// skipped, the first SQL request of a run-at-once case is the ALTER statement itself.
Operation removeField(const char16_t* table, const char16_t* name, bool skipTableCheck = false,
                      bool skipFieldCheck = false) {
  return [=](const fmx::ExprEnv& env, bool now) {
    return sqlRemoveField(env, u""_uc, uc(table), uc(name), skipTableCheck, skipFieldCheck, now);
  };
}

using Strings = std::vector<std::string>;

// One row of a test table. An empty error means success. The expected requests hold catalog marks
// and DDL in one list, so they fix the order between checks and change as well as the texts.
struct Case {
  const char* what;
  Operation operation;
  bool executeNow;
  // The first entry answers the first SQL request of the operation, the second the next one, and
  // so on. A case has to list them in the order in which the operation asks.
  std::vector<SQLAnswer> answers;  // by position
  const char* error;
  Strings requests;
  Strings queued;
};

// The plug-in's configuration, the host facts and the host engine are global to the process. The
// fixture therefore sets them before each test and clears them after it, or one test's queue or
// host version would decide the next one's result.
class SQLSchemaChangesTest : public ::testing::Test {
 protected:
  // The host facts choose the road the operations take. Extension API 56 with version 16 gives the
  // road where a change is queued unless executeNow is set; single tests replace these facts to
  // reach the other roads.
  void SetUp() override {
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
    installStore(true);
  }
  // Also undoes what only single tests change: the probe engine, the multi-threaded mode and the
  // configuration lock. It runs after the tests that never touched these as well.
  void TearDown() override {
    ryxhost::setHostEngine(nullptr);
    setRyxMultiThreaded(false);
    destroyPluginConfigLock();
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    ryxhost::resetHost();
  }
  // Replaces the whole store, so whatever waited in an earlier queue is gone. Without the SQLQueue
  // array there is nowhere to put a statement and queueing fails, which the test of an unusable
  // queue relies on.
  static void installStore(bool withQueue) {
    auto store = std::make_unique<RyxVariableArray>();
    if (withQueue) store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }
  static ryxhost::RecordingEngine& engine() { return ryxhost::recordingEngine(); }

  // The statements of the queue's items, in order.
  static std::vector<std::string> queued() {
    std::vector<std::string> out;
    RyxVariableList::const_iterator queue;
    // A store without the queue array reads as an empty list, so this helper cannot tell a missing
    // queue from one that holds nothing.
    if (!pluginConfig()->variableWithName(u"SQLQueue"_uc, queue)) return out;
    for (const RyxVariable& item : queue->arrayValue().variableArray()) {
      RyxVariableList::const_iterator sql;
      // An item without an "sql" entry is left out of the list, so the result can be shorter than
      // the queue.
      if (item.arrayValue().variableWithName(u"sql"_uc, sql)) out.push_back(show(sql->stringValue()));
    }
    return out;
  }

  // What one operation left behind, in forms that can be compared directly with the expectations:
  // its error text, its SQL requests as describeRequest puts them, and the whole queue including
  // statements that waited beforehand.
  struct Outcome {
    std::string error;
    std::vector<std::string> requests;
    std::vector<std::string> queued;
  };
  // Statements already waiting in the queue: the statement and its file.
  using Waiting = std::vector<std::pair<const char16_t*, const char16_t*>>;

  // Brings engine and queue to a known state, sets the scripted answers, runs the operation once
  // and collects the results. The engine's requests are left in place afterwards, so that callers
  // can still look at its calculations.
  Outcome run(const Operation& operation, bool executeNow, const std::vector<SQLAnswer>& answers,
              const std::vector<ryxhost::EvalAnswer>& evaluations = {},
              const Waiting& waiting = {}) {
    // The reset comes first because answers are tied to request numbers. Without it the numbers
    // would go on from the previous case and the scripted answers would not be met.
    engine().reset();
    installStore(true);
    // Waiting statements go in through the real queueing function, so they have the form the
    // operations will later read. The expectation makes sure that each was taken, since a case
    // would otherwise test an emptier queue than it says.
    for (const auto& [sql, file] : waiting)
      EXPECT_EQ(show(sqlAddToQueue(uc(sql), uc(file), RyxVariableArray(), nullptr)), "");
    // The engine counts requests from 1, so answers[0] belongs to request 1. SQL requests and
    // calculations are counted apart: a case can script SQL answer 1 and calculation answer 1
    // together.
    for (std::size_t i = 0; i < answers.size(); ++i) engine().answerSQL(i + 1, answers[i]);
    for (std::size_t i = 0; i < evaluations.size(); ++i)
      engine().answerEvaluation(i + 1, evaluations[i]);
    Outcome outcome;
    outcome.error = show(operation(*environment_, executeNow));
    for (const std::u16string& s : engine().statements())
      outcome.requests.push_back(describeRequest(s));
    // Read after the operation, so it shows the waiting statements followed by whatever this call
    // added. A run-at-once change must add nothing.
    outcome.queued = queued();
    return outcome;
  }

  // Each case from a fresh queue: the error, the host requests, the statements queued.
  void expectCases(const std::vector<Case>& cases) {
    // These cases pass neither waiting statements nor answers to calculations. Cases that need
    // either go through run() directly, with their own row type.
    for (const Case& c : cases) {
      const Outcome outcome = run(c.operation, c.executeNow, c.answers);
      EXPECT_EQ(outcome.error, c.error) << c.what;
      EXPECT_EQ(outcome.requests, c.requests) << c.what;
      EXPECT_EQ(outcome.queued, c.queued) << c.what;
    }
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(SQLSchemaChangesTest, AddTable) {
  // The third column has a name but no type and must not reach the statement, so four definitions
  // give three columns. It is the empty type that drops a column: a column with an empty name and
  // the type date stays, written as "" date.
  const RyxVariableArray definitions = columns(
      {{u"Name", u"varchar"}, {u"Born", u"date"}, {u"Skipped", u""}, {u"Credit", u"numeric global"}});
  // The table is passed as " People " in the first case and the statement holds "People", so outer
  // blanks are removed from the name before it is quoted.
  const std::string create =
      "CREATE TABLE \"People\" (\"Name\" varchar, \"Born\" date, \"Credit\" numeric global)";
  // The queued road asks the catalog once and queues; the run-at-once road asks, sends the
  // statement and asks again. A refused statement ends it without the second look, while an
  // accepted one that left no table gives "Unknown Error". A blank name ends before any request.
  // Names are matched regardless of letter case, but the message quotes the name as it was passed,
  // blanks included. A double quote inside a name is doubled: Pe"ople becomes "Pe""ople".
  const std::vector<Case> cases = {
      {"queued", addTable(u" People ", definitions), false, {tables({u"Other"})}, "",
       {"tables?"}, {create}},
      {"at once", addTable(u"People", definitions), true,
       {tables({}), accepted(), tables({u"People"})}, "", {"tables?", create, "tables?"}, {}},
      {"at once, not in the catalog after", addTable(u"People", definitions), true,
       {tables({}), accepted(), tables({})}, "Error Adding Table: Unknown Error",
       {"tables?", create, "tables?"}, {}},
      {"at once, refused", addTable(u"People", definitions), true, {tables({}), refused()},
       "Error Adding Table: Error Executing SQL; FileMaker Error: boom", {"tables?", create}, {}},
      {"exists", addTable(u" people ", definitions), false, {tables({u"People"})},
       "A Table named \" people \" already exists.", {"tables?"}, {}},
      {"blank name", addTable(u"  ", definitions), false, {},
       "You must specify a Name for the new Table.", {}, {}},
      {"no columns", addTable(u"People", columns({{u"a", u""}})), false, {}, "", {"tables?"},
       {"CREATE TABLE \"People\" ()"}},
      {"quotes in names", addTable(u"Pe\"ople", columns({{u"a\"b", u"varchar"}, {u"", u"date"}})),
       false, {}, "", {"tables?"}, {"CREATE TABLE \"Pe\"\"ople\" (\"a\"\"b\" varchar, \"\" date)"}},
  };
  expectCases(cases);
}

TEST_F(SQLSchemaChangesTest, RemoveTable) {
  // Removal mirrors adding: the name has to be in the catalog before and missing from it after.
  // PEOPLE in the catalog matches the requested " People ", yet the statement uses the caller's
  // spelling without its outer blanks.
  const std::string drop = "DROP TABLE \"People\"";
  const std::vector<Case> cases = {
      {"queued", removeTable(u" People "), false, {tables({u"PEOPLE"})}, "", {"tables?"}, {drop}},
      {"at once", removeTable(u"People"), true, {tables({u"People"}), accepted(), tables({})}, "",
       {"tables?", drop, "tables?"}, {}},
      {"at once, still in the catalog", removeTable(u"People"), true,
       {tables({u"People"}), accepted(), tables({u"People"})},
       "Error Removing Table: Unknown Error", {"tables?", drop, "tables?"}, {}},
      {"at once, refused", removeTable(u"People"), true, {tables({u"People"}), refused()},
       "Error Removing Table: Error Executing SQL; FileMaker Error: boom", {"tables?", drop}, {}},
      {"missing", removeTable(u"People "), false, {tables({u"Other"})},
       "A Table named \"People \" does not exist.", {"tables?"}, {}},
      {"blank name", removeTable(u""), false, {}, "You must specify the Name of the Table to Remove.",
       {}, {}},
      {"quote in the name", removeTable(u"a\"b"), false, {tables({u"a\"b"})}, "", {"tables?"},
       {"DROP TABLE \"a\"\"b\""}},
  };
  expectCases(cases);
}

TEST_F(SQLSchemaChangesTest, AddField) {
  // The expected text of several cases. Table, field and type each lose their outer blanks on the
  // way into it, while the letters of the type stay as written, as the NUMERIC case shows.
  const std::string alter = "ALTER TABLE \"People\" ADD \"Born\" date";
  const SQLAnswer people = tables({u"People"});
  // The checks stop at the first failure in this order: table name given, table known, field name
  // given, field unknown, type known. Later arguments are wrong on purpose in several cases to
  // prove it: a missing table with a blank field reports the table. ROWID is refused without
  // asking the field catalog. Only the type's first word, ended by a blank, is checked: "varchar
  // (20)" passes because its word is varchar, while "varchar(20)" is one unknown word. A tab does
  // not end the word either.
  const std::vector<Case> cases = {
      {"queued", addField(u" People ", u" Born ", u" date "), false, {people, field(false)}, "",
       {"tables?", "field?"}, {alter}},
      {"table check skipped", addField(u"People", u"Born", u"date", true), false, {field(false)},
       "", {"field?"}, {alter}},
      {"type words after the first reach the host", addField(u"People", u"Born", u"NUMERIC global"),
       false, {people, field(false)}, "", {"tables?", "field?"},
       {"ALTER TABLE \"People\" ADD \"Born\" NUMERIC global"}},
      {"a length after a blank", addField(u"People", u"Born", u"varchar (20)"), false,
       {people, field(false)}, "", {"tables?", "field?"},
       {"ALTER TABLE \"People\" ADD \"Born\" varchar (20)"}},
      {"at once", addField(u"People", u"Born", u"date"), true,
       {people, field(false), accepted(), field(true)}, "", {"tables?", "field?", alter, "field?"},
       {}},
      {"at once, not in the catalog after", addField(u"People", u"Born", u"date"), true,
       {people, field(false), accepted(), field(false)}, "Error Adding Field: Unknown Error",
       {"tables?", "field?", alter, "field?"}, {}},
      {"at once, refused", addField(u"People", u"Born", u"date"), true,
       {people, field(false), refused()},
       "Error Adding Field: Error Executing SQL; FileMaker Error: boom",
       {"tables?", "field?", alter}, {}},
      // Checks in order.
      {"blank table", addField(u" ", u"", u"x"), false, {},
       "You must specify the Name of the Table to Add the Field to.", {}, {}},
      {"missing table", addField(u"Nope", u"", u"x"), false, {people},
       "A Table named \"Nope\" does not exist.", {"tables?"}, {}},
      {"blank field", addField(u"People", u" ", u"x"), false, {people},
       "You must specify the Name of the Field to Add.", {"tables?"}, {}},
      {"field exists", addField(u"People", u"born ", u"x"), false, {people, field(true)},
       "A Field named \"born \" already exists in \"People\".", {"tables?", "field?"}, {}},
      {"field exists, table check skipped", addField(u"People", u"Born", u"x", true), false,
       {field(true)}, "A Field named \"Born\" already exists in \"People\".", {"field?"}, {}},
      {"rowid exists already", addField(u"People", u"ROWID", u"date"), false, {people},
       "A Field named \"ROWID\" already exists in \"People\".", {"tables?"}, {}},
      {"type with a length", addField(u"People", u"Born", u"varchar(20)"), false,
       {people, field(false)}, "Unknown Field Type.", {"tables?", "field?"}, {}},
      {"type word unknown", addField(u"People", u"Born", u"text"), false, {people, field(false)},
       "Unknown Field Type.", {"tables?", "field?"}, {}},
      {"no type", addField(u"People", u"Born", u"  "), false, {people, field(false)},
       "Unknown Field Type.", {"tables?", "field?"}, {}},
      {"a tab does not end the word", addField(u"People", u"Born", u"date\tx"), false,
       {people, field(false)}, "Unknown Field Type.", {"tables?", "field?"}, {}},
      {"quotes in names", addField(u"a\"b", u"c\"d", u"time", true), false, {field(false)}, "",
       {"field?"}, {"ALTER TABLE \"a\"\"b\" ADD \"c\"\"d\" time"}},
  };
  expectCases(cases);
  // The remaining accepted type words, in mixed letter cases because the word is matched without
  // regard to case. The last one carries a second word, which must not disturb the check of the
  // first.
  for (const char16_t* type : {u"varchar", u"Numeric", u"DATE", u"time", u"timestamp",
                               u"longvarbinary", u"TimeStamp global"}) {
    // Skipping the table check makes the field catalog the first request, so a single answer is
    // enough. Only the error is looked at here; the statement's text is covered by the cases
    // above.
    const auto outcome = run(addField(u"People", u"Born", type, true), false, {field(false)});
    EXPECT_EQ(outcome.error, "") << show(uc(type));
  }
}

TEST_F(SQLSchemaChangesTest, RemoveField) {
  // The expected text when People and Born are named, with or without outer blanks.
  const std::string alter = "ALTER TABLE \"People\" DROP \"Born\"";
  const SQLAnswer people = tables({u"People"});
  // The order is table name, table in the catalog, field name, field in the catalog, each one
  // stopping the operation. Skipping both checks leaves no request before the change, so on the
  // run-at-once road the refusal is the answer to request 1. Otherwise the field catalog is asked
  // again after the change: no row confirms it, and a row that is still there gives "Unknown
  // Error". The missing field is quoted as " Gone", with the blank the caller passed.
  const std::vector<Case> cases = {
      {"queued", removeField(u" People ", u" Born "), false, {people, field(true)}, "",
       {"tables?", "field?"}, {alter}},
      {"both checks skipped", removeField(u"People", u"Born", true, true), false, {}, "", {},
       {alter}},
      {"at once", removeField(u"People", u"Born"), true,
       {people, field(true), accepted(), field(false)}, "",
       {"tables?", "field?", alter, "field?"}, {}},
      {"at once, still in the catalog", removeField(u"People", u"Born"), true,
       {people, field(true), accepted(), field(true)}, "Error Removing Field: Unknown Error",
       {"tables?", "field?", alter, "field?"}, {}},
      {"at once, refused, checks skipped", removeField(u"People", u"Born", true, true), true,
       {refused()}, "Error Removing Field: Error Executing SQL; FileMaker Error: boom", {alter},
       {}},
      {"blank table", removeField(u"", u""), false, {},
       "You must specify the Name of the Table to Remove the Field from.", {}, {}},
      {"missing table", removeField(u"Nope", u""), false, {people},
       "A Table named \"Nope\" does not exist.", {"tables?"}, {}},
      {"blank field", removeField(u"People", u""), false, {people},
       "You must specify the Name of the Field to Remove.", {"tables?"}, {}},
      {"missing field", removeField(u"People", u" Gone"), false, {people, field(false)},
       "A Field named \" Gone\" does not exist in \"People\".", {"tables?", "field?"}, {}},
      {"quotes in names", removeField(u"a\"b", u"c\"d", true, true), false, {}, "", {},
       {"ALTER TABLE \"a\"\"b\" DROP \"c\"\"d\""}},
  };
  expectCases(cases);
}

// A table or field that a statement waiting in the queue makes is there already for a second
// change that would make it, which is refused at once; one the catalog shows stays there
// whatever waits to drop or rename it, as the host may refuse that statement. A field is not
// added to a table that a waiting statement drops or renames away, through any of its
// occurrences, which the host's base tables tell only when a waiting statement could concern
// another occurrence. Names are compared as the host's upper() folds them. The file is the
// item's: named, or the calling one, whose name the host is asked for only when it decides.
// Removals keep to the catalog.
TEST_F(SQLSchemaChangesTest, WhatWaitsInTheQueueCountsForTheAddingChecks) {
  const RyxVariableArray definitions = columns({{u"B", u"numeric"}});
  // Unlike addTable above, this one takes the file, because here it decides which waiting items
  // count. The outer lambda borrows the definitions from the test, and the inner one copies them
  // together with the two pointers.
  const auto addTableIn = [&](const char16_t* file, const char16_t* table) -> Operation {
    return [=](const fmx::ExprEnv& env, bool now) {
      return sqlAddTable(env, uc(file), uc(table), definitions, now);
    };
  };
  const auto addFieldIn = [](const char16_t* file, const char16_t* table, const char16_t* field,
                             bool skipTableCheck) -> Operation {
    return [=](const fmx::ExprEnv& env, bool now) {
      return sqlAddField(env, uc(file), uc(table), uc(field), u"date"_uc, skipTableCheck, now);
    };
  };
  // A successful answer to Get(FileName), the calculation by which an operation learns the name of
  // the calling file.
  const auto fileName = [](const char16_t* name) {
    return ryxhost::EvalAnswer{0, HostValue::fromText(name)};
  };
  // The waiting statements use capital T and Z while the operations ask for t and z. The cases
  // built on them therefore also show that names are folded before they are compared.
  const char16_t* const createT = u"CREATE TABLE \"T\" (\"A\" varchar)";
  const char16_t* const dropT = u"DROP TABLE \"T\"";
  const char16_t* const addZ = u"ALTER TABLE \"Contacts\" ADD \"Z\" varchar";
  const char16_t* const dropZ = u"ALTER TABLE \"Contacts\" DROP \"Z\"";
  const std::string create = "CREATE TABLE \"t\" (\"B\" numeric)";
  const std::string alter = "ALTER TABLE \"Contacts\" ADD \"z\" date";
  const std::string alterNew = "ALTER TABLE \"T\" ADD \"a\" date";
  // The blanks belong to the expected text, as the operation is called with " t " and the message
  // quotes the name as passed.
  const std::string tExists = "A Table named \" t \" already exists.";
  const std::string zExists = "A Field named \"z\" already exists in \"Contacts\".";
  const std::string contactsGone = "A Table named \"Contacts\" does not exist.";
  const SQLAnswer none = tables({});
  const SQLAnswer withT = tables({u"T"});
  const SQLAnswer contacts = tables({u"Contacts"});
  // The demo's base tables: Clients is another occurrence of Contacts.
  const SQLAnswer bases = tables({u"Contacts=Contacts", u"Invoices=Invoices", u"Clients=Contacts"});
  // The rows fix which questions are asked as well as the verdict. A waiting "ALTER TABLE Clients
  // ADD Z" matters to Contacts only through the base tables: the rows "Contacts=Contacts" and
  // "Clients=Contacts" lead to one table, so z exists already, while "Invoices=Invoices" leads
  // elsewhere and z is added. When the statement names Contacts itself, or belongs to another
  // file, "bases?" must be missing from the requests.
  const struct {
    const char* what;
    // An empty file name in an item means the calling file. Two empty names match without a
    // question, and so do "sales" and " Sales ". Only when one is empty and the other named does
    // the operation need Get(FileName), and then only if the statement would otherwise matter.
    Waiting waiting;
    // Waiting statements are replayed in order. DROP "Clients" takes away the table behind
    // Contacts, and a later CREATE of Contacts brings that name back, so the field may be added.
    // If the later CREATE makes Clients instead, Contacts stays gone.
    Operation operation;
    // True in one row only. A table made at once ignores the CREATE that waits for the same name,
    // because it reaches the host before the queue does; the waiting statement is left where it
    // is.
    bool executeNow;
    // The base tables are the third answer after both catalog checks and the second when the table
    // check is skipped. If that request is refused, the waiting statement on the other occurrence
    // is not counted and the field is queued.
    std::vector<SQLAnswer> answers;
    // Has to stay empty where the file name does not decide anything. The number of entries is
    // also the number of Get(FileName) calculations the loop below expects.
    std::vector<ryxhost::EvalAnswer> evaluations;
    std::string error;
    Strings requests;
    Strings queuedNow;  // this call's statements in the queue, after the waiting ones
  } cases[] = {
      // A second table of one name.
      {"table waits", {{createT, u""}}, addTableIn(u"", u" t "), false, {none}, {}, tExists,
       {"tables?"}, {}},
      {"table made by hand waits", {{u"create table t (x int)", u""}}, addTableIn(u"", u" t "),
       false, {none}, {}, tExists, {"tables?"}, {}},
      {"table waits after a comment", {{u"/* x */ CREATE TABLE \"T\" (\"A\" varchar)", u""}},
       addTableIn(u"", u" t "), false, {none}, {}, tExists, {"tables?"}, {}},
      {"table waits, comments between its words",
       {{u"-- by hand\nCREATE/**/TABLE -- T\n\"T\"(A varchar)", u""}}, addTableIn(u"", u" t "),
       false, {none}, {}, tExists, {"tables?"}, {}},
      {"a statement the host cannot read waits", {{u"CRE/**/ATE TABLE T (A varchar)", u""}},
       addTableIn(u"", u"t"), false, {none}, {}, "", {"tables?"}, {create}},
      {"table waits, and its drop", {{createT, u""}, {dropT, u""}}, addTableIn(u"", u" t "),
       false, {none}, {}, tExists, {"tables?"}, {}},
      {"table there, its drop waits", {{dropT, u""}}, addTableIn(u"", u" t "), false, {withT},
       {}, tExists, {"tables?"}, {}},
      {"table there, a drop the host refuses waits", {{u"DROP TABLE \"T\" RESTRICT", u""}},
       addTableIn(u"", u" t "), false, {withT}, {}, tExists, {"tables?"}, {}},
      {"table there, renamed away", {{u"ALTER TABLE T RENAME TO U", u""}},
       addTableIn(u"", u" t "), false, {withT}, {}, tExists, {"tables?"}, {}},
      {"table there, dropped and made again", {{dropT, u""}, {createT, u""}},
       addTableIn(u"", u" t "), false, {withT}, {}, tExists, {"tables?"}, {}},
      {"table renamed into the name", {{u"ALTER TABLE U RENAME TO T", u""}},
       addTableIn(u"", u"t"), false, {none}, {}, "", {"tables?"}, {create}},
      {"table waits in another file", {{createT, u"Notes"}}, addTableIn(u"Sales", u"t"), false,
       {none}, {}, "", {"tables?"}, {create}},
      {"table waits in the file, named", {{createT, u"sales"}}, addTableIn(u" Sales ", u" t "),
       false, {none}, {}, tExists, {"tables?"}, {}},
      {"table waits in the calling file, named there", {{createT, u"Sales"}},
       addTableIn(u"", u" t "), false, {none}, {fileName(u"sales")}, tExists, {"tables?"}, {}},
      {"table waits in the calling file, named here", {{createT, u""}},
       addTableIn(u"Sales", u" t "), false, {none}, {fileName(u"Sales")}, tExists, {"tables?"},
       {}},
      {"table waits in another file than the calling one", {{createT, u""}},
       addTableIn(u"Notes", u"t"), false, {none}, {fileName(u"Sales")}, "", {"tables?"}, {create}},
      {"another table waits", {{u"CREATE TABLE \"Tx\" (\"A\" varchar)", u"Sales"}},
       addTableIn(u"", u"t"), false, {none}, {}, "", {"tables?"}, {create}},
      {"table waits, made at once before it", {{createT, u""}}, addTableIn(u"", u"t"), true,
       {none, accepted(), withT}, {}, "", {"tables?", create, "tables?"}, {}},
      // Letters beyond a-z fold as the host's upper() folds them.
      {"table waits, its name in other letters", {{u"CREATE TABLE \"\u00c9moji\" (a varchar)", u""}},
       addTableIn(u"", u"\u00e9MOJI"), false, {none}, {},
       "A Table named \"\\u00E9MOJI\" already exists.", {"tables?"}, {}},
      {"table waits, a letter that folds to two", {{u"CREATE TABLE Stra\u00dfe (a varchar)", u""}},
       addTableIn(u"", u"STRASSE"), false, {none}, {}, "A Table named \"STRASSE\" already exists.",
       {"tables?"}, {}},
      // A second field of one name.
      {"field waits", {{addZ, u""}}, addFieldIn(u"", u"Contacts", u"z", false), false,
       {contacts, field(false)}, {}, zExists, {"tables?", "field?"}, {}},
      {"field waits, table check skipped", {{addZ, u""}}, addFieldIn(u"", u"Contacts", u"z", true),
       false, {field(false)}, {}, zExists, {"field?"}, {}},
      {"field waits, and its drop", {{addZ, u""}, {dropZ, u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false)}, {}, zExists,
       {"tables?", "field?"}, {}},
      {"field there, its drop waits", {{dropZ, u""}}, addFieldIn(u"", u"Contacts", u"z", false),
       false, {contacts, field(true)}, {}, zExists, {"tables?", "field?"}, {}},
      {"field there, a drop the host refuses waits",
       {{u"ALTER TABLE \"Contacts\" DROP \"Z\" CASCADE", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(true)}, {}, zExists,
       {"tables?", "field?"}, {}},
      {"field there, renamed away", {{u"ALTER TABLE Contacts RENAME COLUMN z TO y", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(true)}, {}, zExists,
       {"tables?", "field?"}, {}},
      {"field renamed into the name", {{u"ALTER TABLE Contacts RENAME COLUMN y TO z", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false)}, {}, "",
       {"tables?", "field?"}, {alter}},
      {"field in another table", {{u"ALTER TABLE \"Invoices\" ADD \"Z\" varchar", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), bases}, {}, "",
       {"tables?", "field?", "bases?"}, {alter}},
      {"field waits in another file", {{addZ, u"Notes"}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false)},
       {fileName(u"Sales")}, "", {"tables?", "field?"}, {alter}},
      {"field in another table of another file", {{u"ALTER TABLE Clients ADD Z varchar", u"Notes"}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false)},
       {fileName(u"Sales")}, "", {"tables?", "field?"}, {alter}},
      {"field of a waiting table", {{createT, u""}}, addFieldIn(u"", u"T", u"a", true), false,
       {field(false)}, {}, "A Field named \"a\" already exists in \"T\".", {"field?"}, {}},
      {"another field of a waiting table", {{createT, u""}}, addFieldIn(u"", u"T", u"b", true),
       false, {field(false)}, {}, "", {"field?"}, {"ALTER TABLE \"T\" ADD \"b\" date"}},
      {"field of a table dropped and made again without it",
       {{dropT, u""}, {u"CREATE TABLE T (b int)", u""}},
       addFieldIn(u"", u"T", u"a", false), false, {withT, field(true)}, {},
       "A Field named \"a\" already exists in \"T\".", {"tables?", "field?"}, {}},
      {"field of a table dropped and made again", {{dropT, u""}, {u"CREATE TABLE T (b int)", u""}},
       addFieldIn(u"", u"T", u"a", false), false, {withT, field(false)}, {}, "",
       {"tables?", "field?"}, {alterNew}},
      {"field of a table renamed into its name", {{u"ALTER TABLE U RENAME TO T", u""}},
       addFieldIn(u"", u"T", u"a", true), false, {field(false)}, {}, "", {"field?", "bases?"},
       {alterNew}},
      {"field waits, its name in other letters",
       {{u"ALTER TABLE \"Contacts\" ADD \"\u00e9\" varchar", u""}},
       addFieldIn(u"", u"Contacts", u"\u00c9", false), false, {contacts, field(false)}, {},
       "A Field named \"\\u00C9\" already exists in \"Contacts\".", {"tables?", "field?"}, {}},
      // The table behind the occurrence, dropped or renamed through it or another of its
      // occurrences, or given the field through another.
      {"field waits through another occurrence",
       {{u"ALTER TABLE \"Clients\" ADD \"Z\" varchar", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), bases}, {},
       zExists, {"tables?", "field?", "bases?"}, {}},
      {"field waits through another occurrence, table check skipped",
       {{u"ALTER TABLE clients ADD z varchar", u""}}, addFieldIn(u"", u"CONTACTS", u"Z", true),
       false, {field(false), bases}, {}, "A Field named \"Z\" already exists in \"CONTACTS\".",
       {"field?", "bases?"}, {}},
      {"field waits in a table of another base table",
       {{u"ALTER TABLE \"Invoices\" ADD \"Z\" varchar", u""}},
       addFieldIn(u"", u"Clients", u"z", false), false, {tables({u"Clients"}), field(false), bases},
       {}, "", {"tables?", "field?", "bases?"}, {"ALTER TABLE \"Clients\" ADD \"z\" date"}},
      {"table dropped", {{u"DROP TABLE contacts", u""}}, addFieldIn(u"", u"Contacts", u"z", false),
       false, {contacts, field(false)}, {}, contactsGone, {"tables?", "field?"}, {}},
      {"table dropped, the field there", {{u"DROP TABLE contacts", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(true)}, {},
       contactsGone, {"tables?", "field?"}, {}},
      {"table dropped through another occurrence", {{u"DROP TABLE \"Clients\"", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), bases}, {},
       contactsGone, {"tables?", "field?", "bases?"}, {}},
      {"table dropped through another occurrence, table check skipped",
       {{u"DROP TABLE \"Clients\"", u""}}, addFieldIn(u"", u"Contacts", u"z", true), false,
       {field(false), bases}, {}, contactsGone, {"field?", "bases?"}, {}},
      {"a drop the host refuses waits", {{u"DROP TABLE \"Clients\" RESTRICT", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false)}, {}, "",
       {"tables?", "field?"}, {alter}},
      {"another base table dropped", {{u"DROP TABLE \"Invoices\"", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), bases}, {}, "",
       {"tables?", "field?", "bases?"}, {alter}},
      {"table dropped in another file", {{u"DROP TABLE \"Clients\"", u"Notes"}},
       addFieldIn(u"Sales", u"Contacts", u"z", false), false, {contacts, field(false)}, {}, "",
       {"tables?", "field?"}, {"ALTER TABLE \"Contacts\" ADD \"z\" date"}},
      {"table dropped and made again through another occurrence",
       {{u"DROP TABLE \"Clients\"", u""}, {u"CREATE TABLE Contacts (a varchar)", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), bases}, {}, "",
       {"tables?", "field?", "bases?"}, {alter}},
      {"table dropped, another occurrence's name made again",
       {{u"DROP TABLE \"Contacts\"", u""}, {u"CREATE TABLE Clients (a varchar)", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false)}, {},
       contactsGone, {"tables?", "field?"}, {}},
      // A rename renames the table and its own occurrence; its other occurrences keep theirs.
      {"table renamed through another occurrence", {{u"ALTER TABLE Clients RENAME TO X", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), bases}, {},
       contactsGone, {"tables?", "field?", "bases?"}, {}},
      {"another occurrence of a renamed table", {{u"ALTER TABLE Contacts RENAME TO X", u""}},
       addFieldIn(u"", u"Clients", u"z", false), false, {tables({u"Clients"}), field(false), bases},
       {}, "", {"tables?", "field?", "bases?"}, {"ALTER TABLE \"Clients\" ADD \"z\" date"}},
      {"renamed, then the field added under the new name",
       {{u"ALTER TABLE Contacts RENAME TO X", u""}, {u"ALTER TABLE X ADD Z varchar", u""}},
       addFieldIn(u"", u"Clients", u"z", false), false, {tables({u"Clients"}), field(false), bases},
       {}, "A Field named \"z\" already exists in \"Clients\".", {"tables?", "field?", "bases?"},
       {}},
      {"the base tables cannot be had", {{u"DROP TABLE \"Clients\"", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false, {contacts, field(false), refused()}, {},
       "", {"tables?", "field?", "bases?"}, {alter}},
      {"a name holding \"=\"", {{u"DROP TABLE \"a=b\"", u""}},
       addFieldIn(u"", u"Contacts", u"z", false), false,
       {contacts, field(false), tables({u"a=b=Contacts", u"Contacts=Contacts"})}, {},
       contactsGone, {"tables?", "field?", "bases?"}, {}},
  };
  for (const auto& c : cases) {
    // Names the case in the failure messages of everything in this block, including the
    // expectation inside run() that puts the waiting statements into the queue.
    SCOPED_TRACE(c.what);
    const Outcome outcome = run(c.operation, c.executeNow, c.answers, c.evaluations, c.waiting);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.requests, c.requests);
    Strings expected;
    // The waiting statements are expected first and unchanged, then this call's own. This also
    // proves that an operation which reads the queue neither removes nor reorders what it finds
    // there.
    for (const auto& waiting : c.waiting) expected.push_back(show(uc(waiting.first)));
    expected.insert(expected.end(), c.queuedNow.begin(), c.queuedNow.end());
    EXPECT_EQ(outcome.queued, expected);
    // Compares the calculations themselves, so a file name asked for needlessly fails the case
    // even when error and queue are right. With no scripted answers the list must be empty.
    EXPECT_EQ(engine().calculations(),
              std::vector<std::u16string>(c.evaluations.size(), u"Get(FileName)"));
  }
}

// Answers every request; the calculation of the calling file's name, which comes between the
// reading of the queue and the queueing of the change, also records whether another thread
// could have the configuration lock then.
class LockProbeEngine final : public ryxhost::HostEngine {
 public:
  // An empty success tells the operation that the catalog knows no table T, so the check goes on
  // to the queue, where the probe is meant to fire.
  SQLAnswer executeSQL(const ryxhost::SQLRequest&) override { return SQLAnswer{}; }
  ryxhost::EvalAnswer evaluate(const ryxhost::EvalRequest&) override {
    // The attempt comes from another thread because the calling thread is the one expected to hold
    // the lock. It asks with a timeout of 0: the caller waits in join() below, so a thread that
    // waited without end for that lock would leave both stuck.
    std::thread other([this] {
      lockSeenByOthers = show(lockPluginConfigLock(0));
      // An empty text means that the lock was obtained. It is given back at once, or the operation
      // would go on with the lock held by a thread that has ended.
      if (lockSeenByOthers.empty()) unlockPluginConfigLock();
    });
    // Joining before the return orders the write to lockSeenByOthers before the test's read of it,
    // so the string needs no protection of its own.
    other.join();
    // The calling file is Notes and the waiting statement belongs to Sales. The waiting CREATE
    // therefore does not count and the operation goes on to queue its own.
    return {0, HostValue::fromText(u"Notes")};
  }
  // A start value that differs both from success and from the timeout message, so a probe that was
  // never called shows up as such.
  std::string lockSeenByOthers = "(not asked)";
};

// No other call can queue a change between this one's look at the queue and its own item: the
// configuration lock is held from the one to the other, and free afterwards.
TEST_F(SQLSchemaChangesTest, NothingComesBetweenTheLookAtTheQueueAndTheQueueing) {
  // Both steps are needed for a working lock. In multi-threaded mode without a created lock,
  // queueing fails with "not created", as a later test shows.
  setRyxMultiThreaded(true);
  createPluginConfigLock();
  // The item names its file and the call below names none, so the two can be matched only by
  // asking for the calling file's name. That question is what runs the probe; with an empty file
  // here it would not be asked.
  ASSERT_EQ(show(sqlAddToQueue(u"CREATE TABLE \"T\" (\"A\" varchar)"_uc, u"Sales"_uc,
                               RyxVariableArray(), nullptr)),
            "");
  auto probe = std::make_shared<LockProbeEngine>();
  ryxhost::setHostEngine(probe);
  EXPECT_EQ(show(sqlAddTable(*environment_, u""_uc, u"T"_uc, columns({{u"B", u"date"}}), false)),
            "");
  // The timeout proves that the lock was held at the moment of the question, which comes after the
  // queue was read and before the new item was put in.
  EXPECT_EQ(probe->lockSeenByOthers, "Timed out trying to get Plugin Config Lock.");
  // Taking the lock again without waiting shows that the operation left it usable. It is released
  // before queued() reads the configuration.
  EXPECT_EQ(show(lockPluginConfigLock(0)), "");
  unlockPluginConfigLock();
  // Both statements create T and both stay, since they belong to different files.
  EXPECT_EQ(queued(), (Strings{"CREATE TABLE \"T\" (\"A\" varchar)",
                               "CREATE TABLE \"T\" (\"B\" date)"}));
}

// When the catalog of a file the caller named cannot be read, the host's list of open files
// tells whether that file is open. The removal of a field with both checks skipped asks that
// list for a named file, having asked the catalog nothing.
TEST_F(SQLSchemaChangesTest, AFileThatIsNotOpenTakesNoChange) {
  // The list of open files is one text with a carriage return between the names, so "Sales\rNotes"
  // stands for two open files.
  const auto open = [](const char16_t* names) {
    return ryxhost::EvalAnswer{0, HostValue::fromText(names)};
  };
  // A failed calculation. It leaves open whether the file is there, and the cases below treat that
  // doubt as no reason to refuse the change.
  const ryxhost::EvalAnswer unknown{1224, HostValue::fromText(u"")};
  const RyxVariableArray definitions = columns({{u"a", u"varchar"}});
  const auto addTableIn = [&](const char16_t* file) -> Operation {
    return [=](const fmx::ExprEnv& env, bool now) {
      return sqlAddTable(env, uc(file), u"People"_uc, definitions, now);
    };
  };
  const auto addFieldIn = [](const char16_t* file, bool skipTableCheck) -> Operation {
    return [=](const fmx::ExprEnv& env, bool now) {
      return sqlAddField(env, uc(file), u"People"_uc, u"Born"_uc, u"date"_uc, skipTableCheck, now);
    };
  };
  const auto removeTableIn = [](const char16_t* file) -> Operation {
    return [=](const fmx::ExprEnv& env, bool now) {
      return sqlRemoveTable(env, uc(file), u"People"_uc, now);
    };
  };
  // Both flags can be set, because the removal with no catalog request at all takes a path of its
  // own: there the open list is the only question asked.
  const auto removeFieldIn = [](const char16_t* file, bool skipTableCheck,
                                bool skipFieldCheck) -> Operation {
    return [=](const fmx::ExprEnv& env, bool now) {
      return sqlRemoveField(env, uc(file), u"People"_uc, u"Born"_uc, skipTableCheck,
                            skipFieldCheck, now);
    };
  };
  const std::string create = "CREATE TABLE \"People\" (\"a\" varchar)";
  const std::string alter = "ALTER TABLE \"People\" ADD \"Born\" date";
  const std::string drop = "DROP TABLE \"People\"";
  const std::string dropField = "ALTER TABLE \"People\" DROP \"Born\"";
  // A refused catalog leads to the open list only when a file was named. If the file is open, the
  // unreadable catalog counts as empty: adding goes on, while a needed table or field "does not
  // exist". A file missing from the list gives "is not open" instead, with the name quoted as
  // passed. An empty file name or a readable catalog asks nothing further, so the calculation
  // count is 0. Notes in the list matches a requested notes.
  const struct {
    const char* what;
    Operation operation;
    std::vector<SQLAnswer> answers;
    std::vector<ryxhost::EvalAnswer> evaluations;
    const char* error;
    Strings requests;
    // How many times DatabaseNames is expected. It stands apart from the scripted answers, so each
    // case states the expected number of questions outright.
    std::size_t calculations;
    Strings queued;
  } cases[] = {
      {"table, not open", addTableIn(u" Nofile "), {refused()}, {open(u"Sales\rNotes")},
       "A File named \" Nofile \" is not open.", {"tables?"}, 1, {}},
      {"table, open in another letter case", addTableIn(u"notes"), {refused()},
       {open(u"Sales\rNotes")}, "", {"tables?"}, 1, {create}},
      {"table, open list unknown", addTableIn(u"Nofile"), {refused()}, {unknown}, "",
       {"tables?"}, 1, {create}},
      {"table, the calling file", addTableIn(u""), {refused()}, {}, "", {"tables?"}, 0, {create}},
      {"table, catalog read", addTableIn(u"Notes"), {tables({})}, {}, "", {"tables?"}, 0, {create}},
      {"field, not open", addFieldIn(u"Nofile", false), {refused()}, {open(u"Sales")},
       "A File named \"Nofile\" is not open.", {"tables?"}, 1, {}},
      {"field, open", addFieldIn(u"Notes", false), {refused()}, {open(u"Sales\rNotes")},
       "A Table named \"People\" does not exist.", {"tables?"}, 1, {}},
      {"field, table check skipped, not open", addFieldIn(u"Nofile", true), {refused()},
       {open(u"Sales")}, "A File named \"Nofile\" is not open.", {"field?"}, 1, {}},
      {"field, table check skipped, open", addFieldIn(u"Notes", true), {refused()},
       {open(u"Notes")}, "", {"field?"}, 1, {alter}},
      {"field, catalog read", addFieldIn(u"Notes", false), {tables({u"People"}), field(false)}, {},
       "", {"tables?", "field?"}, 0, {alter}},
      {"drop table, not open", removeTableIn(u" Nofile "), {refused()}, {open(u"Sales")},
       "A File named \" Nofile \" is not open.", {"tables?"}, 1, {}},
      {"drop table, open", removeTableIn(u"notes"), {refused()}, {open(u"Notes")},
       "A Table named \"People\" does not exist.", {"tables?"}, 1, {}},
      {"drop table, the calling file", removeTableIn(u""), {refused()}, {},
       "A Table named \"People\" does not exist.", {"tables?"}, 0, {}},
      {"drop table, catalog read", removeTableIn(u"Notes"), {tables({u"People"})}, {}, "",
       {"tables?"}, 0, {drop}},
      {"drop field, not open", removeFieldIn(u"Nofile", false, false), {refused()},
       {open(u"Sales")}, "A File named \"Nofile\" is not open.", {"tables?"}, 1, {}},
      {"drop field, table check skipped, not open", removeFieldIn(u"Nofile", true, false),
       {refused()}, {open(u"Sales")}, "A File named \"Nofile\" is not open.", {"field?"}, 1, {}},
      {"drop field, table check skipped, open", removeFieldIn(u"Notes", true, false), {refused()},
       {open(u"Notes")}, "A Field named \"Born\" does not exist in \"People\".", {"field?"}, 1,
       {}},
      {"drop field, field check skipped, not open", removeFieldIn(u"Nofile", false, true),
       {refused()}, {open(u"Sales")}, "A File named \"Nofile\" is not open.", {"tables?"}, 1, {}},
      {"drop field, both checks skipped, not open", removeFieldIn(u"Nofile", true, true), {},
       {open(u"Sales")}, "A File named \"Nofile\" is not open.", {}, 1, {}},
      {"drop field, both checks skipped, open", removeFieldIn(u"Notes", true, true), {},
       {open(u"Sales\rNotes")}, "", {}, 1, {dropField}},
      {"drop field, both checks skipped, open list unknown", removeFieldIn(u"Nofile", true, true),
       {}, {unknown}, "", {}, 1, {dropField}},
      {"drop field, both checks skipped, the calling file", removeFieldIn(u"", true, true), {}, {},
       "", {}, 0, {dropField}},
      {"drop field, catalog read", removeFieldIn(u"Notes", false, false),
       {tables({u"People"}), field(true)}, {}, "", {"tables?", "field?"}, 0, {dropField}},
  };
  for (const auto& c : cases) {
    // The changes are all queued here, so one that passes shows up in the queue and the recorded
    // requests hold catalog questions only.
    const Outcome outcome = run(c.operation, false, c.answers, c.evaluations);
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_EQ(outcome.requests, c.requests) << c.what;
    EXPECT_EQ(outcome.queued, c.queued) << c.what;
    EXPECT_EQ(engine().calculations(),
              std::vector<std::u16string>(c.calculations, u"DatabaseNames"))
        << c.what;
  }
}

// Below extension API 52 nothing is queued: the host's refusal is the answer at once, before
// the adding operations' checks, after the removing operations' ones.
TEST_F(SQLSchemaChangesTest, NoSQLBelowExtensionAPI52) {
  // Replaces the facts from SetUp. With extension API 51 no SQL request reaches the engine at all,
  // which is why the cases have neither answers nor requests.
  setPluginHostFacts(51, 1, u"Pro 10.0v3"_uc);
  // The same text is expected with and without executeNow, because the operation fails before the
  // two roads part.
  const char* const addingTable =
      "Error Adding Table: Error Executing SQL; FileMaker Error: Function referred to is not "
      "supported in this context (1225)";
  // Removing a table reports it as missing, since its check runs first and finds nothing. Removing
  // a field skips both checks to get past that point and reach the host's refusal.
  const std::vector<Case> cases = {
      {"add table", addTable(u"People", columns({{u"a", u"varchar"}})), false, {}, addingTable,
       {}, {}},
      {"add table at once", addTable(u"People", columns({{u"a", u"varchar"}})), true, {},
       addingTable, {}, {}},
      {"add field", addField(u"People", u"Born", u"date"), false, {},
       "Error Adding Field: Error Executing SQL; FileMaker Error: Function referred to is not "
       "supported in this context (1225)",
       {}, {}},
      {"remove table", removeTable(u"People"), false, {}, "A Table named \"People\" does not exist.",
       {}, {}},
      {"remove field", removeField(u"People", u"Born", true, true), false, {},
       "Error Removing Field: Error Executing SQL; FileMaker Error: Function referred to is not "
       "supported in this context (1225)",
       {}, {}},
  };
  expectCases(cases);
  // Shows that no catalog was asked for through the evaluator either, so the operations do not
  // fall back to the road of the older hosts.
  EXPECT_TRUE(engine().calculations().empty());
}

// A statement the queue cannot take is an error, not a success.
TEST_F(SQLSchemaChangesTest, QueueThatCannotTakeTheStatement) {
  // Removes the queue array that SetUp installed. The catalog answer below lets the check pass, so
  // the failure can come only from the queueing.
  installStore(false);
  engine().answerSQL(1, tables({}));
  const ucstring error =
      sqlAddTable(*environment_, u""_uc, u"People"_uc, columns({{u"a", u"varchar"}}), false);
  // Only the beginning is compared, as the rest is the reason that the queue gives. The text found
  // is printed if the beginning differs.
  EXPECT_EQ(show(error).rfind("Error Adding Table: Error Adding to SQL Queue: ", 0), 0u)
      << show(error);

  // Nor is a queue whose waiting statements cannot be read: nothing is put into it.
  installStore(true);
  // No lock has been created in this test, so turning on multi-threaded mode makes each attempt to
  // take it fail. The queue itself is in place again and could hold an item.
  setRyxMultiThreaded(true);
  const std::string noLock =
      "Error Adding to SQL Queue: Could not get Plugin Config Lock: Plugin Config Lock not "
      "created.";
  // The number is 2 because the engine was not reset since the first part of the test, whose
  // operation made request 1.
  engine().answerSQL(2, tables({}));
  EXPECT_EQ(show(sqlAddTable(*environment_, u""_uc, u"People"_uc, columns({{u"a", u"varchar"}}),
                             false)),
            "Error Adding Table: " + noLock);
  EXPECT_EQ(show(sqlAddField(*environment_, u""_uc, u"People"_uc, u"Born"_uc, u"date"_uc, true,
                             false)),
            "Error Adding Field: " + noLock);
  // Neither of the two failed operations may leave its statement behind. An item in the queue
  // would run later although the caller was told of an error.
  EXPECT_TRUE(queued().empty());
}

// Older hosts run the change at once, and confirm it through the evaluator's catalog.
TEST_F(SQLSchemaChangesTest, OlderHostRunsAtOnceAndConfirms) {
  // The extension API stays at 56, so it is the version text alone that moves the operation to the
  // older road.
  setPluginHostFacts(56, 1, u"Pro 8.0v4"_uc);
  // On this road the table names come from a calculation, as one text separated by carriage
  // returns. The first answer is the check before the change and lacks People; the second is the
  // confirmation and has it.
  engine().answerEvaluation(1, {0, HostValue::fromText(u"Other")});
  engine().answerEvaluation(2, {0, HostValue::fromText(u"Other\rPeople")});
  // Passes false for executeNow and still expects the change to run, since there is no queued road
  // for this host.
  EXPECT_EQ(sqlAddTable(*environment_, u""_uc, u"People"_uc, columns({{u"a", u"varchar"}}), false),
            ucstring());
  // The CREATE statement is the only SQL sent. The catalog questions went to the evaluator, which
  // the count of two calculations below confirms.
  EXPECT_EQ(engine().statements(),
            std::vector<std::u16string>{u"CREATE TABLE \"People\" (\"a\" varchar)"});
  EXPECT_EQ(engine().calculations().size(), 2u);
  EXPECT_TRUE(queued().empty());
}

// Runs on the simulated machine of its base class, so the debug log goes into that machine's
// desktop folder, where the test can read it back.
class SQLSchemaChangesTraceTest : public FileRefMachine {
 protected:
  // The base class is set up first and torn down last, so its folders exist for as long as logging
  // is on.
  void SetUp() override {
    FileRefMachine::SetUp();
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
    cleanupDebugVarsCache();
    // The first name passed here also begins the name of the log folder that messagesOf opens. The
    // two have to be changed together.
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  }
  void TearDown() override {
    // Logging is switched off and its cached settings are cleared before the simulated machine
    // goes away, so that nothing is written to folders that no longer exist and later tests start
    // without these settings.
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    ryxhost::resetHost();
    FileRefMachine::TearDown();
  }

  // The messages of the log lines of one scope.
  std::vector<std::string> messagesOf(const std::string& scope) const {
    // Collects messages across all files of the folder. The order is that of the lines within a
    // file; the order in which the files themselves are visited is not fixed by the standard
    // library.
    std::vector<std::string> out;
    const std::string folder = host("/Users/user/Desktop/Ryx Tavrel Debug Logs");
    // Throws if the folder does not exist, so a log that was never written ends the test with an
    // exception and not with an empty list.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      // Opened in binary so that the bytes arrive unchanged, as the lines are split at carriage
      // returns and not at line feeds.
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      std::string line;
      while (std::getline(content, line, '\r')) {
        // The message is the part after the last tab. A line without a tab is taken whole, because
        // npos plus 1 wraps round to 0. A message that held a tab itself would be cut to its last
        // piece.
        const std::string message = line.substr(line.rfind('\t') + 1);
        // The colon belongs to the comparison, so a scope whose name only begins with the
        // requested one is not picked up.
        if (message.rfind(scope + ":", 0) == 0) out.push_back(message);
      }
    }
    return out;
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(SQLSchemaChangesTraceTest, EachOperationWritesItsFailure) {
  // Each call passes a blank or empty table name and so fails at its first check, with no answers
  // needed from the engine. The returned errors are ignored because the log is what is being
  // tested.
  sqlAddTable(*environment_, u""_uc, u" "_uc, RyxVariableArray(), false);
  sqlRemoveTable(*environment_, u""_uc, u""_uc, false);
  sqlAddField(*environment_, u""_uc, u""_uc, u""_uc, u""_uc, false, false);
  sqlRemoveField(*environment_, u""_uc, u""_uc, u""_uc, false, false, false);
  // The full list is compared: one line on entry, the failure, and one on exit. The exit line
  // shows that the scope is closed on the early return too, and a failure written twice would not
  // pass.
  EXPECT_EQ(messagesOf("sqlAddTable"),
            (std::vector<std::string>{"sqlAddTable: ==>>",
                                      "sqlAddTable:  You must specify a Name for the new Table.",
                                      "sqlAddTable: <<=="}));
  EXPECT_EQ(messagesOf("sqlRemoveTable"),
            (std::vector<std::string>{
                "sqlRemoveTable: ==>>",
                "sqlRemoveTable:  You must specify the Name of the Table to Remove.",
                "sqlRemoveTable: <<=="}));
  EXPECT_EQ(messagesOf("sqlAddField"),
            (std::vector<std::string>{
                "sqlAddField: ==>>",
                "sqlAddField:  You must specify the Name of the Table to Add the Field to.",
                "sqlAddField: <<=="}));
  EXPECT_EQ(messagesOf("sqlRemoveField"),
            (std::vector<std::string>{
                "sqlRemoveField: ==>>",
                "sqlRemoveField:  You must specify the Name of the Table to Remove the Field from.",
                "sqlRemoveField: <<=="}));
}

}  // namespace
