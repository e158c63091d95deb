// Schema changes, catalog checks and finds on the stand-in host's SQLite database where names
// and values were built to break them: names that read like schema changes must never divert a
// check, a confirmation or a find into the queue, and a record id written as SQL must neither
// find nor remove every record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLFind.h"
#include "sql/SQLRecords.h"
#include "sql/SQLSchemaChanges.h"
#include "support/text.h"

namespace {

class SchemaFindAuditTest : public ::testing::Test {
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

  std::string hostText(const std::string& sql) {
    std::string out;
    const hostdb::Status status = engine_->file()->executeSQLText(sql, {}, ",", "\r", &out);
    if (!status.ok()) return "ERROR " + status.message;
    return out;
  }

  std::size_t queuedItems() {
    RyxVariableList::const_iterator queue;
    if (!pluginConfig()->variableWithName(u"SQLQueue"_uc, queue)) return 0;
    return queue->arrayValue().variableArray().size();
  }

  const fmx::ExprEnv& env() const { return *environment_; }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

// Every statement here holds a table or field name that begins like CREATE, ALTER or DROP
// TABLE. Run at once, each change is confirmed by the catalog, every check answers from it, the
// find returns rows, and nothing waits in the queue.
TEST_F(SchemaFindAuditTest, NamesThatReadLikeSchemaChangesAreNeverQueuedByChecksOrFinds) {
  RyxVariableArray columns;
  columns.addStringVariable(u"Alter Table x"_uc, u"varchar"_uc, false);
  ASSERT_EQ(sqlAddTable(env(), u""_uc, u"Drop Table"_uc, columns, true), ucstring());
  EXPECT_EQ(queuedItems(), 0u);

  EXPECT_TRUE(sqlTableExists(env(), u""_uc, u"drop table"_uc));
  EXPECT_TRUE(sqlFieldExists(env(), u""_uc, u"Drop Table"_uc, u"alter table X"_uc, false));
  std::uint32_t id = 0;
  EXPECT_EQ(sqlTableID(env(), u""_uc, u"Drop Table"_uc, &id, false), ucstring());
  EXPECT_NE(id, 0u);
  ucstring baseTable;
  EXPECT_EQ(sqlBaseTableName(env(), u""_uc, u"Drop Table"_uc, &baseTable, false), ucstring());
  EXPECT_EQ(show(baseTable), "Drop Table");
  std::uint32_t fieldId = 0;
  EXPECT_EQ(sqlFieldID(env(), u""_uc, u"Drop Table"_uc, u"Alter Table x"_uc, &fieldId, false,
                       false),
            ucstring());
  EXPECT_NE(fieldId, 0u);

  ASSERT_EQ(sqlAddField(env(), u""_uc, u"Drop Table"_uc, u"Create Table y"_uc, u"numeric"_uc,
                        false, true),
            ucstring());
  ucstringlist types;
  ASSERT_EQ(sqlFieldTypes(env(), u""_uc, u"Drop Table"_uc, &types, nullptr, false), ucstring());
  EXPECT_EQ(show(types), "[Alter Table x=Text][Create Table y=Number]");

  ASSERT_EQ(hostText("INSERT INTO \"Drop Table\" (\"Alter Table x\", \"Create Table y\") "
                     "VALUES ('kept', 01234)"),
            "");
  RyxVariableArray find;
  ASSERT_EQ(find.parseVariables(u"Create Table y=1234; ::BEGINS-WITH::Alter Table x=ke"_uc, true,
                                false, true),
            ucstring());
  ucstringlist rows;
  ASSERT_EQ(sqlFindRecords(env(), u""_uc, u"Drop Table"_uc, find, &rows, nullptr, nullptr,
                           nullptr, ',', '\r', false, false, false, nullptr),
            ucstring());
  EXPECT_EQ(show(rows), "[kept,1234]");

  EXPECT_EQ(sqlRemoveField(env(), u""_uc, u"Drop Table"_uc, u"Create Table y"_uc, false, false,
                           true),
            ucstring());
  EXPECT_FALSE(sqlFieldExists(env(), u""_uc, u"Drop Table"_uc, u"Create Table y"_uc, false));
  EXPECT_EQ(sqlRemoveTable(env(), u""_uc, u"Drop Table"_uc, true), ucstring());
  EXPECT_FALSE(sqlTableExists(env(), u""_uc, u"Drop Table"_uc));
  EXPECT_EQ(queuedItems(), 0u);
}

// A record id that carries SQL after its digits finds nothing and removes nothing.
TEST_F(SchemaFindAuditTest, ARecordIdWrittenAsSqlNeitherFindsNorRemovesEveryRecord) {
  const std::string before = hostText("SELECT COUNT(*) FROM \"Contacts\"");
  ASSERT_EQ(before, "4");
  for (const char16_t* value :
       {u"0 or 1=1", u"1 or 1=1", u"1; DELETE FROM \"Contacts\"", u"-1 or 1=1"}) {
    SCOPED_TRACE(show(uc(value)));
    RyxVariableArray find;
    find.addStringVariable(u"rowid"_uc, uc(value), false);
    ucstringlist rows{u"old"_uc};
    EXPECT_EQ(show(sqlFindRecords(env(), u""_uc, u"Contacts"_uc, find, &rows, nullptr, nullptr,
                                  nullptr, ',', '\r', false, false, false, nullptr)),
              "Invalid Record ID: \"" + show(uc(value)) + "\".");
    EXPECT_TRUE(rows.empty());

    const ucstring removed = sqlRemoveRecordByFind(env(), u""_uc, u"Contacts"_uc, find, true,
                                                   false, false, false, false, nullptr);
    EXPECT_NE(removed, ucstring());
    EXPECT_EQ(hostText("SELECT COUNT(*) FROM \"Contacts\""), before);
  }
  // An id below 1 is written as it is and names no record.
  for (const char16_t* value : {u"-1", u"0"}) {
    SCOPED_TRACE(show(uc(value)));
    RyxVariableArray find;
    find.addStringVariable(u"rowid"_uc, uc(value), false);
    ucstringlist rows{u"old"_uc};
    EXPECT_EQ(sqlFindRecords(env(), u""_uc, u"Contacts"_uc, find, &rows, nullptr, nullptr,
                             nullptr, ',', '\r', false, false, false, nullptr),
              ucstring());
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(show(sqlRemoveRecordByFind(env(), u""_uc, u"Contacts"_uc, find, true, false, false,
                                         false, false, nullptr)),
              "No Records Found to Remove");
    EXPECT_EQ(hostText("SELECT COUNT(*) FROM \"Contacts\""), before);
  }
  // A plain id still finds its one record.
  RyxVariableArray byId;
  byId.addStringVariable(u"ROWID"_uc, u" 2 "_uc, false);
  ucstringlist rows;
  const ucstringlist fields{u"Name"_uc};
  ASSERT_EQ(sqlFindRecords(env(), u""_uc, u"Contacts"_uc, byId, &rows, &fields, nullptr, nullptr,
                           ',', '\r', false, false, false, nullptr),
            ucstring());
  EXPECT_EQ(show(rows), "[Bob Baker]");
}

// The rows come back split into lines at CR, LF and CR LF: a record separator of either kind
// ends an item, and so does a line break inside a value, whose lines become items of their own.
TEST_F(SchemaFindAuditTest, FoundRowsAreSplitAtEveryLineBreak) {
  ASSERT_EQ(hostText("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES "
                     "('Eve Evans', 'Rome\rBoston\rOslo')"),
            "");
  RyxVariableArray find;
  ASSERT_EQ(find.parseVariables(u"::CONTAINS-VALUE::City=boston"_uc, true, false, true),
            ucstring());
  const ucstringlist fields{u"Name"_uc, u"City"_uc};
  RyxVariableArray sort;
  sort.addStringVariable(u"Name"_uc, u"asc"_uc, false);
  const struct {
    unichar fieldSeparator;
    unichar recordSeparator;
    const char* rows;
  } cases[] = {
      {',', '\r', "[Ann Archer,Boston][Eve Evans,Rome][Boston][Oslo][dana dale,Boston]"},
      {'|', '\n', "[Ann Archer|Boston][Eve Evans|Rome][Boston][Oslo][dana dale|Boston]"},
      {'\t', ';', "[Ann Archer\\u0009Boston;Eve Evans\\u0009Rome][Boston][Oslo;dana dale\\u0009Boston]"},
  };
  for (const auto& c : cases) {
    ucstringlist rows{u"old"_uc};
    ASSERT_EQ(sqlFindRecords(env(), u""_uc, u"Contacts"_uc, find, &rows, &fields, nullptr, &sort,
                             c.fieldSeparator, c.recordSeparator, false, false, false, nullptr),
              ucstring());
    EXPECT_EQ(show(rows), c.rows);
  }
}

}  // namespace
