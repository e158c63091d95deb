// RyxTavrel_GetFieldTypes on a table of 300 fields, through the stand-in host's evaluator and
// the plug-in's registered callback, beside a bare registered callback that sends the host the
// same catalog statement and reads every cell's text, as any reader of the rows must. The two
// run in alternating blocks of one run; the counters give each one's time per call and what the
// plug-in adds (its frame, the type words and the list it answers). The plug-in is loaded from
// its bundle with dlopen and started like in the host, with a temporary HOME.
//
// RyxTavrel_AddTable's check of its field lines at 10,000 and 100,000 lines, beside a plain
// parse of the same list by the name=value reader (split into lines, read in add mode, which
// refuses a name given twice): the table exists, so the call ends after the checks and the one
// catalog request, and nothing is queued.
//
// RyxTavrel_AddField of a field the catalog shows, with 0 and then 1,000 statements waiting in
// the SQL queue that its check reads through, beside a bare registered callback that sends the
// host the one field look-up of such a check: what reading the queue adds to a schema change.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text/StringList.h"
#include "core/variables/RyxVariable.h"
#include "loaded_plugin.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"

namespace {

constexpr int kFields = 300;

const char16_t kCatalogStatement[] =
    u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
    u"upper(\"TableName\")=upper('Wide')";

// The host's own work for the same question: the statement, and every cell read as text.
fmx::errcode bareCatalogCallback(short, const fmx::ExprEnv& environment, const fmx::DataVect&,
                                 fmx::Data& result) {
  const std::u16string sql(kCatalogStatement);
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  fmx::RowVectAutoPtr rows;
  if (environment.ExecuteFileSQL(*statement, *fileName, *parameters, *rows) != 0) return 0;
  fmx::unichar16 buffer[256];
  const fmx::uint32 count = rows->Size();
  for (fmx::uint32 r = 0; r < count; ++r) {
    const fmx::DataVect& row = rows->At(r);
    for (fmx::uint32 c = 0; c < 3; ++c) {
      const fmx::Text& text = row.AtAsText(c);
      const fmx::uint32 size = text.GetSize();
      text.GetUnicode(buffer, 0, size < 256 ? size : 256);
    }
  }
  fmx::FixPtAutoPtr number;
  number->AssignInt(static_cast<fmx::int32>(count));
  result.SetAsNumber(*number);
  return 0;
}

// The host's own work for one field check: the catalog look-up, its rows counted.
fmx::errcode bareFieldCheckCallback(short, const fmx::ExprEnv& environment, const fmx::DataVect&,
                                    fmx::Data& result) {
  const std::u16string sql =
      u"SELECT * FROM \"FileMaker_Fields\" WHERE upper(\"TableName\") = upper('Contacts') AND "
      u"upper(\"FieldName\") = upper('Name')";
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  fmx::RowVectAutoPtr rows;
  if (environment.ExecuteFileSQL(*statement, *fileName, *parameters, *rows) != 0) return 0;
  fmx::FixPtAutoPtr number;
  number->AssignInt(static_cast<fmx::int32>(rows->Size()));
  result.SetAsNumber(*number);
  return 0;
}

// The plug-in started on the demo solution with the table "Wide" of 300 fields, shut down when
// the program ends.
class StartedPlugin {
 public:
  static StartedPlugin& get() {
    static StartedPlugin plugin;
    return plugin;
  }
  ryxhost::SqliteEngine& engine() { return *engine_; }
  const fmx::ExprEnv& environment() { return *environment_; }

  ~StartedPlugin() {
    plugin_.shutdown();
    ryxhost::setHostEngine(nullptr);
  }

 private:
  StartedPlugin() {
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    if (!engine_) throw std::runtime_error(status.message);
    const char* words[] = {"varchar", "numeric", "date", "time", "timestamp", "longvarbinary"};
    std::string create = "CREATE TABLE \"Wide\" (";
    for (int i = 1; i <= kFields; ++i)
      create += (i > 1 ? ", \"Field " : "\"Field ") + std::to_string(i) + "\" " + words[i % 6];
    std::string ignored;
    status = engine_->file()->executeSQLText(create + ")", {}, ",", "\r", &ignored);
    if (!status.ok()) throw std::runtime_error(status.message);
    ryxhost::setHostEngine(engine_);
    environment_ = ryxhost::newEnvironment(1);

    if (!plugin_.init()) throw std::runtime_error("init failed");
    registerBenchFunction(u"Bench_BareCatalog", 0, -1, &bareCatalogCallback);
    registerBenchFunction(u"Bench_BareFieldCheck", 0, -1, &bareFieldCheckCallback, 2);
  }

  LoadedPlugin plugin_;
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

// Lines of a text result (carriage returns between them).
std::size_t lineCount(const std::u16string& text) {
  if (text.empty()) return 0;
  std::size_t lines = 1;
  for (const char16_t unit : text)
    if (unit == u'\r') ++lines;
  return lines;
}

void BM_GetFieldTypesVersusBare_300Fields(benchmark::State& state) {
  StartedPlugin& plugin = StartedPlugin::get();
  const std::u16string calculation = u"RyxTavrel_GetFieldTypes( \"Wide\" )";
  const std::u16string bare = u"Bench_BareCatalog";
  ryxhost::HostValue value;
  ryxhost::HostValue bareValue;
  using Clock = std::chrono::steady_clock;
  Clock::duration pluginTime{};
  Clock::duration bareTime{};
  std::int64_t calls = 0;
  constexpr int kBlock = 8;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      plugin.engine().evaluate(plugin.environment(), calculation, &value);
    const auto middle = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      plugin.engine().evaluate(plugin.environment(), bare + u"( \"Wide\" )", &bareValue);
    bareTime += Clock::now() - middle;
    pluginTime += middle - start;
    calls += kBlock;
  }
  if (lineCount(value.text) != kFields || bareValue.asText() != u"300")
    state.SkipWithError("unexpected result");
  const double pluginUs = std::chrono::duration<double, std::micro>(pluginTime).count() / calls;
  const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / calls;
  state.counters["plugin_us"] = pluginUs;
  state.counters["bare_us"] = bareUs;
  state.counters["added_us"] = pluginUs - bareUs;
  state.counters["ratio"] = pluginUs / bareUs;
}
BENCHMARK(BM_GetFieldTypesVersusBare_300Fields)->Unit(benchmark::kMicrosecond);

// The callback alone, as the host's engine calls it: no calculation to parse.
void BM_GetFieldTypesCallback_300Fields(benchmark::State& state) {
  StartedPlugin& plugin = StartedPlugin::get();
  const std::vector<ryxhost::HostValue> parameters = {ryxhost::HostValue::fromText(u"Wide")};
  ryxhost::FunctionCall call;
  for (auto _ : state) {
    call = ryxhost::callFunction(plugin.environment(), u"RyxTavrel_GetFieldTypes", parameters);
    benchmark::DoNotOptimize(call);
  }
  if (lineCount(call.result.text) != kFields) state.SkipWithError("unexpected result");
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_GetFieldTypesCallback_300Fields)->Unit(benchmark::kMicrosecond);

// "Field 1=Text", "Field 2=Number", ... joined by carriage returns.
std::u16string fieldDefinitions(int lines) {
  const char16_t* const types[] = {u"Text", u"Number", u"Date", u"Global Text"};
  std::u16string text;
  for (int i = 1; i <= lines; ++i) {
    if (i > 1) text += u'\r';
    for (const char c : "Field " + std::to_string(i)) text += static_cast<char16_t>(c);
    text += u'=';
    text += types[i % 4];
  }
  return text;
}

void BM_AddTableFieldLinesVersusParse(benchmark::State& state) {
  StartedPlugin& plugin = StartedPlugin::get();
  const int lines = static_cast<int>(state.range(0));
  const std::u16string definitions = fieldDefinitions(lines);
  const std::vector<ryxhost::HostValue> parameters = {ryxhost::HostValue::fromText(u"Contacts"),
                                                      ryxhost::HostValue::fromText(definitions)};
  const ucstring text(reinterpret_cast<const unichar*>(definitions.data()), definitions.size());
  using Clock = std::chrono::steady_clock;
  Clock::duration pluginTime{};
  Clock::duration parseTime{};
  ryxhost::FunctionCall call;
  std::size_t parsed = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    call = ryxhost::callFunction(plugin.environment(), u"RyxTavrel_AddTable", parameters);
    const auto middle = Clock::now();
    ucstringlist split;
    stringlistSplitStringByLines(&split, text, StringLineEndingTypeNone,
                                 StringListTrimLineTypeNone);
    RyxVariableArray variables;
    const ucstring error = variables.parseVariables(split, true, false, true);
    parsed = error.empty() ? variables.variableArray().size() : 0;
    parseTime += Clock::now() - middle;
    pluginTime += middle - start;
  }
  if (call.result.text != u"ERROR: AddTable: A Table named \"Contacts\" already exists." ||
      parsed != static_cast<std::size_t>(lines))
    state.SkipWithError("unexpected result");
  const double calls = static_cast<double>(state.iterations());
  state.counters["addtable_ms"] = std::chrono::duration<double, std::milli>(pluginTime).count() / calls;
  state.counters["parse_ms"] = std::chrono::duration<double, std::milli>(parseTime).count() / calls;
  state.counters["ratio"] = static_cast<double>(pluginTime.count()) / parseTime.count();
}
BENCHMARK(BM_AddTableFieldLinesVersusParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddFieldCheckAgainstTheQueueVersusBare(benchmark::State& state) {
  StartedPlugin& plugin = StartedPlugin::get();
  // No idle time is given here: every statement queued stays waiting, so the queue only grows
  // from one argument to the next.
  static int waiting = 0;
  for (; waiting < state.range(0); ++waiting) {
    const std::u16string sql = ryxhost::utf16FromUTF8("ALTER TABLE \"Wide\" ADD \"Extra " +
                                                      std::to_string(waiting) + "\" varchar");
    const ryxhost::FunctionCall queued = ryxhost::callFunction(
        plugin.environment(), u"RyxTavrel_ExecuteSQL", {ryxhost::HostValue::fromText(sql)});
    if (queued.result.text != u"SQL Queued.") state.SkipWithError("not queued");
  }
  const std::vector<ryxhost::HostValue> parameters = {ryxhost::HostValue::fromText(u"Contacts"),
                                                      ryxhost::HostValue::fromText(u"Name")};
  using Clock = std::chrono::steady_clock;
  Clock::duration pluginTime{};
  Clock::duration bareTime{};
  ryxhost::FunctionCall call;
  ryxhost::HostValue bare;
  for (auto _ : state) {
    const auto start = Clock::now();
    call = ryxhost::callFunction(plugin.environment(), u"RyxTavrel_AddField", parameters);
    const auto middle = Clock::now();
    plugin.engine().evaluate(plugin.environment(), u"Bench_BareFieldCheck( \"Name\" )", &bare);
    bareTime += Clock::now() - middle;
    pluginTime += middle - start;
  }
  const std::u16string refused =
      u"ERROR: AddField: A Field named \"Name\" already exists in \"Contacts\".";
  if (call.result.text != refused || bare.asText() != u"1") {
    const std::string seen = ryxhost::utf8FromUTF16(call.result.text + u" / " + bare.asText());
    state.SkipWithError(("unexpected result: " + seen).c_str());
  }
  const double calls = static_cast<double>(state.iterations());
  const double pluginUs = std::chrono::duration<double, std::micro>(pluginTime).count() / calls;
  const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / calls;
  state.counters["addfield_us"] = pluginUs;
  state.counters["bare_us"] = bareUs;
  state.counters["ratio"] = pluginUs / bareUs;
}
BENCHMARK(BM_AddFieldCheckAgainstTheQueueVersusBare)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
