// sqlFieldTypes on a table of 300 fields, against the bare host call it makes: the same catalog
// statement through FM_ExprEnv_ExecuteFileSQL into a fresh row vector, on the same in-memory
// database. The difference is the catalog's own work: composing the statement, reading each
// row's three texts and mapping them to the system's type words.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLCatalog.h"

namespace {

constexpr int kFields = 300;

const char16_t kStatement[] =
    u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
    u"upper(\"TableName\")=upper('Wide')";

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

class Fixture {
 public:
  Fixture() {
    hostdb::Status status;
    std::shared_ptr<hostdb::File> file = hostdb::File::create({}, "Bench", &status);
    if (!file) fail("create", status.message);
    const char* words[] = {"varchar", "numeric", "date", "time", "timestamp", "longvarbinary"};
    std::string create = "CREATE TABLE \"Wide\" (";
    for (int i = 1; i <= kFields; ++i)
      create += (i > 1 ? ", \"Field " : "\"Field ") + std::to_string(i) + "\" " + words[i % 6];
    std::string ignored;
    status = file->executeSQLText(create + ")", {}, ",", "\r", &ignored);
    if (!status.ok()) fail("create table", status.message);
    engine_ = std::make_shared<ryxhost::SqliteEngine>();
    if (!engine_->addFile(file).ok()) fail("open", "the file");
    ryxhost::setHostEngine(engine_);
    setPluginHostFacts(56, 1, ucstringFromUTF8String("ProAdvanced 16.0.1"));
    env_ = ryxhost::newEnvironment(1);
    // Warm the database's caches so that neither side pays for the first query.
    for (int i = 0; i < 20; ++i) {
      ucstringlist types;
      sqlFieldTypes(*env_, ucstring(), ucstringFromUTF8String("Wide"), &types, nullptr, true);
    }
  }
  ~Fixture() {
    env_.reset();
    ryxhost::setHostEngine(nullptr);
  }
  const fmx::ExprEnv& env() const { return *env_; }

 private:
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> env_;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SqlFieldTypes(benchmark::State& state) {
  const fmx::ExprEnv& env = fixture().env();
  const ucstring file;
  const ucstring table = ucstringFromUTF8String("Wide");
  for (auto _ : state) {
    ucstringlist types;
    const ucstring error = sqlFieldTypes(env, file, table, &types, nullptr, true);
    if (!error.empty() || types.size() != kFields) state.SkipWithError("sqlFieldTypes failed");
    benchmark::DoNotOptimize(types.data());
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_HostExecuteFileSQL(benchmark::State& state) {
  const fmx::ExprEnv& env = fixture().env();
  const std::u16string sql(kStatement);
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  for (auto _ : state) {
    fmx::RowVectAutoPtr rows;
    const fmx::errcode error = env.ExecuteFileSQL(*statement, *fileName, *parameters, *rows);
    if (error != 0 || rows->Size() != kFields) state.SkipWithError("the statement failed");
    benchmark::DoNotOptimize(rows.get());
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

// The bare call and a read of every cell's text through the SDK, as any reader of the rows must.
void BM_HostExecuteFileSQLAndReadCells(benchmark::State& state) {
  const fmx::ExprEnv& env = fixture().env();
  const std::u16string sql(kStatement);
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  fmx::unichar16 buffer[256];
  for (auto _ : state) {
    fmx::RowVectAutoPtr rows;
    const fmx::errcode error = env.ExecuteFileSQL(*statement, *fileName, *parameters, *rows);
    if (error != 0 || rows->Size() != kFields) state.SkipWithError("the statement failed");
    const fmx::uint32 count = rows->Size();
    for (fmx::uint32 r = 0; r < count; ++r) {
      const fmx::DataVect& row = rows->At(r);
      for (fmx::uint32 c = 0; c < 3; ++c) {
        const fmx::Text& text = row.AtAsText(c);
        const fmx::uint32 size = text.GetSize();
        text.GetUnicode(buffer, 0, size < 256 ? size : 256);
      }
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

BENCHMARK(BM_HostExecuteFileSQL);
BENCHMARK(BM_HostExecuteFileSQLAndReadCells);
BENCHMARK(BM_SqlFieldTypes);

}  // namespace
