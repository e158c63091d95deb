// A fixture with a fresh demo solution "Sales" in memory, and short ways to ask it things.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/File.h"
#include "db/Solution.h"

namespace hostdb::testing {

// A statement and the text it answers.
struct SqlCase {
  const char* sql;
  const char* expected;
};

// The text result of `sql` on `file` with "," and CR, or the failure's code and message when
// the statement fails.
inline std::string textOf(File& file, const std::string& sql,
                          const std::vector<Value>& parameters = {}) {
  std::string out;
  Status s = file.executeSQLText(sql, parameters, ",", "\r", &out);
  if (!s.ok()) return "ERROR " + std::to_string(s.code) + ": " + s.message;
  return out;
}

// Each row of SQLite's own answer to `sql` on the file at `path`, read without the host, its
// columns joined by ",", the rows by "|"; "ERROR ..." when SQLite refuses it.
inline std::string storedRows(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "ERROR open";
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    out = std::string("ERROR ") + sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!out.empty()) out += "|";
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (c > 0) out += ",";
        out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      }
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

// Names that only letters beyond a-z tell apart: the host's upper() makes each pair one name,
// where SQLite alone would see two. `table` and `field` are the names a table and its field are
// made with; `tableAsked` and `fieldAsked` are how a statement may write the same names.
struct NamePair {
  const char* table;
  const char* tableAsked;
  const char* field;
  const char* fieldAsked;
};
inline constexpr NamePair kNamePairs[] = {
    {"\u00c9moji", "\u00e9moji", "\u00e9", "\u00c9"},       // Émoji, émoji; é, É
    {"Stra\u00dfe", "STRASSE", "\u00df", "ss"},               // Straße, STRASSE; ß, ss
    {"\u00c4pfel", "\u00c4PFEL", "\u00c4", "\u00e4"},       // Äpfel, ÄPFEL; Ä, ä
};

// `text` with {T}, {t}, {F} and {f} replaced by the pair's table and field as made ({T}, {F})
// and as asked for ({t}, {f}).
inline std::string withNames(std::string text, const NamePair& names) {
  const std::pair<const char*, const char*> marks[] = {
      {"{T}", names.table}, {"{t}", names.tableAsked}, {"{F}", names.field}, {"{f}", names.fieldAsked}};
  for (const auto& [mark, name] : marks) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + std::string_view(name).size())) {
      text.replace(at, 3, name);
    }
  }
  return text;
}

// A folder of its own in the temporary folder for each test, removed after it, and the path of
// a solution file `fileName` in it; createFile makes that file.
class FileOnDiskTest : public ::testing::Test {
 protected:
  explicit FileOnDiskTest(std::string fileName) : fileName_(std::move(fileName)) {}

  void SetUp() override {
    // Made by mkdtemp: a folder no other user may change, as a solution file's must be.
    std::string pattern = (std::filesystem::temp_directory_path() / "hostdb-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / fileName_).string();
  }
  void TearDown() override {
    file_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Makes the solution file at path_, named `name`, as file_.
  void createFile(const std::string& name) {
    Status status;
    file_ = File::create(path_, name, &status);
    ASSERT_TRUE(file_) << status.message;
  }

  std::filesystem::path dir_;
  std::string path_;
  std::unique_ptr<File> file_;

 private:
  std::string fileName_;
};

class DemoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Status status;
    file = createDemoSolution("", &status);
    ASSERT_TRUE(file) << status.message;
  }

  // The text result with "," and CR, or the failure's message when the statement fails.
  std::string text(const std::string& sql, const std::vector<Value>& parameters = {}) {
    return textOf(*file, sql, parameters);
  }

  int errorCode(const std::string& sql, const std::vector<Value>& parameters = {}) {
    std::string out;
    return file->executeSQLText(sql, parameters, ",", "\r", &out).code;
  }

  std::vector<Row> rows(const std::string& sql, const std::vector<Value>& parameters = {}) {
    std::vector<Row> out;
    Status s = file->executeSQL(sql, parameters, &out);
    EXPECT_TRUE(s.ok()) << sql << ": " << s.message;
    return out;
  }

  Status run(const std::string& sql) {
    std::string ignored;
    return file->executeSQLText(sql, {}, ",", "\r", &ignored);
  }

  // The text of a calculation's result, or the failure as "ERROR <code>".
  std::string eval(const std::string& calculation, const EvalOptions& options = {}) {
    Value v;
    Status s = file->evaluate(calculation, &v, options);
    if (!s.ok()) return "ERROR " + std::to_string(s.code);
    return v.asText();
  }

  std::unique_ptr<File> file;
};

}  // namespace hostdb::testing
