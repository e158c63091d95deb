// The schema and layout functions called as the host calls them. Against the recording engine:
// which requests each sends for its parameters and their defaults, its answers and messages,
// the field-type words of AddField and AddTable, and the exact statements the schema changes
// queue. Against the demo solution: what the catalog answers before the queue's turn at idle
// and after it.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/PluginConfig.h"
#include "functions/FunctionCallbacks.h"
#include "functions/function_machine.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLQueue.h"

namespace {

using ryxhost::EvalAnswer;
using ryxhost::HostValue;
using ryxhost::SQLAnswer;
using Strings = std::vector<std::string>;

// The statement behind the table check, character for character. scriptCatalog() registers an
// answer under it and requests() compares against it to print "tables?", so if the plug-in's text
// drifts by one blank, the cases show the whole statement instead of the short word.
const std::u16string kTables = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";
// A prefix, not a whole statement: requests() matches it at the start of the text, so a look-up of
// any table and field prints as "field?". The listing queries on the same catalog table name their
// columns after SELECT and so keep their full text in the trace.
const std::u16string kFieldExists = u"SELECT * FROM \"FileMaker_Fields\" WHERE";
// One calculation that brings back the count, the names and the IDs in a single text. The count
// tells where the names stop: in "2\rContact Details\rInvoice List\r7\r9" the two lines after the
// 2 are names and the rest are their IDs in the same order, so Invoice List has 9.
const std::u16string kLayoutIDs =
    u"Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&\u00B6&LN&\u00B6&LayoutIDs(Get(FileName)))";

// AddField takes one field per call, so its refusal names no field. AddTable's text has other
// wording and does name the field; see unknownAddTableType().
const std::string kUnknownAddFieldType =
    "ERROR: AddField: Unknown field type; specify \"Text\", \"Number\", \"Date\", \"Time\", "
    "\"Timestamp\", or \"Container\".";

// The refusals of AddTable's field names: the name rule's characters, the host's own columns.
std::string invalidFieldName(const std::string& field, const std::string& function = "AddTable") {
  // The field is expected trimmed but otherwise as typed: a call with " e'f " is refused with e'f
  // in the message. AddField and AddTable share the wording and differ in the function name alone,
  // hence the second parameter.
  return "ERROR: " + function + ": Invalid Field Name: " + field +
         "; Field Names cannot contain the following: \",',$,{,},;";
}
std::string hostsColumn(const std::string& field, const std::string& function = "AddTable") {
  // The name keeps the caller's letter case although the check ignores case: " RowModID " is
  // reported as RowModID, "rowid" as rowid.
  return "ERROR: " + function + ": Invalid Field Name: " + field +
         "; ROWID and ROWMODID are the host's own columns.";
}

std::string unknownAddTableType(const std::string& field) {
  // The field is the text before the "=", trimmed. It is empty when the line has no "=" or is
  // blank, and the message then shows two quotes with nothing between them.
  return "ERROR: AddTable: Unknown field type for field name '" + field +
         "'; Specify \"Text\", \"Number\", \"Date\", \"Time\", \"Timestamp\", or \"Container\".";
}

// Builds a successful answer: one inner list is one row, and the error stays at its default. Cells
// are stored as text even when they look like numbers, so a scripted ID such as 1065089 also tests
// that the function turns it into a number itself.
SQLAnswer rows(std::initializer_list<std::initializer_list<const char16_t*>> cells) {
  SQLAnswer answer;
  for (const auto& row : cells) {
    std::vector<HostValue> values;
    for (const char16_t* cell : row) values.push_back(HostValue::fromText(cell));
    answer.rows.push_back(std::move(values));
  }
  return answer;
}

// A failed SQL answer with its own message. The expected errors end in "boom" without the 8309,
// because the SQL messages carry the host's text, while a failed evaluation is reported with its
// number, as in "Table is missing (106)".
SQLAnswer refused() {
  SQLAnswer answer;
  answer.error = 8309;
  answer.message = u"boom";
  return answer;
}

// The zero is the error code, so this is a successful evaluation. Failures are written out where
// they are needed, as EvalAnswer{106, ...}.
EvalAnswer value(const char16_t* text) { return EvalAnswer{0, HostValue::fromText(text)}; }

// One call and what must come of it. The requests are listed in the order they are sent and in the
// short notation of requests(), so a case fails on an extra or missing request and on a changed
// order too. An empty list claims that the host was not asked at all.
struct RequestCase {
  fmx::ExternalFunction callback;
  std::vector<std::u16string> parameters;
  Strings requests;
  std::string result;
};

// Shared ground for the two fixtures below: a scripted catalog, readers for the request log and
// the SQL queue, and the loop that runs a table of cases. The helpers are static so that
// expectRequests() can take them as plain function pointers.
class SchemaFunctionsTest : public FunctionMachine {
 protected:
  // A file with the occurrences Contacts, Invoices and Clients, the layout "Contact Details" of
  // Contacts current, and the field Contacts::Name.
  static void scriptCatalog() {
    // Must come first: it drops the log and the answers of the case before. Without it the
    // requests of earlier cases would be counted again and an answer overridden by one test would
    // leak into the next case.
    engine().reset();
    engine().answerStatement(kTables, rows({{u"Contacts"}, {u"Invoices"}, {u"Clients"}}));
    // Stands in for the current layout's table occurrence, which the field functions ask for when
    // they get an empty table name. Tests of the "no layout" messages replace this answer with
    // error 106.
    engine().answerCalculation(u"Get(LayoutTableName)", value(u"Contacts"));
    engine().answerCalculation(u"Get(LayoutName)", value(u"Contact Details"));
    engine().answerCalculation(u"LayoutNames(Get(FileName))",
                               value(u"Contact Details\rInvoice List"));
    // Same order of names as the LayoutNames answer above. GetLayoutIDs pairs the names with the
    // IDs by position, so a layout added to one list must be added here as well, with the count
    // raised and an ID appended.
    engine().answerCalculation(kLayoutIDs, value(u"2\rContact Details\rInvoice List\r7\r9"));
    // Just this look-up finds a row. Asking for another field, such as City, falls through to the
    // engine's default answer, which the cases expect to be read as "no such field".
    engine().answerStatement(
        u"SELECT * FROM \"FileMaker_Fields\" WHERE upper(\"TableName\") = upper('Contacts') AND "
        u"upper(\"FieldName\") = upper('Name')",
        rows({{u"Contacts", u"Name"}}));
  }

  // The requests since the last reset: "E" evaluations, "T" text-result SQL, "S" SQL, with the
  // file after "@"; the table list and field look-ups by what they ask.
  static Strings requests() {
    // Turns the engine's log into lines that can be compared as text. For example, a text-result
    // request for the table list in the file Sales becomes "T tables? @Sales", and the same
    // request without a file name becomes "T tables?".
    Strings out;
    for (const auto& request : engine().requests()) {
      std::string line;
      // The letter shows which host call was used, not just what was asked. It matters because the
      // failures read differently: "Error Executing SQL" for the text-result call and "Error
      // Executing File SQL" for the one that returns rows.
      switch (request.kind) {
        case ryxhost::RecordingEngine::RequestKind::Evaluate: line = "E "; break;
        case ryxhost::RecordingEngine::RequestKind::ExecuteSQL: line = "S "; break;
        case ryxhost::RecordingEngine::RequestKind::ExecuteSQLTextResult: line = "T "; break;
      }
      if (request.text == kTables)
        line += "tables?";
      else if (request.text.rfind(kFieldExists, 0) == 0)
        line += "field?";
      else
        line += ryxhost::utf8FromUTF16(request.text);
      // No "@" means that the call passed no file name on, which is what a table name without a
      // file part must lead to.
      if (!request.fileName.empty()) line += " @" + ryxhost::utf8FromUTF16(request.fileName);
      out.push_back(line);
    }
    return out;
  }

  // Each case: the calculation scripted anew, the call, its answer and what the host saw.
  static void expectRequests(const std::vector<RequestCase>& cases,
                      const std::function<void()>& script, const std::function<Strings()>& seen,
                      const std::function<Outcome(const RequestCase&)>& run) {
    // The order in the loop is fixed: script() empties the log, run() makes the call, and seen()
    // then reads what that one call left behind. What the callers reset besides, such as the
    // queue, is up to their script and run functions.
    for (const RequestCase& c : cases) {
      std::string trace;
      for (const std::u16string& p : c.parameters) trace += "[" + ryxhost::utf8FromUTF16(p) + "]";
      // Many cases share a callback and differ in one parameter, so a failure is labelled with the
      // expected answer and the parameters, each in brackets: an empty one shows as [] and blanks
      // stay visible.
      SCOPED_TRACE(c.result + " " + trace);
      script();
      const Outcome outcome = run(c);
      // Refusals return 0 as well. The functions report errors as result text that begins with
      // "ERROR:", so a non-zero code would be a change in how calculations see a failure.
      EXPECT_EQ(outcome.code, 0);
      EXPECT_EQ(outcome.text(), c.result);
      EXPECT_EQ(seen(), c.requests);
    }
  }

  // The statements waiting in the SQL queue, oldest first.
  static Strings queued() {
    // Reads the queue where the plug-in keeps it: the variable SQLQueue in the configuration, an
    // array whose items are themselves arrays with the statement under "sql".
    Strings out;
    RyxVariableList::const_iterator queue;
    // Before the first statement is queued there may be no such variable. That counts as an empty
    // queue, so tests can check for "nothing waits" without knowing whether the variable was made.
    if (!pluginConfig()->variableWithName(u"SQLQueue"_uc, queue)) return out;
    for (const RyxVariable& item : queue->arrayValue().variableArray()) {
      RyxVariableList::const_iterator sql;
      if (item.arrayValue().variableWithName(u"sql"_uc, sql))
        out.push_back(ucstringToUTF8String(sql->stringValue()));
    }
    return out;
  }
};


// Runs the functions against the recording engine, where no statement is really carried out. The
// answers come from the script, so a queued change does not show up in the scripted catalog.
class SchemaRequestsTest : public SchemaFunctionsTest {
 protected:
  // The engine is scripted anew for each case, but the plug-in's store is not: statements queued
  // by one case still wait while the next one runs. SchemaChangeMessages counts on this when it
  // checks the queue after its whole table.
  void expect(const std::vector<RequestCase>& cases) {
    expectRequests(cases, &scriptCatalog, &requests, [](const RequestCase& c) {
      return call(c.callback, texts(c.parameters));
    });
  }
};

// ---- Table occurrences and base tables ----

TEST_F(SchemaRequestsTest, TableOccurrenceQueriesHaveNoLayoutDefault) {
  // The run of blanks before "cast" belongs to the statement. The requests are compared character
  // for character, so it must not be tidied up here alone.
  const std::string ids = "T SELECT \"TableName\" + '=' +    cast(\"TableID\" AS varchar) FROM "
                          "\"FileMaker_Tables\"";
  // Both sides go through upper(), which makes the comparison ignore letter case in the host. The
  // name is put in as the caller typed it, without folding it first.
  const std::string id =
      "T SELECT \"TableID\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=upper('Contacts')";
  const std::string bases =
      "T SELECT \"TableName\" + '=' + \"BaseTableName\" FROM \"FileMaker_Tables\"";
  const std::string base = "T SELECT \"BaseTableName\" FROM \"FileMaker_Tables\" WHERE "
                           "upper(\"TableName\")=upper('Clients')";
  // The second parameter skips the table check when it is true: "1" and "yes" leave out the
  // "tables?" request, "0" keeps it. The ID and base-name statements have no scripted rows here,
  // so a missing ID comes back as 0 and a missing text as an empty answer; what counts in these
  // cases is which statements are sent and to which file.
  expect({
      {&GetTONamesFunctionCallback, {}, {"T tables?"}, "Contacts\rInvoices\rClients"},
      // The file name is passed on as given, never split.
      {&GetTONamesFunctionCallback, {u" Sales "}, {"T tables? @Sales"},
       "Contacts\rInvoices\rClients"},
      {&GetTONamesFunctionCallback, {u"Sales.Contacts"}, {"T tables? @Sales.Contacts"},
       "Contacts\rInvoices\rClients"},
      {&TOExistsFunctionCallback, {u"contacts"}, {"T tables?"}, "1"},
      {&TOExistsFunctionCallback, {u"Sales.'Clients'"}, {"T tables? @Sales"}, "1"},
      {&TOExistsFunctionCallback, {u"Nobody"}, {"T tables?"}, "0"},
      // Without a table occurrence: the whole list, not the layout's occurrence.
      {&GetTOIDsFunctionCallback, {}, {ids}, ""},
      {&GetTOIDsFunctionCallback, {u""}, {ids}, ""},
      {&GetTOIDsFunctionCallback, {u"Sales."}, {ids + " @Sales"}, ""},
      {&GetTOIDsFunctionCallback, {u"Contacts"}, {"T tables?", id}, "0"},
      {&GetTOIDsFunctionCallback, {u"Sales.Contacts", u"1"}, {id + " @Sales"}, "0"},
      {&GetTOIDsFunctionCallback, {u"Nobody", u"0"}, {"T tables?"},
       "ERROR: GetTOIDs: A Table named \"Nobody\" does not exist."},
      {&GetBaseTableNamesFunctionCallback, {}, {bases}, ""},
      {&GetBaseTableNamesFunctionCallback, {u"Sales."}, {bases + " @Sales"}, ""},
      {&GetBaseTableNamesFunctionCallback, {u"Clients"}, {"T tables?", base}, ""},
      {&GetBaseTableNamesFunctionCallback, {u"Clients", u"yes"}, {base}, ""},
      {&GetBaseTableNamesFunctionCallback, {u"Nobody"}, {"T tables?"},
       "ERROR: GetBaseTableNames: A Table named \"Nobody\" does not exist."},
  });
}

// The scripted cells are text, yet a single ID must come back as a number, so that calculations
// can compare it, while a single base table name stays text.
TEST_F(SchemaRequestsTest, AnswersComeBackAsTheirKinds) {
  scriptCatalog();
  engine().answerStatement(
      u"SELECT \"TableID\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=upper('Contacts')",
      rows({{u"1065089"}}));
  engine().answerStatement(u"SELECT \"BaseTableName\" FROM \"FileMaker_Tables\" WHERE "
                           u"upper(\"TableName\")=upper('Clients')",
                           rows({{u"Contacts"}}));
  // The statement joins name and ID itself, so a row arrives as one cell, "Contacts=1065089". The
  // function has only the rows left to join with a carriage return.
  engine().answerStatement(
      u"SELECT \"TableName\" + '=' +    cast(\"TableID\" AS varchar) FROM \"FileMaker_Tables\"",
      rows({{u"Contacts=1065089"}, {u"Invoices=1065090"}}));
  // Without the second parameter the table check runs first. It passes because scriptCatalog()
  // lists Contacts, and only then is the ID statement sent that is answered above.
  Outcome id = call(&GetTOIDsFunctionCallback, texts({u"Contacts"}));
  EXPECT_EQ(id.result.type, fmx::Data::kNumber);
  EXPECT_EQ(id.text(), "1065089");
  Outcome base = call(&GetBaseTableNamesFunctionCallback, texts({u"Clients"}));
  EXPECT_EQ(base.result.type, fmx::Data::kText);
  EXPECT_EQ(base.text(), "Contacts");
  EXPECT_EQ(call(&GetTOIDsFunctionCallback, {}).text(), "Contacts=1065089\rInvoices=1065090");
}

// The refusal depends on the host alone and comes before the parameters are looked at. The list
// therefore holds no parameters, a good name, and a lone quote with the check skipped, and the
// three get the same answer with an empty request log.
TEST_F(SchemaRequestsTest, GetBaseTableNamesNeedsFileMaker11) {
  setHost(51, u"Pro 10.0v3");
  for (const auto& parameters : {std::vector<std::u16string>{}, {u"Clients"}, {u"'", u"x"}}) {
    // Resets the log for this round; otherwise the check for an empty log would also cover the
    // rounds before it.
    scriptCatalog();
    EXPECT_EQ(call(&GetBaseTableNamesFunctionCallback, texts(parameters)).text(),
              "ERROR: GetBaseTableNames: This function is not available for this version of "
              "FileMaker Pro.");
    EXPECT_TRUE(engine().requests().empty());
  }
}

// Checks that a failure is passed up in layers: the function's name, then what it was getting,
// then the host's message. No statement is scripted after the reset, so the default answer makes
// each of them fail.
TEST_F(SchemaRequestsTest, CatalogFailuresComeBehindTheFunctionsName) {
  engine().reset();
  engine().setDefaultSQLAnswer(refused());
  const std::string executor = "Error Executing SQL; FileMaker Error: boom";
  EXPECT_EQ(call(&GetTONamesFunctionCallback, {}).text(),
            "ERROR: GetTONames: Error Getting Table List: " + executor);
  EXPECT_EQ(call(&GetTOIDsFunctionCallback, {}).text(),
            "ERROR: GetTOIDs: Error Getting Table ID List: " + executor);
  EXPECT_EQ(call(&GetBaseTableNamesFunctionCallback, {}).text(),
            "ERROR: GetBaseTableNames: Error Getting Base Table List: " + executor);
  // The "1" skips the table check. Without it the failing request would be the table list, and the
  // message about getting the ID could not be reached.
  EXPECT_EQ(call(&GetTOIDsFunctionCallback, texts({u"Contacts", u"1"})).text(),
            "ERROR: GetTOIDs: Error Getting Table ID: " + executor);
  EXPECT_EQ(call(&GetBaseTableNamesFunctionCallback, texts({u"Contacts", u"1"})).text(),
            "ERROR: GetBaseTableNames: Error Getting Base Table Name: " + executor);
  // A yes-or-no question answers no.
  EXPECT_EQ(call(&TOExistsFunctionCallback, texts({u"Contacts"})).text(), "0");
  // The table check is skipped here, so it is the field look-up itself that fails and is read as
  // "no". An existence question thus cannot tell a missing field from a failed query.
  EXPECT_EQ(call(&FieldExistsFunctionCallback, texts({u"Contacts", u"Name", u"1"})).text(), "0");
}

// ---- Fields ----

TEST_F(SchemaRequestsTest, FieldQueriesDefaultToTheLayoutsOccurrence) {
  // The five statements of the field functions. They are written out for Contacts, which is both
  // the current layout's occurrence and the name given in the cases, so the same text serves for a
  // default and for a given table.
  const std::string names =
      "T SELECT \"FieldName\" FROM \"FileMaker_Fields\" WHERE upper(\"TableName\")=upper('Contacts')";
  const std::string ids = "T SELECT \"FieldName\" + '=' + cast(\"FieldID\" AS varchar) FROM "
                          "\"FileMaker_Fields\" WHERE upper(\"TableName\")=upper('Contacts')";
  const std::string id = "T SELECT \"FieldID\" FROM \"FileMaker_Fields\" WHERE "
                         "upper(\"TableName\")=upper('Contacts') AND upper(\"FieldName\")=upper('Name')";
  // Field types need several columns per row, so they are fetched through the row-returning call,
  // marked "S", and put together by the function. The other lists are one text column and use the
  // text-result call, marked "T".
  const std::string types = "S SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM "
                            "\"FileMaker_Fields\" WHERE upper(\"TableName\")=upper('Contacts')";
  const std::string type = "S SELECT \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
                           "upper(\"TableName\")=upper('Contacts') AND upper(\"FieldName\")=upper('Name')";
  const std::string layout = "E Get(LayoutTableName)";
  // For GetFieldIDs and GetFieldTypes the third parameter skips the table check and the fourth the
  // field check. An explicit "0" is not the same as leaving the flag out: with an empty name, {"",
  // "0"} sends the table check even for the layout's occurrence. ROWID needs no field look-up, so
  // with the table check skipped it exists for "Nobody" too and the host is not asked.
  expect({
      // The layout's occurrence is taken without the table check; a given one is checked.
      {&GetFieldNamesFunctionCallback, {}, {layout, names}, ""},
      {&GetFieldNamesFunctionCallback, {u""}, {layout, names}, ""},
      {&GetFieldNamesFunctionCallback, {u"", u"0"}, {layout, "T tables?", names}, ""},
      {&GetFieldNamesFunctionCallback, {u"Contacts"}, {"T tables?", names}, ""},
      {&GetFieldNamesFunctionCallback, {u"OtherFile.Contacts", u"1"}, {names + " @OtherFile"}, ""},
      {&FieldExistsFunctionCallback, {u"", u"Name"}, {layout, "T field?"}, "1"},
      {&FieldExistsFunctionCallback, {u"Contacts", u"Name"}, {"T tables?", "T field?"}, "1"},
      {&FieldExistsFunctionCallback, {u"Contacts", u"City"}, {"T tables?", "T field?"}, "0"},
      {&FieldExistsFunctionCallback, {u"Contacts", u"rowid"}, {"T tables?"}, "1"},
      {&FieldExistsFunctionCallback, {u"Nobody", u"rowid"}, {"T tables?"}, "0"},
      {&FieldExistsFunctionCallback, {u"Nobody", u"rowid", u"1"}, {}, "1"},
      {&FieldExistsFunctionCallback, {u"Nobody", u"Name", u"1"}, {"T field?"}, "0"},
      {&GetFieldIDsFunctionCallback, {}, {layout, ids}, ""},
      {&GetFieldIDsFunctionCallback, {u"Contacts"}, {"T tables?", ids}, ""},
      {&GetFieldIDsFunctionCallback, {u"", u"Name"}, {layout, "T field?", id}, "0"},
      {&GetFieldIDsFunctionCallback, {u"Contacts", u"Name", u"0", u"1"}, {"T tables?", id}, "0"},
      {&GetFieldTypesFunctionCallback, {}, {layout, types}, ""},
      {&GetFieldTypesFunctionCallback, {u"Contacts"}, {"T tables?", types}, ""},
      {&GetFieldTypesFunctionCallback, {u"", u"Name"}, {layout, "T field?", type}, ""},
      {&GetFieldTypesFunctionCallback, {u"", u"ROWID"}, {layout}, "Number"},
      {&GetFieldTypesFunctionCallback, {u"Contacts", u"Name", u"1", u"1"}, {type}, ""},
  });
}

// Fixes which message wins when several things are wrong. The missing table name is reported
// before the missing field name, and both before the catalog is asked about either.
TEST_F(SchemaRequestsTest, FieldQueryMessages) {
  const std::string noTO =
      "You must specify the name of the table occurrence to search ('TOName' parameter).";
  scriptCatalog();
  // Replaces the scripted answer with a failed evaluation, as on a window without a layout table.
  // The default for the table name then yields nothing and the functions must say which parameter
  // is missing.
  engine().answerCalculation(u"Get(LayoutTableName)", EvalAnswer{106, HostValue::fromText(u"")});
  for (const auto& [callback, name] :
       {std::pair{&GetFieldNamesFunctionCallback, "GetFieldNames"},
        std::pair{&FieldExistsFunctionCallback, "FieldExists"},
        std::pair{&GetFieldIDsFunctionCallback, "GetFieldIDs"},
        std::pair{&GetFieldTypesFunctionCallback, "GetFieldTypes"}}) {
    SCOPED_TRACE(name);
    // No layout, or a name that is only a file part: the missing-TOName message comes first.
    EXPECT_EQ(call(callback, {}).text(), std::string("ERROR: ") + name + ": " + noTO);
    // "Sales." has a file part and no table. It is not treated like an empty parameter, which
    // would take the layout's occurrence: the caller named another file.
    EXPECT_EQ(call(callback, texts({u"Sales.", u""})).text(),
              std::string("ERROR: ") + name + ": " + noTO);
  }
  // expect() scripts the catalog anew, so the failed layout answer set above no longer applies to
  // these cases.
  expect({
      {&FieldExistsFunctionCallback, {u"Nobody"}, {},
       "ERROR: FieldExists: You must specify the name of the field to search for ('FieldName' "
       "parameter)."},
      {&FieldExistsFunctionCallback, {u"Nobody", u""}, {},
       "ERROR: FieldExists: You must specify the name of the field to search for ('FieldName' "
       "parameter)."},
      // The callback tests the name as given, the layer the trimmed one.
      {&GetFieldIDsFunctionCallback, {u"Contacts", u" "}, {},
       "ERROR: GetFieldIDs: You must specify a Field Name."},
      {&GetFieldTypesFunctionCallback, {u"Contacts", u" "}, {},
       "ERROR: GetFieldTypes: You must specify a Field Name."},
      {&GetFieldIDsFunctionCallback, {u"Nobody", u"Name"}, {"T tables?"},
       "ERROR: GetFieldIDs: A Table named \"Nobody\" does not exist."},
      {&GetFieldTypesFunctionCallback, {u"Contacts", u" City "}, {"T tables?", "T field?"},
       "ERROR: GetFieldTypes: A Field named \" City \" does not exist in the Table named "
       "\"Contacts\"."},
      {&GetFieldNamesFunctionCallback, {u"Nobody"}, {"T tables?"},
       "ERROR: GetFieldNames: A Table named \"Nobody\" does not exist."},
  });
  // Drops the scripted catalog so that the default refusal reaches the statements. The flags in
  // the calls below skip the checks, which would otherwise fail first and hide the messages under
  // test.
  engine().reset();
  engine().setDefaultSQLAnswer(refused());
  EXPECT_EQ(call(&GetFieldTypesFunctionCallback, texts({u"Contacts", u"", u"1"})).text(),
            "ERROR: GetFieldTypes: Error Getting Field Type List: Error Executing File SQL; "
            "FileMaker Error: boom");
  EXPECT_EQ(call(&GetFieldTypesFunctionCallback, texts({u"Contacts", u"Name", u"1", u"1"})).text(),
            "ERROR: GetFieldTypes: Error Getting Field Type: Error Executing File SQL; FileMaker "
            "Error: boom");
  // IDs come through the text-result call, hence "Error Executing SQL" here and "Error Executing
  // File SQL" for the two field-type queries above.
  EXPECT_EQ(call(&GetFieldIDsFunctionCallback, texts({u"Contacts", u"Name", u"1", u"1"})).text(),
            "ERROR: GetFieldIDs: Error Getting Field ID: Error Executing SQL; FileMaker Error: boom");
}

// ---- Layouts ----

TEST_F(SchemaRequestsTest, LayoutQueries) {
  const std::string names = "E LayoutNames(Get(FileName))";
  const std::string fields = "E FieldNames(Get(FileName);\"Contact Details\")";
  const std::string ids = "E " + ryxhost::utf8FromUTF16(kLayoutIDs);
  // Names are matched by the plug-in, trimmed and without regard to letter case. For "invoice
  // list" the names are asked for first, as the check, and then the combined calculation: the
  // layout is second of two, so the second ID, 9, is the answer. With the check skipped an unknown
  // layout gives 0 instead of an error. LayoutExists tells an empty name, which is an error, from
  // one of blanks, which is a plain "0".
  expect({
      {&GetLayoutNamesFunctionCallback, {}, {names}, "Contact Details\rInvoice List"},
      {&GetLayoutIDsFunctionCallback, {}, {ids}, "Contact Details=7\rInvoice List=9"},
      // The check flag plays no part without a name.
      {&GetLayoutIDsFunctionCallback, {u"", u"0"}, {ids}, "Contact Details=7\rInvoice List=9"},
      {&GetLayoutIDsFunctionCallback, {u"invoice list"}, {names, ids}, "9"},
      {&GetLayoutIDsFunctionCallback, {u"Nothing"}, {names},
       "ERROR: GetLayoutIDs: A Layout named \"Nothing\" does not exist."},
      {&GetLayoutIDsFunctionCallback, {u"Nothing", u"1"}, {ids}, "0"},
      {&LayoutExistsFunctionCallback, {u" contact DETAILS "}, {names}, "1"},
      {&LayoutExistsFunctionCallback, {u"Nothing"}, {names}, "0"},
      {&LayoutExistsFunctionCallback, {u"  "}, {}, "0"},
      {&LayoutExistsFunctionCallback, {},
       {},
       "ERROR: LayoutExists: You must specify the name of the layout to search for "
       "('LayoutName' parameter)."},
      {&LayoutExistsFunctionCallback, {u""},
       {},
       "ERROR: LayoutExists: You must specify the name of the layout to search for "
       "('LayoutName' parameter)."},
      // The current layout's name came from the host: it is not looked up again.
      {&GetLayoutFieldNamesFunctionCallback, {}, {"E Get(LayoutName)", fields}, ""},
      {&GetLayoutFieldNamesFunctionCallback, {u"", u"0"}, {"E Get(LayoutName)", names, fields}, ""},
      {&GetLayoutFieldNamesFunctionCallback, {u"Contact Details"}, {names, fields}, ""},
      {&GetLayoutFieldNamesFunctionCallback, {u"Nothing"}, {names},
       "ERROR: GetLayoutFieldNames: A Layout named \"Nothing\" does not exist."},
      {&GetLayoutFieldNamesFunctionCallback, {u" Nothing ", u"1"},
       {"E FieldNames(Get(FileName);\"Nothing\")"}, ""},
      {&GetLayoutFieldNamesFunctionCallback, {u"  "}, {},
       "ERROR: GetLayoutFieldNames: You must specify a Layout Name."},
  });
  // From here on no calculation is scripted, so each evaluation fails with 106. The "1" given to
  // GetLayoutFieldNames below skips the name check, which would otherwise be the evaluation that
  // fails.
  engine().reset();
  engine().setDefaultEvalAnswer(EvalAnswer{106, HostValue::fromText(u"")});
  const std::string evaluation = "Error Evaluating; FileMaker Error: Table is missing (106)";
  EXPECT_EQ(call(&GetLayoutNamesFunctionCallback, {}).text(),
            "ERROR: GetLayoutNames: Error Getting Layout List: " + evaluation);
  EXPECT_EQ(call(&GetLayoutIDsFunctionCallback, {}).text(),
            "ERROR: GetLayoutIDs: Error Getting Layout ID List: " + evaluation);
  EXPECT_EQ(call(&GetLayoutFieldNamesFunctionCallback, texts({u"X", u"1"})).text(),
            "ERROR: GetLayoutFieldNames: Error Getting Field List: " + evaluation);
  // A failed look-up is a no.
  EXPECT_EQ(call(&LayoutExistsFunctionCallback, texts({u"Contact Details"})).text(), "0");
  // Without the current layout's name there is nothing to ask about.
  EXPECT_EQ(call(&GetLayoutFieldNamesFunctionCallback, {}).text(),
            "ERROR: GetLayoutFieldNames: You must specify the name of the layout to search "
            "('LayoutName' parameter).");
}

// ---- Schema changes: requests, queue and messages ----

TEST_F(SchemaRequestsTest, SchemaChangesAreQueuedAndAnsweredAtOnce) {
  // What goes into the statement is trimmed, while the field functions repeat the field name in
  // their answer as typed: " Due " becomes "Due" in the SQL and stays " Due " in the message. A
  // dot inside quotes does not split the name, so Sales.'Odd.Name' is the table Odd.Name in Sales.
  // In AddField the fourth parameter makes the field global; in RemoveField the fourth skips the
  // field check.
  expectRequests(
      {
          {&AddTableFunctionCallback, {u" Invoices2 ", u"Number=Number\rDate=Date\nNote=Global Text"},
           {"T tables?", "CREATE TABLE \"Invoices2\" (\"Number\" numeric, \"Date\" date, \"Note\" "
                         "varchar global)"},
           "A table named \"Invoices2\" was added."},
          {&AddTableFunctionCallback, {u"Sales.'Odd.Name'", u"A=Text"},
           {"T tables? @Sales", "CREATE TABLE \"Odd.Name\" (\"A\" varchar) @Sales"},
           "A table named \"Odd.Name\" was added."},
          {&AddFieldFunctionCallback, {u"", u"Notes"},
           {"E Get(LayoutTableName)", "T field?", "ALTER TABLE \"Contacts\" ADD \"Notes\" varchar"},
           "A field named \"Notes\" was added to \"Contacts\"."},
          {&AddFieldFunctionCallback, {u"Sales.Clients", u" Due ", u" timestamp ", u"1"},
           {"T tables? @Sales", "T field? @Sales",
            "ALTER TABLE \"Clients\" ADD \"Due\" timestamp global @Sales"},
           "A field named \" Due \" was added to \"Clients\"."},
          {&RemoveFieldFunctionCallback, {u"", u" Name "},
           {"E Get(LayoutTableName)", "T field?", "ALTER TABLE \"Contacts\" DROP \"Name\""},
           "The field named \" Name \" was removed from \"Contacts\"."},
          {&RemoveFieldFunctionCallback, {u"Invoices", u"Paid", u"0", u"1"},
           {"T tables?", "ALTER TABLE \"Invoices\" DROP \"Paid\""},
           "The field named \"Paid\" was removed from \"Invoices\"."},
          {&RemoveTableFunctionCallback, {u"Sales.Clients"},
           {"T tables? @Sales", "DROP TABLE \"Clients\" @Sales"},
           "The table with the table occurrence named \"Clients\" was removed."},
      },
      &scriptCatalog,
      [] {
        // Host requests, then what waits in the queue.
        Strings seen = requests();
        // The queue is read here instead of through queued() because the file matters too: a
        // change meant for Sales must still name Sales when its turn comes.
        RyxVariableList::const_iterator queue;
        if (pluginConfig()->variableWithName(u"SQLQueue"_uc, queue)) {
          for (const RyxVariable& item : queue->arrayValue().variableArray()) {
            RyxVariableList::const_iterator sql, file;
            item.arrayValue().variableWithName(u"sql"_uc, sql);
            item.arrayValue().variableWithName(u"fileName"_uc, file);
            std::string line = ucstringToUTF8String(sql->stringValue());
            // Written as in requests(), so one expected list can hold the checks sent at once
            // followed by the statement that waits.
            if (!file->stringValue().empty())
              line += " @" + ucstringToUTF8String(file->stringValue());
            seen.push_back(line);
          }
        }
        return seen;
      },
      [this](const RequestCase& c) {
        // A fresh store for each call. Otherwise the statements of earlier cases would still be in
        // the queue and would show up in this case's list.
        installStore();
        return call(c.callback, texts(c.parameters));
      });
}

// Fixes the order of the checks in the schema changes: missing parameters first, then the type
// words, then names that are refused outright, and the catalog last. An empty request list marks a
// refusal made without asking the host; where the table name was left empty, the one evaluation
// for the layout's occurrence comes before the check of the field name.
TEST_F(SchemaRequestsTest, SchemaChangeMessages) {
  expect({
      {&AddTableFunctionCallback, {}, {},
       "ERROR: AddTable: You must specify the name of the table to add ('TableName' parameter)."},
      // Nothing stands in for an empty name: no layout, no evaluation.
      {&AddTableFunctionCallback, {u"", u"A=Text"}, {},
       "ERROR: AddTable: You must specify the name of the table to add ('TableName' parameter)."},
      {&AddTableFunctionCallback, {u"Sales."}, {},
       "ERROR: AddTable: You must specify the name of the table to add ('TableName' parameter)."},
      {&AddTableFunctionCallback, {u"New"}, {},
       "ERROR: AddTable: You must specify the field names and field types for the new table "
       "('FieldDefinitions' parameter)."},
      {&AddTableFunctionCallback, {u"New", u""}, {},
       "ERROR: AddTable: You must specify the field names and field types for the new table "
       "('FieldDefinitions' parameter)."},
      {&AddTableFunctionCallback, {u"contacts", u"A=Text"}, {"T tables?"},
       "ERROR: AddTable: A Table named \"contacts\" already exists."},
      {&AddFieldFunctionCallback, {u"Contacts"}, {},
       "ERROR: AddField: You must specify the name of the field to add ('FieldName' parameter)."},
      // The missing name is found before the type is looked at.
      {&AddFieldFunctionCallback, {u"Contacts", u"", u"Banana"}, {},
       "ERROR: AddField: You must specify the name of the field to add ('FieldName' parameter)."},
      {&AddFieldFunctionCallback, {u"Contacts", u"Name"}, {"T tables?", "T field?"},
       "ERROR: AddField: A Field named \"Name\" already exists in \"Contacts\"."},
      {&AddFieldFunctionCallback, {u"Nobody", u"X"}, {"T tables?"},
       "ERROR: AddField: A Table named \"Nobody\" does not exist."},
      {&RemoveFieldFunctionCallback, {u"Contacts"}, {},
       "ERROR: RemoveField: You must specify the name of the field to remove ('FieldName' "
       "parameter)."},
      {&RemoveFieldFunctionCallback, {u"Nobody", u"Name"}, {"T tables?"},
       "ERROR: RemoveField: A Table named \"Nobody\" does not exist."},
      {&RemoveFieldFunctionCallback, {u"Contacts", u"City"}, {"T tables?", "T field?"},
       "ERROR: RemoveField: A Field named \"City\" does not exist in \"Contacts\"."},
      // The host's own columns pass every check but can never be removed: nothing is sent.
      {&RemoveFieldFunctionCallback, {u"Contacts", u" rowid "}, {},
       "ERROR: RemoveField: Invalid Field Name: rowid; ROWID and ROWMODID are the host's own "
       "columns."},
      {&RemoveFieldFunctionCallback, {u"Contacts", u"RowModID", u"1", u"1"}, {},
       "ERROR: RemoveField: Invalid Field Name: RowModID; ROWID and ROWMODID are the host's own "
       "columns."},
      {&RemoveTableFunctionCallback, {}, {},
       "ERROR: RemoveTable: You must specify the table occurrence name of the table to remove "
       "('TOName' parameter)."},
      {&RemoveTableFunctionCallback, {u""}, {},
       "ERROR: RemoveTable: You must specify the table occurrence name of the table to remove "
       "('TOName' parameter)."},
      {&RemoveTableFunctionCallback, {u"Nobody"}, {"T tables?"},
       "ERROR: RemoveTable: A Table named \"Nobody\" does not exist."},
      // Names the catalog's lists would show as two, refused before the host is asked; a line
      // break at either end is trimmed away.
      {&AddTableFunctionCallback, {u"A\rB", u"A=Text"}, {},
       "ERROR: AddTable: Invalid Table Name: A\rB; Table Names cannot contain a line break."},
      {&AddTableFunctionCallback, {u"Sales.A\nB", u"A=Text"}, {},
       "ERROR: AddTable: Invalid Table Name: A\nB; Table Names cannot contain a line break."},
      {&AddFieldFunctionCallback, {u"Contacts", u"X\rY"}, {},
       "ERROR: AddField: Invalid Field Name: X\rY; Field Names cannot contain a line break."},
      {&AddFieldFunctionCallback, {u"Contacts", u" X\r\nY ", u"Date", u"0", u"1"}, {},
       "ERROR: AddField: Invalid Field Name: X\r\nY; Field Names cannot contain a line break."},
      {&AddFieldFunctionCallback, {u"A\nB", u"X", u"Text", u"0", u"1"}, {},
       "ERROR: AddField: Invalid Table Name: A\nB; Table Names cannot contain a line break."},
      {&AddFieldFunctionCallback, {u"Contacts", u"X\r"}, {"T tables?", "T field?"},
       "A field named \"X\r\" was added to \"Contacts\"."},
      // The host's own columns; other names the host's SQL knows are fields like any other.
      {&AddFieldFunctionCallback, {u"Contacts", u"rowid"}, {}, hostsColumn("rowid", "AddField")},
      {&AddFieldFunctionCallback, {u"", u" RowModID "}, {"E Get(LayoutTableName)"},
       hostsColumn("RowModID", "AddField")},
      {&AddFieldFunctionCallback, {u"Contacts", u"Select"}, {"T tables?", "T field?"},
       "A field named \"Select\" was added to \"Contacts\"."},
      // Names the record functions could never reach through their name=value lists: the
      // rule AddTable applies to its field definitions, with its text, before the host is asked.
      {&AddFieldFunctionCallback, {u"Contacts", u"a;b"}, {}, invalidFieldName("a;b", "AddField")},
      {&AddFieldFunctionCallback, {u"Contacts", u"c$d"}, {}, invalidFieldName("c$d", "AddField")},
      {&AddFieldFunctionCallback, {u"Contacts", u" e'f ", u"Number", u"0", u"1"}, {},
       invalidFieldName("e'f", "AddField")},
      {&AddFieldFunctionCallback, {u"", u"g{h}"}, {"E Get(LayoutTableName)"},
       invalidFieldName("g{h}", "AddField")},
      {&AddFieldFunctionCallback, {u"Contacts", u"say \"hi\""}, {},
       invalidFieldName("say \"hi\"", "AddField")},
      // The function's own checks come first, the type word included; the names this system
      // refuses besides come after them.
      {&AddFieldFunctionCallback, {u"Contacts", u"a;b", u"Banana"}, {}, kUnknownAddFieldType},
      {&AddFieldFunctionCallback, {u"Contacts", u"X\rY", u"Global  Text"}, {},
       kUnknownAddFieldType},
      {&AddFieldFunctionCallback, {u"Contacts", u"rowid", u"Num"}, {}, kUnknownAddFieldType},
      {&AddFieldFunctionCallback, {u"A\nB", u"X", u"Banana", u"0", u"1"}, {},
       kUnknownAddFieldType},
      {&AddFieldFunctionCallback, {u"A\nB", u"", u"Banana"}, {},
       "ERROR: AddField: You must specify the name of the field to add ('FieldName' parameter)."},
      {&AddTableFunctionCallback, {u"A\rB", u""}, {},
       "ERROR: AddTable: You must specify the field names and field types for the new table "
       "('FieldDefinitions' parameter)."},
      {&AddTableFunctionCallback, {u"A\rB", u"A=Text\rB=Banana"}, {}, unknownAddTableType("B")},
  });
  // The whole table of cases shares one store, so this checks them together: two calls succeeded
  // and left a statement each, and none of the refusals did. The first also shows that the line
  // break at the end of "X\r" was trimmed from the SQL, though the answer repeats it.
  EXPECT_EQ(queued(), (Strings{"ALTER TABLE \"Contacts\" ADD \"X\" varchar",
                               "ALTER TABLE \"Contacts\" ADD \"Select\" varchar"}));
  // Starts over with an empty queue, so that the last check in this test speaks for the calls
  // below alone.
  installStore();
  engine().reset();
  // Here too the layout's occurrence cannot be found. Each function has its own wording for the
  // missing table name, so the texts are checked one by one.
  engine().answerCalculation(u"Get(LayoutTableName)", EvalAnswer{106, HostValue::fromText(u"")});
  EXPECT_EQ(call(&AddFieldFunctionCallback, texts({u"", u"X"})).text(),
            "ERROR: AddField: You must specify the name of the table occurrence that will receive "
            "the new field ('TOName' parameter).");
  EXPECT_EQ(call(&RemoveFieldFunctionCallback, texts({u"", u"X"})).text(),
            "ERROR: RemoveField: You must specify the name of the table occurrence to remove the "
            "field from ('TOName' parameter).");
  EXPECT_EQ(call(&TOExistsFunctionCallback, texts({u""})).text(),
            "ERROR: TOExists: You must specify the name of the table occurrence to search "
            "for('TOName' parameter).");
  EXPECT_TRUE(queued().empty());
}

// Calls before idle time see what the earlier ones queued: a table or field made twice is
// refused at once, and so is a table dropped and made again, as the host may refuse the drop.
// Removals keep to the catalog.
TEST_F(SchemaRequestsTest, ASecondChangeBeforeIdleSeesTheFirst) {
  scriptCatalog();
  installStore();
  // One running conversation, not independent cases: the order matters, as later answers depend on
  // what earlier calls queued. "t " is refused because it equals the waiting T once trimmed and
  // folded. The "1" in the calls on T skips the catalog checks, which do not know T yet, but not
  // the look into the queue: "a" is found in the waiting CREATE TABLE, while "b" is new and
  // accepted.
  const struct {
    fmx::ExternalFunction callback;
    std::vector<std::u16string> parameters;
    std::string answer;
  } calls[] = {
      {&AddTableFunctionCallback, {u"T", u"A=Text"}, "A table named \"T\" was added."},
      {&AddTableFunctionCallback, {u"t ", u"B=Number"},
       "ERROR: AddTable: A Table named \"t\" already exists."},
      {&AddFieldFunctionCallback, {u"Contacts", u"Z"},
       "A field named \"Z\" was added to \"Contacts\"."},
      {&AddFieldFunctionCallback, {u"Contacts", u"z", u"Number"},
       "ERROR: AddField: A Field named \"z\" already exists in \"Contacts\"."},
      {&AddFieldFunctionCallback, {u"T", u"a", u"Date", u"0", u"1"},
       "ERROR: AddField: A Field named \"a\" already exists in \"T\"."},
      {&AddFieldFunctionCallback, {u"T", u"b", u"Date", u"0", u"1"},
       "A field named \"b\" was added to \"T\"."},
      {&RemoveTableFunctionCallback, {u"Contacts"},
       "The table with the table occurrence named \"Contacts\" was removed."},
      {&AddTableFunctionCallback, {u"Contacts", u"N=Number"},
       "ERROR: AddTable: A Table named \"Contacts\" already exists."},
      // The catalog has no table T yet, whatever waits.
      {&RemoveTableFunctionCallback, {u"T"},
       "ERROR: RemoveTable: A Table named \"T\" does not exist."},
  };
  for (const auto& c : calls) EXPECT_EQ(call(c.callback, texts(c.parameters)).text(), c.answer);
  // Nine calls, four statements, in the order of the calls. That order must hold because the ADD
  // on T can work only after T has been created.
  EXPECT_EQ(queued(), (Strings{"CREATE TABLE \"T\" (\"A\" varchar)",
                               "ALTER TABLE \"Contacts\" ADD \"Z\" varchar",
                               "ALTER TABLE \"T\" ADD \"b\" date",
                               "DROP TABLE \"Contacts\""}));
}

TEST_F(SchemaRequestsTest, SchemaChangesByHostVersion) {
  // Below extension API 52 no SQL reaches the host, at once or at idle: nothing waits in the
  // queue to fail there, whatever the version text says, and the host's refusal is the answer
  // at once. RemoveTable and RemoveField, whose checks come first, still answer that the
  // catalog shows no such table; with their checks skipped they give the refusal too.
  const std::string refused =
      "Error Executing SQL; FileMaker Error: Function referred to is not supported in this "
      "context (1225)";
  // AddTable and AddField give the host's refusal before any catalog check, so even a table that
  // exists or a file that is not open gets that answer. The removals ask the catalog first, get
  // nothing, and say that the table is missing. With an empty table name the layout's occurrence
  // is taken without a table check, so there it is the field that is reported as missing.
  const struct {
    fmx::ExternalFunction callback;
    std::vector<std::u16string> parameters;
    std::string answer;
  } cases[] = {
      {&AddTableFunctionCallback, {u"New", u"A=Text"}, "ERROR: AddTable: Error Adding Table: " + refused},
      {&AddTableFunctionCallback, {u"Contacts", u"A=Text"},
       "ERROR: AddTable: Error Adding Table: " + refused},
      {&AddTableFunctionCallback, {u"Nofile.New", u"A=Text"},
       "ERROR: AddTable: Error Adding Table: " + refused},
      {&AddFieldFunctionCallback, {u"Contacts", u"X"}, "ERROR: AddField: Error Adding Field: " + refused},
      {&AddFieldFunctionCallback, {u"", u"X"}, "ERROR: AddField: Error Adding Field: " + refused},
      {&AddFieldFunctionCallback, {u"Contacts", u"X", u"Date", u"1", u"1"},
       "ERROR: AddField: Error Adding Field: " + refused},
      {&RemoveTableFunctionCallback, {u"Contacts"},
       "ERROR: RemoveTable: A Table named \"Contacts\" does not exist."},
      {&RemoveFieldFunctionCallback, {u"Contacts", u"Name"},
       "ERROR: RemoveField: A Table named \"Contacts\" does not exist."},
      {&RemoveFieldFunctionCallback, {u"Contacts", u"Name", u"1", u"1"},
       "ERROR: RemoveField: Error Removing Field: " + refused},
      {&RemoveFieldFunctionCallback, {u"", u"Name"},
       "ERROR: RemoveField: A Field named \"Name\" does not exist in \"Contacts\"."},
  };
  // Two version texts with the same API number 51 must behave alike, which shows that the number
  // decides and not the text.
  for (const std::u16string version : {u"Pro 10.0v3", u"Pro 8.0v1"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(ryxhost::utf8FromUTF16(version) + ": " + c.answer);
      // Host, script and store are set up again for each case, so the checks for the queue and the
      // log below concern one call.
      setHost(51, version.c_str());
      scriptCatalog();
      installStore();
      EXPECT_EQ(call(c.callback, texts(c.parameters)).text(), c.answer);
      EXPECT_TRUE(queued().empty());
      // Evaluations are still allowed at this API level, as the calls with an empty table name
      // have to ask for the layout's occurrence.
      for (const auto& request : engine().requests())
        EXPECT_EQ(request.kind, ryxhost::RecordingEngine::RequestKind::Evaluate)
            << "no SQL reaches the host";
    }
  }
  // From API 52 on the changes wait in the queue.
  setHost(52, u"Pro 11.0v1");
  scriptCatalog();
  installStore();
  EXPECT_EQ(call(&AddTableFunctionCallback, texts({u"New", u"A=Text"})).text(),
            "A table named \"New\" was added.");
  EXPECT_EQ(queued(), Strings{"CREATE TABLE \"New\" (\"A\" varchar)"});
}

// A host call that fails outright, as opposed to one that returns an error, must not escape from
// the function. The guard around each callback turns it into one fixed text with code 0, since the
// calculation that called it needs an answer.
TEST_F(SchemaRequestsTest, AFailedHostCallGivesTheGuardsAnswer) {
  const std::string sql = "FM_ExprEnv_ExecuteFileSQLTextResult";
  const std::string rows = "FM_ExprEnv_ExecuteFileSQL";
  const std::string evaluate = "FM_ExprEnv_Evaluate";
  // The named host call must be one that the callback really makes with these parameters, or the
  // failure would not strike. GetFieldNames without parameters evaluates the layout's occurrence
  // first, so its case fails an evaluation; GetFieldTypes has the table check skipped, so that its
  // first call is the one that returns rows.
  const struct {
    fmx::ExternalFunction callback;
    std::vector<std::u16string> parameters;
    std::string hostCall;
  } cases[] = {
      {&GetTONamesFunctionCallback, {}, sql},
      {&TOExistsFunctionCallback, {u"Contacts"}, sql},
      {&GetTOIDsFunctionCallback, {}, sql},
      {&GetBaseTableNamesFunctionCallback, {u"Clients"}, sql},
      {&GetFieldNamesFunctionCallback, {}, evaluate},
      {&FieldExistsFunctionCallback, {u"Contacts", u"Name"}, sql},
      {&GetFieldIDsFunctionCallback, {u"Contacts"}, sql},
      {&GetFieldTypesFunctionCallback, {u"Contacts", u"", u"1"}, rows},
      {&GetLayoutNamesFunctionCallback, {}, evaluate},
      {&GetLayoutIDsFunctionCallback, {u"Contact Details"}, evaluate},
      {&LayoutExistsFunctionCallback, {u"Contact Details"}, evaluate},
      {&GetLayoutFieldNamesFunctionCallback, {}, evaluate},
      {&AddTableFunctionCallback, {u"New", u"A=Text"}, sql},
      {&AddFieldFunctionCallback, {u"Contacts", u"New"}, sql},
      {&RemoveFieldFunctionCallback, {u"Contacts", u"Name"}, sql},
      {&RemoveTableFunctionCallback, {u"Contacts"}, sql},
  };
  for (const auto& c : cases) {
    // Several cases share a host call, so the position in the list, counted from 0, tells them
    // apart in a failure report.
    SCOPED_TRACE(c.hostCall + " " + std::to_string(&c - cases));
    scriptCatalog();
    installStore();
    // Armed last, right before the call, so that nothing in the preparation can use the failure
    // up.
    ryxhost::failNextCall(fmx::kHostFailure, c.hostCall);
    const Outcome outcome = call(c.callback, texts(c.parameters));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.text(), "ERROR: Plug-in Function caught an unhandled exception.");
    // The four changes fail while the catalog is being checked, which is before anything is
    // queued. A statement found here would run at idle although the caller had been told of an
    // error.
    EXPECT_TRUE(queued().empty());
    // Clears a failure that was not used up, so that it cannot strike in the next case and be
    // blamed on the wrong function.
    ryxhost::clearFailures();
  }
}

// ---- Field-type words ----

struct TypeWordCase {
  // The word exactly as handed to the function, blanks included. AddField and AddTable both use
  // this struct, but they treat surrounding blanks differently, so their lists cannot be merged.
  const char16_t* word;
  const char* sqlType;  // null: refused
};

// AddField trims the word, ignores its letter case and takes an empty one as Text. "Global" goes
// in front, with one blank or none before the type. Two blanks, the word after the type, or the
// name of the SQL type itself are refused.
TEST_F(SchemaRequestsTest, AddFieldTakesTheTrimmedTypeWord) {
  const TypeWordCase cases[] = {
      {u"Text", "varchar"},
      {u"text", "varchar"},
      {u"", "varchar"},
      {u"  ", "varchar"},
      {u" number ", "numeric"},
      {u"Global Number", "numeric global"},
      {u"GlobalNumber", "numeric global"},
      {u"date", "date"},
      {u"GLOBAL DATE", "date global"},
      {u"Time", "time"},
      {u"globaltime", "time global"},
      {u"Timestamp", "timestamp"},
      {u"Global Timestamp", "timestamp global"},
      {u"Container", "longvarbinary"},
      {u"Global Container", "longvarbinary global"},
      {u"GlobalText", "varchar global"},
      {u"Global  Number", nullptr},
      {u"Num", nullptr},
      {u"varchar", nullptr},
      {u"Global", nullptr},
      {u"Text Global", nullptr},
      {u"Banana", nullptr},
  };
  for (const TypeWordCase& c : cases) {
    // Each word is tried with the global flag off and on, as a field can be made global by the
    // word or by the flag and the two must get along.
    for (const bool asGlobal : {false, true}) {
      SCOPED_TRACE(ryxhost::utf8FromUTF16(c.word) + (asGlobal ? " as global" : ""));
      scriptCatalog();
      installStore();
      const Outcome outcome = call(&AddFieldFunctionCallback,
                                   texts({u"Contacts", u"F", c.word, asGlobal ? u"1" : u"0"}));
      // An unknown word is refused whatever the flag says, and before the catalog is read, so the
      // log must be empty as well as the queue.
      if (!c.sqlType) {
        EXPECT_EQ(outcome.text(), kUnknownAddFieldType);
        EXPECT_TRUE(queued().empty());
        EXPECT_TRUE(engine().requests().empty()) << "refused before the host is asked";
        continue;
      }
      std::string sqlType = c.sqlType;
      // The flag must not add the word a second time. "numeric" becomes "numeric global" with the
      // flag on, while "numeric global", from the word Global Number, stays as it is.
      if (asGlobal && sqlType.find(" global") == std::string::npos) sqlType += " global";
      EXPECT_EQ(outcome.text(), "A field named \"F\" was added to \"Contacts\".");
      EXPECT_EQ(queued(), Strings{"ALTER TABLE \"Contacts\" ADD \"F\" " + sqlType});
    }
  }
  // Absent type: a text field.
  scriptCatalog();
  // A new store again, since the last round of the loop left its statement in the queue.
  installStore();
  call(&AddFieldFunctionCallback, texts({u"Contacts", u"F"}));
  EXPECT_EQ(queued(), Strings{"ALTER TABLE \"Contacts\" ADD \"F\" varchar"});
}

// Unlike AddField, AddTable compares the word as it stands after the "=": letter case does not
// matter, but blanks around it do, and an empty word is refused instead of meaning Text.
TEST_F(SchemaRequestsTest, AddTableTakesTheTypeWordAsWritten) {
  const TypeWordCase cases[] = {
      {u"Text", "varchar"},
      {u"text", "varchar"},
      {u"GLOBALTEXT", "varchar global"},
      {u"Global Text", "varchar global"},
      {u"Number", "numeric"},
      {u"globalnumber", "numeric global"},
      {u"Global Number", "numeric global"},
      {u"Date", "date"},
      {u"GlobalDate", "date global"},
      {u"Global date", "date global"},
      {u"Time", "time"},
      {u"GlobalTime", "time global"},
      {u"Global Time", "time global"},
      {u"Timestamp", "timestamp"},
      {u"GlobalTimestamp", "timestamp global"},
      {u"Global Timestamp", "timestamp global"},
      {u"Container", "longvarbinary"},
      {u"GlobalContainer", "longvarbinary global"},
      {u"Global Container", "longvarbinary global"},
      // Not trimmed: a blank on either side of the word is not the word.
      {u" Text", nullptr},
      {u"Text ", nullptr},
      {u"Global  Text", nullptr},
      {u"varchar", nullptr},
      {u"", nullptr},
      {u"Nmber", nullptr},
  };
  for (const TypeWordCase& c : cases) {
    SCOPED_TRACE(ryxhost::utf8FromUTF16(c.word));
    scriptCatalog();
    installStore();
    // The word under test is on the second line, behind a good one, so a refusal also shows that
    // the later lines are read. The blanks around F are trimmed from the name, which is why both
    // the message and the SQL have plain F, while the word keeps its own blanks.
    const Outcome outcome = call(&AddTableFunctionCallback,
                                 texts({u"New", u"First=Text\r F =" + std::u16string(c.word)}));
    if (!c.sqlType) {
      EXPECT_EQ(outcome.text(), unknownAddTableType("F"));
      EXPECT_TRUE(queued().empty());
      EXPECT_TRUE(engine().requests().empty()) << "refused before the host is asked";
      continue;
    }
    EXPECT_EQ(outcome.text(), "A table named \"New\" was added.");
    // The good first line must still be there, in its place: the columns are listed in the order
    // of the definitions.
    EXPECT_EQ(queued(), Strings{"CREATE TABLE \"New\" (\"First\" varchar, \"F\" " +
                                std::string(c.sqlType) + ")"});
  }
}

// The lines are gone through for their type words first and for their names afterwards. With
// "Price$=Number\rA=Nothing" it is therefore the type of A that is reported, although the bad name
// stands before it.
TEST_F(SchemaRequestsTest, AddTableDefinitionLines) {
  struct Case {
    const char16_t* definitions;
    std::string answer;
    // Empty for a refused call. The loop then also demands that the host was not asked, because
    // the definitions are judged before the catalog is read.
    Strings queued;
  };
  const Case cases[] = {
      // Blanks before the "=" are harmless, after it they are part of the word.
      {u"Name =Text", "A table named \"New\" was added.",
       {"CREATE TABLE \"New\" (\"Name\" varchar)"}},
      {u"Name = Text", unknownAddTableType("Name"), {}},
      // A final line break leaves an empty last line, with an empty name.
      {u"Name=Text\r", unknownAddTableType(""), {}},
      {u"Name", unknownAddTableType(""), {}},
      // A bad line after good ones stops the whole call, naming the first bad line.
      {u"A=Text\rB=Number\rC=Nothing\rD=Bad", unknownAddTableType("C"), {}},
      {u"A=Text\r\nB=Number\nC=Date", "A table named \"New\" was added.",
       {"CREATE TABLE \"New\" (\"A\" varchar, \"B\" numeric, \"C\" date)"}},
      // Names with double quotes are refused by the name rule, as are $ ; ' { }; the refusal
      // speaks of fields.
      {u"A=Text\rPrice$=Number", invalidFieldName("Price$"), {}},
      {u"It's=Text", invalidFieldName("It's"), {}},
      {u"say \"hi\"=Text", invalidFieldName("say \"hi\""), {}},
      {u"a;b=Text\rc{=Date", invalidFieldName("a;b"), {}},
      {u"{x}=Text", invalidFieldName("{x}"), {}},
      // The host's own columns, in any letter case, after good lines.
      {u"A=Text\rrowid=Text", hostsColumn("rowid"), {}},
      {u"RowID=Number", hostsColumn("RowID"), {}},
      {u"A=Text\r rowmodid =Date", hostsColumn("rowmodid"), {}},
      // Names that only begin like them are fields like any other.
      {u"ROWIDS=Text\rRow ID=Number\rMyRowModId=Date", "A table named \"New\" was added.",
       {"CREATE TABLE \"New\" (\"ROWIDS\" varchar, \"Row ID\" numeric, \"MyRowModId\" date)"}},
      // Every line's type word is looked at before any name: a bad type is what is reported,
      // wherever it stands.
      {u"A=Nothing\rPrice$=Number", unknownAddTableType("A"), {}},
      {u"Price$=Number\rA=Nothing", unknownAddTableType("A"), {}},
      {u"rowid=Text\r=Date\rB=Text\rb=Text\rC=Banana", unknownAddTableType("C"), {}},
      // A field without a name, or a name twice in any letter case: the host would refuse the
      // table at idle time, after the call had answered success.
      {u"A=Text\r=Date",
       "ERROR: AddTable: You must specify the field names and field types for the new table "
       "('FieldDefinitions' parameter).",
       {}},
      {u"A=Text\r  =Date",
       "ERROR: AddTable: You must specify the field names and field types for the new table "
       "('FieldDefinitions' parameter).",
       {}},
      {u"Name=Text\rCity=Text\rname=Date", "ERROR: AddTable: Duplicate Field Name: name", {}},
      // Letters beyond a-z fold as the host folds them: these are one name twice.
      {u"\u00c9t\u00e9=Text\r\u00e9t\u00e9=Text",
       "ERROR: AddTable: Duplicate Field Name: \u00e9t\u00e9", {}},
      {u"Stra\u00dfe=Text\rSTRASSE=Number", "ERROR: AddTable: Duplicate Field Name: STRASSE", {}},
      {u"\u00c9t\u00e9=Text\rEte=Text", "A table named \"New\" was added.",
       {"CREATE TABLE \"New\" (\"\u00c9t\u00e9\" varchar, \"Ete\" varchar)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ryxhost::utf8FromUTF16(c.definitions));
    scriptCatalog();
    // A new store for each definition. AddTable also looks at what is queued, so a statement left
    // by the last case would make the table New count as already existing.
    installStore();
    EXPECT_EQ(call(&AddTableFunctionCallback, texts({u"New", c.definitions})).text(), c.answer);
    EXPECT_EQ(queued(), c.queued);
    if (c.queued.empty()) {
      EXPECT_TRUE(engine().requests().empty());
    }
  }
}

// ---- On the demo solution: before and after idle ----

class SchemaOnDemoTest : public SchemaFunctionsTest {
 protected:
  // The base fixture goes first and the demo engine is put in the host's place after it, so that
  // the functions read and change a real database. A failed open stops here with the database's
  // own message, and the test body does not run.
  void SetUp() override {
    SchemaFunctionsTest::SetUp();
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_NE(engine_, nullptr) << status.message;
    ryxhost::setHostEngine(engine_);
    environment_ = ryxhost::newEnvironment(1);
  }
  // Undoes SetUp in reverse: the environment goes first, then the host lets go of the engine, then
  // the fixture drops it, and the base cleans up last. It also runs after a failed SetUp, when the
  // two members are still empty, which the resets allow.
  void TearDown() override {
    environment_.reset();
    ryxhost::setHostEngine(nullptr);
    engine_.reset();
    SchemaFunctionsTest::TearDown();
  }

  // Gives just the result text. Errors come as text too, so the tests below can compare successes
  // and refusals in the same way.
  std::string answer(fmx::ExternalFunction callback, const std::vector<std::u16string>& parameters) {
    return call(callback, texts(parameters)).text();
  }
  // The host's idle time: the queue runs its oldest pending statement.
  bool idle() { return sqlProcessQueue(*environment_); }

  // Kept by the fixture as well as handed to the host, because some tests go to the database
  // directly to add a file or to read the catalog without the plug-in.
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  // The environment the queue runs its statements in at idle. It is made once per test, after the
  // engine is in place.
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

// Clients is a second occurrence of the base table Contacts, which makes it the one name in the
// list that differs from its base table. With an empty table name the functions use the current
// layout's occurrence, here Contacts, where Born is found.
TEST_F(SchemaOnDemoTest, ReadsTheDemoSolution) {
  EXPECT_EQ(answer(&GetTONamesFunctionCallback, {}), "Contacts\rInvoices\rClients");
  EXPECT_EQ(answer(&GetBaseTableNamesFunctionCallback, {}),
            "Contacts=Contacts\rInvoices=Invoices\rClients=Contacts");
  EXPECT_EQ(answer(&GetBaseTableNamesFunctionCallback, {u"clients"}), "Contacts");
  EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {u"", u"Born"}), "Date");
  // Covers the three shapes of a type: plain, with "Global" in front for a global field, and the
  // result type in brackets behind "Calculation".
  EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {u"Invoices"}),
            "Number=Text\rContactID=Number\rIssued=Date\rDue=Timestamp\rAmount=Number\r"
            "Paid=Number\rScan=Container\rTaxRate=Global Number\rBalance=Calculation (Number)");
  EXPECT_EQ(answer(&GetFieldNamesFunctionCallback, {}),
            "Name\rCity\rBorn\rCredit\rCallAt\rCreated\rPhoto\rSearchText\rLabel");
  EXPECT_EQ(answer(&GetLayoutNamesFunctionCallback, {}), "Contact Details\rInvoice List");
  EXPECT_EQ(answer(&GetLayoutFieldNamesFunctionCallback, {u"invoice list"}),
            "Number\rIssued\rAmount\rBalance\rClients::Name");
  EXPECT_EQ(answer(&LayoutExistsFunctionCallback, {u"INVOICE LIST"}), "1");
  // The ID values are not fixed here, only that they agree: the one for Contacts must not be 0 and
  // must be the same in the list as when asked for alone, with the file named.
  const std::string ids = answer(&GetTOIDsFunctionCallback, {});
  const std::string contactsID = answer(&GetTOIDsFunctionCallback, {u"Sales.Contacts"});
  EXPECT_NE(contactsID, "0");
  EXPECT_EQ(ids.rfind("Contacts=" + contactsID + "\r", 0), 0u) << ids;
}

// One story in steps, where each step builds on the one before: table made, field added, field
// removed, table dropped. Around each idle the catalog is read twice, to show that the answer
// comes at once and the change does not.
TEST_F(SchemaOnDemoTest, ChangesShowAfterIdle) {
  // Each change answers at once; the catalog shows it after the next idle.
  EXPECT_EQ(answer(&AddTableFunctionCallback, {u"Notes", u"Title=Text\rDue=Global Date"}),
            "A table named \"Notes\" was added.");
  EXPECT_EQ(answer(&TOExistsFunctionCallback, {u"Notes"}), "0");
  EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {u"Notes"}),
            "ERROR: GetFieldTypes: A Table named \"Notes\" does not exist.");
  EXPECT_TRUE(idle());
  // idle() is true when a statement was run and false when none was waiting. Two statements for
  // one AddTable would make this second call true.
  EXPECT_FALSE(idle()) << "one statement, one idle";
  EXPECT_EQ(answer(&TOExistsFunctionCallback, {u"Notes"}), "1");
  EXPECT_EQ(answer(&GetTONamesFunctionCallback, {}), "Contacts\rInvoices\rClients\rNotes");
  // A table made this way gets one occurrence with its own name, so both names are the same.
  EXPECT_EQ(answer(&GetBaseTableNamesFunctionCallback, {u"Notes"}), "Notes");
  EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {u"Notes"}), "Title=Text\rDue=Global Date");

  EXPECT_EQ(answer(&AddFieldFunctionCallback, {u"Notes", u"Pages", u"Number"}),
            "A field named \"Pages\" was added to \"Notes\".");
  EXPECT_EQ(answer(&FieldExistsFunctionCallback, {u"Notes", u"Pages"}), "0");
  EXPECT_TRUE(idle());
  EXPECT_EQ(answer(&FieldExistsFunctionCallback, {u"Notes", u"pages"}), "1");
  EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {u"Notes", u"Pages"}), "Number");

  EXPECT_EQ(answer(&RemoveFieldFunctionCallback, {u"Notes", u"Title"}),
            "The field named \"Title\" was removed from \"Notes\".");
  // The removal has been answered as done, yet Title is still listed. Code that reads the catalog
  // right after a change sees the old state until the idle below.
  EXPECT_EQ(answer(&GetFieldNamesFunctionCallback, {u"Notes"}), "Title\rDue\rPages");
  EXPECT_TRUE(idle());
  EXPECT_EQ(answer(&GetFieldNamesFunctionCallback, {u"Notes"}), "Due\rPages");

  EXPECT_EQ(answer(&RemoveTableFunctionCallback, {u"Notes"}),
            "The table with the table occurrence named \"Notes\" was removed.");
  EXPECT_EQ(answer(&TOExistsFunctionCallback, {u"Notes"}), "1");
  EXPECT_TRUE(idle());
  EXPECT_EQ(answer(&TOExistsFunctionCallback, {u"Notes"}), "0");
  // Back to the three occurrences of the start, so the round of changes left nothing behind.
  EXPECT_EQ(answer(&GetTONamesFunctionCallback, {}), "Contacts\rInvoices\rClients");
}

// The file's tables and fields as the host's own SQL gives them, not through the plug-in.
std::string catalogOf(ryxhost::SqliteEngine& engine, const std::string& file) {
  std::string tables, fields;
  // Both lists are put into one text that can be compared as a whole: rows are parted by "|", and
  // below a table and its field by "::". A table or field that is added, dropped or renamed
  // changes the text; a changed field type would not show.
  engine.file(file)->executeSQLText("SELECT \"TableName\" FROM \"FileMaker_Tables\"", {}, ",",
                                    "|", &tables);
  engine.file(file)->executeSQLText(
      "SELECT \"TableName\", \"FieldName\" FROM \"FileMaker_Fields\"", {}, "::", "|", &fields);
  return tables + "\n" + fields;
}

// Each change that could not happen is answered with its error at once, and the files are
// as they were after the host's idle time; the same changes in the right form are made.
TEST_F(SchemaOnDemoTest, ChangesThatCannotHappenAreRefusedAtOnce) {
  hostdb::Status status;
  // A second, empty file beside the demo solution, so that names with a file part have a real
  // target and a change in the wrong file would be noticed.
  std::shared_ptr<hostdb::File> notes = hostdb::File::create({}, "Notes", &status);
  ASSERT_TRUE(notes) << status.message;
  ASSERT_TRUE(engine_->addFile(notes).ok());
  // Taken after the new file was added and before the first call, as the state both files must
  // still be in after the refusals.
  const std::string sales = catalogOf(*engine_, "Sales");
  const std::string others = catalogOf(*engine_, "Notes");
  // The file must be named as it is open: 'Notes.fmp12', quoted so that its dot does not split the
  // name, does not find the open file Notes. Skipping the checks with a last "1" does not skip
  // this one, since the statement could not be run anywhere.
  const struct {
    fmx::ExternalFunction callback;
    std::vector<std::u16string> parameters;
    std::string answer;
  } cases[] = {
      {&AddTableFunctionCallback, {u"Nofile.T", u"A=Text"},
       "ERROR: AddTable: A File named \"Nofile\" is not open."},
      {&AddTableFunctionCallback, {u"'Notes.fmp12'.T", u"A=Text"},
       "ERROR: AddTable: A File named \"Notes.fmp12\" is not open."},
      {&AddFieldFunctionCallback, {u"Nofile.Contacts", u"Q"},
       "ERROR: AddField: A File named \"Nofile\" is not open."},
      {&AddFieldFunctionCallback, {u"Nofile.Contacts", u"Q", u"Text", u"0", u"1"},
       "ERROR: AddField: A File named \"Nofile\" is not open."},
      {&AddTableFunctionCallback, {u"A\rB", u"A=Text"},
       "ERROR: AddTable: Invalid Table Name: A\rB; Table Names cannot contain a line break."},
      {&AddFieldFunctionCallback, {u"Contacts", u"X\rY"},
       "ERROR: AddField: Invalid Field Name: X\rY; Field Names cannot contain a line break."},
      {&AddTableFunctionCallback, {u"T9", u"rowid=Text"}, hostsColumn("rowid")},
      {&AddFieldFunctionCallback, {u"Contacts", u"ROWMODID"}, hostsColumn("ROWMODID", "AddField")},
      {&AddTableFunctionCallback, {u"T8", u"Price$=Text"},
       "ERROR: AddTable: Invalid Field Name: Price$; Field Names cannot contain the following: "
       "\",',$,{,},;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(answer(c.callback, c.parameters), c.answer);
    // Had the refused change been queued all the same, this idle would run it and return true, and
    // the comparison of the catalogs after the loop could fail as well.
    EXPECT_FALSE(idle()) << "nothing waits for the host";
  }
  EXPECT_EQ(catalogOf(*engine_, "Sales"), sales);
  EXPECT_EQ(catalogOf(*engine_, "Notes"), others);

  // A file that is open takes the change, its name in any letter case.
  EXPECT_EQ(answer(&AddTableFunctionCallback, {u"Notes.Memo", u"Text=Text"}),
            "A table named \"Memo\" was added.");
  // The new table must exist in the file before the next idle can alter it. The AddField below
  // skips the checks with its last parameter, so it relies on this order.
  EXPECT_TRUE(idle());
  EXPECT_EQ(answer(&AddFieldFunctionCallback, {u"NOTES.Memo", u"N", u"Number", u"0", u"1"}),
            "A field named \"N\" was added to \"Memo\".");
  EXPECT_TRUE(idle());
  // One table and its two fields, in the order they were made. Sales has to be unchanged at the
  // same time, which proves that the statements ran in the file that was named.
  EXPECT_EQ(catalogOf(*engine_, "Notes"), "Memo\nMemo::Text|Memo::N");
  EXPECT_EQ(catalogOf(*engine_, "Sales"), sales);
}

// Takes names with quotes and "<PM>" through the whole way from creation to removal. Each function
// builds SQL around the name, as an identifier or as a text value, and must find the same name
// again unaltered.
TEST_F(SchemaOnDemoTest, NamesWithQuotesAndPlaceholders) {
  // Tables may hold any of them (AddTable checks no table name). Fields follow the name rule
  // in AddTable and AddField alike, as the record functions could not reach them otherwise: a
  // field with a quote is made by a statement of one's own.
  const auto quotedName = [](const std::u16string& name) {
    // Quotes an identifier for SQL by doubling the double quotes inside it: Say "Hi" becomes "Say
    // ""Hi""". A single quote needs no care within an identifier and stays as it is.
    std::u16string out = u"\"";
    for (const char16_t unit : name)
      out += unit == u'"' ? std::u16string(u"\"\"") : std::u16string(1, unit);
    return out + u"\"";
  };
  for (const std::u16string table : {u"O'Brien's", u"Say \"Hi\"", u"A<PM>B"}) {
    // Nine pairs in all. The table is dropped at the end of each round, since the next field uses
    // the same table name again.
    for (const std::u16string field : {u"it's", u"say \"hi\"", u"a<PM>b"}) {
      const std::string t = ryxhost::utf8FromUTF16(table);
      const std::string f = ryxhost::utf8FromUTF16(field);
      SCOPED_TRACE(t + " / " + f);
      // Plain is there because a table needs at least one definition, and it stays behind when the
      // field under test is removed. ASSERT is used here because the rest of the round makes no
      // sense without the table.
      ASSERT_EQ(answer(&AddTableFunctionCallback, {table, u"Plain=Text"}),
                "A table named \"" + t + "\" was added.");
      ASSERT_TRUE(idle());
      // Of the three fields just a<PM>b passes the name rule. The other two hold a quote, so
      // AddField must refuse them, and the field is then made by a statement given to ExecuteSQL.
      if (field.find_first_of(u"'\"") == std::u16string::npos) {
        ASSERT_EQ(answer(&AddFieldFunctionCallback, {table, field, u"Date"}),
                  "A field named \"" + f + "\" was added to \"" + t + "\".");
      } else {
        ASSERT_EQ(answer(&AddFieldFunctionCallback, {table, field, u"Date"}),
                  invalidFieldName(f, "AddField"));
        // Also clears the ground for the next step: with nothing left by the refusal, the one idle
        // after this branch belongs to the statement queued below.
        EXPECT_FALSE(idle());
        ASSERT_EQ(answer(&ExecuteSQLFunctionCallback,
                         {u"ALTER TABLE " + quotedName(table) + u" ADD " + quotedName(field) +
                          u" date"}),
                  "SQL Queued.");
      }
      // Both branches queue exactly one statement, so one idle is enough to have the field
      // whichever way it was made.
      ASSERT_TRUE(idle());

      EXPECT_EQ(answer(&TOExistsFunctionCallback, {table}), "1");
      const std::string names = answer(&GetTONamesFunctionCallback, {});
      // The new table comes after the three of the demo solution, so it has a carriage return in
      // front. Searching with it makes sure that the name starts a line and is not part of another
      // one.
      EXPECT_NE(names.find("\r" + t), std::string::npos) << names;
      EXPECT_EQ(answer(&GetBaseTableNamesFunctionCallback, {table}), t);
      EXPECT_EQ(answer(&GetFieldNamesFunctionCallback, {table}), "Plain\r" + f);
      EXPECT_EQ(answer(&FieldExistsFunctionCallback, {table, field}), "1");
      EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {table}), "Plain=Text\r" + f + "=Date");
      EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {table, field}), "Date");
      EXPECT_NE(answer(&GetFieldIDsFunctionCallback, {table, field}), "0");

      // The name rule applies to making a field, not to removing one. A field that AddField would
      // refuse can still be read and dropped by name.
      EXPECT_EQ(answer(&RemoveFieldFunctionCallback, {table, field}),
                "The field named \"" + f + "\" was removed from \"" + t + "\".");
      ASSERT_TRUE(idle());
      EXPECT_EQ(answer(&FieldExistsFunctionCallback, {table, field}), "0");
      EXPECT_EQ(answer(&GetFieldTypesFunctionCallback, {table}), "Plain=Text");
      EXPECT_EQ(answer(&RemoveTableFunctionCallback, {table}),
                "The table with the table occurrence named \"" + t + "\" was removed.");
      ASSERT_TRUE(idle());
      EXPECT_EQ(answer(&TOExistsFunctionCallback, {table}), "0");
    }
  }
  // The nine rounds must have cleaned up after themselves. A table whose DROP missed because of
  // its quotes would still be listed here.
  EXPECT_EQ(answer(&GetTONamesFunctionCallback, {}), "Contacts\rInvoices\rClients");
}

}  // namespace
