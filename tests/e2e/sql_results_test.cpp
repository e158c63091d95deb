// The text results of ExecuteSQL, ExecuteSQLEx and FindRecords, called from calculations of the
// stand-in host, against the host's own ExecuteSQL calculation of the same statement: the same
// text, with the separators given, except that every line end inside a value (LF, CR LF) comes
// back as one carriage return. On the demo solution "Sales" and on a table of 100,000 rows
// (fewer under a sanitizer, which makes every call many times slower).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "db/File.h"
#include "plugin_support.h"
#include "sdk/SqliteEngine.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kBigRows = 20000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kBigRows = 20000;
#else
constexpr int kBigRows = 100000;
#endif
#else
constexpr int kBigRows = 100000;
#endif

std::u16string u16(const std::string& text) { return ryxhost::utf16FromUTF8(text); }

// `text` as a quoted text constant of a calculation.
std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result + "\"";
}

// The host's text as the plug-in's functions give it: every LF and CR LF one CR.
std::u16string withReturns(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    out += text[i] == u'\n' ? u'\r' : text[i];
  }
  return out;
}

// Equal texts; otherwise where they part, without printing megabytes.
::testing::AssertionResult sameText(const std::u16string& actual, const std::u16string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const std::size_t at = static_cast<std::size_t>(parted.first - actual.begin());
  const auto around = [at](const std::u16string& text) {
    return utf8(text.substr(at < 20 ? 0 : at - 20, 60));
  };
  return ::testing::AssertionFailure()
         << "lengths " << actual.size() << " and " << expected.size() << "; they part at unit "
         << at << ": \"" << around(actual) << "\" against \"" << around(expected) << "\"";
}

struct Case {
  const char* what;
  std::string calculation;  // a call of the plug-in's function
  std::string hostSQL;      // the host's ExecuteSQL of the same rows
  std::string fieldSeparator;
  std::string recordSeparator;
  std::string argument;  // the host's ExecuteSQL's one "?" value as a calculation, or none
};

class SQLResultsEndToEndTest : public PluginTest {
 protected:
  void TearDown() override {
    environment_.reset();
    PluginTest::TearDown();
  }

  void open(std::shared_ptr<ryxhost::SqliteEngine> engine) {
    ASSERT_NE(engine, nullptr);
    engine_ = std::move(engine);
    ryxhost::setHostEngine(engine_);
    ASSERT_EQ(start(), kInitLoaded);
    environment_ = ryxhost::newEnvironment(1);
  }

  std::u16string evaluate(const std::string& calculation) {
    ryxhost::HostValue value;
    const hostdb::Status status = engine_->evaluate(*environment_, u16(calculation), &value);
    EXPECT_TRUE(status.ok()) << calculation << ": " << status.message;
    return value.text;
  }

  // Each case's function against the host's ExecuteSQL; the host's answer must hold `rows`
  // records (-1: any number).
  void compare(const std::vector<Case>& cases, long rows = -1) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::string host = "ExecuteSQL( " + quoted(c.hostSQL) + " ; " + quoted(c.fieldSeparator) +
                         " ; " + quoted(c.recordSeparator);
      if (!c.argument.empty()) host += " ; " + c.argument;
      const std::u16string expected = evaluate(host + " )");
      ASSERT_NE(expected, u"?");
      if (rows >= 0) {
        const std::u16string record =
            c.recordSeparator.empty() ? u"\r" : u16(c.recordSeparator);
        long found = expected.empty() ? 0 : 1;
        for (std::size_t at = expected.find(record); at != std::u16string::npos;
             at = expected.find(record, at + record.size()))
          ++found;
        EXPECT_EQ(found, rows);
      }
      EXPECT_TRUE(sameText(evaluate(c.calculation), withReturns(expected)));
    }
  }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(SQLResultsEndToEndTest, DemoAnswersAsTheHostsOwnExecuteSQL) {
  hostdb::Status status;
  open(ryxhost::openDemoSolution({}, &status));
  // Values with line ends of both kinds, and text beyond ASCII.
  std::string ignored;
  ASSERT_TRUE(engine_->file()
                  ->executeSQLText("UPDATE \"Contacts\" SET \"City\" = 'Cork\nHarbour', \"Name\" = "
                                   "'Cléo O''Brien ☕' WHERE \"Name\" = 'Cleo O''Brien'",
                                   {}, ",", "\r", &ignored)
                  .ok());
  ASSERT_TRUE(engine_->file()
                  ->executeSQLText("UPDATE \"Invoices\" SET \"Number\" = 'INV-1002\r\n(paid in part)' "
                                   "WHERE \"Number\" = 'INV-1002'",
                                   {}, ",", "\r", &ignored)
                  .ok());
  const std::string contacts =
      "SELECT \"Name\", \"City\", \"Born\", \"Credit\", \"CallAt\", \"Created\", \"Label\" FROM "
      "\"Contacts\"";
  const std::string invoices =
      "SELECT \"Number\", \"Issued\", \"Due\", \"Amount\", \"Balance\" FROM \"Invoices\"";
  compare({
      {"ExecuteSQL, default separators", "RyxTavrel_ExecuteSQL( " + quoted(contacts) + " )",
       contacts, "", "", ""},
      {"ExecuteSQL, one-unit separators",
       "RyxTavrel_ExecuteSQL( " + quoted(invoices) + " ; \";\" ; \"~\" )", invoices, ";", "~", ""},
      {"ExecuteSQL, separators put back",
       "RyxTavrel_ExecuteSQL( " + quoted(contacts) + " ; \" | \" ; \"<br>\" )", contacts, " | ",
       "<br>", ""},
      {"ExecuteSQL, no rows",
       "RyxTavrel_ExecuteSQL( " + quoted(contacts + " WHERE \"Name\" = 'Nobody'") + " )",
       contacts + " WHERE \"Name\" = 'Nobody'", "", "", ""},
      {"ExecuteSQLEx, a value for its \"?\"",
       "RyxTavrel_ExecuteSQLEx( \"\" ; " + quoted(contacts + " WHERE \"City\" = ?") +
           " ; 0 ; \"\" ; \"\" ; \"Boston\" )",
       contacts + " WHERE \"City\" = ?", "", "", "\"Boston\""},
      {"ExecuteSQLEx, the file by name, separators put back",
       "RyxTavrel_ExecuteSQLEx( \"Sales\" ; " + quoted(invoices) + " ; 0 ; \"::\" ; \"//\" )",
       invoices, "::", "//", ""},
      {"FindRecords, sorted",
       "RyxTavrel_FindRecords( \"Contacts\" ; \"City=Boston\" ; \"Name¶City¶Born¶Credit\" ; "
       "\"Name=desc\" )",
       "SELECT \"Name\", \"City\", \"Born\", \"Credit\" FROM \"Contacts\" WHERE \"City\" = "
       "'Boston' ORDER BY \"Name\" DESC",
       "", "", ""},
      {"FindRecords, every field, separators put back",
       "RyxTavrel_FindRecords( \"Invoices\" ; \"::BEGINS-WITH::Number=INV\" ; \"\" ; \"\" ; "
       "\" | \" ; \"<br>\" )",
       "SELECT * FROM \"Invoices\"", " | ", "<br>", ""},
      {"FindRecords, one-unit separators",
       "RyxTavrel_FindRecords( \"Contacts\" ; \"::CONTAINS::Name=a\" ; \"Name¶City\" ; "
       "\"Name=asc\" ; \";\" ; \"~\" )",
       "SELECT \"Name\", \"City\" FROM \"Contacts\" WHERE \"Name\" LIKE '%a%' OR \"Name\" "
       "LIKE '%A%' ORDER BY \"Name\" ASC",
       ";", "~", ""},
  });
}

// A solution file whose table "Big" holds `rows` records, filled through SQLite.
std::shared_ptr<ryxhost::SqliteEngine> bigSolution(const std::filesystem::path& folder, int rows) {
  const std::string path = (folder / "Big.db").string();
  {
    hostdb::Status status;
    std::unique_ptr<hostdb::File> file = hostdb::File::create(path, "Big", &status);
    std::string ignored;
    if (file)
      status = file->executeSQLText(
          R"(CREATE TABLE "Big" ("Name" varchar, "City" varchar, "Credit" numeric, "Born" date))",
          {}, ",", "\r", &ignored);
    if (!file || !status.ok()) return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     R"(INSERT INTO "Big" ("Name", "City", "Credit", "Born") VALUES (?, ?, ?, ?))",
                     -1, &insert, nullptr);
  static const char* const kCities[] = {"Boston", "Zürich", "東京", "Montréal 🍁", "Dublin"};
  for (int i = 0; i < rows; ++i) {
    const std::string name = "Person number " + std::to_string(i);
    char born[16];
    std::snprintf(born, sizeof born, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
    sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (i % 7 == 6)
      sqlite3_bind_null(insert, 2);
    else
      sqlite3_bind_text(insert, 2, kCities[i % 5], -1, SQLITE_STATIC);
    sqlite3_bind_double(insert, 3, i * 1.25);
    sqlite3_bind_text(insert, 4, born, -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db);
  hostdb::Status status;
  return ryxhost::openSolution({path}, &status);
}

TEST_F(SQLResultsEndToEndTest, LargeResultsAnswerAsTheHostsOwnExecuteSQL) {
  open(bigSolution(home(), kBigRows));
  const std::string all = "SELECT \"Name\", \"City\", \"Credit\", \"Born\" FROM \"Big\"";
  const std::string sorted = all + " ORDER BY \"Name\" DESC";
  compare(
      {
          {"ExecuteSQL", "RyxTavrel_ExecuteSQL( " + quoted(all) + " )", all, "", "", ""},
          {"ExecuteSQL, separators put back",
           "RyxTavrel_ExecuteSQL( " + quoted(all) + " ; \" | \" ; \"<br>\" )", all, " | ",
           "<br>", ""},
          {"ExecuteSQLEx, a value for its \"?\"",
           "RyxTavrel_ExecuteSQLEx( \"\" ; " + quoted(all + " WHERE \"Credit\" >= ?") +
               " ; 0 ; \"\" ; \"\" ; 0 )",
           all + " WHERE \"Credit\" >= ?", "", "", "0"},
          {"FindRecords, sorted",
           "RyxTavrel_FindRecords( \"Big\" ; \"::BEGINS-WITH::Name=Person\" ; "
           "\"Name¶City¶Credit¶Born\" ; \"Name=desc\" )",
           sorted, "", "", ""},
      },
      kBigRows);
}

}  // namespace
