// The record functions (by record id, by find, on the current record), called as the host calls
// them, against the demo solution: what they answer, the statements they send, and what the
// table holds afterwards.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "functions/FunctionCallbacks.h"
#include "functions/function_machine.h"
#include "sdk/SqliteEngine.h"

namespace {

using ryxhost::EvalAnswer;
using ryxhost::EvalRequest;
using ryxhost::HostValue;
using ryxhost::SQLAnswer;
using ryxhost::SQLRequest;

std::string utf8(const std::u16string& text) { return ryxhost::utf8FromUTF16(text); }

// The demo solution, with every request written down on its way to it; a calculation can be
// made to fail as the host fails it.
class SpyEngine final : public ryxhost::HostEngine {
 public:
  explicit SpyEngine(std::shared_ptr<ryxhost::SqliteEngine> inner) : inner_(std::move(inner)) {}

  SQLAnswer executeSQL(const SQLRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      statements_.push_back(request.statement);
      parameters_.push_back(request.parameters);
    }
    return inner_->executeSQL(request);
  }

  EvalAnswer evaluate(const EvalRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      calculations_.push_back(request.expression);
      if (failing_.count(request.expression)) return EvalAnswer{102, HostValue()};
      if (auto given = answers_.find(request.expression); given != answers_.end())
        return given->second;
    }
    return inner_->evaluate(request);
  }

  void answer(const std::u16string& calculation, const HostValue& value) {
    std::lock_guard lock(mutex_);
    answers_[calculation] = EvalAnswer{0, value};
  }
  void fail(const std::u16string& calculation) {
    std::lock_guard lock(mutex_);
    failing_.insert(calculation);
  }
  std::vector<std::u16string> statements() const {
    std::lock_guard lock(mutex_);
    return statements_;
  }
  std::vector<std::vector<HostValue>> parameters() const {
    std::lock_guard lock(mutex_);
    return parameters_;
  }
  std::vector<std::u16string> calculations() const {
    std::lock_guard lock(mutex_);
    return calculations_;
  }
  void forget() {
    std::lock_guard lock(mutex_);
    statements_.clear();
    parameters_.clear();
    calculations_.clear();
  }
  ryxhost::SqliteEngine& inner() { return *inner_; }

 private:
  std::shared_ptr<ryxhost::SqliteEngine> inner_;
  mutable std::mutex mutex_;
  std::vector<std::u16string> statements_;
  std::vector<std::vector<HostValue>> parameters_;
  std::vector<std::u16string> calculations_;
  std::set<std::u16string> failing_;
  std::map<std::u16string, EvalAnswer> answers_;
};

class RecordFunctionsTest : public FunctionMachine {
 protected:
  void SetUp() override {
    FunctionMachine::SetUp();
    hostdb::Status status;
    auto demo = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(demo) << status.message;
    spy_ = std::make_shared<SpyEngine>(demo);
    ryxhost::setHostEngine(spy_);
  }
  void TearDown() override {
    ryxhost::setHostEngine(nullptr);
    spy_.reset();
    FunctionMachine::TearDown();
  }

  SpyEngine& spy() { return *spy_; }

  // The host's own answer to a query, rows by carriage returns, values by " | ".
  std::string query(const std::u16string& sql) {
    SQLRequest request;
    request.statement = sql;
    request.textResult = true;
    request.columnSeparator = u'|';
    request.rowSeparator = u'\r';
    const SQLAnswer answer = spy_->inner().executeSQL(request);
    if (answer.error != 0) return "error " + std::to_string(answer.error) + ": " + utf8(answer.message);
    return utf8(answer.text ? *answer.text : ryxhost::sqlResultText(answer.rows, u'|', u'\r'));
  }

 private:
  std::shared_ptr<SpyEngine> spy_;
};


const std::u16string kTableCheck = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";

std::size_t countOf(const std::vector<std::u16string>& statements, const std::u16string& text) {
  std::size_t n = 0;
  for (const std::u16string& statement : statements) n += statement == text;
  return n;
}

// The statements a callback composed itself (the SQL layer writes its own in upper case).
std::vector<std::u16string> ownStatements(const std::vector<std::u16string>& statements) {
  std::vector<std::u16string> own;
  for (const std::u16string& statement : statements)
    if (statement.starts_with(u"select ") || statement.starts_with(u"update ")) own.push_back(statement);
  return own;
}

// One call and what it must answer; `tableChecks` (when not negative) how often the table
// occurrence was looked up in the catalog.
struct ParameterCase {
  std::vector<std::u16string> parameters;
  std::string answer;
  int tableChecks = -1;
};

void PrintTo(const ParameterCase& c, std::ostream* out) {
  *out << "(";
  for (const std::u16string& p : c.parameters) *out << " \"" << utf8(p) << "\"";
  *out << " )";
}

struct FunctionTable {
  const char* name;
  fmx::ExternalFunction callback;
  std::vector<ParameterCase> cases;
};

class RecordParameterTest : public RecordFunctionsTest,
                            public ::testing::WithParamInterface<FunctionTable> {};

// Each case runs on a fresh demo solution.
TEST_P(RecordParameterTest, PositionsAndDefaults) {
  const FunctionTable& table = GetParam();
  for (const ParameterCase& c : table.cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    hostdb::Status status;
    auto demo = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(demo);
    auto spy = std::make_shared<SpyEngine>(demo);
    ryxhost::setHostEngine(spy);
    const Outcome outcome = call(table.callback, texts(c.parameters));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.text(), c.answer);
    if (c.tableChecks >= 0)
      EXPECT_EQ(countOf(spy->statements(), kTableCheck), static_cast<std::size_t>(c.tableChecks));
  }
}

const char kNoTable[] = "A Table named \"Nope\" does not exist.";
// What the parser says of a name with a single quote in it.
std::string badName(const char* name) {
  return std::string("Invalid Variable Name: ") + name +
         "; Variable Names cannot contain the following: \",',$,{,},;";
}

INSTANTIATE_TEST_SUITE_P(
    Functions, RecordParameterTest,
    ::testing::Values(
        FunctionTable{
            "AddRecord",
            &AddRecordFunctionCallback,
            {
                {{}, "ERROR: AddRecord: You must specify the field values for the new record ('FieldValues' parameter)."},
                {{u"Contacts", u""}, "ERROR: AddRecord: You must specify the field values for the new record ('FieldValues' parameter)."},
                {{u"Contacts", u"Na'me=1"}, "ERROR: AddRecord: There was an error parsing the FieldValues parameter: " + badName("Na'me")},
                {{u"Sales.", u"Name=Eve"}, "ERROR: AddRecord: You must specify the name of the table occurrence to receive the new record ('TOName' parameter)."},
                {{u"Nope", u"Name=Eve"}, std::string("ERROR: AddRecord: ") + kNoTable, 1},
                {{u"Nope", u"Name=Eve", u"1"}, "ERROR: AddRecord: A Field named \"Name\" does not exist in \"Nope\".", 0},
                {{u"Contacts", u"Nope=1"}, "ERROR: AddRecord: A Field named \"Nope\" does not exist in \"Contacts\".", 1},
                {{u"Contacts", u"Nope=1", u"0", u"1"}, "ERROR: AddRecord: Error Adding Record: Error Executing SQL; FileMaker Error: The field named \"Nope\" does not exist in the table \"Contacts\".", 1},
                {{u"", u"Name=Eve"}, "A record was added to \"Contacts\".", 0},
                {{u"", u"Name=Eve", u""}, "A record was added to \"Contacts\".", 1},
                {{u" Sales . Contacts ", u"Name=Eve"}, "A record was added to \"Contacts\".", 1},
            }},
        FunctionTable{
            "UpdateRecordByID",
            &UpdateRecordByIDFunctionCallback,
            {
                {{}, "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of the record to update ('FMRecID' parameter)."},
                {{u"Contacts", u"0"}, "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of the record to update ('FMRecID' parameter)."},
                {{u"Contacts", u"-3", u"Name=X"}, "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of the record to update ('FMRecID' parameter)."},
                {{u"Contacts", u"4294967298", u"Name=X"}, "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of the record to update ('FMRecID' parameter)."},
                {{u"Contacts", u"2"}, "ERROR: UpdateRecordByID: You must specify the field values to update the record with ('FieldValues' paramter)."},
                {{u"Contacts", u"2", u"Na'me=1"}, "ERROR: UpdateRecordByID: There was an error parsing the FieldValues parameter: " + badName("Na'me")},
                {{u"Nope", u"2", u"Name=X"}, std::string("ERROR: UpdateRecordByID: ") + kNoTable, 1},
                {{u"Nope", u"2", u"Name=X", u"1", u"1"}, "ERROR: UpdateRecordByID: A Field named \"Name\" does not exist in \"Nope\".", 0},
                {{u"Contacts", u"99", u"Name=X"}, "ERROR: UpdateRecordByID: A Record with the ID 99 does not exist."},
                {{u"Contacts", u"99", u"Name=X", u"0", u"1"}, "The record with the FM Record ID 99 was updated in \"Contacts\"."},
                {{u"Contacts", u"2", u"Nope=X"}, "ERROR: UpdateRecordByID: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Contacts", u"2", u"Nope=X", u"0", u"0", u"1"}, "ERROR: UpdateRecordByID: Error Updating Record: Error Executing SQL; FileMaker Error: The field named \"Nope\" does not exist in the table \"Contacts\"."},
                {{u"", u"2", u"Name=X"}, "The record with the FM Record ID 2 was updated in \"Contacts\".", 0},
            }},
        FunctionTable{
            "RemoveRecordByID",
            &RemoveRecordByIDFunctionCallback,
            {
                {{}, "ERROR: RemoveRecordByID: You must specify the FileMaker Internal Record ID of the record to remove ('FMRecID' parameter)."},
                {{u"Sales.", u"2"}, "ERROR: RemoveRecordByID: You must specify the name of the table occurrence to remove the record from ('TOName' parameter)."},
                {{u"Contacts", u"0"}, "ERROR: RemoveRecordByID: You must specify the FileMaker Internal Record ID of the record to remove ('FMRecID' parameter)."},
                {{u"Nope", u"2"}, std::string("ERROR: RemoveRecordByID: ") + kNoTable, 1},
                {{u"Nope", u"2", u"1", u"1", u"1"}, "ERROR: RemoveRecordByID: Error Removing Record: Error Executing SQL; FileMaker Error: The table named \"Nope\" does not exist.", 0},
                {{u"Contacts", u"99"}, "ERROR: RemoveRecordByID: A Record with the ID 99 does not exist."},
                                {{u"Contacts", u"99", u"0", u"1", u"1"}, "The record with the FM Record ID 99 was removed from \"Contacts\"."},
                {{u"", u"2"}, "The record with the FM Record ID 2 was removed from \"Contacts\".", 0},
            }},
        FunctionTable{
            "FindRecords",
            &FindRecordsFunctionCallback,
            {
                {{u"Contacts"}, "ERROR: FindRecords: You must specify the criteria for the find ('FindCriteria' parameter)."},
                {{u"Sales.", u"City=Boston"}, "ERROR: FindRecords: You must specify the name of the table occurrence to search ('TOName' parameter)."},
                {{u"Contacts", u"Ci'ty=Boston"}, "ERROR: FindRecords: There was an error parsing the FindCriteria parameter: " + badName("Ci'ty")},
                {{u"Contacts", u"City=Boston", u"Name", u"Na'me=asc"}, "ERROR: FindRecords: There was an error parsing the SortFields parameter: " + badName("Na'me")},
                {{u"Contacts", u"City=Boston", u"Name"}, "Ann Archer\rdana dale", 1},
                {{u"", u"City=Boston", u"Name"}, "Ann Archer\rdana dale", 0},
                {{u"Contacts", u"City=Boston", u"Name", u""}, "Ann Archer\rdana dale"},
                {{u"Contacts", u"City=Boston", u"Name", u"Name=desc"}, "dana dale\rAnn Archer"},
                {{u"Contacts", u"city=boston", u"Name\rCity", u"Name=desc", u" || ", u"<>"}, "dana dale || Boston<>Ann Archer || Boston"},
                {{u"Contacts", u"City=Nowhere"}, ""},
                {{u"Contacts", u"Nope=1"}, "ERROR: FindRecords: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Nope", u"City=Boston"}, std::string("ERROR: FindRecords: ") + kNoTable, 1},
                {{u"Nope", u"City=Boston", u"", u"", u"", u"", u"1"}, "ERROR: FindRecords: A Field named \"City\" does not exist in \"Nope\".", 0},
                {{u"Contacts", u"Nope=1", u"", u"", u"", u"", u"0", u"1"}, "ERROR: FindRecords: Error Finding Records: Error Executing SQL; FileMaker Error: The field named \"Nope\" does not exist."},
                {{u"Contacts", u"City=boston", u"Name", u"", u"", u"", u"0", u"0", u"1"}, ""},
                {{u"Contacts", u"City=Boston", u"Name", u"", u"", u"", u"0", u"0", u"1"}, "Ann Archer\rdana dale"},
                {{u"Contacts", u"City=Boston", u"Name", u"", u"", u"", u"0", u"0", u"0", u"1"}, ""},
            }},
        FunctionTable{
            "GetFieldValueByFind",
            &GetFieldValueByFindFunctionCallback,
            {
                {{u"Sales."}, "ERROR: GetFieldValueByFind: You must specify the name of the table occurrence that contains the field to get ('TOName' parameter)."},
                {{u"Contacts", u" "}, "ERROR: GetFieldValueByFind: You must specify the name of the field to get ('FieldName' parameter)."},
                {{u"Contacts", u"Name"}, "ERROR: GetFieldValueByFind: You must specify the criteria for the find ('FindCriteria' parameter)."},
                {{u"Contacts", u"Name", u"Ci'ty=Boston"}, "ERROR: GetFieldValueByFind: There was an error parsing the FindCriteria parameter: " + badName("Ci'ty")},
                {{u"Contacts", u"Name", u"City=Boston"}, "Ann Archer\rdana dale"},
                {{u"", u"Name", u"City=Boston"}, "Ann Archer\rdana dale", 0},
                {{u"Contacts", u"Nope", u"City=Boston"}, "ERROR: GetFieldValueByFind: Could not get field type: A Field named \"Nope\" does not exist in the Table named \"Contacts\"."},
                {{u"Contacts", u"Nope", u"City=Boston", u"0", u"1"}, "ERROR: GetFieldValueByFind: Error Finding Records: Error Executing SQL; FileMaker Error: The field named \"Nope\" does not exist."},
                {{u"Nope", u"Name", u"City=Boston"}, "ERROR: GetFieldValueByFind: Could not get field type: " + std::string(kNoTable)},
                {{u"Contacts", u"Name", u"City=boston", u"0", u"0", u"1"}, ""},
            }},
        FunctionTable{
            "SetFieldValueByFind",
            &SetFieldValueByFindFunctionCallback,
            {
                {{u"Sales.", u"Name", u"X"}, "ERROR: SetFieldValueByFind: You must specify the name of the table occurrence that contains the field to set ('TOName' parameter)."},
                {{u"Contacts", u"", u"X"}, "ERROR: SetFieldValueByFind: You must specify the name of the field to set ('FieldName' parameter)."},
                {{u"Contacts", u"Name", u"X"}, "ERROR: SetFieldValueByFind: You must specify the criteria for the find ('FindCriteria' parameter)."},
                {{u"Contacts", u"Name", u"X", u"Ci'ty=Boston"}, "ERROR: SetFieldValueByFind: There was an error parsing the FindCriteria parameter: " + badName("Ci'ty")},
                {{u"Contacts", u"Name", u"X", u"City=Boston"}, "Field updated.", 1},
                {{u"", u"Name", u"X", u"City=Boston"}, "Field updated.", 0},
                {{u"Contacts", u"Name", u"X", u"City=Nowhere"}, "ERROR: SetFieldValueByFind: No Records Found to Update"},
                {{u"Contacts", u"Nope", u"X", u"City=Boston"}, "ERROR: SetFieldValueByFind: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Contacts", u"Name", u"X", u"City=boston", u"0", u"0", u"1"}, "ERROR: SetFieldValueByFind: No Records Found to Update"},
            }},
        FunctionTable{
            "UpdateRecordByFind",
            &UpdateRecordByFindFunctionCallback,
            {
                {{u"Sales.", u"City=Boston", u"Name=X"}, "ERROR: UpdateRecordByFind: You must specify the name of the table occurrence that contains the record to update ('TOName' parameter)."},
                {{u"Contacts", u"", u"Name=X"}, "ERROR: UpdateRecordByFind: You must specify the criteria for the find ('FindCriteria' parameter)."},
                {{u"Contacts", u"City=Boston\rCity=Dublin", u"Name=X"}, std::string("ERROR: UpdateRecordByFind: There was an error parsing the FindCriteria parameter: ") + "Duplicate Variable Name: City"},
                {{u"Contacts", u"City=Boston"}, "ERROR: UpdateRecordByFind: You must specify the field values to update the record with ('FieldValues' parameter)."},
                {{u"Contacts", u"City=Boston", u"Na'me=X"}, "ERROR: UpdateRecordByFind: There was an error parsing the FieldValues parameter: " + badName("Na'me")},
                {{u"Contacts", u"City=Boston", u"Name=X"}, "A record was updated in \"Contacts\".", 1},
                {{u"Contacts", u"City=Boston", u"Name=X", u"1"}, "One or more records were updated in \"Contacts\".", 1},
                {{u"", u"City=Boston", u"Name=X"}, "A record was updated in \"Contacts\".", 0},
                {{u"", u"City=Boston", u"Name=X", u"0", u""}, "A record was updated in \"Contacts\".", 1},
                {{u"Nope", u"City=Boston", u"Name=X"}, std::string("ERROR: UpdateRecordByFind: ") + kNoTable},
                {{u"Contacts", u"City=Boston", u"Nope=X"}, "ERROR: UpdateRecordByFind: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Contacts", u"City=Boston", u"Nope=X", u"0", u"0", u"1"}, "ERROR: UpdateRecordByFind: Error Updating Record: Error Executing SQL; FileMaker Error: The field named \"Nope\" does not exist in the table \"Contacts\"."},
                {{u"Contacts", u"City=boston", u"Name=X", u"0", u"0", u"0", u"1"}, "ERROR: UpdateRecordByFind: No Records Found to Update"},
            }},
        FunctionTable{
            "RemoveRecordByFind",
            &RemoveRecordByFindFunctionCallback,
            {
                {{u"Contacts"}, "ERROR: RemoveRecordByFind: You must specify the criteria for the find ('FindCriteria' parameter)."},
                {{u"Sales.", u"City=Boston"}, "ERROR: RemoveRecordByFind: You must specify the name of the table occurrence to remove the record from ('TOName' parameter)."},
                {{u"Contacts", u"Ci'ty=Boston"}, "ERROR: RemoveRecordByFind: There was an error parsing the FindCriteria parameter: " + badName("Ci'ty")},
                {{u"Contacts", u"City=Boston"}, "A record was removed from \"Contacts\".", 1},
                {{u"Contacts", u"City=Boston", u"1"}, "One or more records were removed from \"Contacts\".", 1},
                {{u"", u"City=Boston"}, "A record was removed from \"Contacts\".", 0},
                {{u"Nope", u"City=Boston"}, std::string("ERROR: RemoveRecordByFind: ") + kNoTable},
                {{u"Contacts", u"Nope=1"}, "ERROR: RemoveRecordByFind: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Contacts", u"Nope=1", u"0", u"0", u"1"}, "ERROR: RemoveRecordByFind: Error Finding Records: Error Executing SQL; FileMaker Error: The field named \"Nope\" does not exist."},
                {{u"Contacts", u"City=boston", u"0", u"0", u"0", u"0", u"1"}, "ERROR: RemoveRecordByFind: No Records Found to Remove"},
            }}),
    [](const ::testing::TestParamInfo<FunctionTable>& info) { return std::string(info.param.name); });


// ---- The current record ----

struct CurrentRecordCase {
  std::u16string toName;               // parameter 0
  const char16_t* recordID;            // parameter 2 (GetFieldValueByID); null: absent
  bool recordIDEvaluates;              // whether "Get(RecordID)" succeeds
  std::string answer;                  // the value read, or the message
  bool asksRecordID;                   // whether "Get(RecordID)" was evaluated
  bool checksRecord;                   // whether the record check ran
  bool checksTable;                    // whether the table occurrence was looked up
};

void PrintTo(const CurrentRecordCase& c, std::ostream* out) {
  *out << "TOName \"" << utf8(c.toName) << "\", FMRecID "
       << (c.recordID ? "\"" + utf8(c.recordID) + "\"" : std::string("absent"))
       << (c.recordIDEvaluates ? ", Get(RecordID) 1" : ", Get(RecordID) fails");
}

const char kNoRecordID[] =
    "ERROR: GetFieldValueByID: You must specify the FileMaker Internal Record ID of the record "
    "that contains the field to get ('FMRecID' parameter).";

// The window shows record 1 (Ann Archer) on a layout of the occurrence "Contacts"; "Clients" is
// another occurrence of the same table.
TEST_F(RecordFunctionsTest, CurrentRecordResolution) {
  const CurrentRecordCase cases[] = {
      {u"", nullptr, true, "Ann Archer", true, false, false},
      {u"", nullptr, false, kNoRecordID, true, false, false},
      {u"", u"0", true, "Ann Archer", true, false, false},
      {u"", u"-2", false, kNoRecordID, true, false, false},
      {u"", u"3", true, "Cleo O'Brien", false, true, false},
      {u"", u"3", false, "Cleo O'Brien", false, true, false},
      {u"cONTACTS", nullptr, true, "Ann Archer", true, false, true},
      {u"cONTACTS", nullptr, false, kNoRecordID, true, false, false},
      {u"Sales.contacts", u"0", true, "Ann Archer", true, false, true},
      {u"cONTACTS", u"3", true, "Cleo O'Brien", false, true, true},
      {u"Clients", nullptr, true, kNoRecordID, false, false, false},
      {u"Clients", u"0", true, kNoRecordID, false, false, false},
      {u"Clients", u"3", true, "Cleo O'Brien", false, true, true},
      {u"Clients", u"3", false, "Cleo O'Brien", false, true, true},
  };
  for (const CurrentRecordCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    hostdb::Status status;
    auto spy = std::make_shared<SpyEngine>(ryxhost::openDemoSolution({}, &status));
    if (!c.recordIDEvaluates) spy->fail(u"Get(RecordID)");
    ryxhost::setHostEngine(spy);
    std::vector<std::u16string> parameters = {c.toName, u"Name"};
    if (c.recordID) parameters.push_back(c.recordID);
    EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts(parameters)).text(), c.answer);
    const auto calculations = spy->calculations();
    EXPECT_EQ(calculations.front(), u"Get(LayoutTableName)") << "asked first, whatever TOName is";
    EXPECT_EQ(countOf(calculations, u"Get(RecordID)"), c.asksRecordID ? 1u : 0u);
    const std::u16string toName = c.toName.empty() ? u"Contacts" : c.toName.substr(c.toName.find('.') + 1);
    const std::u16string check = u"select rowid from \"" + toName + u"\" where rowid=3";
    EXPECT_EQ(countOf(spy->statements(), check), c.checksRecord ? 1u : 0u);
    EXPECT_EQ(countOf(spy->statements(), kTableCheck) > 0, c.checksTable);
  }
}

TEST_F(RecordFunctionsTest, CurrentRecordMessagesAndGivenFlags) {
  // No layout table occurrence: the TOName message, before anything else is read.
  spy().fail(u"Get(LayoutTableName)");
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"", u"Name", u"1"})).text(),
            "ERROR: GetFieldValueByID: You must specify the name of the table occurrence that "
            "contains the field to get ('TOName' parameter).");
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts({u"", u"Name", u"X", u"1"})).text(),
            "ERROR: SetFieldValueByID: You must specify the name of the table occurrence that "
            "contains the field to set ('TOName' parameter).");
  // Given a TOName, no layout is needed.
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"Contacts", u"Name", u"2"})).text(),
            "Bob Baker");
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"Contacts", u" "})).text(),
            "ERROR: GetFieldValueByID: You must specify the name of the field to get "
            "('FieldName' parameter).");
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts({u"Contacts", u"", u"X"})).text(),
            "ERROR: SetFieldValueByID: You must specify the name of the field to set "
            "('FieldName' parameter).");
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts({u"Clients", u"Name", u"X"})).text(),
            "ERROR: SetFieldValueByID: You must specify the FileMaker Internal Record ID of the "
            "record that contains the field to update ('FMRecID' parameter).");
}

TEST_F(RecordFunctionsTest, GetFieldValueByIDChecksAndFlags) {
  struct Case {
    std::vector<std::u16string> parameters;
    std::string answer;
  };
  const Case cases[] = {
      {{u"Nope", u"Name", u"1"}, "ERROR: GetFieldValueByID: A table named \"Nope\" does not exist."},
      {{u"Contacts", u"Nope", u"1"},
       "ERROR: GetFieldValueByID: A field named \"Nope\" does not exist in the table named "
       "\"Contacts\"."},
      {{u"Contacts", u"Name", u"99"}, "ERROR: GetFieldValueByID: A record with the ID 99 does not exist."},
      // Each skip flag at its position lets the call through to the next step.
      {{u"Nope", u"Name", u"1", u"1"},
       "ERROR: GetFieldValueByID: A field named \"Name\" does not exist in the table named \"Nope\"."},
      {{u"Contacts", u"Nope", u"1", u"0", u"1"},
       "ERROR: GetFieldValueByID: Error Finding Records: Error Executing SQL; FileMaker Error: The "
       "field named \"Nope\" does not exist."},
      {{u"Contacts", u"Name", u"99", u"0", u"0", u"1"}, ""},
      {{u"", u"Name", u"", u"", u"", u"0"}, "Ann Archer"},
      // A given SkipFMRecIDCheck of false turns the check on for the current record too.
      {{u"", u"Name", u"", u"", u"", u""}, "Ann Archer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.parameters[0] + u"/" + c.parameters[1]));
    spy().forget();
    EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts(c.parameters)).text(), c.answer);
  }
  EXPECT_EQ(countOf(spy().statements(), u"select rowid from \"Contacts\" where rowid=1"), 1u);
}

TEST_F(RecordFunctionsTest, ALargeCurrentRecordIDKeepsEveryDigit) {
  // The record id must not pass through a six-digit text form ("1.23457e+06" reads as 1).
  spy().answer(u"Get(RecordID)", HostValue::fromNumber(1234567));
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"", u"Name", u"", u"", u"", u"0"}))
                .text(),
            "ERROR: GetFieldValueByID: A record with the ID 1234567 does not exist.");
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts({u"", u"Name", u"X", u"", u"", u"", u"0"}))
                .text(),
            "ERROR: SetFieldValueByID: A Record with the ID 1234567 does not exist.");
  EXPECT_EQ(query(u"SELECT \"Name\" FROM \"Contacts\" WHERE rowid = 1"), "Ann Archer");
}
}  // namespace
