// The rows of the benchmarks' people tables: a name, one of three cities, a credit and a birth
// date, the same in every benchmark that reads them so that their figures compare.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>

// Stores `rows` people into `table` of `db`, in the caller's transaction. Empty on success,
// else SQLite's message.
inline std::string insertPeople(sqlite3* db, const std::string& table, int rows) {
  const std::string sql =
      "INSERT INTO \"" + table + "\" (\"Name\", \"City\", \"Credit\", \"Born\") VALUES (?, ?, ?, ?)";
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  std::string error;
  for (int i = 0; i < rows && error.empty(); ++i) {
    const std::string name = "Person number " + std::to_string(i);
    const char* city = i % 3 == 0 ? "Boston" : i % 3 == 1 ? "Chicago" : "Dublin";
    char born[16];
    std::snprintf(born, sizeof born, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
    sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, city, -1, SQLITE_STATIC);
    sqlite3_bind_double(insert, 3, i * 1.25);
    sqlite3_bind_text(insert, 4, born, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return error;
}
