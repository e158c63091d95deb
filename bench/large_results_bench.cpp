// Large results end to end: one whole ryx-host process (start, the solution opened, one
// calculation, its answer printed, exit) reading 131,072 rows of three fields, through the
// plug-in (RyxTavrel_ExecuteSQL, RyxTavrel_ExecuteSQLEx, RyxTavrel_FindRecords) beside the host's
// own ExecuteSQL of the same rows, which is the floor (for FindRecords, of the statement it
// sends). Before timing, each process's whole
// output is compared with the host's own: a difference of one byte fails the benchmark. Run
// with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_paths.h"
#include "db/File.h"
#include "people_rows.h"
#include "temporary_folder.h"

extern char** environ;

namespace {

constexpr int kRows = 131072;

// The processor time (user and system) of every ryx-host process so far: on a busy machine a
// steadier measure than the time on the clock.
double gChildSeconds = 0;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// A temporary HOME holding the solution file, removed when the program ends.
class Solution {
 public:
  static Solution& get() {
    static Solution solution;
    return solution;
  }
  const std::string& path() const { return path_; }
  const std::string& home() const { return home_.path(); }

 private:
  Solution() : path_(home_.path() + "/Large.db") {
    {
      hostdb::Status status;
      std::unique_ptr<hostdb::File> file = hostdb::File::create(path_, "Large", &status);
      std::string ignored;
      if (file)
        status = file->executeSQLText(
            R"(CREATE TABLE "People" ("Name" varchar, "City" varchar, "Credit" numeric, "Born" date))",
            {}, ",", "\r", &ignored);
      if (!file || !status.ok()) fail("setup: " + status.message);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      fail("open");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::string error = insertPeople(db, "People", kRows);
    if (!error.empty()) fail(error);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
  }

  const TemporaryFolder home_;
  const std::string path_;
};

// Runs ryx-host on the solution with one calculation and answers what it printed as the answer.
std::string runHost(const std::string& calculation) {
  const Solution& solution = Solution::get();
  int out[2];
  if (pipe(out) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const std::string home = "HOME=" + solution.home();
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("HOME=", 0) != 0) environment.push_back(*e);
  environment.push_back(const_cast<char*>(home.c_str()));
  environment.push_back(nullptr);
  const char* arguments[] = {RYX_HOST_PROGRAM, "--solution", solution.path().c_str(),
                             calculation.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, RYX_HOST_PROGRAM, &actions, nullptr, const_cast<char**>(arguments),
                  environment.data()) != 0)
    fail("spawn ryx-host");
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[1 << 16];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  gChildSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("ryx-host failed: " + calculation);
  // The answer follows the calculation's own line, "> " + the calculation.
  const std::size_t echoed = printed.find("\n> ");
  const std::size_t answer = echoed == std::string::npos ? echoed : printed.find('\n', echoed + 1);
  if (answer == std::string::npos) fail("no answer printed: " + calculation);
  return printed.substr(answer + 1);
}

const std::string kSelect = R"(SELECT \"Name\", \"City\", \"Credit\" FROM \"People\")";

const std::string kHostOwn = "ExecuteSQL ( \"" + kSelect + "\" ; \"\" ; \"\" )";
const std::string kExecuteSQL = "RyxTavrel_ExecuteSQL( \"" + kSelect + "\" )";
const std::string kExecuteSQLEx = "RyxTavrel_ExecuteSQLEx( \"\" ; \"" + kSelect + "\" )";
// The statement FindRecords sends, the floor of its benchmark.
const std::string kHostOwnFind =
    "ExecuteSQL ( \"" + kSelect + R"( WHERE upper(\"Name\") LIKE 'PERSON%'" ; "" ; "" ))";
const std::string kFindRecords =
    R"(RyxTavrel_FindRecords( "People" ; "::BEGINS-WITH::Name=Person" ; "Name¶City¶Credit" ))";

// Times whole processes; the first run's output must be the host's own, byte for byte.
void runProcesses(benchmark::State& state, const std::string& calculation) {
  static std::map<std::string, bool> checked;
  if (!checked[calculation]) {
    static const std::string floor = runHost(kHostOwn);
    if (floor.size() < static_cast<std::size_t>(kRows)) fail("the host's own answer is short");
    const std::string printed = runHost(calculation);
    if (printed != floor) {
      std::size_t at = 0;
      while (at < printed.size() && at < floor.size() && printed[at] == floor[at]) ++at;
      std::fprintf(stderr, "%s: differs at byte %zu of %zu (host: %zu): \"%s\" / \"%s\"\n",
                   calculation.c_str(), at, printed.size(), floor.size(),
                   printed.substr(at > 20 ? at - 20 : 0, 60).c_str(),
                   floor.substr(at > 20 ? at - 20 : 0, 60).c_str());
      state.SkipWithError("the answer differs from the host's own");
      return;
    }
    checked[calculation] = true;
  }
  std::size_t bytes = 0;
  const double before = gChildSeconds;
  for (auto _ : state) bytes += runHost(calculation).size();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["process_cpu_ms"] = benchmark::Counter(
      (gChildSeconds - before) * 1000, benchmark::Counter::kAvgIterations);
}

void BM_HostOwnExecuteSQL(benchmark::State& state) { runProcesses(state, kHostOwn); }
BENCHMARK(BM_HostOwnExecuteSQL)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PluginExecuteSQL(benchmark::State& state) { runProcesses(state, kExecuteSQL); }
BENCHMARK(BM_PluginExecuteSQL)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PluginExecuteSQLEx(benchmark::State& state) { runProcesses(state, kExecuteSQLEx); }
BENCHMARK(BM_PluginExecuteSQLEx)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HostOwnFind(benchmark::State& state) { runProcesses(state, kHostOwnFind); }
BENCHMARK(BM_HostOwnFind)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PluginFindRecords(benchmark::State& state) { runProcesses(state, kFindRecords); }
BENCHMARK(BM_PluginFindRecords)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
