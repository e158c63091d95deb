// Two sessions side by side: calls from several threads on one file and on two files at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// The fixture's base supplies the `file`, `text` and `run` that the tests below use.
class ThreadTest : public DemoFile {};

// Two writers and two readers share one `file`. Rows inserted through "Clients" are counted
// through "Contacts", so both names must reach the same rows.
TEST_F(ThreadTest, SessionsOnOneFileKeepTheirResultsApart) {
  constexpr int kRounds = 200;
  // Atomic because four threads add to it; it is read once they have been joined.
  std::atomic<int> failures{0};
  // No other thread writes this writer's city, so its own counts are exact whatever the others do:
  // after round i the city has i + 1 rows and a highest credit of i, for example 1 and 0 after the
  // first. This holds as long as no row has the city beforehand.
  auto writer = [&](const std::string& city) {
    for (int i = 0; i < kRounds; ++i) {
      std::string out;
      Status s = file->executeSQLText(R"(INSERT INTO "Clients" ("Name", "City", "Credit") VALUES (?, ?, ?))",
                                      {Value::text(city + std::to_string(i)), Value::text(city), Value::number(std::int64_t{i})},
                                      ",", "\r", &out);
      if (!s.ok()) ++failures;
      std::vector<Row> rows;
      s = file->executeSQL(R"(SELECT COUNT(*), MAX("Credit") FROM "Contacts" WHERE "City" = ?)", {Value::text(city)}, &rows);
      // The size is tested before `rows[0]` is touched, so an empty result counts as a failure and
      // is not indexed.
      if (!s.ok() || rows.size() != 1 || rows[0][0] != Value::number(std::int64_t{i + 1}) ||
          rows[0][1] != Value::number(std::int64_t{i})) {
        ++failures;
      }
    }
  };
  auto reader = [&](const Window& window, const std::string& expected) {
    EvalOptions options;
    // Points at the thread's own copy of its Window, which lives until the thread's function
    // returns.
    options.window = &window;
    for (int i = 0; i < kRounds; ++i) {
      Value v;
      Status s = file->evaluate("Get(LayoutTableName) & \"/\" & ValueCount(FieldNames(Get(FileName);Get(LayoutName)))", &v, options);
      if (!s.ok() || v.asText() != expected) ++failures;
    }
  };
  std::thread a(writer, "Oslo");
  std::thread b(writer, "Rome");
  // Each reader expects its own layout's table and field count, so a window leaking from one
  // thread's evaluation into the other's would change the text.
  std::thread c(reader, Window{"Contact Details", 1}, "Contacts/6");
  std::thread d(reader, Window{"Invoice List", 2}, "Invoices/5");
  // All four are joined before the lambdas and the counter they capture by reference go out of
  // scope.
  a.join();
  b.join();
  c.join();
  d.join();
  EXPECT_EQ(failures.load(), 0);
  // 4 rows beforehand and 200 from each writer make 404.
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts")"), std::to_string(4 + 2 * kRounds));
  // Counting distinct row ids gives 404 as well only if no two inserts were handed the same id.
  EXPECT_EQ(text(R"(SELECT COUNT(DISTINCT rowid) FROM "Clients")"), std::to_string(4 + 2 * kRounds));
}

TEST_F(ThreadTest, SchemaChangesWhileOthersQuery) {
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    // Runs until the main thread has finished its schema changes, so the number of rounds varies
    // from run to run.
    while (!done) {
      std::string out;
      Status s = file->executeSQLText(R"(SELECT "Name" FROM "Clients" WHERE rowid = 1)", {}, ",", "\r", &out);
      if (!s.ok() || out != "Ann Archer") ++failures;
      Value v;
      // Only success is checked: the number of tables changes while the main thread creates and
      // drops them.
      if (!file->evaluate("ValueCount(TableNames(Get(FileName)))", &v).ok()) ++failures;
    }
  });
  for (int i = 0; i < 30; ++i) {
    std::string name = "T" + std::to_string(i);
    // EXPECT and not ASSERT: an early return here would destroy a thread still joinable, which
    // ends the whole process.
    EXPECT_TRUE(run("CREATE TABLE \"" + name + "\" (\"a\" varchar)").ok());
    EXPECT_TRUE(run("ALTER TABLE \"" + name + "\" ADD \"b\" numeric").ok());
    EXPECT_TRUE(run("DROP TABLE \"" + name + "\"").ok());
  }
  // Must come before the join, or the reader would never leave its loop.
  done = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(ThreadTwoFilesTest, TwoFilesWorkSideBySide) {
  Status status;
  auto sales = createDemoSolution("", &status);
  ASSERT_TRUE(sales) << status.message;
  auto other = File::create("", "Other", &status);
  ASSERT_TRUE(other) << status.message;
  std::string out;
  ASSERT_TRUE(other->executeSQLText(R"(CREATE TABLE "Notes" ("Text" varchar))", {}, ",", "\r", &out).ok());
  std::atomic<int> failures{0};
  // The row count itself isn't compared, only that the query succeeds; the file name is what shows
  // that an evaluation ran against its own file.
  auto work = [&](File& f, const std::string& table, const std::string& expectedName) {
    for (int i = 0; i < 200; ++i) {
      std::string result;
      if (!f.executeSQLText("SELECT COUNT(*) FROM \"" + table + "\"", {}, ",", "\r", &result).ok()) ++failures;
      Value v;
      if (!f.evaluate("Get(FileName)", &v).ok() || v.asText() != expectedName) ++failures;
    }
  };
  // `std::ref` hands over the file itself, since a thread otherwise copies its arguments. Both
  // files outlive the threads, which are joined below.
  std::thread a(work, std::ref(*sales), "Contacts", "Sales");
  std::thread b(work, std::ref(*other), "Notes", "Other");
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace hostdb::testing
