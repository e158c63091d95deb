// The SQL functions of the built plug-in against the demo solution "Sales" in the stand-in
// host's database: typed values in and out, the rows a session keeps, and what ending a session
// does to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_support.h"
#include "sdk/SqliteEngine.h"

namespace {

using ryxhost::HostValue;

const std::string kNoRows = "ERROR: GetRecordData: Row vector data is NULL.";

class SQLFunctionsEndToEndTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_NE(engine_, nullptr) << status.message;
    ryxhost::setHostEngine(engine_);
    ASSERT_EQ(start(), kInitLoaded);
  }

  std::string text(std::u16string_view name, const std::vector<HostValue>& parameters,
                   fmx::ptrtype session = 1) {
    const ryxhost::FunctionCall result = call(name, parameters, session);
    EXPECT_TRUE(result.called);
    EXPECT_EQ(result.error, 0);
    return utf8(result.result.asText());
  }
  std::string store(const std::u16string& sql, fmx::ptrtype session) {
    return text(u"RyxTavrel_ExecuteSQLEx",
                {HostValue::fromText(u""), HostValue::fromText(sql), HostValue::fromNumber(1)},
                session);
  }
  std::string counts(fmx::ptrtype session) {
    return text(u"RyxTavrel_GetRecordDataRowCount", {}, session) + "x" +
           text(u"RyxTavrel_GetRecordDataColumnCount", {}, session);
  }
  ryxhost::FunctionCall cell(double row, double column, fmx::ptrtype session = 1) {
    return call(u"RyxTavrel_GetRecordData",
                {HostValue::fromNumber(row), HostValue::fromNumber(column)}, session);
  }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
};

TEST_F(SQLFunctionsEndToEndTest, StatementValuesKeepTheirTypes) {
  // A date compared with a date, a number with a number: as text neither would match.
  EXPECT_EQ(text(u"RyxTavrel_ExecuteSQLEx",
                 {HostValue::fromText(u"Sales"),
                  HostValue::fromText(u"SELECT \"Name\" FROM \"Contacts\" WHERE \"Born\" < ? AND "
                                      u"\"Credit\" >= ? ORDER BY \"Name\""),
                  HostValue::fromNumber(0), HostValue::fromText(u""), HostValue::fromText(u""),
                  HostValue::fromDate(1990, 1, 1), HostValue::fromNumber(250.5)}),
            "Ann Archer\rBob Baker");
  // A container goes in as one and comes back as one.
  const HostValue photo = HostValue::fromContainer(u"ann.png", {0x89, 'P', 'N', 'G'});
  EXPECT_EQ(text(u"RyxTavrel_ExecuteSQLEx",
                 {HostValue::fromText(u""),
                  HostValue::fromText(u"UPDATE \"Contacts\" SET \"Photo\" = ? WHERE \"Name\" = ?"),
                  HostValue::fromNumber(1), HostValue::fromText(u""), HostValue::fromText(u""),
                  photo, HostValue::fromText(u"Ann Archer")}),
            "");
  ASSERT_EQ(store(u"SELECT \"Photo\", \"Born\", \"Credit\", \"CallAt\", \"Created\", \"Name\" "
                  u"FROM \"Contacts\" WHERE \"Name\" = 'Ann Archer'",
                  1),
            "");
  EXPECT_EQ(counts(1), "1x6");
  const HostValue expected[] = {photo,
                                HostValue::fromDate(1980, 4, 12),
                                HostValue::fromNumber(1500),
                                HostValue::fromTime(9, 30, 0),
                                HostValue::fromTimestamp(2023, 1, 5, 10, 15, 0),
                                HostValue::fromText(u"Ann Archer")};
  for (int column = 0; column < 6; ++column) {
    SCOPED_TRACE(column);
    const HostValue value = cell(0, column).result;
    EXPECT_EQ(value.type, expected[column].type);
    EXPECT_EQ(value.asText(), expected[column].asText());
    EXPECT_EQ(value.binary, expected[column].binary);
  }
  EXPECT_EQ(cell(0, 6).resultWrites.writes, 0);
  EXPECT_EQ(cell(1, 0).resultWrites.writes, 0);
  EXPECT_EQ(cell(-1, 0).resultWrites.writes, 0);
  EXPECT_EQ(cell(4294967296.0, 0).resultWrites.writes, 0);
}

TEST_F(SQLFunctionsEndToEndTest, StoredRowsBelongToTheirSessionUntilItEnds) {
  EXPECT_EQ(counts(1), "0x0");
  EXPECT_EQ(utf8(cell(0, 0).result.asText()), kNoRows);

  ASSERT_EQ(store(u"SELECT \"Name\", \"City\" FROM \"Contacts\" ORDER BY \"Name\"", 1), "");
  ASSERT_EQ(store(u"SELECT \"Number\" FROM \"Invoices\" WHERE \"Number\" = 'INV-1002'", 2), "");
  EXPECT_EQ(counts(1), "4x2");
  EXPECT_EQ(counts(2), "1x1");
  EXPECT_EQ(utf8(cell(3, 1, 1).result.asText()), "Boston");
  EXPECT_EQ(utf8(cell(0, 0, 2).result.asText()), "INV-1002");
  EXPECT_EQ(counts(3), "0x0") << "a third session sees none";
  EXPECT_EQ(utf8(cell(0, 0, 3).result.asText()), kNoRows);

  // A storing call that fails leaves no rows: neither the session's earlier ones nor the
  // host's message.
  EXPECT_EQ(store(u"SELECT \"Nothing\" FROM \"Contacts\"", 2).rfind(
                "ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: ", 0),
            0u);
  EXPECT_EQ(counts(2), "0x0");
  EXPECT_EQ(utf8(cell(0, 0, 2).result.asText()), "");
  ASSERT_EQ(store(u"SELECT \"Name\" FROM \"Contacts\" WHERE \"Name\" = 'Nobody'", 2), "");
  EXPECT_EQ(counts(2), "0x0") << "a storing call that returned no rows";

  const long liveBefore = ryxhost::liveObjects();
  plugin().sessionShutdown(1);
  EXPECT_LT(ryxhost::liveObjects(), liveBefore) << "the session's rows are given back";
  EXPECT_EQ(counts(1), "0x0");
  EXPECT_EQ(utf8(cell(0, 0, 1).result.asText()), kNoRows);
  EXPECT_EQ(counts(2), "0x0");
  EXPECT_EQ(utf8(cell(0, 0, 2).result.asText()), "") << "session 2 still holds its (empty) rows";
}

TEST_F(SQLFunctionsEndToEndTest, ConversionsAndTexts) {
  EXPECT_EQ(text(u"RyxTavrel_GetAsSQLDate", {HostValue::fromDate(2012, 3, 5)}), "2012-03-05");
  EXPECT_EQ(text(u"RyxTavrel_GetAsSQLTime", {HostValue::fromTime(13, 5, 9, 250000)}),
            "13:05:09.250");
  EXPECT_EQ(text(u"RyxTavrel_GetAsSQLTimestamp",
                 {HostValue::fromTimestamp(2024, 3, 15, 13, 5, 9)}),
            "2024-03-15 13:05:09.000");
  EXPECT_EQ(text(u"RyxTavrel_GetAsSQLDate", {HostValue::fromText(u"3/5/2012")}), "");
  // The escaped text finds the row it names.
  const std::string literal =
      text(u"RyxTavrel_EscapeQuotes", {HostValue::fromText(u"Cleo O'Brien")});
  EXPECT_EQ(literal, "'Cleo O''Brien'");
  EXPECT_EQ(text(u"RyxTavrel_ExecuteSQL",
                 {HostValue::fromText(u"SELECT \"City\" FROM \"Contacts\" WHERE \"Name\" = " +
                                      ryxhost::utf16FromUTF8(literal))}),
            "Dublin");
  EXPECT_EQ(text(u"RyxTavrel_GetFMErrorText", {HostValue::fromNumber(401)}),
            "No records match the request (401)");
}

}  // namespace
