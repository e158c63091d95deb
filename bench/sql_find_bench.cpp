// sqlFindRecords returning 10,000 rows (its table check, the field types from the host's
// catalog, the SELECT it builds and the rows split into lines) against the bare host call of
// the same SELECT through FM_ExprEnv_ExecuteFileSQLTextResult, on the stand-in host's database.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLFind.h"

namespace {

constexpr int kRows = 10000;
// What the find below builds: every row of "People" begins with "Person".
const char16_t kStatement[] =
    u"SELECT \"Name\", \"City\", \"Credit\", \"Born\" FROM \"People\" WHERE upper(\"Name\") LIKE "
    u"'PERSON%'";

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

class Fixture {
 public:
  Fixture() {
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    if (!engine_) fail("demo solution", status.message);
    ryxhost::setHostEngine(engine_);
    hostdb::File& file = *engine_->file();
    std::string ignored;
    status = file.executeSQLText(
        R"(CREATE TABLE "People" ("Name" varchar, "City" varchar, "Credit" numeric, "Born" date))",
        {}, ",", "\r", &ignored);
    if (!status.ok()) fail("create", status.message);
    for (int i = 0; i < kRows; ++i) {
      char born[16];
      std::snprintf(born, sizeof born, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
      status = file.executeSQLText(
          R"(INSERT INTO "People" ("Name", "City", "Credit", "Born") VALUES (?, ?, ?, cast(? AS date)))",
          {hostdb::Value::text("Person number " + std::to_string(i)),
           hostdb::Value::text(i % 3 == 0 ? "Boston" : i % 3 == 1 ? "Chicago" : "Dublin"),
           hostdb::Value::number(i * 1.25), hostdb::Value::text(born)},
          ",", "\r", &ignored);
      if (!status.ok()) fail("fill", status.message);
    }
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
    environment_ = ryxhost::newEnvironment(1);
  }
  ~Fixture() {
    ryxhost::setHostEngine(nullptr);
    setPluginHostFacts(0, 0, u""_uc);
  }
  const fmx::ExprEnv& environment() const { return *environment_; }

 private:
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_FindRecords(benchmark::State& state) {
  const fmx::ExprEnv& env = fixture().environment();
  RyxVariableArray criteria;
  criteria.parseVariables(u"::BEGINS-WITH::Name=Person"_uc, true, false, true);
  const ucstringlist fields{u"Name"_uc, u"City"_uc, u"Credit"_uc, u"Born"_uc};
  ucstring sql;
  sqlBuildSelectStatment(env, u""_uc, u"People"_uc, criteria, &sql, &fields, nullptr, nullptr,
                         false, false, false, false, nullptr);
  if (sql != ucstring(reinterpret_cast<const unichar*>(kStatement))) fail("statement", "differs");
  for (auto _ : state) {
    ucstringlist rows;
    const ucstring error = sqlFindRecords(env, u""_uc, u"People"_uc, criteria, &rows, &fields,
                                          nullptr, nullptr, ',', '\r', false, false, false,
                                          nullptr);
    if (!error.empty() || rows.size() != kRows) state.SkipWithError("the find failed");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same SELECT as the host receives it, its text read once.
void BM_HostTextResult(benchmark::State& state) {
  const fmx::ExprEnv& env = fixture().environment();
  const std::u16string sql = kStatement;
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  for (auto _ : state) {
    fmx::DataAutoPtr result;
    if (env.ExecuteFileSQLTextResult(*statement, *fileName, *parameters, *result, ',', '\r') != 0)
      state.SkipWithError("the statement failed");
    const fmx::Text& text = result->GetAsText();
    benchmark::DoNotOptimize(&text);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// With repetitions, the fastest run is the steadiest figure on a shared machine.
double fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(BM_FindRecords)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_HostTextResult)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
