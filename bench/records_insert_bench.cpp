// 10,000 records added to a table of 10 fields with sqlAddRecord, against 10,000 bare host
// INSERTs of the same statements through FM_ExprEnv_ExecuteFileSQLTextResult, each run on a
// fresh in-memory database. sqlAddRecord with every check asks the host three times per record
// (the table list, the field types, the INSERT); with the table check skipped and the types
// passed in it asks once. The counters give the host's SQL requests and the SDK calls made per
// record.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLRecords.h"

namespace {

// Measures the cost of adding records through sqlAddRecord against sending the finished INSERT
// statements straight to the host. The inputs are built once, on the first call of setup, and
// shared by the benchmarks. Each iteration then installs a new Host, sends all the records with
// the clock running, and reads the counters before that Host goes away. report turns the sums over
// the iterations into figures per record. The installed host engine is global state, so only one
// Host may be alive at a time, and the inputs must be ready before it is made.
constexpr int kRecords = 10000;

// Ends the whole process, since the setup code that calls it has no benchmark state to mark as
// failed.
[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// Forwards to the database and counts the SQL requests that reach the host.
class CountingEngine final : public ryxhost::HostEngine {
 public:
  explicit CountingEngine(std::shared_ptr<ryxhost::SqliteEngine> inner)
      : inner_(std::move(inner)) {}
  ryxhost::SQLAnswer executeSQL(const ryxhost::SQLRequest& request) override {
    // Relaxed order is enough, because the counter is only a total and no other data is published
    // through it.
    requests.fetch_add(1, std::memory_order_relaxed);
    return inner_->executeSQL(request);
  }
  ryxhost::EvalAnswer evaluate(const ryxhost::EvalRequest& request) override {
    // Evaluations go into the same total as SQL requests, so a calculation sent to the host would
    // also raise host_requests_per_record.
    requests.fetch_add(1, std::memory_order_relaxed);
    return inner_->evaluate(request);
  }
  std::atomic<long> requests{0};

 private:
  std::shared_ptr<ryxhost::SqliteEngine> inner_;
};

// The i-th record as a user writes it for AddRecord, and as the INSERT it becomes.
std::string recordText(int i) {
  const std::string n = std::to_string(i);
  // The apostrophe in Note is written singly here and must come out doubled in the SQL. For i = 7
  // the text has Zip=07, Note=It's number 7 and Price=7.50.
  return "Name=Customer " + n + "; Zip=0" + n + "; City=Boston; Note=It's number " + n +
         "; Code=C-" + n + "; Price=" + n + ".50; Qty=" + n +
         "; Born=2001-01-15; CallAt=09:30:00; Created=2023-01-05 10:15:00";
}
// Has to match the text sqlAddRecord generates character for character, including field order,
// spacing and casts, or Setup aborts. For i = 7 it gives '07', 'It''s number 7' and cast('7.50' as
// numeric).
std::string insertStatement(int i) {
  const std::string n = std::to_string(i);
  return "INSERT INTO \"Orders\" (\"Name\", \"Zip\", \"City\", \"Note\", \"Code\", \"Price\", "
         "\"Qty\", \"Born\", \"CallAt\", \"Created\") VALUES ('Customer " +
         n + "', '0" + n + "', 'Boston', 'It''s number " + n + "', 'C-" + n + "', cast('" + n +
         ".50' as numeric), cast('" + n +
         "' as numeric), cast('2001-01-15' as date), "
         "cast('09:30:00' as time), cast('2023-01-05 10:15:00' as timestamp))";
}

// A fresh database holding the empty table, served to the plug-in through a counting engine.
class Host {
 public:
  Host() {
    hostdb::Status status;
    std::shared_ptr<hostdb::File> file = hostdb::File::create({}, "Bench", &status);
    if (!file) fail("create", status.message);
    std::string ignored;
    // Runs on the file itself, before the counting engine exists, so creating the table is not
    // part of the request count.
    status = file->executeSQLText(
        "CREATE TABLE \"Orders\" (\"Name\" varchar, \"Zip\" varchar, \"City\" varchar, \"Note\" "
        "varchar, \"Code\" varchar, \"Price\" numeric, \"Qty\" numeric, \"Born\" date, "
        "\"CallAt\" time, \"Created\" timestamp)",
        {}, ",", "\r", &ignored);
    if (!status.ok()) fail("create table", status.message);
    auto database = std::make_shared<ryxhost::SqliteEngine>();
    if (!database->addFile(file).ok()) fail("open", "the file");
    engine_ = std::make_shared<CountingEngine>(database);
    ryxhost::setHostEngine(engine_);
  }
  // Removes the engine from the global slot, so the next Host starts from an empty one.
  ~Host() { ryxhost::setHostEngine(nullptr); }
  long requests() const { return engine_->requests.load(); }

 private:
  std::shared_ptr<CountingEngine> engine_;
};

struct Setup {
  Setup() {
    setPluginHostFacts(56, 1, ucstringFromUTF8String("ProAdvanced 16.0.1"));
    auto store = std::make_unique<RyxVariableArray>();
    store->addArrayVariable(ucstringFromUTF8String("SQLQueue"), RyxVariableArray(), true);
    setPluginConfig(std::move(store));
    env = ryxhost::newEnvironment(1);
    for (int i = 1; i <= kRecords; ++i) {
      // The reference is used only within this pass, as the next emplace_back may move the
      // elements.
      RyxVariableArray& record = records.emplace_back();
      // An empty return means the text was parsed; anything else is an error message.
      if (!record.parseVariables(ucstringFromUTF8String(recordText(i)), true, false, true).empty())
        fail("parse", recordText(i));
      // Converted to UTF-16 in advance, so the timed loop of BM_HostInsert does not pay for it.
      statements.push_back(ryxhost::utf16FromUTF8(insertStatement(i)));
    }
    types = {"Name=Text",    "Zip=Text",   "City=Text", "Note=Text",   "Code=Text",
             "Price=Number", "Qty=Number", "Born=Date", "CallAt=Time", "Created=Timestamp"};
    for (const char* line : types) typeList.push_back(ucstringFromUTF8String(line));
    // Both sides send the same statements: the recording host sees sqlAddRecord's first one.
    ryxhost::setHostEngine(nullptr);
    ryxhost::recordingEngine().reset();
    // Skipping the table check and passing the types leaves the INSERT as the only request, which
    // is why exactly one statement is expected below.
    sqlAddRecord(*env, ucstring(), ucstringFromUTF8String("Orders"), records.front(), true, false,
                 &typeList);
    const std::vector<std::u16string> sent = ryxhost::recordingEngine().statements();
    // Only the first record is compared; the others come from the same two templates and differ
    // just in their number.
    if (sent.size() != 1 || sent.front() != statements.front())
      fail("statements differ", sent.empty() ? "none sent" : ryxhost::utf8FromUTF16(sent.back()));
  }
  ryxhost::Owned<fmx::ExprEnv> env;
  std::vector<RyxVariableArray> records;
  std::vector<std::u16string> statements;
  std::vector<const char*> types;
  ucstringlist typeList;
};

// Must be called before a Host is made: the first call runs Setup, which clears the installed
// engine.
Setup& setup() {
  static Setup s;
  return s;
}

void report(benchmark::State& state, long requests, std::uint64_t sdkCalls) {
  // With 3 iterations this is 30,000 records, so 90,000 requests are reported as 3 per record.
  const double records = static_cast<double>(state.iterations()) * kRecords;
  state.counters["host_requests_per_record"] = static_cast<double>(requests) / records;
  state.counters["sdk_calls_per_record"] = static_cast<double>(sdkCalls) / records;
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
}

void addRecords(benchmark::State& state, bool checked) {
  Setup& s = setup();
  const ucstring file;
  const ucstring table = ucstringFromUTF8String("Orders");
  long requests = 0;
  std::uint64_t sdkCalls = 0;
  for (auto _ : state) {
    // The inner block makes Host's destructor run while the clock is still stopped, so neither
    // building nor dropping the database is timed.
    state.PauseTiming();
    {
      Host host;
      // Taken after Host is built; the difference therefore covers the record loop and not the
      // preparation.
      const std::uint64_t callsBefore = ryxhost::callCount();
      state.ResumeTiming();
      for (const RyxVariableArray& record : s.records) {
        const ucstring error =
            checked ? sqlAddRecord(*s.env, file, table, record, false, false, nullptr)
                    : sqlAddRecord(*s.env, file, table, record, true, false, &s.typeList);
        if (!error.empty()) state.SkipWithError("sqlAddRecord failed");
      }
      state.PauseTiming();
      // Has to be read inside the block, as the counter belongs to this Host.
      requests += host.requests();
      sdkCalls += ryxhost::callCount() - callsBefore;
    }
    state.ResumeTiming();
  }
  report(state, requests, sdkCalls);
}

void BM_SqlAddRecord(benchmark::State& state) { addRecords(state, true); }
void BM_SqlAddRecordTypesGivenTableCheckSkipped(benchmark::State& state) {
  addRecords(state, false);
}

void BM_HostInsert(benchmark::State& state) {
  Setup& s = setup();
  fmx::TextAutoPtr fileName;
  fmx::DataVectAutoPtr parameters;
  long requests = 0;
  std::uint64_t sdkCalls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Host host;
      const std::uint64_t callsBefore = ryxhost::callCount();
      state.ResumeTiming();
      for (const std::u16string& sql : s.statements) {
        // Made anew for each record, like result below, so creating and releasing both is part of
        // the measured baseline.
        fmx::TextAutoPtr statement;
        // The length is in 16-bit units, which is what size() of a u16string gives.
        statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                           static_cast<fmx::uint32>(sql.size()));
        fmx::DataAutoPtr result;
        if (s.env->ExecuteFileSQLTextResult(*statement, *fileName, *parameters, *result, ',',
                                            '\r') != 0)
          state.SkipWithError("the INSERT failed");
      }
      state.PauseTiming();
      requests += host.requests();
      sdkCalls += ryxhost::callCount() - callsBefore;
    }
    state.ResumeTiming();
  }
  report(state, requests, sdkCalls);
}

// A fixed count keeps the library from choosing its own, so each benchmark handles the same 30,000
// records.
BENCHMARK(BM_HostInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlAddRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlAddRecordTypesGivenTableCheckSkipped)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
