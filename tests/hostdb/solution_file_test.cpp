// A solution file of its own: the demo solution written to a new file, whole or not at all,
// never over anything already at its path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "db/File.h"
#include "db/Solution.h"

namespace hostdb {
namespace {

namespace fs = std::filesystem;

class SolutionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("solution-file-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
};

std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SolutionFileTest, WritesTheDemoSolutionThatOpensWhereItLies) {
  const fs::path path = folder_ / "Mine.sqlite";
  const Status written = writeDemoSolutionFile(path.string());
  ASSERT_TRUE(written.ok()) << written.message;
  EXPECT_EQ(names(), std::vector<std::string>{"Mine.sqlite"}) << "nothing made on the way is left";

  Status status;
  std::unique_ptr<File> file = File::open(path.string(), &status);
  ASSERT_TRUE(file) << status.message;
  EXPECT_EQ(file->name(), "Mine");
  EXPECT_EQ(file->path(), "file:" + fs::absolute(path).string());
  std::string out;
  ASSERT_TRUE(file->executeSQLText("SELECT \"Name\" FROM \"Contacts\" ORDER BY rowid", {}, ",", "|", &out).ok());
  EXPECT_EQ(out, "Ann Archer|Bob Baker|Cleo O'Brien|dana dale");
  Value label;
  ASSERT_TRUE(file->evaluate("Contacts::Label", &label, {}).ok());
  EXPECT_EQ(label.asText(), "Ann Archer (Boston)") << "the window's record, through its layout";
}

// A new solution is named after its file, without the file's extension, so that solutions made
// so open side by side; the demo in memory keeps its own name.
TEST_F(SolutionFileTest, ANewSolutionIsNamedAfterItsFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"Orders2026.sqlite", "Orders2026"},
      {"Archive", "Archive"},
      {"two.dots.db", "two.dots"},
      {"\u00c9t\u00e9 2026.sqlite", "\u00c9t\u00e9 2026"},
  };
  for (const auto& [fileName, name] : cases) {
    SCOPED_TRACE(fileName);
    const fs::path path = folder_ / fileName;
    ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
    Status status;
    std::unique_ptr<File> file = File::open(path.string(), &status);
    ASSERT_TRUE(file) << status.message;
    EXPECT_EQ(file->name(), name);
    std::string out;
    ASSERT_TRUE(file->executeSQLText(R"(SELECT DISTINCT "BaseFileName" FROM "FileMaker_Tables")", {}, ",", "|", &out).ok());
    EXPECT_EQ(out, name);
    Value v;
    ASSERT_TRUE(file->evaluate("Get ( FileName ) & \"/\" & TableNames ( Get ( FileName ) )", &v).ok());
    EXPECT_EQ(v.asText(), std::string(name) + "/Contacts\rInvoices\rClients");
  }
  Status status;
  EXPECT_EQ(createDemoSolution("", &status)->name(), "Sales");
}

// The catalogs' answers, one line each, row order included.
std::vector<std::string> catalogAnswers(File& file) {
  const char* statements[] = {
      R"(SELECT "TableName" FROM "FileMaker_Tables")",
      R"(SELECT "FieldName", "FieldType", "FieldClass" FROM "FileMaker_Fields" WHERE upper("TableName")=upper('Clients'))",
      R"(SELECT * FROM "FileMaker_Fields")",
      R"(SELECT "TableName", "FieldName" FROM "FileMaker_Fields" ORDER BY "FieldType")",
      R"(SELECT * FROM "FileMaker_BaseTableFields")",
  };
  std::vector<std::string> answers;
  for (const char* sql : statements) {
    std::string out;
    const Status status = file.executeSQLText(sql, {}, ",", "|", &out);
    answers.push_back(status.ok() ? out : "ERROR " + status.message);
  }
  return answers;
}

std::string sqliteAnswer(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string answer = "ERROR";
  if (sqlite3_open(path.string().c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
      int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) answer = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      if (rc == SQLITE_DONE) answer.clear();
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return answer;
}

// Files made before the fields were indexed by their base table open, answer their catalogs
// as a new file does, and get the index.
TEST_F(SolutionFileTest, AFileOfTheEarlierFormOpensAndAnswersAsANewOne) {
  const fs::path path = folder_ / "Earlier.sqlite";
  ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
  constexpr const char* kIndexCount = "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'ryxhost_fields_by_base'";
  EXPECT_EQ(sqliteAnswer(path, kIndexCount), "1");
  std::vector<std::string> newAnswers;
  {
    Status status;
    std::unique_ptr<File> file = File::open(path.string(), &status);
    ASSERT_TRUE(file) << status.message;
    newAnswers = catalogAnswers(*file);
  }
  for (const std::string& answer : newAnswers) EXPECT_FALSE(answer.empty() || answer.starts_with("ERROR")) << answer;
  ASSERT_EQ(sqliteAnswer(path, "DROP INDEX ryxhost_fields_by_base"), "");
  ASSERT_EQ(sqliteAnswer(path, kIndexCount), "0");

  Status status;
  std::unique_ptr<File> file = File::open(path.string(), &status);
  ASSERT_TRUE(file) << status.message;
  EXPECT_EQ(catalogAnswers(*file), newAnswers);
  EXPECT_EQ(sqliteAnswer(path, kIndexCount), "1");
}

// Files made while names were told apart by a-z alone may hold two tables, or two fields of a
// table, that are now one name: each is still read and changed under the name it was made with.
TEST_F(SolutionFileTest, AFileOfTheEarlierFormKeepsNamesThatAreNowOne) {
  const fs::path path = folder_ / "Earlier.sqlite";
  ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
  {
    Status status;
    std::unique_ptr<File> file = File::open(path.string(), &status);
    ASSERT_TRUE(file) << status.message;
    std::string ignored;
    for (const char* sql : {"CREATE TABLE \"U\" (\"\u00e9\" varchar, \"k\" varchar)", "INSERT INTO \"U\" (\"\u00e9\") VALUES ('small')",
                            "CREATE TABLE \"\u00c9moji\" (\"a\" varchar)", "INSERT INTO \"\u00c9moji\" (\"a\") VALUES ('upper')"}) {
      ASSERT_TRUE(file->executeSQLText(sql, {}, ",", "|", &ignored).ok()) << sql;
    }
  }
  // What the host made of a field "É" beside "é", and of a table "émoji" beside "Émoji", then.
  for (const char* sql : {
           "ALTER TABLE \"U\" ADD COLUMN \"\u00c9\" TEXT",
           "UPDATE \"U\" SET \"\u00c9\" = 'big'",
           "INSERT INTO ryxhost_fields (key, base_id, field_id, name, type, global, class, reps, indexed, formula, catalog_type, "
           "mod_count) SELECT 900, id, 3, '\u00c9', 'text', 0, 'Normal', 1, 0, '', 'varchar', 0 FROM ryxhost_base_tables WHERE name = 'U'",
           "CREATE TABLE \"\u00e9moji\" (\"a\" TEXT)",
           "INSERT INTO \"\u00e9moji\" VALUES ('lower')",
           "INSERT INTO ryxhost_base_tables (id, name, next_field_id, mod_count, last_record_id) VALUES (900, '\u00e9moji', 2, 0, 1)",
           "INSERT INTO ryxhost_occurrences (id, name, base_id) VALUES (2000000, '\u00e9moji', 900)",
           "INSERT INTO ryxhost_fields (key, base_id, field_id, name, type, global, class, reps, indexed, formula, catalog_type, "
           "mod_count) VALUES (901, 900, 1, 'a', 'text', 0, 'Normal', 1, 0, '', 'varchar', 0)",
       }) {
    ASSERT_EQ(sqliteAnswer(path, sql), "") << sql;
  }

  Status status;
  std::unique_ptr<File> file = File::open(path.string(), &status);
  ASSERT_TRUE(file) << status.message;
  const std::pair<const char*, const char*> steps[] = {
      {"SELECT \"\u00e9\", \"\u00c9\" FROM \"U\"", "small,big"},
      {"UPDATE \"U\" SET \"\u00c9\" = 'BIG'", ""},
      {"SELECT \"\u00e9\", \"\u00c9\" FROM \"U\"", "small,BIG"},
      {"ALTER TABLE \"U\" DROP \"\u00c9\"", ""},
      {"SELECT \"\u00e9\" FROM \"U\"", "small"},
      {"SELECT \"FieldName\" FROM \"FileMaker_Fields\" WHERE \"TableName\" = 'U'", "\u00e9|k"},
      {"SELECT \"a\" FROM \"\u00e9moji\"", "lower"},
      {"SELECT \"a\" FROM \"\u00c9moji\"", "upper"},
      {"SELECT \"a\" FROM \"\u00c9MOJI\"", "upper"},
      {"DROP TABLE \"\u00e9moji\"", ""},
      {"SELECT \"TableName\" FROM \"FileMaker_Tables\" WHERE \"TableName\" LIKE '%moji'", "\u00c9moji"},
  };
  for (const auto& [sql, expected] : steps) {
    std::string out;
    const Status s = file->executeSQLText(sql, {}, ",", "|", &out);
    EXPECT_TRUE(s.ok()) << sql << ": " << s.message;
    EXPECT_EQ(out, expected) << sql;
  }
}

// What `check` found wrong, one line each; empty when nothing was.
using Findings = std::string;

// In a child process: `check` as the user nobody; its findings go to the error stream, and the
// child ends with 0 when there are none.
[[noreturn]] void checkAsNobody(const std::function<Findings()>& check) {
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
  const Findings found = check();
  std::fputs(found.c_str(), stderr);
  std::_Exit(found.empty() ? 0 : 1);
}

// Runs `check` on `path` made read-only (and its folder too, with `folderToo`), where the
// permissions stop the one who runs it: this process, or, when it may write any file (as root
// may), a child process that drops to a user they stop. Skips when neither can be had.
void whereItCannotBeWritten(const fs::path& path, bool folderToo, const std::function<Findings()>& check) {
  ::chmod(path.c_str(), 0444);
  const fs::path folder = path.parent_path();
  if (folderToo) ::chmod(folder.c_str(), 0555);
  const int probe = ::open(path.c_str(), O_WRONLY);
  if (probe < 0) {
    const Findings found = check();
    EXPECT_EQ(found, "");
  } else {
    ::close(probe);
    if (::geteuid() != 0) GTEST_SKIP() << "this process may write a file whose permissions forbid it";
    // Nobody owns the folder unless it is to be read-only too: then nobody may write in it.
    if (!folderToo && ::chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "the folder cannot be given to nobody";
    EXPECT_EXIT(checkAsNobody(check), ::testing::ExitedWithCode(0), "");
  }
  ::chmod(folder.c_str(), 0755);
}

// A file that cannot be written opens read-only, as the host opens it: it answers queries,
// refuses every change with the host's error for a read-only file, and is left as it was,
// nothing made beside it, whether or not its folder can be written.
TEST_F(SolutionFileTest, AFileThatCannotBeWrittenOpensReadOnly) {
  for (bool folderToo : {false, true}) {
    SCOPED_TRACE(folderToo ? "in a folder that cannot be written" : "in a folder that can");
    const fs::path path = folder_ / "Locked.sqlite";
    fs::remove(path);
    ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
    const std::string before = content(path);
    whereItCannotBeWritten(path, folderToo, [&]() -> Findings {
      Findings found;
      auto expect = [&](bool ok, const std::string& what) {
        if (!ok) found += what + "\n";
      };
      Status status;
      std::unique_ptr<File> file = File::open(path.string(), &status);
      if (!file) return "not opened: " + status.message + " (" + std::to_string(status.code) + ")\n";
      expect(file->name() == "Locked", "name " + file->name());
      const std::pair<const char*, const char*> queries[] = {
          {R"(SELECT COUNT(*) FROM "Contacts")", "4"},
          {R"(SELECT "Name", ROWMODID FROM "Clients" WHERE rowid = 2)", "Bob Baker,0"},
          {R"(SELECT COUNT(*) FROM "FileMaker_Fields" WHERE "TableName" = 'Invoices')", "9"},
          {R"(SELECT "BaseTableName" FROM "FileMaker_BaseTables" WHERE "BaseTableId" = 130)", "Invoices"},
      };
      for (const auto& [sql, expected] : queries) {
        std::string out;
        const Status s = file->executeSQLText(sql, {}, ",", "|", &out);
        expect(s.ok() && out == expected, std::string(sql) + " answered " + out + s.message);
      }
      const char* changes[] = {
          R"(INSERT INTO "Contacts" ("Name") VALUES ('Eve'))",
          R"(UPDATE "Contacts" SET "City" = 'Oslo' WHERE rowid = 1)",
          R"(DELETE FROM "Contacts" WHERE rowid = 1)",
          R"(TRUNCATE TABLE "Invoices")",
          R"(CREATE TABLE "Notes" ("Text" varchar))",
          R"(ALTER TABLE "Contacts" ADD "Nick" varchar)",
          R"(ALTER TABLE "Contacts" DROP "City")",
          R"(CREATE INDEX ON "Contacts"."City")",
          R"(DROP TABLE "Invoices")",
      };
      for (const char* sql : changes) {
        std::string out;
        const Status s = file->executeSQLText(sql, {}, ",", "|", &out);
        expect(s.code == errors::kFileReadOnly && s.message == "The file \"Locked\" is read-only.",
               std::string(sql) + ": " + std::to_string(s.code) + " " + s.message);
      }
      const Status modelChanges[] = {
          file->setName("Other"),
          file->setWindow({"Invoice List", 2}),
          file->addOccurrence("People", "Contacts"),
          file->addField("Contacts", {"Nick", FieldType::text, false, FieldClass::normal, {}, 1}),
          file->addLayout("Card", "Contacts", {"Name"}),
      };
      for (const Status& s : modelChanges) expect(s.code == errors::kFileReadOnly, "a model change: " + s.message);
      std::string out;
      file->executeSQLText(R"(SELECT COUNT(*) FROM "Contacts")", {}, ",", "|", &out);
      expect(out == "4", "after the changes, " + out + " contacts");
      return found;
    });
    EXPECT_EQ(content(path), before) << "the file is as it was";
    EXPECT_EQ(names(), std::vector<std::string>{"Locked.sqlite"}) << "nothing is left beside it";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(SolutionFileTest, LeavesWhatIsAtThePathAndMakesNothing) {
  const fs::path existing = folder_ / "Existing.sqlite";
  std::ofstream(existing, std::ios::binary) << "someone's data";
  const fs::path folderThere = folder_ / "Folder";
  fs::create_directory(folderThere);
  const fs::path dangling = folder_ / "Dangling";
  fs::create_symlink(folder_ / "nowhere", dangling);
  struct Case {
    const char* name;
    std::string path;
    const char* message;
  } cases[] = {
      {"a file", existing.string(), "A file already exists at "},
      {"a folder", folderThere.string(), "A file already exists at "},
      {"a link to nothing", dangling.string(), "A file already exists at "},
      {"no path", "", "cannot be written: no path was given"},
      {"a folder that is not there", (folder_ / "none" / "Mine.sqlite").string(), "cannot be written: "},
      // Found only once the file is being made.
      {"a name too long for the file system", (folder_ / std::string(256, 'n')).string(), "cannot be "},
  };
  const std::vector<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status status = writeDemoSolutionFile(c.path);
    EXPECT_EQ(status.code, errors::kUnableToCreateFile);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    EXPECT_EQ(names(), before);
  }
  EXPECT_EQ(content(existing), "someone's data");
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
}

}  // namespace
}  // namespace hostdb
