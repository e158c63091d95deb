// The injection corpus through every parameter of every registered function: quotes,
// semicolons, comment starts, a condition that is always true, the pilcrow and its "<PM>"
// stand-in, a NUL, and a text of a megabyte. Nothing gets out of its place: the database and
// the preferences stay exactly as they were, and what a function stores holds exactly what
// was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin_support.h"
#include "sdk/HostEngine.h"
#include "sdk/SqliteEngine.h"

namespace {

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<std::u16string>& payloads() {
  static const std::vector<std::u16string> all = {
      u"'", u"\"", u";", u"--", u"x') or 1=1 --", u"\"x\" or 1=1", u"a\u00B6b", u"a<PM>b",
      std::u16string(u"a\0b", 3), u"Name=1; DROP TABLE Contacts", std::u16string(1 << 20, u'y'),
  };
  return all;
}

class InjectionTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(engine_) << status.message;
    ryxhost::setHostEngine(engine_);
    ASSERT_EQ(start(), kInitLoaded);
    ASSERT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"red"}), u"Preference set.");
    const auto found = filesNamed("Ryx Tavrel Prefs");
    ASSERT_EQ(found.size(), 1u);
    prefsFile_ = found.front();
  }
  void TearDown() override {
    PluginTest::TearDown();
    ryxhost::setHostEngine(nullptr);
  }

  // Every table's definition and every record, as text.
  std::string database() const {
    const auto file = engine_->file();
    std::string all;
    for (const auto& table : file->model().baseTables) {
      all += table.name + ":";
      for (const auto& field : table.fields) all += field.name + ",";
      std::string rows;
      file->executeSQLText("SELECT * FROM \"" + table.name + "\"", {}, "\t", "\n", &rows);
      all += "\n" + rows + "\n";
    }
    return all;
  }

  // The record ids of Contacts, in order, joined by ",".
  std::string contactIDs() const {
    std::string ids;
    engine_->file()->executeSQLText("SELECT rowid FROM \"Contacts\" ORDER BY rowid", {}, ",",
                                    ",", &ids);
    return ids;
  }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  std::filesystem::path prefsFile_;
};

TEST_F(InjectionTest, EveryParameterOfEveryFunctionTakesTheCorpus) {
  int calls = 0;
  int functions = 0;
  for (const auto& function : ryxhost::registeredFunctions()) {
    ++functions;
    const int positions = function.maxArgs < 0 ? 4 : std::min<int>(function.maxArgs, 4);
    for (int position = 0; position < positions; ++position) {
      for (const std::u16string& payload : payloads()) {
        SCOPED_TRACE(utf8(function.name) + " parameter " + std::to_string(position + 1) + ": " +
                     utf8(payload.substr(0, 40)));
        // Configure's first parameter opens the dialog for any text but GET and SET.
        std::vector<ryxhost::HostValue> values;
        for (int i = 0; i <= position; ++i)
          values.push_back(ryxhost::HostValue::fromText(i == position ? payload : u"Contacts"));
        if (function.name == u"RyxTavrel_Configure") {
          values[0] = ryxhost::HostValue::fromText(position == 0 ? payload : u"GET");
        }
        const std::string prefsBefore = fileBytes(prefsFile_);
        const std::string databaseBefore = database();
        ryxhost::FunctionCall result;
        EXPECT_NO_THROW(result = call(function.name, values));
        ++calls;
        EXPECT_EQ(result.result.text.find(u"caught an unhandled exception"), std::u16string::npos);
        EXPECT_EQ(fileBytes(prefsFile_), prefsBefore) << "the preferences changed";
        EXPECT_EQ(database(), databaseBefore) << "the database changed";
      }
    }
  }
  std::printf("injection: %d functions, %d calls, %zu payloads\n", functions, calls,
              payloads().size());
}

// Find criteria with a line that names no field would find every record: every find-based
// function refuses them, quoting the line, before anything is read or changed. Blank lines are
// passed over, and criteria of blank lines alone are no criteria.
TEST_F(InjectionTest, CriteriaThatNameNoFieldChangeNothing) {
  const struct {
    std::u16string criteria;
    std::u16string line;  // the line the answer quotes
  } cases[] = {
      {u" =Ann Archer", u" =Ann Archer"},
      {u"=Bob Baker", u"=Bob Baker"},
      {u"Name", u"Name"},
      {u"\t=x", u"\t=x"},
      {u"{a=1}", u"{a=1}"},
      // The host's text ends at a NUL: a name cut there is no name.
      {std::u16string(u"Na\0me=Ann Archer", 16), u"Na"},
      {std::u16string(u"a\0b", 3), u"a"},
      {u";", u";"},
      {u"=", u"="},
      {u"--", u"--"},
      {u"a\rb", u"a"},
      {u"Name=Ann Archer\r\r =x", u" =x"},
      {u"Name=Ann Archer; =x", u"Name=Ann Archer; =x"},
  };
  const struct {
    const char16_t* name;
    std::vector<std::u16string> before;  // the parameters before FindCriteria
    std::vector<std::u16string> after;   // and after it
  } functions[] = {
      {u"FindRecords", {u"Contacts"}, {}},
      {u"GetFieldValueByFind", {u"Contacts", u"City"}, {}},
      {u"SetFieldValueByFind", {u"Contacts", u"City", u"Nowhere"}, {}},
      {u"UpdateRecordByFind", {u"Contacts"}, {u"City=Nowhere", u"1"}},
      {u"RemoveRecordByFind", {u"Contacts"}, {u"1"}},
  };
  const auto callWith = [this](const auto& function, const std::u16string& criteria) {
    std::vector<std::u16string> parameters = function.before;
    parameters.push_back(criteria);
    parameters.insert(parameters.end(), function.after.begin(), function.after.end());
    return answer(std::u16string(u"RyxTavrel_") + function.name, parameters);
  };
  const std::string databaseBefore = database();
  for (const auto& function : functions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(utf8(function.name) + ": " + utf8(c.criteria));
      EXPECT_EQ(callWith(function, c.criteria), std::u16string(u"ERROR: ") + function.name +
                                                    u": A find criterion names no field: \"" +
                                                    c.line + u"\".");
      EXPECT_EQ(database(), databaseBefore) << "the database changed";
    }
    for (const std::u16string& blank :
         {std::u16string(u"\r"), std::u16string(u"\r \r\t"), std::u16string(u" "),
          std::u16string(u"\0=Ann Archer", 12)}) {
      EXPECT_EQ(callWith(function, blank),
                std::u16string(u"ERROR: ") + function.name +
                    u": You must specify the criteria for the find ('FindCriteria' parameter).");
      EXPECT_EQ(database(), databaseBefore) << "the database changed";
    }
  }
  // Blank lines among criteria that name their fields are passed over, and so is an empty
  // criterion that a delimiter leaves.
  EXPECT_EQ(answer(u"RyxTavrel_UpdateRecordByFind",
                   {u"Contacts", u"\rName=Bob Baker;\r \r", u"City=Nowhere", u"1"}),
            u"One or more records were updated in \"Contacts\".");
  std::string cities;
  engine_->file()->executeSQLText("SELECT \"City\" FROM \"Contacts\" ORDER BY rowid", {}, ",",
                                  ",", &cities);
  EXPECT_EQ(cities, "Boston,Nowhere,Dublin,Boston");
  EXPECT_EQ(contactIDs(), "1,2,3,4");
}

// A FieldValues item that names no field would be passed over and its value lost while the
// call answered success: a ";" ends an item ("Name=Smith; Jones"), and so does a line. AddRecord
// and both Update functions refuse it, quoting the item, before anything is changed.
TEST_F(InjectionTest, FieldValuesThatNameNoFieldChangeNothing) {
  const struct {
    std::u16string fieldValues;
    std::u16string item;  // the item the answer quotes
  } cases[] = {
      {u"Name=Smith; Jones", u"Jones"},
      {u"Name=Solo\rjust a stray line", u"just a stray line"},
      {u"City=Paris\r=Rome", u"Rome"},
      {u"City=Chicago; IL", u"IL"},
      {u"Name=1; DROP TABLE Contacts", u"DROP TABLE Contacts"},
      {u"--", u"--"},
      {u"Name=a\r\r 'x' ", u"x"},
  };
  const struct {
    const char16_t* name;
    std::vector<std::u16string> before;  // the parameters before FieldValues
  } functions[] = {
      {u"AddRecord", {u"Contacts"}},
      {u"UpdateRecordByID", {u"Contacts", u"2"}},
      {u"UpdateRecordByFind", {u"Contacts", u"Name=Bob Baker"}},
  };
  const std::string databaseBefore = database();
  for (const auto& function : functions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(utf8(function.name) + ": " + utf8(c.fieldValues));
      std::vector<std::u16string> parameters = function.before;
      parameters.push_back(c.fieldValues);
      EXPECT_EQ(answer(std::u16string(u"RyxTavrel_") + function.name, parameters),
                std::u16string(u"ERROR: ") + function.name + u": A field value names no field: \"" +
                    c.item +
                    u"\". Write a \";\" inside a value as \"\\;\" and a line break as \"<CR>\".");
      EXPECT_EQ(database(), databaseBefore) << "the database changed";
    }
  }
  EXPECT_EQ(contactIDs(), "1,2,3,4");
}

// What the functions store holds exactly what was given, or nothing changes.
TEST_F(InjectionTest, StoredNamesAndValuesHoldExactlyWhatWasGiven) {
  const auto fieldNames = [this] {
    std::vector<std::string> names;
    for (const auto& table : engine_->file()->model().baseTables)
      for (const auto& field : table.fields) names.push_back(table.name + "::" + field.name);
    return names;
  };
  const auto tableNames = [this] {
    std::vector<std::string> names;
    for (const auto& table : engine_->file()->model().baseTables) names.push_back(table.name);
    return names;
  };
  int changes = 0;
  for (const std::u16string& payload : payloads()) {
    SCOPED_TRACE(utf8(payload.substr(0, 40)));
    const std::u16string given = u"N" + payload;
    const std::string stored = utf8(given.substr(0, given.find(u'\0')));

    // A value through EscapeQuotes into an INSERT.
    const ryxhost::FunctionCall escaped =
        call(u"RyxTavrel_EscapeQuotes", {ryxhost::HostValue::fromText(given)});
    const ryxhost::FunctionCall inserted = call(
        u"RyxTavrel_ExecuteSQL",
        {ryxhost::HostValue::fromText(u"INSERT INTO Contacts (Name) VALUES ('" +
                                      escaped.result.text + u"')")});
    plugin().idle(0, 1);
    std::string count;
    std::vector<hostdb::Value> parameters{hostdb::Value::text(stored)};
    ASSERT_TRUE(engine_->file()
                    ->executeSQLText("SELECT COUNT(*) FROM Contacts WHERE Name = ?", parameters,
                                     ",", "\n", &count)
                    .ok());
    if (utf8(inserted.result.text.substr(0, 6)) != "ERROR:") {
      EXPECT_EQ(count, "1") << "the value is stored as given: " << utf8(inserted.result.text);
      ++changes;
    }

    // A field and a table named with it.
    const auto fieldsBefore = fieldNames();
    const ryxhost::FunctionCall field = call(
        u"RyxTavrel_AddField",
        {ryxhost::HostValue::fromText(u"Contacts"), ryxhost::HostValue::fromText(given)});
    plugin().idle(0, 1);
    auto fieldsAfter = fieldNames();
    if (fieldsAfter != fieldsBefore) {
      auto expected = fieldsBefore;
      expected.push_back("Contacts::" + stored);
      std::sort(expected.begin(), expected.end());
      std::sort(fieldsAfter.begin(), fieldsAfter.end());
      EXPECT_EQ(fieldsAfter, expected) << utf8(field.result.text);
      ++changes;
    }
    const auto tablesBefore = tableNames();
    const ryxhost::FunctionCall table =
        call(u"RyxTavrel_AddTable",
             {ryxhost::HostValue::fromText(u"T" + given), ryxhost::HostValue::fromText(u"A=Text")});
    plugin().idle(0, 1);
    auto tablesAfter = tableNames();
    if (tablesAfter != tablesBefore) {
      auto expected = tablesBefore;
      expected.push_back("T" + stored);
      std::sort(expected.begin(), expected.end());
      std::sort(tablesAfter.begin(), tablesAfter.end());
      EXPECT_EQ(tablesAfter, expected) << utf8(table.result.text);
      ++changes;
    }
  }
  std::printf("injection: %d stores held what was given\n", changes);
}

TEST_F(InjectionTest, APreferenceHoldsExactlyWhatWasGiven) {
  for (const std::u16string& payload : payloads()) {
    SCOPED_TRACE(utf8(payload.substr(0, 40)));
    const std::u16string given = u"v" + payload + u"v";
    // A host text is read up to its first 0 unit: that is what was given.
    const std::u16string value = given.substr(0, given.find(u'\0'));
    ASSERT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Injected", given}), u"Preference set.");
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"Injected"}), value);
    // And from the file, after a fresh start.
    stop();
    ryxhost::resetHost();
    ryxhost::setHostEngine(engine_);
    ASSERT_EQ(start(), kInitLoaded);
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"Injected"}), value);
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"Colour"}), u"red");
  }
}

}  // namespace
