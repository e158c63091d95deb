// ExecuteSQLEx against a second file open in the host: its statements, its "?" values, its
// stored rows and its schema changes reach that file and no other.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/File.h"
#include "functions/FunctionCallbacks.h"
#include "functions/function_machine.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLQueue.h"

namespace {

using ryxhost::HostValue;

// Each test gets a demo solution as the front file with a second file, Notes, open behind it. Memo
// exists only in Notes, so an answer built from Memo proves that the statement went there.
class OtherFileTest : public FunctionMachine {
 protected:
  // Notes is filled directly through hostdb before the engine becomes the host's, so the seed rows
  // do not depend on the callbacks under test. A failed assertion here skips the test body, but
  // TearDown still runs.
  void SetUp() override {
    FunctionMachine::SetUp();
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_NE(engine_, nullptr) << status.message;
    std::shared_ptr<hostdb::File> notes = hostdb::File::create({}, "Notes", &status);
    ASSERT_TRUE(notes) << status.message;
    for (const char* statement :
         {"CREATE TABLE \"Memo\" (\"Text\" varchar, \"N\" numeric, \"On\" date)",
          "INSERT INTO \"Memo\" (\"Text\", \"N\", \"On\") VALUES ('hello', 1, DATE '2024-03-15')",
          "INSERT INTO \"Memo\" (\"Text\", \"N\", \"On\") VALUES ('it''s', 2, DATE '2024-03-16')"}) {
      std::vector<hostdb::Row> rows;
      ASSERT_TRUE(notes->executeSQL(statement, {}, &rows).ok()) << statement;
    }
    ASSERT_TRUE(engine_->addFile(notes).ok());
    ryxhost::setHostEngine(engine_);
    environment_ = ryxhost::newEnvironment(1);
  }
  // Teardown runs in reverse: the environment goes while the engine is still the host's, then the
  // host lets go of the engine, then the fixture's own reference is dropped.
  void TearDown() override {
    environment_.reset();
    ryxhost::setHostEngine(nullptr);
    engine_.reset();
    FunctionMachine::TearDown();
  }

  std::string sqlEx(const std::vector<HostValue>& parameters) {
    return call(&ExecuteSQLExFunctionCallback, parameters).text();
  }
  static HostValue text(const char16_t* units) { return HostValue::fromText(units); }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(OtherFileTest, StatementsAndValuesReachTheFileNamed) {
  const char16_t* select = u"SELECT \"Text\", \"N\" FROM \"Memo\" ORDER BY \"N\"";
  // The empty fifth parameter leaves the row separator at its default, the carriage return between
  // the two rows.
  EXPECT_EQ(sqlEx({text(u"Notes"), text(select), text(u"0"), text(u"|"), text(u"")}),
            "hello|1\rit's|2");
  // File names are found without regard to case, and given trimmed.
  EXPECT_EQ(sqlEx({text(u" notes "), text(select), text(u"0"), text(u"|"), text(u"")}),
            "hello|1\rit's|2");
  // The value is passed as a date, not as quoted text, and matches only the row of 16 March.
  EXPECT_EQ(sqlEx({text(u"Notes"), text(u"SELECT \"Text\" FROM \"Memo\" WHERE \"On\" = ?"),
                   text(u"0"), text(u""), text(u""), HostValue::fromDate(2024, 3, 16)}),
            "it's");
  // The front file has no Memo; ExecuteSQL always asks the front file.
  const std::string front = sqlEx({text(u""), text(select)});
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the engine's own wording open.
  EXPECT_EQ(front.rfind("ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: ", 0), 0u)
      << front;
  EXPECT_EQ(call(&ExecuteSQLFunctionCallback, {text(u"SELECT COUNT(*) FROM \"Contacts\"")}).text(),
            "4");
}

TEST_F(OtherFileTest, StoredRowsComeFromTheFileNamed) {
  // The third parameter, 1, stores the rows, so the call itself answers with empty text. N > 1
  // leaves just the row with N = 2.
  EXPECT_EQ(sqlEx({text(u"Notes"), text(u"SELECT \"N\", \"On\", \"Text\" FROM \"Memo\" WHERE \"N\" > ?"),
                   text(u"1"), text(u""), text(u""), HostValue::fromNumber(1)}),
            "");
  EXPECT_EQ(call(&GetRecordDataRowCountFunctionCallback, {}).text(), "1");
  EXPECT_EQ(call(&GetRecordDataColumnCountFunctionCallback, {}).text(), "3");
  // Rows and columns count from 0, and columns follow the SELECT list: N, On, Text.
  const auto cell = [&](double column) {
    return call(&GetRecordDataFunctionCallback,
                {HostValue::fromNumber(0), HostValue::fromNumber(column)})
        .result;
  };
  EXPECT_EQ(cell(0), HostValue::fromNumber(2));
  EXPECT_EQ(cell(1), HostValue::fromDate(2024, 3, 16));
  EXPECT_EQ(cell(2), HostValue::fromText(u"it's"));
}

TEST_F(OtherFileTest, ASchemaChangeIsQueuedForTheFileNamedAndMadeThereAtIdle) {
  EXPECT_EQ(sqlEx({text(u"Notes"), text(u"CREATE TABLE \"Later\" (\"A\" varchar)")}),
            "SQL Queued.");
  const HostValue none = call(&ExecuteSQLExFunctionCallback,
                              {text(u"Notes"), text(u"SELECT COUNT(*) FROM \"Later\"")})
                             .result;
  // A table that existed would count 0 rows, so any other answer shows that the statement is still
  // only queued.
  EXPECT_NE(ryxhost::utf8FromUTF16(none.asText()), "0") << "not made before idle";
  // This stands in for the host's idle time. It must come between the two counts, since the table
  // is made here.
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_EQ(sqlEx({text(u"Notes"), text(u"SELECT COUNT(*) FROM \"Later\"")}), "0");
  const std::string front = sqlEx({text(u""), text(u"SELECT COUNT(*) FROM \"Later\"")});
  EXPECT_EQ(front.rfind("ERROR: ExecuteSQLEx: ", 0), 0u) << "the front file has none: " << front;
}

}  // namespace
