// The injection corpus through every parameter of every registered function: quotes,
// semicolons, comment starts, a condition that is always true, the pilcrow and its "<PM>"
// stand-in, a NUL, and a text of a megabyte. Nothing gets out of its place: the database and
// the preferences stay exactly as they were, and what a function stores holds exactly what
// was given.
#include <gtest/gtest.h>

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

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  std::filesystem::path prefsFile_;
};

TEST_F(InjectionTest, EveryParameterOfEveryFunctionTakesTheCorpus) {
  const std::string databaseBefore = database();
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
