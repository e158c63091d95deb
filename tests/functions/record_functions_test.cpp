// The record functions (by record id, by find, on the current record), called as the host calls
// them, against the demo solution: what they answer, the statements they send, and what the
// table holds afterwards.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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
      const std::u16string statement(request.statement);
      statements_.push_back(statement);
      parameters_.push_back(request.parameters);
      const std::size_t nth = ++seen_[statement];
      if (auto given = scripted_.find({statement, nth}); given != scripted_.end())
        return given->second;
    }
    return inner_->executeSQL(request);
  }

  // The `nth` request (counted from 1) of exactly `statement` gets `answer` in place of the
  // solution's; a failure is the host refusing the statement.
  void script(const std::u16string& statement, std::size_t nth, SQLAnswer answer) {
    std::lock_guard lock(mutex_);
    scripted_[{statement, nth}] = std::move(answer);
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
    seen_.clear();
    scripted_.clear();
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
  std::map<std::u16string, std::size_t> seen_;
  std::map<std::pair<std::u16string, std::size_t>, SQLAnswer> scripted_;
};

// The solution's own answer to a query, not through the plug-in: rows by carriage returns,
// values by "|".
std::string hostQuery(ryxhost::SqliteEngine& solution, const std::u16string& sql) {
  SQLRequest request;
  request.statement = sql;
  request.textResult = true;
  request.columnSeparator = u'|';
  request.rowSeparator = u'\r';
  const SQLAnswer answer = solution.executeSQL(request);
  if (answer.error != 0)
    return "error " + std::to_string(answer.error) + ": " + utf8(answer.message);
  return utf8(answer.text ? *answer.text : ryxhost::sqlResultText(answer.rows, u'|', u'\r'));
}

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

  std::string query(const std::u16string& sql) { return hostQuery(spy_->inner(), sql); }

 private:
  std::shared_ptr<SpyEngine> spy_;
};

const std::u16string kTableCheck = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";
// The Name of every record of Contacts in the demo solution, in record id order.
const char kDemoNames[] = "Ann Archer\rBob Baker\rCleo O'Brien\rdana dale";

std::size_t countOf(const std::vector<std::u16string>& statements, const std::u16string& text) {
  std::size_t n = 0;
  for (const std::u16string& statement : statements) n += statement == text;
  return n;
}

// The statements a callback composed itself (the SQL layer writes its own in upper case).
std::vector<std::u16string> ownStatements(const std::vector<std::u16string>& statements) {
  std::vector<std::u16string> own;
  for (const std::u16string& statement : statements)
    if (statement.starts_with(u"select ") || statement.starts_with(u"update "))
      own.push_back(statement);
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
    if (c.tableChecks >= 0) {
      EXPECT_EQ(countOf(spy->statements(), kTableCheck), static_cast<std::size_t>(c.tableChecks));
    }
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
                {{},
                 "ERROR: AddRecord: You must specify the field values for the new record "
                 "('FieldValues' parameter)."},
                {{u"Contacts", u""},
                 "ERROR: AddRecord: You must specify the field values for the new record "
                 "('FieldValues' parameter)."},
                {{u"Contacts", u"Na'me=1"},
                 "ERROR: AddRecord: There was an error parsing the FieldValues parameter: " +
                     badName("Na'me")},
                {{u"Sales.", u"Name=Eve"},
                 "ERROR: AddRecord: You must specify the name of the table occurrence to receive "
                 "the new record ('TOName' parameter)."},
                {{u"Nope", u"Name=Eve"}, std::string("ERROR: AddRecord: ") + kNoTable, 1},
                {{u"Nope", u"Name=Eve", u"1"},
                 "ERROR: AddRecord: A Field named \"Name\" does not exist in \"Nope\".",
                 0},
                {{u"Contacts", u"Nope=1"},
                 "ERROR: AddRecord: A Field named \"Nope\" does not exist in \"Contacts\".",
                 1},
                {{u"Contacts", u"Nope=1", u"0", u"1"},
                 "ERROR: AddRecord: Error Adding Record: Error Executing SQL; FileMaker Error: The "
                 "field named \"Nope\" does not exist in the table \"Contacts\".",
                 1},
                {{u"", u"Name=Eve"}, "A record was added to \"Contacts\".", 0},
                {{u"", u"Name=Eve", u""}, "A record was added to \"Contacts\".", 1},
                {{u" Sales . Contacts ", u"Name=Eve"}, "A record was added to \"Contacts\".", 1},
            }},
        FunctionTable{
            "UpdateRecordByID",
            &UpdateRecordByIDFunctionCallback,
            {
                {{},
                 "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of "
                 "the record to update ('FMRecID' parameter)."},
                {{u"Contacts", u"0"},
                 "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of "
                 "the record to update ('FMRecID' parameter)."},
                {{u"Contacts", u"-3", u"Name=X"},
                 "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of "
                 "the record to update ('FMRecID' parameter)."},
                // An id out of range, or not a whole number, is refused as given.
                {{u"Contacts", u"4294967298", u"Name=X"},
                 "ERROR: UpdateRecordByID: Invalid Record ID: \"4294967298\"."},
                {{u"Contacts", u"2.9", u"Name=X"},
                 "ERROR: UpdateRecordByID: Invalid Record ID: \"2.9\"."},
                {{u"Contacts", u"2"},
                 "ERROR: UpdateRecordByID: You must specify the field values to update the record "
                 "with ('FieldValues' paramter)."},
                {{u"Contacts", u"2", u"Na'me=1"},
                 "ERROR: UpdateRecordByID: There was an error parsing the FieldValues parameter: " +
                     badName("Na'me")},
                {{u"Nope", u"2", u"Name=X"},
                 std::string("ERROR: UpdateRecordByID: ") + kNoTable,
                 1},
                {{u"Nope", u"2", u"Name=X", u"1", u"1"},
                 "ERROR: UpdateRecordByID: A Field named \"Name\" does not exist in \"Nope\".",
                 0},
                {{u"Contacts", u"99", u"Name=X"},
                 "ERROR: UpdateRecordByID: A Record with the ID 99 does not exist."},
                {{u"Contacts", u"99", u"Name=X", u"0", u"1"},
                 "The record with the FM Record ID 99 was updated in \"Contacts\"."},
                {{u"Contacts", u"2", u"Nope=X"},
                 "ERROR: UpdateRecordByID: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Contacts", u"2", u"Nope=X", u"0", u"0", u"1"},
                 "ERROR: UpdateRecordByID: Error Updating Record: Error Executing SQL; FileMaker "
                 "Error: The field named \"Nope\" does not exist in the table \"Contacts\"."},
                {{u"", u"2", u"Name=X"},
                 "The record with the FM Record ID 2 was updated in \"Contacts\".",
                 0},
            }},
        FunctionTable{"RemoveRecordByID",
                      &RemoveRecordByIDFunctionCallback,
                      {
                          {{},
                           "ERROR: RemoveRecordByID: You must specify the FileMaker Internal "
                           "Record ID of the record to remove ('FMRecID' parameter)."},
                          {{u"Sales.", u"2"},
                           "ERROR: RemoveRecordByID: You must specify the name of the table "
                           "occurrence to remove the record from ('TOName' parameter)."},
                          {{u"Contacts", u"0"},
                           "ERROR: RemoveRecordByID: You must specify the FileMaker Internal "
                           "Record ID of the record to remove ('FMRecID' parameter)."},
                          {{u"Nope", u"2"}, std::string("ERROR: RemoveRecordByID: ") + kNoTable, 1},
                          {{u"Nope", u"2", u"1", u"1", u"1"},
                           "ERROR: RemoveRecordByID: Error Removing Record: Error Executing SQL; "
                           "FileMaker Error: The table named \"Nope\" does not exist.",
                           0},
                          {{u"Contacts", u"99"},
                           "ERROR: RemoveRecordByID: A Record with the ID 99 does not exist."},
                          {{u"Contacts", u"99", u"0", u"1", u"1"},
                           "The record with the FM Record ID 99 was removed from \"Contacts\"."},
                          {{u"", u"2"},
                           "The record with the FM Record ID 2 was removed from \"Contacts\".",
                           0},
                      }},
        FunctionTable{
            "FindRecords",
            &FindRecordsFunctionCallback,
            {
                {{u"Contacts"},
                 "ERROR: FindRecords: You must specify the criteria for the find ('FindCriteria' "
                 "parameter)."},
                {{u"Sales.", u"City=Boston"},
                 "ERROR: FindRecords: You must specify the name of the table occurrence to search "
                 "('TOName' parameter)."},
                {{u"Contacts", u"Ci'ty=Boston"},
                 "ERROR: FindRecords: There was an error parsing the FindCriteria parameter: " +
                     badName("Ci'ty")},
                {{u"Contacts", u"City=Boston", u"Name", u"Na'me=asc"},
                 "ERROR: FindRecords: There was an error parsing the SortFields parameter: " +
                     badName("Na'me")},
                {{u"Contacts", u"City=Boston", u"Name"}, "Ann Archer\rdana dale", 1},
                {{u"", u"City=Boston", u"Name"}, "Ann Archer\rdana dale", 0},
                {{u"Contacts", u"City=Boston", u"Name", u""}, "Ann Archer\rdana dale"},
                {{u"Contacts", u"City=Boston", u"Name", u"Name=desc"}, "dana dale\rAnn Archer"},
                {{u"Contacts", u"city=boston", u"Name\rCity", u"Name=desc", u" || ", u"<>"},
                 "dana dale || Boston<>Ann Archer || Boston"},
                {{u"Contacts", u"City=Nowhere"}, ""},
                {{u"Contacts", u"Nope=1"},
                 "ERROR: FindRecords: A Field named \"Nope\" does not exist in \"Contacts\"."},
                {{u"Nope", u"City=Boston"}, std::string("ERROR: FindRecords: ") + kNoTable, 1},
                {{u"Nope", u"City=Boston", u"", u"", u"", u"", u"1"},
                 "ERROR: FindRecords: A Field named \"City\" does not exist in \"Nope\".",
                 0},
                {{u"Contacts", u"Nope=1", u"", u"", u"", u"", u"0", u"1"},
                 "ERROR: FindRecords: Error Finding Records: Error Executing SQL; FileMaker Error: "
                 "The field named \"Nope\" does not exist."},
                {{u"Contacts", u"City=boston", u"Name", u"", u"", u"", u"0", u"0", u"1"}, ""},
                {{u"Contacts", u"City=Boston", u"Name", u"", u"", u"", u"0", u"0", u"1"},
                 "Ann Archer\rdana dale"},
                {{u"Contacts", u"City=Boston", u"Name", u"", u"", u"", u"0", u"0", u"0", u"1"}, ""},
            }},
        FunctionTable{
            "GetFieldValueByFind",
            &GetFieldValueByFindFunctionCallback,
            {
                {{u"Sales."},
                 "ERROR: GetFieldValueByFind: You must specify the name of the table occurrence "
                 "that contains the field to get ('TOName' parameter)."},
                {{u"Contacts", u" "},
                 "ERROR: GetFieldValueByFind: You must specify the name of the field to get "
                 "('FieldName' parameter)."},
                {{u"Contacts", u"Name"},
                 "ERROR: GetFieldValueByFind: You must specify the criteria for the find "
                 "('FindCriteria' parameter)."},
                {{u"Contacts", u"Name", u"Ci'ty=Boston"},
                 "ERROR: GetFieldValueByFind: There was an error parsing the FindCriteria "
                 "parameter: " +
                     badName("Ci'ty")},
                {{u"Contacts", u"Name", u"City=Boston"}, "Ann Archer\rdana dale"},
                {{u"", u"Name", u"City=Boston"}, "Ann Archer\rdana dale", 0},
                {{u"Contacts", u"Nope", u"City=Boston"},
                 "ERROR: GetFieldValueByFind: Could not get field type: A Field named \"Nope\" "
                 "does not exist in the Table named \"Contacts\"."},
                {{u"Contacts", u"Nope", u"City=Boston", u"0", u"1"},
                 "ERROR: GetFieldValueByFind: Error Finding Records: Error Executing SQL; "
                 "FileMaker Error: The field named \"Nope\" does not exist."},
                {{u"Nope", u"Name", u"City=Boston"},
                 "ERROR: GetFieldValueByFind: Could not get field type: " + std::string(kNoTable)},
                {{u"Contacts", u"Name", u"City=boston", u"0", u"0", u"1"}, ""},
            }},
        FunctionTable{"SetFieldValueByFind",
                      &SetFieldValueByFindFunctionCallback,
                      {
                          {{u"Sales.", u"Name", u"X"},
                           "ERROR: SetFieldValueByFind: You must specify the name of the table "
                           "occurrence that contains the field to set ('TOName' parameter)."},
                          {{u"Contacts", u"", u"X"},
                           "ERROR: SetFieldValueByFind: You must specify the name of the field to "
                           "set ('FieldName' parameter)."},
                          {{u"Contacts", u"Name", u"X"},
                           "ERROR: SetFieldValueByFind: You must specify the criteria for the find "
                           "('FindCriteria' parameter)."},
                          {{u"Contacts", u"Name", u"X", u"Ci'ty=Boston"},
                           "ERROR: SetFieldValueByFind: There was an error parsing the "
                           "FindCriteria parameter: " +
                               badName("Ci'ty")},
                          {{u"Contacts", u"Name", u"X", u"City=Boston"}, "Field updated.", 1},
                          {{u"", u"Name", u"X", u"City=Boston"}, "Field updated.", 0},
                          {{u"Contacts", u"Name", u"X", u"City=Nowhere"},
                           "ERROR: SetFieldValueByFind: No Records Found to Update"},
                          {{u"Contacts", u"Nope", u"X", u"City=Boston"},
                           "ERROR: SetFieldValueByFind: A Field named \"Nope\" does not exist in "
                           "\"Contacts\"."},
                          {{u"Contacts", u"Name", u"X", u"City=boston", u"0", u"0", u"1"},
                           "ERROR: SetFieldValueByFind: No Records Found to Update"},
                      }},
        FunctionTable{
            "UpdateRecordByFind",
            &UpdateRecordByFindFunctionCallback,
            {
                {{u"Sales.", u"City=Boston", u"Name=X"},
                 "ERROR: UpdateRecordByFind: You must specify the name of the table occurrence "
                 "that contains the record to update ('TOName' parameter)."},
                {{u"Contacts", u"", u"Name=X"},
                 "ERROR: UpdateRecordByFind: You must specify the criteria for the find "
                 "('FindCriteria' parameter)."},
                {{u"Contacts", u"City=Boston\rCity=Dublin", u"Name=X"},
                 std::string("ERROR: UpdateRecordByFind: There was an error parsing the "
                             "FindCriteria parameter: ") +
                     "Duplicate Variable Name: City"},
                {{u"Contacts", u"City=Boston"},
                 "ERROR: UpdateRecordByFind: You must specify the field values to update the "
                 "record with ('FieldValues' parameter)."},
                {{u"Contacts", u"City=Boston", u"Na'me=X"},
                 "ERROR: UpdateRecordByFind: There was an error parsing the FieldValues "
                 "parameter: " +
                     badName("Na'me")},
                {{u"Contacts", u"City=Boston", u"Name=X"},
                 "A record was updated in \"Contacts\".",
                 1},
                {{u"Contacts", u"City=Boston", u"Name=X", u"1"},
                 "One or more records were updated in \"Contacts\".",
                 1},
                {{u"", u"City=Boston", u"Name=X"}, "A record was updated in \"Contacts\".", 0},
                {{u"", u"City=Boston", u"Name=X", u"0", u""},
                 "A record was updated in \"Contacts\".",
                 1},
                {{u"Nope", u"City=Boston", u"Name=X"},
                 std::string("ERROR: UpdateRecordByFind: ") + kNoTable},
                {{u"Contacts", u"City=Boston", u"Nope=X"},
                 "ERROR: UpdateRecordByFind: A Field named \"Nope\" does not exist in "
                 "\"Contacts\"."},
                {{u"Contacts", u"City=Boston", u"Nope=X", u"0", u"0", u"1"},
                 "ERROR: UpdateRecordByFind: Error Updating Record: Error Executing SQL; FileMaker "
                 "Error: The field named \"Nope\" does not exist in the table \"Contacts\"."},
                {{u"Contacts", u"City=boston", u"Name=X", u"0", u"0", u"0", u"1"},
                 "ERROR: UpdateRecordByFind: No Records Found to Update"},
            }},
        FunctionTable{
            "RemoveRecordByFind",
            &RemoveRecordByFindFunctionCallback,
            {
                {{u"Contacts"},
                 "ERROR: RemoveRecordByFind: You must specify the criteria for the find "
                 "('FindCriteria' parameter)."},
                {{u"Sales.", u"City=Boston"},
                 "ERROR: RemoveRecordByFind: You must specify the name of the table occurrence to "
                 "remove the record from ('TOName' parameter)."},
                {{u"Contacts", u"Ci'ty=Boston"},
                 "ERROR: RemoveRecordByFind: There was an error parsing the FindCriteria "
                 "parameter: " +
                     badName("Ci'ty")},
                {{u"Contacts", u"City=Boston"}, "A record was removed from \"Contacts\".", 1},
                {{u"Contacts", u"City=Boston", u"1"},
                 "One or more records were removed from \"Contacts\".",
                 1},
                {{u"", u"City=Boston"}, "A record was removed from \"Contacts\".", 0},
                {{u"Nope", u"City=Boston"}, std::string("ERROR: RemoveRecordByFind: ") + kNoTable},
                {{u"Contacts", u"Nope=1"},
                 "ERROR: RemoveRecordByFind: A Field named \"Nope\" does not exist in "
                 "\"Contacts\"."},
                {{u"Contacts", u"Nope=1", u"0", u"0", u"1"},
                 "ERROR: RemoveRecordByFind: Error Finding Records: Error Executing SQL; FileMaker "
                 "Error: The field named \"Nope\" does not exist."},
                {{u"Contacts", u"City=boston", u"0", u"0", u"0", u"0", u"1"},
                 "ERROR: RemoveRecordByFind: No Records Found to Remove"},
            }}),
    [](const ::testing::TestParamInfo<FunctionTable>& info) {
      return std::string(info.param.name);
    });

// ---- Skip flags one at a time ----

// One skip flag given on its own, each call on a fresh demo solution: without the flag the
// check runs and refuses a misspelt name (or the removal is confirmed); with it the call goes
// on to the next step, the host included.
TEST_F(RecordFunctionsTest, EachSkipFlagOnItsOwn) {
  const std::u16string kConfirmFirst = u"SELECT rowid FROM \"Contacts\" WHERE rowid=1";
  const std::u16string kCheckSecond = u"SELECT rowid FROM \"Contacts\" WHERE rowid=2";
  const struct {
    const char* flag;
    fmx::ExternalFunction callback;
    std::vector<std::u16string> parameters;  // without the flag
    std::size_t position;                    // the flag's; the positions before it stay empty
    std::string without;
    std::string with;
    std::u16string statement;  // a statement sent once less with the flag; empty: none
    std::string left;          // the names in Contacts after the call with the flag
  } cases[] = {
      {"RemoveRecordByID SkipConfirmRemoval", &RemoveRecordByIDFunctionCallback,
       {u"Contacts", u"2"}, 4,
       "The record with the FM Record ID 2 was removed from \"Contacts\".",
       "The record with the FM Record ID 2 was removed from \"Contacts\".", kCheckSecond,
       "Ann Archer\rCleo O'Brien\rdana dale"},
      {"RemoveRecordByFind SkipTONameCheck", &RemoveRecordByFindFunctionCallback,
       {u"Contactz", u"City=Boston"}, 3,
       "ERROR: RemoveRecordByFind: A Table named \"Contactz\" does not exist.",
       "ERROR: RemoveRecordByFind: A Field named \"City\" does not exist in \"Contactz\".",
       kTableCheck, kDemoNames},
      {"RemoveRecordByFind SkipConfirmRemoval", &RemoveRecordByFindFunctionCallback,
       {u"Contacts", u"City=Boston"}, 5, "A record was removed from \"Contacts\".",
       "A record was removed from \"Contacts\".", kConfirmFirst,
       "Bob Baker\rCleo O'Brien\rdana dale"},
      {"GetFieldValueByFind SkipTONameCheck", &GetFieldValueByFindFunctionCallback,
       {u"Contactz", u"Name", u"City=Boston"}, 3,
       "ERROR: GetFieldValueByFind: Could not get field type: A Table named \"Contactz\" does "
       "not exist.",
       "ERROR: GetFieldValueByFind: Could not get field type: A Field named \"Name\" does not "
       "exist in the Table named \"Contactz\".",
       kTableCheck, kDemoNames},
      {"SetFieldValueByFind SkipTONameCheck", &SetFieldValueByFindFunctionCallback,
       {u"Contactz", u"Name", u"Zed", u"City=Boston"}, 4,
       "ERROR: SetFieldValueByFind: A Table named \"Contactz\" does not exist.",
       "ERROR: SetFieldValueByFind: A Field named \"City\" does not exist in \"Contactz\".",
       kTableCheck, kDemoNames},
      {"SetFieldValueByFind SkipFieldNameChecks", &SetFieldValueByFindFunctionCallback,
       {u"Contacts", u"Nmae", u"Zed", u"City=Boston"}, 5,
       "ERROR: SetFieldValueByFind: A Field named \"Nmae\" does not exist in \"Contacts\".",
       "ERROR: SetFieldValueByFind: Error Updating Record: Error Executing SQL; FileMaker Error: "
       "The field named \"Nmae\" does not exist in the table \"Contacts\".",
       {}, kDemoNames},
      {"SetFieldValueByID SkipTONameCheck", &SetFieldValueByIDFunctionCallback,
       {u"Contactz", u"Name", u"Zed", u"2"}, 4,
       "ERROR: SetFieldValueByID: A Table named \"Contactz\" does not exist.",
       "ERROR: SetFieldValueByID: Error checking if record exists: Error Executing SQL; "
       "FileMaker Error: The table named \"Contactz\" does not exist.",
       kTableCheck, kDemoNames},
      {"SetFieldValueByID SkipFieldNameCheck", &SetFieldValueByIDFunctionCallback,
       {u"Contacts", u"Nmae", u"Zed", u"2"}, 5,
       "ERROR: SetFieldValueByID: A Field named \"Nmae\" does not exist in \"Contacts\".",
       "ERROR: SetFieldValueByID: Error Updating Record: Error Executing SQL; FileMaker Error: "
       "The field named \"Nmae\" does not exist in the table \"Contacts\".",
       {}, kDemoNames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    std::vector<std::u16string> flagged = c.parameters;
    flagged.resize(c.position, u"");
    flagged.push_back(u"1");
    std::size_t sent[2] = {};
    std::string answers[2];
    for (const int withFlag : {0, 1}) {
      hostdb::Status status;
      auto solution = ryxhost::openDemoSolution({}, &status);
      auto spy = std::make_shared<SpyEngine>(solution);
      ryxhost::setHostEngine(spy);
      answers[withFlag] = call(c.callback, texts(withFlag ? flagged : c.parameters)).text();
      if (!c.statement.empty()) sent[withFlag] = countOf(spy->statements(), c.statement);
      if (withFlag) {
        EXPECT_EQ(hostQuery(*solution, u"SELECT \"Name\" FROM \"Contacts\" ORDER BY rowid"),
                  c.left);
      }
    }
    EXPECT_EQ(answers[0], c.without);
    EXPECT_EQ(answers[1], c.with);
    if (!c.statement.empty()) {
      EXPECT_GT(sent[0], 0u);
      EXPECT_EQ(sent[1] + 1, sent[0]) << "the flag saves that one request";
    }
  }
}

// ---- The current record ----

struct CurrentRecordCase {
  std::u16string toName;     // parameter 0
  const char16_t* recordID;  // the FMRecID parameter; null: absent
  bool recordIDEvaluates;    // whether "Get(RecordID)" succeeds
  int record;                // the record read or written; 0: the FMRecID message
  bool asksRecordID;         // whether "Get(RecordID)" was evaluated
  bool checksRecord;         // whether the record check ran
  bool checksTable;          // whether the table occurrence was looked up
};

void PrintTo(const CurrentRecordCase& c, std::ostream* out) {
  *out << "TOName \"" << utf8(c.toName) << "\", FMRecID "
       << (c.recordID ? "\"" + utf8(c.recordID) + "\"" : std::string("absent"))
       << (c.recordIDEvaluates ? ", Get(RecordID) 1" : ", Get(RecordID) fails");
}

// Whether an FMRecID text names a record: a whole number of 1 or more.
bool isRecordIDText(std::u16string_view text) {
  if (text.empty()) return false;
  bool nonZero = false;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
    nonZero = nonZero || unit != u'0';
  }
  return nonZero;
}

const char kNoRecordID[] =
    "ERROR: GetFieldValueByID: You must specify the FileMaker Internal Record ID of the record "
    "that contains the field to get ('FMRecID' parameter).";
const char kNoRecordIDToSet[] =
    "ERROR: SetFieldValueByID: You must specify the FileMaker Internal Record ID of the record "
    "that contains the field to update ('FMRecID' parameter).";

// The window shows record 1 (Ann Archer) on a layout of the occurrence "Contacts" in the file
// "Sales"; "Clients" is another occurrence of the same table. GetFieldValueByID reads the
// record's Name, and SetFieldValueByID writes "Zed" into it, by the same rules. An id not given
// (absent, an empty text, or 0 or below, which counts as absent) means the current record, but
// only of the layout's own occurrence in the front file.
TEST_F(RecordFunctionsTest, CurrentRecordResolution) {
  const CurrentRecordCase cases[] = {
      {u"", nullptr, true, 1, true, false, false},
      {u"", nullptr, false, 0, true, false, false},
      {u"", u"", true, 1, true, false, false},
      {u"", u"  ", true, 1, true, false, false},
      {u"", u"0", true, 1, true, false, false},
      {u"", u"-2", true, 1, true, false, false},
      {u"", u"-2", false, 0, true, false, false},
      {u"", u"3", true, 3, false, true, false},
      {u"", u"3", false, 3, false, true, false},
      {u"cONTACTS", nullptr, true, 1, true, false, true},
      {u"cONTACTS", nullptr, false, 0, true, false, false},
      {u"Sales.contacts", nullptr, true, 1, true, false, true},
      {u"sALES.Contacts", u"", true, 1, true, false, true},
      {u"Sales.contacts", u"0", true, 1, true, false, true},
      {u"Other.Contacts", u"-1", true, 0, false, false, false},
      {u"Other.Contacts", nullptr, true, 0, false, false, false},
      {u"'Sales 2'.Contacts", nullptr, true, 0, false, false, false},
      {u"cONTACTS", u"3", true, 3, false, true, true},
      {u"Clients", nullptr, true, 0, false, false, false},
      {u"Clients", u"0", true, 0, false, false, false},
      {u"Clients", u"3", true, 3, false, true, true},
      {u"Clients", u"3", false, 3, false, true, true},
  };
  const char* const names[] = {"", "Ann Archer", "Bob Baker", "Cleo O'Brien", "dana dale"};
  for (const bool setting : {false, true}) {
    for (const CurrentRecordCase& c : cases) {
      SCOPED_TRACE(std::string(setting ? "SetFieldValueByID, " : "GetFieldValueByID, ") +
                   ::testing::PrintToString(c));
      hostdb::Status status;
      auto solution = ryxhost::openDemoSolution({}, &status);
      auto spy = std::make_shared<SpyEngine>(solution);
      if (!c.recordIDEvaluates) spy->fail(u"Get(RecordID)");
      ryxhost::setHostEngine(spy);
      std::vector<std::u16string> parameters = {c.toName, u"Name"};
      if (setting) parameters.push_back(u"Zed");
      if (c.recordID) parameters.push_back(c.recordID);
      const std::string answer =
          call(setting ? &SetFieldValueByIDFunctionCallback : &GetFieldValueByIDFunctionCallback,
               texts(parameters))
              .text();

      std::string written = kDemoNames;
      if (c.record == 0) {
        EXPECT_EQ(answer, setting ? kNoRecordIDToSet : kNoRecordID);
      } else if (setting) {
        EXPECT_EQ(answer, "Field updated.");
        written.replace(written.find(names[c.record]), std::string(names[c.record]).size(), "Zed");
      } else {
        EXPECT_EQ(answer, names[c.record]);
      }
      EXPECT_EQ(hostQuery(*solution, u"SELECT \"Name\" FROM \"Contacts\" ORDER BY rowid"),
                written);

      // The layout's occurrence is asked first, and only when it is needed: for an empty TOName,
      // or to tell whether an absent FMRecID means the current record.
      const auto calculations = spy->calculations();
      const bool idGiven = c.recordID && isRecordIDText(c.recordID);
      if (c.toName.empty() || !idGiven) {
        ASSERT_FALSE(calculations.empty());
        EXPECT_EQ(calculations.front(), u"Get(LayoutTableName)");
      }
      EXPECT_EQ(countOf(calculations, u"Get(LayoutTableName)"),
                c.toName.empty() || !idGiven ? 1u : 0u);
      EXPECT_EQ(countOf(calculations, u"Get(RecordID)"), c.asksRecordID ? 1u : 0u);
      // The record check: the callback's own when reading, the update's when writing.
      const std::u16string toName =
          c.toName.empty() ? u"Contacts" : c.toName.substr(c.toName.find('.') + 1);
      const std::u16string id = c.record == 1 ? u"1" : u"3";
      const std::u16string check =
          setting ? u"SELECT rowid FROM \"" + toName + u"\" WHERE rowid=" + id
                  : u"select rowid from \"" + toName + u"\" where rowid=" + id;
      EXPECT_EQ(countOf(spy->statements(), check), c.checksRecord ? 1u : 0u);
      EXPECT_EQ(countOf(spy->statements(), kTableCheck) > 0, c.checksTable);
    }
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

// The host requests of one call, in order, statements and calculations: each check of the call
// is made, and the catalog is read once however many checks ask it (the table list once, a
// table's fields once). Given a TOName and an FMRecID, nothing of the layout is asked.
TEST_F(RecordFunctionsTest, OneCallAsksTheCatalogOnce) {
  const std::u16string contactFields =
      u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
      u"upper(\"TableName\")=upper('Contacts')";
  struct Case {
    const char* name;
    fmx::ExternalFunction callback;
    std::vector<std::u16string> parameters;
    std::string answer;
    std::size_t requests;
    std::vector<std::u16string> statements;
    std::vector<std::u16string> calculations = {};
  };
  const Case cases[] = {
      {"GetFieldValueByID",
       &GetFieldValueByIDFunctionCallback,
       {u"Contacts", u"City", u"2"},
       "Chicago",
       4,
       {kTableCheck, contactFields, u"select rowid from \"Contacts\" where rowid=2",
        u"SELECT \"City\" FROM \"Contacts\" WHERE rowid = 2"}},
      {"GetFieldValueByID, a field that is not there",
       &GetFieldValueByIDFunctionCallback,
       {u"Contacts", u"Nope", u"2"},
       "ERROR: GetFieldValueByID: A field named \"Nope\" does not exist in the table named "
       "\"Contacts\".",
       2,
       {kTableCheck, contactFields}},
      {"SetFieldValueByID",
       &SetFieldValueByIDFunctionCallback,
       {u"Contacts", u"City", u"Rome", u"2"},
       "Field updated.",
       4,
       {kTableCheck, u"SELECT rowid FROM \"Contacts\" WHERE rowid=2", contactFields,
        u"UPDATE \"Contacts\" SET \"City\" = 'Rome' WHERE rowid=2"}},
      {"FindRecords",
       &FindRecordsFunctionCallback,
       {u"Contacts", u"City=Boston", u"Name"},
       "Ann Archer\rdana dale",
       3,
       {kTableCheck, contactFields,
        u"SELECT \"Name\" FROM \"Contacts\" WHERE upper(\"City\") = 'BOSTON'"}},
      {"GetFieldValueByFind",
       &GetFieldValueByFindFunctionCallback,
       {u"Contacts", u"Name", u"City=Boston"},
       "Ann Archer\rdana dale",
       3,
       {kTableCheck, contactFields,
        u"SELECT \"Name\" FROM \"Contacts\" WHERE upper(\"City\") = 'BOSTON'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spy().forget();
    EXPECT_EQ(call(c.callback, texts(c.parameters)).text(), c.answer);
    EXPECT_EQ(spy().statements(), c.statements);
    EXPECT_EQ(spy().calculations(), c.calculations);
    // What the call costs the host: every request that reached it, SQL and calculations.
    EXPECT_EQ(spy().statements().size() + spy().calculations().size(), c.requests);
  }
  // Each call learns afresh: nothing is kept from the one before.
  spy().forget();
  call(&GetFieldValueByIDFunctionCallback, texts({u"Contacts", u"City", u"2"}));
  EXPECT_EQ(countOf(spy().statements(), kTableCheck), 1u);
  EXPECT_EQ(countOf(spy().statements(), contactFields), 1u);
}

TEST_F(RecordFunctionsTest, GetFieldValueByIDChecksAndFlags) {
  struct Case {
    std::vector<std::u16string> parameters;
    std::string answer;
  };
  const Case cases[] = {
      {{u"Nope", u"Name", u"1"},
       "ERROR: GetFieldValueByID: A table named \"Nope\" does not exist."},
      {{u"Contacts", u"Nope", u"1"},
       "ERROR: GetFieldValueByID: A field named \"Nope\" does not exist in the table named "
       "\"Contacts\"."},
      {{u"Contacts", u"Name", u"99"},
       "ERROR: GetFieldValueByID: A record with the ID 99 does not exist."},
      // Each skip flag at its position lets the call through to the next step.
      {{u"Nope", u"Name", u"1", u"1"},
       "ERROR: GetFieldValueByID: A field named \"Name\" does not exist in the table named "
       "\"Nope\"."},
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
  EXPECT_EQ(
      call(&GetFieldValueByIDFunctionCallback, texts({u"", u"Name", u"", u"", u"", u"0"})).text(),
      "ERROR: GetFieldValueByID: A record with the ID 1234567 does not exist.");
  EXPECT_EQ(
      call(&SetFieldValueByIDFunctionCallback, texts({u"", u"Name", u"X", u"", u"", u"", u"0"}))
          .text(),
      "ERROR: SetFieldValueByID: A Record with the ID 1234567 does not exist.");
  EXPECT_EQ(query(u"SELECT \"Name\" FROM \"Contacts\" WHERE rowid = 1"), "Ann Archer");
}

// ---- The statements the callbacks compose, containers ----

const std::vector<std::uint8_t> kPicture = {0x89, 'P', 'N', 'G', 0x00, 0x0D, 0x0A, 0xFF, 0x00};

class ContainerTest : public RecordFunctionsTest {
 protected:
  void SetUp() override {
    RecordFunctionsTest::SetUp();
    // A table whose names hold double quotes.
    ASSERT_EQ(query(u"CREATE TABLE \"Odd\"\"Name\" (\"Note\" varchar, \"Pic\"\"x\" longvarbinary)"),
              "");
    ASSERT_EQ(query(u"INSERT INTO \"Odd\"\"Name\" (\"Note\") VALUES ('one')"), "");
    ASSERT_EQ(query(u"INSERT INTO \"Odd\"\"Name\" (\"Note\") VALUES ('two')"), "");
    spy().forget();
  }
  HostValue picture() const { return HostValue::fromContainer(u"logo.png", kPicture); }
};

std::vector<std::uint8_t> fileBytes(const HostValue& value) {
  for (const ryxhost::BinaryStream& stream : value.binary)
    if (stream.type == "FILE") return stream.bytes;
  return {};
}

TEST_F(ContainerTest, WritesAndReadsAContainerByRecordID) {
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback,
                 {HostValue::fromText(u"Odd\"Name"), HostValue::fromText(u"Pic\"x"), picture(),
                  HostValue::fromNumber(2)})
                .text(),
            "Field updated.");
  EXPECT_EQ(
      ownStatements(spy().statements()),
      (std::vector<std::u16string>{u"select rowid from \"Odd\"\"Name\" where rowid=2",
                                   u"update \"Odd\"\"Name\" set \"Pic\"\"x\"=? where rowid=2"}));
  EXPECT_EQ(spy().parameters().back(), std::vector<HostValue>{picture()}) << "the value as given";
  EXPECT_EQ(query(u"SELECT \"Note\" FROM \"Odd\"\"Name\" WHERE \"Pic\"\"x\" IS NOT NULL"), "two");

  spy().forget();
  const Outcome read =
      call(&GetFieldValueByIDFunctionCallback, texts({u"Odd\"Name", u"Pic\"x", u"2"}));
  EXPECT_EQ(read.result.type, fmx::Data::kContainer);
  EXPECT_EQ(fileBytes(read.result), kPicture);
  EXPECT_EQ(read.text(), "logo.png");
  EXPECT_EQ(ownStatements(spy().statements()),
            std::vector<std::u16string>{u"select rowid from \"Odd\"\"Name\" where rowid=2"});
  // A record whose container is empty answers an empty text.
  const Outcome empty =
      call(&GetFieldValueByIDFunctionCallback, texts({u"Odd\"Name", u"Pic\"x", u"1"}));
  EXPECT_EQ(empty.result.type, fmx::Data::kInvalid);
  EXPECT_EQ(empty.writes.writes, 0);
}

TEST_F(ContainerTest, WritesAndReadsAContainerByFind) {
  // Both records match; only the first is written.
  EXPECT_EQ(call(&SetFieldValueByFindFunctionCallback,
                 {HostValue::fromText(u"Odd\"Name"), HostValue::fromText(u"Pic\"x"), picture(),
                  HostValue::fromText(u"::CONTAINS::Note=o")})
                .text(),
            "Field updated.");
  EXPECT_EQ(
      ownStatements(spy().statements()),
      std::vector<std::u16string>{u"update \"Odd\"\"Name\" set \"Pic\"\"x\"=? where rowid=1"});
  EXPECT_EQ(query(u"SELECT \"Note\" FROM \"Odd\"\"Name\" WHERE \"Pic\"\"x\" IS NOT NULL"), "one");

  const Outcome read = call(&GetFieldValueByFindFunctionCallback,
                            texts({u"Odd\"Name", u"Pic\"x", u"::CONTAINS::Note=o"}));
  EXPECT_EQ(fileBytes(read.result), kPicture) << "the first found record's";
  EXPECT_EQ(
      call(&GetFieldValueByFindFunctionCallback, texts({u"Odd\"Name", u"Pic\"x", u"Note=two"}))
          .writes.writes,
      0);
  EXPECT_EQ(
      call(&GetFieldValueByFindFunctionCallback, texts({u"Odd\"Name", u"Pic\"x", u"Note=none"}))
          .text(),
      "");
  EXPECT_EQ(call(&SetFieldValueByFindFunctionCallback,
                 {HostValue::fromText(u"Odd\"Name"), HostValue::fromText(u"Pic\"x"), picture(),
                  HostValue::fromText(u"Note=none")})
                .text(),
            "ERROR: SetFieldValueByFind: No records found to update.");
}

// The messages of steps that fail only when the host does (refuses a statement, or answers
// rows that are no record ids), and of the container paths' own checks. Nothing is written.
TEST_F(ContainerTest, MessagesOfFailingSteps) {
  const SQLAnswer refused{8310, u"busy", std::nullopt, {}};
  const auto rows = [](std::vector<std::u16string> texts) {
    SQLAnswer answer;
    for (const std::u16string& text : texts) answer.rows.push_back({HostValue::fromText(text)});
    return answer;
  };
  const std::u16string find = u"SELECT rowid FROM \"Odd\"\"Name\" WHERE upper(\"Note\") = 'ONE'";
  const HostValue odd = HostValue::fromText(u"Odd\"Name");
  const HostValue pic = HostValue::fromText(u"Pic\"x");
  const struct {
    const char* what;
    fmx::ExternalFunction callback;
    std::vector<HostValue> parameters;
    std::u16string statement;  // the statement answered with `answer`; empty: none
    SQLAnswer answer;
    std::string result;
    std::u16string refusedFirst = {};  // a statement refused before, when not empty
  } cases[] = {
      {"GetFieldValueByID: the record check refused", &GetFieldValueByIDFunctionCallback,
       texts({u"Contacts", u"Name", u"2"}), u"select rowid from \"Contacts\" where rowid=2",
       refused,
       "ERROR: GetFieldValueByID: Error checking FileMaker Record ID: Error Executing SQL; "
       "FileMaker Error: busy"},
      // The field's type is asked of the host when the table's fields could not be read.
      {"GetFieldValueByID: the field type refused", &GetFieldValueByIDFunctionCallback,
       texts({u"Contacts", u"Name", u"2"}),
       u"SELECT \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
       u"upper(\"TableName\")=upper('Contacts') AND upper(\"FieldName\")=upper('Name')",
       refused,
       "ERROR: GetFieldValueByID: Could not get field type: Error Getting Field Type: Error "
       "Executing File SQL; FileMaker Error: busy",
       u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
       u"upper(\"TableName\")=upper('Contacts')"},
      {"GetFieldValueByID: the container's SELECT cannot be built",
       &GetFieldValueByIDFunctionCallback, texts({u"Odd\"Name", u"Pic\"x", u"2"}),
       u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
       u"upper(\"TableName\")=upper('Odd\"Name')",
       refused,
       "ERROR: GetFieldValueByID: Could not build SQL statement: Error Getting Field Type List: "
       "Error Executing File SQL; FileMaker Error: busy"},
      {"GetFieldValueByFind: the container's SELECT cannot be built",
       &GetFieldValueByFindFunctionCallback, texts({u"Odd\"Name", u"Pic\"x", u"Nope=one"}), {}, {},
       "ERROR: GetFieldValueByFind: Could not build SQL statement: A Field named \"Nope\" does "
       "not exist in \"Odd\"Name\"."},
      {"SetFieldValueByID: no field type", &SetFieldValueByIDFunctionCallback,
       {HostValue::fromText(u"Nope"), pic, picture(), HostValue::fromNumber(2)}, {}, {},
       "ERROR: SetFieldValueByID: Could not get field type: A Table named \"Nope\" does not "
       "exist."},
      {"SetFieldValueByID: the record check refused", &SetFieldValueByIDFunctionCallback,
       {odd, pic, picture(), HostValue::fromNumber(2)},
       u"select rowid from \"Odd\"\"Name\" where rowid=2", refused,
       "ERROR: SetFieldValueByID: Error checking if record exists: Error Executing SQL; "
       "FileMaker Error: busy"},
      {"SetFieldValueByFind: no field type", &SetFieldValueByFindFunctionCallback,
       {HostValue::fromText(u"Nope"), pic, picture(), HostValue::fromText(u"Note=one")}, {}, {},
       "ERROR: SetFieldValueByFind: Could not get field type: A Table named \"Nope\" does not "
       "exist."},
      {"SetFieldValueByFind: the find cannot be built", &SetFieldValueByFindFunctionCallback,
       {odd, pic, picture(), HostValue::fromText(u"Nope=one")}, {}, {},
       "ERROR: SetFieldValueByFind: Could not build SQL statement: A Field named \"Nope\" does "
       "not exist in \"Odd\"Name\"."},
      {"SetFieldValueByFind: the find refused", &SetFieldValueByFindFunctionCallback,
       {odd, pic, picture(), HostValue::fromText(u"Note=one")}, find, refused,
       "ERROR: SetFieldValueByFind: Error finding record: Error Executing SQL; FileMaker Error: "
       "busy"},
      {"SetFieldValueByFind: a found row that is no record id",
       &SetFieldValueByFindFunctionCallback,
       {odd, pic, picture(), HostValue::fromText(u"Note=one")}, find, rows({u"", u"1 or 1=1"}),
       "ERROR: SetFieldValueByFind: Error finding record: Invalid Record ID: \"1 or 1=1\"."},
      {"SetFieldValueByFind: only empty rows found", &SetFieldValueByFindFunctionCallback,
       {odd, pic, picture(), HostValue::fromText(u"Note=one")}, find, rows({u"", u""}),
       "ERROR: SetFieldValueByFind: No records found to update. (2)"},
      {"SetFieldValueByFind: the write refused", &SetFieldValueByFindFunctionCallback,
       {odd, pic, picture(), HostValue::fromText(u"Note=one")},
       u"update \"Odd\"\"Name\" set \"Pic\"\"x\"=? where rowid=1", refused,
       "ERROR: SetFieldValueByFind: Error Executing SQL; FileMaker Error: busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spy().forget();
    if (!c.statement.empty()) spy().script(c.statement, 1, c.answer);
    if (!c.refusedFirst.empty()) spy().script(c.refusedFirst, 1, refused);
    EXPECT_EQ(call(c.callback, c.parameters).text(), c.result);
    if (!c.statement.empty()) {
      EXPECT_EQ(countOf(spy().statements(), c.statement), 1u) << "the statement was sent";
    }
  }
  EXPECT_EQ(query(u"SELECT COUNT(*) FROM \"Odd\"\"Name\" WHERE \"Pic\"\"x\" IS NOT NULL"), "0");
  EXPECT_EQ(query(u"SELECT \"Name\" FROM \"Contacts\" ORDER BY rowid"), kDemoNames);
}

TEST_F(ContainerTest, AContainerIsNotWrittenIntoAnotherKindOfField) {
  for (const auto& [callback, parameters, answer] :
       {std::tuple{
            &SetFieldValueByIDFunctionCallback,
            std::vector<HostValue>{HostValue::fromText(u"Odd\"Name"), HostValue::fromText(u"Note"),
                                   picture(), HostValue::fromNumber(1)},
            "ERROR: SetFieldValueByID: Cannot set a non-container field with a container."},
        std::tuple{
            &SetFieldValueByFindFunctionCallback,
            std::vector<HostValue>{HostValue::fromText(u"Odd\"Name"), HostValue::fromText(u"Note"),
                                   picture(), HostValue::fromText(u"Note=one")},
            "ERROR: SetFieldValueByFind: Cannot set a non-container field with a container."}}) {
    EXPECT_EQ(call(callback, parameters).text(), answer);
  }
  EXPECT_TRUE(ownStatements(spy().statements()).empty());
  EXPECT_EQ(query(u"SELECT \"Note\" FROM \"Odd\"\"Name\""), "one\rtwo");
}

// Mended: the container write by record id made no record check, so an id of no record
// answered "Field updated." having written nothing.
TEST_F(ContainerTest, AContainerWriteChecksTheRecordUnlessTold) {
  const std::vector<HostValue> parameters = {HostValue::fromText(u"Odd\"Name"),
                                             HostValue::fromText(u"Pic\"x"), picture(),
                                             HostValue::fromNumber(99)};
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, parameters).text(),
            "ERROR: SetFieldValueByID: A Record with the ID 99 does not exist.");
  EXPECT_EQ(ownStatements(spy().statements()),
            std::vector<std::u16string>{u"select rowid from \"Odd\"\"Name\" where rowid=99"});
  // SkipFMRecIDCheck (position 6) asks for the write without the check.
  std::vector<HostValue> skipping = parameters;
  skipping.insert(skipping.end(),
                  {HostValue::fromText(u""), HostValue::fromText(u""), HostValue::fromNumber(1)});
  spy().forget();
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, skipping).text(), "Field updated.");
  EXPECT_EQ(
      ownStatements(spy().statements()),
      std::vector<std::u16string>{u"update \"Odd\"\"Name\" set \"Pic\"\"x\"=? where rowid=99"});
  EXPECT_EQ(query(u"SELECT COUNT(*) FROM \"Odd\"\"Name\" WHERE \"Pic\"\"x\" IS NOT NULL"), "0");
}

// Mended: names went into the callbacks' own statements unescaped.
TEST_F(ContainerTest, TheRecordCheckEscapesTheTableName) {
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"Odd\"Name", u"Note", u"2"})).text(),
            "two");
  EXPECT_EQ(ownStatements(spy().statements()),
            std::vector<std::u16string>{u"select rowid from \"Odd\"\"Name\" where rowid=2"});
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"Odd\"Name", u"Note", u"3"})).text(),
            "ERROR: GetFieldValueByID: A record with the ID 3 does not exist.");
}

// Before FileMaker 11 both go the text path (the layer's field list), never asking the type.
TEST_F(ContainerTest, OlderHostsNeverTakeTheContainerPath) {
  setHost(51, u"Pro 10.0v3");
  // The checks skipped, so that the write itself is reached.
  const Outcome set = call(&SetFieldValueByIDFunctionCallback,
                           {HostValue::fromText(u"Contacts"), HostValue::fromText(u"Photo"),
                            picture(), HostValue::fromNumber(1), HostValue::fromNumber(1),
                            HostValue::fromNumber(1), HostValue::fromNumber(1)});
  EXPECT_EQ(set.text(),
            "ERROR: SetFieldValueByID: Error Getting Field List: Error Executing SQL; "
            "FileMaker Error: Function referred to is not supported in this context (1225)");
  const Outcome get = call(&GetFieldValueByIDFunctionCallback,
                           texts({u"Contacts", u"Photo", u"1", u"1", u"1", u"1"}));
  EXPECT_EQ(get.text(),
            "ERROR: GetFieldValueByID: Error Getting Field List: Error Executing SQL; "
            "FileMaker Error: Function referred to is not supported in this context (1225)");
  EXPECT_EQ(call(&FindRecordsFunctionCallback,
                 texts({u"Contacts", u"City=Boston", u"", u"", u"", u"", u"", u"", u"", u"1"}))
                .text(),
            "ERROR: FindRecords: The UseRecordData option is not available for this version of "
            "FileMaker Pro.");
  EXPECT_TRUE(spy().statements().empty()) << "no SQL reaches a host this old";
}

// Mended: the value at position 2 was read without asking whether the host passed it.
TEST_F(RecordFunctionsTest, SetFieldValueByIDWithoutItsValue) {
  for (const std::vector<std::u16string>& parameters :
       {std::vector<std::u16string>{u"Contacts", u"Name"},
        std::vector<std::u16string>{u"", u"Name"}}) {
    EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts(parameters)).text(),
              "ERROR: SetFieldValueByID: You must specify the value of the field to set "
              "('FieldValue' parameter).");
  }
  EXPECT_EQ(query(u"SELECT \"Name\" FROM \"Contacts\" WHERE rowid = 1"), "Ann Archer");
  for (const std::u16string& statement : spy().statements())
    EXPECT_FALSE(statement.starts_with(u"UPDATE") || statement.starts_with(u"update"))
        << utf8(statement);
}

// ---- Values, returns, stored rows ----

TEST_F(RecordFunctionsTest, ValuesKeepTheUsersText) {
  EXPECT_EQ(call(&AddRecordFunctionCallback,
                 texts({u"Contacts", u"Name=007\rCity=0.10000000000000000001\rCredit=01234.50"}))
                .text(),
            "A record was added to \"Contacts\".");
  const auto statements = spy().statements();
  EXPECT_NE(statements.back().find(u"'007', '0.10000000000000000001', cast('01234.50' as numeric)"),
            std::u16string::npos)
      << utf8(statements.back());
  EXPECT_EQ(query(u"SELECT \"Name\", \"City\" FROM \"Contacts\" WHERE rowid = 5"),
            "007|0.10000000000000000001");
  EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts({u"Contacts", u"City", u"00.500", u"5"}))
                .text(),
            "Field updated.");
  EXPECT_EQ(
      call(&UpdateRecordByIDFunctionCallback, texts({u"Contacts", u"5", u"Name=0012"})).text(),
      "The record with the FM Record ID 5 was updated in \"Contacts\".");
  EXPECT_EQ(
      call(&SetFieldValueByFindFunctionCallback, texts({u"Contacts", u"Born", u"", u"Name=0012"}))
          .text(),
      "Field updated.");
  EXPECT_EQ(query(u"SELECT \"Name\", \"City\" FROM \"Contacts\" WHERE rowid = 5"), "0012|00.500");
  EXPECT_EQ(call(&GetFieldValueByIDFunctionCallback, texts({u"Contacts", u"City", u"5"})).text(),
            "00.500");
  EXPECT_EQ(
      call(&FindRecordsFunctionCallback, texts({u"Contacts", u"Name=0012", u"Name\rCity"})).text(),
      "0012,00.500");
}

// A text value in one pair of matching quotes (single or double, blanks around them allowed)
// is written without them, by both Set functions; anything else is written as given.
TEST_F(RecordFunctionsTest, TheSetFunctionsWriteAQuotedTextWithoutItsQuotes) {
  const struct {
    const char16_t* value;
    const char* stored;
  } cases[] = {
      {u"\"Zed\"", "Zed"},           {u"'Zed'", "Zed"},
      {u"  \"Zed Zee\" ", "Zed Zee"}, {u"\"O\"Neil\"", "O\"Neil"},
      {u"\"Zed'", "\"Zed'"},         {u"Zed \"Z\"", "Zed \"Z\""},
      {u"\"'Zed'\"", "'Zed'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.value));
    EXPECT_EQ(call(&SetFieldValueByIDFunctionCallback, texts({u"Contacts", u"City", c.value, u"2"}))
                  .text(),
              "Field updated.");
    EXPECT_EQ(call(&SetFieldValueByFindFunctionCallback,
                   texts({u"Contacts", u"City", c.value, u"Name=dana dale"}))
                  .text(),
              "Field updated.");
    EXPECT_EQ(query(u"SELECT \"City\" FROM \"Contacts\" WHERE rowid IN (2, 4)"),
              std::string(c.stored) + "\r" + c.stored);
  }
}

TEST_F(RecordFunctionsTest, ReturnsInUpdateRecordByFind) {
  // "<CR>" in FieldValues is a return, the name of its line trimmed; in FindCriteria a line of
  // several values is a list of alternatives.
  EXPECT_EQ(call(&UpdateRecordByFindFunctionCallback,
                 texts({u"Contacts", u"City=Dublin<CR>Chicago",
                        u" City =first<CR>second\rName=a<cr>b", u"1"}))
                .text(),
            "One or more records were updated in \"Contacts\".");
  EXPECT_EQ(query(u"SELECT rowid, \"Name\" FROM \"Contacts\" WHERE \"City\" = 'first' + CHR(13) + "
                  u"'second' ORDER BY rowid"),
            "2|a<cr>b\r3|a<cr>b");
}

// A ";" ends an item of FieldValues, and a line is an item: an item after it that names no
// field would be passed over, its value lost, while the call answered success. AddRecord and
// both Update functions refuse it, quoting the item, before any statement changes a record.
// Blank lines and empty items say nothing and pass; "\;" keeps a ";" in its value.
TEST_F(RecordFunctionsTest, AFieldValueThatNamesNoFieldChangesNothing) {
  const struct {
    const char16_t* fieldValues;
    const char16_t* item;  // the item the answer quotes; null: accepted
    const char* stored;    // accepted: the Name the record holds
  } cases[] = {
      {u"Name=Smith; Jones", u"Jones", nullptr},
      {u"Name=Solo\rjust a stray line", u"just a stray line", nullptr},
      {u"City=Paris\r=Rome", u"Rome", nullptr},
      {u"Jones", u"Jones", nullptr},
      {u"Name=Smith;;Credit=5; Jones", u"Jones", nullptr},
      {u"\r\rName=Smith\r \r", nullptr, "Smith"},
      {u"Name=Smith;", nullptr, "Smith"},
      {u"Name=Smith\\; Jones", nullptr, "Smith; Jones"},
  };
  const struct {
    const char* name;
    fmx::ExternalFunction callback;
    std::vector<std::u16string> before;  // the parameters before FieldValues
    std::u16string success;
    std::u16string record;  // the record an accepted list writes
  } functions[] = {
      {"AddRecord", &AddRecordFunctionCallback, {u"Contacts"},
       u"A record was added to \"Contacts\".", u"5"},
      {"UpdateRecordByID", &UpdateRecordByIDFunctionCallback, {u"Contacts", u"2"},
       u"The record with the FM Record ID 2 was updated in \"Contacts\".", u"2"},
      {"UpdateRecordByFind", &UpdateRecordByFindFunctionCallback, {u"Contacts", u"rowid=2"},
       u"A record was updated in \"Contacts\".", u"2"},
  };
  const std::u16string table = u"SELECT rowid, \"Name\", \"Credit\" FROM \"Contacts\" ORDER BY rowid";
  for (const auto& function : functions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(function.name) + " " + utf8(c.fieldValues));
      hostdb::Status status;
      auto demo = ryxhost::openDemoSolution({}, &status);
      ASSERT_TRUE(demo);
      auto spy = std::make_shared<SpyEngine>(demo);
      ryxhost::setHostEngine(spy);
      const std::string before = hostQuery(*demo, table);
      std::vector<std::u16string> parameters = function.before;
      parameters.push_back(c.fieldValues);
      const std::string answer = call(function.callback, texts(parameters)).text();
      if (c.item) {
        EXPECT_EQ(answer, "ERROR: " + std::string(function.name) +
                              ": A field value names no field: \"" + utf8(c.item) +
                              "\". Write a \";\" inside a value as \"\\;\" and a line break as "
                              "\"<CR>\".");
        for (const std::u16string& statement : spy->statements())
          EXPECT_FALSE(statement.starts_with(u"INSERT") || statement.starts_with(u"UPDATE"))
              << utf8(statement);
        EXPECT_EQ(hostQuery(*demo, table), before);
      } else {
        EXPECT_EQ(answer, utf8(function.success));
        EXPECT_EQ(hostQuery(*demo, u"SELECT \"Name\" FROM \"Contacts\" WHERE rowid = " +
                                       function.record),
                  c.stored);
      }
    }
  }
}

TEST_F(RecordFunctionsTest, FindRecordsKeepsItsRowsForGetRecordData) {
  EXPECT_EQ(
      call(&FindRecordsFunctionCallback, texts({u"Contacts", u"City=Boston", u"Name\rCredit",
                                                u"Name=desc", u"|", u"|", u"0", u"0", u"0", u"1"}))
          .writes.writes,
      0);
  EXPECT_EQ(spy().statements().back(),
            u"SELECT \"Name\", \"Credit\" FROM \"Contacts\" WHERE upper(\"City\") = 'BOSTON' ORDER "
            u"BY \"Name\" DESC");
  ASSERT_NE(record(1)->recordData(), nullptr);
  EXPECT_EQ(call(&GetRecordDataRowCountFunctionCallback, {}).text(), "2");
  EXPECT_EQ(call(&GetRecordDataColumnCountFunctionCallback, {}).text(), "2");
  EXPECT_EQ(call(&GetRecordDataFunctionCallback, texts({u"0", u"0"})).text(), "dana dale");
  EXPECT_EQ(call(&GetRecordDataFunctionCallback, texts({u"1", u"1"})).text(), "1500");
}

TEST_F(RecordFunctionsTest, FindRecordsSaysWhenItsRowsCannotBeMade) {
  const auto find = [&] {
    return call(&FindRecordsFunctionCallback, texts({u"Contacts", u"City=Boston", u"Name", u"",
                                                    u"|", u"|", u"0", u"0", u"0", u"1"}))
        .text();
  };
  const std::size_t sent = spy().statements().size();
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_RowVect_Constructor1");
  EXPECT_EQ(find(), "ERROR: FindRecords: Could not allocate memory for row vector data.");
  EXPECT_EQ(record(1)->recordData(), nullptr);
  EXPECT_EQ(spy().statements().size(), sent) << "no find was sent";
  // The next find keeps its rows as ever.
  EXPECT_EQ(find(), "");
  EXPECT_EQ(call(&GetRecordDataRowCountFunctionCallback, {}).text(), "2");
}
}  // namespace
