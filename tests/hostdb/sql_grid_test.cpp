// The grid of the host's SQL (tests/differential/grid.txt, written by grid.py beside it): every
// form of value the dialect names in every place a value stands, in each clause, as a covering
// design of that cross product. Each cell is asked of a file of the host's own that holds the
// demo's contacts and invoices:
// - where the host's rules and SQLite's agree (numbers meet numbers, texts meet texts), the grid
//   holds the cell in SQLite's spelling too, and the host must answer what SQLite answers over a
//   mirror of the rows (numbers as REAL, so "/" divides truly, and LIKE telling case apart);
//   where SQLite refuses the cell, the host refuses it too;
// - every other cell is read: the host answers it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

struct Cell {
  std::string id;  // form/place/clause
  std::vector<std::string> host;    // the statement, or the change and the statement that reads it back
  std::vector<std::string> sqlite;  // the same in SQLite's spelling; empty where the rules differ
  bool changes() const { return host.size() > 1; }
};

struct Grid {
  std::map<std::string, std::vector<std::string>> setup;  // host, host-reset, mirror, mirror-reset
  std::vector<Cell> cells;
};

// The fields of a line, an empty one at either end kept.
std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == by) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

const Grid& grid() {
  static const Grid g = [] {
    Grid out;
    std::ifstream in(RYX_SQL_GRID_FILE);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields = split(line, '\t');
      if (line.starts_with("# ")) {
        if (fields.size() > 1) out.setup[fields[0].substr(2)] = std::vector<std::string>(fields.begin() + 1, fields.end());
        continue;
      }
      if (fields.size() != 5) continue;
      Cell cell{fields[0], {fields[1]}, {}};
      if (fields[2] != "-") cell.host.push_back(fields[2]);
      if (fields[3] != "-") cell.sqlite.push_back(fields[3]);
      if (fields[4] != "-") cell.sqlite.push_back(fields[4]);
      out.cells.push_back(std::move(cell));
    }
    return out;
  }();
  return g;
}

// Fields joined by ",", rows by "|", NULL as nothing: as the host writes its answer.
std::string sqliteAnswer(sqlite3* db, const std::string& sql, bool* failed) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  *failed = false;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    *failed = true;
    return std::string("ERROR ") + sqlite3_errmsg(db);
  }
  bool first = true;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!first) out += "|";
    first = false;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c > 0) out += ",";
      if (const unsigned char* text = sqlite3_column_text(stmt, c)) out += reinterpret_cast<const char*>(text);
    }
  }
  if (rc != SQLITE_DONE) {
    *failed = true;
    out = std::string("ERROR ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return out;
}

// Texts equal field by field; numbers (1500 and 1500.0, an exact quotient and a double's) equal
// to nine significant places.
bool sameAnswer(const std::string& host, const std::string& sqlite) {
  if (host == sqlite) return true;
  const std::vector<std::string> a = split(host, '|'), b = split(sqlite, '|');
  if (a.size() != b.size()) return false;
  for (size_t r = 0; r < a.size(); ++r) {
    const std::vector<std::string> x = split(a[r], ','), y = split(b[r], ',');
    if (x.size() != y.size()) return false;
    for (size_t f = 0; f < x.size(); ++f) {
      if (x[f] == y[f]) continue;
      char* endX = nullptr;
      char* endY = nullptr;
      const double dx = std::strtod(x[f].c_str(), &endX), dy = std::strtod(y[f].c_str(), &endY);
      if (x[f].empty() || y[f].empty() || *endX != '\0' || *endY != '\0') return false;
      if (std::fabs(dx - dy) > 1e-9 * std::max({1.0, std::fabs(dx), std::fabs(dy)})) return false;
    }
  }
  return true;
}

class SqlGridTest : public FileOnDiskTest, public ::testing::WithParamInterface<std::string> {
 protected:
  SqlGridTest() : FileOnDiskTest("Grid.db") {}

  void SetUp() override {
    FileOnDiskTest::SetUp();
    createFile("Grid");
    if (HasFatalFailure()) return;
    ASSERT_FALSE(grid().cells.empty()) << "no cells in " << RYX_SQL_GRID_FILE;
    for (const std::string& s : grid().setup.at("host")) ASSERT_EQ(host(s), "") << s;
    ASSERT_EQ(sqlite3_open(":memory:", &sqlite_), SQLITE_OK);
    for (const std::string& s : grid().setup.at("mirror")) ASSERT_EQ(mirror(s), "") << s;
  }
  void TearDown() override {
    sqlite3_close(sqlite_);
    FileOnDiskTest::TearDown();
  }

  std::string host(const std::string& sql, bool* failed = nullptr) {
    std::string out;
    const Status s = file_->executeSQLText(sql, {}, ",", "|", &out);
    if (failed) *failed = !s.ok();
    return s.ok() ? out : "ERROR " + std::to_string(s.code) + ": " + s.message;
  }
  std::string mirror(const std::string& sql, bool* failed = nullptr) {
    bool ignored;
    return sqliteAnswer(sqlite_, sql, failed ? failed : &ignored);
  }

  // What is wrong with the host's answer to a cell, or nothing.
  std::string askCell(const Cell& cell) {
    bool hostFailed = false;
    std::string answer;
    for (const std::string& s : cell.host) {
      answer = host(s, &hostFailed);
      if (hostFailed) break;
    }
    std::string expected;
    bool sqliteFailed = false;
    for (const std::string& s : cell.sqlite) {
      expected = mirror(s, &sqliteFailed);
      if (sqliteFailed) break;
    }
    if (cell.changes()) {
      for (const std::string& s : grid().setup.at("host-reset")) EXPECT_EQ(host(s), "") << s;
      for (const std::string& s : grid().setup.at("mirror-reset")) EXPECT_EQ(mirror(s), "") << s;
    }
    if (cell.sqlite.empty()) return hostFailed ? "refused: " + answer : "";
    if (sqliteFailed) return hostFailed ? "" : "answered what SQLite refuses (" + expected + "): " + answer;
    if (hostFailed) return "refused what SQLite answers (" + expected + "): " + answer;
    return sameAnswer(answer, expected) ? "" : "answered " + answer + " where SQLite answers " + expected;
  }

  sqlite3* sqlite_ = nullptr;
};

TEST_P(SqlGridTest, EachCellIsAnsweredAsSQLiteAnswersIt) {
  const std::string clause = GetParam();
  std::string failures;
  size_t asked = 0, failing = 0;
  for (const Cell& cell : grid().cells) {
    if (!cell.id.ends_with("/" + clause)) continue;
    ++asked;
    const std::string wrong = askCell(cell);
    if (!wrong.empty() && ++failing <= 40) failures += "  " + cell.id + ": " + cell.host.front() + "\n    " + wrong + "\n";
  }
  EXPECT_GT(asked, 0u) << "no cells of the clause " << clause;
  EXPECT_EQ(failing, 0u) << failing << " cells of the clause " << clause << " fail (the first 40):\n" << failures;
}

INSTANTIATE_TEST_SUITE_P(Clauses, SqlGridTest,
                         ::testing::Values("select", "where", "join-on", "left-join-on", "having", "order-by", "group-by",
                                           "update-set", "insert-values", "delete-where"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param) name += c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace hostdb::testing
