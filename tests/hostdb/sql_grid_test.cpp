// The grid of the host's SQL (tests/differential/grid.txt, written by grid.py beside it): every
// form of value the dialect names in every place a value stands, in each clause, as a covering
// design of that cross product. Each cell is asked of a file of the host's own that holds the
// demo's contacts and invoices:
// - where the host's rules and SQLite's agree (numbers meet numbers, texts meet texts), the grid
//   holds the cell in SQLite's spelling too, and the host must answer what SQLite answers over a
//   mirror of the rows (numbers as REAL, so "/" divides truly, and LIKE telling case apart);
//   where SQLite refuses the cell, the host refuses it too;
// - every other cell is read: the host answers it.
// The cells that still fail are named below, each with its cause; one that holds again makes the
// test fail until it is taken off the list.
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

// The word after the one at `at` in `s` (words end at a blank), and where it starts.
size_t nextWord(std::string_view s, size_t at) {
  const size_t blank = s.find(' ', at);
  return blank == std::string_view::npos ? s.size() : blank + 1;
}

// Whether `s` holds `first`, then one word, then `then`.
bool wordBetween(std::string_view s, std::string_view first, std::string_view then) {
  for (size_t at = s.find(first); at != std::string_view::npos; at = s.find(first, at + 1)) {
    if (s.substr(nextWord(s, at + first.size()) - 1).starts_with(then)) return true;
  }
  return false;
}

// Whether LEFT( or RIGHT( stands in `s` right after one of `before`.
bool sideCallAfter(std::string_view s, std::initializer_list<std::string_view> before) {
  for (std::string_view call : {"LEFT(", "RIGHT("}) {
    for (size_t at = s.find(call); at != std::string_view::npos; at = s.find(call, at + 1)) {
      for (std::string_view b : before) {
        if (s.substr(0, at).ends_with(b)) return true;
      }
    }
  }
  return false;
}

// Whether a call of LEFT or RIGHT without parentheses in its arguments is followed by ISNULL or
// NOTNULL and an arithmetic operator.
bool sideCallBeforeTestAndOperator(std::string_view s) {
  for (std::string_view call : {"LEFT(", "RIGHT("}) {
    for (size_t at = s.find(call); at != std::string_view::npos; at = s.find(call, at + 1)) {
      const size_t close = s.find_first_of("()", at + call.size());
      if (close == std::string_view::npos || s[close] != ')') continue;
      const std::string_view rest = s.substr(close + 1);
      for (std::string_view test : {" ISNULL ", " NOTNULL "}) {
        if (rest.starts_with(test) && rest.size() > test.size() && std::string_view("+-*/").find(rest[test.size()]) != std::string_view::npos) {
          return true;
        }
      }
    }
  }
  return false;
}

// The cells that fail at this commit, by the text of their statement, with their cause. A cell
// that ends the process is not asked; each other entry must still have a cell that fails.
struct Known {
  bool (*matches)(std::string_view statement);
  const char* cause;
  bool endsProcess = false;
};
const Known kKnown[] = {
    {[](std::string_view s) { return wordBetween(s, " COLLATE ", " COLLATE "); },
     "two COLLATEs in a row: the second stretches the first one's range (ends the process)", true},
    {[](std::string_view s) { return sideCallAfter(s, {"+ ", "- ", "* ", "/ ", "^ "}); },
     "LEFT or RIGHT after an operator or a sign is read as a join word"},
    {sideCallBeforeTestAndOperator, "LEFT or RIGHT before a test after its value loses its arguments"},
    {[](std::string_view s) { return wordBetween(s, "CASE 1 WHEN ", " NOTNULL THEN"); },
     "a simple CASE meets a one-word NOTNULL in a WHEN otherwise than as its number"},
    {[](std::string_view s) { return wordBetween(s, "WHEN 1 COLLATE ", " THEN") && s.find(" END >=") != std::string_view::npos; },
     "a COLLATE in a CASE's WHEN is not carried out to the comparison round the CASE"},
};

const Known* knownFailure(const Cell& cell) {
  for (const Known& k : kKnown) {
    for (const std::string& s : cell.host) {
      if (k.matches(s)) return &k;
    }
  }
  return nullptr;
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
    if (!cell.id.ends_with("/" + clause) || knownFailure(cell)) continue;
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

// Each cause listed as known still has a cell that fails; one whose cells all hold is taken off.
TEST_F(SqlGridTest, EachKnownCauseStillHasACellThatFails) {
  std::map<const Known*, size_t> met, failed;
  for (const Cell& cell : grid().cells) {
    const Known* known = knownFailure(cell);
    if (!known || known->endsProcess) continue;
    ++met[known];
    failed[known] += !askCell(cell).empty();
  }
  for (const Known& known : kKnown) {
    if (known.endsProcess) continue;
    EXPECT_GT(met[&known], 0u) << "no cell of the grid fails by \"" << known.cause << "\"";
    EXPECT_GT(failed[&known], 0u) << "the " << met[&known] << " cells that failed by \"" << known.cause
                                  << "\" hold now: take its entry off kKnown";
  }
}

}  // namespace
}  // namespace hostdb::testing
