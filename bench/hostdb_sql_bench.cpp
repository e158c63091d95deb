// SELECT with a text result through the stand-in host's database, against the same query run
// directly with the SQLite C API on the same database file, for 1 and for 10,000 rows; the same
// rows sorted by a text, both in the code-point order of the host's SQL (SQLite's BINARY); and
// sums and arithmetic, exact decimals on the host against SQLite's binary floating point.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "db/File.h"
#include "sqlite_text_result.h"

namespace {

constexpr int kRows = 10000;

std::string query(int64_t rows) {
  return "SELECT \"Name\", \"City\", \"Credit\", \"Born\" FROM \"People\" WHERE rowid <= " + std::to_string(rows);
}

// One database file for every run: made by the host's database, filled through SQLite.
class Fixture {
 public:
  Fixture() {
    dir_ = std::filesystem::temp_directory_path() / ("hostdb-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "Bench.db").string();
    hostdb::Status status;
    file_ = hostdb::File::create(path_, "Bench", &status);
    std::string ignored;
    if (file_) {
      status = file_->executeSQLText(R"(CREATE TABLE "People" ("Name" varchar, "City" varchar, "Credit" numeric, "Born" date))", {},
                                     ",", "\r", &ignored);
    }
    if (!file_ || !status.ok()) {
      std::fprintf(stderr, "setup failed: %s\n", status.message.c_str());
      std::abort();
    }
    sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, R"(INSERT INTO "People" ("Name", "City", "Credit", "Born") VALUES (?, ?, ?, ?))", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      std::string name = "Person number " + std::to_string(i);
      std::string city = i % 3 == 0 ? "Boston" : i % 3 == 1 ? "Chicago" : "Dublin";
      char born[16];
      std::snprintf(born, sizeof born, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
      sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, city.c_str(), -1, SQLITE_TRANSIENT);
      if (i % 2 == 0) {
        sqlite3_bind_int64(insert, 3, i);
      } else {
        sqlite3_bind_double(insert, 3, i * 1.25);
      }
      sqlite3_bind_text(insert, 4, born, -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

  ~Fixture() {
    sqlite3_close_v2(db_);
    file_.reset();
    std::filesystem::remove_all(dir_);
  }

  hostdb::File& file() { return *file_; }
  sqlite3* db() { return db_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  std::unique_ptr<hostdb::File> file_;
  sqlite3* db_ = nullptr;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The stand-in host's own text result of `sql`, one run after another.
void hostDbTextResult(benchmark::State& state, const std::string& sql) {
  hostdb::File& file = fixture().file();
  std::string out;
  for (auto _ : state) {
    hostdb::Status s = file.executeSQLText(sql, {}, ",", "\r", &out);
    if (!s.ok()) state.SkipWithError(s.message.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HostDbTextResult(benchmark::State& state) { hostDbTextResult(state, query(state.range(0))); }

// The best SQLite alone can do: prepared once, each run stepping the rows into one text.
void BM_SqliteTextResult(benchmark::State& state) {
  sqliteTextResult(state, fixture().db(), query(state.range(0)));
}

std::string sorted(int64_t rows) { return query(rows) + " ORDER BY \"Name\" DESC"; }

void BM_HostDbSortedTextResult(benchmark::State& state) { hostDbTextResult(state, sorted(state.range(0))); }

void BM_SqliteSortedTextResult(benchmark::State& state) { sqliteTextResult(state, fixture().db(), sorted(state.range(0))); }

std::string arithmetic(int64_t rows) {
  return "SELECT SUM(\"Credit\"), AVG(\"Credit\" * 2 + 1) FROM \"People\" WHERE rowid <= " + std::to_string(rows);
}

void BM_HostDbDecimalSum(benchmark::State& state) { hostDbTextResult(state, arithmetic(state.range(0))); }

void BM_SqliteFloatSum(benchmark::State& state) { sqliteTextResult(state, fixture().db(), arithmetic(state.range(0))); }

BENCHMARK(BM_HostDbTextResult)->Arg(1)->Arg(kRows);
BENCHMARK(BM_SqliteTextResult)->Arg(1)->Arg(kRows);
BENCHMARK(BM_HostDbSortedTextResult)->Arg(kRows);
BENCHMARK(BM_SqliteSortedTextResult)->Arg(kRows);
BENCHMARK(BM_HostDbDecimalSum)->Arg(kRows);
BENCHMARK(BM_SqliteFloatSum)->Arg(kRows);

}  // namespace
