// The baseline of the SQL benchmarks: the best SQLite alone can do for a text result. The
// statement is prepared once; each run steps its rows into one text, columns joined by ','
// and rows by '\r'.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

inline void sqliteTextResult(benchmark::State& state, sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  std::string out;
  for (auto _ : state) {
    out.clear();
    bool first = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!first) out += '\r';
      first = false;
      const int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; ++c) {
        if (c > 0) out += ',';
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        if (text) out.append(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(out.data());
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
