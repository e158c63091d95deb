// RyxTavrel_ExecuteSQL, RyxTavrel_ExecuteSQLEx and RyxTavrel_FindRecords returning 1,000, 10,000
// and 100,000 rows, each called from a calculation through the stand-in host's evaluator beside
// the host's own ExecuteSQL calculation of the same statement, in turn within one run: the
// counters give each one's time per call (plugin_ms, host_ms) and their ratio, and the two
// answers must be the same text. Beside them the same comparison for a bare callback that makes
// the host's SQL call with the text result (FM_ExprEnv_ExecuteFileSQLTextResult) and hands the
// host's text back, with nothing of the plug-in around it: the host SDK's share of the gap.
// Also RyxTavrel_EscapeQuotes beside a trivial calculation of the host's own.
//
// The plug-in is loaded from its bundle with dlopen and started as in the host, with a
// temporary HOME (removed at the end, the solution file with it), on a solution whose tables
// "People1000", "People10000" and "People100000" hold that many rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "loaded_plugin.h"
#include "people_rows.h"
#include "db/File.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};

std::u16string u16(const std::string& text) { return ryxhost::utf16FromUTF8(text); }

std::string table(std::int64_t rows) { return "People" + std::to_string(rows); }

std::u16string statement(std::int64_t rows) {
  return u16("SELECT \"Name\", \"City\", \"Credit\", \"Born\" FROM \"" + table(rows) + "\"");
}

// `text` as a quoted text constant of a calculation.
std::u16string quoted(const std::u16string& text) {
  std::u16string result = u"\"";
  for (const char16_t unit : text) {
    if (unit == u'"' || unit == u'\\') result += u'\\';
    result += unit;
  }
  return result + u"\"";
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// The host's own SQL call with the text result, made from a calculation: the statement in, the
// host's text as the result.
fmx::errcode hostSQLCallback(short, const fmx::ExprEnv& environment,
                             const fmx::DataVect& parameters, fmx::Data& result) {
  fmx::TextAutoPtr fileName;
  fmx::DataVectAutoPtr values;
  fmx::DataAutoPtr text;
  environment.ExecuteFileSQLTextResult(parameters.AtAsText(0), *fileName, *values, *text, ',',
                                       '\r');
  fmx::LocaleAutoPtr locale;
  result.SetAsText(text->GetAsText(), *locale);
  return 0;
}

// Passes every request on, writing down the SQL statements while asked to.
class RecordingEngine final : public ryxhost::HostEngine {
 public:
  explicit RecordingEngine(std::shared_ptr<ryxhost::SqliteEngine> inner)
      : inner_(std::move(inner)) {}
  ryxhost::SQLAnswer executeSQL(const ryxhost::SQLRequest& request) override {
    if (recording) statements.emplace_back(request.statement);
    return inner_->executeSQL(request);
  }
  ryxhost::EvalAnswer evaluate(const ryxhost::EvalRequest& request) override {
    return inner_->evaluate(request);
  }
  bool recording = false;
  std::vector<std::u16string> statements;

 private:
  std::shared_ptr<ryxhost::SqliteEngine> inner_;
};

// The plug-in started on the solution, shut down when the program ends.
class StartedPlugin {
 public:
  static StartedPlugin& get() {
    static StartedPlugin plugin;
    return plugin;
  }

  ryxhost::SqliteEngine& engine() { return *engine_; }
  RecordingEngine& recorder() { return *recorder_; }
  const fmx::ExprEnv& environment() { return *environment_; }

  void savePreferences() { savePreferencesNow(*environment_); }

  ~StartedPlugin() {
    plugin_.shutdown();
    ryxhost::setHostEngine(nullptr);
    environment_.reset();
    recorder_.reset();
    engine_.reset();
  }

 private:
  StartedPlugin() {
    openSolution();
    if (!plugin_.init()) fail("init failed");
    registerBenchFunction(u"Bench_HostSQL", 1, 1, &hostSQLCallback);
  }

  // A host file made by the host's database and filled through SQLite.
  void openSolution() {
    const std::string path = (plugin_.home() / "Bench.db").string();
    {
      hostdb::Status status;
      std::unique_ptr<hostdb::File> file = hostdb::File::create(path, "Bench", &status);
      std::string ignored;
      for (const int rows : kSizes) {
        if (!file || !status.ok()) break;
        status = file->executeSQLText("CREATE TABLE \"" + table(rows) +
                                          "\" (\"Name\" varchar, \"City\" varchar, \"Credit\" "
                                          "numeric, \"Born\" date)",
                                      {}, ",", "\r", &ignored);
      }
      if (!file || !status.ok()) fail("setup: " + status.message);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      fail("open");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const int rows : kSizes) {
      const std::string error = insertPeople(db, table(rows), rows);
      if (!error.empty()) fail(error);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);

    hostdb::Status status;
    engine_ = ryxhost::openSolution({path}, &status);
    if (!engine_) fail("open solution: " + status.message);
    recorder_ = std::make_shared<RecordingEngine>(engine_);
    ryxhost::setHostEngine(recorder_);
    environment_ = ryxhost::newEnvironment(1);
  }

  LoadedPlugin plugin_;
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  std::shared_ptr<RecordingEngine> recorder_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

std::int64_t lineCount(const std::u16string& text) {
  std::int64_t lines = text.empty() ? 0 : 1;
  for (const char16_t unit : text) lines += unit == u'\r';
  return lines;
}

// The host's own ExecuteSQL calculation of `sql` with its default separators.
std::u16string hostExecuteSQL(const std::u16string& sql) {
  return u"ExecuteSQL( " + quoted(sql) + u" ; \"\" ; \"\" )";
}

// The last SQL statement that one evaluation of `calculation` sent to the host.
std::u16string lastStatement(const std::u16string& calculation) {
  StartedPlugin& plugin = StartedPlugin::get();
  plugin.recorder().statements.clear();
  plugin.recorder().recording = true;
  ryxhost::HostValue value;
  plugin.engine().evaluate(plugin.environment(), calculation, &value);
  plugin.recorder().recording = false;
  if (plugin.recorder().statements.empty()) fail("no statement was sent");
  return plugin.recorder().statements.back();
}

// Evaluates `calculation` and the host's `baseline` in turn, timing each; both must answer the
// same text of `rows` lines.
void besideHost(benchmark::State& state, const std::u16string& calculation,
                const std::u16string& baseline) {
  StartedPlugin& plugin = StartedPlugin::get();
  plugin.savePreferences();
  const std::int64_t rows = state.range(0);
  using Clock = std::chrono::steady_clock;
  Clock::duration mine{};
  Clock::duration host{};
  ryxhost::HostValue value;
  ryxhost::HostValue expected;
  for (auto _ : state) {
    const auto start = Clock::now();
    const hostdb::Status status =
        plugin.engine().evaluate(plugin.environment(), calculation, &value);
    const auto middle = Clock::now();
    const hostdb::Status hostStatus =
        plugin.engine().evaluate(plugin.environment(), baseline, &expected);
    host += Clock::now() - middle;
    mine += middle - start;
    if (!status.ok() || !hostStatus.ok()) state.SkipWithError("a calculation failed");
  }
  if (value.text != expected.text) state.SkipWithError("the answers differ");
  if (lineCount(expected.text) != rows) state.SkipWithError("unexpected number of rows");
  const double calls = static_cast<double>(state.iterations());
  const double mineMs = std::chrono::duration<double, std::milli>(mine).count() / calls;
  const double hostMs = std::chrono::duration<double, std::milli>(host).count() / calls;
  state.counters["plugin_ms"] = mineMs;
  state.counters["host_ms"] = hostMs;
  state.counters["ratio"] = mineMs / hostMs;
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ExecuteSQLBesideHost(benchmark::State& state) {
  const std::u16string sql = statement(state.range(0));
  besideHost(state, u"RyxTavrel_ExecuteSQL( " + quoted(sql) + u" )", hostExecuteSQL(sql));
}

void BM_ExecuteSQLExBesideHost(benchmark::State& state) {
  const std::u16string sql = statement(state.range(0));
  besideHost(state, u"RyxTavrel_ExecuteSQLEx( \"\" ; " + quoted(sql) + u" )",
             hostExecuteSQL(sql));
}

// A sorted find that every row matches, beside the host's ExecuteSQL of the SELECT it sends.
void BM_FindRecordsBesideHost(benchmark::State& state) {
  const std::u16string find = u"RyxTavrel_FindRecords( " + quoted(u16(table(state.range(0)))) +
                              u" ; \"::BEGINS-WITH::Name=Person\" ; \"Name¶City¶Credit¶Born\" ; "
                              u"\"Name=desc\" )";
  besideHost(state, find, hostExecuteSQL(lastStatement(find)));
}

// The host SDK's text-result road alone, from a calculation.
void BM_HostSdkCallbackBesideHost(benchmark::State& state) {
  const std::u16string sql = statement(state.range(0));
  besideHost(state, u"Bench_HostSQL( " + quoted(sql) + u" )", hostExecuteSQL(sql));
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (const int rows : kSizes) bench->Arg(rows);
  bench->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ExecuteSQLBesideHost)->Apply(sizes);
BENCHMARK(BM_ExecuteSQLExBesideHost)->Apply(sizes);
BENCHMARK(BM_FindRecordsBesideHost)->Apply(sizes);
BENCHMARK(BM_HostSdkCallbackBesideHost)->Apply(sizes);

// Evaluates `calculation` in a loop; the result must be `expected`.
void evaluate(benchmark::State& state, const std::u16string& calculation,
              const std::u16string& expected) {
  StartedPlugin& plugin = StartedPlugin::get();
  plugin.savePreferences();
  ryxhost::HostValue value;
  for (auto _ : state) {
    const hostdb::Status status =
        plugin.engine().evaluate(plugin.environment(), calculation, &value);
    benchmark::DoNotOptimize(status);
  }
  if (value.text != expected) state.SkipWithError("unexpected result");
}

void BM_HostTrivialCalculation(benchmark::State& state) {
  evaluate(state, u"\"'O''\" & \"Brien'\"", u"'O''Brien'");
}
BENCHMARK(BM_HostTrivialCalculation);

void BM_CalculationCallingEscapeQuotes(benchmark::State& state) {
  evaluate(state, u"RyxTavrel_EscapeQuotes( \"O'Brien\" )", u"'O''Brien'");
}
BENCHMARK(BM_CalculationCallingEscapeQuotes);

}  // namespace
