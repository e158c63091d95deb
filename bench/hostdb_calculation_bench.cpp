// The stand-in host's calculations: "^" beside "*" on the same operands, each a whole
// evaluation (parse, compute, the exact decimal result) of a file in memory. "*" multiplies
// exact decimals in whole numbers, the floor that "^" is held to for ordinary operands: whole
// exponents, small and large, negative bases, fractional exponents and results past the
// host's numbers. The host's SQL has its own "^", measured the same way on a table of one
// record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "db/File.h"

namespace {

hostdb::File& file() {
  static const std::unique_ptr<hostdb::File> made = [] {
    hostdb::Status status;
    std::unique_ptr<hostdb::File> f = hostdb::File::create("", "Calculations", &status);
    if (!f) {
      std::fprintf(stderr, "setup failed: %s\n", status.message.c_str());
      std::abort();
    }
    std::string ignored;
    for (const char* sql : {R"(CREATE TABLE "One" ("n" numeric))", R"(INSERT INTO "One" ("n") VALUES (1))"}) {
      status = f->executeSQLText(sql, {}, ",", "\r", &ignored);
      if (!status.ok()) {
        std::fprintf(stderr, "setup failed: %s\n", status.message.c_str());
        std::abort();
      }
    }
    return f;
  }();
  return *made;
}

void evaluate(benchmark::State& state, const std::string& calculation) {
  hostdb::Value value;
  for (auto _ : state) {
    hostdb::Status s = file().evaluate(calculation, &value);
    if (!s.ok()) state.SkipWithError(s.message.c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(value.asText().substr(0, 24));
}

void BM_Power(benchmark::State& state, const char* base, const char* exponent) {
  evaluate(state, std::string(base) + " ^ " + exponent);
}

void BM_Product(benchmark::State& state, const char* base, const char* exponent) {
  evaluate(state, std::string(base) + " * " + exponent);
}

void query(benchmark::State& state, const std::string& expression) {
  const std::string sql = "SELECT " + expression + " FROM \"One\"";
  std::string out;
  for (auto _ : state) {
    hostdb::Status s = file().executeSQLText(sql, {}, ",", "\r", &out);
    if (!s.ok()) state.SkipWithError(s.message.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(out.substr(0, 24));
}

void BM_SqlPower(benchmark::State& state, const char* base, const char* exponent) {
  query(state, std::string(base) + " ^ " + exponent);
}

void BM_SqlProduct(benchmark::State& state, const char* base, const char* exponent) {
  query(state, std::string(base) + " * " + exponent);
}

#define POWER_BESIDE_PRODUCT(name, base, exponent)   \
  BENCHMARK_CAPTURE(BM_Power, name, base, exponent); \
  BENCHMARK_CAPTURE(BM_Product, name, base, exponent)

POWER_BESIDE_PRODUCT(ten_20, "10", "20");
POWER_BESIDE_PRODUCT(one_and_a_half_3, "1.5", "3");
POWER_BESIDE_PRODUCT(two_half, "2", "0.5");
POWER_BESIDE_PRODUCT(two_minus_1, "2", "-1");
POWER_BESIDE_PRODUCT(price_12, "1.0375", "12");
POWER_BESIDE_PRODUCT(minus_two_1001, "(-2)", "1001");
POWER_BESIDE_PRODUCT(one_and_a_half_2_5, "1.5", "2.5");
POWER_BESIDE_PRODUCT(near_one_30000000, "1.0000001", "30000000");
POWER_BESIDE_PRODUCT(minus_one_10_20_plus_1, "(-1)", "100000000000000000001");
POWER_BESIDE_PRODUCT(past_the_numbers, "1070437", "7409219");

BENCHMARK_CAPTURE(BM_SqlPower, ten_20, "10", "20");
BENCHMARK_CAPTURE(BM_SqlProduct, ten_20, "10", "20");
BENCHMARK_CAPTURE(BM_SqlPower, one_and_a_half_2_5, "1.5", "2.5");
BENCHMARK_CAPTURE(BM_SqlProduct, one_and_a_half_2_5, "1.5", "2.5");

}  // namespace
