// Two sessions side by side on the demo solution, each on its own thread: records written and
// read, calculations calling a plug-in function that sends SQL back in, and a third thread
// changing the schema meanwhile.
#include <string>
#include <thread>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"
#include "sdk/SqliteEngine.h"

using namespace ryxhost;

namespace {

// Checks that concurrent sessions neither lose nor mix up work on one shared engine. The fixture
// installs that engine and registers a plug-in function, which sends its SQL back through the
// environment that evaluates it and tags the answer with the session id. Two writer threads
// insert, count and read back rows under their own name prefix, while a designer thread adds and
// removes schema objects. Threads only tally failures in separate storage; the main thread joins
// them before it reads the tallies and counts the rows.
std::u16string number(long n) { return utf16FromUTF8(std::to_string(n)); }

// Runs its parameter as SQL in the calling environment; answers "<result>#<session id>".
fmx::errcode sessionSqlCallback(fmx::int16, const fmx::ExprEnv& env,
                                const fmx::DataVect& parameters, fmx::Data& result) {
  fmx::TextAutoPtr fileName;
  fmx::DataVectAutoPtr none;
  fmx::DataAutoPtr rows;
  fmx::errcode error = env.ExecuteFileSQLTextResult(parameters.AtAsText(0), *fileName, *none,
                                                    *rows, ',', '\r');
  if (error != 0) return error;
  fmx::LocaleAutoPtr locale;
  // The id suffix shows which session the nested SQL ran in: a count of 1 in session 2 becomes
  // "1#2".
  result.SetAsText(
      *newText(valueOf(*rows).asText() + u"#" + number(static_cast<long>(env.SessionID()))),
      *locale);
  return 0;
}

class SqliteEngineThreadTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    hostdb::Status status;
    engine_ = openDemoSolution({}, &status);
    ASSERT_TRUE(engine_) << status.message;
    setHostEngine(engine_);
    fmx::QuadCharAutoPtr pluginId('T', 'e', 's', 't');
    ASSERT_EQ(fmx::ExprEnv::RegisterExternalFunction(*pluginId, 1, *newText(u"Test_SQL"),
                                                     *newText(u"Test_SQL( sql )"), 1, 1, 0,
                                                     sessionSqlCallback),
              0);
  }

  std::shared_ptr<SqliteEngine> engine_;
};

TEST_F(SqliteEngineThreadTest, TwoSessionsWorkSideBySide) {
  constexpr int kRecords = 60;
  // Indexed directly by session id, so slot 0 stays unused. Each writer touches only its own
  // element, which needs no lock.
  std::vector<int> wrong(3, 0);
  auto session = [&wrong](fmx::ptrtype id) {
    Owned<fmx::ExprEnv> env = newEnvironment(id);
    const std::u16string prefix = u"s" + number(static_cast<long>(id)) + u"-";
    for (int i = 0; i < kRecords; ++i) {
      fmx::DataAutoPtr ignored;
      if (env->ExecuteFileSQLTextResult(
              *newText(uR"(INSERT INTO "Contacts" ("Name", "Credit") VALUES (?, ?))"), *newText(u""),
              *newDataVect({HostValue::fromText(prefix + number(i)), HostValue::fromNumber(i)}),
              *ignored, ',', '\r') != 0) {
        ++wrong[id];
      }
      fmx::DataAutoPtr result;
      // Counts through "Clients" what was inserted through "Contacts", so both names must reach
      // the same records. The prefix hides the other session's rows: in session 1 at i = 0 the
      // answer must be "1#1".
      const std::u16string calculation =
          u"Test_SQL(\"SELECT COUNT(*) FROM \\\"Clients\\\" WHERE \\\"Name\\\" LIKE '" + prefix + u"%'\")";
      if (env->Evaluate(*newText(calculation), *result) != 0 ||
          valueOf(*result).asText() != number(i + 1) + u"#" + number(static_cast<long>(id))) {
        ++wrong[id];
      }
      fmx::RowVectAutoPtr rows;
      // Name and number together are unique, as in "s1-5", so exactly one row with one value must
      // come back.
      if (env->ExecuteFileSQL(*newText(uR"(SELECT "Credit" FROM "Contacts" WHERE "Name" = ?)"),
                              *newText(u""), *newDataVect({HostValue::fromText(prefix + number(i))}),
                              *rows) != 0 ||
          rowsOf(*rows) != std::vector<std::vector<HostValue>>{{HostValue::fromNumber(i)}}) {
        ++wrong[id];
      }
    }
  };
  std::vector<int> schemaFailures;
  auto designer = [&schemaFailures] {
    Owned<fmx::ExprEnv> env = newEnvironment(3);
    for (int i = 0; i < 20; ++i) {
      // Each round undoes its own additions, so the next can create the same names again.
      for (const char16_t* sql : {uR"(CREATE TABLE "Scratch" ("A" varchar))",
                                  uR"(ALTER TABLE "Contacts" ADD "Extra" varchar)",
                                  uR"(ALTER TABLE "Contacts" DROP "Extra")", uR"(DROP TABLE "Scratch")"}) {
        fmx::DataAutoPtr result;
        fmx::errcode error = env->ExecuteFileSQLTextResult(*newText(sql), *newText(u""),
                                                           *newDataVect(), *result, ',', '\r');
        if (error != 0) schemaFailures.push_back(error);
      }
    }
  };
  std::thread first(session, 1), second(session, 2), third(designer);
  // The lambdas hold references to locals here, so all threads must end before those are read or
  // destroyed.
  first.join();
  second.join();
  third.join();

  EXPECT_EQ(wrong[1], 0);
  EXPECT_EQ(wrong[2], 0);
  EXPECT_TRUE(schemaFailures.empty());
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  fmx::DataAutoPtr result;
  ASSERT_EQ(env->Evaluate(*newText(u"Test_SQL(\"SELECT COUNT(*) FROM \\\"Contacts\\\"\")"), *result), 0);
  // Four records are expected beforehand, plus 60 from each writer: "124#1".
  EXPECT_EQ(valueOf(*result).asText(), number(4 + 2 * kRecords) + u"#1");
}

}  // namespace
