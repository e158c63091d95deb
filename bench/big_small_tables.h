// The tables of the host SQL benchmarks, made through the host's SQL once for every run in a file
// in memory of each build: Big, 100,000 records of a number field k (0 to 99,999) indexed by the
// host's CREATE INDEX; Small, 1,000 records of a number k (i * 100 + i % 7), a text s holding the
// same number's digits and a date d (one day after another from 2024-01-01).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_sql_file.h"

namespace hostsql {

constexpr int kBigRecords = 100000;
constexpr int kSmallRecords = 1000;

[[noreturn]] inline void setupFailed(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "setup failed: %s: %s\n", what.c_str(), why.c_str());
  std::abort();
}

// The file holding Big and Small on `build`; null for a baseline the benchmarks were built
// without.
inline SqlFile* bigAndSmall(Build build) {
  static std::map<Build, std::unique_ptr<SqlFile>> files;
  if (auto it = files.find(build); it != files.end()) return it->second.get();
  std::unique_ptr<SqlFile>& f = files[build];
  f = makeFile(build, "Joins");
  if (!f) {
    if (build == Build::project) setupFailed("create", "no file");
    return nullptr;
  }
  std::string out;
  auto run = [&](const std::string& sql, const std::vector<Parameter>& parameters = {}) {
    if (!f->run(sql, parameters, &out)) setupFailed(sql, out);
  };
  run(R"(CREATE TABLE "Digits" ("d" numeric))");
  for (std::int64_t d = 0; d < 10; ++d) run(R"(INSERT INTO "Digits" ("d") VALUES (?))", {d});
  run(R"(CREATE TABLE "Big" ("k" numeric))");
  run(R"(INSERT INTO "Big" ("k") SELECT a."d" * 10000 + b."d" * 1000 + c."d" * 100 + d."d" * 10 + e."d")"
      R"( FROM "Digits" a, "Digits" b, "Digits" c, "Digits" d, "Digits" e)");
  run(R"(CREATE INDEX ON "Big"."k")");
  run(R"(CREATE TABLE "Small" ("k" numeric, "s" varchar, "d" date))");
  for (int i = 0; i < kSmallRecords; ++i) {
    const std::int64_t k = std::int64_t{i} * (kBigRecords / kSmallRecords) + i % 7;
    run(R"(INSERT INTO "Small" ("k", "s", "d") VALUES (?, ?, DATE '2024-01-01' + ?))", {k, std::to_string(k), std::int64_t{i}});
  }
  return f.get();
}

}  // namespace hostsql
