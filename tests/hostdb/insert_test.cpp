// What INSERT stores, read back from the file with SQLite directly: every form of INSERT sends
// each value through its target field's conversion, and the fields it names are told apart as
// the fields they resolve to, not by their folded names.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

class InsertTest : public FileOnDiskTest {
 protected:
  InsertTest() : FileOnDiskTest("Insert.db") {}

  void SetUp() override {
    FileOnDiskTest::SetUp();
    createFile("Insert");
  }

  // Each row of SQLite's answer to `sql` on the file itself.
  std::string stored(const char* sql) { return storedRows(path_, sql); }
};

// Values bound for a number, a date and a text field, and what each field stores (SQLite's
// quote() of it), or the failure of a value its field refuses.
struct StoredCase {
  const char* number;
  const char* date;
  const char* text;
  const char* expected;
};

TEST_F(InsertTest, EveryFormOfInsertConvertsEachValueForItsField) {
  for (const char* sql : {R"(CREATE TABLE "T" ("N" numeric, "D" date, "W" varchar))", R"(CREATE TABLE "S" ("V" numeric))",
                          R"(INSERT INTO "S" ("V") VALUES (1.5))"}) {
    ASSERT_EQ(textOf(*file_, sql), "") << sql;
  }
  const StoredCase cases[] = {
      {"''", "''", "''", "NULL,NULL,NULL"},
      {"'1.50'", "'2024-03-05'", "'x'", "'1.5','2024-03-05','x'"},
      {"' 007.0 '", "'3/5/2024'", "' '", "'7','2024-03-05',' '"},
      {"'no number'", "NULL", "'1.50'", "'no number',NULL,'1.50'"},
      {"NULL", "'no date'", "NULL", "ERROR 8309: Cannot convert 'no date' to a date."},
      // A text that writes a number is stored as the number written is: nearer to 0 than the
      // host's numbers, 0; past them, nothing, and the statement fails.
      {"'1e-500'", "NULL", "NULL", "'0',NULL,NULL"},
      {"' -1E-402 '", "NULL", "NULL", "'0',NULL,NULL"},
      {"'1e-20'", "NULL", "NULL", "'0.00000000000000000001',NULL,NULL"},
      {"'1e400'", "NULL", "NULL", "ERROR 8309: The number is out of the host's range."},
      {"' -1E+400 '", "NULL", "NULL", "ERROR 8309: The number is out of the host's range."},
      {"1e400", "NULL", "NULL", "ERROR 8309: The number is out of the host's range."},
      {R"("V" * 2)", "DATE '2024-03-05' + 1", R"("V" * 2)", "'3','2024-03-06','3'"},
      {R"("V" * 1.0000000000000001)", "NULL", R"("V" * 1.0000000000000001)", "'1.5000000000000002',NULL,'1.5000000000000002'"},
      {R"("V")", "CURRENT_DATE - CURRENT_DATE + DATE '2000-01-31'", R"("V")", "'1.5','2000-01-31','1.5'"},
      {"SUM(\"V\") / 3", "MAX('2024-03-05')", "MIN(\"V\")", "'0.5','2024-03-05','1.5'"},
  };
  // Each form of INSERT, with {n}, {d} and {w} standing for the values; VALUES, which stores
  // each value through its field's conversion, for the values that read no field.
  const char* forms[] = {
      R"(INSERT INTO "T" ("N", "D", "W") VALUES ({n}, {d}, {w}))",
      R"(INSERT INTO "T" ("N", "D", "W") SELECT {n}, {d}, {w} FROM "S")",
      R"(INSERT INTO "T" ("W", "N", "D") SELECT {w}, {n} AS "a", ({d}) "b" FROM "S")",
      R"(INSERT INTO "T" SELECT DISTINCT {n}, {d}, {w} FROM "S" ORDER BY 1)",
      R"(INSERT INTO "T" SELECT * FROM (SELECT {n} AS "a", {d} AS "b", {w} AS "c" FROM "S"))",
      R"(INSERT INTO "T" ("N", "D", "W") SELECT {n}, {d}, {w} FROM "S" UNION SELECT {n}, {d}, {w} FROM "S")",
      R"(INSERT INTO "T" ("N", "D", "W") SELECT {n}, {d}, {w} FROM "S" FETCH FIRST 100 PERCENT ROWS ONLY)",
  };
  for (const StoredCase& c : cases) {
    const bool readsFields = (std::string(c.number) + c.date + c.text).find("\"V\"") != std::string::npos;
    for (std::string form : forms) {
      if (readsFields && form.find("VALUES") != std::string::npos) continue;
      for (const auto& [mark, value] : {std::pair{"{n}", c.number}, {"{d}", c.date}, {"{w}", c.text}}) {
        for (size_t at = form.find(mark); at != std::string::npos; at = form.find(mark, at + std::string_view(value).size())) {
          form.replace(at, 3, value);
        }
      }
      ASSERT_EQ(textOf(*file_, R"(DELETE FROM "T")"), "");
      const std::string answer = textOf(*file_, form);
      if (std::string_view(c.expected).starts_with("ERROR")) {
        EXPECT_EQ(answer, c.expected) << form;
        EXPECT_EQ(stored(R"(SELECT count(*) FROM "T")"), "0") << form;
        continue;
      }
      ASSERT_EQ(answer, "") << form;
      EXPECT_EQ(stored(R"(SELECT quote("N"), quote("D"), quote("W") FROM "T")"), c.expected) << form;
    }
  }
}

// A select list that does not match the fields keeps SQLite's own refusal, and a "*" that
// brings too few or too many values is refused too.
TEST_F(InsertTest, AnInsertOfTheWrongCountOfValuesStoresNothing) {
  for (const char* sql : {R"(CREATE TABLE "T" ("N" numeric, "W" varchar))", R"(CREATE TABLE "S" ("V" numeric))",
                          R"(INSERT INTO "S" ("V") VALUES (1.5))"}) {
    ASSERT_EQ(textOf(*file_, sql), "") << sql;
  }
  for (const char* sql : {
           R"(INSERT INTO "T" ("N", "W") SELECT "V" FROM "S")",
           R"(INSERT INTO "T" ("N") SELECT "V", "V" FROM "S")",
           R"(INSERT INTO "T" SELECT * FROM "S")",
           R"(INSERT INTO "T" ("N") SELECT * FROM "S", "S" "S2")",
       }) {
    EXPECT_TRUE(textOf(*file_, sql).starts_with("ERROR")) << sql;
  }
  EXPECT_EQ(stored(R"(SELECT count(*) FROM "T")"), "0");
}

// A file made while names were told apart by a-z alone may hold a field "ß" beside a field
// "SS", which are one name now; each is still written under the name it was made with.
TEST_F(InsertTest, FieldsWhoseNamesAreNowOneAreWrittenEachUnderItsOwnName) {
  ASSERT_EQ(textOf(*file_, "CREATE TABLE \"U\" (\"\u00df\" numeric)"), "");
  file_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  for (const char* sql : {
           "ALTER TABLE \"U\" ADD COLUMN \"SS\" TEXT",
           "INSERT INTO ryxhost_fields (key, base_id, field_id, name, type, global, class, reps, indexed, formula, catalog_type, "
           "mod_count) SELECT 900, id, 2, 'SS', 'text', 0, 'Normal', 1, 0, '', 'varchar', 0 FROM ryxhost_base_tables WHERE name = 'U'",
       }) {
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  Status status;
  file_ = File::open(path_, &status);
  ASSERT_TRUE(file_) << status.message;

  const SqlCase cases[] = {
      {"INSERT INTO \"U\" (\"SS\", \"\u00df\") VALUES ('a', '1.50')", ""},
      {"INSERT INTO \"U\" (\"\u00df\", \"SS\") VALUES ('2.50', 'b')", ""},
      {"INSERT INTO \"U\" (\"SS\", \"\u00df\") SELECT 'c', '3.50' FROM \"U\" WHERE \"SS\" = 'a'", ""},
      {"SELECT \"SS\", \"\u00df\" FROM \"U\" ORDER BY \"SS\"", "a,1.5\rb,2.5\rc,3.5"},
      {"INSERT INTO \"U\" (\"SS\", \"ss\") VALUES ('a', 'b')",
       "ERROR 8310: The field is named twice in INSERT near \"\"ss\"\" (line 1, column 24)."},
      {"INSERT INTO \"U\" (\"\u00df\", \"\u00df\") VALUES (1, 2)",
       "ERROR 8310: The field is named twice in INSERT near \"\"\u00df\"\" (line 1, column 24)."},
  };
  for (const SqlCase& c : cases) EXPECT_EQ(textOf(*file_, c.sql), c.expected) << c.sql;
  EXPECT_EQ(stored("SELECT \"SS\", quote(\"\u00df\") FROM \"U\" ORDER BY \"SS\""), "a,'1.5'|b,'2.5'|c,'3.5'");
}

}  // namespace
}  // namespace hostdb::testing
