// A name is the field or column it names in its own query, on every road of a statement, where
// another table of the statement holds a field of the same name by the name rule spelt
// otherwise: the name goes to SQLite as the field of its own query's table is spelt, and its
// type is that field's. Changes are read back from the file with SQLite directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

class SqlNamesTest : public FileOnDiskTest {
 protected:
  SqlNamesTest() : FileOnDiskTest("Names.db") {}

  // "Counts" holds a number field named as made ({F}), "Labels" a text field named as asked
  // ({f}), one name by the rule: Counts 10 (a1) and 9 (a2), Labels '10' (b1) and '9' (b2). A
  // number field plus 1 adds, a text field plus 1 joins texts; numbers sort 9 before 10, texts
  // '10' before '9'.
  void makeTables(const NamePair& names) {
    for (const char* sql : {R"(CREATE TABLE "Counts" ("{F}" numeric, "k" varchar))", R"(CREATE TABLE "Labels" ("{f}" varchar, "k" varchar))",
                            R"(INSERT INTO "Counts" ("{F}", "k") VALUES (10, 'a1'))", R"(INSERT INTO "Counts" ("{F}", "k") VALUES (9, 'a2'))",
                            R"(INSERT INTO "Labels" ("{f}", "k") VALUES ('10', 'b1'))", R"(INSERT INTO "Labels" ("{f}", "k") VALUES ('9', 'b2'))"}) {
      ASSERT_EQ(textOf(*file_, withNames(sql, names)), "") << withNames(sql, names);
    }
  }

  std::string text(const std::string& sql) { return textOf(*file_, sql); }

  // The rows of Counts and Labels as the file holds them: value and key.
  std::string storedTables() {
    return storedRows(path_, R"(SELECT * FROM "Counts" ORDER BY 2)") + " / " + storedRows(path_, R"(SELECT * FROM "Labels" ORDER BY 2)");
  }
};

// Each statement names Counts' field as Labels' is spelt ({f}) and Labels' as Counts' ({F}): a
// look-up among all the statement's tables would find the other table's field.
TEST_F(SqlNamesTest, ANameIsTheFieldOfItsOwnQuerysTable) {
  const SqlCase cases[] = {
      // The query round a subquery, and the subquery, each find their own table's field.
      {R"(SELECT "{F}" + 1 FROM "Labels" WHERE EXISTS (SELECT 1 FROM "Counts") ORDER BY 1)", "101\r91"},
      {R"(SELECT "{f}" + 1 FROM "Counts" WHERE EXISTS (SELECT 1 FROM "Labels") ORDER BY 1)", "10\r11"},
      {R"(SELECT (SELECT COUNT(*) FROM "Labels"), "{f}" + 1 FROM "Counts" ORDER BY 2)", "2,10\r2,11"},
      {R"(SELECT "k", (SELECT "{F}" + 1 FROM "Labels" WHERE "Labels"."k" = 'b1') FROM "Counts" ORDER BY 1)", "a1,101\ra2,101"},
      // A join names each field by its table.
      {R"(SELECT c."{f}" + 1, l."{F}" + 1 FROM "Counts" c JOIN "Labels" l ON c."{f}" = l."{F}" ORDER BY 1)", "10,91\r11,101"},
      // A correlated subquery in ORDER BY and in HAVING.
      {R"(SELECT "k" FROM "Labels" ORDER BY (SELECT "{f}" FROM "Counts" WHERE "Counts"."{f}" = "Labels"."{F}") DESC)", "b1\rb2"},
      {R"(SELECT "k" FROM "Labels" GROUP BY "k" HAVING (SELECT MIN("{F}") FROM "Counts") + 1 = 10 ORDER BY 1)", "b1\rb2"},
      // A column of a query in FROM: a field it shows, one a "*" or "x.*" brings, an AS name.
      {R"(SELECT x."{f}" + 1 FROM (SELECT "{f}" FROM "Counts") x, "Labels" WHERE "Labels"."k" = 'b1' ORDER BY 1)", "10\r11"},
      {R"(SELECT x."{F}" + 1 FROM (SELECT "{F}" FROM "Labels") x, "Counts" WHERE "Counts"."k" = 'a1' ORDER BY 1)", "101\r91"},
      {R"(SELECT y."{F}" + 1 FROM (SELECT x.* FROM (SELECT "{f}" FROM "Counts") x) y, "Labels" l WHERE l."k" = 'b1' ORDER BY 1)", "10\r11"},
      {R"(SELECT y."{F}" + 1 FROM (SELECT c.* FROM "Labels" l, "Counts" c WHERE l."k" = 'b1') y ORDER BY 1)", "10\r11"},
      {R"(SELECT y."{f}" + 1 FROM (SELECT l.* FROM "Labels" l, "Counts" c WHERE c."k" = 'a1') y ORDER BY 1)", "101\r91"},
      {R"(SELECT x."{f}" FROM (SELECT "k" AS "{F}" FROM "Counts") x, "Labels" WHERE "Labels"."k" = 'b1' ORDER BY 1)", "a1\ra2"},
      // The first column of that name in the select list.
      {R"(SELECT y."{f}" + 1 FROM (SELECT "{f}", "k" AS "{F}" FROM "Counts") y ORDER BY 1)", "10\r11"},
      // Two FROM items whose names are one by the rule: each written as it is named is its own.
      {R"(SELECT "{f}"."k", "{F}"."k", "{f}"."{F}" + 1 FROM "Counts" "{F}", "Labels" "{f}" WHERE "{F}"."k" = 'a1' AND "{f}"."k" = 'b2')",
       "b2,a1,91"},
      // IN with a subquery of the other table.
      {R"(SELECT "k" FROM "Counts" WHERE "{f}" IN (SELECT "{F}" FROM "Labels" WHERE "k" = 'b2'))", "a2"},
  };
  for (const NamePair& names : kNamePairs) {
    SCOPED_TRACE(names.field);
    createFile("Names");
    makeTables(names);
    for (const SqlCase& c : cases) EXPECT_EQ(text(withNames(c.sql, names)), c.expected) << withNames(c.sql, names);
    file_.reset();
    std::filesystem::remove(path_);
  }
}

// UPDATE, DELETE and INSERT ... SELECT write the fields of their own table, and a subquery's
// unqualified name is its own table's field before the target's.
TEST_F(SqlNamesTest, AChangeWritesAndReadsTheFieldsItsQueriesName) {
  struct ChangeCase {
    const char* sql;
    const char* stored;  // Counts' rows / Labels' rows after it
  };
  const ChangeCase cases[] = {
      {R"(UPDATE "Labels" SET "k" = 'hit' WHERE "{F}" IN (SELECT "{F}" FROM "Counts" WHERE "k" = 'a1'))", "10,a1|9,a2 / 9,b2|10,hit"},
      {R"(UPDATE "Labels" SET "{F}" = (SELECT MAX("{F}") + 1 FROM "Counts") WHERE "k" = 'b2')", "10,a1|9,a2 / 10,b1|11,b2"},
      {R"(UPDATE "Counts" SET "{F}" = "{f}" + 1 WHERE EXISTS (SELECT 1 FROM "Labels" WHERE "Labels"."{F}" = "{f}" AND "k" = 'b2'))",
       "11,a1|10,a2 / 10,b1|9,b2"},
      {R"(DELETE FROM "Counts" WHERE "{F}" IN (SELECT "{F}" FROM "Labels" WHERE "k" = 'b2'))", "10,a1 / 10,b1|9,b2"},
      {R"(DELETE FROM "Labels" WHERE "{f}" = (SELECT MIN("{f}") FROM "Counts"))", "10,a1|9,a2 / 10,b1"},
      {R"(INSERT INTO "Labels" ("{F}", "k") SELECT "{f}" + 1, 'b3' FROM "Counts" WHERE "k" = 'a1')", "10,a1|9,a2 / 10,b1|9,b2|11,b3"},
      {R"(INSERT INTO "Counts" ("{f}", "k") SELECT "{F}" + 1, 'a3' FROM "Labels" WHERE "k" = 'b2')", "10,a1|9,a2|91,a3 / 10,b1|9,b2"},
  };
  for (const NamePair& names : kNamePairs) {
    for (const ChangeCase& c : cases) {
      const std::string sql = withNames(c.sql, names);
      SCOPED_TRACE(sql);
      createFile("Names");
      makeTables(names);
      EXPECT_EQ(text(sql), "");
      EXPECT_EQ(storedTables(), c.stored);
      file_.reset();
      std::filesystem::remove(path_);
    }
  }
}

}  // namespace
}  // namespace hostdb::testing
