// Finds and schema changes on the stand-in host's SQLite database with the demo solution
// "Sales": each criterion form finds the right records, the field types come from the host's
// own catalog, numbers keep the text they were written with, a table named like a schema change
// is still found, and a table added while the queue waits gets its field after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLFind.h"
#include "sql/SQLQueue.h"
#include "sql/SQLSchemaChanges.h"
#include "support/text.h"

namespace {

class SQLFindHostTest : public ::testing::Test {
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
    // Beside the demo's four contacts: a city of several lines, and texts that read as numbers.
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\", \"Credit\") VALUES "
            "('Eve Evans', 'Rome\rBoston\rOslo', 10)");
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Zed Zip', '01234')");
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Val Version', '1.10')");
  }
  void TearDown() override {
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    ryxhost::setHostEngine(nullptr);
    engine_.reset();
    ryxhost::resetHost();
  }

  void hostSQL(const std::string& sql) {
    std::string ignored;
    const hostdb::Status status = engine_->file()->executeSQLText(sql, {}, ",", "\r", &ignored);
    ASSERT_TRUE(status.ok()) << sql << ": " << status.message;
  }

  // The names found on Contacts, in name order, joined by "|"; or the error.
  std::string names(const RyxVariableArray& find, bool caseSensitive = false,
                    const char16_t* table = u"Contacts") {
    const ucstringlist fields{u"Name"_uc};
    RyxVariableArray sort;
    sort.addStringVariable(u"Name"_uc, u"asc"_uc, false);
    ucstringlist rows;
    const ucstring error = sqlFindRecords(*environment_, u""_uc, uc(table), find, &rows, &fields,
                                          nullptr, &sort, ',', '\r', false, false, caseSensitive,
                                          nullptr);
    if (!error.empty()) return "ERROR " + show(error);
    std::string out;
    for (const ucstring& row : rows) out += (out.empty() ? "" : "|") + show(row);
    return out;
  }
  std::string names(const char16_t* criteria, bool caseSensitive = false) {
    RyxVariableArray find;
    EXPECT_EQ(find.parseVariables(uc(criteria), true, false, true), ucstring());
    return names(find, caseSensitive);
  }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(SQLFindHostTest, EachCriterionFormFindsTheRightRecords) {
  const char* const kEveryName =
      "Ann Archer|Bob Baker|Cleo O'Brien|Eve Evans|Val Version|Zed Zip|dana dale";
  const struct {
    const char16_t* criteria;
    bool caseSensitive;
    const char* found;
  } cases[] = {
      {u"Name=ann archer", false, "Ann Archer"},
      {u"Name=ann archer", true, ""},
      {u"Name=Ann Archer", true, "Ann Archer"},
      {u"Name=cleo o'brien", false, "Cleo O'Brien"},
      {u"Name=\"ann archer<CR>Bob Baker\"", false, "Ann Archer|Bob Baker"},
      {u"Name=\"ann archer<CR>Bob Baker\"", true, "Bob Baker"},
      {u"::BEGINS-WITH::Name=b", false, "Bob Baker"},
      {u"::BEGINS-WITH::Name=D", true, ""},
      {u"::begins-with::Name=d", true, "dana dale"},
      {u"::BEGINS-WITH::Name=\"a<CR>z\"", false, "Ann Archer|Zed Zip"},
      {u"::ENDS-WITH::Name=BRIEN", false, "Cleo O'Brien"},
      {u"::CONTAINS::Name=o'b", false, "Cleo O'Brien"},
      {u"::CONTAINS::Name=A", true, "Ann Archer"},
      {u"::CONTAINS::Name=a", false, "Ann Archer|Bob Baker|Eve Evans|Val Version|dana dale"},
      // % and _ are LIKE's wildcards, and an empty value matches every text.
      {u"::CONTAINS::Name=o_b", false, "Cleo O'Brien"},
      {u"::BEGINS-WITH::Name=B%r", false, "Bob Baker"},
      {u"::CONTAINS::Name=%", false, kEveryName},
      {u"::BEGINS-WITH::Name=_", false, kEveryName},
      {u"::BEGINS-WITH::Name=", false, kEveryName},
      {u"::ENDS-WITH::Name=\"\"", true, kEveryName},
      {u"::CONTAINS::Name=", false, kEveryName},
      {u"::CONTAINS-VALUE::City=boston", false, "Ann Archer|Eve Evans|dana dale"},
      {u"::CONTAINS-VALUE::City=Oslo", true, "Eve Evans"},
      {u"::CONTAINS-VALUE::City=oslo", true, ""},
      {u"::CONTAINS-VALUE::City=bost", false, ""},
      {u"::CONTAINS-VALUE::City=\"rome<CR>dublin\"", false, "Cleo O'Brien|Eve Evans"},
      {u"City=\"Boston<CR>DUBLIN\"", false, "Ann Archer|Cleo O'Brien|dana dale"},
      {u"Credit=250.5", false, "Bob Baker"},
      {u"Credit=\"0<CR>75\"", false, "Cleo O'Brien|dana dale"},
      {u"Credit=1500.00", false, "Ann Archer"},
      {u"Born=1980-04-12", false, "Ann Archer"},
      {u"Born=\"1975-11-30<CR>2001-01-15\"", false, "Bob Baker|dana dale"},
      {u"CallAt=14:00:00", false, "Bob Baker"},
      {u"Created=2023-03-20 08:05:00", false, "Cleo O'Brien"},
      {u"rowid=2", false, "Bob Baker"},
      {u"City=Boston; ::BEGINS-WITH::Name=d", false, "dana dale"},
      // Numbers as written: leading zeros and trailing decimal zeros are kept.
      {u"City=01234", false, "Zed Zip"},
      {u"City=1.10", false, "Val Version"},
      {u"::BEGINS-WITH::City=012", false, "Zed Zip"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(c.criteria, c.caseSensitive), c.found)
        << show(uc(c.criteria)) << (c.caseSensitive ? " (case sensitive)" : "");
}

// Letters beyond a-z, and % and _ in values, in every match kind: a value typed in any case
// finds its record unless the find is case sensitive, and % and _ are LIKE's wildcards.
TEST_F(SQLFindHostTest, LettersBeyondAZAndWildcardCharactersFindTheirRecords) {
  hostSQL("DELETE FROM \"Contacts\"");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Zoë Álvarez', 'Köln')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Åsa Öberg', 'Århus\rMalmö')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Straße', 'ß')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('50%', 'a_b')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('50 cents', 'axb')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Wow!', 'x!_y')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Wow!!', 'x!zy')");
  const char* const kEveryone =
      "50 cents|50%|Stra\\u00DFe|Wow!|Wow!!|Zo\\u00EB \\u00C1lvarez|\\u00C5sa \\u00D6berg";
  const struct {
    const char16_t* criteria;
    const char* found;          // not case sensitive
    const char* foundExactly;   // case sensitive
  } cases[] = {
      {u"Name=zoë álvarez", "Zo\\u00EB \\u00C1lvarez", ""},
      {u"Name=Zoë Álvarez", "Zo\\u00EB \\u00C1lvarez", "Zo\\u00EB \\u00C1lvarez"},
      {u"Name=ZOË ÁLVAREZ", "Zo\\u00EB \\u00C1lvarez", ""},
      {u"City=köln", "Zo\\u00EB \\u00C1lvarez", ""},
      {u"City=\"KÖLN<CR>x\"", "Zo\\u00EB \\u00C1lvarez", ""},
      {u"City=\"Köln<CR>x\"", "Zo\\u00EB \\u00C1lvarez", "Zo\\u00EB \\u00C1lvarez"},
      {u"City=SS", "Stra\\u00DFe", ""},
      {u"City=ß", "Stra\\u00DFe", "Stra\\u00DFe"},
      {u"::BEGINS-WITH::Name=åsa", "\\u00C5sa \\u00D6berg", ""},
      {u"::BEGINS-WITH::Name=Åsa", "\\u00C5sa \\u00D6berg", "\\u00C5sa \\u00D6berg"},
      {u"::ENDS-WITH::Name=ÖBERG", "\\u00C5sa \\u00D6berg", ""},
      {u"::ENDS-WITH::Name=STRASSE", "Stra\\u00DFe", ""},
      {u"::CONTAINS::Name=ë Á", "Zo\\u00EB \\u00C1lvarez", "Zo\\u00EB \\u00C1lvarez"},
      {u"::CONTAINS::Name=Ë á", "Zo\\u00EB \\u00C1lvarez", ""},
      {u"::CONTAINS-VALUE::City=århus", "\\u00C5sa \\u00D6berg", ""},
      {u"::CONTAINS-VALUE::City=MALMÖ", "\\u00C5sa \\u00D6berg", ""},
      {u"::CONTAINS-VALUE::City=Malmö", "\\u00C5sa \\u00D6berg", "\\u00C5sa \\u00D6berg"},
      // % is any run of characters and _ any one, in every LIKE kind.
      {u"::BEGINS-WITH::Name=50%", "50 cents|50%", "50 cents|50%"},
      {u"::BEGINS-WITH::Name=%", kEveryone, kEveryone},
      {u"::ENDS-WITH::Name=0%", "50 cents|50%", "50 cents|50%"},
      {u"::CONTAINS::Name=w_w", "Wow!|Wow!!", ""},
      {u"::CONTAINS::City=_", kEveryone, kEveryone},
      {u"::ENDS-WITH::City=_b", "50 cents|50%", "50 cents|50%"},
      {u"::BEGINS-WITH::City=A_", "50 cents|50%", ""},
      {u"::BEGINS-WITH::City=_rhus", "\\u00C5sa \\u00D6berg", "\\u00C5sa \\u00D6berg"},
      {u"::CONTAINS-VALUE::City=a_b", "50 cents|50%", "50 cents|50%"},
      {u"::CONTAINS-VALUE::City=a%", "50 cents|50%", "50 cents|50%"},
      {u"::CONTAINS-VALUE::City=\"k_ln<CR>m%\"", "Zo\\u00EB \\u00C1lvarez|\\u00C5sa \\u00D6berg", ""},
      {u"::CONTAINS::City=!_", "Wow!|Wow!!", "Wow!|Wow!!"},
      {u"::ENDS-WITH::Name=!", "Wow!|Wow!!", "Wow!|Wow!!"},
      // Equality has no wildcards.
      {u"Name=50%", "50%", "50%"},
      {u"Name=5_%", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(c.criteria, false), c.found) << show(uc(c.criteria));
    EXPECT_EQ(names(c.criteria, true), c.foundExactly) << show(uc(c.criteria)) << " (case sensitive)";
  }
}

TEST_F(SQLFindHostTest, DateAndTimeValuesFindTheirRecords) {
  RyxDateTime born;
  born.encodeDateTime({1975, 11, 30, 0, 0, 0, 0});
  RyxVariableArray byDate;
  byDate.addDateVariable(u"Born"_uc, born, false);
  EXPECT_EQ(names(byDate), "Bob Baker");

  RyxDateTime callAt;
  callAt.encodeDateTime({2024, 1, 1, 11, 15, 30, 0});
  RyxVariableArray byTime;
  byTime.addDateVariable(u"CallAt"_uc, callAt, false);
  byTime.mutableVariableArray().back().setType(RyxVariableTypeTime);
  EXPECT_EQ(names(byTime), "Cleo O'Brien");

  RyxDateTime created;
  created.encodeDateTime({2023, 1, 5, 10, 15, 0, 0});
  RyxVariableArray byTimestamp;
  byTimestamp.addDateVariable(u"Created"_uc, created, false);
  byTimestamp.mutableVariableArray().back().setType(RyxVariableTypeTimestamp);
  EXPECT_EQ(names(byTimestamp), "Ann Archer");
}

TEST_F(SQLFindHostTest, ResultShapesAndSortOrders) {
  RyxVariableArray find;
  ASSERT_EQ(find.parseVariables(u"City=Boston"_uc, true, false, true), ucstring());
  const ucstringlist fields{u"Name"_uc, u"Credit"_uc, u"rowid"_uc};
  RyxVariableArray sort;
  sort.addStringVariable(u"Credit"_uc, u"DESC"_uc, false);
  ucstringlist rows;
  ASSERT_EQ(sqlFindRecords(*environment_, u"Sales"_uc, u"contacts"_uc, find, &rows, &fields,
                           nullptr, &sort, ';', '\n', false, false, false, nullptr),
            ucstring());
  EXPECT_EQ(show(rows), "[Ann Archer;1500;1][dana dale;75;4]");

  // Every field, record by record with CR, in rowid order.
  ASSERT_EQ(find.parseVariables(u"rowid=3"_uc, false, false, true), ucstring());
  RyxVariableArray byRowid;
  ASSERT_EQ(byRowid.parseVariables(u"rowid=3"_uc, true, false, true), ucstring());
  ASSERT_EQ(sqlFindRecords(*environment_, u""_uc, u"Invoices"_uc, byRowid, &rows, nullptr, nullptr,
                           nullptr, ',', '\r', false, false, false, nullptr),
            ucstring());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(show(rows[0]).rfind("INV-1003,1,", 0), 0u) << show(rows[0]);

  // Nothing found: success and no rows.
  EXPECT_EQ(names(u"Name=Nobody"), "");
  // The checks answer from the host's catalog.
  EXPECT_EQ(names(u"Nope=1"), "ERROR A Field named \"Nope\" does not exist in \"Contacts\".");
  EXPECT_EQ(names(u"::BEGINS-WITH::Credit=1"),
            "ERROR You can only use Begins-With, Ends-With, and Contains with Text fields.");
  EXPECT_EQ(names(RyxVariableArray(), false, u"Nope"), "ERROR A Table named \"Nope\" does not exist.");
}

// The find for a table whose name reads like a schema change runs at once: rows, not
// "SQL Queued.".
TEST_F(SQLFindHostTest, TableNamedLikeASchemaChangeIsFound) {
  RyxVariableArray columns;
  columns.addStringVariable(u"Name"_uc, u"varchar"_uc, false);
  ASSERT_EQ(sqlAddTable(*environment_, u""_uc, u"Drop Table"_uc, columns, true), ucstring());
  hostSQL("INSERT INTO \"Drop Table\" (\"Name\") VALUES ('kept')");
  EXPECT_EQ(names(RyxVariableArray(), false, u"Drop Table"), "kept");
}

TEST_F(SQLFindHostTest, SchemaChangesAtOnceAreConfirmed) {
  RyxVariableArray columns;
  ASSERT_EQ(columns.parseVariables(u"Title=varchar; Pages=numeric; Note=\"\""_uc, true, false, true),
            ucstring());
  ASSERT_EQ(sqlAddTable(*environment_, u""_uc, u"Book\"s"_uc, columns, true), ucstring());
  EXPECT_TRUE(sqlTableExists(*environment_, u""_uc, u"Book\"s"_uc));
  ucstringlist types;
  ASSERT_EQ(sqlFieldTypes(*environment_, u""_uc, u"Book\"s"_uc, &types, nullptr, false), ucstring());
  EXPECT_EQ(show(types), "[Title=Text][Pages=Number]");

  EXPECT_EQ(sqlAddField(*environment_, u""_uc, u"Book\"s"_uc, u"Out\"On"_uc, u"date"_uc, false,
                        true),
            ucstring());
  EXPECT_TRUE(sqlFieldExists(*environment_, u""_uc, u"Book\"s"_uc, u"Out\"On"_uc, false));
  EXPECT_EQ(sqlRemoveField(*environment_, u""_uc, u"Book\"s"_uc, u"Pages"_uc, false, false, true),
            ucstring());
  EXPECT_FALSE(sqlFieldExists(*environment_, u""_uc, u"Book\"s"_uc, u"Pages"_uc, false));
  EXPECT_EQ(sqlRemoveTable(*environment_, u""_uc, u"Book\"s"_uc, true), ucstring());
  EXPECT_FALSE(sqlTableExists(*environment_, u""_uc, u"Book\"s"_uc));

  // The host's refusal comes back behind the operation's prefix.
  const ucstring refused = sqlRemoveField(*environment_, u""_uc, u"Contacts"_uc, u"Gone"_uc, true,
                                          true, true);
  EXPECT_EQ(show(refused).rfind("Error Removing Field: Error Executing SQL; FileMaker Error: ", 0),
            0u)
      << show(refused);
}

// On hosts from 8.5 on the new table waits in the queue: a field check for it fails until the
// queue has run, and a field added with the table check skipped is queued behind the table.
TEST_F(SQLFindHostTest, AddTableThenAddFieldWhileQueued) {
  RyxVariableArray columns;
  columns.addStringVariable(u"Name"_uc, u"varchar"_uc, false);
  ASSERT_EQ(sqlAddTable(*environment_, u""_uc, u"People"_uc, columns, false), ucstring());
  EXPECT_FALSE(sqlTableExists(*environment_, u""_uc, u"People"_uc));

  EXPECT_EQ(show(sqlAddField(*environment_, u""_uc, u"People"_uc, u"Born"_uc, u"date"_uc, false,
                             false)),
            "A Table named \"People\" does not exist.");
  ASSERT_EQ(sqlAddField(*environment_, u""_uc, u"People"_uc, u"Born"_uc, u"date"_uc, true, false),
            ucstring());

  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_TRUE(sqlTableExists(*environment_, u""_uc, u"People"_uc));
  EXPECT_FALSE(sqlFieldExists(*environment_, u""_uc, u"People"_uc, u"Born"_uc, false));
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_FALSE(sqlProcessQueue(*environment_));

  ucstringlist types;
  ASSERT_EQ(sqlFieldTypes(*environment_, u""_uc, u"People"_uc, &types, nullptr, false), ucstring());
  EXPECT_EQ(show(types), "[Name=Text][Born=Date]");
  hostSQL("INSERT INTO \"People\" (\"Name\", \"Born\") VALUES ('Ida', DATE '1990-05-06')");
  RyxVariableArray find;
  ASSERT_EQ(find.parseVariables(u"Born=1990-05-06"_uc, true, false, true), ucstring());
  ucstringlist rows;
  ASSERT_EQ(sqlFindRecords(*environment_, u""_uc, u"People"_uc, find, &rows, nullptr, nullptr,
                           nullptr, ',', '\r', false, false, false, nullptr),
            ucstring());
  EXPECT_EQ(show(rows), "[Ida,1990-05-06]");
}

// A second addition of one new table before the queue runs is refused at once: the table
// waits in the queue already. The one item runs, and the host makes the table.
TEST_F(SQLFindHostTest, SameTableAddedTwiceWhileQueued) {
  RyxVariableArray columns;
  columns.addStringVariable(u"Name"_uc, u"varchar"_uc, false);
  ASSERT_EQ(sqlAddTable(*environment_, u""_uc, u"Twice"_uc, columns, false), ucstring());
  EXPECT_EQ(sqlAddTable(*environment_, u""_uc, u"twice"_uc, columns, false),
            u"A Table named \"twice\" already exists."_uc);
  EXPECT_TRUE(sqlProcessQueue(*environment_));
  EXPECT_FALSE(sqlProcessQueue(*environment_));

  RyxVariableList::const_iterator queue;
  ASSERT_TRUE(pluginConfig()->variableWithName(u"SQLQueue"_uc, queue));
  const RyxVariableList& items = queue->arrayValue().variableArray();
  ASSERT_EQ(items.size(), 1u);
  RyxVariableList::const_iterator code;
  ASSERT_TRUE(items.front().arrayValue().variableWithName(u"resultCode"_uc, code));
  EXPECT_EQ(code->integerValue(), 0);
  EXPECT_TRUE(sqlTableExists(*environment_, u""_uc, u"Twice"_uc));
}

}  // namespace

// The find with its rows left in the host's value: the host's own text, which is the list
// road's lines joined again (the city of several lines included); the same failures, in the same
// order, with "Output List is NULL." for no value.
TEST_F(SQLFindHostTest, RowsLeftInTheHostsValue) {
  const ucstringlist fields{u"Name"_uc, u"City"_uc};
  RyxVariableArray sort;
  sort.addStringVariable(u"Name"_uc, u"desc"_uc, false);
  const struct {
    const char* what;
    const char16_t* table;
    const char16_t* criteria;
    const char* error;
  } cases[] = {
      {"found", u"Contacts", u"::CONTAINS::Name=e", ""},
      {"nothing found", u"Contacts", u"Name=Nobody", ""},
      {"missing table", u"Nope", u"Name=1", "A Table named \"Nope\" does not exist."},
      {"builder", u"Contacts", u"Nope=1", "A Field named \"Nope\" does not exist in \"Contacts\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RyxVariableArray find;
    ASSERT_EQ(find.parseVariables(uc(c.criteria), true, false, true), ucstring());
    ucstringlist lines;
    const ucstring listError =
        sqlFindRecords(*environment_, u""_uc, uc(c.table), find, &lines, &fields, nullptr, &sort,
                       ';', '\r', false, false, false, nullptr);
    ryxhost::Owned<fmx::Data> text = ryxhost::newData();
    const ucstring error = sqlFindRecords(*environment_, u""_uc, uc(c.table), find, text.get(),
                                          &fields, nullptr, &sort, ';', '\r', false, false, false,
                                          nullptr);
    EXPECT_EQ(show(error), c.error);
    EXPECT_EQ(error, listError);
    if (!error.empty()) continue;
    std::string joined;
    for (const ucstring& line : lines) joined += (joined.empty() ? "" : "\r") + show(line);
    EXPECT_EQ(ryxhost::utf8FromUTF16(ryxhost::valueOf(*text).asText()), joined);
  }
  RyxVariableArray all;
  EXPECT_EQ(show(sqlFindRecords(*environment_, u""_uc, u"Contacts"_uc, all,
                                static_cast<fmx::Data*>(nullptr), &fields, nullptr, nullptr, ',',
                                '\r', false, false, false, nullptr)),
            "Output List is NULL.");
}
