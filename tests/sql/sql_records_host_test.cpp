// Record insert, update and removal on the stand-in host's SQLite database with the demo
// solution "Sales": values read back exactly as given, first match and all matches change the
// right records, removals are confirmed, a queued update and an insert behind a new table land
// at idle time, and odd table and field names work.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLQueue.h"
#include "sql/SQLRecords.h"
#include "sql/SQLSchemaChanges.h"
#include "support/text.h"

namespace {

class SQLRecordsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(engine_) << status.message;
    ryxhost::setHostEngine(engine_);
    environment_ = ryxhost::newEnvironment(1);
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
    auto store = std::make_unique<RyxVariableArray>();
    store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }
  void TearDown() override {
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    ryxhost::setHostEngine(nullptr);
    engine_.reset();
    ryxhost::resetHost();
  }

  // The host's own text answer, values joined by "|", rows by "/".
  std::string hostSQL(const std::string& sql) {
    std::string text;
    const hostdb::Status status = engine_->file()->executeSQLText(sql, {}, "|", "/", &text);
    EXPECT_TRUE(status.ok()) << sql << ": " << status.message;
    return text;
  }

  static RyxVariableArray parsed(const char16_t* text) {
    RyxVariableArray out;
    EXPECT_EQ(out.parseVariables(uc(text), true, false, true), ucstring()) << show(uc(text));
    return out;
  }

  const fmx::ExprEnv& env() const { return *environment_; }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

RyxDateTime moment() {
  RyxDateTime value;
  value.encodeDateTime({2014, 3, 5, 13, 7, 9, 250});
  return value;
}

const char kContactColumns[] =
    "SELECT \"Name\", \"City\", \"Credit\", \"Born\", \"CallAt\", \"Created\", "
    "\"Credit\" IS NULL FROM \"Contacts\" WHERE rowid = ";

TEST_F(SQLRecordsHostTest, InsertedValuesReadBackExactly) {
  const struct {
    const char* what;
    RyxVariableArray record;
    const char* row;  // Name|City|Credit|Born|CallAt|Created|Credit is empty
  } cases[] = {
      {"numbers as typed into text and number fields",
       parsed(u"Name=Ann O'Hara; City=01234; Credit=1234567.50"),
       "Ann O'Hara|01234|1234567.5||||0"},
      {"17 digits", parsed(u"Name=Big; City=12345678901234567; Credit=12345678901234567"),
       "Big|12345678901234567|12345678901234567||||0"},
      {"a decimal text that a float would round", parsed(u"Name=Pi; City=3.14159265358979"),
       "Pi|3.14159265358979|||||1"},
      {"empty values", parsed(u"Name=\"\"; City=\"\"; Credit=\"\"; Born=\"\"; Created=\"\""),
       "||||||1"},
  };
  long rowid = 4;  // the demo's contacts come first
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, u"Contacts"_uc, c.record, false, false, nullptr)),
              "");
    EXPECT_EQ(hostSQL(kContactColumns + std::to_string(++rowid)), c.row);
  }

  // Texts of every kind, and date-time values in each field's own format.
  RyxVariableArray record;
  record.addStringVariable(u"Name"_uc, u"a\rb \\ \"q\" \u00fc \U0001F600 'x' %_"_uc, true);
  record.addStringVariable(u"City"_uc, u"  blanks kept  "_uc, true);
  record.addDateVariable(u"Born"_uc, moment(), true);
  record.addDateVariable(u"CallAt"_uc, moment(), true);
  record.mutableVariableArray().back().setType(RyxVariableTypeTime);
  record.addDateVariable(u"Created"_uc, moment(), true);
  record.mutableVariableArray().back().setType(RyxVariableTypeTimestamp);
  RyxVariable hostNumber;  // a number as the host hands it over, with no text behind it
  hostNumber.setName(u"Credit"_uc);
  hostNumber.setType(RyxVariableTypeFloat);
  hostNumber._setFloatValue(1234567.5);
  record.addVariable(hostNumber, true);
  ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, u"Contacts"_uc, record, false, false, nullptr)), "");
  EXPECT_EQ(hostSQL(kContactColumns + std::to_string(++rowid)),
            "a\rb \\ \"q\" \u00fc \U0001F600 'x' %_|  blanks kept  |1234567.5|2014-03-05|"
            "13:07:09.25|2014-03-05 13:07:09.25|0");
}

// Bob Baker (rowid 2) is left alone throughout; Ann Archer (1) and dana dale (4) live in Boston.
TEST_F(SQLRecordsHostTest, FirstMatchAndAllMatchesUpdateTheRightRecords) {
  const char credits[] = "SELECT rowid, \"Credit\", \"City\" FROM \"Contacts\" ORDER BY rowid";
  ASSERT_EQ(hostSQL(credits), "1|1500|Boston/2|250.5|Chicago/3|0|Dublin/4|75|Boston");

  EXPECT_EQ(show(sqlUpdateRecordByFind(env(), u""_uc, u"Contacts"_uc, parsed(u"City=boston"),
                                       parsed(u"Credit=0010.50"), false, false, false, false,
                                       nullptr)),
            "");
  EXPECT_EQ(hostSQL(credits), "1|10.5|Boston/2|250.5|Chicago/3|0|Dublin/4|75|Boston");

  EXPECT_EQ(show(sqlUpdateRecordByFind(env(), u""_uc, u"Contacts"_uc, parsed(u"City=Boston"),
                                       parsed(u"Credit=7; City=Rome"), true, false, false, true,
                                       nullptr)),
            "");
  EXPECT_EQ(hostSQL(credits), "1|7|Rome/2|250.5|Chicago/3|0|Dublin/4|7|Rome");
  // Nothing left to find: nothing changes.
  EXPECT_EQ(show(sqlUpdateRecordByFind(env(), u""_uc, u"Contacts"_uc, parsed(u"City=Boston"),
                                       parsed(u"Credit=1"), true, false, false, false, nullptr)),
            "No Records Found to Update");

  // By id, and by id through the queue: the record changes only when the queue runs.
  EXPECT_EQ(show(sqlUpdateRecordByID(env(), u""_uc, u"Contacts"_uc, 2, parsed(u"City=Oslo"),
                                     false, false, false, false)),
            "");
  EXPECT_EQ(show(sqlUpdateRecordByID(env(), u""_uc, u"Contacts"_uc, 2, parsed(u"Credit=1"),
                                     false, false, false, true)),
            "");
  EXPECT_EQ(hostSQL(credits), "1|7|Rome/2|250.5|Oslo/3|0|Dublin/4|7|Rome");
  EXPECT_TRUE(sqlProcessQueue(env()));
  EXPECT_EQ(hostSQL(credits), "1|7|Rome/2|1|Oslo/3|0|Dublin/4|7|Rome");
  EXPECT_EQ(show(sqlUpdateRecordByID(env(), u""_uc, u"Contacts"_uc, 9, parsed(u"Credit=1"),
                                     false, false, false, false)),
            "A Record with the ID 9 does not exist.");
}

TEST_F(SQLRecordsHostTest, FirstMatchAndAllMatchesRemoveTheRightRecordsAndConfirm) {
  const char names[] = "SELECT rowid, \"Name\" FROM \"Contacts\" ORDER BY rowid";
  EXPECT_EQ(show(sqlRemoveRecordByFind(env(), u""_uc, u"Contacts"_uc, parsed(u"City=Boston"),
                                       false, false, false, false, false, nullptr)),
            "");
  EXPECT_EQ(hostSQL(names), "2|Bob Baker/3|Cleo O'Brien/4|dana dale");

  ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, u"Contacts"_uc, parsed(u"Name=Eve; City=Boston"),
                              false, false, nullptr)),
            "");
  EXPECT_EQ(show(sqlRemoveRecordByFind(env(), u""_uc, u"Contacts"_uc,
                                       parsed(u"::CONTAINS::City=ost"), true, false, false, false,
                                       false, nullptr)),
            "");
  EXPECT_EQ(hostSQL(names), "2|Bob Baker/3|Cleo O'Brien");
  EXPECT_EQ(show(sqlRemoveRecordByFind(env(), u""_uc, u"Contacts"_uc, parsed(u"City=Boston"),
                                       true, false, false, false, false, nullptr)),
            "No Records Found to Remove");

  EXPECT_EQ(show(sqlRemoveRecordByID(env(), u""_uc, u"Contacts"_uc, 3, false, false, false)), "");
  EXPECT_EQ(hostSQL(names), "2|Bob Baker");
  EXPECT_EQ(show(sqlRemoveRecordByID(env(), u""_uc, u"Contacts"_uc, 3, false, false, false)),
            "A Record with the ID 3 does not exist.");
  // Unchecked, a missing record is removed without complaint: nothing is left to confirm.
  EXPECT_EQ(show(sqlRemoveRecordByID(env(), u""_uc, u"Contacts"_uc, 3, false, true, false)), "");
  EXPECT_EQ(hostSQL(names), "2|Bob Baker");
}

// A record added right after its table, while the table waits in the queue, lands after it.
TEST_F(SQLRecordsHostTest, AnInsertBehindANewTableLandsAfterIt) {
  RyxVariableArray columns;
  ASSERT_EQ(columns.parseVariables(u"Zip=varchar; Price=numeric"_uc, true, false, true),
            ucstring());
  ASSERT_EQ(show(sqlAddTable(env(), u""_uc, u"Shops"_uc, columns, false)), "");
  EXPECT_EQ(show(sqlAddRecord(env(), u""_uc, u"Shops"_uc, parsed(u"Zip=01234; Price=2.50"),
                              false, false, nullptr)),
            "A Table named \"Shops\" does not exist.");
  ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, u"Shops"_uc, parsed(u"Zip=01234; Price=2.50"), true,
                              true, nullptr)),
            "");
  EXPECT_TRUE(sqlProcessQueue(env()));
  EXPECT_EQ(hostSQL("SELECT \"Zip\", \"Price\" FROM \"Shops\""), "");
  EXPECT_TRUE(sqlProcessQueue(env()));
  EXPECT_FALSE(sqlProcessQueue(env()));
  // Without the field types at insert time the values went in as text; the host keeps them.
  EXPECT_EQ(hostSQL("SELECT \"Zip\", \"Price\" FROM \"Shops\""), "01234|2.5");
  // Now the table stands, a checked insert runs at once.
  ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, u"Shops"_uc, parsed(u"Zip=00001; Price=3"), false,
                              false, nullptr)),
            "");
  EXPECT_EQ(hostSQL("SELECT \"Zip\", \"Price\" FROM \"Shops\" ORDER BY rowid"),
            "01234|2.5/00001|3");
}

// The host's requests on their way to the database, each noted by its first words.
class NotingEngine final : public ryxhost::HostEngine {
 public:
  explicit NotingEngine(std::shared_ptr<ryxhost::SqliteEngine> inner) : inner_(std::move(inner)) {}
  ryxhost::SQLAnswer executeSQL(const ryxhost::SQLRequest& request) override {
    starts.emplace_back(request.statement.substr(0, 64));
    return inner_->executeSQL(request);
  }
  ryxhost::EvalAnswer evaluate(const ryxhost::EvalRequest& request) override {
    return inner_->evaluate(request);
  }
  // How many requests began with `words`.
  std::size_t count(const std::u16string& words) const {
    return static_cast<std::size_t>(std::count_if(
        starts.begin(), starts.end(),
        [&](const std::u16string& start) { return start.compare(0, words.size(), words) == 0; }));
  }
  std::vector<std::u16string> starts;

 private:
  std::shared_ptr<ryxhost::SqliteEngine> inner_;
};

// Tens of thousands of found records, their ids in a stretch and scattered, change in one
// statement each: one UPDATE; one DELETE and one confirming SELECT.
TEST_F(SQLRecordsHostTest, TensOfThousandsOfMatchesChangeInOneStatementEach) {
  // 32,768 contacts in "Odd" and as many in "Even" by their ids, then 65,536 in "Stretch",
  // made by the host itself: one, then doubled.
  const auto fill = [&](const std::string& city, int doublings) {
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('n', '" + city + "')");
    for (int k = 0; k < doublings; ++k)
      hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") SELECT \"Name\", \"City\" FROM "
              "\"Contacts\" WHERE \"City\" = '" + city + "'");
  };
  fill("Odd", 16);
  hostSQL("UPDATE \"Contacts\" SET \"City\" = 'Even' WHERE rowid > 4 AND MOD(rowid, 2) = 0");
  fill("Stretch", 16);
  const char cities[] =
      "SELECT \"City\", COUNT(*), MIN(rowid), MAX(rowid) FROM \"Contacts\" GROUP BY \"City\" "
      "ORDER BY MIN(rowid)";
  ASSERT_EQ(hostSQL(cities),
            "Boston|2|1|4/Chicago|1|2|2/Dublin|1|3|3/Odd|32768|5|65539/Even|32768|6|65540/"
            "Stretch|65536|65541|131076");

  auto noting = std::make_shared<NotingEngine>(engine_);
  ryxhost::setHostEngine(noting);
  for (const char16_t* city : {u"Odd", u"Stretch"}) {
    SCOPED_TRACE(show(uc(city)));
    noting->starts.clear();
    RyxVariableArray find;
    find.addStringVariable(u"City"_uc, uc(city), true);
    EXPECT_EQ(show(sqlUpdateRecordByFind(env(), u""_uc, u"Contacts"_uc, find,
                                         parsed(u"Name=Done"), true, false, false, false,
                                         nullptr)),
              "");
    EXPECT_EQ(noting->count(u"UPDATE"), 1u);
    EXPECT_EQ(noting->count(u"DELETE"), 0u);

    noting->starts.clear();
    EXPECT_EQ(show(sqlRemoveRecordByFind(env(), u""_uc, u"Contacts"_uc, parsed(u"Name=Done"),
                                         true, false, false, false, false, nullptr)),
              "");
    EXPECT_EQ(noting->count(u"DELETE"), 1u);
    EXPECT_EQ(noting->count(u"SELECT rowid FROM \"Contacts\" WHERE rowid="), 1u);
    EXPECT_EQ(noting->count(u"UPDATE"), 0u);
  }
  ryxhost::setHostEngine(engine_);
  EXPECT_EQ(hostSQL(cities), "Boston|2|1|4/Chicago|1|2|2/Dublin|1|3|3/Even|32768|6|65540");
}

TEST_F(SQLRecordsHostTest, OddTableAndFieldNames) {
  RyxVariableArray columns;
  columns.addStringVariable(u"Ti\"tle"_uc, u"varchar"_uc, true);
  ASSERT_EQ(show(sqlAddTable(env(), u""_uc, u"Drop Table"_uc, columns, true)), "");
  ASSERT_EQ(show(sqlAddTable(env(), u""_uc, u"Book\"s"_uc, columns, true)), "");
  for (const char16_t* table : {u"Drop Table", u"Book\"s"}) {
    SCOPED_TRACE(show(uc(table)));
    RyxVariableArray record;
    record.addStringVariable(u"Ti\"tle"_uc, u"one"_uc, true);
    ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, uc(table), record, false, false, nullptr)), "");
    record.mutableVariableArray().front().mutableStringValue() = u"two"_uc;
    ASSERT_EQ(show(sqlAddRecord(env(), u""_uc, uc(table), record, false, false, nullptr)), "");
    RyxVariableArray find;
    find.addStringVariable(u"Ti\"tle"_uc, u"two"_uc, true);
    record.mutableVariableArray().front().mutableStringValue() = u"three"_uc;
    EXPECT_EQ(show(sqlUpdateRecordByFind(env(), u""_uc, uc(table), find, record, true, false,
                                         false, false, nullptr)),
              "");
    EXPECT_EQ(show(sqlRemoveRecordByID(env(), u""_uc, uc(table), 1, false, false, false)), "");
    const std::string quoted = table[0] == u'D' ? "\"Drop Table\"" : "\"Book\"\"s\"";
    EXPECT_EQ(hostSQL("SELECT rowid, \"Ti\"\"tle\" FROM " + quoted), "2|three");
  }
  EXPECT_FALSE(sqlQueueNeedsProcessing());
}

}  // namespace
