// RyxTavrel_FindRecords returning 10,000 rows of three fields with a sort, and
// RyxTavrel_AddRecord called 1,000 times, each called from a calculation through the stand-in
// host's evaluator, beside a bare callback that makes the same host SQL calls the function made
// (recorded from its first call) with nothing of the plug-in around them; and
// RyxTavrel_GetFieldValueByID called 3,000 times beside RyxTavrel_ExecuteSQL of the one SELECT
// that reads the same value, the plug-in's own cost of one statement. Each reports the host
// requests (SQL and calculations) per call. The plug-in is loaded from its bundle with dlopen
// and started as in the host, with a temporary HOME, on a solution whose table "People" holds
// 10,000 rows.
//
// What writing to a file costs: 1,000 AddRecord calls on the solution's file beside the same
// calls on a file held in memory; RyxTavrel_RemoveRecordByFind of 24,576 matches beside one
// DELETE of the same rows through RyxTavrel_ExecuteSQL, and RyxTavrel_UpdateRecordByFind of
// them beside one UPDATE, each pair on the file in one run: once for rows added one after
// another, once for every other row; and the removal and the update of 131,072 rows beside
// their one statement, with the most memory each call took above what the process held before
// it (its peak resident set, the heap's free room given back to the system first).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "loaded_plugin.h"
#include "people_rows.h"
#include "db/File.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"

namespace {

constexpr int kRows = 10000;
constexpr int kDoomedRows = 24576;
constexpr int kManyDoomedRows = 131072;
constexpr char kMemoryFile[] = "BenchMemory";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Every request reaching the host, counted, and the SQL statements written down while asked.
class CountingEngine final : public ryxhost::HostEngine {
 public:
  explicit CountingEngine(std::shared_ptr<ryxhost::SqliteEngine> inner)
      : inner_(std::move(inner)) {}
  ryxhost::SQLAnswer executeSQL(const ryxhost::SQLRequest& request) override {
    ++requests;
    if (recording) statements.emplace_back(request.statement);
    return inner_->executeSQL(request);
  }
  ryxhost::EvalAnswer evaluate(const ryxhost::EvalRequest& request) override {
    ++requests;
    return inner_->evaluate(request);
  }
  std::int64_t requests = 0;
  bool recording = false;
  std::vector<std::u16string> statements;

 private:
  std::shared_ptr<ryxhost::SqliteEngine> inner_;
};

// The statements a plug-in function sent, replayed by the bare callback below.
std::vector<std::u16string> gReplayed;

// The host's own SQL calls, made from a calculation: each replayed statement through
// FM_ExprEnv_ExecuteFileSQLTextResult, the last one's text as the result.
fmx::errcode hostSQLCallback(short, const fmx::ExprEnv& environment, const fmx::DataVect&,
                             fmx::Data& result) {
  fmx::TextAutoPtr fileName;
  fmx::DataVectAutoPtr values;
  fmx::DataAutoPtr text;
  for (const std::u16string& statement : gReplayed) {
    fmx::TextAutoPtr sql;
    sql->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(statement.data()),
                                 static_cast<fmx::uint32>(statement.size()));
    environment.ExecuteFileSQLTextResult(*sql, *fileName, *values, *text, ',', '\r');
  }
  fmx::LocaleAutoPtr locale;
  result.SetAsText(text->GetAsText(), *locale);
  return 0;
}

// The plug-in started on the solution, shut down when the program ends.
class StartedPlugin {
 public:
  static StartedPlugin& get() {
    static StartedPlugin plugin;
    return plugin;
  }

  ryxhost::SqliteEngine& engine() { return *engine_; }
  CountingEngine& counting() { return *counting_; }
  hostdb::File& file() { return *engine_->file("Bench"); }
  const fmx::ExprEnv& environment() { return *environment_; }

  void savePreferences() { savePreferencesNow(*environment_); }

  // Copies what the solution file's write-ahead log holds back into the file and empties the
  // log, as SQLite does by itself once the log passes its size: done here, outside the time
  // measured, so that the copy does not fall into one side's time by chance. The copy costs
  // the same for both sides, which change the same pages.
  void checkpoint() {
    sqlite3* db = nullptr;
    const std::string path = (plugin_.home() / "Bench.db").string();
    int logFrames = -1;
    // The connection opens the log at its first read.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, nullptr) !=
            SQLITE_OK ||
        logFrames != 0)
      fail("checkpoint");
    sqlite3_close_v2(db);
  }

  ~StartedPlugin() {
    plugin_.shutdown();
    ryxhost::setHostEngine(nullptr);
    environment_.reset();
    engine_.reset();
  }

 private:
  StartedPlugin() {
    openSolution();
    if (!plugin_.init()) fail("init failed");
    registerBenchFunction(u"Bench_HostSQL", 0, 0, &hostSQLCallback);
  }

  // A host file made by the host's database and filled through SQLite.
  void openSolution() {
    const std::string path = (plugin_.home() / "Bench.db").string();
    {
      hostdb::Status status;
      std::unique_ptr<hostdb::File> file = hostdb::File::create(path, "Bench", &status);
      std::string ignored;
      if (file)
        status = file->executeSQLText(
            R"(CREATE TABLE "People" ("Name" varchar, "City" varchar, "Credit" numeric, "Born" date))",
            {}, ",", "\r", &ignored);
      if (file && status.ok()) status = createAdded(*file);
      for (const char* table : {"Doomed", "Source"})
        if (file && status.ok())
          status = file->executeSQLText(
              std::string("CREATE TABLE \"") + table + R"(" ("Kind" varchar, "Name" varchar))", {},
              ",", "\r", &ignored);
      if (!file || !status.ok()) fail("setup: " + status.message);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      fail("open");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::string error = insertPeople(db, "People", kRows);
    if (!error.empty()) fail(error);
    const std::string source = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(kManyDoomedRows) +
                               ") INSERT INTO \"Source\" (\"Kind\", \"Name\") SELECT 'x', 'Row ' || i FROM n";
    if (sqlite3_exec(db, source.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail("source rows");
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);

    hostdb::Status status;
    engine_ = ryxhost::openSolution({path}, &status);
    if (!engine_) fail("open solution: " + status.message);
    // The same table in a file held in memory, open beside the solution's.
    std::shared_ptr<hostdb::File> memory = hostdb::File::create("", kMemoryFile, &status);
    if (memory && status.ok()) status = createAdded(*memory);
    if (memory && status.ok()) status = engine_->addFile(memory);
    if (!memory || !status.ok()) fail("memory file: " + status.message);
    counting_ = std::make_shared<CountingEngine>(engine_);
    ryxhost::setHostEngine(counting_);
    environment_ = ryxhost::newEnvironment(1);
  }

  static hostdb::Status createAdded(hostdb::File& file) {
    std::string ignored;
    return file.executeSQLText(
        R"(CREATE TABLE "Added" ("Name" varchar, "City" varchar, "Credit" numeric))", {}, ",", "\r",
        &ignored);
  }

  LoadedPlugin plugin_;
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  std::shared_ptr<CountingEngine> counting_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

const std::u16string kFind =
    u"RyxTavrel_FindRecords( \"People\" ; \"::BEGINS-WITH::Name=Person\" ; \"Name¶City¶Credit\" ; "
    u"\"Name=desc\" )";
const std::u16string kAdd =
    u"RyxTavrel_AddRecord( \"Added\" ; \"Name=Person number 1¶City=Boston¶Credit=01234.50\" )";

std::int64_t lineCount(const std::u16string& text) {
  std::int64_t lines = text.empty() ? 0 : 1;
  for (const char16_t unit : text) lines += unit == u'\r';
  return lines;
}

// Evaluates `calculation` in a loop, counting the host requests it makes; the result must
// hold `rows` lines, or equal `expected` when that is not empty.
void evaluate(benchmark::State& state, const std::u16string& calculation, std::int64_t rows,
              const std::u16string& expected = u"") {
  StartedPlugin& plugin = StartedPlugin::get();
  plugin.savePreferences();
  ryxhost::HostValue value;
  const std::int64_t before = plugin.counting().requests;
  for (auto _ : state) {
    const hostdb::Status status =
        plugin.engine().evaluate(plugin.environment(), calculation, &value);
    benchmark::DoNotOptimize(status);
  }
  const std::int64_t requests = plugin.counting().requests - before;
  state.counters["host_calls_per_call"] =
      static_cast<double>(requests) / static_cast<double>(state.iterations());
  if (!expected.empty() ? value.text != expected : lineCount(value.text) != rows)
    state.SkipWithError("unexpected result");
  if (rows) state.SetItemsProcessed(state.iterations() * rows);
}

// The statements one call of `calculation` sends, for the bare callback to replay.
void recordStatements(const std::u16string& calculation) {
  StartedPlugin& plugin = StartedPlugin::get();
  plugin.counting().statements.clear();
  plugin.counting().recording = true;
  ryxhost::HostValue value;
  plugin.engine().evaluate(plugin.environment(), calculation, &value);
  plugin.counting().recording = false;
  gReplayed = plugin.counting().statements;
}

void BM_FindRecords(benchmark::State& state) { evaluate(state, kFind, kRows); }
BENCHMARK(BM_FindRecords)->Unit(benchmark::kMillisecond);

void BM_FindRecordsHostCalls(benchmark::State& state) {
  recordStatements(kFind);
  evaluate(state, u"Bench_HostSQL", kRows);
}
BENCHMARK(BM_FindRecordsHostCalls)->Unit(benchmark::kMillisecond);

void BM_AddRecord(benchmark::State& state) {
  evaluate(state, kAdd, 0, u"A record was added to \"Added\".");
}
BENCHMARK(BM_AddRecord)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_AddRecordHostCalls(benchmark::State& state) {
  recordStatements(kAdd);
  evaluate(state, u"Bench_HostSQL", 0, u"");
}
BENCHMARK(BM_AddRecordHostCalls)->Iterations(1000)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// `calculation` evaluated `times` times in the front file `front`: the time it took and the
// last answer.
Clock::duration timeCalls(const std::string& front, const std::u16string& calculation, int times,
                          std::u16string* answer) {
  StartedPlugin& plugin = StartedPlugin::get();
  if (!plugin.engine().setFrontFile(front).ok()) fail("no file " + front);
  ryxhost::HostValue value;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < times; ++i) plugin.engine().evaluate(plugin.environment(), calculation, &value);
  const Clock::duration took = Clock::now() - start;
  if (!plugin.engine().setFrontFile("Bench").ok()) fail("no file Bench");
  *answer = value.text;
  return took;
}

// 1,000 AddRecord calls on the solution's file, then the same 1,000 in memory.
void BM_AddRecordFileVersusMemory(benchmark::State& state) {
  StartedPlugin::get().savePreferences();
  Clock::duration onFile{};
  Clock::duration inMemory{};
  std::u16string fileAnswer;
  std::u16string memoryAnswer;
  for (auto _ : state) {
    onFile += timeCalls("Bench", kAdd, 1000, &fileAnswer);
    inMemory += timeCalls(kMemoryFile, kAdd, 1000, &memoryAnswer);
  }
  if (fileAnswer != u"A record was added to \"Added\"." || memoryAnswer != fileAnswer)
    state.SkipWithError("unexpected result");
  const double runs = static_cast<double>(state.iterations());
  state.counters["file_ms"] = milliseconds(onFile) / runs;
  state.counters["memory_ms"] = milliseconds(inMemory) / runs;
  state.counters["ratio"] = milliseconds(onFile) / milliseconds(inMemory);
}
BENCHMARK(BM_AddRecordFileVersusMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fills "Doomed" with `rows` rows of kind 'x' again, and checkpoints the file, outside the time
// measured; with `scattered` each of them follows a row of kind 'y', so that the ids of the rows
// to remove leave gaps.
void refillDoomed(benchmark::State& state, int rows, bool scattered) {
  state.PauseTiming();
  hostdb::File& file = StartedPlugin::get().file();
  std::string ignored;
  const std::string refill =
      R"(INSERT INTO "Doomed" ("Kind", "Name") SELECT "Kind", "Name" FROM "Source" WHERE ROWID <= )" +
      std::to_string(rows);
  hostdb::Status status = file.executeSQLText(refill, {}, ",", "\r", &ignored);
  if (scattered && status.ok()) status = file.executeSQLText(refill, {}, ",", "\r", &ignored);
  if (scattered && status.ok())
    status = file.executeSQLText(R"(UPDATE "Doomed" SET "Kind" = 'y' WHERE MOD(ROWID, 2) = 1)", {},
                                 ",", "\r", &ignored);
  if (!status.ok()) fail("refill: " + status.message);
  StartedPlugin::get().checkpoint();
  state.ResumeTiming();
}

// The answer of `check` on "Doomed", then empties it, outside the time measured.
std::int64_t checkDoomed(benchmark::State& state, const char* check) {
  state.PauseTiming();
  hostdb::File& file = StartedPlugin::get().file();
  std::string count;
  file.executeSQLText(check, {}, ",", "\r", &count);
  std::string ignored;
  file.executeSQLText(R"(DELETE FROM "Doomed")", {}, ",", "\r", &ignored);
  state.ResumeTiming();
  return std::stoll(count);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The process's largest resident set since the peak was last set to now, in MB.
double peakResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  fail("no VmHWM");
}

// The most memory one call takes above what the process held before it: the heap's free room
// is given back first, so that the call's own pages are counted, and the peak is set to now.
class CallMemory {
 public:
  CallMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    before_ = peakResidentMB();
  }
  // The kernel counts resident pages a few at a time, so a call that took none may read a
  // little below nothing.
  double peakMB() const { return std::max(0.0, peakResidentMB() - before_); }

 private:
  double before_ = 0;
};

// One change of the rows of kind 'x' in "Doomed": by the plug-in's function of find criteria,
// and by one statement through the plug-in's ExecuteSQL; `wrong` counts the rows it left
// wrong, and the counters are named after the two.
struct DoomedChange {
  std::u16string byFind;
  std::u16string byFindAnswer;
  std::u16string oneStatement;
  const char* wrong;
  const char* byFindCounter;
  const char* oneStatementCounter;
};

// The change by find, then by one statement, each on `rows` rows put back before it, in nine
// rounds taken in turn; each reports its median round, its time and the memory it took above
// the process (counter name + "_peak_MB").
void byFindVersusOneStatement(benchmark::State& state, int rows, bool scattered,
                              const DoomedChange& change) {
  constexpr int kRounds = 9;
  StartedPlugin::get().savePreferences();
  std::vector<double> byFind;
  std::vector<double> oneStatement;
  std::vector<double> byFindPeak;
  std::vector<double> oneStatementPeak;
  std::u16string byFindAnswer;
  std::u16string oneStatementAnswer;
  bool right = true;
  const auto measure = [&](const std::u16string& calculation, std::vector<double>* took,
                           std::vector<double>* peak, std::u16string* answer) {
    state.PauseTiming();
    const CallMemory memory;
    state.ResumeTiming();
    took->push_back(milliseconds(timeCalls("Bench", calculation, 1, answer)));
    peak->push_back(memory.peakMB());
  };
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      refillDoomed(state, rows, scattered);
      measure(change.byFind, &byFind, &byFindPeak, &byFindAnswer);
      right = right && checkDoomed(state, change.wrong) == 0;
      refillDoomed(state, rows, scattered);
      measure(change.oneStatement, &oneStatement, &oneStatementPeak, &oneStatementAnswer);
      right = right && checkDoomed(state, change.wrong) == 0;
    }
  }
  if (!right || byFindAnswer != change.byFindAnswer || !oneStatementAnswer.empty())
    state.SkipWithError("unexpected result");
  state.counters[change.byFindCounter] = median(byFind);
  state.counters[change.oneStatementCounter] = median(oneStatement);
  state.counters["ratio"] = median(byFind) / median(oneStatement);
  state.counters[std::string(change.byFindCounter) + "_peak_MB"] = median(byFindPeak);
  state.counters[std::string(change.oneStatementCounter) + "_peak_MB"] = median(oneStatementPeak);
}

// RemoveRecordByFind beside one DELETE of the same rows.
const DoomedChange kRemoval = {
    u"RyxTavrel_RemoveRecordByFind( \"Doomed\" ; \"Kind=x\" ; 1 )",
    u"One or more records were removed from \"Doomed\".",
    u"RyxTavrel_ExecuteSQL( \"DELETE FROM \\\"Doomed\\\" WHERE \\\"Kind\\\" = 'x'\" )",
    R"(SELECT COUNT(*) FROM "Doomed" WHERE "Kind" = 'x')",
    "remove_ms",
    "delete_ms"};

// UpdateRecordByFind beside one UPDATE of the same rows.
const DoomedChange kUpdate = {
    u"RyxTavrel_UpdateRecordByFind( \"Doomed\" ; \"Kind=x\" ; \"Name=Done\" ; 1 )",
    u"One or more records were updated in \"Doomed\".",
    u"RyxTavrel_ExecuteSQL( \"UPDATE \\\"Doomed\\\" SET \\\"Name\\\" = 'Done' WHERE "
    u"\\\"Kind\\\" = 'x'\" )",
    R"(SELECT COUNT(*) FROM "Doomed" WHERE "Kind" = 'x' AND "Name" <> 'Done' OR "Kind" = 'y' AND "Name" = 'Done')",
    "update_ms",
    "one_update_ms"};

// Rows added one after another: their ids leave no gap.
void BM_RemoveByFindVersusOneDelete(benchmark::State& state) {
  byFindVersusOneStatement(state, kDoomedRows, false, kRemoval);
}
BENCHMARK(BM_RemoveByFindVersusOneDelete)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every other row: a gap after each id.
void BM_RemoveByFindScatteredVersusOneDelete(benchmark::State& state) {
  byFindVersusOneStatement(state, kDoomedRows, true, kRemoval);
}
BENCHMARK(BM_RemoveByFindScatteredVersusOneDelete)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UpdateByFindVersusOneUpdate(benchmark::State& state) {
  byFindVersusOneStatement(state, kDoomedRows, false, kUpdate);
}
BENCHMARK(BM_UpdateByFindVersusOneUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UpdateByFindScatteredVersusOneUpdate(benchmark::State& state) {
  byFindVersusOneStatement(state, kDoomedRows, true, kUpdate);
}
BENCHMARK(BM_UpdateByFindScatteredVersusOneUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

// 131,072 rows added one after another.
void BM_RemoveByFindVersusOneDeleteMany(benchmark::State& state) {
  byFindVersusOneStatement(state, kManyDoomedRows, false, kRemoval);
}
BENCHMARK(BM_RemoveByFindVersusOneDeleteMany)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UpdateByFindVersusOneUpdateMany(benchmark::State& state) {
  byFindVersusOneStatement(state, kManyDoomedRows, false, kUpdate);
}
BENCHMARK(BM_UpdateByFindVersusOneUpdateMany)->Iterations(1)->Unit(benchmark::kMillisecond);

const std::u16string kGetByID = u"RyxTavrel_GetFieldValueByID( \"People\" ; \"City\" ; 2 )";
const std::u16string kSelectOne =
    u"RyxTavrel_ExecuteSQL( \"SELECT \\\"City\\\" FROM \\\"People\\\" WHERE ROWID = 2\" )";

// The value both calculations read.
const std::u16string& cityOfRecord2() {
  static const std::u16string city = [] {
    ryxhost::HostValue value;
    StartedPlugin& plugin = StartedPlugin::get();
    plugin.engine().evaluate(plugin.environment(), kSelectOne, &value);
    return value.text;
  }();
  return city;
}

void BM_GetFieldValueByID(benchmark::State& state) {
  evaluate(state, kGetByID, 0, cityOfRecord2());
}
BENCHMARK(BM_GetFieldValueByID)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ExecuteSQLOneValue(benchmark::State& state) {
  evaluate(state, kSelectOne, 0, cityOfRecord2());
}
BENCHMARK(BM_ExecuteSQLOneValue)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
