// Statements whose condition is a chain of record ids ("rowid=4 or rowid=2 ..."), which the
// host runs with the ids read from one parameter: each answers, changes and fails exactly as
// the same statement with its condition in parentheses, which SQLite reads as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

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
           // As long as SQLite refuses it as written.
           "SELECT rowid FROM \"Contacts\" WHERE " + chainOf(1, 1000),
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
