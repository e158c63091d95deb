// The catalog against the stand-in host's database: the demo solution "Sales" answered on the
// catalog road (API 56 and the rows call of API 52) and the older road, and a file made here
// whose names hold apostrophes, double quotes, backslashes, "<PM>", a pilcrow and letters
// outside a-z, with a table of 300 fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalog_support.h"
#include "sdk/SqliteEngine.h"
#include "sql/SQLCatalog.h"

namespace {

using namespace catalogtest;
using Strings = std::vector<std::string>;

// The tests run once per road. Where the roads answer differently, the expectation is taken from
// the catalog flag and not from the version number.
struct Road {
  const char* name;
  HostFacts host;
  bool catalog;  // the catalog tables answer (API 52 and above)
};

// Lets the test framework print the road's name in its messages instead of the bytes of the
// struct.
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

const Road kRoads[] = {
    {"text result", {56, u"ProAdvanced 16.0.1"}, true},
    {"rows", {52, u"Pro 11.0v1"}, true},
    {"calculations", {51, u"Pro 8.4v1"}, false},
};

class CatalogSqliteTest : public CatalogHostTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    CatalogHostTest::SetUp();
    hostdb::Status status;
    // If the solution cannot be opened, the fatal check below ends SetUp and the framework skips
    // the test body, so no test runs without an engine.
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(engine_) << status.message;
    ryxhost::setHostEngine(engine_);
    setHost(GetParam().host);
  }
  void TearDown() override {
    // The host lets go of the engine before the fixture drops its own reference, and the base
    // class cleans up last, in the reverse order of SetUp.
    ryxhost::setHostEngine(nullptr);
    engine_.reset();
    CatalogHostTest::TearDown();
  }
  bool catalog() const { return GetParam().catalog; }

  // A second file, "Odd", made the front file so that calculations read it too.
  void openOddFile() {
    hostdb::Status status;
    std::shared_ptr<hostdb::File> odd = hostdb::File::create({}, "Odd", &status);
    ASSERT_TRUE(odd) << status.message;
    // Inside a quoted SQL name a double quote is written twice, so the second field is really
    // named say "hi" and the last table Quote"d.
    const char* statements[] = {
        "CREATE TABLE \"Table O'Brien\" (\"it's\" varchar, \"say \"\"hi\"\"\" numeric, "
        "\"a<PM>b\" date, \"back\\slash\" time, \"p¶q\" timestamp, \"First Name\" varchar, "
        "\"Größe\" numeric)",
        "CREATE TABLE \"Été\" (\"Café\" varchar, \"straße\" longvarbinary)",
        "CREATE TABLE \"Quote\"\"d\" (\"x\" varchar global)",
    };
    for (const char* statement : statements) {
      std::vector<hostdb::Row> rows;
      ASSERT_TRUE(odd->executeSQL(statement, {}, &rows).ok()) << statement;
    }
    // The layout refers to the table and its fields by name, so it is added after the tables have
    // been made.
    ASSERT_TRUE(odd->addLayout("Lay \"out\"", "Table O'Brien", {"it's", "say \"hi\""}).ok());
    // The file has to be known to the engine before it can be made the front one.
    ASSERT_TRUE(engine_->addFile(odd).ok());
    ASSERT_TRUE(engine_->setFrontFile("Odd").ok());
  }

  // Held by its own type as well as by the host, because the tests go on adding files to it after
  // the host has been given the engine.
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
};

// --- The demo solution ------------------------------------------------------------------------

TEST_P(CatalogSqliteTest, TheDemoSolutionsTables) {
  ucstringlist list;
  // The file name is given with blanks around it and still finds the file. The same list is used
  // for the calls that follow, and each one replaces what it held.
  EXPECT_EQ(utf8(sqlTableNames(env(), u8(" Sales "), &list)), "");
  EXPECT_EQ(utf8(list), (Strings{"Contacts", "Invoices", "Clients"}));
  EXPECT_TRUE(sqlTableExists(env(), u8(""), u8(" invoices ")));
  // A name must match as a whole: "Invoice" is only the beginning of "Invoices".
  EXPECT_FALSE(sqlTableExists(env(), u8(""), u8("Invoice")));

  EXPECT_EQ(utf8(sqlTableIDs(env(), u8(""), &list)), "");
  // Clients has an id of its own although it shows the records of Contacts, as the base table
  // names below tell.
  EXPECT_EQ(utf8(list), (Strings{"Contacts=1065089", "Invoices=1065090", "Clients=1065091"}));
  std::uint32_t id = 0;
  EXPECT_EQ(utf8(sqlTableID(env(), u8("Sales"), u8("CLIENTS"), &id, false)), "");
  EXPECT_EQ(id, 1065091u);
  EXPECT_EQ(utf8(sqlTableID(env(), u8(""), u8("Nope"), &id, false)),
            "A Table named \"Nope\" does not exist.");

  ucstring base;
  // Base table names come from the catalog tables alone; the older road has to answer with an
  // error text instead of an empty list.
  if (catalog()) {
    EXPECT_EQ(utf8(sqlBaseTableNames(env(), u8(""), &list)), "");
    EXPECT_EQ(utf8(list), (Strings{"Contacts=Contacts", "Invoices=Invoices", "Clients=Contacts"}));
    EXPECT_EQ(utf8(sqlBaseTableName(env(), u8(""), u8(" clients"), &base, false)), "");
    EXPECT_EQ(utf8(base), "Contacts");
  } else {
    EXPECT_EQ(utf8(sqlBaseTableNames(env(), u8(""), &list)),
              "This function is not available with this version of FileMaker.");
  }
}

TEST_P(CatalogSqliteTest, TheDemoSolutionsFields) {
  ucstringlist list;
  EXPECT_EQ(utf8(sqlFieldNames(env(), u8(""), u8("Clients"), &list, false)), "");
  // These are the fields of Contacts, reached through its second name, Clients.
  EXPECT_EQ(utf8(list), (Strings{"Name", "City", "Born", "Credit", "CallAt", "Created", "Photo",
                                 "SearchText", "Label"}));
  EXPECT_EQ(utf8(sqlFieldIDs(env(), u8(""), u8("Invoices"), &list, false)), "");
  EXPECT_EQ(utf8(list), (Strings{"Number=1", "ContactID=2", "Issued=3", "Due=4", "Amount=5",
                                 "Paid=6", "Scan=7", "TaxRate=8", "Balance=9"}));

  // Older hosts cannot tell whether a field exists (their probe needs SQL): only ROWID does.
  EXPECT_EQ(sqlFieldExists(env(), u8(""), u8("Contacts"), u8(" label"), false), catalog());
  // Balance is a field of Invoices, so the answer is no on every road, though on the older one it
  // would be no for an existing field too.
  EXPECT_FALSE(sqlFieldExists(env(), u8(""), u8("Contacts"), u8("Balance"), false));
  EXPECT_TRUE(sqlFieldExists(env(), u8(""), u8("Contacts"), u8("ROWID"), false));
  std::uint32_t id = 0;
  // The last argument is true on the calculations road alone, where the id cannot come from the
  // catalog tables.
  EXPECT_EQ(utf8(sqlFieldID(env(), u8(""), u8("Invoices"), u8("balance"), &id, false, !catalog())), "");
  EXPECT_EQ(id, 9u);

  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8("Contacts"), &list, nullptr, false)), "");
  EXPECT_EQ(utf8(list), (Strings{"Name=Text", "City=Text", "Born=Date", "Credit=Number", "CallAt=Time",
                                 "Created=Timestamp", "Photo=Container", "SearchText=Global Text",
                                 "Label=Calculation (Text)"}));
  // Asked in the order 9, 8, 4, 7 of the table's field ids, and partly in another case, so that
  // the order and the spelling of the answer show where they were taken from.
  const ucstringlist wanted = u8list({"balance", "TaxRate", "Due", "Scan"});
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8("Invoices"), &list, &wanted, true)), "");
  // The catalog road names the fields as the host does and in its order; the older road as asked.
  if (catalog())
    EXPECT_EQ(utf8(list), (Strings{"Due=Timestamp", "Scan=Container", "TaxRate=Global Number",
                                   "Balance=Calculation (Number)"}));
  else
    EXPECT_EQ(utf8(list), (Strings{"balance=Calculation (Number)", "TaxRate=Global Number",
                                   "Due=Timestamp", "Scan=Container"}));
  ucstring type;
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8("Invoices"), u8(" taxrate "), &type, false, !catalog())), "");
  EXPECT_EQ(utf8(type), "Global Number");
  // The record id is no field of the table, but it has a type all the same, and it is known on
  // every road without the older road's flag.
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8("Clients"), u8("rowid"), &type, false, false)), "");
  EXPECT_EQ(utf8(type), "Number");
}

TEST_P(CatalogSqliteTest, TheDemoSolutionsLayouts) {
  ucstringlist list;
  // The layout questions take no file name and expect the same answers on all three roads.
  EXPECT_EQ(utf8(envLayoutNames(env(), &list)), "");
  EXPECT_EQ(utf8(list), (Strings{"Contact Details", "Invoice List"}));
  EXPECT_TRUE(envLayoutExists(env(), u8(" invoice list ")));
  EXPECT_FALSE(envLayoutExists(env(), u8("Invoices")));
  EXPECT_EQ(utf8(envLayoutIDs(env(), &list)), "");
  EXPECT_EQ(utf8(list), (Strings{"Contact Details=1", "Invoice List=2"}));
  std::uint32_t id = 0;
  EXPECT_EQ(utf8(envLayoutID(env(), u8("INVOICE LIST"), &id, false)), "");
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(utf8(envLayoutFieldNames(env(), u8("Invoice List "), &list, false)), "");
  // A field from another table is listed with that table's name in front, while the layout's own
  // fields stand bare.
  EXPECT_EQ(utf8(list), (Strings{"Number", "Issued", "Amount", "Balance", "Clients::Name"}));
  // The error quotes the name without the blanks it was asked with.
  EXPECT_EQ(utf8(envLayoutFieldNames(env(), u8(" Nope "), &list, false)),
            "A Layout named \"Nope\" does not exist.");
}

// --- Names that once broke the texts --------------------------------------------------------

TEST_P(CatalogSqliteTest, NamesWithQuotesPlaceholdersAndOtherLettersAreFound) {
  openOddFile();
  const ucstring file = u8("Odd");
  const ucstring table = u8("Table O'Brien");
  EXPECT_TRUE(sqlTableExists(env(), file, u8("table o'brien")));

  std::uint32_t id = 0;
  EXPECT_EQ(utf8(sqlTableID(env(), file, table, &id, false)), "");
  // The same id as that of Contacts in the demo solution: numbering starts afresh in each file, so
  // an id means something only together with its file.
  EXPECT_EQ(id, 1065089u);
  if (catalog()) {
    ucstring base;
    EXPECT_EQ(utf8(sqlBaseTableName(env(), file, u8("Quote\"d"), &base, false)), "");
    EXPECT_EQ(utf8(base), "Quote\"d");
  }

  ucstringlist list;
  // The last name holds letters outside a-z; the others hold characters with a meaning in SQL, in
  // calculations or in templates, or a blank.
  const Strings fields = {"it's", "say \"hi\"", "a<PM>b", "back\\slash", "p¶q", "First Name", "Größe"};
  EXPECT_EQ(utf8(sqlFieldNames(env(), file, table, &list, false)), "");
  EXPECT_EQ(utf8(list), fields);
  EXPECT_EQ(utf8(sqlFieldIDs(env(), file, table, &list, false)), "");
  EXPECT_EQ(utf8(list), (Strings{"it's=1", "say \"hi\"=2", "a<PM>b=3", "back\\slash=4", "p¶q=5",
                                 "First Name=6", "Größe=7"}));
  // Each name is asked for singly, because here it becomes part of the question, while the lists
  // above only carry it in the answer.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i]);
    EXPECT_EQ(utf8(sqlFieldID(env(), file, table, u8(fields[i]), &id, false, !catalog())), "");
    // Field ids count from 1 in the order of creation, so the entry at index 0 has id 1.
    EXPECT_EQ(id, i + 1);
    EXPECT_EQ(sqlFieldExists(env(), file, table, u8(fields[i]), false), catalog());
  }

  const Strings types = {"it's=Text", "say \"hi\"=Number", "a<PM>b=Date", "back\\slash=Time",
                         "p¶q=Timestamp", "First Name=Text", "Größe=Number"};
  EXPECT_EQ(utf8(sqlFieldTypes(env(), file, table, &list, nullptr, false)), "");
  EXPECT_EQ(utf8(list), types);
  ucstring type;
  EXPECT_EQ(utf8(sqlFieldType(env(), file, table, u8("say \"hi\""), &type, false, !catalog())), "");
  EXPECT_EQ(utf8(type), "Number");
  EXPECT_EQ(utf8(sqlFieldType(env(), file, table, u8("a<PM>b"), &type, false, !catalog())), "");
  EXPECT_EQ(utf8(type), "Date");

  // Here the table name itself holds the double quote and has to survive being quoted.
  EXPECT_EQ(utf8(sqlFieldNames(env(), file, u8("Quote\"d"), &list, false)), "");
  EXPECT_EQ(utf8(list), (Strings{"x"}));
  EXPECT_EQ(utf8(sqlFieldTypes(env(), file, u8("Quote\"d"), &list, nullptr, false)), "");
  EXPECT_EQ(utf8(list), (Strings{"x=Global Text"}));

  EXPECT_TRUE(envLayoutExists(env(), u8("LAY \"OUT\"")));
  EXPECT_EQ(utf8(envLayoutFieldNames(env(), u8("Lay \"out\""), &list, false)), "");
  EXPECT_EQ(utf8(list), (Strings{"it's", "say \"hi\""}));
  EXPECT_EQ(utf8(envLayoutID(env(), u8("lay \"out\""), &id, false)), "");
  // The only layout of its file, hence id 1.
  EXPECT_EQ(id, 1u);
}

TEST_P(CatalogSqliteTest, LettersOutsideAToZMatchAsTheHostFoldsThem) {
  openOddFile();
  const ucstring file = u8("Odd");
  // The list lookup folds as the host does, as a catalog query that lets the host fold both
  // sides does.
  EXPECT_TRUE(sqlTableExists(env(), file, u8("été")));
  EXPECT_TRUE(sqlTableExists(env(), file, u8("ÉTé")));
  // Folding changes the case and keeps the accents, so "ete" is another name.
  EXPECT_FALSE(sqlTableExists(env(), file, u8("ete")));
  // The remaining checks put such names into catalog queries, which the older road does not have.
  if (!catalog()) return;
  ucstringlist list;
  EXPECT_EQ(utf8(sqlFieldNames(env(), file, u8("été"), &list, true)), "");
  EXPECT_EQ(utf8(list), (Strings{"Café", "straße"}));
  std::uint32_t id = 0;
  EXPECT_EQ(utf8(sqlFieldID(env(), file, u8("été"), u8("CAFÉ"), &id, true, false)), "");
  EXPECT_EQ(id, 1u);
  // The host's upper case of "ß" is "SS", so both sides become "STRASSE". Folding letter by letter
  // would miss this, as the two names differ in length.
  EXPECT_TRUE(sqlFieldExists(env(), file, u8("ÉTÉ"), u8("STRASSE"), true));
  ucstring type;
  EXPECT_EQ(utf8(sqlFieldType(env(), file, u8("été"), u8("straße"), &type, true, false)), "");
  EXPECT_EQ(utf8(type), "Container");
  EXPECT_EQ(utf8(sqlTableID(env(), file, u8("ÉTÉ"), &id, true)), "");
  // The second table made in the file, so its id is one above that of the first.
  EXPECT_EQ(id, 1065090u);
}

TEST_P(CatalogSqliteTest, AWideTableIsAnsweredWhole) {
  hostdb::Status status;
  std::shared_ptr<hostdb::File> wide = hostdb::File::create({}, "Wide", &status);
  ASSERT_TRUE(wide) << status.message;
  // The two arrays run in parallel: the type at an index is told back as the text at the same
  // index.
  const char* words[] = {"varchar", "numeric", "date", "time", "timestamp", "longvarbinary"};
  const char* texts[] = {"Text", "Number", "Date", "Time", "Timestamp", "Container"};
  std::string create = "CREATE TABLE \"Wide\" (";
  Strings names, types, ids;
  // The remainder picks the type in turn: field 1 is a Number, field 2 a Date, and field 6 wraps
  // round to Text. The expected lists grow in the same loop, so they cannot drift from the
  // statement.
  for (int i = 1; i <= 300; ++i) {
    const std::string name = "Field " + std::to_string(i);
    // Only the first field goes without a comma: the text runs "Field 1" numeric, "Field 2" date
    // and so on. The closing bracket is added when the statement is run.
    create += (i > 1 ? ", \"" : "\"") + name + "\" " + words[i % 6];
    names.push_back(name);
    types.push_back(name + "=" + texts[i % 6]);
    ids.push_back(name + "=" + std::to_string(i));
  }
  std::vector<hostdb::Row> rows;
  ASSERT_TRUE(wide->executeSQL(create + ")", {}, &rows).ok());
  ASSERT_TRUE(engine_->addFile(wide).ok());
  ASSERT_TRUE(engine_->setFrontFile("Wide").ok());

  ucstringlist list;
  EXPECT_EQ(utf8(sqlFieldNames(env(), u8("Wide"), u8("Wide"), &list, false)), "");
  // Whole lists are compared, so an answer cut short, split in the wrong place or put in another
  // order fails.
  EXPECT_EQ(utf8(list), names);
  EXPECT_EQ(utf8(sqlFieldIDs(env(), u8("Wide"), u8("Wide"), &list, false)), "");
  EXPECT_EQ(utf8(list), ids);
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8("Wide"), u8("Wide"), &list, nullptr, false)), "");
  EXPECT_EQ(utf8(list), types);
}

INSTANTIATE_TEST_SUITE_P(Roads, CatalogSqliteTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           // The framework does not accept blanks in the names of test instances,
                           // so "text result" becomes "text_result". The name is copied first
                           // because the parameter is constant.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
