// Joins through the stand-in host's SQL: Big (100,000 records, its number field k indexed by
// the host's CREATE INDEX) joined with Small (1,000 records, a number k and a text s holding
// the same number's digits). The number met by a number is the floor; the number met by a text
// and by a computed number are held to it, each in both join orders. Every join finds the
// 1,000 pairs, checked once before it is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "db/File.h"

namespace {

constexpr int kBigRecords = 100000;
constexpr int kSmallRecords = 1000;

[[noreturn]] void fail(const std::string& what, const hostdb::Status& status) {
  std::fprintf(stderr, "setup failed: %s: %s\n", what.c_str(), status.message.c_str());
  std::abort();
}

// Both tables in a file in memory, made through the host's SQL once for every run.
hostdb::File& file() {
  static const std::unique_ptr<hostdb::File> made = [] {
    hostdb::Status status;
    std::unique_ptr<hostdb::File> f = hostdb::File::create("", "Joins", &status);
    if (!f) fail("create", status);
    std::string ignored;
    auto run = [&](const std::string& sql, const std::vector<hostdb::Value>& parameters = {}) {
      hostdb::Status s = f->executeSQLText(sql, parameters, ",", "\r", &ignored);
      if (!s.ok()) fail(sql, s);
    };
    run(R"(CREATE TABLE "Digits" ("d" numeric))");
    for (int d = 0; d < 10; ++d) run(R"(INSERT INTO "Digits" ("d") VALUES (?))", {hostdb::Value::number(std::int64_t{d})});
    run(R"(CREATE TABLE "Big" ("k" numeric))");
    // 0 to 99,999, one record each.
    run(R"(INSERT INTO "Big" ("k") SELECT a."d" * 10000 + b."d" * 1000 + c."d" * 100 + d."d" * 10 + e."d")"
        R"( FROM "Digits" a, "Digits" b, "Digits" c, "Digits" d, "Digits" e)");
    run(R"(CREATE INDEX ON "Big"."k")");
    run(R"(CREATE TABLE "Small" ("k" numeric, "s" varchar))");
    for (int i = 0; i < kSmallRecords; ++i) {
      const std::int64_t k = std::int64_t{i} * (kBigRecords / kSmallRecords) + i % 7;
      run(R"(INSERT INTO "Small" ("k", "s") VALUES (?, ?))", {hostdb::Value::number(k), hostdb::Value::text(std::to_string(k))});
    }
    return f;
  }();
  return *made;
}

void join(benchmark::State& state, const std::string& sql) {
  hostdb::File& f = file();
  std::string out;
  hostdb::Status s = f.executeSQLText(sql, {}, ",", "\r", &out);
  if (!s.ok()) return state.SkipWithError(s.message.c_str());
  if (out != std::to_string(kSmallRecords)) return state.SkipWithError(("found " + out + " pairs").c_str());
  for (auto _ : state) {
    s = f.executeSQLText(sql, {}, ",", "\r", &out);
    benchmark::DoNotOptimize(out.data());
  }
  if (!s.ok()) state.SkipWithError(s.message.c_str());
}

// `condition` on Small a and Big b, with Small first (true) or Big first.
void BM_Join(benchmark::State& state, bool smallFirst, const char* condition) {
  const std::string from = smallFirst ? R"("Small" a JOIN "Big" b)" : R"("Big" b JOIN "Small" a)";
  join(state, "SELECT COUNT(*) FROM " + from + " ON " + condition);
}

BENCHMARK_CAPTURE(BM_Join, number_small_first, true, R"(b."k" = a."k")")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Join, text_small_first, true, R"(b."k" = a."s")")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Join, computed_small_first, true, R"(b."k" = a."k" * 1)")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Join, number_big_first, false, R"(b."k" = a."k")")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Join, text_big_first, false, R"(b."k" = a."s")")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Join, computed_big_first, false, R"(b."k" = a."k" * 1)")->Unit(benchmark::kMicrosecond);

}  // namespace
