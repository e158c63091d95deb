// The catalog inside one call scope: a request the call made already is answered as the host
// answered it, the field questions of a table are answered from one read of its fields, and
// what was learnt goes as soon as a statement could have changed the catalog or the scope ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_support.h"
#include "fmx/FMWrapper.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogMemo.h"
#include "sql/SQLExecute.h"
#include "sql/SQLFind.h"

namespace {

using namespace catalogtest;

// The scripted engine is given its answers by the full statement text and sent() compares the same
// way, so these texts must match the catalog's SQL to the letter, blanks included.
const std::u16string kTables = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";
const std::u16string kContactFields =
    u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
    u"upper(\"TableName\")=upper('Contacts')";

class CatalogMemoTest : public CatalogHostTest {
 protected:
  void SetUp() override {
    CatalogHostTest::SetUp();
    scriptCatalog();
  }

  // Kept apart from SetUp because the test of dropping statements resets the engine for each case
  // and has to script the answers again.
  static void scriptCatalog() {
    SQLAnswer tables;
    tables.text = u"Contacts\rInvoices";
    engine().answerStatement(kTables, tables);
    // The type and the class together make the type text: "decimal" with "normal" would be a plain
    // number, while Total, being "calculated", is told as "Calculation (Number)".
    engine().answerStatement(kContactFields, sqlRows({{"Name", "varchar", "normal"},
                                                      {"Due", "date", "normal"},
                                                      {"Total", "decimal", "calculated"}}));
  }

  bool tableExists(const char* name) { return sqlTableExists(env(), u""_uc, u8(name)); }
  bool fieldExists(const char* name) {
    return sqlFieldExists(env(), u""_uc, u"Contacts"_uc, u8(name), false);
  }
  // An error comes back in the same string behind "error: ", so one comparison covers both the
  // outcome and the text.
  std::string fieldType(const char* name) {
    ucstring type;
    const ucstring error =
        sqlFieldType(env(), u""_uc, u"Contacts"_uc, u8(name), &type, false, false);
    return error.empty() ? utf8(type) : "error: " + utf8(error);
  }
  std::vector<std::string> fieldTypes() {
    ucstringlist types;
    // The returned error is dropped here; a failed read would show as a list that differs from the
    // expected one. Unlike fieldExists(), this call leads to no request for the table list.
    sqlFieldTypes(env(), u""_uc, u"Contacts"_uc, &types, nullptr, true);
    return utf8(types);
  }
  // Sends a statement down the road a user's SQL takes, which is where the memo learns that the
  // catalog may have changed.
  std::string run(const char* statement) {
    fmx::DataVectAutoPtr noParameters;
    ucstring text;
    return utf8(sqlExecuteSQL(env(), u""_uc, u8(statement), *noParameters, &text, u',', u'\r',
                              true, false, nullptr, nullptr));
  }
  static std::size_t sent(const std::u16string& statement) {
    std::size_t count = 0;
    for (const std::u16string& sentStatement : engine().statements())
      if (sentStatement == statement) ++count;
    return count;
  }
  // Counts by part of the text, so the read of a whole table's fields and the check of a single
  // field both count.
  static std::size_t fieldRequests() {
    std::size_t count = 0;
    for (const std::u16string& statement : engine().statements())
      if (statement.find(u"FileMaker_Fields") != std::u16string::npos) ++count;
    return count;
  }
};

TEST_F(CatalogMemoTest, WithoutAScopeEveryQuestionAsksTheHost) {
  EXPECT_TRUE(tableExists("Contacts"));
  // The statement for the tables carries no name, so the different case is matched on the plugin's
  // side, and a second request goes out all the same.
  EXPECT_TRUE(tableExists("contacts"));
  EXPECT_EQ(fieldTypes(), fieldTypes());
  EXPECT_EQ(sent(kTables), 2u);
  EXPECT_EQ(sent(kContactFields), 2u);
}

TEST_F(CatalogMemoTest, OneScopeAsksForTheTablesAndTheFieldsOnce) {
  {
    // What is learnt lives as long as this object, which is why the block's closing brace matters
    // to the last check of the test.
    const SQLCatalogCallScope scope;
    // Without this, a field question would go out as a statement of its own, as
    // FieldQuestionsUseTheTablesFieldsOnceTheCallHasReadThem shows.
    sqlCatalogReadsWholeTables();
    EXPECT_TRUE(tableExists("Contacts"));
    EXPECT_FALSE(tableExists("Nope"));
    EXPECT_TRUE(tableExists(" invoices "));
    EXPECT_TRUE(fieldExists("name"));
    EXPECT_FALSE(fieldExists("Nope"));
    EXPECT_TRUE(fieldExists("ROWID")) << "the record id, asked of no one";
    EXPECT_EQ(fieldType("Due"), "Date");
    EXPECT_EQ(fieldType("TOTAL"), "Calculation (Number)");
    EXPECT_EQ(fieldType("Nope"),
              "error: A Field named \"Nope\" does not exist in the Table named \"Contacts\".");
    EXPECT_EQ(fieldTypes(), (std::vector<std::string>{"Name=Text", "Due=Date",
                                                      "Total=Calculation (Number)"}));
  }
  // The whole list is compared and not just the counts, so any further statement from the ten
  // questions above would fail the test.
  EXPECT_EQ(engine().statements(), (std::vector<std::u16string>{kTables, kContactFields}));

  // The scope has ended: the next question is the host's again.
  EXPECT_TRUE(tableExists("Contacts"));
  EXPECT_EQ(sent(kTables), 2u);
}

TEST_F(CatalogMemoTest, AFailedRequestIsAnsweredAsTheHostAnsweredIt) {
  // Replaces the good answer scripted in SetUp before anything has been asked.
  engine().answerStatement(kTables, sqlFailure(8310, "The catalog is busy"));
  const SQLCatalogCallScope scope;
  EXPECT_FALSE(tableExists("Contacts"));
  // Each later check of the call tells the host's failure as the first one did.
  for (const char* name : {"Contacts", "Invoices"}) {
    ucstring catalogError;
    EXPECT_FALSE(sqlTableExists(env(), u""_uc, u8(name), &catalogError));
    EXPECT_EQ(utf8(catalogError),
              "Error Getting Table List: Error Executing SQL; FileMaker Error: The catalog is "
              "busy");
  }
  ucstringlist names;
  EXPECT_EQ(utf8(sqlTableNames(env(), u""_uc, &names)),
            "Error Getting Table List: Error Executing SQL; FileMaker Error: The catalog is busy");
  // Four questions were asked and one request was sent: a failure is kept like any other answer
  // and is not tried again within the scope.
  EXPECT_EQ(sent(kTables), 1u);
}

// A name the host's upper() might fold otherwise than a-z folding is asked of the host in its
// own words.
TEST_F(CatalogMemoTest, NamesBeyondASCIIGoToTheHost) {
  engine().answerStatement(kContactFields, sqlRows({{"Straße", "varchar", "normal"},
                                                    {"Name", "varchar", "normal"}}));
  const SQLCatalogCallScope scope;
  sqlCatalogReadsWholeTables();
  // "STRASSE" is plain a-z, but the table holds "Straße", which the host might fold to it, so the
  // list just read cannot settle the question.
  EXPECT_FALSE(fieldExists("STRASSE"));
  // The name stands in the fields just read and the answer is still no: it comes from the check's
  // own statement, for which no matching row is scripted.
  EXPECT_FALSE(fieldExists("Straße"));
  EXPECT_EQ(fieldRequests(), 3u) << "the read of the fields, then each check's own statement";
  fieldExists("Straße");
  EXPECT_EQ(fieldRequests(), 3u) << "a check asked again is answered as before";
}

TEST_F(CatalogMemoTest, AStatementOtherThanASelectDropsWhatWasLearnt) {
  struct Case {
    const char* statement;
    bool drops;
  };
  // The first word decides, in either case and after any leading blanks. It has to be the whole
  // word: "SELECTED" begins like a SELECT and still drops what was learnt.
  const Case cases[] = {
      {"SELECT \"Name\" FROM \"Contacts\"", false},
      {"  select * from \"Contacts\"", false},
      {"CREATE TABLE \"Notes\" (\"Title\" varchar(100))", true},
      {"                         CREATE TABLE \"Notes\" (\"Title\" varchar(100))", true},
      {"ALTER TABLE \"Contacts\" DROP \"Due\"", true},
      {"UPDATE \"Contacts\" SET \"Name\" = 'Zed'", true},
      {"SELECTED", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // Starts the counts from zero for each case; the scope below is new each time too, so no case
    // profits from what an earlier one learnt.
    engine().reset();
    scriptCatalog();
    const SQLCatalogCallScope scope;
    sqlCatalogReadsWholeTables();
    EXPECT_TRUE(tableExists("Contacts"));
    EXPECT_EQ(fieldType("Due"), "Date");
    // The statement's own result is not looked at. What counts is whether the two questions asked
    // again below reach the host.
    run(c.statement);
    EXPECT_TRUE(tableExists("Contacts"));
    EXPECT_EQ(fieldType("Due"), "Date");
    EXPECT_EQ(sent(kTables), c.drops ? 2u : 1u);
    EXPECT_EQ(sent(kContactFields), c.drops ? 2u : 1u);
  }
}

// A call that does not read whole tables asks each field question in its own words until it has
// read the table's fields for another reason.
TEST_F(CatalogMemoTest, FieldQuestionsUseTheTablesFieldsOnceTheCallHasReadThem) {
  // This check has blanks around the equals signs where kContactFields has none; the two are
  // separate statements to the engine.
  const std::u16string nameCheck =
      u"SELECT * FROM \"FileMaker_Fields\" WHERE upper(\"TableName\") = upper('Contacts') AND "
      u"upper(\"FieldName\") = upper('Name')";
  SQLAnswer found;
  found.text = u"Contacts,Name";
  engine().answerStatement(nameCheck, found);
  const SQLCatalogCallScope scope;
  EXPECT_TRUE(fieldExists("Name"));
  // Answered from the first check's result, so even single checks are remembered within the scope.
  EXPECT_TRUE(fieldExists("Name"));
  EXPECT_EQ(sent(nameCheck), 1u);
  EXPECT_EQ(sent(kContactFields), 0u);
  fieldTypes();
  EXPECT_TRUE(fieldExists("Due")) << "known from the fields read";
  EXPECT_EQ(fieldType("Total"), "Calculation (Number)");
  // The leading request for the tables comes from the first fieldExists(), which checks the table
  // before the field.
  EXPECT_EQ(engine().statements(), (std::vector<std::u16string>{kTables, nameCheck, kContactFields}));
}

// A find written from the fields the call has read is the find written from the field type
// list: the same statement, or the same refusal, for names the list's lookup reads its own way.
TEST_F(CatalogMemoTest, AFindIsWrittenFromTheFieldsReadAsFromTheTypeList) {
  engine().answerStatement(kContactFields, sqlRows({{"Name", "varchar", "normal"},
                                                    {"a=b", "date", "normal"},
                                                    {" Pad ", "decimal", "normal"},
                                                    {"rowid", "varchar", "normal"},
                                                    {"Straße", "timestamp", "normal"},
                                                    {"When", "time", "calculated"}}));
  struct Case {
    const char* field;
    const char* value;
    // The fields the find should return; when empty, a null list is passed and the statement
    // selects everything.
    std::vector<std::string> returned;
  };
  const Case cases[] = {
      {"name", "ann", {}},
      {"A", "2024-01-02", {}},  // the line "a=b=Date" is named "a"
      {"a=b", "x", {}},
      {"::contains::A", "x", {}},  // its type reads "b=Date"
      {"pad", "1", {}},
      {"ROWID", "5", {"Name", "rowid"}},
      {"::begins-with::rowid", "1", {}},  // the field named rowid, a text
      {"STRASSE", "x", {}},
      {"Straße", "2024-01-02 03:04:05", {"straße"}},
      {"when", "10:00", {"WHEN", "a"}},
      {"Nope", "x", {}},
      {"Name", "x", {"Nope"}},
  };
  const auto select = [this](const Case& c) {
    RyxVariableArray find;
    find.addStringVariable(u8(c.field), u8(c.value), true);
    const ucstringlist returned = u8list(c.returned);
    ucstring sql;
    const ucstring error =
        sqlBuildSelectStatment(env(), u""_uc, u"Contacts"_uc, find, &sql,
                               c.returned.empty() ? nullptr : &returned, nullptr, nullptr, true,
                               false, false, false, nullptr);
    return error.empty() ? utf8(sql) : "error: " + utf8(error);
  };
  // These run before any scope is opened, so they are written from the type list and serve as the
  // yardstick for the second round.
  std::vector<std::string> fromList;
  for (const Case& c : cases) fromList.push_back(select(c));
  // Two results are pinned as text, so that both roads going wrong in the same way would not pass
  // unseen. The line "a=b=Date" is cut at its first equals sign: "A" finds it, and "a=b" finds
  // nothing.
  EXPECT_EQ(fromList[1], "SELECT * FROM \"Contacts\" WHERE \"A\" = cast('2024-01-02' AS date)");
  EXPECT_EQ(fromList[2], "error: A Field named \"a=b\" does not exist in \"Contacts\".");

  const std::size_t asked = fieldRequests();
  const SQLCatalogCallScope scope;
  sqlCatalogReadsWholeTables();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(select(cases[i]), fromList[i]) << cases[i].field;
  // Twelve finds add a single request, even those that name "Straße" or "STRASSE".
  EXPECT_EQ(fieldRequests(), asked + 1) << "one read of the fields serves every find";
}

TEST_F(CatalogMemoTest, ANestedCallOwnsItsScopeAndDropsTheEnclosingOne) {
  // The requests add up as follows: one for the outer scope, one for the nested scope, whose
  // second question is answered from memory, and one more once the outer scope is back with its
  // knowledge dropped.
  const SQLCatalogCallScope outer;
  EXPECT_TRUE(tableExists("Contacts"));
  {
    const SQLCatalogCallScope nested;
    EXPECT_TRUE(tableExists("Contacts"));
    EXPECT_TRUE(tableExists("Invoices"));
  }
  EXPECT_EQ(sent(kTables), 2u) << "the nested call asked for itself";
  EXPECT_TRUE(tableExists("Contacts"));
  EXPECT_EQ(sent(kTables), 3u) << "what the nested call did may have changed the catalog";
}

}  // namespace
