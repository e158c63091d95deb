// A solution file whose host dies mid-work: ryx-host adds records one calculation at a time
// and is killed (SIGKILL) while calculations are still waiting. The file, read by SQLite
// directly and opened by the host again, is whole and holds every record whose answer was
// printed, and nothing but the records from the first on: a prefix of the calculations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "db/File.h"
#include "e2e_paths.h"
#include "plugin_support.h"

extern char** environ;

namespace {

constexpr int kCalls = 1000;
// Answers seen before the host is killed: well inside the run.
constexpr int kKillAfter = 300;
const std::string kAdded = "A record was added to \"Log\".";

class SolutionFileCrashTest : public PluginTest {};

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(SolutionFileCrashTest, AFileWhoseHostIsKilledHoldsAPrefixOfTheAddedRecords) {
  const std::string path = (home() / "Crash.db").string();
  {
    hostdb::Status status;
    std::unique_ptr<hostdb::File> file = hostdb::File::create(path, "Crash", &status);
    ASSERT_TRUE(file) << status.message;
    std::string ignored;
    status = file->executeSQLText(R"(CREATE TABLE "Log" ("N" numeric))", {}, ",", "\r", &ignored);
    ASSERT_TRUE(status.ok()) << status.message;
  }

  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::vector<std::string> arguments = {RYX_HOST_COMMAND, "--solution", path};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t host = -1;
  const int spawned = posix_spawn(&host, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  ASSERT_EQ(spawned, 0);

  // Every calculation at once (they fit the pipe); the input stays open, so the host waits
  // for more rather than ending its session.
  std::string calculations;
  for (int n = 1; n <= kCalls; ++n)
    calculations += "RyxTavrel_AddRecord( \"Log\" ; \"N=" + std::to_string(n) + "\" )\n";
  ASSERT_EQ(write(input[1], calculations.data(), calculations.size()),
            static_cast<ssize_t>(calculations.size()));

  std::string printed;
  char buffer[4096];
  while (countOf(printed, kAdded) < kKillAfter) {
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;
    printed.append(buffer, static_cast<size_t>(got));
  }
  kill(host, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(host, &status, 0), host);
  close(input[1]);
  close(output[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the host ended before it was killed:\n" << printed;
  const int answered = countOf(printed, kAdded);
  ASSERT_GE(answered, kKillAfter) << printed;

  // SQLite directly: the file is whole, and its records are 1, 2, ... in the order added.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  std::vector<std::string> check;
  auto collect = [](void* into, int, char** values, char**) {
    static_cast<std::vector<std::string>*>(into)->push_back(values[0] ? values[0] : "NULL");
    return 0;
  };
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA integrity_check", collect, &check, nullptr), SQLITE_OK);
  std::vector<std::string> records;
  ASSERT_EQ(sqlite3_exec(db, "SELECT \"N\" FROM \"Log\" ORDER BY rowid", collect, &records, nullptr),
            SQLITE_OK);
  sqlite3_close_v2(db);
  EXPECT_EQ(check, std::vector<std::string>{"ok"});
  ASSERT_GE(records.size(), static_cast<size_t>(answered));
  ASSERT_LE(records.size(), static_cast<size_t>(kCalls));
  for (size_t k = 0; k < records.size(); ++k) ASSERT_EQ(records[k], std::to_string(k + 1)) << k;

  // The host opens it again and counts the same records.
  hostdb::Status opened;
  std::unique_ptr<hostdb::File> file = hostdb::File::open(path, &opened);
  ASSERT_TRUE(file) << opened.message;
  std::string count;
  ASSERT_TRUE(file->executeSQLText(R"(SELECT COUNT(*) FROM "Log")", {}, ",", "\r", &count).ok());
  EXPECT_EQ(count, std::to_string(records.size()));
}

}  // namespace
