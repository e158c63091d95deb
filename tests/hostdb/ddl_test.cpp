// Schema changes through SQL: each form, then what the catalog tables and the evaluator say.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// Runs schema changes on a demo solution, through SQL or through the file's own model calls, and
// checks each outcome from several sides: queries on the catalog tables, functions of the
// evaluator, and error codes. The demo starts with the occurrences Contacts, Invoices and Clients,
// where Clients is a second occurrence of the base table Contacts, so a change made through one
// must show in the other. Within a test the statements build on each other, and expected ids,
// counts and rows depend on their order. In expected text a comma parts columns and a carriage
// return parts rows. A second fixture works on files in a temporary folder, to check reopening,
// two connections to one file, and refused paths.
class DdlTest : public DemoFile {
 protected:
  // Gives one row for each field, as name, catalog type and field id. The occurrence name goes
  // into the SQL literal as it stands, so it must hold no apostrophe.
  std::string fields(const std::string& occurrence) {
    return text(R"(SELECT "FieldName", "FieldType", "FieldID" FROM "FileMaker_Fields" WHERE "TableName" = ')" + occurrence + "'");
  }
};

TEST_F(DdlTest, CreateTableAddsABaseTableAndItsOccurrence) {
  ASSERT_TRUE(run(R"(CREATE TABLE "Tasks" ("Title" varchar, "Hours" numeric, "Due" date, "At" time, "Stamp" timestamp, )"
                  R"("File" longvarbinary, "Owner" varchar global))")
                  .ok());
  // The new table takes the id 1065092 and starts with a ModCount of 0; its occurrence carries the
  // name of the base table.
  EXPECT_EQ(text(R"(SELECT "TableName", "TableID", "BaseTableName", "ModCount" FROM "FileMaker_Tables" WHERE "TableName" = 'Tasks')"),
            "Tasks,1065092,Tasks,0");
  // The catalog answers with its own type words, not those of the statement: numeric comes back as
  // decimal, longvarbinary as binary, and a trailing global moves in front of the type. Field ids
  // count from 1 in the order of definition.
  EXPECT_EQ(fields("Tasks"),
            "Title,varchar,1\rHours,decimal,2\rDue,date,3\rAt,time,4\rStamp,timestamp,5\rFile,binary,6\rOwner,global varchar,7");
  EXPECT_EQ(eval("TableNames(Get(FileName))"), "Contacts\rInvoices\rClients\rTasks");
  EXPECT_EQ(eval("FieldNames(Get(FileName);\"Tasks\")"), "Title\rHours\rDue\rAt\rStamp\rFile\rOwner");
  // The evaluator has its own words for the same field: a varchar is Text here and a longvarbinary
  // is Container, and global takes the place of Standard.
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Tasks::Owner\")"), "Global Text Unindexed 1");
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Tasks::File\")"), "Standard Container Unindexed 1");

  ASSERT_TRUE(run(R"(INSERT INTO "Tasks" ("Title", "Due", "Owner") VALUES ('Plan', DATE '2024-06-01', 'Kim'))").ok());
  // This record names no Owner, yet the query below shows Kim for it too: a global field has one
  // value for the whole table. Due is an ordinary field and stays empty.
  ASSERT_TRUE(run(R"(INSERT INTO "Tasks" ("Title") VALUES ('Build'))").ok());
  EXPECT_EQ(text(R"(SELECT "Title", "Due", "Owner" FROM "Tasks")"), "Plan,2024-06-01,Kim\rBuild,,Kim");
}

// Type words are read in either case, with or without a space before the length, and character
// varying counts as one type. Lengths and precision do not show in the catalog type: decimal(10,2)
// and int both read back as decimal.
TEST_F(DdlTest, TypeWordsOfTheSchemaChanges) {
  ASSERT_TRUE(run(R"(CREATE TABLE "Mixed" ("a" VARCHAR (20), "b" NUMERIC global, "c" character varying, "d" decimal(10,2), )"
                  R"("e" int, "f" blob, "g" TIMESTAMP GLOBAL))")
                  .ok());
  EXPECT_EQ(fields("Mixed"), "a,varchar,1\rb,global decimal,2\rc,varchar,3\rd,decimal,4\re,decimal,5\rf,binary,6\rg,global timestamp,7");
}

TEST_F(DdlTest, AlterTableAddsAndDropsFieldsThroughAnyOccurrence) {
  // Clients stands on the base table Contacts, so the field added through it must appear under
  // both occurrences, with the same id. It is the tenth field, which is why both the id and the
  // count below are 10.
  ASSERT_TRUE(run(R"(ALTER TABLE "Clients" ADD "Nick" varchar)").ok());
  EXPECT_EQ(text(R"(SELECT "FieldID" FROM "FileMaker_Fields" WHERE "TableName" = 'Contacts' AND "FieldName" = 'Nick')"), "10");
  EXPECT_EQ(text(R"(SELECT "TableName" FROM "FileMaker_Fields" WHERE "FieldName" = 'Nick')"), "Contacts\rClients");
  EXPECT_EQ(text(R"(SELECT "ModCount" FROM "FileMaker_Tables" WHERE "TableName" = 'Clients')"), "2");
  EXPECT_EQ(eval("Let(FN=FieldNames(Get(FileName);\"Contacts\");ValueCount(FN))"), "10");
  // Records that were there before the field was added read it as empty.
  EXPECT_EQ(text(R"(SELECT "Nick" FROM "Contacts" WHERE rowid = 1)"), "");

  ASSERT_TRUE(run(R"(ALTER TABLE "Invoices" ADD COLUMN "Note" varchar global)").ok());
  // The UPDATE picks one record, but Note is global, so the new value is read back from all three.
  ASSERT_TRUE(run(R"(UPDATE "Invoices" SET "Note" = 'checked' WHERE rowid = 2)").ok());
  EXPECT_EQ(text(R"(SELECT "Note" FROM "Invoices")"), "checked\rchecked\rchecked");
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Invoices::Note\")"), "Global Text Unindexed 1");

  // Added through Clients, dropped through Contacts: the count of 0 covers both occurrences, as
  // the catalog lists the field once for each.
  ASSERT_TRUE(run(R"(ALTER TABLE "Contacts" DROP "Nick")").ok());
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "FileMaker_Fields" WHERE "FieldName" = 'Nick')"), "0");
  EXPECT_EQ(errorCode(R"(SELECT "Nick" FROM "Contacts")"), errors::kFieldMissing);
  ASSERT_TRUE(run(R"(ALTER TABLE "Invoices" DROP COLUMN "Note")").ok());
  // An INSERT after fields were added and dropped shows that the table can still be written. It
  // names only Number, and TaxRate must still give 0.2 for the new record.
  ASSERT_TRUE(run(R"(INSERT INTO "Invoices" ("Number") VALUES ('INV-1004'))").ok());
  EXPECT_EQ(text(R"(SELECT "TaxRate" FROM "Invoices" WHERE "Number" = 'INV-1004')"), "0.2");

  // A field taken from the layout leaves the layout too.
  ASSERT_TRUE(run(R"(ALTER TABLE "Contacts" DROP "Photo")").ok());
  EXPECT_EQ(eval("FieldNames(Get(FileName);\"Contact Details\")"), "Name\rCity\rBorn\rCredit\rLabel");
}

TEST_F(DdlTest, IndexesChangeTheFieldsIndexing) {
  // The index is asked for through Contacts and read back through Clients: indexing belongs to the
  // field of the base table, not to the occurrence. The query after it must find the same record
  // with the index in place.
  ASSERT_TRUE(run(R"(CREATE INDEX ON "Contacts"."Credit")").ok());
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Clients::Credit\")"), "Standard Number Indexed 1");
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = 75)"), "dana dale");
  // Asking for an index that is already there succeeds.
  ASSERT_TRUE(run(R"(CREATE INDEX ON "Contacts"."Credit")").ok());
  // The field can be dropped while it is indexed. A later DROP INDEX then reports the missing
  // field, not a missing index.
  ASSERT_TRUE(run(R"(ALTER TABLE "Contacts" DROP "Credit")").ok());
  EXPECT_EQ(errorCode(R"(DROP INDEX ON "Contacts"."Credit")"), errors::kFieldMissing);

  // The field may be given in parentheses after the table as well as with a dot, for both CREATE
  // INDEX and DROP INDEX.
  ASSERT_TRUE(run(R"(CREATE INDEX ON "Invoices" ("Number"))").ok());
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Invoices::Number\")"), "Standard Text Indexed 1");
  ASSERT_TRUE(run(R"(DROP INDEX ON "Invoices" ("Number"))").ok());
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Invoices::Number\")"), "Standard Text Unindexed 1");
  // TaxRate exists, so the refusal is an SQL error and not a missing field.
  EXPECT_EQ(errorCode(R"(CREATE INDEX ON "Invoices"."TaxRate")"), errors::kSqlError);
}

TEST_F(DdlTest, DropTableRemovesTheBaseTableAndEveryOccurrence) {
  // Naming the occurrence Clients drops the base table under it, so Contacts goes as well,
  // although the statement does not mention it.
  ASSERT_TRUE(run(R"(DROP TABLE "Clients")").ok());
  EXPECT_EQ(text(R"(SELECT "TableName" FROM "FileMaker_Tables")"), "Invoices");
  EXPECT_EQ(text(R"(SELECT DISTINCT "TableName" FROM "FileMaker_Fields")"), "Invoices");
  EXPECT_EQ(errorCode(R"(SELECT * FROM "Contacts")"), errors::kTableMissing);
  EXPECT_EQ(eval("TableNames(Get(FileName))"), "Invoices");
  // Invoice List also showed Clients::Name before; a related field leaves a layout when its table
  // is dropped.
  EXPECT_EQ(eval("FieldNames(Get(FileName);\"Invoice List\")"), "Number\rIssued\rAmount\rBalance");
  // The layout stays, without its table.
  EXPECT_EQ(eval("Get(LayoutName) & \"/\" & Get(LayoutTableName)"), "Contact Details/");
  // The name Contacts is free again, but the ids of the dropped occurrences are not given out
  // anew: the table gets 1065092, the same id a new table gets when nothing was dropped.
  ASSERT_TRUE(run(R"(CREATE TABLE "Contacts" ("Name" varchar))").ok());
  EXPECT_EQ(text(R"(SELECT "TableName" + '=' + cast("TableID" AS varchar) FROM "FileMaker_Tables")"), "Invoices=1065090\rContacts=1065092");
}

TEST_F(DdlTest, RefusedChangesLeaveTheModelAsItWas) {
  struct Case {
    const char* sql;
    int code;
  };
  // Names clash without regard to case, with occurrences as well as base tables, and within one
  // field list: "clients" meets Clients, and "A" meets "a". Words left over after a complete
  // statement make it a syntax error. A catalog table cannot be dropped and counts as a missing
  // table, while its name for a new table is not valid.
  const Case cases[] = {
      {R"(CREATE TABLE "Contacts" ("a" varchar))", errors::kNameExists},
      {R"(CREATE TABLE "clients" ("a" varchar))", errors::kNameExists},
      {R"(CREATE TABLE "T" ("a" varchar, "A" numeric))", errors::kNameExists},
      {R"(CREATE TABLE "T" ())", errors::kSqlSyntax},
      {R"(CREATE TABLE "T" ("a" banana))", errors::kSqlSyntax},
      {R"(CREATE TABLE "T" ("a" varchar) junk)", errors::kSqlSyntax},
      {R"(CREATE TABLE "" ("a" varchar))", errors::kNameNotValid},
      {R"(CREATE TABLE "FileMaker_Fields" ("a" varchar))", errors::kNameNotValid},
      {R"(CREATE TABLE "ryxhost_fields" ("a" varchar))", errors::kNameNotValid},
      {R"(CREATE TABLE "T" ("rowid" varchar))", errors::kNameNotValid},
      {R"(CREATE TABLE "T" ("oid" varchar, "ROWID" numeric))", errors::kNameNotValid},
      {R"(CREATE VIEW "V" AS SELECT 1)", errors::kSqlSyntax},
      {R"(DROP TABLE "Nope")", errors::kTableMissing},
      {R"(DROP TABLE "FileMaker_Tables")", errors::kTableMissing},
      {R"(ALTER TABLE "Nope" ADD "a" varchar)", errors::kTableMissing},
      {R"(ALTER TABLE "Contacts" ADD "name" varchar)", errors::kNameExists},
      {R"(ALTER TABLE "Contacts" ADD "a" varchar(20) extra)", errors::kSqlSyntax},
      {R"(ALTER TABLE "Contacts" DROP "Nope")", errors::kFieldMissing},
      {R"(ALTER TABLE "Contacts" RENAME "People")", errors::kSqlSyntax},
      {R"(ALTER TABLE "Contacts" RENAME TO "Invoices")", errors::kSqlSyntax},
      {R"(ALTER TABLE "Contacts" RENAME TO "People")", errors::kSqlSyntax},
      {R"(ALTER TABLE "Contacts" RENAME COLUMN "Name" TO "Full Name")", errors::kSqlSyntax},
      {R"(ALTER TABLE "Contacts" RENAME "Name" TO "Full Name")", errors::kSqlSyntax},
      {R"(ALTER TABLE "Contacts" ALTER "Nope" SET DEFAULT 'x')", errors::kFieldMissing},
      {R"(ALTER TABLE "Contacts" ALTER "City" SET DEFAULT "Name")", errors::kSqlSyntax},
      {R"(CREATE TABLE "T" ("a" varchar[0]))", errors::kSqlSyntax},
      {R"(CREATE TABLE "T" ("a" varchar NOT))", errors::kSqlSyntax},
      {R"(TRUNCATE TABLE "Nope")", errors::kTableMissing},
      {R"(CREATE INDEX ON "Nope"."a")", errors::kTableMissing},
      {R"(CREATE INDEX "ix" ON "Contacts" ("City"))", errors::kSqlSyntax},
  };
  // The model and the catalog are read before the first case, to be compared with what is there
  // after the last one.
  Model before = file->model();
  std::string catalog = text(R"(SELECT * FROM "FileMaker_Fields")");
  // The cases share one file, so a change that slipped through would also disturb later ones: had
  // one CREATE TABLE "T" succeeded, the next would report that the name exists instead of its own
  // error.
  for (const auto& c : cases) {
    Status s = run(c.sql);
    EXPECT_EQ(s.code, c.code) << c.sql << ": " << s.message;
  }
  Model after = file->model();
  EXPECT_EQ(after.baseTables.size(), before.baseTables.size());
  EXPECT_EQ(after.occurrences.size(), before.occurrences.size());
  EXPECT_EQ(text(R"(SELECT * FROM "FileMaker_Fields")"), catalog);
  // The calculated Label is built from Name and City, so this value shows that the data and the
  // formula still work after the refusals.
  EXPECT_EQ(text(R"(SELECT "Label" FROM "Contacts" WHERE rowid = 1)"), "Ann Archer (Boston)");
}

// The host's ALTER TABLE adds and drops fields and sets or drops a default, nothing more: a
// rename, as SQLite writes it, is refused as a syntax error that names the form, and the table
// and its fields keep their names, in the catalog and in SQLite.
TEST_F(DdlTest, RenamesAreNoFormOfTheHostsAlterTable) {
  // The position in each message is that of the word RENAME, in the spelling of the statement. In
  // the first case ALTER TABLE and a space take 12 columns, the quoted "Contacts" takes 10 and a
  // space one more, so RENAME starts at column 24; "Clients" is one letter shorter and gives 23. A
  // line break starts the columns again at 1. RENAME with a field name but without COLUMN is
  // reported as the RENAME COLUMN form.
  const std::pair<const char*, const char*> cases[] = {
      {R"(ALTER TABLE "Contacts" RENAME TO "People")",
       R"(ALTER TABLE ... RENAME TO is not supported near "RENAME" (line 1, column 24).)"},
      {"alter table Contacts\nrename to Contacts2",
       R"(ALTER TABLE ... RENAME TO is not supported near "rename" (line 2, column 1).)"},
      {R"(ALTER TABLE "Contacts" RENAME COLUMN "Name" TO "Full Name")",
       R"(ALTER TABLE ... RENAME COLUMN is not supported near "RENAME" (line 1, column 24).)"},
      {R"(ALTER TABLE "Clients" RENAME "City" TO "Town")",
       R"(ALTER TABLE ... RENAME COLUMN is not supported near "RENAME" (line 1, column 23).)"},
  };
  for (const auto& [sql, message] : cases) {
    const Status s = run(sql);
    EXPECT_EQ(s.code, errors::kSqlSyntax) << sql;
    EXPECT_EQ(s.message, message) << sql;
  }
  EXPECT_EQ(text(R"(SELECT "TableName" FROM "FileMaker_Tables")"), "Contacts\rInvoices\rClients");
  EXPECT_EQ(text(R"(SELECT "Name", "City" FROM "Contacts" WHERE rowid = 1)"), "Ann Archer,Boston");
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "FileMaker_Fields" WHERE "FieldName" IN ('Full Name', 'Town'))"), "0");
}

// Schema changes name a table and a field written otherwise than they were made, in letters
// beyond a-z, as the names they were made with; a second table or field whose name differs
// from one there only so is refused as the same name.
TEST_F(DdlTest, NamesThatDifferBeyondAToZAreOneName) {
  for (const NamePair& names : kNamePairs) {
    SCOPED_TRACE(names.table);
    struct Step {
      const char* sql;
      int code;
      const char* fields;  // of {T} in the catalog afterwards; empty: no such table
    };
    // The steps run in order on one table, and each states the fields it must leave. The field k
    // keeps the table from running out of fields when {F} is dropped. A name with 2 at its end is
    // another name, so adding {F}2 works while adding {f} is refused.
    const Step steps[] = {
        {R"(CREATE TABLE "{T}" ("{F}" varchar, "k" varchar))", errors::kNone, "{F},k"},
        {R"(CREATE TABLE "{t}" ("a" varchar))", errors::kNameExists, "{F},k"},
        {R"(CREATE TABLE "Other" ("{F}" varchar, "{f}" numeric))", errors::kNameExists, "{F},k"},
        {R"(ALTER TABLE "{t}" ADD "{f}" numeric)", errors::kNameExists, "{F},k"},
        {R"(ALTER TABLE "{t}" ALTER "{f}" SET DEFAULT 'x')", errors::kNone, "{F},k"},
        {R"(CREATE INDEX ON "{t}"."{f}")", errors::kNone, "{F},k"},
        {R"(ALTER TABLE "{T}" ADD "{F}2" varchar)", errors::kNone, "{F},k,{F}2"},
        {R"(ALTER TABLE "{t}" DROP "{f}2")", errors::kNone, "{F},k"},
        {R"(ALTER TABLE "{t}" DROP COLUMN "{f}")", errors::kNone, "k"},
        {R"(DROP TABLE "{t}")", errors::kNone, ""},
    };
    for (const Step& step : steps) {
      const std::string sql = withNames(step.sql, names);
      Status s = run(sql);
      EXPECT_EQ(s.code, step.code) << sql << ": " << s.message;
      // The catalog is asked with the name as the table was made, even when the step used the
      // other spelling.
      const std::string catalog = text(withNames(R"(SELECT "FieldName" FROM "FileMaker_Fields" WHERE "TableName" = '{T}')", names));
      std::string expected = withNames(step.fields, names);
      // Steps list their fields with commas for ease of reading, while the query gives one row for
      // each field, parted by carriage returns. The names must hold no comma themselves.
      std::replace(expected.begin(), expected.end(), ',', '\r');
      EXPECT_EQ(catalog, expected) << sql;
    }
    // After its last step a pair must leave the three demo occurrences alone, so that the next
    // pair starts from the same state. It also shows that the refused table Other was not made.
    EXPECT_EQ(text(R"(SELECT "TableName" FROM "FileMaker_Tables")"), "Contacts\rInvoices\rClients");
  }
}

// A calculation field's formula and a model change name fields and tables written otherwise
// than they were made; the calculation reads the field it names.
TEST_F(DdlTest, FormulasAndModelChangesFindNamesBeyondAToZ) {
  for (const NamePair& names : kNamePairs) {
    SCOPED_TRACE(names.table);
    ASSERT_TRUE(run(withNames(R"(CREATE TABLE "{T}" ("{F}" varchar))", names)).ok());
    // The formula names the field in the other spelling, and the field is added through the other
    // spelling of the table. For the value 'hey' it gives HEY followed by the exclamation mark.
    ASSERT_TRUE(file->addField(names.tableAsked, {"Shout", FieldType::text, false, FieldClass::calculated,
                                                  withNames(R"(upper("{f}") + '!')", names)})
                    .ok());
    ASSERT_TRUE(run(withNames(R"(INSERT INTO "{T}" ("{F}") VALUES ('hey'))", names)).ok());
    EXPECT_EQ(text(withNames(R"(SELECT "Shout" FROM "{t}")", names)), "HEY!");
    // The new occurrence's name is checked against existing ones with the same rule, here with the
    // two spellings of one table.
    EXPECT_EQ(file->addOccurrence(names.tableAsked, "Contacts").code, errors::kNameExists);
    // The base table is found by its other spelling, and the new occurrence is then found by one
    // that differs in the ending as well, "TOO" for "too".
    ASSERT_TRUE(file->addOccurrence(withNames("{T} too", names), names.tableAsked).ok());
    EXPECT_EQ(text(withNames(R"(SELECT "{f}" FROM "{t} TOO")", names)), "hey");
    EXPECT_EQ(file->addField(names.tableAsked, {names.fieldAsked, FieldType::text, false, FieldClass::normal, {}, 1}).code, errors::kNameExists);
  }
}

// SQLite holds at most 2,000 columns a table: a table past that is refused before any of its
// fields is looked at, and one at the limit is made, its names told apart without regard to
// case however many there are.
TEST_F(DdlTest, AWideTableIsMadeUpToSQLitesColumnLimit) {
  // Builds a statement with the given number of fields: f1 up to f(fields - 1), then the one named
  // last. So 2000 fields are f1 to f1999 and the last.
  auto table = [](const std::string& name, size_t fields, const std::string& last) {
    std::string sql = "CREATE TABLE \"" + name + "\" (";
    for (size_t i = 1; i < fields; ++i) sql += "\"f" + std::to_string(i) + "\" varchar, ";
    return sql + "\"" + last + "\" numeric)";
  };
  Status s = run(table("TooWide", 2001, "last"));
  EXPECT_EQ(s.code, errors::kSqlError);
  EXPECT_EQ(s.message, "A table of the stand-in host holds at most 2000 fields.");
  // At 2000 fields the table passes the limit, so its names are compared, and F1999 meets f1999,
  // the field just before it. The same clash in a table of 2001 fields would not be reached.
  EXPECT_EQ(run(table("Twice", 2000, "F1999")).code, errors::kNameExists);
  ASSERT_TRUE(run(table("Wide", 2000, "last")).ok());
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM FileMaker_Fields WHERE TableName = 'Wide')"), "2000");
  // Neither refused table may leave an occurrence behind.
  EXPECT_EQ(file->model().occurrence("TooWide"), nullptr);
  EXPECT_EQ(file->model().occurrence("Twice"), nullptr);
}

TEST_F(DdlTest, TheHostsFormsOfDefinition) {
  // The clock is fixed before any record is made, as the defaults CURRENT_DATE and
  // CURRENT_TIMESTAMP are filled in when a record is inserted and the test compares their exact
  // values.
  file->setClock([] { return Timestamp{{2024, 3, 5}, {9, 7, 3, 0}}; });
  ASSERT_TRUE(run(R"(CREATE TABLE "Items" ("ID" INT PRIMARY KEY, "Code" VARCHAR(10) UNIQUE NOT NULL, "Tags" VARCHAR[4], )"
                  R"("Made" DATE DEFAULT CURRENT_DATE, "Maker" VARCHAR DEFAULT USER, "Size" NUMERIC DEFAULT -1.5, "Note" CHARACTER VARYING))")
                  .ok());
  // The number in brackets sets the repetitions, so VARCHAR[4] gives 4, while the length in
  // VARCHAR(10) leaves them at 1.
  EXPECT_EQ(text(R"(SELECT "FieldName", "FieldType", "FieldReps" FROM "FileMaker_Fields" WHERE "TableName" = 'Items')"),
            "ID,decimal,1\rCode,varchar,1\rTags,varchar,4\rMade,date,1\rMaker,varchar,1\rSize,decimal,1\rNote,varchar,1");
  ASSERT_TRUE(run(R"(INSERT INTO "Items" ("ID", "Code") VALUES (1, 'a'))").ok());
  EXPECT_EQ(text(R"(SELECT "Made", "Maker", "Size" FROM "Items")"), "2024-03-05,Admin,-1.5");
  // UNIQUE and PRIMARY KEY refuse a second equal value; NOT NULL refuses none.
  EXPECT_EQ(run(R"(INSERT INTO "Items" ("ID", "Code") VALUES (1, 'b'))").code, errors::kSqlError);
  EXPECT_EQ(run(R"(INSERT INTO "Items" ("ID", "Code") VALUES (2, 'a'))").code, errors::kSqlError);
  EXPECT_EQ(run(R"(INSERT INTO "Items" ("ID") VALUES (3))").code, errors::kSqlError);
  // A default given by the INSERT is not replaced; SET and DROP DEFAULT change later records only.
  ASSERT_TRUE(run(R"(INSERT INTO "Items" ("ID", "Code", "Size") VALUES (2, 'b', 7))").ok());
  ASSERT_TRUE(run(R"(ALTER TABLE "Items" ALTER "Note" SET DEFAULT 'new')").ok());
  ASSERT_TRUE(run(R"(ALTER TABLE "Items" ALTER COLUMN "Size" DROP DEFAULT)").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "Items" ("ID", "Code") VALUES (3, 'c'))").ok());
  // Record 1 keeps the -1.5 it got while Size had a default, and its empty Note. Record 2 has the
  // 7 it was given. Record 3 came after both changes, so its Size is empty and its Note is new.
  EXPECT_EQ(text(R"(SELECT "ID", "Size", "Note" FROM "Items" ORDER BY "ID")"), "1,-1.5,\r2,7,\r3,,new");
  ASSERT_TRUE(run(R"(ALTER TABLE "Items" ADD "Stamp" TIMESTAMP DEFAULT CURRENT_TIMESTAMP)").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "Items" ("ID", "Code") VALUES (4, 'd'))").ok());
  EXPECT_EQ(text(R"(SELECT "Stamp" FROM "Items" WHERE "ID" = 4)"), "2024-03-05 09:07:03");
  // TRUNCATE TABLE empties the table, and ids keep rising.
  ASSERT_TRUE(run(R"(TRUNCATE TABLE "Items")").ok());
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Items")"), "0");
  // Four records went in before the table was emptied, and the three refused INSERTs used up no
  // id, so this record gets 5.
  ASSERT_TRUE(run(R"(INSERT INTO "Items" ("ID", "Code") VALUES (5, 'e'))").ok());
  EXPECT_EQ(text(R"(SELECT ROWID, "Made" FROM "Items")"), "5,2024-03-05");
  // A unique field can be removed.
  EXPECT_TRUE(run(R"(ALTER TABLE "Items" DROP "Code")").ok());
}

// The host keeps ROWID for itself, not SQLite's other names of the row id: fields named OID
// and _ROWID_ hold their own values, and ROWID, ROWMODID and the record ids the file gives stay
// the record's.
TEST_F(DdlTest, FieldsMayBeNamedOidAndRowidAlias) {
  ASSERT_TRUE(run(R"(CREATE TABLE "Aliases" ("oid" varchar, "Label" varchar))").ok());
  ASSERT_TRUE(run(R"(ALTER TABLE "Aliases" ADD "_ROWID_" numeric)").ok());
  EXPECT_EQ(fields("Aliases"), "oid,varchar,1\rLabel,varchar,2\r_ROWID_,decimal,3");
  // The values for _ROWID_ are chosen to differ from the record ids, 70 in record 1 and 1 in
  // record 2, so that a mix-up of the two would show in the results.
  ASSERT_TRUE(run(R"(INSERT INTO "Aliases" ("oid", "Label", "_ROWID_") VALUES ('first', 'a', 70))").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "Aliases" ("oid", "Label", "_ROWID_") VALUES ('second', 'b', 1))").ok());
  // With record 2 gone, the next record gets the id 3 while its _ROWID_ holds 2, the id of the
  // deleted one.
  ASSERT_TRUE(run(R"(DELETE FROM "Aliases" WHERE ROWID = 2)").ok());
  ASSERT_TRUE(run(R"(INSERT INTO "Aliases" ("oid", "_ROWID_") VALUES ('third', 2))").ok());
  ASSERT_TRUE(run(R"(UPDATE "Aliases" SET "oid" = 'changed', "_ROWID_" = 71 WHERE ROWID = 1)").ok());
  // ROWMODID is 1 for the record updated once and 0 for the one not touched since it was made,
  // whatever the fields oid and _ROWID_ hold.
  EXPECT_EQ(text(R"(SELECT ROWID, "oid", "_ROWID_", ROWMODID FROM "Aliases" ORDER BY ROWID)"), "1,changed,71,1\r3,third,2,0");
  EXPECT_EQ(text(R"(SELECT "Label" FROM "Aliases" WHERE ROWID = 1)"), "a");
  EXPECT_EQ(text(R"(SELECT ROWID FROM "Aliases" WHERE "_ROWID_" = 2 AND "oid" = 'third')"), "3");
  // OID is refused only because the table has an oid field already, whereas RowId is refused as a
  // name in any case.
  EXPECT_EQ(run(R"(ALTER TABLE "Aliases" ADD "OID" varchar)").code, errors::kNameExists);
  EXPECT_EQ(run(R"(ALTER TABLE "Aliases" ADD "RowId" varchar)").code, errors::kNameNotValid);
  EXPECT_EQ(run(R"(UPDATE "Aliases" SET ROWID = 9)").code, errors::kFieldNotModifiable);
}

TEST_F(DdlTest, AFieldThatACalculationUsesCanBeRemoved) {
  // The formula of Label reads City. Dropping City is allowed; from then on Label gives a question
  // mark instead of failing the query, for old records and new ones alike, and remains in the
  // catalog as calculated.
  ASSERT_TRUE(run(R"(ALTER TABLE "Contacts" DROP "City")").ok());
  EXPECT_EQ(text(R"(SELECT "Name", "Label" FROM "Contacts" WHERE rowid = 1)"), "Ann Archer,?");
  EXPECT_EQ(text(R"(SELECT "FieldName", "FieldClass" FROM "FileMaker_Fields" WHERE "TableName" = 'Contacts' AND "FieldName" = 'Label')"),
            "Label,Calculated");
  EXPECT_EQ(run(R"(SELECT "City" FROM "Contacts")").code, errors::kFieldMissing);
  ASSERT_TRUE(run(R"(INSERT INTO "Contacts" ("Name") VALUES ('Eve'))").ok());
  EXPECT_EQ(text(R"(SELECT "Label" FROM "Contacts" WHERE "Name" = 'Eve')"), "?");
}

TEST_F(DdlTest, ModelChangesWithoutSql) {
  ASSERT_TRUE(file->addOccurrence("Payers", "Contacts").ok());
  EXPECT_EQ(text(R"(SELECT "Name" FROM "Payers" WHERE rowid = 2)"), "Bob Baker");
  // Occurrence names are compared without regard to case here too, and an empty name or an unknown
  // base table is refused with its own code.
  EXPECT_EQ(file->addOccurrence("payers", "Contacts").code, errors::kNameExists);
  EXPECT_EQ(file->addOccurrence("X", "Nope").code, errors::kTableMissing);
  EXPECT_EQ(file->addOccurrence("", "Contacts").code, errors::kNameNotValid);

  ASSERT_TRUE(file->addField("Invoices", {"Total", FieldType::number, false, FieldClass::calculated, R"("Amount" * 2)"}).ok());
  EXPECT_EQ(text(R"(SELECT "Total" FROM "Invoices" WHERE rowid = 3)"), "199.8");
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Invoices::Total\")"), "UnstoredCalc Number Unindexed 1");
  // A formula that names an unknown field is refused when the field is added, unlike one whose
  // field is dropped later.
  EXPECT_EQ(file->addField("Invoices", {"Bad", FieldType::number, false, FieldClass::calculated, R"("Nope" * 2)"}).code,
            errors::kFieldMissing);
  // A summary field is accepted with an empty formula.
  EXPECT_EQ(file->addField("Invoices", {"Sum", FieldType::number, false, FieldClass::summary, {}}).code, errors::kNone);
  EXPECT_EQ(text(R"(SELECT "FieldClass" FROM "FileMaker_Fields" WHERE "FieldName" = 'Sum')"), "Summary");
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Invoices::Sum\")"), "Summary Number Unindexed 1");

  // A layout may hold a field of another occurrence, written with its name and two colons.
  // FieldIDs marks it the same way, with the id of the table before the id of the field.
  ASSERT_TRUE(file->addLayout("Payer Card", "Payers", {"Name", "Invoices::Number"}).ok());
  EXPECT_EQ(eval("FieldNames(Get(FileName);\"Payer Card\")"), "Name\rInvoices::Number");
  EXPECT_EQ(eval("FieldIDs(Get(FileName);\"Payer Card\")"), "1\r1065090::1");
  EXPECT_EQ(file->addLayout("L", "Payers", {"Nope"}).code, errors::kFieldMissing);
  // A related field on an unknown occurrence reports the table, and a plain unknown name reports
  // the field.
  EXPECT_EQ(file->addLayout("L", "Payers", {"Nope::Name"}).code, errors::kTableMissing);
  EXPECT_EQ(file->setWindow({"Nope", 1}).code, errors::kLayoutMissing);
  // The window gives the evaluator its context: the layout decides the table name and the second
  // value the record id.
  ASSERT_TRUE(file->setWindow({"Payer Card", 3}).ok());
  EXPECT_EQ(eval("Get(LayoutTableName) & \"/\" & Get(RecordID)"), "Payers/3");
}

// Gives each test a new folder of its own, so that files with the same name in different tests do
// not meet.
class FileOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made by mkdtemp: a folder no other user may change, as a solution file's must be.
    std::string pattern = (std::filesystem::temp_directory_path() / "hostdb-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so the string must be writable,
    // and the folder's name can be taken from it only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  // The files a test holds in local variables are released when its body ends, before this removes
  // the folder with all it contains.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(FileOnDiskTest, AFileOpenedAgainKeepsItsModel) {
  std::string path = (dir / "Sales.db").string();
  Status status;
  {
    // The file lives in an inner block, so it is let go before the path is opened again and what
    // follows comes from the disk.
    auto file = createDemoSolution(path, &status);
    ASSERT_TRUE(file) << status.message;
    std::string ignored;
    ASSERT_TRUE(file->executeSQLText(R"(ALTER TABLE "Clients" ADD "Nick" varchar)", {}, ",", "\r", &ignored).ok());
    ASSERT_TRUE(file->executeSQLText(R"(DELETE FROM "Contacts" WHERE rowid = 4)", {}, ",", "\r", &ignored).ok());
  }
  auto file = File::open(path, &status);
  ASSERT_TRUE(file) << status.message;
  EXPECT_EQ(file->name(), "Sales");
  EXPECT_EQ(file->path(), "file:" + std::filesystem::absolute(path).string());
  EXPECT_EQ(file->window(), (Window{"Contact Details", 1}));
  Value v;
  ASSERT_TRUE(file->evaluate("Get(FilePath)", &v).ok());
  EXPECT_EQ(v.asText(), file->path());
  std::string out;
  ASSERT_TRUE(file->executeSQLText(R"(SELECT "TableName" + '=' + "BaseTableName" FROM "FileMaker_Tables")", {}, ",", "\r", &out).ok());
  EXPECT_EQ(out, "Contacts=Contacts\rInvoices=Invoices\rClients=Contacts");
  ASSERT_TRUE(file->executeSQLText(R"(SELECT "FieldID" FROM "FileMaker_Fields" WHERE "FieldName" = 'Nick')", {}, ",", "\r", &out).ok());
  // One field id for each of the two occurrences, Contacts and Clients, as the field added through
  // Clients belongs to their shared base table.
  EXPECT_EQ(out, "10\r10");
  ASSERT_TRUE(file->evaluate("FieldNames(Get(FileName);\"Invoice List\")", &v).ok());
  EXPECT_EQ(v.asText(), "Number\rIssued\rAmount\rBalance\rClients::Name");
  ASSERT_TRUE(file->executeSQLText(R"(INSERT INTO "Contacts" ("Name") VALUES ('Kim'))", {}, ",", "\r", &out).ok());
  ASSERT_TRUE(file->executeSQLText(R"(SELECT rowid, "Label", "SearchText" FROM "Contacts" WHERE "Name" = 'Kim')", {}, ",", "\r", &out).ok());
  // Record 4 was deleted before the file was closed, and the new record still gets 5: ids are not
  // reused after reopening either. The calculation works again as well, with empty parentheses
  // because Kim has no City.
  EXPECT_EQ(out, "5,Kim (),Boston");
}

// One file open twice, as by two processes: what one changes in the tables, fields, layouts or
// window, the other follows at its next request, and never writes or reads by what it knew
// before. A field made again as text keeps the text written into it as written.
TEST_F(FileOnDiskTest, AFileChangedThroughAnotherConnectionIsFollowed) {
  const std::string path = (dir / "Sales.db").string();
  Status status;
  auto mine = createDemoSolution(path, &status);
  ASSERT_TRUE(mine) << status.message;
  auto other = File::open(path, &status);
  ASSERT_TRUE(other) << status.message;
  Value v;
  ASSERT_TRUE(mine->evaluate("Get(RecordID)", &v).ok());  // both have read the model
  const char* changes[] = {
      R"(ALTER TABLE "Contacts" DROP "Credit")",
      R"(ALTER TABLE "Contacts" ADD "Credit" varchar)",
      R"(ALTER TABLE "Invoices" ADD "Note" varchar)",
      R"(DELETE FROM "Contacts" WHERE rowid = 1)",
  };
  for (const char* sql : changes) EXPECT_EQ(textOf(*other, sql), "") << sql;

  // The leading zeros show which type is in use: handled as the number field it was before, the
  // text would lose them, and neither the search below nor the stored value would match.
  EXPECT_EQ(textOf(*mine, R"(UPDATE "Contacts" SET "Credit" = '0075' WHERE rowid = 2)"), "");
  EXPECT_EQ(textOf(*mine, R"(SELECT "Name" FROM "Contacts" WHERE "Credit" = '0075')"), "Bob Baker");
  EXPECT_EQ(textOf(*mine, R"(INSERT INTO "Invoices" ("Number", "Note") VALUES ('INV-9', 'new field'))"), "");
  ASSERT_TRUE(mine->evaluate("FieldType(Get(FileName);\"Contacts::Credit\") & \"/\" & Get(RecordID)", &v).ok());
  // The window stood on record 1, which the other connection deleted, so the current record is now
  // 2.
  EXPECT_EQ(v.asText(), "Standard Text Unindexed 1/2");
  EXPECT_EQ(storedRows(path, R"(SELECT rowid, "Credit" FROM "Contacts" WHERE rowid = 2)"), "2,0075");
  EXPECT_EQ(storedRows(path, R"(SELECT "Number", "Note" FROM "Invoices" WHERE "Note" IS NOT NULL)"), "INV-9,new field");
}

// A query run before is kept, translated for the fields it read; once the other connection has
// made the text field a number field and added one, the kept queries answer as the fresh ones,
// by the fields as they are now. A change of records alone leaves them as they are.
TEST_F(FileOnDiskTest, AKeptQueryFollowsAFieldChangedThroughAnotherConnection) {
  const std::string path = (dir / "Sales.db").string();
  Status status;
  auto mine = createDemoSolution(path, &status);
  ASSERT_TRUE(mine) << status.message;
  EXPECT_EQ(textOf(*mine, R"(CREATE TABLE "T" ("k" numeric, "t" varchar))"), "");
  EXPECT_EQ(textOf(*mine, R"(INSERT INTO "T" ("k", "t") VALUES (1, '75'))"), "");
  auto other = File::open(path, &status);
  ASSERT_TRUE(other) << status.message;
  // The plus sign joins text but adds numbers, so the same query tells which type it was
  // translated for: '75' + 1 gives 751 while t is text, and 75 + 1 gives 76 once it is a number.
  const char* plus = R"(SELECT "t" + 1 FROM "T")";
  const char* all = R"(SELECT * FROM "T")";
  // The second pass meets the queries kept from the first and must give the same answers.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(textOf(*mine, plus), "751");
    EXPECT_EQ(textOf(*mine, all), "1,75");
  }
  EXPECT_EQ(textOf(*other, R"(UPDATE "T" SET "t" = '76')"), "");
  EXPECT_EQ(textOf(*mine, plus), "761");
  const char* changes[] = {
      R"(ALTER TABLE "T" DROP "t")",
      R"(ALTER TABLE "T" ADD "t" numeric)",
      R"(ALTER TABLE "T" ADD "u" varchar)",
      R"(UPDATE "T" SET "t" = 75, "u" = 'new')",
  };
  for (const char* sql : changes) EXPECT_EQ(textOf(*other, sql), "") << sql;
  EXPECT_EQ(textOf(*mine, plus), "76");
  // The star must be expanded anew: t was dropped and added again, u came after it, and the
  // columns follow in that order.
  EXPECT_EQ(textOf(*mine, all), "1,75,new");
  EXPECT_EQ(textOf(*mine, R"(SELECT "u" FROM "T")"), "new");
  EXPECT_EQ(textOf(*mine, all), "1,75,new");
}

TEST_F(FileOnDiskTest, OpeningAndCreatingRefuseWhatTheyCannotUse) {
  Status status;
  EXPECT_FALSE(File::open((dir / "missing.db").string(), &status));
  EXPECT_EQ(status.code, errors::kFileMissing);
  EXPECT_FALSE(File::open("", &status));
  EXPECT_EQ(status.code, errors::kFileMissing);

  std::string text = (dir / "notes.txt").string();
  { std::ofstream(text) << "not a database at all, just some words"; }
  // The text file exists, so it is refused as no host file, not as missing. The stream that wrote
  // it is a temporary, closed at the end of its statement, so the words are on disk by now.
  EXPECT_FALSE(File::open(text, &status));
  EXPECT_EQ(status.code, errors::kFileNotHostFile);
  // Creating does not write over a file that is already there, be it this text or, further down, a
  // host file.
  EXPECT_FALSE(File::create(text, "Notes", &status));
  EXPECT_EQ(status.code, errors::kUnableToCreateFile);

  std::string path = (dir / "Plain.db").string();
  // With an empty name the file is called after its path, without the folder and the extension.
  auto created = File::create(path, "", &status);
  ASSERT_TRUE(created) << status.message;
  EXPECT_EQ(created->name(), "Plain");
  EXPECT_FALSE(File::create(path, "Again", &status));
  EXPECT_EQ(status.code, errors::kUnableToCreateFile);

  // With neither path nor name there is nothing to derive a name from, so it is Untitled, and its
  // path stays empty.
  auto memory = File::create("", "", &status);
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->name(), "Untitled");
  EXPECT_EQ(memory->path(), "");
}

}  // namespace
}  // namespace hostdb::testing
