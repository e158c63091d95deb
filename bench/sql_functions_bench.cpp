// RyxTavrel_ExecuteSQL returning 1 and 10,000 rows, called from a calculation through the
// stand-in host's evaluator, beside the host's own SQL calls of the same statement from a
// calculation: its ExecuteSQL function, and FM_ExprEnv_ExecuteFileSQLTextResult through a bare
// callback (the evaluator, the callback round trip and the SDK call, with nothing of the
// plug-in's frame); and
// RyxTavrel_EscapeQuotes called from a calculation beside a trivial calculation of the host's
// own. The plug-in is loaded from its bundle with dlopen and started as in the host, with a
// temporary HOME, on a solution whose table "People" holds 10,000 rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "loaded_plugin.h"
#include "db/File.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"

namespace {

constexpr int kRows = 10000;

std::u16string statement(std::int64_t rows) {
  return ryxhost::utf16FromUTF8(
      "SELECT \"Name\", \"City\", \"Credit\", \"Born\" FROM \"People\" WHERE rowid <= " +
      std::to_string(rows));
}

// The calculation text of `statement` as a quoted text constant.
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

// The host's own SQL call, made from a calculation: the statement in, its text as the result.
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

// The plug-in started on the solution, shut down when the program ends.
class StartedPlugin {
 public:
  static StartedPlugin& get() {
    static StartedPlugin plugin;
    return plugin;
  }

  ryxhost::SqliteEngine& engine() { return *engine_; }
  const fmx::ExprEnv& environment() { return *environment_; }

  void savePreferences() { savePreferencesNow(*environment_); }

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
    registerBenchFunction(u"Bench_HostSQL", 1, 1, &hostSQLCallback);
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
      if (!file || !status.ok()) fail("setup: " + status.message);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      fail("open");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db, R"(INSERT INTO "People" ("Name", "City", "Credit", "Born") VALUES (?, ?, ?, ?))", -1,
        &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = "Person number " + std::to_string(i);
      const char* city = i % 3 == 0 ? "Boston" : i % 3 == 1 ? "Chicago" : "Dublin";
      char born[16];
      std::snprintf(born, sizeof born, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
      sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, city, -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 3, i * 1.25);
      sqlite3_bind_text(insert, 4, born, -1, SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) fail(sqlite3_errmsg(db));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);

    hostdb::Status status;
    engine_ = ryxhost::openSolution({path}, &status);
    if (!engine_) fail("open solution: " + status.message);
    ryxhost::setHostEngine(engine_);
    environment_ = ryxhost::newEnvironment(1);
  }

  LoadedPlugin plugin_;
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

// Evaluates `calculation` in a loop; the result must be `expected`, or (when `expected` is
// empty) hold `rows` lines.
void evaluate(benchmark::State& state, const std::u16string& calculation,
              const std::u16string& expected, std::int64_t rows = 0) {
  StartedPlugin& plugin = StartedPlugin::get();
  plugin.savePreferences();
  ryxhost::HostValue value;
  for (auto _ : state) {
    const hostdb::Status status =
        plugin.engine().evaluate(plugin.environment(), calculation, &value);
    benchmark::DoNotOptimize(status);
  }
  if (!expected.empty()) {
    if (value.text != expected) state.SkipWithError("unexpected result");
    return;
  }
  std::int64_t lines = value.text.empty() ? 0 : 1;
  for (const char16_t unit : value.text) lines += unit == u'\r';
  if (lines != rows) state.SkipWithError("unexpected number of rows");
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_HostExecuteSQLCalculation(benchmark::State& state) {
  evaluate(state, u"ExecuteSQL( " + quoted(statement(state.range(0))) + u" ; \"\" ; \"\" )", u"",
           state.range(0));
}
BENCHMARK(BM_HostExecuteSQLCalculation)->Arg(1)->Arg(kRows)->Unit(benchmark::kMicrosecond);

void BM_HostSQLCallFromCalculation(benchmark::State& state) {
  evaluate(state, u"Bench_HostSQL( " + quoted(statement(state.range(0))) + u" )", u"",
           state.range(0));
}
BENCHMARK(BM_HostSQLCallFromCalculation)->Arg(1)->Arg(kRows)->Unit(benchmark::kMicrosecond);

void BM_CalculationCallingExecuteSQL(benchmark::State& state) {
  evaluate(state, u"RyxTavrel_ExecuteSQL( " + quoted(statement(state.range(0))) + u" )", u"",
           state.range(0));
}
BENCHMARK(BM_CalculationCallingExecuteSQL)->Arg(1)->Arg(kRows)->Unit(benchmark::kMicrosecond);

void BM_HostTrivialCalculation(benchmark::State& state) {
  evaluate(state, u"\"'O''\" & \"Brien'\"", u"'O''Brien'");
}
BENCHMARK(BM_HostTrivialCalculation);

void BM_CalculationCallingEscapeQuotes(benchmark::State& state) {
  evaluate(state, u"RyxTavrel_EscapeQuotes( \"O'Brien\" )", u"'O''Brien'");
}
BENCHMARK(BM_CalculationCallingEscapeQuotes);

}  // namespace
