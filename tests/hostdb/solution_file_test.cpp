// A solution file of its own: the demo solution written to a new file, whole or not at all,
// never over anything already at its path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "db/File.h"
#include "db/FilePlace.h"
#include "db/Solution.h"
#include "mac/UserGroups.h"
#include "support/owner_rule_cases.h"

namespace hostdb {
namespace {

namespace fs = std::filesystem;

class SolutionFileTest : public ::testing::Test {
 protected:
  // A folder of the test's own, which no other user may change (as a solution file's must be).
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "solution-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    resetGroupMembersForTesting();
    fs::remove_all(folder_);
  }

  // Removes everything in the folder.
  void empty() const {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
  }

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

// A file is named after the file it is, as the host names a file, whatever it was made as: a
// copy, a file moved to another folder under another name, and a file of an earlier build that
// keeps the name "Sales" and the path it was made at inside it each answer with their own name
// and path, in the model, the calculations and the catalog, and work as the file they are.
TEST_F(SolutionFileTest, AFileIsNamedAfterTheFileItIs) {
  const fs::path archive = folder_ / "Archive.sqlite";
  ASSERT_TRUE(writeDemoSolutionFile(archive.string()).ok());
  const fs::path copy = folder_ / "Backup.sqlite";
  fs::copy_file(archive, copy);
  const fs::path moved = folder_ / "moved" / "Renamed.db";
  fs::create_directories(moved.parent_path());
  // The modes meant, whatever the umask made.
  ASSERT_EQ(::chmod(moved.parent_path().c_str(), 0755), 0);
  fs::copy_file(archive, folder_ / "Moving.sqlite");
  fs::rename(folder_ / "Moving.sqlite", moved);
  const fs::path earlier = folder_ / "Mine.sqlite";
  fs::copy_file(archive, earlier);
  ASSERT_EQ(sqliteAnswer(earlier, "UPDATE ryxhost_file SET value = 'Sales' WHERE key = 'name'"), "");
  ASSERT_EQ(sqliteAnswer(earlier, "UPDATE ryxhost_file SET value = 'file:/elsewhere/Sales.sqlite' WHERE key = 'path'"), "");
  const std::pair<fs::path, const char*> cases[] = {
      {archive, "Archive"},
      {copy, "Backup"},
      {moved, "Renamed"},
      {earlier, "Mine"},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path.string());
    Status status;
    std::unique_ptr<File> file = File::open(path.string(), &status);
    ASSERT_TRUE(file) << status.message;
    const std::string where = "file:" + fs::absolute(path).string();
    EXPECT_EQ(file->name(), name);
    EXPECT_EQ(file->path(), where);
    Value v;
    ASSERT_TRUE(file->evaluate("Get ( FileName ) & \"|\" & Get ( FilePath ) & \"|\" & TableNames ( Get ( FileName ) )", &v).ok());
    EXPECT_EQ(v.asText(), std::string(name) + "|" + where + "|Contacts\rInvoices\rClients");
    std::string out;
    ASSERT_TRUE(file->executeSQLText(R"(SELECT DISTINCT "BaseFileName" FROM "FileMaker_Tables")", {}, ",", "|", &out).ok());
    EXPECT_EQ(out, name);
    ASSERT_TRUE(file->executeSQLText(R"(INSERT INTO "Contacts" ("Name") VALUES ('Zed'))", {}, ",", "|", &out).ok());
    // A file on disk goes by its file's name and takes no other.
    const Status renamed = file->setName("Other");
    EXPECT_EQ(renamed.code, errors::kNameNotValid) << renamed.message;
    EXPECT_EQ(file->name(), name);
  }
  EXPECT_EQ(sqliteAnswer(copy, R"(SELECT COUNT(*) FROM "Contacts")"), "5");

  // A file in memory takes the name it is given, and its catalog follows.
  Status status;
  std::unique_ptr<File> memory = createDemoSolution("", &status);
  ASSERT_TRUE(memory) << status.message;
  ASSERT_TRUE(memory->setName("Scratch").ok());
  std::string out;
  ASSERT_TRUE(memory->executeSQLText(R"(SELECT DISTINCT "BaseFileName" FROM "FileMaker_Tables")", {}, ",", "|", &out).ok());
  EXPECT_EQ(memory->name() + "|" + out, "Scratch|Scratch");
}

// A file is known by what it is on disk, not by the name it was opened by: a symbolic link to
// it is the same file, a copy is another; a folder is no file and is told as one.
TEST_F(SolutionFileTest, AFileIsKnownByWhatItIsWhateverItsName) {
  const fs::path archive = folder_ / "Archive.sqlite";
  ASSERT_TRUE(writeDemoSolutionFile(archive.string()).ok());
  fs::create_symlink(archive, folder_ / "Pointer.sqlite");
  fs::create_directories(folder_ / "links");
  // The modes meant, whatever the umask made.
  ASSERT_EQ(::chmod((folder_ / "links").c_str(), 0755), 0);
  fs::create_symlink("../Pointer.sqlite", folder_ / "links" / "Chain.sqlite");
  fs::copy_file(archive, folder_ / "Copy.sqlite");
  Status status;
  const std::unique_ptr<File> opened = File::open(archive.string(), &status);
  ASSERT_TRUE(opened) << status.message;
  EXPECT_TRUE(opened->sameFileAs(*opened));
  const std::pair<fs::path, bool> cases[] = {
      {archive, true},
      {folder_ / "Pointer.sqlite", true},
      {folder_ / "links" / "Chain.sqlite", true},
      {folder_ / "Copy.sqlite", false},
  };
  for (const auto& [path, same] : cases) {
    SCOPED_TRACE(path.string());
    const std::unique_ptr<File> other = File::open(path.string(), &status);
    ASSERT_TRUE(other) << status.message;
    EXPECT_EQ(other->sameFileAs(*opened), same);
    EXPECT_EQ(opened->sameFileAs(*other), same);
  }
  // A file made is known as what it is too.
  const fs::path made = folder_ / "Made.sqlite";
  const std::unique_ptr<File> created = createDemoSolution(made.string(), &status);
  ASSERT_TRUE(created) << status.message;
  fs::create_symlink(made, folder_ / "ToMade.sqlite");
  const std::unique_ptr<File> createdAgain = File::open((folder_ / "ToMade.sqlite").string(), &status);
  ASSERT_TRUE(createdAgain) << status.message;
  EXPECT_TRUE(created->sameFileAs(*createdAgain));
  EXPECT_FALSE(created->sameFileAs(*opened));

  const std::unique_ptr<File> memory = createDemoSolution("", &status);
  ASSERT_TRUE(memory) << status.message;
  EXPECT_FALSE(memory->sameFileAs(*opened));
  const std::unique_ptr<File> otherMemory = createDemoSolution("", &status);
  EXPECT_FALSE(memory->sameFileAs(*otherMemory));

  ASSERT_EQ(::mkfifo((folder_ / "Pipe.sqlite").c_str(), 0600), 0);
  const std::pair<fs::path, std::string> missing[] = {
      {folder_ / "links", "There is a folder at \"" + (folder_ / "links").string() + "\", not a file."},
      {folder_ / "Pipe.sqlite", "There is a pipe at \"" + (folder_ / "Pipe.sqlite").string() + "\", not a plain file."},
      {"/dev/null", "There is a device at \"/dev/null\", not a plain file."},
      {folder_ / "none.sqlite", "There is no file at \"" + (folder_ / "none.sqlite").string() + "\"."},
  };
  for (const auto& [path, message] : missing) {
    EXPECT_FALSE(File::open(path.string(), &status));
    EXPECT_EQ(status.code, errors::kFileMissing);
    EXPECT_EQ(status.message, message);
  }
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

// Which of a file and its folder cannot be written.
struct Locked {
  bool file;
  bool folder;
};

// Whether this process may write what `locked` says cannot be: the file, or a new file in the
// folder.
bool mayWriteTheLocked(const fs::path& path, Locked locked) {
  if (locked.file) {
    const int probe = ::open(path.c_str(), O_WRONLY);
    if (probe >= 0) ::close(probe);
    return probe >= 0;
  }
  const fs::path beside = path.parent_path() / "probe";
  const int probe = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (probe < 0) return false;
  ::close(probe);
  ::unlink(beside.c_str());
  return true;
}

// Runs `check` on `path`, it or its folder or both made read-only as `locked` says, where the
// permissions stop the one who runs it: this process, or, when it may write any file (as root
// may), a child process that drops to a user they stop. Skips when neither can be had.
void whereItCannotBeWritten(const fs::path& path, Locked locked, const std::function<Findings()>& check) {
  const fs::path folder = path.parent_path();
  ::chmod(path.c_str(), locked.file ? 0444 : 0666);
  if (locked.folder) ::chmod(folder.c_str(), 0555);
  if (!mayWriteTheLocked(path, locked)) {
    const Findings found = check();
    EXPECT_EQ(found, "");
  } else if (::geteuid() != 0) {
    GTEST_SKIP() << "this process may write what the permissions forbid";
  } else if (!locked.folder && ::chown(folder.c_str(), 65534, 65534) != 0) {
    // Nobody owns the folder unless it is to be read-only too: then nobody may write in it.
    GTEST_SKIP() << "the folder cannot be given to nobody";
  } else {
    EXPECT_EXIT(checkAsNobody(check), ::testing::ExitedWithCode(0), "");
    // The folder is this user's again: no file is opened or made in another user's folder.
    EXPECT_EQ(::chown(folder.c_str(), ::geteuid(), ::getegid()), 0);
  }
  ::chmod(folder.c_str(), 0755);
}

// A file that cannot be written opens read-only, as the host opens it, and so does one that can
// in a folder that cannot, where no journal can be made beside it: it answers queries, refuses
// every change with the host's error for a read-only file, and is left as it was, nothing made
// beside it.
TEST_F(SolutionFileTest, AFileThatCannotBeWrittenOpensReadOnly) {
  const std::pair<const char*, Locked> cases[] = {
      {"a file that cannot be written, in a folder that can", {true, false}},
      {"a file that cannot be written, in a folder that cannot", {true, true}},
      {"a file that can be written, in a folder that cannot", {false, true}},
  };
  for (const auto& [what, locked] : cases) {
    SCOPED_TRACE(what);
    const fs::path path = folder_ / "Locked.sqlite";
    fs::remove(path);
    ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
    const std::string before = content(path);
    whereItCannotBeWritten(path, locked, [&]() -> Findings {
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

// What stands beside a solution file at the names where SQLite keeps its changes (the
// write-ahead log, its shared memory, the rollback journal) is written into, or emptied, as
// the file opens: a second name of a file of the user's, a link, a pipe, a folder or another
// user's file there is refused with the name and what to do, and is left as it was; a plain
// file of the user's there (a log left by a run that ended early) is the file's own.
TEST_F(SolutionFileTest, WhatStandsWhereItsChangesGoIsNeverWrittenThrough) {
  const fs::path path = folder_ / "Mine.sqlite";
  const fs::path own = folder_ / "own.txt";
  enum Plant { HardLink, Link, Pipe, Folder, Theirs, Leftover };
  const struct {
    Plant plant;
    const char* what;  // empty: the file opens
  } plants[] = {
      {HardLink, "is a second name of another file"},
      {Link, "is a symbolic link"},
      {Pipe, "is no plain file"},
      {Folder, "is a folder"},
      {Theirs, "belongs to another user"},
      {Leftover, ""},
  };
  for (const char* beside : {"-wal", "-shm", "-journal"}) {
    for (const auto& p : plants) {
      SCOPED_TRACE(std::string(beside) + " " + std::to_string(p.plant));
      if (p.plant == Theirs && ::geteuid() != 0) {
        std::cout << "skipped (another user's file needs root): " << beside << "\n";
        continue;
      }
      empty();
      ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
      { std::ofstream(own) << "the user's own, long enough to be more than nothing"; }
      const fs::path at = path.string() + beside;
      switch (p.plant) {
        case HardLink: fs::create_hard_link(own, at); break;
        case Link: fs::create_symlink(own, at); break;
        case Pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
        case Folder: fs::create_directory(at); break;
        case Theirs:
          fs::copy_file(own, at);
          ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
          break;
        case Leftover: std::ofstream{at}; break;
      }
      Status st;
      {
        auto file = File::open(path.string(), &st);
        if (*p.what == 0) {
          ASSERT_TRUE(file) << st.message;
          continue;
        }
        EXPECT_FALSE(file);
      }
      EXPECT_EQ(st.code, errors::kUnableToOpenFile);
      EXPECT_EQ(st.message, "The file \"" + path.string() + "\" cannot be opened: \"" + at.string() +
                                "\", where it keeps its changes, " + p.what +
                                "; move it away and open the file again.");
      EXPECT_EQ(content(own), "the user's own, long enough to be more than nothing");
      struct stat info {};
      EXPECT_EQ(::lstat(at.c_str(), &info), 0);
      if (p.plant == Theirs) {
        EXPECT_EQ(content(at), content(own));
      }
      if (p.plant == Pipe) {
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
      }
    }
  }
}

// While installed, the default SQLite file layer: the Unix one, save that `plant` runs once as
// SQLite opens a main database file, after every check the file's opening makes before it, as
// another process would act in between.
class PlantAsSqliteOpens {
 public:
  explicit PlantAsSqliteOpens(std::function<void()> plant) {
    unix_ = sqlite3_vfs_find("unix");
    vfs_ = *unix_;
    vfs_.zName = "planting";
    vfs_.pNext = nullptr;
    vfs_.xOpen = &open;
    plant_ = std::move(plant);
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~PlantAsSqliteOpens() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(unix_, 1);
    plant_ = nullptr;
  }
  PlantAsSqliteOpens(const PlantAsSqliteOpens&) = delete;
  PlantAsSqliteOpens& operator=(const PlantAsSqliteOpens&) = delete;

 private:
  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) && plant_) std::exchange(plant_, nullptr)();
    return unix_->xOpen(unix_, name, file, flags, outFlags);
  }
  static inline sqlite3_vfs* unix_ = nullptr;
  static inline std::function<void()> plant_;
  sqlite3_vfs vfs_{};
};

// Two processes that open one file by two names (hard links) each keep its changes in a log
// beside the name they used, and the changes of one are lost to the other: a file with more
// than one name is refused by every name, with what to do, and left as it was, as is one that
// gets a second name as it opens. With one name again, it opens.
TEST_F(SolutionFileTest, AFileWithASecondNameIsRefused) {
  const fs::path path = folder_ / "Mine.sqlite";
  ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
  const std::string before = content(path);
  fs::create_directories(folder_ / "elsewhere");
  const fs::path second = folder_ / "elsewhere" / "Second.sqlite";
  const auto refusal = [](const fs::path& name, int names) {
    return "The file \"" + name.string() + "\" cannot be opened: it has " + std::to_string(names) +
           " names (hard links), and changes made through one name could be lost through another; remove "
           "its other names, or open a copy of it.";
  };
  fs::create_hard_link(path, second);
  fs::create_hard_link(path, folder_ / "Third.sqlite");
  for (const fs::path& name : {path, second}) {
    SCOPED_TRACE(name.string());
    Status status;
    EXPECT_FALSE(File::open(name.string(), &status));
    EXPECT_EQ(status.code, errors::kUnableToOpenFile);
    EXPECT_EQ(status.message, refusal(name, 3));
  }
  EXPECT_EQ(content(path), before);
  EXPECT_EQ(names(), (std::vector<std::string>{"Mine.sqlite", "Third.sqlite", "elsewhere"})) << "nothing made beside it";

  fs::remove(second);
  fs::remove(folder_ / "Third.sqlite");
  {
    PlantAsSqliteOpens planted([&] { fs::create_hard_link(path, second); });
    Status status;
    EXPECT_FALSE(File::open(path.string(), &status));
    EXPECT_EQ(status.code, errors::kUnableToOpenFile);
    EXPECT_EQ(status.message, refusal(path, 2));
  }
  EXPECT_EQ(content(path), before);

  fs::remove(second);
  Status status;
  EXPECT_TRUE(File::open(path.string(), &status)) << status.message;
}

// Other users who may add or rename items in a solution file's folder may put their own where
// SQLite keeps the file's changes, between any look and SQLite's open of them: a file in such a
// folder (sticky or not, as /tmp is) is neither opened nor made there. A folder its group may
// write in is the user's own while the group has no other member.
TEST_F(SolutionFileTest, AFileInAFolderOthersMayChangeIsRefused) {
  const uid_t self = ::geteuid();
  const std::string team = "other members of its Group may change what is in it";
  const std::string everyone = "others may change what is in it";
  const struct Case {
    const char* what;
    mode_t mode;
    std::vector<uid_t> members;  // of the folder's group
    bool theirs;                 // the folder belongs to another user
    std::string why;             // empty: the file opens
  } cases[] = {
      {"one's own", 0700, {self}, false, ""},
      {"others may read", 0755, {self, self + 1}, false, ""},
      {"a group of the user alone may write", 0775, {self}, false, ""},
      {"a group of the user alone, named in the list too", 0775, {self, self}, false, ""},
      {"a group with another member may write", 0775, {self, self + 1}, false, team},
      {"a group whose list names no user may write", 0770, {self, static_cast<uid_t>(-1)}, false, team},
      {"every user may write", 0777, {self}, false, everyone},
      {"every user may write, sticky as /tmp is", 01777, {self}, false, everyone},
      {"another user's", 0755, {self}, true, "it belongs to another User"},
  };
  const fs::path place = folder_ / "place";
  const fs::path path = place / "Mine.sqlite";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.theirs && self != 0) {
      std::cout << "skipped (another user's folder needs root): " << c.what << "\n";
      continue;
    }
    fs::remove_all(place);
    fs::create_directory(place);
    ASSERT_EQ(::chmod(place.c_str(), 0700), 0);
    ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
    const std::string before = content(path);
    ASSERT_EQ(::chmod(place.c_str(), c.mode), 0);
    if (c.theirs) {
      ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
    }
    struct stat placed {};
    ASSERT_EQ(::stat(place.c_str(), &placed), 0);
    setGroupMembersForTesting(placed.st_gid, c.members);

    Status status;
    std::unique_ptr<File> file = File::open(path.string(), &status);
    const std::string advice = c.theirs ? "" : "chmod go-w " + place.string() + ", or ";
    if (c.why.empty()) {
      EXPECT_TRUE(file) << status.message;
    } else {
      EXPECT_FALSE(file);
      EXPECT_EQ(status.code, errors::kUnableToOpenFile);
      EXPECT_EQ(status.message, "The file \"" + path.string() + "\" cannot be opened: its folder \"" + place.string() +
                                    "\"; " + c.why +
                                    ", and other users could put their own items where the file keeps its changes "
                                    "beside it: " + advice + "move it into a folder only you may change.");
      EXPECT_EQ(content(path), before);
      const fs::path made = place / "New.sqlite";
      const std::string madeRefusal = "The file \"" + made.string() + "\" cannot be made: its folder \"" + place.string() +
                                      "\"; " + c.why +
                                      ", and other users could put their own items where the file keeps its changes "
                                      "beside it: " + advice + "make it in a folder only you may change.";
      EXPECT_FALSE(File::create(made.string(), "New", &status));
      EXPECT_EQ(status.code, errors::kUnableToCreateFile);
      EXPECT_EQ(status.message, madeRefusal);
      status = writeDemoSolutionFile(made.string());
      EXPECT_EQ(status.code, errors::kUnableToCreateFile);
      EXPECT_EQ(status.message, madeRefusal);
      std::vector<std::string> there;
      for (const auto& entry : fs::directory_iterator(place)) there.push_back(entry.path().filename().string());
      EXPECT_EQ(there, std::vector<std::string>{"Mine.sqlite"}) << "nothing made in the folder";
    }
    file.reset();
    ::chmod(place.c_str(), 0700);
  }
}

// The table both owner rules answer alike (the plug-in's runs it too): the folder a solution
// file lies in, judged with the one wording of each verdict.
TEST(OwnerRuleTable, TheHostJudgesEachFolderAsTheTableSays) {
  owner_rule::Folders folders;
  folders.eachCase([](const owner_rule::Case& c, const std::string& folder) {
    EXPECT_EQ(whyOthersMayChange(folder), c.why);
    const std::string path = folder + "/Mine.sqlite";
    const std::string advice = c.why == "it belongs to another User" ? "" : "chmod go-w " + folder + ", or ";
    EXPECT_EQ(sharedFolderRefusal(path, folder, "opened"),
              c.why.empty() ? ""
                            : "The file \"" + path + "\" cannot be opened: its folder \"" + folder + "\"; " + c.why +
                                  ", and other users could put their own items where the file keeps its changes "
                                  "beside it: " + advice + "move it into a folder only you may change.");
  });
}

// A pipe where SQLite keeps a file's changes, put there by another user in a folder others may
// write in, or by anyone as SQLite opens the file, is never opened to be waited on: the open
// returns, refused, and the pipe is left as it was. (Those put there as SQLite opens the file
// may be written by this user, so that the opening of an unguarded SQLite does not wait either.)
TEST_F(SolutionFileTest, APipeWhereChangesGoIsNeverWaitedOn) {
  const fs::path path = folder_ / "Mine.sqlite";
  const struct Case {
    const char* beside;
    mode_t folderMode;
    bool asSqliteOpens;  // else before the file is opened
    std::string message;
  } cases[] = {
      {"-wal", 01777, false,
       "its folder \"" + folder_.string() + "\"; others may change what is in it, and other users could put their own "
       "items where the file keeps its changes beside it: chmod go-w " + folder_.string() +
           ", or move it into a folder only you may change."},
      {"-wal", 0700, true, "\"" + path.string() + "-wal\", where it keeps its changes, is no plain file; move it away and open the file again."},
      {"-shm", 0700, true, "\"" + path.string() + "-shm\", where it keeps its changes, is no plain file; move it away and open the file again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.beside) + (c.asSqliteOpens ? " as SQLite opens the file" : " before"));
    ::chmod(folder_.c_str(), 0700);
    empty();
    ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
    const std::string before = content(path);
    const fs::path pipe = path.string() + c.beside;
    ASSERT_EQ(::chmod(folder_.c_str(), c.folderMode), 0);
    Status status;
    if (c.asSqliteOpens) {
      PlantAsSqliteOpens planted([&] { ::mkfifo(pipe.c_str(), 0600); });
      EXPECT_FALSE(File::open(path.string(), &status));
    } else {
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0444), 0);
      EXPECT_FALSE(File::open(path.string(), &status));
    }
    EXPECT_EQ(status.code, errors::kUnableToOpenFile);
    EXPECT_EQ(status.message, "The file \"" + path.string() + "\" cannot be opened: " + c.message);
    struct stat info {};
    EXPECT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(content(path), before);
  }
  ::chmod(folder_.c_str(), 0700);
}

// A folder on the way to a solution file's folder that other users may change lets them rename
// the folder in it, or swap it for one of theirs as the file opens, so that the file's records
// go into their file and its log is left in the user's folder. A folder on the way is harmless
// where others may not change it, or where it is sticky and the item in it is the user's or
// root's (then only its owner may move it), links followed as the system follows them; else
// the file is neither opened nor made there.
TEST_F(SolutionFileTest, AFolderOnTheWayThatOthersMayMoveIsRefused) {
  const uid_t self = ::geteuid();
  const std::string team = "other members of its Group may change what is in it";
  const std::string everyone = "others may change what is in it";
  const fs::path above = folder_ / "above";
  const fs::path between = above / "between";
  const fs::path mine = between / "mine";
  const fs::path links = folder_ / "links";
  enum Way { Direct, LinkInLinks };
  const struct Case {
    const char* what;
    mode_t aboveMode;
    std::vector<uid_t> members;  // of the folders' group
    uid_t betweenOwner;
    mode_t linksMode;
    Way way;
    fs::path folder;  // the folder at fault; empty: the file opens
    fs::path item;
    std::string why;
  } cases[] = {
      {"a team folder above the user's", 02775, {self, self + 1}, self, 0755, Direct, above, between, team + ", and it is not sticky"},
      {"a team folder above the user's, sticky", 03775, {self, self + 1}, self, 0755, Direct, {}, {}, ""},
      {"a group of the user alone above", 02775, {self}, self, 0755, Direct, {}, {}, ""},
      {"every user may write above, sticky as /tmp is", 01777, {self}, self, 0755, Direct, {}, {}, ""},
      {"every user may write above, not sticky", 0777, {self}, self, 0755, Direct, above, between,
       everyone + ", and it is not sticky"},
      {"sticky above, the folder in it another user's", 01777, {self}, 65534, 0755, Direct, above, between,
       everyone + ", and \"" + between.string() + "\" belongs to another User"},
      {"another user's folder on the way", 0755, {self}, 65534, 0755, Direct, between, mine, "it belongs to another User"},
      {"a link in a folder every user may write", 0755, {self}, self, 0777, LinkInLinks, links, links / "to-mine",
       everyone + ", and it is not sticky"},
      {"a link in a sticky folder, the link the user's", 0755, {self}, self, 01777, LinkInLinks, {}, {}, ""},
      {"a link leading through a team folder", 02775, {self, self + 1}, self, 0755, LinkInLinks, above, between,
       team + ", and it is not sticky"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.betweenOwner == 65534 && self != 0) {
      std::cout << "skipped (another user's folder needs root): " << c.what << "\n";
      continue;
    }
    empty();
    fs::create_directories(mine);
    fs::create_directories(links);
    // The modes meant, whatever the umask made.
    for (const fs::path& folder : {above, between, mine, links}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const fs::path file = mine / "Mine.sqlite";
    ASSERT_TRUE(writeDemoSolutionFile(file.string()).ok());
    const std::string before = content(file);
    fs::create_symlink("../above/between/mine", links / "to-mine");
    ASSERT_EQ(::chmod(above.c_str(), c.aboveMode), 0);
    ASSERT_EQ(::chmod(links.c_str(), c.linksMode), 0);
    if (c.betweenOwner != self) {
      ASSERT_EQ(::chown(between.c_str(), c.betweenOwner, c.betweenOwner), 0);
    }
    for (const fs::path& folder : {above, between, mine, links}) {
      struct stat info {};
      ASSERT_EQ(::stat(folder.c_str(), &info), 0);
      setGroupMembersForTesting(info.st_gid, c.members);
    }
    const fs::path path = c.way == Direct ? file : links / "to-mine" / "Mine.sqlite";
    const fs::path made = path.parent_path() / "New.sqlite";

    Status status;
    std::unique_ptr<File> opened = File::open(path.string(), &status);
    if (c.why.empty()) {
      EXPECT_TRUE(opened) << status.message;
      opened.reset();
      EXPECT_TRUE(writeDemoSolutionFile(made.string()).ok());
      continue;
    }
    EXPECT_FALSE(opened);
    // What would make the folder serve: nothing but moving the file where it is another user's;
    // where it is the user's, closing it, or, where it is not sticky, the sticky bit.
    const std::string folder = c.folder.string();
    const std::string advice = c.why == "it belongs to another User" ? ""
                               : c.why.find("not sticky") != std::string::npos
                                   ? "chmod go-w " + folder + ", or, for a folder shared on purpose, chmod +t " + folder + "; or "
                                   : "chmod go-w " + folder + ", or ";
    const auto refusal = [&](const fs::path& at, const std::string& verb) {
      return "The file \"" + at.string() + "\" cannot be " + verb + ": the folder \"" + folder +
             "\" on the way to it; " + c.why + ", so other users could put an item of their own in place of \"" +
             c.item.string() + "\" and lead the file's records into theirs: " + advice +
             (verb == "made" ? "make it in" : "move it into") + " a folder on a way that only you and the system may change.";
    };
    EXPECT_EQ(status.code, errors::kUnableToOpenFile);
    EXPECT_EQ(status.message, refusal(path, "opened"));
    EXPECT_FALSE(File::create(made.string(), "New", &status));
    EXPECT_EQ(status.code, errors::kUnableToCreateFile);
    EXPECT_EQ(status.message, refusal(made, "made"));
    status = writeDemoSolutionFile(made.string());
    EXPECT_EQ(status.code, errors::kUnableToCreateFile);
    EXPECT_EQ(status.message, refusal(made, "made"));
    EXPECT_TRUE(content(file) == before) << "the file is as it was";
    std::vector<std::string> there;
    for (const auto& entry : fs::directory_iterator(mine)) there.push_back(entry.path().filename().string());
    EXPECT_EQ(there, std::vector<std::string>{"Mine.sqlite"}) << "nothing made beside it";
  }
  ::chmod(above.c_str(), 0755);
  ::chmod(links.c_str(), 0755);
}

// Whatever is put at a solution file's name, or in place of a folder on its way (as another
// user swaps folders with RENAME_EXCHANGE), between the judging of the file and SQLite's open of
// it, is not opened: the file SQLite reaches must be the file judged. The item put there is
// left as it was, and nothing is made beside it, whether the file opens for a run or for a check.
TEST_F(SolutionFileTest, WhatTakesTheJudgedFilesPlaceAsItOpensIsNotOpened) {
  const fs::path mine = folder_ / "mine";
  const fs::path theirs = folder_ / "theirs";
  const fs::path path = mine / "Mine.sqlite";
  enum Swap { Folders, AnotherFile, APipe };
  const std::pair<const char*, Swap> swaps[] = {
      {"the folder swapped for another", Folders},
      {"another file renamed over it", AnotherFile},
      {"a pipe renamed over it", APipe},
  };
  for (const bool forCheck : {false, true}) {
    for (const auto& [what, swap] : swaps) {
      SCOPED_TRACE(std::string(what) + (forCheck ? ", for a check" : ", for a run"));
      empty();
      fs::create_directories(mine);
      fs::create_directories(theirs);
      // The modes meant, whatever the umask made.
      for (const fs::path& folder : {mine, theirs}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
      ASSERT_TRUE(writeDemoSolutionFile(path.string()).ok());
      ASSERT_TRUE(writeDemoSolutionFile((theirs / "Mine.sqlite").string()).ok());
      const std::string theirsBefore = content(theirs / "Mine.sqlite");
      Status status;
      {
        PlantAsSqliteOpens planted([&] {
          switch (swap) {
            case Folders: ::renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE); break;
            case AnotherFile: fs::rename(theirs / "Mine.sqlite", path); break;
            case APipe:
              ::mkfifo((theirs / "pipe").c_str(), 0600);
              fs::rename(theirs / "pipe", path);
              break;
          }
        });
        if (forCheck) {
          sqlite3* db = openForCheck(path.string(), &status);
          EXPECT_EQ(db, nullptr);
          sqlite3_close_v2(db);
        } else {
          EXPECT_FALSE(File::open(path.string(), &status));
        }
      }
      EXPECT_EQ(status.code, errors::kUnableToOpenFile);
      EXPECT_EQ(status.message, "The file \"" + path.string() +
                                    "\" cannot be opened: another item took its place as it was being opened, and "
                                    "was left as it is; open the file again.");
      if (swap != APipe) {
        EXPECT_TRUE(content(swap == Folders ? mine / "Mine.sqlite" : path) == theirsBefore) << "their file is as it was";
      }
      for (const fs::path& folder : {mine, theirs}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
          EXPECT_EQ(entry.path().filename().string().find("-"), std::string::npos) << entry.path() << " made";
        }
      }
    }
  }
}

TEST_F(SolutionFileTest, LeavesWhatIsAtThePathAndMakesNothing) {
  const fs::path existing = folder_ / "Existing.sqlite";
  std::ofstream(existing, std::ios::binary) << "someone's data";
  const fs::path folderThere = folder_ / "Folder";
  fs::create_directory(folderThere);
  const fs::path dangling = folder_ / "Dangling";
  fs::create_symlink(folder_ / "nowhere", dangling);
  const fs::path pipe = folder_ / "Pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string message;
  } cases[] = {
      {"a file", existing.string(), "A file already exists at "},
      {"a folder", folderThere.string(), "A file already exists at "},
      {"a link to nothing", dangling.string(), "A file already exists at "},
      {"a pipe", pipe.string(), "There is a pipe at \"" + pipe.string() + "\", not a plain file; a new file is made only where nothing is."},
      {"a device", "/dev/null", "There is a device at \"/dev/null\", not a plain file; a new file is made only where nothing is."},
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
