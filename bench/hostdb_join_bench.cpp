// Joins and other roads to Big's indexed number field through the stand-in host's SQL
// (big_small_tables.h), each timed on this build ("now") and, where the benchmarks are built
// with RYX_BASELINE_SOURCE, on the earlier build ("baseline") in the same run. The number met
// by a number is the floor; the number met by a text, by a computed number, by a bound value,
// in an IN list or a range, through a LEFT JOIN, a correlated or uncorrelated subquery and a
// query in FROM are held to it, and so are Big's number sorted, grouped and made distinct, and
// compared with written texts. Each road's answer is checked once on each build before it is
// timed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "big_small_tables.h"

namespace {

using hostsql::Build;

struct Road {
  const char* name;
  std::string sql;
  std::vector<hostsql::Parameter> parameters;
  std::string answer;  // the whole answer, or, for a long one, its length
};

const std::string kPairs = std::to_string(hostsql::kSmallRecords);

std::string joined(const char* from, const char* condition) {
  return std::string("SELECT COUNT(*) FROM ") + from + " ON " + condition;
}

const char* const kSmallFirst = R"("Small" a JOIN "Big" b)";
const char* const kBigFirst = R"("Big" b JOIN "Small" a)";

std::vector<Road> roads() {
  // Big's k listed in order: "0\r1\r...\r99999".
  std::size_t listed = 0;
  for (int k = 0; k < hostsql::kBigRecords; ++k) listed += std::to_string(k).size() + 1;
  const std::string allKeys = "length " + std::to_string(listed - 1);
  return {
      {"number_small_first", joined(kSmallFirst, R"(b."k" = a."k")"), {}, kPairs},
      {"text_small_first", joined(kSmallFirst, R"(b."k" = a."s")"), {}, kPairs},
      {"computed_small_first", joined(kSmallFirst, R"(b."k" = a."k" * 1)"), {}, kPairs},
      {"number_big_first", joined(kBigFirst, R"(b."k" = a."k")"), {}, kPairs},
      {"text_big_first", joined(kBigFirst, R"(b."k" = a."s")"), {}, kPairs},
      {"computed_big_first", joined(kBigFirst, R"(b."k" = a."k" * 1)"), {}, kPairs},
      {"text_on_the_left", joined(kSmallFirst, R"(a."s" = b."k")"), {}, kPairs},
      {"text_on_the_left_big_first", joined(kBigFirst, R"(a."s" = b."k")"), {}, kPairs},
      // "+" with a text joins texts: "101" + 0 is "1010", found for the 100 records whose s
      // ends in 0 and stays below 10,000.
      {"text_plus_zero", joined(kSmallFirst, R"(b."k" = a."s" + 0)"), {}, "100"},
      {"bound_number", joined(kSmallFirst, R"(b."k" = ?)"), {std::int64_t{500}}, kPairs},
      {"bound_text", joined(kSmallFirst, R"(b."k" = ?)"), {std::string("500")}, kPairs},
      {"bound_text_where", R"(SELECT COUNT(*) FROM "Big" b WHERE b."k" = ?)", {std::string("500")}, "1"},
      {"in_number_and_text", joined(kSmallFirst, R"(b."k" IN (a."k", a."s"))"), {}, kPairs},
      {"between_number_and_sum", joined(kSmallFirst, R"(b."k" BETWEEN a."k" AND a."k" + 1)"), {}, "2000"},
      {"left_join_number", R"(SELECT COUNT(*) FROM "Small" a LEFT JOIN "Big" b ON b."k" = a."k")", {}, kPairs},
      {"left_join_text", R"(SELECT COUNT(*) FROM "Small" a LEFT JOIN "Big" b ON b."k" = a."s")", {}, kPairs},
      {"exists_number", R"(SELECT COUNT(*) FROM "Small" a WHERE EXISTS (SELECT 1 FROM "Big" b WHERE b."k" = a."k"))", {}, kPairs},
      {"exists_text", R"(SELECT COUNT(*) FROM "Small" a WHERE EXISTS (SELECT 1 FROM "Big" b WHERE b."k" = a."s"))", {}, kPairs},
      {"in_select_number", R"(SELECT COUNT(*) FROM "Big" b WHERE b."k" IN (SELECT "k" FROM "Small"))", {}, kPairs},
      {"in_select_text", R"(SELECT COUNT(*) FROM "Big" b WHERE b."k" IN (SELECT "s" FROM "Small"))", {}, kPairs},
      {"equals_select_number", R"(SELECT COUNT(*) FROM "Big" b WHERE b."k" = (SELECT MAX("k") FROM "Small"))", {}, "1"},
      {"equals_select_text", R"(SELECT COUNT(*) FROM "Big" b WHERE b."k" = (SELECT MAX("s") FROM "Small"))", {}, "1"},
      {"derived_number", R"(SELECT COUNT(*) FROM "Small" a JOIN (SELECT "k" AS v FROM "Big") x ON x.v = a."k")", {}, kPairs},
      {"derived_text", R"(SELECT COUNT(*) FROM "Small" a JOIN (SELECT "k" AS v FROM "Big") x ON x.v = a."s")", {}, kPairs},
      {"group_by", R"(SELECT COUNT(*) FROM (SELECT "k" FROM "Big" GROUP BY "k") g)", {}, "100000"},
      {"count_distinct", R"(SELECT COUNT(DISTINCT "k") FROM "Big")", {}, "100000"},
      {"distinct", R"(SELECT DISTINCT "k" FROM "Big")", {}, allKeys},
      {"order_by", R"(SELECT "k" FROM "Big" ORDER BY "k")", {}, allKeys},
      {"order_by_desc_first_3", R"(SELECT "k" FROM "Big" ORDER BY "k" DESC FETCH FIRST 3 ROWS ONLY)", {}, "99999\r99998\r99997"},
      {"greater_than_number", R"(SELECT COUNT(*) FROM "Big" WHERE "k" > 99000)", {}, "999"},
      {"greater_than_text", R"(SELECT COUNT(*) FROM "Big" WHERE "k" > '99000')", {}, "999"},
      {"between_texts", R"(SELECT COUNT(*) FROM "Big" WHERE "k" BETWEEN '1000' AND '1999')", {}, "1000"},
  };
}

void BM_Road(benchmark::State& state, Build build, const Road& road) {
  hostsql::SqlFile* f = hostsql::bigAndSmall(build);
  std::string out;
  if (!f->run(road.sql, road.parameters, &out)) return state.SkipWithError(out.c_str());
  const std::string answer = road.answer.rfind("length ", 0) == 0 ? "length " + std::to_string(out.size()) : out;
  if (answer != road.answer) return state.SkipWithError(("answered " + answer.substr(0, 60)).c_str());
  for (auto _ : state) {
    f->run(road.sql, road.parameters, &out);
    benchmark::DoNotOptimize(out.data());
  }
}

// Each road on this build, then on the earlier one.
const bool registered = [] {
  static const std::vector<Road> all = roads();
  for (const Road& road : all) {
    for (Build build : {Build::project, Build::baseline}) {
      if (build == Build::baseline && !hostsql::baselineBuilt()) continue;
      const std::string name = std::string("BM_Join/") + road.name + (build == Build::project ? "/now" : "/baseline");
      benchmark::RegisterBenchmark(name.c_str(), BM_Road, build, road)->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
