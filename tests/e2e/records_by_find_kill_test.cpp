// A removal or update of every found record is one statement, which the host runs whole or not
// at all: ryx-host runs RemoveRecordByFind, or UpdateRecordByFind, of 4,096 records on a
// solution file and is killed (SIGKILL) at moments spread over the run: as it starts, once it
// has opened the file, while the statement runs, right after it and after the answer. SQLite,
// reading the file directly afterwards, finds every found record removed (changed) or none of
// them, and the host opens the file again and reads the same.
//
// The moments are told from outside the host, from the file's write-ahead log as SQLite lays
// it out: the log's index (the "-shm" file) begins with a header whose byte 12 is 1 once the
// index is set up and whose 4 bytes from 16 count the log's committed frames; and a connection
// holds the log's write lock, byte 120 of the index, from its first change to its commit (and
// while it sets the index up). The test reads these in a busy loop, which also reads the
// host's answer, and kills the host a number of loop rounds after a moment; so the kills fall
// before, inside and after the statement on any machine, and nothing waits for a set time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/File.h"
#include "e2e_paths.h"
#include "plugin_support.h"

extern char** environ;

namespace {

// Found records: far more than a statement of the host's SQL engine names as written.
constexpr int kDoublings = 12;
constexpr int kFound = 1 << kDoublings;

enum class Moment { started, opened, writing, committed, answered };

struct KillPoint {
  Moment moment;
  int rounds;  // loop rounds after the moment before the kill
};

// What the loop saw of one run of the host, up to its last look before the kill.
struct HostRun {
  std::string printed;
  std::string answer;  // the host's answer, once printed whole
  bool opened = false;     // the log's index set up, and no one writing
  bool began = false;      // the write lock held since the file was opened
  bool writing = false;    // the write lock held at the last look, since the file was opened
  bool committed = false;  // the log holds committed frames
  bool answered = false;
  // Loop rounds from the file's opening to the first write, with the write lock held, and from
  // the commit to the answer.
  long findingRounds = 0;
  long writingRounds = 0;
  long waitingRounds = 0;
};

// What the log's index shows, when its file `shm` is open.
struct LogIndex {
  bool setUp = false;
  bool committed = false;
  bool writeLocked = false;
};

LogIndex readLogIndex(int shm) {
  LogIndex index;
  unsigned char header[20];
  if (pread(shm, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
    std::uint32_t frames = 0;
    std::memcpy(&frames, header + 16, sizeof frames);
    index.setUp = header[12] == 1;
    index.committed = frames > 0;
  }
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 120;
  lock.l_len = 1;
  index.writeLocked = fcntl(shm, F_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
  return index;
}

class RecordsByFindKillTest : public PluginTest {
 protected:
  // A solution file made by ryx-host, its "Contacts" holding the demo's four records and
  // kFound more in the city Kill, made by the host's own SQL: one, then doubled.
  void SetUp() override {
    PluginTest::SetUp();
    pristine_ = home() / "Pristine.sqlite";
    pid_t maker = spawnHost({"--new-solution", pristine_.string(), "1"}, nullptr, nullptr);
    ASSERT_GT(maker, 0);
    int status = 0;
    ASSERT_EQ(waitpid(maker, &status, 0), maker);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    hostdb::Status opened;
    std::unique_ptr<hostdb::File> file = hostdb::File::open(pristine_.string(), &opened);
    ASSERT_TRUE(file) << opened.message;
    std::vector<std::string> fill = {
        R"(INSERT INTO "Contacts" ("Name", "City") VALUES ('Doomed', 'Kill'))"};
    fill.insert(fill.end(), kDoublings,
                R"(INSERT INTO "Contacts" ("Name", "City") SELECT "Name", "City" FROM "Contacts" WHERE "City" = 'Kill')");
    for (const std::string& sql : fill) {
      std::string ignored;
      const hostdb::Status done = file->executeSQLText(sql, {}, ",", "\r", &ignored);
      ASSERT_TRUE(done.ok()) << sql << ": " << done.message;
    }
    file.reset();
    ASSERT_EQ(cities(pristine_), "Boston|2/Chicago|1/Dublin|1/Kill|" + std::to_string(kFound));
  }

  // ryx-host with `arguments`, its standard input and output the pipes' ends given (null:
  // /dev/null), its errors dropped; the process id, or -1.
  static pid_t spawnHost(const std::vector<std::string>& arguments, const int* input,
                         const int* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
      posix_spawn_file_actions_adddup2(&actions, input[0], 0);
      posix_spawn_file_actions_addclose(&actions, input[1]);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (output) {
      posix_spawn_file_actions_adddup2(&actions, output[1], 1);
      posix_spawn_file_actions_addclose(&actions, output[0]);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {RYX_HOST_COMMAND};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t host = -1;
    const int spawned = posix_spawn(&host, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? host : -1;
  }

  // The cities of "Contacts" with their counts, as SQLite reads the file.
  static std::string cities(const std::filesystem::path& file) {
    return sqliteAnswer(file,
                        R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY "City" ORDER BY "City")");
  }

  // The host running `calculation` on `file`, killed at `point`.
  HostRun killDuring(const std::filesystem::path& file, const std::string& calculation,
                     KillPoint point) {
    HostRun run;
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
      ADD_FAILURE() << "pipe";
      return run;
    }
    const pid_t host = spawnHost({"--solution", file.string()}, input, output);
    close(input[0]);
    close(output[1]);
    if (host <= 0) {
      ADD_FAILURE() << "spawn";
      return run;
    }
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    // The input stays open, so the host waits for more rather than ending its session.
    const std::string line = calculation + "\n";
    EXPECT_EQ(write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));

    // The host echoes the calculation after "> ", and prints its answer on the next line.
    const std::string echo = "> " + calculation + "\n";
    const std::string shmPath = file.string() + "-shm";
    int shm = -1;
    long since = -1;  // loop rounds since the moment was reached
    // Only against a host that hangs: the loop never waits, and the moments come far sooner.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (since < point.rounds) {
      char buffer[4096];
      const ssize_t got = read(output[0], buffer, sizeof buffer);
      if (got > 0) run.printed.append(buffer, static_cast<size_t>(got));
      if (const size_t at = run.printed.find(echo); !run.answered && at != std::string::npos) {
        const size_t from = at + echo.size();
        if (const size_t end = run.printed.find('\n', from); end != std::string::npos) {
          run.answer = run.printed.substr(from, end - from);
          run.answered = true;
        }
      }
      if (shm < 0) shm = open(shmPath.c_str(), O_RDONLY | O_CLOEXEC);
      if (shm >= 0) {
        const LogIndex index = readLogIndex(shm);
        // The index is set up under the write lock: only once it is free is the file open.
        run.opened = run.opened || (index.setUp && !index.writeLocked);
        run.writing = run.opened && index.writeLocked;
        run.began = run.began || run.writing;
        run.committed = run.committed || index.committed;
      }
      if (run.opened && !run.began) ++run.findingRounds;
      if (run.writing) ++run.writingRounds;
      if (run.committed && !run.answered) ++run.waitingRounds;
      bool reached = false;
      switch (point.moment) {
        case Moment::started: reached = true; break;
        case Moment::opened: reached = run.opened; break;
        case Moment::writing: reached = run.began; break;
        case Moment::committed: reached = run.committed; break;
        case Moment::answered: reached = run.answered; break;
      }
      // Past its answer the host changes nothing more: a moment it passed unseen ends the wait.
      if (since >= 0 || reached || run.answered) ++since;
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "the host neither answered nor reached the moment:\n" << run.printed;
        break;
      }
    }
    kill(host, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(host, &status, 0), host);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the host ended before it was killed:\n" << run.printed;
    if (shm >= 0) close(shm);
    close(input[1]);
    close(output[0]);
    return run;
  }

  // Kills the host at moments spread over runs of `calculation`, each on a copy of the pristine
  // file; after each kill the copy holds `none` or `all` as its cities. A first run, killed
  // after its answer, measures the run's stretches in loop rounds; the kills of the others
  // fall through each stretch. Some kill must fall while the statement runs and leave none, and
  // some right after it, before the answer, and leave all: runs are added until they have, as
  // a busy machine may take the loop away for a while.
  void expectAllOrNone(const std::string& calculation, const std::string& answer,
                       const std::string& none, const std::string& all) {
    bool killedInside = false;
    bool killedRightAfter = false;
    int runs = 0;
    const auto killAt = [&](KillPoint point) {
      SCOPED_TRACE("kill " + std::to_string(runs) + ": moment " +
                   std::to_string(static_cast<int>(point.moment)) + " + " +
                   std::to_string(point.rounds) + " rounds");
      const std::filesystem::path file = home() / ("Run" + std::to_string(runs++) + ".sqlite");
      std::filesystem::copy_file(pristine_, file);
      const HostRun run = killDuring(file, calculation, point);
      const std::string found = cities(file);
      EXPECT_TRUE(found == none || found == all) << found;
      if (point.moment == Moment::started) {
        EXPECT_EQ(found, none);
      }
      if (run.answered) {
        EXPECT_EQ(run.answer, answer);
        EXPECT_EQ(found, all);
      }
      killedInside = killedInside || (run.writing && found == none);
      killedRightAfter = killedRightAfter || (run.committed && !run.answered && found == all);
      // The host opens the file again and reads what SQLite read.
      hostdb::Status opened;
      std::unique_ptr<hostdb::File> reopened = hostdb::File::open(file.string(), &opened);
      EXPECT_TRUE(reopened) << opened.message;
      std::string byHost;
      if (reopened)
        reopened->executeSQLText(
            R"(SELECT "City", COUNT(*) FROM "Contacts" GROUP BY "City" ORDER BY "City")", {}, "|",
            "/", &byHost);
      EXPECT_EQ(byHost, found);
      return run;
    };

    const HostRun whole = killAt({Moment::answered, 0});
    ASSERT_EQ(whole.answer, answer) << whole.printed;
    const auto part = [](long rounds, int eighths) { return static_cast<int>(rounds * eighths / 8); };
    std::vector<KillPoint> points = {{Moment::started, 0}, {Moment::opened, 0}};
    for (const int eighths : {2, 4, 6})
      points.push_back({Moment::opened, part(whole.findingRounds, eighths)});
    for (const int eighths : {0, 1, 2, 4, 6, 7, 8})
      points.push_back({Moment::writing, part(whole.writingRounds, eighths)});
    for (const int eighths : {0, 2, 4, 6})
      points.push_back({Moment::committed, part(whole.waitingRounds, eighths)});
    for (const KillPoint& point : points) killAt(point);
    for (int more = 0; more < 20 && !(killedInside && killedRightAfter); ++more)
      killAt({killedInside ? Moment::committed : Moment::writing, 0});
    EXPECT_TRUE(killedInside) << "no kill fell inside the statement";
    EXPECT_TRUE(killedRightAfter) << "no kill fell between the statement and the answer";
  }

  std::filesystem::path pristine_;
};

TEST_F(RecordsByFindKillTest, AKilledRemovalRemovesEveryFoundRecordOrNone) {
  expectAllOrNone(R"(RyxTavrel_RemoveRecordByFind( "Contacts" ; "City=Kill" ; 1 ))",
                  "One or more records were removed from \"Contacts\".",
                  "Boston|2/Chicago|1/Dublin|1/Kill|" + std::to_string(kFound),
                  "Boston|2/Chicago|1/Dublin|1");
}

TEST_F(RecordsByFindKillTest, AKilledUpdateChangesEveryFoundRecordOrNone) {
  expectAllOrNone(R"(RyxTavrel_UpdateRecordByFind( "Contacts" ; "City=Kill" ; "City=Done" ; 1 ))",
                  "One or more records were updated in \"Contacts\".",
                  "Boston|2/Chicago|1/Dublin|1/Kill|" + std::to_string(kFound),
                  "Boston|2/Chicago|1/Done|" + std::to_string(kFound) + "/Dublin|1");
}

// A value that spells the end of a chain of record ids, written to every found record and
// found again: the statements end in their own chain, and the value stays text.
TEST_F(RecordsByFindKillTest, AValueThatSpellsAChainStaysText) {
  const std::string value = R"(Kill' WHERE rowid=1 or rowid=2)";
  const std::filesystem::path file = home() / "Hostile.sqlite";
  std::filesystem::copy_file(pristine_, file);
  HostRun run = killDuring(file,
                           R"(RyxTavrel_UpdateRecordByFind( "Contacts" ; "City=Kill" ; "City=\")" +
                               value + R"(\"" ; 1 ))",
                           {Moment::answered, 0});
  EXPECT_EQ(run.answer, "One or more records were updated in \"Contacts\".") << run.printed;
  EXPECT_EQ(cities(file), "Boston|2/Chicago|1/Dublin|1/" + value + "|" + std::to_string(kFound));

  run = killDuring(file,
                   R"(RyxTavrel_RemoveRecordByFind( "Contacts" ; "City=\")" + value + R"(\"" ; 1 ))",
                   {Moment::answered, 0});
  EXPECT_EQ(run.answer, "One or more records were removed from \"Contacts\".") << run.printed;
  EXPECT_EQ(cities(file), "Boston|2/Chicago|1/Dublin|1");
  EXPECT_EQ(sqliteAnswer(file, R"(SELECT rowid, "Name" FROM "Contacts" WHERE rowid <= 2)"),
            "1|Ann Archer/2|Bob Baker");
}

}  // namespace
