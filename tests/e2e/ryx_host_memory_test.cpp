// ryx-host with a limit on its address space, small enough that a calculation runs out of memory
// well inside the most characters a text holds: the calculation answers the host's error 7,
// "Running out of memory", whether a text function, a change of letter case or the host's own
// ExecuteSQL ran out; the calculations after it run, and the solution file, read by SQLite
// directly, is whole and holds the record added after them. And the most memory ryx-host holds
// while it removes 131,072 found records, and while it answers a compound query of 10,001
// SELECTs, beside a run that only evaluates 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/SqlFunctions.h"
#include "e2e_paths.h"
#include "plugin_support.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

// Room for the host, the plug-in, their libraries and threads, and a text of a few hundred MB,
// not of a gigabyte.
constexpr rlim_t kAddressSpace = rlim_t{768} << 20;

const std::string kOutOfMemory = "Error 7: Running out of memory.";

std::string content(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct LimitedRun {
  int status = -1;  // the exit status, or -1 when the process ended otherwise
  int signal = 0;   // the signal that ended it
  long peakKB = 0;  // its largest resident set
  std::string out;
  std::string err;
};

class RyxHostMemoryTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (kSanitizerBuild) GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a limit on the address space";
  }

  // ryx-host with these arguments, its address space limited to `limit` bytes, in the temporary
  // home.
  LimitedRun run(const std::vector<std::string>& arguments, rlim_t limit) {
    const std::string out = (home() / "stdout.txt").string();
    const std::string err = (home() / "stderr.txt").string();
    std::vector<std::string> texts = {RYX_HOST_COMMAND};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"HOME=" + home().string()};
    for (char** variable = environ; *variable; ++variable) {
      if (std::strncmp(*variable, "HOME=", 5) != 0) environment.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Between fork and exec only calls that are safe there: everything is made beforehand.
    const pid_t child = fork();
    if (child == 0) {
      const rlimit space{limit, limit};
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
          setrlimit(RLIMIT_AS, &space) != 0)
        _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    LimitedRun result;
    int status = 0;
    rusage usage{};
    EXPECT_GT(child, 0);
    if (child <= 0 || wait4(child, &status, 0, &usage) != child) return result;
    result.peakKB = usage.ru_maxrss;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = content(out);
    result.err = content(err);
    return result;
  }
};

// What ryx-host prints of a calculation and its answer.
std::string printed(const std::string& calculation, const std::string& answer) {
  return "> " + calculation + "\n" + answer + "\n";
}

TEST_F(RyxHostMemoryTest, ACalculationThatRunsOutOfMemoryAnswersError7AndTheNextOnesRun) {
  const std::string solution = (home() / "Sales.sqlite").string();
  const std::string tenX = "a = \"XXXXXXXXXX\" ; b = Substitute ( a ; \"X\" ; a ) ; c = Substitute ( b ; \"X\" ; b )";
  // 900 million characters, within the most a text holds, made from 100 million.
  const std::string substitute =
      "Let ( [ " + tenX +
      " ; d = Substitute ( c ; \"X\" ; c ) ; e = Substitute ( d ; \"X\" ; \"abcdefghi\" ) ] ; Left ( e ; 5 ) )";
  // 125 million ß: 250 MB, which fits, and as many again once each is SS, which does not.
  const std::string upper = "Let ( [ " + tenX +
                            " ; s = Substitute ( Left ( c ; 1250 ) ; \"X\" ; \"\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\" ) ]"
                            " ; Length ( Upper ( Substitute ( c ; \"X\" ; s ) ) ) )";
  // A million blanks a row, in every row of 15 copies of Contacts (4^15 rows).
  std::string crossJoin = "ExecuteSQL ( \"SELECT SPACE(1000000) FROM \\\"Contacts\\\" c1";
  for (int k = 2; k <= 15; ++k) crossJoin += ", \\\"Contacts\\\" c" + std::to_string(k);
  crossJoin += "\" ; \"\" ; \"\" )";
  const std::string next = "Left ( \"next\" ; 4 )";
  const std::string add = "RyxTavrel_AddRecord ( \"Contacts\" ; \"Name=After\" )";
  const std::string count = "ExecuteSQL ( \"SELECT COUNT(*) FROM \\\"Contacts\\\" WHERE \\\"Name\\\" = ?\" ; \"\" ; \"\" ; \"After\" )";

  const LimitedRun run =
      this->run({"--new-solution", solution, substitute, next, upper, next, crossJoin, next, add, count}, kAddressSpace);
  ASSERT_EQ(run.signal, 0) << run.out << run.err;
  EXPECT_EQ(run.status, 3) << run.out << run.err;  // a calculation failed
  for (const auto& [calculation, answer] :
       std::vector<std::pair<std::string, std::string>>{{substitute, kOutOfMemory},
                                                        {upper, kOutOfMemory},
                                                        {crossJoin, kOutOfMemory},
                                                        {add, "A record was added to \"Contacts\"."},
                                                        {count, "1"}}) {
    EXPECT_NE(run.out.find(printed(calculation, answer)), std::string::npos) << calculation << "\n" << run.out << run.err;
  }
  EXPECT_NE(run.out.find(printed(next, "next") + "\n" + printed(add, "A record was added to \"Contacts\".")), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Session 1 ended; plug-in shut down."), std::string::npos) << run.out << run.err;

  // SQLite directly: the file is whole, with the demo's four contacts and the one added.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(solution.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The number order that the file's number fields declare, for the check to read their indexes.
  hostdb::detail::installSqlFunctions(db);
  std::vector<std::string> values;
  auto collect = [](void* into, int, char** row, char**) {
    static_cast<std::vector<std::string>*>(into)->push_back(row[0] ? row[0] : "NULL");
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA integrity_check", collect, &values, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "SELECT \"Name\" FROM \"Contacts\" ORDER BY ROWID DESC LIMIT 1", collect, &values, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "SELECT COUNT(*) FROM \"Contacts\"", collect, &values, nullptr), SQLITE_OK);
  sqlite3_close_v2(db);
  EXPECT_EQ(values, (std::vector<std::string>{"ok", "After", "5"}));
}

// Found records: as many as a user's large table may give.
constexpr int kFoundDoublings = 17;

// Removing every found record of a large find holds the statement that names them in few copies,
// none of them kept after its call, and gives back the found rows' text before it runs: ryx-host
// takes at most 15 MB more at its peak than it takes to evaluate 1 on the same file. What it
// takes (about 13.5 MB) is the statement in the plug-in and in the host's text (4 MB each in
// UTF-16), in UTF-8 for SQLite (2 MB), its ids and SQLite's pages; one more copy of the
// statement in UTF-16, or one in UTF-8 with the found rows' text (1.5 MB), would pass 15 MB.
TEST_F(RyxHostMemoryTest, RemovingManyFoundRecordsHoldsTheirStatementOnce) {
  const std::filesystem::path pristine = home() / "Pristine.sqlite";
  const LimitedRun made = run({"--new-solution", pristine.string(), "1"}, RLIM_INFINITY);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  // The records of the city Kill, made through SQLite: one, then doubled.
  std::string fill = R"(BEGIN; INSERT INTO "Contacts" ("Name", "City") VALUES ('Doomed', 'Kill');)";
  for (int i = 0; i < kFoundDoublings; ++i)
    fill += R"( INSERT INTO "Contacts" ("Name", "City") SELECT "Name", "City" FROM "Contacts" WHERE "City" = 'Kill';)";
  fill += " COMMIT;";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(pristine.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  hostdb::detail::installSqlFunctions(db);
  EXPECT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
  sqlite3_close_v2(db);
  const std::string kill = "Kill|" + std::to_string(1 << kFoundDoublings);
  ASSERT_EQ(sqliteAnswer(pristine, R"(SELECT "City", COUNT(*) FROM "Contacts" WHERE "City" = 'Kill' GROUP BY "City")"), kill);

  // Each run on a copy of the filled file.
  const auto runOnCopy = [&](const std::string& calculation) {
    const std::filesystem::path copy = home() / "Copy.sqlite";
    for (const char* log : {"-wal", "-shm"}) std::filesystem::remove(copy.string() + log);
    std::filesystem::copy_file(pristine, copy, std::filesystem::copy_options::overwrite_existing);
    return run({"--solution", copy.string(), calculation}, RLIM_INFINITY);
  };
  const LimitedRun bare = runOnCopy("1");
  ASSERT_EQ(bare.status, 0) << bare.out << bare.err;
  const std::string removal = R"(RyxTavrel_RemoveRecordByFind( "Contacts" ; "City=Kill" ; 1 ))";
  const LimitedRun removed = runOnCopy(removal);
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_NE(removed.out.find(printed(removal, "One or more records were removed from \"Contacts\".")),
            std::string::npos)
      << removed.out;
  EXPECT_EQ(sqliteAnswer(home() / "Copy.sqlite", R"(SELECT COUNT(*) FROM "Contacts" WHERE "City" = 'Kill')"), "0");
  EXPECT_LE(removed.peakKB - bare.peakKB, 15 * 1024)
      << "bare " << bare.peakKB << " kB, removal " << removed.peakKB << " kB";
}

// A compound query of 10,001 SELECTs (as a user's generated report may send) is translated with
// memory in proportion to its text: ryx-host takes less than 80 MB more at its peak than it
// takes to evaluate 1 on the same file. It answers as two of the queries do, or with SQLite's
// refusal of so many terms, and the next calculation runs.
TEST_F(RyxHostMemoryTest, TenThousandUnionsTakeMemoryInProportionToTheStatement) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  const LimitedRun made = run({"--new-solution", solution.string(), "1"}, RLIM_INFINITY);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const LimitedRun bare = run({"--solution", solution.string(), "1"}, RLIM_INFINITY);
  ASSERT_EQ(bare.status, 0) << bare.out << bare.err;

  // The statement is built by the calculation: one argument of its size would pass the most a
  // command line takes.
  const std::string query = R"(u = "SELECT \"Name\" FROM \"Contacts\"")";
  const std::string unions = "Let ( [ " + query +
                             R"( ; a = "XXXXXXXXXX" ; b = Substitute ( a ; "X" ; a ) ; c = Substitute ( b ; "X" ; b ) ])"
                             R"( ; RyxTavrel_ExecuteSQL ( u & Substitute ( c ; "X" ; " UNION " & u ) ; "," ; "/" ) ))";
  const std::string two = "Let ( " + query + R"( ; RyxTavrel_ExecuteSQL ( u & " UNION " & u ; "," ; "/" ) ))";
  const LimitedRun ran = run({"--solution", solution.string(), unions, two}, RLIM_INFINITY);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const std::string names = "Ann Archer/Bob Baker/Cleo O'Brien/dana dale";
  EXPECT_NE(ran.out.find(printed(two, names)), std::string::npos) << ran.out;
  const bool answered = ran.out.find(printed(unions, names)) != std::string::npos ||
                        ran.out.find(printed(unions, "ERROR: ExecuteSQL: Error Executing SQL; FileMaker Error: Too many terms in compound SELECT.")) != std::string::npos;
  EXPECT_TRUE(answered) << ran.out;
  EXPECT_LE(ran.peakKB - bare.peakKB, 80 * 1024) << "bare " << bare.peakKB << " kB, 10,000 UNIONs " << ran.peakKB << " kB";
}
}  // namespace
