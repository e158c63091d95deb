// SELECT with a text result as the plug-in sends it, through FM_ExprEnv_ExecuteFileSQLTextResult
// to the stand-in host's database, against the same query run directly with the SQLite C API on
// the same database file, for 1 and for 10,000 rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/Value.h"
#include "fmx/FMWrapper.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sqlite_text_result.h"

namespace {

constexpr int kRows = 10000;

std::string query(std::int64_t rows) {
  return "SELECT \"Name\", \"City\", \"Credit\", \"Born\" FROM \"People\" WHERE rowid <= " +
         std::to_string(rows);
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// One database file for every run: made by the host's database, filled through SQLite, opened
// by the host and installed as its engine.
class Fixture {
 public:
  Fixture() {
    // Made by mkdtemp: a folder no other user may change, as a solution file's must be.
    std::string pattern = (std::filesystem::temp_directory_path() / "hostsdk-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    const std::string path = (dir_ / "Bench.db").string();
    {
      hostdb::Status status;
      std::unique_ptr<hostdb::File> file = hostdb::File::create(path, "Bench", &status);
      std::string ignored;
      if (file) {
        status = file->executeSQLText(
            R"(CREATE TABLE "People" ("Name" varchar, "City" varchar, "Credit" numeric, "Born" date))",
            {}, ",", "\r", &ignored);
      }
      if (!file || !status.ok()) fail("setup", status.message);
    }
    // Opened as the host opens its files (one thread per connection, no API mutex), so that
    // SQLite alone is measured at its best.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      fail("open", sqlite3_errmsg(db_));
    }
    fill();
    hostdb::Status status;
    engine_ = ryxhost::openSolution({path}, &status);
    if (!engine_) fail("open solution", status.message);
    ryxhost::setHostEngine(engine_);
  }

  ~Fixture() {
    ryxhost::setHostEngine(nullptr);
    engine_.reset();
    sqlite3_close_v2(db_);
    std::filesystem::remove_all(dir_);
  }

  sqlite3* db() { return db_; }

 private:
  void fill() {
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db_, R"(INSERT INTO "People" ("Name", "City", "Credit", "Born") VALUES (?, ?, ?, ?))", -1,
        &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = "Person number " + std::to_string(i);
      const char* city = i % 3 == 0 ? "Boston" : i % 3 == 1 ? "Chicago" : "Dublin";
      char born[16];
      std::snprintf(born, sizeof born, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
      sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, city, -1, SQLITE_STATIC);
      if (i % 2 == 0) {
        sqlite3_bind_int64(insert, 3, i);
      } else {
        sqlite3_bind_double(insert, 3, i * 1.25);
      }
      sqlite3_bind_text(insert, 4, born, -1, SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) fail("fill", sqlite3_errmsg(db_));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

  std::filesystem::path dir_;
  sqlite3* db_ = nullptr;
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// As the plug-in calls it: the statement, an empty file name, no parameters, a fresh value for
// the result of each call, "," and CR. With `read`, the plug-in then takes the value's text, as
// the SQL executor does.
void hostSdkTextResult(benchmark::State& state, bool read) {
  fixture();
  const std::u16string sql = ryxhost::utf16FromUTF8(query(state.range(0)));
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  ryxhost::Owned<fmx::ExprEnv> env = ryxhost::newEnvironment(1);
  for (auto _ : state) {
    fmx::DataAutoPtr result;
    fmx::errcode error =
        env->ExecuteFileSQLTextResult(*statement, *fileName, *parameters, *result, ',', '\r');
    if (error != 0) state.SkipWithError("the statement failed");
    if (read) {
      const fmx::Text& text = result->GetAsText();
      benchmark::DoNotOptimize(&text);
    }
    benchmark::DoNotOptimize(result.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HostSdkTextResult(benchmark::State& state) { hostSdkTextResult(state, false); }
void BM_HostSdkTextResultRead(benchmark::State& state) { hostSdkTextResult(state, true); }

// SQLite alone: prepared once, each run stepping the rows into one text.
void BM_SqliteTextResult(benchmark::State& state) {
  sqliteTextResult(state, fixture().db(), query(state.range(0)));
}

// SQLite alone producing the text the plug-in reads: the rows stepped into UTF-8 as
// sqliteTextResult does, numbers written as the host writes them, then the same UTF-16 units;
// both texts are kept from run to run.
void sqliteUtf16TextResult(sqlite3_stmt* stmt, std::string* utf8, std::u16string* out) {
  utf8->clear();
  bool first = true;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (!first) *utf8 += '\r';
    first = false;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      if (c > 0) *utf8 += ',';
      const int type = sqlite3_column_type(stmt, c);
      if (type == SQLITE_INTEGER) {
        char buffer[24];
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_int64(stmt, c));
        utf8->append(buffer, end);
      } else if (type == SQLITE_FLOAT) {
        *utf8 += hostdb::formatNumber(sqlite3_column_double(stmt, c));
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        if (text) utf8->append(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
    }
  }
  sqlite3_reset(stmt);
  out->resize(utf8->size());
  std::size_t ascii = 0;
  for (; ascii < utf8->size() && static_cast<unsigned char>((*utf8)[ascii]) < 0x80; ++ascii)
    (*out)[ascii] = static_cast<char16_t>((*utf8)[ascii]);
  if (ascii < utf8->size()) {
    out->resize(ascii);
    *out += ryxhost::utf16FromUTF8(utf8->substr(ascii));
  }
}

// The plug-in's road (the call, FM_Data_GetAsText, then the size and the units read as the SQL
// executor reads them) and SQLite alone, in turn in one run; the counters give each one's time
// per call and their ratio. Both keep the text they produce from run to run, so that the
// comparison is of the host's road, not of the caller's allocations.
void BM_HostSdkTextReadVersusSqlite(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string sql8 = query(state.range(0));
  const std::u16string sql = ryxhost::utf16FromUTF8(sql8);
  fmx::TextAutoPtr statement, fileName;
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()),
                                     static_cast<fmx::uint32>(sql.size()));
  fmx::DataVectAutoPtr parameters;
  ryxhost::Owned<fmx::ExprEnv> env = ryxhost::newEnvironment(1);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(f.db(), sql8.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    fail("prepare", sqlite3_errmsg(f.db()));
  std::u16string read;
  std::string baseline8;
  std::u16string baseline;
  using Clock = std::chrono::steady_clock;
  Clock::duration sdk{};
  Clock::duration sqlite{};
  std::int64_t calls = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      fmx::DataAutoPtr result;
      if (env->ExecuteFileSQLTextResult(*statement, *fileName, *parameters, *result, ',', '\r') != 0)
        state.SkipWithError("the statement failed");
      const fmx::Text& text = result->GetAsText();
      const fmx::uint32 size = text.GetSize();
      read.resize(size);
      text.GetUnicode(reinterpret_cast<fmx::unichar16*>(read.data()), 0, size);
    }
    const auto middle = Clock::now();
    sqliteUtf16TextResult(stmt, &baseline8, &baseline);
    sqlite += Clock::now() - middle;
    sdk += middle - start;
    ++calls;
    benchmark::DoNotOptimize(baseline.data());
  }
  sqlite3_finalize(stmt);
  if (read != baseline) state.SkipWithError("the texts differ");
  const double sdkUs = std::chrono::duration<double, std::micro>(sdk).count() / calls;
  const double sqliteUs = std::chrono::duration<double, std::micro>(sqlite).count() / calls;
  state.counters["sdk_us"] = sdkUs;
  state.counters["sqlite_us"] = sqliteUs;
  state.counters["ratio"] = sdkUs / sqliteUs;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_HostSdkTextReadVersusSqlite)->Arg(1)->Arg(kRows);
BENCHMARK(BM_HostSdkTextResult)->Arg(1)->Arg(kRows);
BENCHMARK(BM_HostSdkTextResultRead)->Arg(1)->Arg(kRows);
BENCHMARK(BM_SqliteTextResult)->Arg(1)->Arg(kRows);

}  // namespace
