// Statements whose condition is a chain of record ids ("rowid=4 or rowid=2 ..."), which the
// host runs with the ids read from one parameter: each answers, changes and fails exactly as
// the same statement with its condition in parentheses, which SQLite reads as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/File.h"
#include "db/RecordIdChain.h"
#include "db/Solution.h"
#include "db/SqlTranslator.h"
#include "hostdb/hostdb_support.h"

namespace hostdb {
namespace {

std::string chainOf(int from, int to) {
  std::string chain;
  for (int id = from; id <= to; ++id) chain += (chain.empty() ? "rowid=" : " or rowid=") + std::to_string(id);
  return chain;
}

class RecordIdChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Status status;
    chained = createDemoSolution("", &status);
    ASSERT_TRUE(chained) << status.message;
    asWritten = createDemoSolution("", &status);
    ASSERT_TRUE(asWritten) << status.message;
  }

  // The answer of `statement` (its condition after the last " WHERE ") on one file, and the
  // answer with the condition in parentheses on the other; then what both files hold.
  void expectSame(const std::string& statement) {
    SCOPED_TRACE(statement.substr(0, 120));
    const size_t where = statement.rfind(" WHERE ");
    ASSERT_NE(where, std::string::npos);
    const std::string parenthesized = statement.substr(0, where + 7) + "(" + statement.substr(where + 7) + ")";
    EXPECT_EQ(testing::textOf(*chained, statement), testing::textOf(*asWritten, parenthesized));
    for (const char* table : {"Contacts", "Invoices"}) {
      const std::string all = std::string("SELECT ROWID, ROWMODID, * FROM \"") + table + "\"";
      EXPECT_EQ(testing::textOf(*chained, all), testing::textOf(*asWritten, all)) << table;
    }
  }

  std::unique_ptr<File> chained;
  std::unique_ptr<File> asWritten;
};

TEST_F(RecordIdChainTest, QueriesAnswerTheSameRowsInTheSameOrder) {
  for (const std::string& statement : {
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=4 or rowid=2 or rowid=4 or rowid=9"),
           std::string("SELECT \"Name\" FROM \"Contacts\" WHERE ROWID = 3 OR RowId=0001"),
           std::string("SELECT \"City\" FROM Contacts WHERE rowid=2"),
           std::string("  SELECT rowid FROM \"Contacts\"\n WHERE rowid =\t1 or\n rowid= 3  "),
           "SELECT rowid FROM \"Contacts\" WHERE " + chainOf(1, 900),
           "SELECT rowid FROM \"Contacts\" WHERE " + chainOf(1, 901),
           std::string("SELECT rowid FROM \"Missing\" WHERE rowid=1 or rowid=2"),
           std::string("SELECT \"Nothing\" FROM \"Contacts\" WHERE rowid=1 or rowid=2"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=99999999999999999999"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=1 or rowid=-2"),
           // One stretch in any order, ids counted once, and stretches past the records.
           std::string("SELECT \"Name\" FROM \"Contacts\" WHERE rowid=3 or rowid=1 or rowid=2"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=4 or rowid=2 or rowid=3 or rowid=3"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=0 or rowid=1"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=999999999999999998 or rowid=999999999999999999"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=1 or rowid=3"),
           // The plug-in's spelling beside others in one chain.
           std::string("SELECT rowid FROM \"Contacts\" WHERE ROWID=4 or rowid=1 or  rowid=3 OR rowid=2 or\trowid=9"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE rowid=2 xor rowid=1"),
           std::string("SELECT rowid FROM \"Contacts\" WHERE \"Name\" = 'a or rowid=' or rowid=1"),
       }) {
    expectSame(statement);
  }
}

TEST_F(RecordIdChainTest, ChangesReachTheSameRecords) {
  for (const std::string& statement : {
           std::string("UPDATE \"Contacts\" SET \"City\" = 'Oslo', \"Credit\" = \"Credit\" + 1 WHERE rowid=3 or rowid=1 or rowid=7"),
           std::string("UPDATE \"Contacts\" SET \"City\" = 'x WHERE rowid=1' WHERE rowid=2"),
           std::string("UPDATE \"Contacts\" SET \"Born\" = DATE '2001-02-03' WHERE rowid=4"),
           std::string("UPDATE \"Contacts\" SET \"Nothing\" = 1 WHERE rowid=1 or rowid=2"),
           std::string("DELETE FROM \"Contacts\" WHERE rowid=2 or rowid=4 or rowid=2"),
           std::string("DELETE FROM \"Invoices\" WHERE rowid=1"),
           std::string("UPDATE \"Contacts\" SET \"Credit\" = 7 WHERE rowid=2 or rowid=1 or rowid=3"),
           std::string("DELETE FROM \"Contacts\" WHERE rowid=3 or rowid=2"),
       }) {
    expectSame(statement);
  }
}

// The terms rowid=N of `ids`, joined by " or ": the chain a plug-in writes.
std::string chainOf(const std::vector<std::int64_t>& ids) {
  std::string chain;
  for (const std::int64_t id : ids) chain += (chain.empty() ? "rowid=" : " or rowid=") + std::to_string(id);
  return chain;
}

// The same terms in the same order, grouped in parentheses two by two so that none lies deeper
// than the logarithm of their number: the chain as written, in a form SQLite reads however
// long it is.
std::string balancedChainOf(const std::vector<std::int64_t>& ids, size_t from, size_t to) {
  if (to - from == 1) return "rowid=" + std::to_string(ids[from]);
  const size_t middle = from + (to - from) / 2;
  return "(" + balancedChainOf(ids, from, middle) + " or " + balancedChainOf(ids, middle, to) + ")";
}

std::vector<std::int64_t> idsFrom(std::int64_t from, std::int64_t to, std::int64_t step = 1) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = from; step > 0 ? id <= to : id >= to; id += step) ids.push_back(id);
  return ids;
}

// Chains far past the thousand terms SQLite reads as written, on files of 4,100 contacts:
// each answers, changes and fails as the same terms grouped so that SQLite reads them. A query
// answers the same rows, compared in order of their text: SQLite walks grouped terms one by
// one, in the terms' order, where it reads a chain as written as a list of ids, in their order.
class LongRecordIdChainTest : public RecordIdChainTest {
 protected:
  void SetUp() override {
    RecordIdChainTest::SetUp();
    // The demo's four contacts, then 4,096 more made by the host itself: one, then doubled.
    const std::string copy =
        "INSERT INTO \"Contacts\" (\"Name\", \"City\", \"Credit\") SELECT \"Name\" + '+', \"City\", \"Credit\" + 1 "
        "FROM \"Contacts\" WHERE rowid > 4";
    std::vector<std::string> fill = {"INSERT INTO \"Contacts\" (\"Name\", \"City\", \"Credit\") VALUES ('New', 'Rome', 1)"};
    fill.insert(fill.end(), 12, copy);
    for (File* file : {chained.get(), asWritten.get()}) {
      for (const std::string& sql : fill) ASSERT_EQ(testing::textOf(*file, sql), "") << sql;
    }
    ASSERT_EQ(testing::textOf(*chained, "SELECT COUNT(*), MAX(rowid) FROM \"Contacts\""), "4100,4100");
  }

  void expectSame(const std::string& before, const std::vector<std::int64_t>& ids) {
    SCOPED_TRACE(before + "... (" + std::to_string(ids.size()) + " ids)");
    const bool query = before.rfind("SELECT", 0) == 0;
    expectSameText(rowsOf(testing::textOf(*chained, before + chainOf(ids)), query),
                   rowsOf(testing::textOf(*asWritten, before + balancedChainOf(ids, 0, ids.size())), query));
    for (const char* table : {"Contacts", "Invoices"}) {
      const std::string all = std::string("SELECT ROWID, ROWMODID, * FROM \"") + table + "\" ORDER BY ROWID";
      expectSameText(testing::textOf(*chained, all), testing::textOf(*asWritten, all));
    }
  }

  // The answer's rows, in order when `sorted`, each ended by a line feed.
  static std::string rowsOf(const std::string& answer, bool sorted) {
    std::vector<std::string> rows;
    for (size_t at = 0; at <= answer.size();) {
      const size_t end = std::min(answer.find('\r', at), answer.size());
      rows.push_back(answer.substr(at, end - at));
      at = end + 1;
    }
    if (sorted) std::sort(rows.begin(), rows.end());
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
  }

  // The answers, shown from where they part when they do.
  static void expectSameText(const std::string& chained, const std::string& asWritten) {
    if (chained == asWritten) return;
    size_t at = 0;
    while (at < chained.size() && at < asWritten.size() && chained[at] == asWritten[at]) ++at;
    ADD_FAILURE() << "the answers part at " << at << " of " << chained.size() << " and " << asWritten.size()
                  << ":\n  " << chained.substr(at, 100) << "\n  " << asWritten.substr(at, 100);
  }
};

TEST_F(LongRecordIdChainTest, QueriesAnswerTheSameRows) {
  std::vector<std::int64_t> withRepeats;  // 5,000 ids, each of 1 to 1,000 five times, downwards
  for (std::int64_t k = 0; k < 5000; ++k) withRepeats.push_back(1000 - k % 1000);
  std::vector<std::int64_t> atTheLimits = idsFrom(3000, 4200);
  for (const std::int64_t id : {std::int64_t{4294967295}, std::int64_t{4294967296}, std::int64_t{999999999999999999}, std::int64_t{0}})
    atTheLimits.push_back(id);
  for (const std::vector<std::int64_t>& ids : {
           idsFrom(1, 2000),
           idsFrom(3000, 1001, -1),
           idsFrom(1, 6000, 3),
           idsFrom(6000, 2, -3),
           withRepeats,
           atTheLimits,
       }) {
    expectSame("SELECT rowid FROM \"Contacts\" WHERE ", ids);
    expectSame("SELECT \"Name\" FROM \"Contacts\" WHERE ", ids);
  }
  expectSame("SELECT rowid FROM \"Contacts\" WHERE ", idsFrom(1, 100000));
  expectSame("SELECT \"Name\" FROM \"Contacts\" WHERE ", idsFrom(1, 300000, 3));
}

TEST_F(LongRecordIdChainTest, ChangesReachTheSameRecords) {
  expectSame("UPDATE \"Contacts\" SET \"City\" = 'Oslo', \"Credit\" = \"Credit\" + 1 WHERE ", idsFrom(1, 300000, 3));
  expectSame("UPDATE \"Contacts\" SET \"City\" = 'Done' WHERE ", idsFrom(3000, 1, -1));
  expectSame("DELETE FROM \"Contacts\" WHERE ", idsFrom(2, 4000, 2));
  expectSame("DELETE FROM \"Contacts\" WHERE ", idsFrom(1, 5000));
  EXPECT_EQ(testing::textOf(*chained, "SELECT COUNT(*) FROM \"Contacts\""), "0");
}

TEST_F(LongRecordIdChainTest, FailuresAreTheSame) {
  const std::vector<std::int64_t> ids = idsFrom(1, 20000, 7);
  for (const std::string& before : {
           std::string("SELECT rowid FROM \"Missing\" WHERE "),
           std::string("SELECT \"Nothing\" FROM \"Contacts\" WHERE "),
           std::string("UPDATE \"Contacts\" SET \"Nothing\" = 1 WHERE "),
           std::string("UPDATE \"Contacts\" SET \"City\" = NOSUCH(1) WHERE "),
           std::string("DELETE FROM \"Missing\" WHERE "),
       }) {
    expectSame(before, ids);
  }
}

// What is not a chain of record ids keeps the road of any statement, however long, and runs as
// written.
TEST_F(RecordIdChainTest, LongStatementsThatAreNoChainRunAsWritten) {
  const std::string chain = chainOf(1, 2000);
  EXPECT_EQ(testing::textOf(*chained, "SELECT rowid FROM \"Contacts\" WHERE \"Name\" = 'a or rowid=' or " + chain + " ORDER BY rowid"),
            "1\r2\r3\r4");
  EXPECT_EQ(testing::textOf(*chained, "SELECT COUNT(*) FROM \"Contacts\" WHERE " + chain + " or rowid=99999999999999999999"), "4");
  EXPECT_EQ(testing::textOf(*chained, "DELETE FROM \"Contacts\" WHERE " + chain + " or \"Name\" = 'x or rowid=1'"), "");
  EXPECT_EQ(testing::textOf(*chained, "SELECT COUNT(*) FROM \"Contacts\""), "0");
}

// What only looks like a chain at its end runs as written: here a comment hides the
// condition, so every record changes, as it always did.
TEST_F(RecordIdChainTest, ACommentBeforeTheConditionHidesIt) {
  EXPECT_EQ(testing::textOf(*chained, "UPDATE \"Contacts\" SET \"City\" = 'Rome' -- WHERE rowid=1"), "");
  EXPECT_EQ(testing::textOf(*chained, "SELECT COUNT(*) FROM \"Contacts\" WHERE \"City\" = 'Rome'"), "4");
  EXPECT_EQ(testing::textOf(*chained, "DELETE FROM \"Contacts\" /* WHERE rowid=1 */ WHERE rowid=1"), "");
  EXPECT_EQ(testing::textOf(*chained, "SELECT COUNT(*) FROM \"Contacts\""), "3");
}

// The answers above are the same whichever way a chain runs; this pins that each shape a plug-in
// sends does run with its ids read from parameters, as the translator writes it today: ids
// without a gap between them as their lowest and highest, any others as a list.
TEST(RecordIdChainTranslationTest, EachShapeReadsItsIdsFromParameters) {
  Status status;
  std::unique_ptr<File> file = createDemoSolution("", &status);
  ASSERT_TRUE(file) << status.message;
  const Model model = file->model();
  struct Case {
    const char* statement;
    bool isStretch;
    std::int64_t lowest, highest;
    const char* ids;
  };
  for (const Case& c : {
           Case{"DELETE FROM \"Contacts\" WHERE rowid=2 or rowid=4", false, 0, 0, "[2,4]"},
           Case{"SELECT rowid FROM \"Contacts\" WHERE rowid=0004 or rowid=2 or rowid=9", false, 0, 0, "[4,2,9]"},
           Case{"UPDATE \"Contacts\" SET \"City\" = 'Oslo' WHERE ROWID = 2 OR ROWID = 4", false, 0, 0, "[2,4]"},
           Case{"DELETE FROM \"Contacts\" WHERE rowid=2 or rowid=3", true, 2, 3, ""},
           Case{"SELECT rowid FROM \"Contacts\" WHERE rowid=5 or rowid=3 or rowid=4 or rowid=3", true, 3, 5, ""},
           Case{"UPDATE \"Contacts\" SET \"City\" = 'Oslo' WHERE ROWID = 7 OR ROWID = 007", true, 7, 7, ""},
       }) {
    SCOPED_TRACE(c.statement);
    detail::RecordIdChain chain;
    ASSERT_TRUE(detail::findRecordIdChain(c.statement, chain));
    EXPECT_EQ(chain.isStretch, c.isStretch);
    detail::Translation translation;
    ASSERT_TRUE(detail::translateStatement(model, chain.statement, translation).ok());
    if (c.isStretch) {
      EXPECT_EQ(chain.lowest, c.lowest);
      EXPECT_EQ(chain.highest, c.highest);
      EXPECT_TRUE(detail::readStretchFromParameters(chain, &translation.sql)) << translation.sql;
      EXPECT_NE(translation.sql.find("BETWEEN ?1 AND ?2"), std::string::npos) << translation.sql;
    } else {
      EXPECT_EQ(chain.ids, c.ids);
      EXPECT_TRUE(detail::readIdsFromParameter(chain, &translation.sql)) << translation.sql;
      EXPECT_NE(translation.sql.find("json_each(?1)"), std::string::npos) << translation.sql;
    }
  }
}

}  // namespace
}  // namespace hostdb
