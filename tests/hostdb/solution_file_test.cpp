// A solution file of its own: the demo solution written to a new file, whole or not at all,
// never over anything already at its path.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
  EXPECT_EQ(file->name(), "Sales");
  EXPECT_EQ(file->path(), "file:" + fs::absolute(path).string());
  std::string out;
  ASSERT_TRUE(file->executeSQLText("SELECT \"Name\" FROM \"Contacts\" ORDER BY rowid", {}, ",", "|", &out).ok());
  EXPECT_EQ(out, "Ann Archer|Bob Baker|Cleo O'Brien|dana dale");
  Value label;
  ASSERT_TRUE(file->evaluate("Contacts::Label", &label, {}).ok());
  EXPECT_EQ(label.asText(), "Ann Archer (Boston)") << "the window's record, through its layout";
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
