// SELECT with a text result through the stand-in host's database, against the same query run
// directly with the SQLite C API on the same database file, for 1 and for 10,000 rows; the same
// rows sorted by a text, both in the code-point order of the host's SQL (SQLite's BINARY); sums
// and arithmetic, exact decimals on the host against SQLite's binary floating point; and the
// names of a wide table's fields, each statement run for the first time (translated and
// prepared) against SQLite preparing it, and looked up in the file's model against a search for
// the name as written, with names of a-z and with names of other letters. Long statements over
// the Big and Small tables (big_small_tables.h), each run for the first time, are timed on this
// build ("now") and on the earlier build ("baseline") where the benchmarks are built with one:
// among them a run of 20,000 ORs beside the IN list of the same values, a sum of 1,000 fields,
// 1,000 ANDs, a find of many values as a run of ORs against the same values as an IN list, and
// 2,000 distinct statements of everyday shapes, each run for the first time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "big_small_tables.h"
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
    // Made by mkdtemp: a folder no other user may change, as a solution file's must be.
    std::string pattern = (std::filesystem::temp_directory_path() / "hostdb-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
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

// Tables of kWideFields fields: "Wide" named with a-z only, "Wïde" with other letters as well.
constexpr int kWideFields = 200;
// More statements than the file keeps prepared, so that each run is a first run.
constexpr int kStatements = 100;

std::string wideTable(bool ascii) { return ascii ? "Wide" : "W\u00efde"; }
std::string wideField(bool ascii, int i) { return (ascii ? "field" : "f\u00ebld") + std::to_string(i); }

// The wide tables, made once with one record each.
void makeWideTables() {
  static const bool made = [] {
    for (bool ascii : {true, false}) {
      std::string sql = "CREATE TABLE \"" + wideTable(ascii) + "\" (";
      for (int i = 0; i < kWideFields; ++i) sql += (i ? ", \"" : "\"") + wideField(ascii, i) + "\" varchar";
      std::string ignored;
      hostdb::Status s = fixture().file().executeSQLText(sql + ")", {}, ",", "\r", &ignored);
      if (s.ok()) s = fixture().file().executeSQLText("INSERT INTO \"" + wideTable(ascii) + "\" (\"" + wideField(ascii, 0) + "\") VALUES ('x')", {}, ",", "\r", &ignored);
      if (!s.ok()) {
        std::fprintf(stderr, "setup failed: %s\n", s.message.c_str());
        std::abort();
      }
    }
    return true;
  }();
  (void)made;
}

// kStatements queries of the wide table, each naming three of its fields.
std::vector<std::string> wideQueries(bool ascii) {
  std::vector<std::string> queries;
  for (int i = 0; i < kStatements; ++i) {
    queries.push_back("SELECT \"" + wideField(ascii, (i * 7) % kWideFields) + "\", \"" + wideField(ascii, (i * 13 + 5) % kWideFields) +
                      "\" FROM \"" + wideTable(ascii) + "\" WHERE \"" + wideField(ascii, (i * 31 + 9) % kWideFields) + "\" IS NULL");
  }
  return queries;
}

void BM_HostDbFirstRunOfStatement(benchmark::State& state) {
  makeWideTables();
  const std::vector<std::string> queries = wideQueries(state.range(0) != 0);
  hostdb::File& file = fixture().file();
  std::string out;
  size_t next = 0;
  for (auto _ : state) {
    hostdb::Status s = file.executeSQLText(queries[next++ % queries.size()], {}, ",", "\r", &out);
    if (!s.ok()) state.SkipWithError(s.message.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}

// SQLite preparing and running each statement itself, as it is written.
void BM_SqliteFirstRunOfStatement(benchmark::State& state) {
  makeWideTables();
  const std::vector<std::string> queries = wideQueries(state.range(0) != 0);
  sqlite3* db = fixture().db();
  size_t next = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, queries[next++ % queries.size()].c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
}

// Every field of the wide table looked up by its name in another letter case.
void BM_HostDbModelFieldLookup(benchmark::State& state) {
  makeWideTables();
  const bool ascii = state.range(0) != 0;
  const hostdb::Model model = fixture().file().model();
  const hostdb::BaseTableInfo* table = model.baseTable(wideTable(ascii));
  std::vector<std::string> names;
  for (int i = 0; i < kWideFields; ++i) names.push_back((ascii ? "FIELD" : "F\u00cbLD") + std::to_string(i));
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(table->field(name));
  }
  state.SetItemsProcessed(state.iterations() * kWideFields);
}

// The same look-ups of the names as they are written, byte for byte.
void BM_ExactFieldLookup(benchmark::State& state) {
  makeWideTables();
  const bool ascii = state.range(0) != 0;
  const hostdb::Model model = fixture().file().model();
  const hostdb::BaseTableInfo* table = model.baseTable(wideTable(ascii));
  std::vector<std::string> names;
  for (int i = 0; i < kWideFields; ++i) names.push_back(wideField(ascii, i));
  for (auto _ : state) {
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(std::find_if(table->fields.begin(), table->fields.end(), [&](const hostdb::FieldInfo& f) { return f.name == name; }));
    }
  }
  state.SetItemsProcessed(state.iterations() * kWideFields);
}

// Long statements: what the translation of a statement's first run has to get through.
struct LongStatement {
  const char* name;
  std::string sql;
  int rows;  // the rows it answers
};

std::string listed(int count, const std::string& separator, const std::function<std::string(int)>& item) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? separator : "") + item(i);
  return list;
}

// Small's k of its i-th record.
std::string smallKey(int i) { return std::to_string(i * (hostsql::kBigRecords / hostsql::kSmallRecords) + i % 7); }

std::vector<LongStatement> longStatements() {
  return {
      {"in_list_200_numbers", "SELECT COUNT(*) FROM \"Big\" WHERE \"k\" IN (" + listed(200, ", ", [](int i) { return std::to_string(i * 7); }) + ")", 1},
      {"in_list_200_texts", "SELECT COUNT(*) FROM \"Big\" WHERE \"k\" IN (" + listed(200, ", ", [](int i) { return "'" + std::to_string(i * 7) + "'"; }) + ")", 1},
      {"parentheses_50", "SELECT COUNT(*) FROM \"Big\" WHERE \"k\" = " + std::string(50, '(') + "1 + 1" + std::string(50, ')'), 1},
      {"joined_tables_30",
       "SELECT COUNT(*) FROM \"Small\" t0 " +
           listed(29, " ", [](int i) { return "JOIN \"Small\" t" + std::to_string(i + 1) + " ON t" + std::to_string(i + 1) + ".\"k\" = t" + std::to_string(i) + ".\"k\""; }) +
           " WHERE t0.\"k\" = " + smallKey(1),
       1},
      {"union_arms_100", listed(100, " UNION ", [](int i) { return "SELECT \"k\" FROM \"Small\" WHERE \"k\" = " + smallKey(i); }), 100},
      {"select_list_5000_pieces", "SELECT " + listed(1250, ", ", [](int i) { return "\"k\" + " + std::to_string(i); }) + " FROM \"Small\" WHERE \"k\" = " + smallKey(1), 1},
      // A find of many values, written as ORs and as the IN list of the same values.
      {"or_run_20000", "SELECT COUNT(*) FROM \"Big\" WHERE " + listed(20000, " OR ", [](int i) { return "\"k\" = " + std::to_string(i * 7); }), 1},
      {"in_list_20000", "SELECT COUNT(*) FROM \"Big\" WHERE \"k\" IN (" + listed(20000, ", ", [](int i) { return std::to_string(i * 7); }) + ")", 1},
      // Chains that SQLite would parse as deep as they are long.
      {"sum_chain_1000", "SELECT " + listed(1000, " + ", [](int) { return std::string("\"k\""); }) + " FROM \"Small\" WHERE \"k\" = " + smallKey(1), 1},
      {"and_run_1000", "SELECT COUNT(*) FROM \"Small\" WHERE " + listed(1000, " AND ", [](int i) { return "\"k\" > -" + std::to_string(i + 1); }), 1},
  };
}

// Each run a statement not run before: kStatements copies of it, told apart by trailing blanks.
void BM_FirstRunOfLongStatement(benchmark::State& state, hostsql::Build build, const LongStatement& statement) {
  hostsql::SqlFile* f = hostsql::bigAndSmall(build);
  std::vector<std::string> copies;
  for (int i = 0; i < kStatements; ++i) copies.push_back(statement.sql + std::string(i, ' '));
  std::string out;
  if (!f->run(statement.sql, {}, &out)) return state.SkipWithError(out.c_str());
  const int rows = out.empty() ? 0 : 1 + static_cast<int>(std::count(out.begin(), out.end(), '\r'));
  if (rows != statement.rows) return state.SkipWithError(("answered " + std::to_string(rows) + " rows").c_str());
  size_t next = 0;
  for (auto _ : state) {
    if (!f->run(copies[next++ % copies.size()], {}, &out)) state.SkipWithError(out.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}

// A find of many values of one field, as a run of ORs and as the same values in an IN list,
// each run a statement not run before. The statement is made before each run, outside its time.
void BM_FirstRunOfFindOfManyValues(benchmark::State& state, hostsql::Build build, bool ors) {
  hostsql::SqlFile* f = hostsql::bigAndSmall(build);
  const int values = static_cast<int>(state.range(0));
  const std::string sql =
      ors ? "SELECT COUNT(*) FROM \"Big\" WHERE " + listed(values, " OR ", [](int i) { return "\"k\" = " + std::to_string(i * 7); })
          : "SELECT COUNT(*) FROM \"Big\" WHERE \"k\" IN (" + listed(values, ", ", [](int i) { return std::to_string(i * 7); }) + ")";
  const std::string expected = std::to_string((hostsql::kBigRecords - 1) / 7 + 1 < values ? (hostsql::kBigRecords - 1) / 7 + 1 : values);
  std::string out;
  std::string copy;
  // Counted on over every call of the benchmark, which the library makes more than once.
  static size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    copy = sql + std::string(next++, ' ');
    state.ResumeTiming();
    if (!f->run(copy, {}, &out)) return state.SkipWithError(out.c_str());
  }
  if (out != expected) state.SkipWithError(("answered " + out + ", not " + expected).c_str());
}

// 2,000 statements of everyday shapes, each run for the first time: translated, prepared and
// run once. The numbers in them go on rising from run to run, so that none is kept from before.
void BM_FirstRunsOfDistinctStatements(benchmark::State& state, hostsql::Build build) {
  hostsql::SqlFile* f = hostsql::bigAndSmall(build);
  const std::vector<std::string> shapes = {
      "SELECT \"k\" + {i} FROM \"Small\" WHERE \"k\" = {i}",
      "SELECT COUNT(*) FROM \"Small\" WHERE \"s\" = '{i}' OR \"k\" IN (1, {i})",
      "SELECT a.\"s\", b.\"d\" FROM \"Small\" a JOIN \"Small\" b ON a.\"k\" = b.\"k\" WHERE a.\"k\" = {i}",
      "SELECT CASE WHEN \"k\" > {i} THEN 'high' ELSE 'low' END FROM \"Small\" WHERE \"k\" < 300",
      "SELECT \"s\" FROM \"Small\" WHERE \"k\" BETWEEN {i} AND {i} + 100 AND \"s\" LIKE '1%'",
      "SELECT COALESCE(\"s\", 'none') + '{i}' FROM \"Small\" WHERE \"k\" < 200",
      "SELECT \"k\" FROM \"Small\" WHERE \"k\" IN (SELECT \"k\" + {i} FROM \"Small\" WHERE \"k\" < 100)",
      "SELECT \"d\", SUM(\"k\") + {i} FROM \"Small\" WHERE \"k\" < 500 GROUP BY \"d\"",
      "SELECT \"s\" FROM \"Small\" WHERE \"d\" > DATE '2024-01-01' + {i} AND \"k\" < 1000",
      "SELECT \"s\", UPPER(\"s\") FROM \"Small\" WHERE \"k\" * 2 - {i} > 199000 ORDER BY \"k\" DESC",
  };
  constexpr int kDistinct = 2000;
  static long long counter = 0;
  std::vector<std::string> statements;
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    statements.clear();
    for (int k = 0; k < kDistinct; ++k, ++counter) {
      std::string sql = shapes[static_cast<size_t>(k) % shapes.size()];
      const std::string i = std::to_string(counter);
      for (size_t at = sql.find("{i}"); at != std::string::npos; at = sql.find("{i}", at + i.size())) sql.replace(at, 3, i);
      statements.push_back(std::move(sql));
    }
    state.ResumeTiming();
    for (const std::string& sql : statements) {
      if (!f->run(sql, {}, &out)) return state.SkipWithError(out.c_str());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDistinct);
}

const bool registered = [] {
  static const std::vector<LongStatement> all = longStatements();
  for (const LongStatement& statement : all) {
    for (hostsql::Build build : {hostsql::Build::project, hostsql::Build::baseline}) {
      if (build == hostsql::Build::baseline && !hostsql::baselineBuilt()) continue;
      const std::string name = std::string("BM_FirstRunOfLongStatement/") + statement.name +
                               (build == hostsql::Build::project ? "/now" : "/baseline");
      benchmark::RegisterBenchmark(name.c_str(), BM_FirstRunOfLongStatement, build, statement)->Unit(benchmark::kMicrosecond);
    }
  }
  for (hostsql::Build build : {hostsql::Build::project, hostsql::Build::baseline}) {
    if (build == hostsql::Build::baseline && !hostsql::baselineBuilt()) continue;
    const std::string suffix = build == hostsql::Build::project ? "/now" : "/baseline";
    for (bool ors : {true, false}) {
      benchmark::RegisterBenchmark((std::string("BM_FirstRunOfFindOfManyValues/") + (ors ? "ors" : "in_list") + suffix).c_str(),
                                   BM_FirstRunOfFindOfManyValues, build, ors)
          ->Arg(20000)
          ->Arg(100000)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("BM_FirstRunsOf2000DistinctStatements" + suffix).c_str(), BM_FirstRunsOfDistinctStatements, build)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

BENCHMARK(BM_HostDbTextResult)->Arg(1)->Arg(kRows);
BENCHMARK(BM_SqliteTextResult)->Arg(1)->Arg(kRows);
BENCHMARK(BM_HostDbSortedTextResult)->Arg(kRows);
BENCHMARK(BM_SqliteSortedTextResult)->Arg(kRows);
BENCHMARK(BM_HostDbDecimalSum)->Arg(kRows);
BENCHMARK(BM_SqliteFloatSum)->Arg(kRows);
// 1: names of a-z; 0: names of other letters as well.
BENCHMARK(BM_HostDbFirstRunOfStatement)->Arg(1)->Arg(0);
BENCHMARK(BM_SqliteFirstRunOfStatement)->Arg(1)->Arg(0);
BENCHMARK(BM_HostDbModelFieldLookup)->Arg(1)->Arg(0);
BENCHMARK(BM_ExactFieldLookup)->Arg(1)->Arg(0);

}  // namespace
