// A user's road through the record functions in ryx-host, on a solution file: add a record,
// find it, read, set and update its fields, remove it, then work by find criteria; after every
// step the host's own ExecuteSQL shows the table, and at the end the file itself is read.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_paths.h"
#include "plugin_support.h"
#include "db/SqlFunctions.h"
#include "sdk/SqliteEngine.h"

namespace {

using ryxhost::HostValue;

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

std::string content(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The whole table as the host's own ExecuteSQL gives it: records by "/", fields by "|".
const std::string kContacts =
    R"c(ExecuteSQL ( "SELECT rowid, \"Name\", \"City\", \"Credit\" FROM \"Contacts\" ORDER BY rowid" ; "|" ; "/" ))c";

const std::vector<std::uint8_t> kScan = {0x25, 'P', 'D', 'F', 0x00, 0xFF, 0x0D, 0x0A, 0x00, 0x7F};

class RecordRoadTest : public PluginTest {
 protected:
  struct Step {
    std::string calculation;
    std::string result;
    std::string table;  // the table afterwards; empty: not shown
  };

  // Another process's change of the table: the number field Credit made a text field of the
  // same name, and a number field Tier added.
  static std::vector<Step> creditMadeTextAndTierAdded() {
    return {{R"c(RyxTavrel_RemoveField( "Contacts" ; "Credit" ))c",
             "The field named \"Credit\" was removed from \"Contacts\".", ""},
            {R"c(RyxTavrel_AddField( "Contacts" ; "Credit" ; "Text" ))c",
             "A field named \"Credit\" was added to \"Contacts\".", ""},
            {R"c(RyxTavrel_AddField( "Contacts" ; "Tier" ; "Number" ))c",
             "A field named \"Tier\" was added to \"Contacts\".", ""}};
  }

  // Runs the steps in one ryx-host on the solution file and compares every printed result.
  void runSteps(const std::filesystem::path& solution, const std::vector<Step>& steps) {
    std::vector<std::string> arguments = {"--solution", solution.string()};
    std::string expected;
    for (const Step& step : steps) {
      arguments.push_back(step.calculation);
      expected += "> " + step.calculation + "\n" + step.result + "\n\n";
      if (!step.table.empty()) {
        arguments.push_back(kContacts);
        expected += "> " + kContacts + "\n" + step.table + "\n\n";
      }
    }
    const std::filesystem::path out = home() / "stdout.txt";
    const std::filesystem::path err = home() / "stderr.txt";
    std::string command = "HOME=" + quoted(home().string()) + " " + quoted(RYX_HOST_COMMAND);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command += " </dev/null >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << content(err);
    const std::string printed = content(out);
    // Compared step by step, so that a failure names its step.
    std::size_t from = 0;
    for (const Step& step : steps) {
      const std::string shown = "> " + step.calculation + "\n" + step.result + "\n\n";
      const std::size_t at = printed.find(shown, from);
      EXPECT_NE(at, std::string::npos) << "step: " << step.calculation << "\n---- printed:\n"
                                       << printed.substr(from, 2000);
      if (at == std::string::npos) return;
      from = at + shown.size();
      if (!step.table.empty()) {
        const std::string table = "> " + kContacts + "\n" + step.table + "\n\n";
        EXPECT_EQ(printed.compare(from, table.size(), table), 0)
            << "table after: " << step.calculation << "\n---- printed:\n"
            << printed.substr(from, 600);
        from += table.size();
      }
    }
  }
};

TEST_F(RecordRoadTest, AddFindReadSetUpdateAndRemove) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    // A scan in Ann Archer's photo, put there by the host itself.
    hostdb::Status status;
    auto engine = ryxhost::openDemoSolution(solution.string(), &status);
    ASSERT_TRUE(engine) << status.message;
    ryxhost::SQLRequest put;
    put.statement = u"UPDATE \"Contacts\" SET \"Photo\" = ? WHERE rowid = 1";
    put.parameters = {HostValue::fromContainer(u"scan.pdf", kScan)};
    ASSERT_EQ(engine->executeSQL(put).error, 0);
  }
  const std::string start =
      "1|Ann Archer|Boston|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
      "dale|Boston|75";
  runSteps(
      solution,
      {
          {"RyxTavrel_SetFieldValueByID( \"Invoices\" ; \"Scan\" ; Contacts::Photo ; 2 )",
           "Field updated.", start},
          {"RyxTavrel_GetFieldValueByFind( \"Invoices\" ; \"Scan\" ; \"Number=INV-1002\" )",
           "scan.pdf", ""},
          {"RyxTavrel_AddRecord( \"Contacts\" ; \"Name=Eve Evans¶City=0042¶Credit=0042.50\" )",
           "A record was added to \"Contacts\".", start + "/5|Eve Evans|0042|42.5"},
          {"RyxTavrel_FindRecords( \"Contacts\" ; \"City=0042\" ; \"rowid¶Name¶City\" ; \"\" ; \" "
           "| \" )",
           "5 | Eve Evans | 0042", ""},
          {"RyxTavrel_GetFieldValueByID( \"Contacts\" ; \"City\" ; 5 )", "0042", ""},
          {"RyxTavrel_SetFieldValueByID( \"Contacts\" ; \"City\" ; \"007 Lane\" ; 5 )",
           "Field updated.", start + "/5|Eve Evans|007 Lane|42.5"},
          {"RyxTavrel_UpdateRecordByID( \"Contacts\" ; 5 ; \"Name=Eve<CR>Evans¶Credit=1234.5678\" "
           ")",
           "The record with the FM Record ID 5 was updated in \"Contacts\".",
           start + "/5|Eve\nEvans|007 Lane|1234.5678"},
          // The current record: the window shows Ann Archer on a layout of Contacts.
          {"RyxTavrel_GetFieldValueByID( \"\" ; \"Name\" )", "Ann Archer", ""},
          {"RyxTavrel_SetFieldValueByID( \"\" ; \"City\" ; \"Cambridge\" )", "Field updated.",
           "1|Ann Archer|Cambridge|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
           "dale|Boston|75/5|Eve\nEvans|007 Lane|1234.5678"},
          {"RyxTavrel_RemoveRecordByID( \"Contacts\" ; 5 )",
           "The record with the FM Record ID 5 was removed from \"Contacts\".",
           "1|Ann Archer|Cambridge|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
           "dale|Boston|75"},
          {"RyxTavrel_FindRecords( \"Contacts\" ; \"City=5\" )", "", ""},
          // By criteria.
          {"RyxTavrel_GetFieldValueByFind( \"Contacts\" ; \"Name\" ; \"::CONTAINS::Name=a\" )",
           "Ann Archer\nBob Baker\ndana dale", ""},
          {"RyxTavrel_SetFieldValueByFind( \"Contacts\" ; \"Credit\" ; \"080\" ; \"City=boston\" )",
           "Field updated.",
           "1|Ann Archer|Cambridge|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
           "dale|Boston|80"},
          {"RyxTavrel_UpdateRecordByFind( \"Contacts\" ; \"Credit=0\" ; \"City=Cork\" )",
           "A record was updated in \"Contacts\".",
           "1|Ann Archer|Cambridge|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Cork|0/4|dana "
           "dale|Boston|80"},
          {"RyxTavrel_UpdateRecordByFind( \"Contacts\" ; \"::CONTAINS::Name=a\" ; \"City=Rome\" ; "
           "1 )",
           "One or more records were updated in \"Contacts\".",
           "1|Ann Archer|Rome|1500/2|Bob Baker|Rome|250.5/3|Cleo O'Brien|Cork|0/4|dana "
           "dale|Rome|80"},
          {"RyxTavrel_RemoveRecordByFind( \"Contacts\" ; \"City=Rome\" )",
           "A record was removed from \"Contacts\".",
           "2|Bob Baker|Rome|250.5/3|Cleo O'Brien|Cork|0/4|dana dale|Rome|80"},
          {"RyxTavrel_RemoveRecordByFind( \"Contacts\" ; \"City=Rome\" ; 1 )",
           "One or more records were removed from \"Contacts\".", "3|Cleo O'Brien|Cork|0"},
          {"RyxTavrel_RemoveRecordByFind( \"Contacts\" ; \"City=Rome\" ; 1 )",
           "ERROR: RemoveRecordByFind: No Records Found to Remove", "3|Cleo O'Brien|Cork|0"},
      });

  // The file itself, read without the plug-in.
  hostdb::Status status;
  auto engine = ryxhost::openSolution({solution.string()}, &status);
  ASSERT_TRUE(engine) << status.message;
  ryxhost::SQLRequest read;
  read.statement = u"SELECT \"Scan\" FROM \"Invoices\" WHERE rowid = 2";
  const ryxhost::SQLAnswer scan = engine->executeSQL(read);
  ASSERT_EQ(scan.error, 0);
  ASSERT_EQ(scan.rows.size(), 1u);
  EXPECT_EQ(scan.rows[0][0].binary, HostValue::fromContainer(u"scan.pdf", kScan).binary);
  read.statement = u"SELECT rowid, \"Name\", \"City\" FROM \"Contacts\"";
  const ryxhost::SQLAnswer left = engine->executeSQL(read);
  ASSERT_EQ(left.rows.size(), 1u);
  EXPECT_EQ(left.rows[0][1].text, u"Cleo O'Brien");
}

// Far more matches than the host's SQL engine reads as one condition of "rowid=N or …" terms
// as written: the one statement still changes every matching record, and nothing else.
TEST_F(RecordRoadTest, UpdateAndRemoveThousandsOfMatches) {
  const std::filesystem::path solution = home() / "Bulk.sqlite";
  {
    // 2,500 records beside the demo's four, added by the host itself: one, then doubled.
    hostdb::Status status;
    auto engine = ryxhost::openDemoSolution(solution.string(), &status);
    ASSERT_TRUE(engine) << status.message;
    const std::string copy =
        "INSERT INTO \"Contacts\" (\"Name\", \"City\", \"Credit\") SELECT \"Name\", "
        "\"City\", \"Credit\" FROM \"Contacts\" WHERE \"City\" = 'Bulk'";
    std::vector<std::string> statements = {
        "INSERT INTO \"Contacts\" (\"Name\", \"City\", \"Credit\") VALUES ('Bulk', 'Bulk', 1)"};
    statements.insert(statements.end(), 11, copy);   // 2,048
    statements.push_back(copy + " AND rowid <= 456");  // and 452 more
    for (const std::string& sql : statements) {
      std::string ignored;
      const hostdb::Status done = engine->file()->executeSQLText(sql, {}, "|", "/", &ignored);
      ASSERT_TRUE(done.ok()) << sql << ": " << done.message;
    }
  }
  const std::string demo =
      "1|Ann Archer|Boston|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
      "dale|Boston|75";
  const std::string demoRows = "SELECT rowid, \"Name\", \"City\", \"Credit\" FROM \"Contacts\" "
                               "WHERE rowid <= 4 ORDER BY rowid";
  ASSERT_EQ(sqliteAnswer(solution, "SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM \"Contacts\" "
                                   "WHERE \"City\" = 'Bulk'"),
            "2500|5|2504");

  runSteps(solution, {{"RyxTavrel_UpdateRecordByFind( \"Contacts\" ; \"City=Bulk\" ; "
                       "\"City=Moved¶Credit=7\" ; 1 )",
                       "One or more records were updated in \"Contacts\".", ""}});
  EXPECT_EQ(sqliteAnswer(solution, "SELECT \"City\", \"Credit\", COUNT(*), MIN(rowid), "
                                   "MAX(rowid) FROM \"Contacts\" WHERE rowid > 4 GROUP BY 1, 2"),
            "Moved|7|2500|5|2504");
  EXPECT_EQ(sqliteAnswer(solution, demoRows), demo);

  runSteps(solution, {{"RyxTavrel_RemoveRecordByFind( \"Contacts\" ; \"City=Moved\" ; 1 )",
                       "One or more records were removed from \"Contacts\".", ""}});
  EXPECT_EQ(sqliteAnswer(solution, "SELECT COUNT(*) FROM \"Contacts\""), "4");
  EXPECT_EQ(sqliteAnswer(solution, demoRows), demo);
}

// A table whose name reads like a schema change is read and written like any other: its record
// checks and finds run at once, never in the schema-change queue.
TEST_F(RecordRoadTest, ATableNamedLikeASchemaChangeIsReadAndWrittenAtOnce) {
  const std::filesystem::path solution = home() / "Drop.sqlite";
  {
    hostdb::Status status;
    auto engine = ryxhost::openDemoSolution(solution.string(), &status);
    ASSERT_TRUE(engine) << status.message;
    for (const char* sql : {"CREATE TABLE \"Drop Table\" (\"Name\" varchar, \"Scan\" blob)",
                            "INSERT INTO \"Drop Table\" (\"Name\") VALUES ('kept')"}) {
      std::string ignored;
      const hostdb::Status done = engine->file()->executeSQLText(sql, {}, "|", "/", &ignored);
      ASSERT_TRUE(done.ok()) << sql << ": " << done.message;
    }
  }
  runSteps(solution,
           {{R"c(RyxTavrel_GetFieldValueByID( "Drop Table" ; "Name" ; 1 ))c", "kept", ""},
            {R"c(RyxTavrel_SetFieldValueByID( "Drop Table" ; "Name" ; "changed" ; 1 ))c",
             "Field updated.", ""},
            {R"c(RyxTavrel_SetFieldValueByFind( "Drop Table" ; "Scan" ; Contacts::Photo ; "Name=changed" ))c",
             "Field updated.", ""}});
  EXPECT_EQ(sqliteAnswer(solution, "SELECT rowid, \"Name\" FROM \"Drop Table\""), "1|changed");
}

// The find and record functions as their callers rely on them, in ryx-host on the demo solution:
// % and _ are LIKE's wildcards, an empty begins-with, ends-with or contains value matches every
// record, and an FMRecID of 0 or below counts as absent (the current record, Ann Archer's, for
// the field functions; the missing-id answer for the others). A FieldValues item that names no
// field is refused before anything changes; "\;" keeps a ";" in a value. After every step the
// host's own ExecuteSQL shows the table.
TEST_F(RecordRoadTest, FindsAndRecordIDsAsCallersRelyOnThem) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  const std::string start =
      "1|Ann Archer|Boston|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
      "dale|Boston|75";
  const std::string tail = start.substr(start.find("/2|"));
  const std::string noValue =
      "\". Write a \";\" inside a value as \"\\;\" and a line break as \"<CR>\".";
  runSteps(
      solution,
      {
          // Wildcards and empty values.
          {R"c(RyxTavrel_FindRecords( "Contacts" ; "::BEGINS-WITH::Name=B%r" ; "Name" ))c",
           "Bob Baker", start},
          {R"c(RyxTavrel_FindRecords( "Contacts" ; "::CONTAINS::Name=o_b" ; "Name" ))c",
           "Cleo O'Brien", start},
          {R"c(RyxTavrel_FindRecords( "Contacts" ; "::BEGINS-WITH::Name=" ; "Name" ))c",
           "Ann Archer\nBob Baker\nCleo O'Brien\ndana dale", start},
          {R"c(RyxTavrel_GetFieldValueByFind( "Contacts" ; "Name" ; "::ENDS-WITH::City=" ))c",
           "Ann Archer\nBob Baker\nCleo O'Brien\ndana dale", start},
          {R"c(RyxTavrel_SetFieldValueByFind( "Contacts" ; "Credit" ; 5 ; "::CONTAINS::Name=" ))c",
           "Field updated.", "1|Ann Archer|Boston|5" + tail},
          // Record ids of 0 and below.
          {R"c(RyxTavrel_GetFieldValueByID( "" ; "City" ; 0 ))c", "Boston",
           "1|Ann Archer|Boston|5" + tail},
          {R"c(RyxTavrel_SetFieldValueByID( "" ; "City" ; "X" ; 0 ; 1 ))c", "Field updated.",
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_GetFieldValueByID( "" ; "City" ; -1 ))c", "X", "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_SetFieldValueByID( "" ; "City" ; "Y" ; 2.5 ))c",
           "ERROR: SetFieldValueByID: Invalid Record ID: \"2.5\".", "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_UpdateRecordByID( "Contacts" ; 0 ; "City=Y" ))c",
           "ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of the "
           "record to update ('FMRecID' parameter).",
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_RemoveRecordByID( "Contacts" ; -1 ))c",
           "ERROR: RemoveRecordByID: You must specify the FileMaker Internal Record ID of the "
           "record to remove ('FMRecID' parameter).",
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_RemoveRecordByFind( "Contacts" ; "rowid=0" ))c",
           "ERROR: RemoveRecordByFind: No Records Found to Remove", "1|Ann Archer|X|5" + tail},
          // Field values that name no field.
          {R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Smith; Jones" ))c",
           "ERROR: AddRecord: A field value names no field: \"Jones" + noValue,
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Solo¶just a stray line" ))c",
           "ERROR: AddRecord: A field value names no field: \"just a stray line" + noValue,
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_UpdateRecordByID( "Contacts" ; 2 ; "City=Chicago; IL" ))c",
           "ERROR: UpdateRecordByID: A field value names no field: \"IL" + noValue,
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_UpdateRecordByFind( "Contacts" ; "Name=Bob Baker" ; "City=Paris¶=Rome" ))c",
           "ERROR: UpdateRecordByFind: A field value names no field: \"Rome" + noValue,
           "1|Ann Archer|X|5" + tail},
          {R"c(RyxTavrel_AddRecord( "Contacts" ; "¶Name=Smith\; Jones;¶City=Oslo¶" ))c",
           "A record was added to \"Contacts\".",
           "1|Ann Archer|X|5" + tail + "/5|Smith; Jones|Oslo|"},
      });
}

}  // namespace

namespace {

// Names with accents, mixed case and blanks, sorted by FindRecords and by the host's own
// ExecuteSQL in the Unicode binary order of the host's SQL (its ExecuteSQL page): by code point,
// a blank before letters, capitals before small letters, an accented letter after z.
TEST_F(RecordRoadTest, FindRecordsSortsNamesAsTheHostsSQLDoes) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  std::vector<Step> steps;
  for (const char* name : {"zed", "\xC3\x89mile", "Anna", "alpha", "Zed", "emile", "Ann Zed"}) {
    steps.push_back({std::string("RyxTavrel_AddRecord( \"Contacts\" ; \"Name=") + name + "¶City=Oslo\" )",
                     "A record was added to \"Contacts\".", ""});
  }
  const std::string ascending = "Ann Zed\nAnna\nZed\nalpha\nemile\nzed\n\xC3\x89mile";
  const std::string descending = "\xC3\x89mile\nzed\nemile\nalpha\nZed\nAnna\nAnn Zed";
  steps.push_back({"RyxTavrel_FindRecords( \"Contacts\" ; \"City=Oslo\" ; \"Name\" ; \"Name=asc\" )", ascending, ""});
  steps.push_back({"RyxTavrel_FindRecords( \"Contacts\" ; \"City=Oslo\" ; \"Name\" ; \"Name=DESC\" )", descending, ""});
  // A second sort field only orders what the first leaves level.
  steps.push_back({"RyxTavrel_FindRecords( \"Contacts\" ; \"City=Boston\" ; \"Name\" ; \"City=asc¶Name=desc\" )",
                   "dana dale\nAnn Archer", ""});
  // A hostile sort: a field that is not there, and a name that tries to reach the statement.
  steps.push_back({"RyxTavrel_FindRecords( \"Contacts\" ; \"City=Oslo\" ; \"Name\" ; \"Nope=asc\" )",
                   "ERROR: FindRecords: Error Finding Records: Error Executing SQL; FileMaker Error: The field named \"Nope\" does "
                   "not exist.",
                   ""});
  steps.push_back({"RyxTavrel_FindRecords( \"Contacts\" ; \"City=Oslo\" ; \"Name\" ; \"Name\\\" DESC, \\\"City=asc\" )",
                   "ERROR: FindRecords: There was an error parsing the SortFields parameter: Invalid Variable Name: Name\" DESC, "
                   "\"City; Variable Names cannot contain the following: \",',$,{,},;",
                   ""});
  steps.push_back({R"c(ExecuteSQL ( "SELECT \"Name\" FROM \"Contacts\" WHERE \"City\" = 'Oslo' ORDER BY \"Name\"" ; "" ; "|" ))c",
                   "Ann Zed|Anna|Zed|alpha|emile|zed|\xC3\x89mile", ""});
  steps.push_back({R"c(ExecuteSQL ( "SELECT MIN(\"Name\") + '|' + MAX(\"Name\") FROM \"Contacts\"" ; "" ; "" ))c", "Ann Archer|\xC3\x89mile", ""});
  runSteps(solution, steps);

  // The records themselves, read by SQLite without the host: stored as written.
  EXPECT_EQ(sqliteAnswer(solution, "SELECT \"Name\" FROM \"Contacts\" WHERE \"City\" = 'Oslo' ORDER BY rowid"),
            "zed/\xC3\x89mile/Anna/alpha/Zed/emile/Ann Zed");
}

}  // namespace

namespace {

// The host keeps only ROWID and ROWMODID for itself: a table may have fields named OID and
// _ROWID_, which the plug-in adds, writes, reads and finds by like any other, while "rowid"
// still names the record id. Tried as a user, then as a hostile user who wants the record id
// through those names.
TEST_F(RecordRoadTest, FieldsNamedOidAndRowidAliasAreFieldsLikeAnyOther) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  runSteps(
      solution,
      {
          {R"c(RyxTavrel_AddTable( "Aliases" ; "oid=Text¶Label=Text" ))c", "A table named \"Aliases\" was added.", ""},
          {R"c(RyxTavrel_AddField( "Aliases" ; "_rowid_" ; "Number" ))c",
           "A field named \"_rowid_\" was added to \"Aliases\".", ""},
          {R"c(RyxTavrel_GetFieldTypes( "Aliases" ))c", "oid=Text\nLabel=Text\n_rowid_=Number", ""},
          {R"c(RyxTavrel_AddRecord( "Aliases" ; "oid=first¶Label=a¶_rowid_=70" ))c", "A record was added to \"Aliases\".", ""},
          {R"c(RyxTavrel_AddRecord( "Aliases" ; "oid=second¶Label=b¶_rowid_=1" ))c", "A record was added to \"Aliases\".", ""},
          {R"c(RyxTavrel_FindRecords( "Aliases" ; "rowid=2" ; "rowid¶oid¶_rowid_¶Label" ))c", "2,second,1,b", ""},
          {R"c(RyxTavrel_FindRecords( "Aliases" ; "_rowid_=70" ; "rowid¶oid" ))c", "1,first", ""},
          {R"c(RyxTavrel_FindRecords( "Aliases" ; "oid=second" ; "rowid" ))c", "2", ""},
          {R"c(RyxTavrel_GetFieldValueByID( "Aliases" ; "oid" ; 1 ))c", "first", ""},
          {R"c(RyxTavrel_SetFieldValueByID( "Aliases" ; "_rowid_" ; 5 ; 2 ))c", "Field updated.", ""},
          {R"c(RyxTavrel_UpdateRecordByID( "Aliases" ; 1 ; "oid=changed" ))c",
           "The record with the FM Record ID 1 was updated in \"Aliases\".", ""},
          {R"c(RyxTavrel_RemoveRecordByFind( "Aliases" ; "oid=second" ))c", "A record was removed from \"Aliases\".", ""},
          {R"c(RyxTavrel_AddRecord( "Aliases" ; "oid=third¶_rowid_=2" ))c", "A record was added to \"Aliases\".", ""},
          // Hostile: the names do not reach the record id, and a field named ROWID stays refused.
          {R"c(RyxTavrel_SetFieldValueByID( "Aliases" ; "oid" ; 9 ; 3 ))c", "Field updated.", ""},
          {R"c(RyxTavrel_FindRecords( "Aliases" ; "_rowid_=3" ; "rowid" ))c", "", ""},
          {R"c(RyxTavrel_AddField( "Aliases" ; "ROWID" ; "Number" ))c",
           "ERROR: AddField: Invalid Field Name: ROWID; ROWID and ROWMODID are the host's own columns.", ""},
          {R"c(ExecuteSQL ( "SELECT ROWID, \"oid\", \"_rowid_\", \"Label\", ROWMODID FROM \"Aliases\" ORDER BY ROWID" ; "|" ; "/" ))c",
           "1|changed|70|a|1/3|9|2||1", ""},
      });

  // The file itself, read by SQLite without the host: the record ids and the fields' own values.
  EXPECT_EQ(sqliteAnswer(solution, "SELECT rowid, \"oid\", \"_rowid_\", \"Label\" FROM \"Aliases\" ORDER BY rowid"),
            "1|changed|70|a/3|9|2|NULL");
  EXPECT_EQ(sqliteAnswer(solution, "SELECT name FROM pragma_table_info('Aliases')"), "oid/Label/_rowid_");
}

// Table and field names written otherwise than they were made, in letters beyond a-z, name what
// the host resolves them to on every record road: the plug-in's own field checks fold them as
// the host's upper() does, and a name that folds to no field stays refused.
TEST_F(RecordRoadTest, FieldsNamedBeyondAToZAreFoundWrittenOtherwise) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  runSteps(
      solution,
      {
          {R"c(RyxTavrel_AddTable( "Ü" ; "é=Text¶Straße=Number" ))c", "A table named \"Ü\" was added.", ""},
          {R"c(RyxTavrel_AddRecord( "ü" ; "É=Ann¶STRASSE=12" ))c", "A record was added to \"ü\".", ""},
          {R"c(RyxTavrel_FindRecords( "Ü" ; "É=ann" ; "rowid¶É¶strasse" ))c", "1,Ann,12", ""},
          {R"c(RyxTavrel_UpdateRecordByFind( "ü" ; "É=Ann" ; "STRASSE=13" ; 1 ))c",
           "One or more records were updated in \"ü\".", ""},
          {R"c(RyxTavrel_GetFieldValueByFind( "Ü" ; "É" ; "straße=13" ))c", "Ann", ""},
          {R"c(RyxTavrel_GetFieldValueByID( "ü" ; "STRASSE" ; 1 ))c", "13", ""},
          {R"c(RyxTavrel_SetFieldValueByID( "Ü" ; "É" ; "Zed" ; 1 ))c", "Field updated.", ""},
          {R"c(RyxTavrel_UpdateRecordByID( "ü" ; 1 ; "strasse=14" ))c",
           "The record with the FM Record ID 1 was updated in \"ü\".", ""},
          // Hostile: E is no é, and Strase no Straße.
          {R"c(RyxTavrel_AddRecord( "ü" ; "E=Bob" ))c", "ERROR: AddRecord: A Field named \"E\" does not exist in \"ü\".", ""},
          {R"c(RyxTavrel_FindRecords( "Ü" ; "Strase=14" ; "É" ))c",
           "ERROR: FindRecords: A Field named \"Strase\" does not exist in \"Ü\".", ""},
          {R"c(ExecuteSQL ( "SELECT ROWID, \"é\", \"Straße\" FROM \"Ü\"" ; "|" ; "/" ))c", "1|Zed|14", ""},
          {R"c(RyxTavrel_RemoveRecordByFind( "ü" ; "É=zed" ; 1 ))c", "One or more records were removed from \"ü\".", ""},
          {R"c(ExecuteSQL ( "SELECT COUNT(*) FROM \"Ü\"" ; "" ; "" ))c", "0", ""},
      });
  EXPECT_EQ(sqliteAnswer(solution, "SELECT COUNT(*) FROM \"Ü\""), "0");
}

}  // namespace

// Numbers keep every digit on the user's road: added, found by equality, read by id, changed,
// read again through ExecuteSQLEx's stored rows and in a calculation, by the host's own SQL, in
// the file opened again by a second run, and in the file itself.
TEST_F(RecordRoadTest, NumbersKeepEveryDigit) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  struct Number {
    std::string written;
    std::string printed;
    std::string changed;  // written by UpdateRecordByID, printed as it is
  };
  const std::vector<Number> numbers = {
      {"10047366521384092155398427106498721362163", "10047366521384092155398427106498721362163",
       "10047366521384092155398427106498721362164"},
      {"-10047366521384092155398427106498721362163", "-10047366521384092155398427106498721362163", "-1"},
      {"12345678901234567891", "12345678901234567891", "12345678901234567890.5"},
      {"0.12345678901234567891", "0.12345678901234567891", "0.1234567890123456789"},
      {"1234567890.123456789", "1234567890.123456789", "-1234567890.123456789"},
      {"0", "0", "97000970009700097"},
      {"1e3", "1000", "0.1"},
      {".5", "0.5", "0.25"},
  };
  std::vector<Step> added = {
      {R"c(RyxTavrel_AddTable( "Nums" ; "Key=Text¶N=Number" ))c", "A table named \"Nums\" was added.", ""}};
  std::vector<Step> changed;
  std::string table;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const Number& n = numbers[i];
    const std::string id = std::to_string(i + 1);
    const std::string key = "k" + id;
    added.push_back({"RyxTavrel_AddRecord( \"Nums\" ; \"Key=" + key + "¶N=" + n.written + "\" )",
                     "A record was added to \"Nums\".", ""});
    added.push_back({"RyxTavrel_FindRecords( \"Nums\" ; \"N=" + n.printed + "\" ; \"Key¶N\" )", key + "," + n.printed, ""});
    added.push_back({"RyxTavrel_GetFieldValueByID( \"Nums\" ; \"N\" ; " + id + " )", n.printed, ""});
    changed.push_back({"RyxTavrel_UpdateRecordByID( \"Nums\" ; " + id + " ; \"N=" + n.changed + "\" )",
                       "The record with the FM Record ID " + id + " was updated in \"Nums\".", ""});
    changed.push_back({"RyxTavrel_FindRecords( \"Nums\" ; \"N=" + n.changed + "\" ; \"Key\" )", key, ""});
    changed.push_back({"RyxTavrel_ExecuteSQLEx( \"\" ; \"SELECT \\\"N\\\" FROM \\\"Nums\\\" WHERE \\\"Key\\\" = ?\" ; 1 ; \"\" ; \"\" ; \"" +
                           key + "\" )",
                       "", ""});
    changed.push_back({"RyxTavrel_GetRecordData( 0 ; 0 )", n.changed, ""});
    table += (i > 0 ? "/" : "") + key + "|" + n.changed;
  }
  // The neighbour of a 41-digit key is another record.
  added.push_back({"RyxTavrel_FindRecords( \"Nums\" ; \"N=10047366521384092155398427106498721362164\" ; \"Key\" )", "", ""});
  // Arithmetic on a stored row and on a field by the host's own SQL, with and without "?".
  changed.push_back({"RyxTavrel_ExecuteSQLEx( \"\" ; \"SELECT \\\"N\\\" FROM \\\"Nums\\\" WHERE \\\"Key\\\" = 'k1'\" ; 1 )", "", ""});
  changed.push_back({"RyxTavrel_GetRecordData( 0 ; 0 ) + 1", "10047366521384092155398427106498721362165", ""});
  changed.push_back({R"c(ExecuteSQL ( "SELECT \"N\" * 2 FROM \"Nums\" WHERE \"Key\" = 'k3'" ; "" ; "" ))c",
                     "24691357802469135781", ""});
  changed.push_back({R"c(ExecuteSQL ( "SELECT \"Key\" FROM \"Nums\" WHERE \"N\" = ?" ; "" ; "" ; 10047366521384092155398427106498721362164 ))c",
                     "k1", ""});
  // Calculations of the host, printed by ryx-host through the SDK stand-in.
  changed.push_back({"Code ( \"aaaa\" )", "97000970009700097", ""});
  changed.push_back({"12345678901234567891 * 10 + 1", "123456789012345678911", ""});
  runSteps(solution, added);
  runSteps(solution, changed);

  // A second run on the file written and closed by the first.
  runSteps(solution,
           {{R"c(ExecuteSQL ( "SELECT \"Key\", \"N\" FROM \"Nums\" ORDER BY rowid" ; "|" ; "/" ))c", table, ""},
            {R"c(ExecuteSQL ( "SELECT \"Key\" FROM \"Nums\" ORDER BY \"N\"" ; "" ; "," ))c", "k5,k2,k7,k4,k8,k6,k3,k1", ""}});
  // The file itself, read by SQLite without the host: the digits as written.
  EXPECT_EQ(sqliteAnswer(solution, "SELECT \"Key\", \"N\" FROM \"Nums\" ORDER BY rowid"), table);
}

// The window's current record removed: as on the host, the next record (or, past the last, the
// one before) becomes current, so that the field functions called without an FMRecID read and
// change a record that is there; with no record left there is none, and they ask for an id
// instead of answering that a field was changed. The file, read by SQLite, holds every change.
TEST_F(RecordRoadTest, TheCurrentRecordRemovedGivesWayToAnother) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  const std::string noID =
      "You must specify the FileMaker Internal Record ID of the record that contains the field to ";
  runSteps(
      solution,
      {
          {R"c(RyxTavrel_RemoveRecordByID( "Contacts" ; 1 ))c",
           "The record with the FM Record ID 1 was removed from \"Contacts\".",
           "2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana dale|Boston|75"},
          {"Get ( RecordID ) & \" \" & Contacts::Name", "2 Bob Baker", ""},
          {R"c(RyxTavrel_GetFieldValueByID( "" ; "Name" ))c", "Bob Baker", ""},
          {R"c(RyxTavrel_SetFieldValueByID( "" ; "City" ; "Nowhere" ))c", "Field updated.",
           "2|Bob Baker|Nowhere|250.5/3|Cleo O'Brien|Dublin|0/4|dana dale|Boston|75"},
          {R"c(RyxTavrel_RemoveRecordByID( "Contacts" ; 4 ))c",
           "The record with the FM Record ID 4 was removed from \"Contacts\".",
           "2|Bob Baker|Nowhere|250.5/3|Cleo O'Brien|Dublin|0"},
          {R"c(RyxTavrel_RemoveRecordByID( "Contacts" ; 2 ))c",
           "The record with the FM Record ID 2 was removed from \"Contacts\".",
           "3|Cleo O'Brien|Dublin|0"},
          {R"c(RyxTavrel_SetFieldValueByID( "" ; "Credit" ; " 007.50" ))c", "Field updated.",
           "3|Cleo O'Brien|Dublin|7.5"},
          {R"c(RyxTavrel_RemoveRecordByFind( "Contacts" ; "Credit=7.5" ))c",
           "A record was removed from \"Contacts\".", ""},
          {"Get ( RecordID )", "0", ""},
          {R"c(RyxTavrel_GetFieldValueByID( "" ; "Name" ))c",
           "ERROR: GetFieldValueByID: " + noID + "get ('FMRecID' parameter).", ""},
          {R"c(RyxTavrel_SetFieldValueByID( "" ; "City" ; "Ghost" ))c",
           "ERROR: SetFieldValueByID: " + noID + "update ('FMRecID' parameter).", ""},
          {R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Eve" ))c",
           "A record was added to \"Contacts\".", "5|Eve||"},
          {R"c(RyxTavrel_GetFieldValueByID( "" ; "Name" ))c", "Eve", ""},
      });
  EXPECT_EQ(sqliteAnswer(solution, "SELECT rowid, \"Name\", \"City\", \"Credit\" FROM \"Contacts\""),
            "5|Eve|NULL|NULL");
}

// ryx-host reading its calculations from a pipe, as a person types them, so that another
// process can change the file between two of them; each answer is read as it is printed.
class TypedHost {
 public:
  TypedHost(const std::filesystem::path& home, const std::filesystem::path& solution) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::setenv("HOME", home.c_str(), 1);
      ::execl(RYX_HOST_COMMAND, RYX_HOST_COMMAND, "--solution", solution.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~TypedHost() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  // What the calculation answered: the lines printed after it, up to a marker's answer.
  std::string answer(const std::string& calculation) {
    const std::string marker = "\"end of answer " + std::to_string(++asked_) + "\"";
    const std::string typed = calculation + "\n" + marker + "\n";
    if (::write(to_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return "(not typed)";
    const std::string shown = "> " + calculation + "\n";
    const std::string end = "\n\n> " + marker + "\nend of answer " + std::to_string(asked_) + "\n";
    char buffer[4096];
    while (printed_.find(end) == std::string::npos) {
      const ssize_t got = ::read(from_, buffer, sizeof buffer);
      if (got <= 0) return "(ended)";
      printed_.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t from = printed_.find(shown);
    const std::size_t to = printed_.find(end);
    std::string result = from == std::string::npos || from > to ? "(not shown)" : printed_.substr(from + shown.size(), to - from - shown.size());
    printed_.erase(0, to + end.size());
    return result;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int asked_ = 0;
  std::string printed_;
};

// A second ryx-host changes the solution file between two calculations of the first: a number
// field made again as a text field, and a field added. The first writes and finds by the fields
// as they are now, and the file, read by SQLite, holds the text as written.
TEST_F(RecordRoadTest, AFieldChangedByAnotherProcessIsWrittenAsItIsNow) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  TypedHost first(home(), solution);
  EXPECT_EQ(first.answer(R"c(RyxTavrel_UpdateRecordByID( "Contacts" ; 2 ; "Credit=0012.50" ))c"),
            "The record with the FM Record ID 2 was updated in \"Contacts\".");
  runSteps(solution, creditMadeTextAndTierAdded());
  EXPECT_EQ(first.answer(R"c(RyxTavrel_UpdateRecordByID( "Contacts" ; 2 ; "Credit=0075" ))c"),
            "The record with the FM Record ID 2 was updated in \"Contacts\".");
  EXPECT_EQ(first.answer(R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Eve¶Credit=007¶Tier=0002.0" ))c"),
            "A record was added to \"Contacts\".");
  EXPECT_EQ(first.answer(R"c(RyxTavrel_FindRecords( "Contacts" ; "Credit=0075" ; "rowid¶Credit" ))c"),
            "2,0075");
  EXPECT_EQ(sqliteAnswer(solution, "SELECT rowid, \"Credit\", \"Tier\" FROM \"Contacts\" WHERE rowid IN (2, 5)"),
            "2|0075|NULL/5|007|2");
}

// The first ryx-host has run two queries and keeps them; a second makes a number field a text
// field and adds a field. The first's kept queries read the fields as they are now: the text
// joined to 1, and the field added.
TEST_F(RecordRoadTest, AQueryKeptBeforeAnotherProcessChangedAFieldReadsItAsItIsNow) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  TypedHost first(home(), solution);
  const std::string plus = R"c(ExecuteSQL ( "SELECT Credit + 1 FROM Contacts WHERE ROWID = 2" ; "" ; "" ))c";
  const std::string all = R"c(ExecuteSQL ( "SELECT * FROM Contacts WHERE ROWID = 2" ; "|" ; "" ))c";
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(first.answer(plus), "251.5");
    EXPECT_EQ(first.answer(all), "Bob Baker|Chicago|1975-11-30|250.5|14:00:00|2023-02-11 16:40:00||Boston|Bob Baker (Chicago)");
  }
  std::vector<Step> steps = creditMadeTextAndTierAdded();
  steps.push_back({R"c(RyxTavrel_UpdateRecordByID( "Contacts" ; 2 ; "Credit=0075¶Tier=3" ))c",
                   "The record with the FM Record ID 2 was updated in \"Contacts\".", ""});
  runSteps(solution, steps);
  EXPECT_EQ(first.answer(plus), "00751");
  const std::string after = first.answer(all);
  EXPECT_EQ(after.size() >= 7 ? after.substr(after.size() - 7) : after, "|0075|3") << after;
}
