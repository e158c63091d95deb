// The ryx-host command, run the way a newcomer runs it: calculations on the command line or
// typed in, the demo solution, and the messages it gives for what goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_paths.h"
#include "plugin_support.h"
#include "db/Solution.h"
#include "db/SqlFunctions.h"
#include "sdk/SqliteEngine.h"

namespace {

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) {
    if (c == '\'')
      result += "'\\''";
    else
      result += c;
  }
  return result + "'";
}

std::string content(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

class RyxHostTest : public PluginTest {
 protected:
  // Runs ryx-host with these arguments (and `input` on its standard input) in the temporary
  // home.
  CommandRun run(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::string words;
    for (const std::string& argument : arguments) words += quoted(argument) + " ";
    return runWords(words, input);
  }

  // Runs ryx-host with arguments as a shell reads them from `words`, as a person pastes them.
  CommandRun runWords(const std::string& words, const std::string& input = "") {
    const std::filesystem::path in = home() / "stdin.txt";
    const std::filesystem::path out = home() / "stdout.txt";
    const std::filesystem::path err = home() / "stderr.txt";
    std::ofstream(in) << input;
    std::string command = "HOME=" + quoted(home().string()) + " " + runAs_;
    for (const std::string& word : command_) command += quoted(word) + " ";
    command += words + " <" + quoted(in.string()) + " >" + quoted(out.string()) + " 2>" +
               quoted(err.string());
    CommandRun result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = content(out);
    result.err = content(err);
    return result;
  }

  // Put before the command: a program that runs it as another user.
  std::string runAs_;
  // The words that start ryx-host, before the arguments.
  std::vector<std::string> command_ = {RYX_HOST_COMMAND};

  using Steps = std::vector<std::pair<std::string, std::string>>;

  // The calculations of `steps` run in one ryx-host run after `options`, and what it must print
  // of them: each calculation and its result.
  CommandRun runSteps(const Steps& steps, std::string* expected, std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = std::move(options);
    expected->clear();
    for (const auto& [calculation, result] : steps) {
      arguments.push_back(calculation);
      *expected += "> " + calculation + "\n" + result + "\n\n";
    }
    return run(arguments);
  }
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(RyxHostTest, EvaluatesCalculationsOnTheDemoSolution) {
  const CommandRun r =
      run({"RyxTavrel_Version( \"long\" )", "RyxTavrel_Configure( \"GET\" ; \"DebugMode\" )",
           "RyxTavrel_VersionAutoUpdate()"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "init answered 56")) << r.out;
  EXPECT_TRUE(contains(r.out, "Solution:  \"Sales\" (the demo solution, in memory)")) << r.out;
  EXPECT_TRUE(contains(r.out, "Functions: 39 registered (ryx-host --functions lists them)\n"))
      << r.out;
  EXPECT_FALSE(contains(r.out, "Registered functions:")) << "listed only when asked";
  EXPECT_TRUE(contains(r.out,
                       "> RyxTavrel_Version( \"long\" )\n"
                       "Ryx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1)\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out,
                       "> RyxTavrel_Configure( \"GET\" ; \"DebugMode\" )\n"
                       "Debugging is off.\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "> RyxTavrel_VersionAutoUpdate()\n02010000\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Session 1 ended; plug-in shut down.")) << r.out;
  EXPECT_EQ(r.err, "");
  // Like the host, the plug-in keeps its preferences in the user's home.
  EXPECT_EQ(filesNamed("Ryx Tavrel Prefs").size(), 0u) << "nothing was set";
  EXPECT_EQ(filesNamed("curl-ca-bundle.crt").size(), 1u);
}

TEST_F(RyxHostTest, ReadsCalculationsFromItsInput) {
  const CommandRun r =
      run({},
          "RyxTavrel_Configure( \"SET\" ; \"Colour\" ; \"blue\" )\n\n"
          "RyxTavrel_Configure( \"GET\" ; \"Colour\" )\nquit\nRyxTavrel_Version()\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "Preference set.\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "> RyxTavrel_Configure( \"GET\" ; \"Colour\" )\nblue\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "RyxTavrel_Version()")) << "\"quit\" ends the input";
  EXPECT_EQ(filesNamed("Ryx Tavrel Prefs").size(), 1u);
}

// The host's answers where its references name them: GetAsBoolean takes the "?" of a failed
// expression as 1 (its page), an unclosed parenthesis is 1207 (EvaluationError's page), and a
// text past what a text holds ("About choosing a field type") ends its calculation alone.
TEST_F(RyxHostTest, AnswersAsTheHostsCalculationReferenceSays) {
  const std::string grown =
      "Let ( [ t = Substitute ( \"xxxxxxxxxx\" ; \"x\" ; \"xxxxxxxxxx\" ) ; u = Substitute ( t ; \"x\" ; t ) ] ; "
      "Length ( Substitute ( u ; \"x\" ; Substitute ( u ; \"x\" ; t ) ) ) )";
  const Steps steps = {
      {"GetAsBoolean ( 1/0 ) & GetAsBoolean ( 0 )", "10"},
      {"Abs ( -1", "Error 1207: Unbalanced parenthesis."},
      {"1 +", "Error 1203: Unexpected end of calculation."},
      {grown, "Error 7: The text would be longer than 1000000000 characters, the most a text holds."},
      {"Length ( Substitute ( \"xxxxxxxxxx\" ; \"x\" ; \"xxxxxxxxxx\" ) )", "100"},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected);
  EXPECT_EQ(r.status, 3) << "a calculation failed; " << r.err;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
}

TEST_F(RyxHostTest, ExplainsItself) {
  const CommandRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: ryx-host [options] [calculation ...]", 0), 0u) << r.out;
  for (const char* option : {"--plugin", "--solution", "--api-version", "--app-type",
                             "--host-version", "--session", "--idle", "--functions"})
    EXPECT_TRUE(contains(r.out, option)) << option;
}

TEST_F(RyxHostTest, TakesTheHostsFacts) {
  const CommandRun r = run({"--api-version", "51", "--host-version", "Pro 10.0v3", "--app-type",
                            "2", "RyxTavrel_Version( \"auto update\" )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out,
                       "extension version 51, application type 2, version \"Pro 10.0v3\"; "
                       "init answered 56"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "02010000\n")) << r.out;
}

TEST_F(RyxHostTest, OpensTheSolutionFileItIsGiven) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(solution.string(), &status)) << status.message;
  }
  const CommandRun r = run({"--solution", solution.string(), "RyxTavrel_Version()"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "Solution:  \"Sales\" (" + solution.string() + ")")) << r.out;
  EXPECT_TRUE(contains(r.out, "Ryx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1)\n")) << r.out;
}

// The first value of the first row SQLite itself gives for `sql` on the file, without the
// host or the plug-in; the error text when there is none.
std::string sqliteValue(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value = "no row";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + file.string();
  }
  // The number order that the file's number fields declare.
  hostdb::detail::installSqlFunctions(db);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    value = std::string("error: ") + sqlite3_errmsg(db);
  } else if (sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    value = text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// With two files open, ExecuteSQLEx reads, writes and changes the structure of the file it
// names, and leaves the front file alone.
TEST_F(RyxHostTest, ExecuteSQLExWorksOnAnotherOpenFile) {
  const std::filesystem::path sales = home() / "Sales.sqlite";
  const std::filesystem::path notes = home() / "Notes.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(sales.string(), &status)) << status.message;
    std::shared_ptr<hostdb::File> file = hostdb::File::create(notes.string(), "Notes", &status);
    ASSERT_TRUE(file) << status.message;
    for (const char* statement :
         {"CREATE TABLE \"Memo\" (\"Text\" varchar, \"N\" numeric)",
          "INSERT INTO \"Memo\" (\"Text\", \"N\") VALUES ('hello', 1)",
          "INSERT INTO \"Memo\" (\"Text\", \"N\") VALUES ('it''s', 2)"}) {
      std::vector<hostdb::Row> rows;
      ASSERT_TRUE(file->executeSQL(statement, {}, &rows).ok()) << statement;
    }
  }
  const CommandRun r = run(
      {"--solution", sales.string(), "--solution", notes.string(),
       R"c(RyxTavrel_ExecuteSQLEx( " notes " ; "SELECT \"Text\" FROM \"Memo\" WHERE \"N\" = ?" ; 0 ; "" ; "" ; 2 ))c",
       R"c(RyxTavrel_ExecuteSQLEx( "Notes" ; "INSERT INTO \"Memo\" (\"Text\", \"N\") VALUES (?, ?)" ; 0 ; "" ; "" ; "from " & Get ( FileName ) ; 3 ))c",
       R"c(RyxTavrel_ExecuteSQLEx( "Notes" ; "CREATE TABLE \"Later\" (\"A\" varchar)" ))c",
       R"c(RyxTavrel_ExecuteSQLEx( "Notes" ; "SELECT COUNT(*) FROM \"Later\"" ))c"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Solution:  \"Sales\" (" + sales.string() + ")\n" +
                                  "           also open: \"Notes\" (" + notes.string() + ")\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "= ?\" ; 0 ; \"\" ; \"\" ; 2 )\nit's\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "varchar)\" )\nSQL Queued.\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "FROM \\\"Later\\\"\" )\n0\n"))
      << "made at idle, before the next calculation: " << r.out;

  EXPECT_EQ(sqliteValue(notes, "SELECT \"Text\" FROM \"Memo\" WHERE \"N\" = 3"), "from Sales");
  EXPECT_EQ(sqliteValue(notes, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Later'"), "1");
  EXPECT_EQ(sqliteValue(sales, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('Later', 'Memo')"),
            "0");
}

// A number field's value is one number on every road of the host's SQL, through the plug-in and
// through the host's own ExecuteSQL: joined by UNION, handed to NULLIF, COALESCE, MAX and MIN,
// compared with a text field either way round, and in the number functions, every digit of a
// number the plug-in stored. A count bound to "?" is refused as a written one is. What the
// plug-in writes is read back by SQLite itself.
TEST_F(RyxHostTest, ANumberFieldIsOneNumberOnEverySQLRoad) {
  const std::filesystem::path sales = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(sales.string(), &status)) << status.message;
  }
  const std::string fetch = R"c("SELECT \"Number\" FROM \"Invoices\" ORDER BY \"Number\" FETCH FIRST ? ROWS ONLY")c";
  const std::string refused =
      "ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: FETCH FIRST needs a whole number of rows of at least 1 near "
      "\"?\" (line 1, column 63).";
  const Steps steps = {
      {R"c(ExecuteSQL ( "SELECT \"ContactID\" FROM \"Invoices\" UNION SELECT 1 FROM \"Contacts\"" ; "" ; "/" ))c", "1/2"},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"Amount\" FROM \"Invoices\" UNION SELECT 99.90 FROM \"Contacts\" ORDER BY 1" ; "" ; "/" ))c",
       "99.9/480.75/1200"},
      {R"c(ExecuteSQL ( "SELECT NULLIF(\"ContactID\", 1) FROM \"Invoices\" ORDER BY \"Number\"" ; "" ; "/" ))c", "/2/"},
      {R"c(ExecuteSQL ( "SELECT COALESCE(NULLIF(\"Paid\", 200), -1) FROM \"Invoices\" ORDER BY \"Number\"" ; "" ; "/" ))c", "1200/-1/-1"},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"Number\" FROM \"Invoices\" WHERE NULLIF(\"Amount\", 1200) IS NULL" ))c", "INV-1001"},
      {R"c(ExecuteSQL ( "SELECT MAX(\"Amount\", 500), MIN(\"ContactID\", 1.5) FROM \"Invoices\" ORDER BY \"Number\"" ; "," ; "/" ))c",
       "1200,1/500,1.5/500,1"},
      {R"c(RyxTavrel_AddTable( "M" ; "V=Number¶T=Text" ))c", "A table named \"M\" was added."},
      {R"c(RyxTavrel_AddRecord( "M" ; "V=1000¶T=1e3" ))c", "A record was added to \"M\"."},
      {R"c(ExecuteSQL ( "SELECT COUNT(*) FROM \"M\" WHERE \"V\" = \"T\"" ; "" ; "" ) & ExecuteSQL ( "SELECT COUNT(*) FROM \"M\" WHERE \"T\" = \"V\"" ; "" ; "" ))c",
       "11"},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT COUNT(*) FROM \"M\" WHERE \"T\" = \"V\"" ))c", "1"},
      // The plug-in stores a number past a double's digits; the host's SQL computes with all of
      // them, and the plug-in writes what it computes.
      {R"c(RyxTavrel_AddRecord( "Invoices" ; "Number=L¶Amount=123456789012345678" ))c", "A record was added to \"Invoices\"."},
      {R"c(ExecuteSQL ( "SELECT ABS(\"Amount\"), FLOOR(\"Amount\" + 0.5), MOD(\"Amount\", 7) FROM \"Invoices\" WHERE \"Number\" = ?" ; "," ; "" ; "L" ))c",
       "123456789012345678,123456789012345678,1"},
      {R"c(ExecuteSQL ( "SELECT MOD(\"Amount\", 7) FROM \"Invoices\" WHERE \"Number\" = 'INV-1003'" ; "" ; "" ))c", "1.9"},
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "UPDATE \"Invoices\" SET \"Paid\" = MOD(\"Amount\", 7) + \"Amount\" WHERE \"Number\" = ?" ; 0 ; "" ; "" ; "L" ))c", ""},
      // A count bound to "?" that FETCH FIRST does not take, as the plug-in's user and as a
      // hostile one binds it.
      {"RyxTavrel_ExecuteSQLEx( \"\" ; " + fetch + " ; 0 ; \",\" ; \"|\" ; -1 )", refused},
      {"RyxTavrel_ExecuteSQLEx( \"\" ; " + fetch + " ; 0 ; \",\" ; \"|\" ; 0 )", refused},
      {"RyxTavrel_ExecuteSQLEx( \"\" ; " + fetch + " ; 0 ; \",\" ; \"|\" ; \"1; DROP TABLE M\" )", refused},
      {"RyxTavrel_ExecuteSQLEx( \"\" ; " + fetch + " ; 0 ; \",\" ; \"|\" ; 2 )", "INV-1001|INV-1002"},
      {"ExecuteSQL ( " + fetch + " ; \"\" ; \"/\" ; 0 )", "?"},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected, {"--solution", sales.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;

  EXPECT_EQ(sqliteValue(sales, R"(SELECT "Amount" || '/' || "Paid" FROM "Invoices" WHERE "Number" = 'L')"),
            "123456789012345678/123456789012345679");
  EXPECT_EQ(sqliteValue(sales, R"(SELECT COUNT(*) FROM "M")"), "1");
}

// A number is stored as the host writes it, whether written or bound to "?": a bound number
// is its own digits in a text field and in the text functions, a text past the host's numbers
// fails as the written number does, and one too near 0 for them is stored as 0, as the written
// one is. SQLite itself reads the cells back.
TEST_F(RyxHostTest, ANumberWrittenOrBoundIsStoredAsTheHostWritesIt) {
  const std::filesystem::path sales = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(sales.string(), &status)) << status.message;
  }
  const std::string outOfRange = "ERROR: ExecuteSQL: Error Executing SQL; FileMaker Error: The number is out of the host's range.";
  const Steps steps = {
      {R"c(RyxTavrel_AddTable( "B" ; "V=Number¶T=Text" ))c", "A table named \"B\" was added."},
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "INSERT INTO \"B\" (\"T\", \"V\") VALUES (?, ?)" ; 0 ; "" ; "" ; 10^20 ; 10^20 ))c", ""},
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "SELECT LENGTH(?), UPPER(?), \"V\" FROM \"B\" WHERE \"T\" = ?" ; 0 ; "," ; "" ; 10^20 ; 10^20 ; 10^20 ))c",
       "21,100000000000000000000,100000000000000000000"},
      {R"c(RyxTavrel_ExecuteSQL( "INSERT INTO \"B\" (\"V\", \"T\") VALUES ('1e400', 'past')" ))c", outOfRange},
      {R"c(RyxTavrel_ExecuteSQL( "INSERT INTO \"B\" (\"V\", \"T\") VALUES (1e400, 'past')" ))c", outOfRange},
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "UPDATE \"B\" SET \"V\" = ?" ; 0 ; "" ; "" ; "-1e400" ))c",
       "ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: The number is out of the host's range."},
      {R"c(RyxTavrel_ExecuteSQL( "INSERT INTO \"B\" (\"V\", \"T\") VALUES ('1e-500', 'near 0')" ))c", ""},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"T\" FROM \"B\" WHERE \"V\" > 1e399 OR \"V\" = 0" ))c", "near 0"},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected, {"--solution", sales.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;

  EXPECT_EQ(sqliteValue(sales, R"(SELECT group_concat(quote("T") || ':' || quote("V"), ' ') FROM (SELECT * FROM "B" ORDER BY rowid))"),
            "'100000000000000000000':'100000000000000000000' 'near 0':'0'");
}

// A host before 8.5 answers the catalog functions through calculations instead of the
// catalog tables; on the demo solution both roads give the same answers, errors included.
TEST_F(RyxHostTest, OlderHostsCatalogRoadAnswersAsTheNewerOne) {
  const std::vector<std::string> calculations = {
      R"c(RyxTavrel_GetTONames())c",
      R"c(RyxTavrel_TOExists( "invoices" ))c",
      R"c(RyxTavrel_GetFieldNames( " Contacts " ))c",
      R"c(RyxTavrel_GetFieldTypes( "Contacts" ))c",
      R"c(RyxTavrel_GetFieldNames( "Nowhere" ))c",
      R"c(RyxTavrel_GetLayoutNames)c",
      R"c(RyxTavrel_GetLayoutFieldNames( "Invoice List" ))c"};
  // What follows the host's lines: each calculation and its answer.
  const auto answers = [&](std::vector<std::string> options) {
    options.insert(options.end(), calculations.begin(), calculations.end());
    const CommandRun r = run(options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::size_t first = r.out.find("\n> ");
    return first == std::string::npos ? r.out : r.out.substr(first);
  };
  const std::string older = answers({"--api-version", "50", "--host-version", "Pro 8.0v3"});
  EXPECT_EQ(older, answers({}));
  EXPECT_TRUE(contains(older, "> RyxTavrel_GetFieldTypes( \"Contacts\" )\nName=Text\nCity=Text\n"
                              "Born=Date\nCredit=Number\nCallAt=Time\nCreated=Timestamp\n"
                              "Photo=Container\nSearchText=Global Text\nLabel=Calculation (Text)\n"))
      << older;
  EXPECT_TRUE(contains(older, "ERROR: GetFieldNames: A Table named \"Nowhere\" does not exist.\n"))
      << older;
}

// ---- The SQL functions on the demo solution ----

TEST_F(RyxHostTest, RunsTheSQLFunctionsOnTheDemoSolution) {
  // Each calculation with the result ryx-host prints for it.
  const Steps steps = {
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"Name\", \"City\" FROM \"Contacts\" WHERE \"City\" = 'Boston'" ; " | " ; "<br>" ))c",
       "Ann Archer | Boston<br>dana dale | Boston"},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"Name\" FROM \"Contacts\" WHERE \"Name\" = 'Nobody'" ))c",
       ""},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"City\" + '|' FROM \"Contacts\" WHERE \"Credit\" > 100" ; ";" ))c",
       "Boston|\nChicago|"},
      {R"c(RyxTavrel_ExecuteSQL( "  " ))c",
       "ERROR: ExecuteSQL: You must specify the SQL to execute ('SQL' parameter)."},
      // A schema change waits for idle time, which ryx-host gives after each calculation.
      {R"c(RyxTavrel_ExecuteSQL( "CREATE TABLE \"Notes\" (\"Text\" varchar)" ))c", "SQL Queued."},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT COUNT(*) FROM \"Notes\"" ))c", "0"},
      {R"c(RyxTavrel_ExecuteSQLEx( "Sales" ; "SELECT \"Name\" FROM \"Contacts\" WHERE \"Credit\" > ? AND \"City\" = ?" ; 0 ; "" ; "" ; 100 ; "Boston" ))c",
       "Ann Archer"},
      {R"c(RyxTavrel_ExecuteSQLEx( "Nowhere" ; "SELECT 1 FROM \"Contacts\"" ))c",
       "ERROR: ExecuteSQLEx: Error Executing SQL; FileMaker Error: No file named \"Nowhere\" is "
       "open."},
      {R"c(RyxTavrel_GetRecordDataRowCount())c", "0"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 0 ))c", "ERROR: GetRecordData: Row vector data is NULL."},
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "SELECT \"Name\", \"Born\", \"Credit\", \"CallAt\", \"Created\" FROM \"Contacts\" ORDER BY \"Name\"" ; 1 ))c",
       ""},
      {R"c(RyxTavrel_GetRecordDataRowCount())c", "4"},
      {R"c(RyxTavrel_GetRecordDataColumnCount())c", "5"},
      {R"c(RyxTavrel_GetRecordData( 1 ; 0 ))c", "Bob Baker"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 1 ))c", "4/12/1980"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 2 ))c", "1500"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 3 ))c", "9:30:00"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 4 ))c", "1/5/2023 10:15:00"},
      {R"c(RyxTavrel_GetRecordData( 4 ; 0 ))c", ""},
      {R"c(RyxTavrel_GetRecordData( 4294967296 ; 0 ))c", ""},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"City\" FROM \"Contacts\" WHERE \"Name\" = " & RyxTavrel_EscapeQuotes( "Cleo O'Brien" ) ))c",
       "Dublin"},
      {R"c(RyxTavrel_EscapeQuotes( "C:\dir" ))c", "'C:\\dir'"},
      {R"c(RyxTavrel_GetFMErrorText( 401 ))c", "No records match the request (401)"},
      {R"c(RyxTavrel_GetFMErrorText( "abc" ))c", "No error (0)"},
      {R"c(RyxTavrel_GetAsSQLDate( "3/5/2012" ))c", ""},
      {R"c(RyxTavrel_GetAsSQLTime( 13 ))c", ""},
      {R"c(RyxTavrel_GetAsSQLTimestamp( "" ))c", ""},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
}

TEST_F(RyxHostTest, HandsTheHostsTypedValuesThroughTheSQLFunctions) {
  const Steps steps = {
      {R"c(RyxTavrel_GetAsSQLDate( Date( 3 ; 5 ; 2012 ) ))c", "2012-03-05"},
      {R"c(RyxTavrel_GetAsSQLDate( Timestamp( Date( 3 ; 5 ; 2012 ) ; Time( 23 ; 59 ; 0 ) ) ))c",
       "2012-03-05"},
      {R"c(RyxTavrel_GetAsSQLTime( Time( 13 ; 5 ; 9.25 ) ))c", "13:05:09.250"},
      {R"c(RyxTavrel_GetAsSQLTime( Date( 3 ; 5 ; 2012 ) ))c", "00:00:00.000"},
      {R"c(RyxTavrel_GetAsSQLTimestamp( Timestamp( Date( 3 ; 15 ; 2024 ) ; Time( 13 ; 5 ; 9 ) ) ))c",
       "2024-03-15 13:05:09.000"},
      {R"c(RyxTavrel_GetAsSQLDate( Contacts::Born ))c", "1980-04-12"},
      {R"c(RyxTavrel_GetAsSQLTime( Contacts::Name ))c", ""},
      // "?" values keep their types: a date compared with dates, a number with numbers.
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "SELECT \"Name\" FROM \"Contacts\" WHERE \"Born\" < ? AND \"Credit\" >= ? ORDER BY \"Name\"" ; 0 ; ", " ; "" ; Date( 1 ; 1 ; 1990 ) ; 250.5 ))c",
       "Ann Archer\nBob Baker"},
      // Stored cells come back typed: the calculation computes with them.
      {R"c(RyxTavrel_ExecuteSQLEx( "" ; "SELECT \"Born\", \"Credit\", \"CallAt\", \"Created\" FROM \"Contacts\" WHERE \"Name\" = ?" ; 1 ; "" ; "" ; Contacts::Name ))c",
       ""},
      {"RyxTavrel_GetRecordDataRowCount", "1"},
      {"RyxTavrel_GetRecordDataColumnCount", "4"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 0 ) + 1)c", "4/13/1980"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 1 ) * 2)c", "3000"},
      {R"c(GetAsNumber( RyxTavrel_GetRecordData( 0 ; 2 ) ))c", "34200"},
      {R"c(RyxTavrel_GetRecordData( 0 ; 3 ) + 60)c", "1/5/2023 10:16:00"},
      {R"c(RyxTavrel_ExecuteSQL( "SELECT \"Name\" FROM \"Contacts\" WHERE \"Name\" = " & RyxTavrel_EscapeQuotes( GetValue( ExecuteSQL( "SELECT \"Name\" FROM \"Contacts\" WHERE \"City\" = 'Dublin'" ; "" ; "" ) ; 1 ) ) ))c",
       "Cleo O'Brien"},
      {R"c(RyxTavrel_GetFMErrorText( 400 + 1 ))c", "No records match the request (401)"},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
}

// ---- The schema functions on the demo solution ----

// Runs the calculations in one ryx-host run (idle time after each) and expects each result.
class RyxHostSchemaTest : public RyxHostTest {
 protected:
  void expectSteps(const Steps& steps, std::vector<std::string> options = {}) {
    std::string expected;
    const CommandRun r = runSteps(steps, &expected, std::move(options));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
  }
};

TEST_F(RyxHostSchemaTest, BuildsATableAndTakesItDownAgain) {
  // Each change answers at once; the catalog shows it once the host has given idle time, which
  // ryx-host does after each calculation.
  expectSteps({
      {R"c(RyxTavrel_AddTable( "Notes" ; "Title=Text¶Due=Global Date" ) & ¶ & RyxTavrel_TOExists( "Notes" ))c",
       "A table named \"Notes\" was added.\n0"},
      {R"c(RyxTavrel_GetTONames())c", "Contacts\nInvoices\nClients\nNotes"},
      {R"c(RyxTavrel_GetFieldTypes( "Notes" ))c", "Title=Text\nDue=Global Date"},
      {R"c(RyxTavrel_GetBaseTableNames())c",
       "Contacts=Contacts\nInvoices=Invoices\nClients=Contacts\nNotes=Notes"},
      {R"c(RyxTavrel_GetBaseTableNames( "Sales.Notes" ))c", "Notes"},
      {R"c(RyxTavrel_AddField( "Notes" ; "Pages" ; "number" ) & ¶ & RyxTavrel_FieldExists( "Notes" ; "Pages" ))c",
       "A field named \"Pages\" was added to \"Notes\".\n0"},
      {R"c(RyxTavrel_GetFieldTypes( "Notes" ; "pages" ) & ¶ & RyxTavrel_FieldExists( "Notes" ; "Pages" ))c",
       "Number\n1"},
      {R"c(RyxTavrel_RemoveField( "Notes" ; "Title" ) & ¶ & RyxTavrel_GetFieldNames( "Notes" ))c",
       "The field named \"Title\" was removed from \"Notes\".\nTitle\nDue\nPages"},
      {R"c(RyxTavrel_GetFieldTypes( "Notes" ))c", "Due=Global Date\nPages=Number"},
      {R"c(RyxTavrel_RemoveTable( "Notes" ) & ¶ & RyxTavrel_TOExists( "Notes" ))c",
       "The table with the table occurrence named \"Notes\" was removed.\n1"},
      {R"c(RyxTavrel_TOExists( "Notes" ) & ¶ & RyxTavrel_GetTONames())c",
       "0\nContacts\nInvoices\nClients"},
      // Refused before anything is sent: nothing to see after idle.
      {R"c(RyxTavrel_AddTable( "Prices" ; "Item=Text¶Price$=Number" ))c",
       "ERROR: AddTable: Invalid Field Name: Price$; Field Names cannot contain the "
       "following: \",',$,{,},;"},
      {R"c(RyxTavrel_AddTable( "Prices" ; "Item=Text¶Price=Number¶item=Date" ))c",
       "ERROR: AddTable: Duplicate Field Name: item"},
      {R"c(RyxTavrel_AddTable( "Prices" ; "Item=Text¶=Number" ))c",
       "ERROR: AddTable: You must specify the field names and field types for the new table "
       "('FieldDefinitions' parameter)."},
      {R"c(RyxTavrel_TOExists( "Prices" ))c", "0"},
  });
}

// The host's own reading of the front file's tables and fields, not through the plug-in.
const char kCatalogByTheHost[] =
    R"c(ExecuteSQL( "SELECT \"TableName\" FROM \"FileMaker_Tables\"" ; "" ; "," ) & "/" & ExecuteSQL( "SELECT \"TableName\", \"FieldName\" FROM \"FileMaker_Fields\"" ; ":" ; "," ))c";

// Schema changes that cannot happen, tried as a hostile user would: each is answered with its
// error at once, and after the host's idle time its tables and fields are as they were. The
// host's ExecuteSQL reads them before and after.
TEST_F(RyxHostSchemaTest, ChangesThatCannotHappenAreAnsweredWithTheirErrors) {
  const std::vector<std::pair<std::string, std::string>> changes = {
      {R"c(RyxTavrel_AddTable( "Nofile.T" ; "A=Text" ))c",
       "ERROR: AddTable: A File named \"Nofile\" is not open."},
      {R"c(RyxTavrel_AddField( "Nofile.Contacts" ; "Q" ; "Text" ; 0 ; 1 ))c",
       "ERROR: AddField: A File named \"Nofile\" is not open."},
      {R"c(RyxTavrel_AddTable( "A¶B" ; "A=Text" ))c",
       "ERROR: AddTable: Invalid Table Name: A\nB; Table Names cannot contain a line break."},
      {R"c(RyxTavrel_AddField( "Contacts" ; "X¶Y" ))c",
       "ERROR: AddField: Invalid Field Name: X\nY; Field Names cannot contain a line break."},
      {R"c(RyxTavrel_AddTable( "T9" ; "rowid=Text" ))c",
       "ERROR: AddTable: Invalid Field Name: rowid; ROWID and ROWMODID are the host's own "
       "columns."},
      {R"c(RyxTavrel_AddField( "Contacts" ; "RowModId" ))c",
       "ERROR: AddField: Invalid Field Name: RowModId; ROWID and ROWMODID are the host's own "
       "columns."},
      {R"c(RyxTavrel_AddTable( "T8" ; "Price$=Number" ))c",
       "ERROR: AddTable: Invalid Field Name: Price$; Field Names cannot contain the "
       "following: \",',$,{,},;"},
      {R"c(RyxTavrel_RemoveField( "Invoices" ; "rowid" ))c",
       "ERROR: RemoveField: Invalid Field Name: rowid; ROWID and ROWMODID are the host's own "
       "columns."},
      // Fields no record function could reach.
      {R"c(RyxTavrel_AddField( "Contacts" ; "a;b" ))c",
       "ERROR: AddField: Invalid Field Name: a;b; Field Names cannot contain the following: "
       "\",',$,{,},;"},
      {R"c(RyxTavrel_AddField( "Contacts" ; "c$d" ; "Number" ))c",
       "ERROR: AddField: Invalid Field Name: c$d; Field Names cannot contain the following: "
       "\",',$,{,},;"},
      {R"c(RyxTavrel_AddField( "Sales.Contacts" ; " e'f " ; "Text" ; 0 ; 1 ))c",
       "ERROR: AddField: Invalid Field Name: e'f; Field Names cannot contain the following: "
       "\",',$,{,},;"},
      {R"c(RyxTavrel_AddField( "Contacts" ; "g{h}" ; "Date" ; 1 ))c",
       "ERROR: AddField: Invalid Field Name: g{h}; Field Names cannot contain the following: "
       "\",',$,{,},;"},
      // Removals in a file that is not open, whichever checks are skipped.
      {R"c(RyxTavrel_RemoveField( "Nofile.Contacts" ; "City" ; 1 ; 1 ))c",
       "ERROR: RemoveField: A File named \"Nofile\" is not open."},
      {R"c(RyxTavrel_RemoveField( "Nofile.Contacts" ; "City" ; 1 ; 0 ))c",
       "ERROR: RemoveField: A File named \"Nofile\" is not open."},
      {R"c(RyxTavrel_RemoveField( "Nofile.Contacts" ; "City" ; 0 ; 1 ))c",
       "ERROR: RemoveField: A File named \"Nofile\" is not open."},
      {R"c(RyxTavrel_RemoveField( "Nofile.Contacts" ; "City" ))c",
       "ERROR: RemoveField: A File named \"Nofile\" is not open."},
      {R"c(RyxTavrel_RemoveTable( "Nofile.Contacts" ))c",
       "ERROR: RemoveTable: A File named \"Nofile\" is not open."},
  };
  const auto runAll = [&](std::vector<std::string> arguments) {
    arguments.push_back(kCatalogByTheHost);
    for (const auto& change : changes) arguments.push_back(change.first);
    arguments.push_back(kCatalogByTheHost);
    return run(arguments);
  };
  const CommandRun r = runAll({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const auto& [calculation, answer] : changes)
    EXPECT_TRUE(contains(r.out, "> " + calculation + "\n" + answer + "\n\n")) << r.out;
  const std::string catalog = std::string("> ") + kCatalogByTheHost + "\n";
  const std::size_t before = r.out.find(catalog);
  const std::size_t after = r.out.rfind(catalog);
  ASSERT_NE(before, after) << r.out;
  const std::string tables = r.out.substr(before + catalog.size(),
                                          r.out.find('\n', before + catalog.size()) - before -
                                              catalog.size());
  EXPECT_EQ(tables.rfind("Contacts,Invoices,Clients/Contacts:Name,", 0), 0u) << tables;
  EXPECT_TRUE(contains(r.out.substr(after), catalog + tables + "\n")) << r.out;

  // On a host that runs no SQL for a plug-in, every schema function answers at once; nothing
  // is left for idle time.
  const std::string refused =
      "Error Executing SQL; FileMaker Error: Function referred to is not supported in this "
      "context (1225)";
  const CommandRun older = run(
      {"--api-version", "51", "--host-version", "Pro 10.0v3",
       R"c(RyxTavrel_AddTable( "New" ; "A=Text" ))c",
       R"c(RyxTavrel_AddField( "Contacts" ; "X" ))c",
       R"c(RyxTavrel_AddField( "Contacts" ; "X" ; "Text" ; 0 ; 1 ))c",
       R"c(RyxTavrel_RemoveTable( "Contacts" ))c",
       R"c(RyxTavrel_RemoveField( "Contacts" ; "Name" ))c",
       R"c(RyxTavrel_RemoveField( "Contacts" ; "Name" ; 1 ; 1 ))c",
       R"c(TableNames( Get( FileName ) ) & "/" & FieldNames( Get( FileName ) ; "Contacts" ))c"});
  EXPECT_EQ(older.status, 0) << older.err;
  for (const std::string& expected :
       {"( \"New\" ; \"A=Text\" )\nERROR: AddTable: Error Adding Table: " + refused + "\n",
        "( \"Contacts\" ; \"X\" )\nERROR: AddField: Error Adding Field: " + refused + "\n",
        "; 0 ; 1 )\nERROR: AddField: Error Adding Field: " + refused + "\n",
        std::string("( \"Contacts\" )\nERROR: RemoveTable: A Table named \"Contacts\" does not "
                    "exist.\n"),
        std::string("( \"Contacts\" ; \"Name\" )\nERROR: RemoveField: A Table named \"Contacts\" "
                    "does not exist.\n"),
        "; 1 ; 1 )\nERROR: RemoveField: Error Removing Field: " + refused + "\n",
        std::string("\nContacts\nInvoices\nClients/Name\nCity\nBorn\nCredit\nCallAt\nCreated\n"
                    "Photo\nSearchText\nLabel\n")})
    EXPECT_TRUE(contains(older.out, expected)) << expected << "\n---\n" << older.out;
}

// The same table or field asked for twice before the host's idle time, as a user would and as
// a hostile one would (another letter case, blanks, the calling file named in one call and
// left out in the other, a statement of one's own): the second is refused at once, and after
// idle time the host's ExecuteSQL finds what the first asked for and nothing of the second. A
// table dropped before idle time cannot be made again before it: the host may refuse the drop.
TEST_F(RyxHostSchemaTest, TheSameTableOrFieldTwiceBeforeIdleTime) {
  const auto fieldsOf = [](const std::string& table) {
    return "ExecuteSQL( \"SELECT \\\"FieldName\\\" FROM \\\"FileMaker_Fields\\\" WHERE "
           "\\\"TableName\\\" = '" + table + "'\" ; \"\" ; \",\" )";
  };
  const Steps steps = {
      {R"c(RyxTavrel_AddTable( "T" ; "A=Text" ) & "|" & RyxTavrel_AddTable( "T" ; "B=Number" ))c",
       "A table named \"T\" was added.|ERROR: AddTable: A Table named \"T\" already exists."},
      {R"c(RyxTavrel_AddField( "Contacts" ; "Z" ) & "|" & RyxTavrel_AddField( "Contacts" ; "z" ; "Number" ))c",
       "A field named \"Z\" was added to \"Contacts\".|ERROR: AddField: A Field named \"z\" "
       "already exists in \"Contacts\"."},
      {R"c(RyxTavrel_AddTable( "Sales.U" ; "A=Text" ) & "|" & RyxTavrel_AddTable( " u " ; "B=Number" ))c",
       "A table named \"U\" was added.|ERROR: AddTable: A Table named \"u\" already exists."},
      {R"c(RyxTavrel_AddField( "Contacts" ; "Y" ) & "|" & RyxTavrel_AddField( "sales.CONTACTS" ; "y " ; "Text" ; 0 ; 1 ))c",
       "A field named \"Y\" was added to \"Contacts\".|ERROR: AddField: A Field named \"y \" "
       "already exists in \"CONTACTS\"."},
      {R"c(RyxTavrel_ExecuteSQL( "CREATE TABLE V (\"X\" varchar)" ) & "|" & RyxTavrel_AddTable( "v" ; "B=Number" ) & "|" & RyxTavrel_AddField( "V" ; "x" ; "Text" ; 0 ; 1 ))c",
       "SQL Queued.|ERROR: AddTable: A Table named \"v\" already exists.|ERROR: AddField: A "
       "Field named \"x\" already exists in \"V\"."},
      {R"c(RyxTavrel_RemoveTable( "T" ) & "|" & RyxTavrel_AddTable( "T" ; "C=Date" ))c",
       "The table with the table occurrence named \"T\" was removed.|ERROR: AddTable: A Table "
       "named \"T\" already exists."},
      {fieldsOf("T") + " & \"/\" & " + fieldsOf("U") + " & \"/\" & " + fieldsOf("V"), "/A/X"},
      {fieldsOf("Contacts"),
       "Name,City,Born,Credit,CallAt,Created,Photo,SearchText,Label,Z,Y"},
  };
  // Two changes in one calculation take two idle calls.
  expectSteps(steps, {"--idle", "2"});
}

// Changes asked for before the host's idle time that a waiting statement decides, tried as a
// hostile user would: through another occurrence of one table, behind comments, after a drop
// the host refuses, with names in other letters. Each is answered as the host will take it, and
// after idle time the host's ExecuteSQL finds in its catalog exactly what the answers claimed.
TEST_F(RyxHostSchemaTest, WhatWaitsForIdleTimeDecidesAsTheHostWill) {
  const auto fieldsOf = [](const std::string& table) {
    return "ExecuteSQL( \"SELECT \\\"FieldName\\\" + ':' + \\\"FieldType\\\" FROM "
           "\\\"FileMaker_Fields\\\" WHERE \\\"TableName\\\" = '" + table + "'\" ; \"\" ; \",\" )";
  };
  const std::string tables =
      R"c(ExecuteSQL( "SELECT \"TableName\" FROM \"FileMaker_Tables\"" ; "" ; "," ))c";
  const std::string contactsFields =
      "Name:varchar,City:varchar,Born:date,Credit:decimal,CallAt:time,Created:timestamp,"
      "Photo:binary,SearchText:global varchar,Label:varchar";
  const Steps steps = {
      // One table behind two occurrences.
      {R"c(RyxTavrel_AddField( "Clients" ; "W" ) & "|" & RyxTavrel_AddField( "Contacts" ; "W" ; "Number" ))c",
       "A field named \"W\" was added to \"Clients\".|ERROR: AddField: A Field named \"W\" "
       "already exists in \"Contacts\"."},
      // Statements that open with a comment, or hold one.
      {R"c(RyxTavrel_ExecuteSQL( "/* x */ CREATE TABLE \"Y1\" (\"a\" varchar)" ) & "|" & RyxTavrel_AddTable( "Y1" ; "b=Text" ))c",
       "SQL Queued.|ERROR: AddTable: A Table named \"Y1\" already exists."},
      {R"c(RyxTavrel_ExecuteSQL( "-- by hand¶ALTER TABLE \"Y1\" /* one more */ ADD \"c\" varchar" ) & "|" & RyxTavrel_AddField( "y1" ; "C" ))c",
       "SQL Queued.|ERROR: AddField: A Field named \"C\" already exists in \"y1\"."},
      // Drops the host refuses: what the catalog shows stays taken.
      {R"c(RyxTavrel_ExecuteSQL( "DROP TABLE \"Invoices\" RESTRICT" ) & "|" & RyxTavrel_AddTable( "Invoices" ; "A=Text" ))c",
       "SQL Queued.|ERROR: AddTable: A Table named \"Invoices\" already exists."},
      {R"c(RyxTavrel_ExecuteSQL( "ALTER TABLE \"Contacts\" DROP \"City\" CASCADE" ) & "|" & RyxTavrel_AddField( "Contacts" ; "City" ))c",
       "SQL Queued.|ERROR: AddField: A Field named \"City\" already exists in \"Contacts\"."},
      {R"c(RyxTavrel_ExecuteSQL( "DROP TABLE \"Clients\" RESTRICT" ) & "|" & RyxTavrel_AddField( "Contacts" ; "V" ; "Date" ))c",
       "SQL Queued.|A field named \"V\" was added to \"Contacts\"."},
      // The type word is looked at before the name rule.
      {R"c(RyxTavrel_AddField( "Contacts" ; "a;b" ; "Banana" ))c",
       "ERROR: AddField: Unknown field type; specify \"Text\", \"Number\", \"Date\", \"Time\", "
       "\"Timestamp\", or \"Container\"."},
      // Letters beyond a-z, as the host folds them.
      {R"c(RyxTavrel_AddField( "Contacts" ; "é" ) & "|" & RyxTavrel_AddField( "Contacts" ; "É" ))c",
       "A field named \"é\" was added to \"Contacts\".|ERROR: AddField: A Field named \"É\" "
       "already exists in \"Contacts\"."},
      {R"c(RyxTavrel_AddTable( "Émoji" ; "Ä=Text" ) & "|" & RyxTavrel_AddTable( "ÉMOJI" ; "B=Text" ))c",
       "A table named \"Émoji\" was added.|ERROR: AddTable: A Table named \"ÉMOJI\" already "
       "exists."},
      {R"c(RyxTavrel_TOExists( "émoji" ) & "|" & RyxTavrel_AddTable( "émoji" ; "C=Text" ))c",
       "1|ERROR: AddTable: A Table named \"émoji\" already exists."},
      {tables, "Contacts,Invoices,Clients,Y1,Émoji"},
      {fieldsOf("Contacts"), contactsFields + ",W:varchar,V:date,é:varchar"},
      {fieldsOf("Y1") + " & \"/\" & " + fieldsOf("Émoji"), "a:varchar,c:varchar/Ä:varchar"},
      {fieldsOf("Invoices"),
       "Number:varchar,ContactID:decimal,Issued:date,Due:timestamp,Amount:decimal,Paid:decimal,"
       "Scan:binary,TaxRate:global decimal,Balance:decimal"},
      // A table dropped through another of its occurrences takes no field.
      {R"c(RyxTavrel_RemoveTable( "Clients" ) & "|" & RyxTavrel_AddField( "Contacts" ; "Z" ))c",
       "The table with the table occurrence named \"Clients\" was removed.|ERROR: AddField: A "
       "Table named \"Contacts\" does not exist."},
      {tables + " & \"/\" & " + fieldsOf("Contacts"), "Invoices,Y1,Émoji/"},
  };
  // Two changes in one calculation take two idle calls.
  expectSteps(steps, {"--idle", "2"});
}

TEST_F(RyxHostSchemaTest, NamesWithQuotesAndPlaceholders) {
  const std::string table = R"(O'Neil "Q" <PM>)";
  const std::string field = R"(it's "x" <PM>)";
  const std::string t = R"("O'Neil \"Q\" <PM>")";
  const std::string f = R"("it's \"x\" <PM>")";
  expectSteps({
      {"RyxTavrel_AddTable( " + t + " ; \"Plain=Text\" )",
       "A table named \"" + table + "\" was added."},
      // No record function could reach such a field: AddField refuses it, and a statement of
      // one's own makes it.
      {"RyxTavrel_AddField( " + t + " ; " + f + " ; \"Timestamp\" )",
       "ERROR: AddField: Invalid Field Name: " + field +
           "; Field Names cannot contain the following: \",',$,{,},;"},
      {R"c(RyxTavrel_ExecuteSQL( "ALTER TABLE \"O'Neil \"\"Q\"\" <PM>\" ADD \"it's \"\"x\"\" <PM>\" timestamp" ))c",
       "SQL Queued."},
      {"RyxTavrel_TOExists( " + t + " ) & ¶ & RyxTavrel_GetTONames( \"Sales\" )",
       "1\nContacts\nInvoices\nClients\n" + table},
      {"RyxTavrel_GetFieldNames( " + t + " )", "Plain\n" + field},
      {"RyxTavrel_FieldExists( " + t + " ; " + f + " )", "1"},
      {"RyxTavrel_GetFieldTypes( " + t + " )", "Plain=Text\n" + field + "=Timestamp"},
      {"RyxTavrel_GetFieldTypes( " + t + " ; " + f + " )", "Timestamp"},
      {"RyxTavrel_GetBaseTableNames( " + t + " )", table},
      {"RyxTavrel_RemoveField( " + t + " ; " + f + " )",
       "The field named \"" + field + "\" was removed from \"" + table + "\"."},
      {"RyxTavrel_GetFieldTypes( " + t + " )", "Plain=Text"},
      {"RyxTavrel_RemoveTable( " + t + " )",
       "The table with the table occurrence named \"" + table + "\" was removed."},
      {"RyxTavrel_TOExists( " + t + " )", "0"},
  });
}

// The calculations of the README's first command ("scripts/setup && scripts/run '...' ..."),
// each between apostrophes.
std::vector<std::string> readmeCalculations() {
  const std::string readme = content(RYX_README);
  const std::string start = "scripts/setup && scripts/run '";
  const std::size_t from = readme.find(start);
  std::vector<std::string> calculations;
  if (from == std::string::npos) return calculations;
  const std::string line = readme.substr(from, readme.find('\n', from) - from);
  for (std::size_t open = line.find('\''); open != std::string::npos;) {
    const std::size_t close = line.find('\'', open + 1);
    if (close == std::string::npos) break;
    calculations.push_back(line.substr(open + 1, close - open - 1));
    open = line.find('\'', close + 1);
  }
  return calculations;
}

TEST_F(RyxHostSchemaTest, TheReadmesFirstCommandShowsThePluginAtWork) {
  const std::vector<std::string> calculations = readmeCalculations();
  ASSERT_EQ(calculations, (std::vector<std::string>{
                              R"c(RyxTavrel_AddTable( "Notes" ; "Title=Text¶Due=Date" ))c",
                              "RyxTavrel_GetTONames()",
                              R"c(RyxTavrel_GetFieldTypes( "Notes" ))c",
                              R"c(RyxTavrel_AddRecord( "Notes" ; "Title=\"Call Ann\"¶Due=2026-12-24" ))c",
                              R"c(RyxTavrel_FindRecords( "Notes" ; "Title=Call Ann" ; "Title¶Due" ))c"}));
  expectSteps({
      {calculations[0], "A table named \"Notes\" was added."},
      {calculations[1], "Contacts\nInvoices\nClients\nNotes"},
      {calculations[2], "Title=Text\nDue=Date"},
      {calculations[3], "A record was added to \"Notes\"."},
      {calculations[4], "Call Ann,2026-12-24"},
  });
}

// ---- The registered functions ----

struct ListingCase {
  std::vector<std::string> arguments;
  std::vector<std::string> parts;  // each in the output
  std::vector<std::string> absent;
};

void PrintTo(const ListingCase& c, std::ostream* out) {
  *out << "ryx-host --functions";
  for (const std::string& argument : c.arguments) *out << " " << argument;
}

class RyxHostListingTest : public RyxHostTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(RyxHostListingTest, ListsTheFunctionsAsTheCalculationDialogShowsThem) {
  const ListingCase& c = GetParam();
  std::vector<std::string> arguments = {"--functions"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const CommandRun r = run(arguments, "RyxTavrel_Version( \"long\" )\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, "\nRegistered functions: 39\n\nRyxTavrel_AddField  (id 10; ")) << r.out;
  EXPECT_FALSE(contains(r.out, "> RyxTavrel_Version")) << "no calculations are read";
  // The listing comes after the calculations, in registration order, before the shutdown.
  const std::size_t listing = r.out.find("Registered functions:");
  EXPECT_LT(r.out.find("RyxTavrel_UpdateRecordByID  (id 240;"),
            r.out.find("RyxTavrel_Configure  (id 1002;"));
  EXPECT_LT(r.out.find("RyxTavrel_Version  (id 1000;"),
            r.out.find("RyxTavrel_VersionAutoUpdate  (id 1003;"));
  EXPECT_LT(r.out.find("RyxTavrel_VersionAutoUpdate  (id 1003;"), r.out.find("Session 1 ended"));
  for (const std::string& part : c.parts) {
    EXPECT_NE(r.out.find(part, listing), std::string::npos) << part << "\n---\n" << r.out;
  }
  for (const std::string& part : c.absent) EXPECT_FALSE(contains(r.out, part)) << part;
}

const char kEscapeQuotesHelp[] =
    "    /* Conforms raw text to the ExecuteSQL text format.\n"
    "        Text = The text that needs to be conformed to the ExecuteSQL text format. */\n";

INSTANTIATE_TEST_SUITE_P(
    Hosts, RyxHostListingTest,
    ::testing::Values(
        // FileMaker 15 and later: with help and the description the host files it under.
        ListingCase{{},
                    {std::string("\nRyxTavrel_EscapeQuotes  (id 40; exactly 1 parameter; flags "
                                 "0xFF01)\n    RyxTavrel_EscapeQuotes( Text )\n") +
                         kEscapeQuotesHelp +
                         "  Description: Escape Quotes eq RyxTavrel Ryx Tavrel|Conforms raw text "
                         "to the ExecuteSQL text format.\n\n",
                     "\nRyxTavrel_GetLayoutNames  (id 140; no parameters; flags 0xFF01)\n"
                     "    RyxTavrel_GetLayoutNames\n"
                     "    /* Returns a list of layout names from the current database file. */\n",
                     "\nRyxTavrel_SetFieldValueByFind  (id 215; 3 or more parameters; flags "
                     "0xFF01)\n",
                     "“LayoutName=LayoutID”"},
                    {}},
        // FileMaker 11 to 14: no descriptions.
        ListingCase{{"--api-version", "53"},
                    {"\nRyxTavrel_GetRecordData  (id 144; exactly 2 parameters; flags 0xFF01)\n"
                     "    RyxTavrel_GetRecordData( Row ; Column )\n",
                     "\nRyxTavrel_GetTONames  (id 160; 0 or more parameters; flags 0xFF01)\n"
                     "    RyxTavrel_    GetTONames{( FileName )}\n"},
                    {"Description:"}},
        // Before FileMaker 11: the older prototypes, help texts and flags.
        ListingCase{{"--api-version", "51"},
                    {"\nRyxTavrel_GetRecordData  (id 144; exactly 2 parameters; flags 0x0001)\n",
                     "\nRyxTavrel_GetTONames  (id 160; 0 or more parameters; flags 0xFF01)\n"
                     "    RyxTavrel_    GetTONames\n"
                     "    /* Returns a list of table occurrence names from the database. */\n\n",
                     "    RyxTavrel_FindRecords( {TOName} ; FindCriteria {; FieldNamesToReturn {; "
                     "SortFields {; FieldSeparator {; RecordSeparator {; SkipTONameCheck {; "
                     "SkipFieldNameChecks {; CaseSensitive }}}}}}} )\n"},
                    {"Description:", "CaseSensitive {; UseRecordData }"}},
        // "AddHelp" turned off by a calculation: the host is given the bare prototypes again.
        ListingCase{{"RyxTavrel_Configure( \"SET\" ; \"AddHelp\" ; 0 )"},
                    {"\nRyxTavrel_EscapeQuotes  (id 40; exactly 1 parameter; flags 0xFF01)\n"
                     "    RyxTavrel_EscapeQuotes( Text )\n"
                     "  Description: Escape Quotes eq RyxTavrel Ryx Tavrel|Conforms raw text to "
                     "the ExecuteSQL text format.\n"},
                    {"/*"}}));

TEST_F(RyxHostTest, ListsTheFunctionsWithThePreferencesOfTheHome) {
  ASSERT_EQ(run({"RyxTavrel_Configure( \"SET\" ; \"AddHelp\" ; \"off\" )"}).status, 0);
  const CommandRun r = run({"--functions", "--api-version", "52"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out,
                       "\nRyxTavrel_AddTable  (id 30; exactly 2 parameters; flags 0xFF01)\n"
                       "    RyxTavrel_AddTable( TableName ; FieldDefinitions )\n\n"))
      << r.out;
  EXPECT_FALSE(contains(r.out, "/*")) << r.out;
}

TEST_F(RyxHostTest, TheHostsExecuteSqlReadsWhatTheSdksSqlCallWrote) {
  const std::filesystem::path solution = home() / "Sales.sqlite";
  {
    hostdb::Status status;
    auto engine = ryxhost::openDemoSolution(solution.string(), &status);
    ASSERT_TRUE(engine) << status.message;
    ryxhost::SQLRequest insert;
    insert.statement = u"INSERT INTO \"Invoices\" (\"Number\", \"Issued\", \"Amount\", \"Paid\") VALUES (?, ?, ?, ?)";
    insert.parameters = {ryxhost::HostValue::fromText(u"INV-2001"), ryxhost::HostValue::fromDate(2024, 5, 1),
                         ryxhost::HostValue::fromNumber(12.5), ryxhost::HostValue::fromText(u"")};
    const ryxhost::SQLAnswer answer = engine->executeSQL(insert);
    ASSERT_EQ(answer.error, 0) << std::string(answer.message.begin(), answer.message.end());
  }
  const CommandRun r =
      run({"--solution", solution.string(),
           "ExecuteSQL ( \"SELECT \\\"Number\\\", \\\"Issued\\\" + 30, \\\"Amount\\\" * 2 FROM \\\"Invoices\\\" "
           "WHERE \\\"Number\\\" = ? AND \\\"Paid\\\" IS NULL\" ; \" | \" ; \"\" ; \"INV-2001\" )",
           "ExecuteSQL ( \"SELECT SUM(\\\"Amount\\\") FROM \\\"Invoices\\\"\" ; \"\" ; \"\" )",
           "RyxTavrel_Version & \" / \" & Length ( RyxTavrel_VersionAutoUpdate )"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "\nINV-2001 | 2024-05-31 | 25\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n1793.15\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nRyx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1) / 8\n")) << r.out;
}

// ---- Dialogs ----

std::string folderText(const std::filesystem::path& folder) {
  std::string all;
  if (!std::filesystem::exists(folder)) return all;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) all += content(entry.path());
  return all;
}

TEST_F(RyxHostTest, AScriptedConfigureTurnsDebugLoggingOnAndKeepsWhatWasChosen) {
  const std::filesystem::path script = home() / "choices.ui";
  std::ofstream(script) << "# the Debug tab is open\n"
                           "check \"Enable Debug Mode\"\n"
                           "click \"Basics\"\n"
                           "uncheck \"Add Help Comments to External Functions\"\n"
                           "click \"OK\"\n";
  const CommandRun r =
      run({"--ui", script.string(), "RyxTavrel_Configure( \"Debug\" )", "RyxTavrel_Version()"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Configuration dialog shown. (Initial tab: Debug)")) << r.out;
  EXPECT_EQ(r.err, "");
  const std::string log = folderText(home() / "Desktop" / "Ryx Tavrel Debug Logs");
  EXPECT_TRUE(contains(log, "VersionFunctionCallback")) << "the next calculation is logged";
  const std::string prefs =
      content(home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs");
  EXPECT_TRUE(contains(prefs, "AddHelp=0")) << prefs;
  EXPECT_TRUE(contains(prefs, "DebugMode=\"On\"")) << prefs;
}

// While debug mode is off "Include Extra Information" is disabled: a person's tick does not
// take, the script says so, and no extra information is switched on or saved.
TEST_F(RyxHostTest, AScriptCannotTickIncludeExtraInformationWhileDebugModeIsOff) {
  const std::filesystem::path script = home() / "extra.ui";
  std::ofstream(script) << "check \"Include Extra Information\"\nclick \"OK\"\n";
  const CommandRun r = run({"--ui", script.string(), "RyxTavrel_Configure( \"Debug\" )",
                            "RyxTavrel_Configure( \"GET\" ; \"ExtraDebugInfo\" )"});
  EXPECT_EQ(r.status, 4) << "a step that did not take is a failed step: " << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "ended: step 1, check \"Include Extra Information\": \"Include Extra "
                              "Information\" is disabled\n"))
      << r.err;
  EXPECT_TRUE(contains(r.out, "\nExtra debugging is off.\n")) << r.out;
  const std::filesystem::path prefs = home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs";
  EXPECT_FALSE(contains(std::filesystem::exists(prefs) ? content(prefs) : "", "ExtraDebugInfo"));
  EXPECT_FALSE(std::filesystem::exists(home() / "Desktop" / "Ryx Tavrel Debug Logs"));
}

TEST_F(RyxHostTest, WithoutAScriptTheDialogIsCancelledAndNothingChanges) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"RyxTavrel_Configure()"}, std::vector<std::string>{"--preferences"}}) {
    const CommandRun r = run(arguments);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "ryx-host: the modal window \"Ryx Tavrel - A FileMaker Pro "
                                "Plug-in\" was cancelled as soon as it was shown (no --ui script)"))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(home() / "Desktop" / "Ryx Tavrel Debug Logs"));
  }
}

// ryx-host sets no main menu. Two Debug-tab dialogs (each with an Edit, so each shows its own
// edit menu while it is key) in one run, cancelled, ended by a failed step or with no script
// at all: each closes and takes its menu down, and nothing is saved.
TEST_F(RyxHostTest, TwoDebugDialogsInOneRunEachTakeTheirEditMenuDown) {
  const std::filesystem::path script = home() / "twice.ui";
  const std::string configure = "RyxTavrel_Configure( \"Debug\" )";
  struct Case {
    const char* name;
    std::optional<std::string> steps;  // none: no --ui script
    const char* err;                   // what standard error says, once per dialog
    int status;
  } cases[] = {
      {"cancelled", "click \"Cancel\"\nclick \"Cancel\"\n", "", 0},
      {"escape, then a failed step", "press escape\nclick \"Nothing\"\n", "ended: step 2, click \"Nothing\"", 4},
      {"a failed step", "click \"Nothing\"\n", "ended: step 1, click \"Nothing\"", 4},
      {"no script", std::nullopt, "was cancelled as soon as it was shown (no --ui script)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    if (c.steps) {
      std::ofstream(script) << *c.steps;
      arguments = {"--ui", script.string()};
    }
    arguments.insert(arguments.end(), {configure, configure, "RyxTavrel_Version()"});
    const CommandRun r = run(arguments);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_FALSE(contains(r.err, "AddressSanitizer")) << r.err;
    EXPECT_TRUE(contains(r.out, "> RyxTavrel_Version()\n")) << "the run went on: " << r.out;
    if (*c.err) EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    else EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs"));
  }
}

// The host's plug-in preferences button with a person at the dialog: the preferences file
// holds what they chose, and the functions are registered again with or without their help.
TEST_F(RyxHostTest, ThePreferencesDialogSavesTheChoiceAndTheFunctionsFollowAddHelp) {
  const std::filesystem::path prefsFile =
      home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs";
  const std::filesystem::path script = home() / "choice.ui";
  const std::string box = "\"Add Help Comments to External Functions\"";
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    bool storedOff;     // "AddHelp" turned off by a calculation in an earlier run
    std::string steps;  // in the dialog, which opens on Basics
    std::optional<std::string> file;  // the preferences file afterwards; none: not written
    bool help;                        // the prototypes listed afterwards carry their help
  };
  const Case cases[] = {
      {"turned off", false, "uncheck " + box + "\nclick \"OK\"\n", bom + "AddHelp=0", false},
      {"turned on", true, "check " + box + "\nclick \"OK\"\n", bom + "AddHelp=1", true},
      {"kept", true, "click \"OK\"\n", bom + "AddHelp=0", false},
      {"cancelled", false, "uncheck " + box + "\nclick \"Cancel\"\n", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(prefsFile);
    if (c.storedOff) {
      ASSERT_EQ(run({"RyxTavrel_Configure( \"SET\" ; \"AddHelp\" ; 0 )"}).status, 0);
    }
    std::ofstream(script) << c.steps;
    const CommandRun r = run({"--ui", script.string(), "--preferences", "--functions"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "") << "every step was taken and the dialog closed by them";
    EXPECT_TRUE(contains(r.out, "Application preferences: the plug-in's preferences message sent\n"))
        << r.out;
    if (c.file) {
      EXPECT_EQ(content(prefsFile), *c.file);
    } else {
      EXPECT_FALSE(std::filesystem::exists(prefsFile));
    }
    EXPECT_TRUE(contains(r.out, "\nRegistered functions: 39\n")) << r.out;
    EXPECT_EQ(contains(r.out, kEscapeQuotesHelp), c.help) << r.out;
    EXPECT_EQ(contains(r.out, "/*"), c.help) << r.out;
  }
}

TEST_F(RyxHostTest, AScriptThatRunsOutOrCannotBeReadIsReported) {
  const std::filesystem::path script = home() / "short.ui";
  std::ofstream(script) << "check \"Enable Debug Mode\"\n";
  CommandRun r = run({"--ui", script.string(), "RyxTavrel_Configure( \"Debug\" )"});
  EXPECT_TRUE(contains(r.err, "ended: ")) << r.err;
  EXPECT_EQ(r.status, 4);
  std::ofstream(script) << "wiggle \"OK\"\n";
  r = run({"--ui", script.string(), "RyxTavrel_Configure()"});
  EXPECT_TRUE(contains(r.err, "line 1: unknown step wiggle")) << r.err;
  EXPECT_EQ(r.status, 4);
}

// A picture of each dialog as it is shown and as it is left, for a person to look at.
TEST_F(RyxHostTest, SnapshotsArePicturesOfEveryDialogShownAndLeft) {
  const std::filesystem::path script = home() / "debug-on.ui";
  std::ofstream(script) << "check \"Enable Debug Mode\"\nclick \"OK\"\n";
  const std::filesystem::path shots = home() / "shots" / "made by ryx-host";
  const CommandRun r = run({"--ui", script.string(), "--snapshots", shots.string(),
                            "RyxTavrel_Configure( \"Debug\" )", "RyxTavrel_Configure()"});
  EXPECT_EQ(r.status, 4) << "the script ran out in the second dialog: " << r.out << r.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) {
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(content(entry.path()).substr(0, 8), "\x89PNG\r\n\x1a\n") << names.back();
  }
  std::sort(names.begin(), names.end());
  const std::string title = "Ryx Tavrel - A FileMaker Pro Plug-in";
  EXPECT_EQ(names, (std::vector<std::string>{"01 " + title + " end.png", "01 " + title + ".png",
                                             "02 " + title + " end.png", "02 " + title + ".png"}));
  // The second dialog had no steps left: cancelled at once, and said so.
  EXPECT_TRUE(contains(r.err, "ended: ")) << r.err;

  const CommandRun refused = run({"--snapshots", (home() / "debug-on.ui" / "x").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "ryx-host: cannot make the folder ")) << refused.err;
}

TEST_F(RyxHostTest, HelpShowsTheDebugTabExample) {
  const CommandRun r = run({"--help"});
  EXPECT_TRUE(contains(r.out, "ryx-host --ui debug-on.ui 'RyxTavrel_Configure( \"Debug\" )'"));
  EXPECT_TRUE(contains(r.out, "check \"Enable Debug Mode\""));
}

struct FailureCase {
  std::vector<std::string> arguments;  // "{FILE}" stands for the path of `file`
  int status;
  std::string message;  // on the error stream, or in the output for a failed calculation; "{FILE}" as above
  std::optional<std::string> file = std::nullopt;  // written to a file before the run
};

// Names a failing case by its arguments.
void PrintTo(const FailureCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments)
    *out << (&argument == &c.arguments.front() ? "" : " ") << argument;
}

class RyxHostFailureTest : public RyxHostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RyxHostFailureTest, SaysWhatWentWrong) {
  const FailureCase& c = GetParam();
  const std::filesystem::path file = home() / "given";
  if (c.file) std::ofstream(file, std::ios::binary) << *c.file;
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments)
    arguments.push_back(argument == "{FILE}" ? file.string() : argument);
  std::string message = c.message;
  for (std::size_t at; (at = message.find("{FILE}")) != std::string::npos;)
    message.replace(at, 6, file.string());
  const CommandRun r = run(arguments);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_TRUE(contains(r.err + r.out, message)) << r.out << r.err;
  if (c.file) {
    EXPECT_EQ(content(file), *c.file) << "the file given is left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RyxHostFailureTest,
    ::testing::Values(
        FailureCase{{"--bogus"}, 2, "ryx-host: unknown option --bogus"},
        FailureCase{{"--idle"}, 2, "ryx-host: --idle needs a value"},
        FailureCase{{"--api-version", "many"}, 2, "--api-version takes a number"},
        FailureCase{{"--plugin", "/nonexistent/Ryx.fmplugin"}, 1, "cannot load the plug-in"},
        FailureCase{{"--solution", "/nonexistent/Sales.sqlite"},
                    1,
                    "cannot open the solution /nonexistent/Sales.sqlite: There is no file at "
                    "\"/nonexistent/Sales.sqlite\". (error 100)\nryx-host: there is no folder "
                    "/nonexistent either; --new-solution makes a file, not the folder it goes in\n"},
        // A file that is not there yet is made with --new-solution.
        FailureCase{{"--solution", "{FILE}"},
                    1,
                    "{FILE}\". (error 100)\nryx-host: --new-solution {FILE} makes it, a solution file "
                    "holding the demo solution\n"},
        // A folder given for a file: ryx-host says what it takes instead.
        FailureCase{{"--solution", "/"},
                    1,
                    "cannot open the solution /: There is a folder at \"/\", not a file. (error 100)\n"
                    "ryx-host: / is a folder; --solution takes a solution file, such as /mine.sqlite, "
                    "which --new-solution /mine.sqlite makes\n"},
        FailureCase{{"--new-solution", "/nonexistent/Mine.sqlite"},
                    1,
                    "directory. (error 800)\nryx-host: there is no folder /nonexistent to make it in; "
                    "--new-solution makes a file, not the folder it goes in\n"},
        // A path that can never serve is a wrong command line, before anything is made.
        FailureCase{{"--solution", ""}, 2, "ryx-host: --solution needs a path, not an empty text"},
        FailureCase{{"--ui", "/nonexistent/steps.ui", "RyxTavrel_Version()"},
                    2,
                    "ryx-host: --ui takes a script file that can be read, not "
                    "\"/nonexistent/steps.ui\""},
        FailureCase{{"--new-solution", "{FILE}", "--new-solution", "{FILE}"},
                    2,
                    "is given twice, once to be made"},
        // A host the plug-in refuses: ryx-host says which ones it loads on.
        FailureCase{{"--app-type", "3", "RyxTavrel_Version()"},
                    1,
                    "ryx-host: the plug-in refused to load (init answered -2)\nryx-host: it refuses the "
                    "server products (application type 3 and above); give --app-type 0 to 2, a client "
                    "application (default 1)\n"},
        FailureCase{{"--api-version", "49"},
                    1,
                    "ryx-host: the plug-in refused to load (init answered -1)\nryx-host: it loads on "
                    "hosts of extension version 50 to 255; give --api-version one of those (default 62)\n"},
        FailureCase{{"--api-version", "256"}, 1, "it loads on hosts of extension version 50 to 255;"},
        FailureCase{{"NoSuchFunction( 1 )"}, 3, "Error 1224: The function \"NoSuchFunction\""},
        // A number out of its option's range is a wrong command line, however far out it is.
        FailureCase{{"--session", "18446744073709551615", "RyxTavrel_Version()"},
                    2,
                    "ryx-host: --session takes a number from 1 to 9223372036854775807, not "
                    "\"18446744073709551615\"\n"},
        FailureCase{{"--session", "9223372036854775808"}, 2, "--session takes a number from 1 to"},
        FailureCase{{"--session", "0"}, 2, "--session takes a number from 1 to"},
        FailureCase{{"--session", "9223372036854775807", "RyxTavrel_Version()"},
                    0,
                    "Session 9223372036854775807 ended"},
        FailureCase{{"--idle", "99999999999999999999"}, 2, "--idle takes a number from 0 to 1000"},
        FailureCase{{"--idle", "1001"}, 2, "--idle takes a number from 0 to 1000, not \"1001\""},
        FailureCase{{"--idle", " 1"}, 2, "--idle takes a number from 0 to 1000"},
        FailureCase{{"--app-type", "256"}, 2, "--app-type takes a number from 0 to 255"},
        FailureCase{{"--app-type", "-1"}, 2, "--app-type takes a number from 0 to 255"},
        FailureCase{{"--api-version", "32768"}, 2, "--api-version takes a number from -32768 to 32767"},
        FailureCase{{"--api-version", "-99999999999999999999"}, 2, "--api-version takes a number"},
        // A file that is there is opened with --solution, never made over.
        FailureCase{{"--new-solution", "{FILE}"},
                    1,
                    "{FILE}\". (error 800)\nryx-host: --new-solution makes only a file that is not there "
                    "yet; to work in the one there, open it with --solution {FILE}, or give "
                    "--new-solution another name\n",
                    "someone's data"},
        FailureCase{{"--new-solution", "/"},
                    1,
                    "ryx-host: something other than a file is there; give --new-solution a path "
                    "where nothing is yet\n"},
        // An empty file is no solution; ryx-host says how to make one, elsewhere.
        FailureCase{{"--solution", "{FILE}"},
                    1,
                    "is not a file of this host. (error 807)\nryx-host: --solution opens only a "
                    "solution file, as --new-solution makes one; to make one, give --new-solution a "
                    "path where no file is yet, such as mine.sqlite\n",
                    ""},
        // A dialog's script that fails: the calculations all ran, yet the run did not go as
        // written.
        FailureCase{{"--ui", "{FILE}", "RyxTavrel_Configure( \"Debug\" )", "RyxTavrel_Version()"},
                    4,
                    "ended: step 1, click \"Nowhere\": no visible control",
                    "click \"Nowhere\"\n"},
        FailureCase{{"--ui", "{FILE}", "RyxTavrel_Configure( \"Debug\" )"},
                    4,
                    "the script ran out",
                    "check \"Enable Debug Mode\"\n"},
        FailureCase{{"--ui", "{FILE}", "RyxTavrel_Configure()"},
                    4,
                    "line 1: unknown step wiggle",
                    "wiggle\n"},
        FailureCase{{"--ui", "{FILE}", "RyxTavrel_Configure()", "NoSuchFunction( 1 )"},
                    3,
                    "Error 1224",
                    "click \"Nowhere\"\n"},
        FailureCase{{"--ui", "{FILE}", "RyxTavrel_Configure()"}, 0, "", "click \"Cancel\"\n"},
        FailureCase{{"RyxTavrel_Configure()"}, 0, "cancelled as soon as it was shown"}));

// ---- A solution file of one's own ----

// Made by one run, changed by its calculations, and found as they left it by the next; the
// host's ExecuteSQL and SQLite itself read what the plug-in wrote.
TEST_F(RyxHostTest, ANewSolutionKeepsWhatOneRunStoredForTheNext) {
  const std::filesystem::path folder = home() / "my solutions";
  std::filesystem::create_directories(folder);
  // Its owner's alone, whatever the umask.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::filesystem::path solution = folder / "Mine.sqlite";
  const CommandRun made = run(
      {"--new-solution", solution.string(), R"c(RyxTavrel_AddTable( "Notes" ; "Title=Text" ))c",
       R"c(RyxTavrel_AddRecord( "Notes" ; "Title=Call Ann" ))c",
       R"c(RyxTavrel_UpdateRecordByFind( "Contacts" ; "Name=Bob Baker" ; "City=Oslo" ))c"});
  EXPECT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_EQ(made.err, "");
  // The path holds a blank: quoted, as a shell takes it back.
  EXPECT_EQ(made.out.rfind("Made:      '" + solution.string() +
                               "', a new solution file holding the demo solution's records; later "
                               "runs open it with --solution '" + solution.string() + "'\n",
                           0),
            0u)
      << made.out;
  EXPECT_TRUE(contains(made.out, "Solution:  \"Mine\" (" + solution.string() + ")\n")) << made.out;
  EXPECT_TRUE(contains(made.out, "\nA record was added to \"Notes\".\n")) << made.out;
  EXPECT_TRUE(contains(made.out, "\nA record was updated in \"Contacts\".\n")) << made.out;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Mine.sqlite"}) << "nothing else is left beside it";

  const CommandRun next = run(
      {"--solution", solution.string(), "RyxTavrel_GetTONames()",
       R"c(RyxTavrel_FindRecords( "Notes" ; "Title=call ann" ; "Title" ))c",
       R"c(ExecuteSQL( "SELECT \"City\" FROM \"Contacts\" WHERE \"Name\" = 'Bob Baker'" ; "" ; "" ))c",
       R"c(ExecuteSQL( "SELECT COUNT(*) FROM \"Invoices\"" ; "" ; "" ) & " " & Get( FilePath ))c"});
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_TRUE(contains(next.out, "GetTONames()\nContacts\nInvoices\nClients\nNotes\n")) << next.out;
  EXPECT_TRUE(contains(next.out, "\"Title\" )\nCall Ann\n")) << next.out;
  EXPECT_TRUE(contains(next.out, "; \"\" ; \"\" )\nOslo\n")) << next.out;
  EXPECT_TRUE(contains(next.out, "\n3 file:" + std::filesystem::absolute(solution).string() + "\n"))
      << "the demo's records, and the file says where it lies: " << next.out;
  EXPECT_EQ(sqliteValue(solution, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Notes'"), "1");

  // Made once only: a second --new-solution leaves the file, and what was stored in it, alone.
  const std::string before = content(solution);
  const CommandRun again = run({"--new-solution", solution.string(), "RyxTavrel_Version()"});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(contains(again.err, "ryx-host: cannot make the solution " + solution.string() +
                                      ": A file already exists at \"" + solution.string() +
                                      "\". (error 800)\n"))
      << again.err;
  EXPECT_FALSE(contains(again.out, "RyxTavrel_Version()")) << again.out;
  EXPECT_EQ(content(solution), before);

  const CommandRun nowhere =
      run({"--new-solution", (home() / "no folder" / "Mine.sqlite").string(), "RyxTavrel_Version()"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(contains(nowhere.err, "cannot be written: No such file or directory. (error 800)"))
      << nowhere.err;
  EXPECT_FALSE(std::filesystem::exists(home() / "no folder"));
}

// The "Made:" line names the file as a shell takes it back: the words after "later runs open it
// with", pasted into a shell as they stand, open the file made, whatever its name holds.
TEST_F(RyxHostTest, TheMadeLinesWordsOpenTheFileWhenPasted) {
  struct Case {
    std::string name;
    std::string word;  // as the line shows the path, "{HOME}" standing for the home's path
  };
  const Case cases[] = {
      {"Plain_1-2.v3.sqlite", "{HOME}/Plain_1-2.v3.sqlite"},
      {"My Shop.v2.sqlite", "'{HOME}/My Shop.v2.sqlite'"},
      {"Ann's $HOME & *.sqlite", "'{HOME}/Ann'\\''s $HOME & *.sqlite'"},
      {"Caf\u00e9.sqlite", "'{HOME}/Caf\u00e9.sqlite'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = home() / c.name;
    std::string word = c.word;
    word.replace(word.find("{HOME}"), 6, home().string());
    const CommandRun made = run({"--new-solution", file.string()});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::string later = "later runs open it with ";
    EXPECT_EQ(made.out.substr(0, made.out.find('\n') + 1),
              "Made:      " + word + ", a new solution file holding the demo solution's records; " +
                  later + "--solution " + word + "\n");
    const std::size_t from = made.out.find(later);
    ASSERT_NE(from, std::string::npos) << made.out;
    const std::string pasted =
        made.out.substr(from + later.size(), made.out.find('\n', from) - from - later.size());
    const CommandRun opened = runWords(pasted + " 'Get ( FilePath )'");
    EXPECT_EQ(opened.status, 0) << pasted << "\n" << opened.out << opened.err;
    EXPECT_TRUE(contains(opened.out, "Solution:  \"" + file.stem().string() + "\" (" + file.string() + ")\n"))
        << opened.out;
    EXPECT_TRUE(contains(opened.out, "\nfile:" + file.string() + "\n")) << opened.out;
  }
}

// Solutions made with --new-solution are named after their files, so that two are open
// together, and a call names a table of the other one as "File.Table"; SQLite itself finds the
// record in the file named and none in the front file.
TEST_F(RyxHostTest, TwoNewSolutionsAreOpenTogether) {
  const std::filesystem::path orders = home() / "Orders2026.sqlite";
  const std::filesystem::path archive = home() / "Archive.sqlite";
  const Steps steps = {
      {R"c(RyxTavrel_AddRecord( "Archive.Contacts" ; "Name=Zed" ))c", "A record was added to \"Contacts\"."},
      {R"c(RyxTavrel_FindRecords( "archive.Contacts" ; "Name=zed" ; "Name" ) & "/" & Get ( FileName ))c",
       "Zed/Orders2026"},
      {R"c(RyxTavrel_GetTONames( "Orders2026" ) = RyxTavrel_GetTONames( "Archive" ))c", "1"},
      {R"c(RyxTavrel_AddRecord( "Sales.Contacts" ; "Name=Nobody" ))c",
       "ERROR: AddRecord: A Table named \"Contacts\" does not exist."},
  };
  std::string expected;
  const CommandRun r =
      runSteps(steps, &expected, {"--new-solution", orders.string(), "--new-solution", archive.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, "Solution:  \"Orders2026\" (" + orders.string() + ")\n" +
                                  "           also open: \"Archive\" (" + archive.string() + ")\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
  EXPECT_EQ(sqliteValue(archive, "SELECT COUNT(*) FROM \"Contacts\" WHERE \"Name\" = 'Zed'"), "1");
  EXPECT_EQ(sqliteValue(orders, "SELECT COUNT(*) FROM \"Contacts\" WHERE \"Name\" = 'Zed'"), "0");

  // Two files of one name, in two folders, are refused together.
  const std::filesystem::path other = home() / "other";
  std::filesystem::create_directories(other);
  // Its owner's alone, whatever the umask.
  ASSERT_EQ(::chmod(other.c_str(), 0755), 0);
  for (const std::filesystem::path& sales : {home() / "Sales.sqlite", other / "Sales.sqlite"}) {
    hostdb::Status status;
    ASSERT_TRUE(ryxhost::openDemoSolution(sales.string(), &status)) << status.message;
  }
  const CommandRun twice = run({"--solution", (home() / "Sales.sqlite").string(), "--solution",
                                (other / "Sales.sqlite").string(), "RyxTavrel_Version()"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_TRUE(contains(twice.err, "A file named \"Sales\" is open already. (error 12)")) << twice.err;
  // Each path on its own, and what to do.
  const std::string first = (home() / "Sales.sqlite").string();
  const std::string second = (other / "Sales.sqlite").string();
  EXPECT_EQ(twice.err, "ryx-host: cannot open the solution files \"" + first + "\" and \"" + second +
                           "\": A file named \"Sales\" is open already. (error 12)\nryx-host: \"" + first +
                           "\" and \"" + second +
                           "\" are both named \"Sales\", after their files; the host opens one file of a "
                           "name at a time: open them in separate runs, or open a copy of one under "
                           "another name\n");
}

// One file reached by two paths (a symbolic link, or the same path twice) is opened once: a
// second opening would be a second model of the file, blind to the first's changes. The run is
// refused, naming both paths, and the file is left as it was. A file with two names (hard
// links) is refused by either, as its changes may be lost through the other.
TEST_F(RyxHostTest, OneFileByTwoNamesIsOpenedOnce) {
  const std::filesystem::path file = home() / "Main.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(file.string()).ok());
  const std::filesystem::path pointer = home() / "Pointer.sqlite";
  std::filesystem::create_symlink(file, pointer);
  const std::string before = content(file);
  struct Case {
    std::string first;
    std::string next;
    std::string message;
  };
  // A second path of the same name is refused for its name, and said to be the same file.
  const auto sameAs = [](const std::string& next, const std::string& first, int error) {
    return "\"" + next + "\" is the same file as \"" + first + "\", which is open already. (error " +
           std::to_string(error) + ")\n";
  };
  const Case cases[] = {
      {file.string(), pointer.string(), sameAs(pointer.string(), file.string(), 802)},
      {pointer.string(), file.string(), sameAs(file.string(), pointer.string(), 802)},
      {file.string(), file.string(), "\"" + file.string() + "\" is given twice; the file is open already. (error 12)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.next);
    const CommandRun r = run({"--solution", c.first, "--solution", c.next,
                              R"c(RyxTavrel_AddTable( "Notes" ; "Title=Text" ))c"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "ryx-host: cannot open the solution files \"" + c.first + "\" and \"" + c.next +
                         "\": " + c.message);
    EXPECT_FALSE(contains(r.out, "AddTable")) << r.out;
  }
  std::filesystem::create_directories(home() / "elsewhere");
  const std::filesystem::path second = home() / "elsewhere" / "Main.sqlite";
  std::filesystem::create_hard_link(file, second);
  for (const std::filesystem::path& name : {file, second}) {
    SCOPED_TRACE(name.string());
    const CommandRun r = run({"--solution", name.string(), R"c(RyxTavrel_AddTable( "Notes" ; "Title=Text" ))c"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "ryx-host: cannot open the solution " + name.string() + ": The file \"" + name.string() +
                         "\" cannot be opened: it has 2 names (hard links), and changes made through one name could "
                         "be lost through another; remove its other names, or open a copy of it. (error 802)\n");
  }
  std::filesystem::remove(second);
  EXPECT_EQ(content(file), before);
  EXPECT_EQ(sqliteValue(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Notes'"), "0");
}

// A pipe or a device given for a solution file is no plain file, and is told as what it is; it
// is neither opened nor made over.
TEST_F(RyxHostTest, APipeOrADeviceIsNoSolutionFile) {
  const std::string pipe = (home() / "Pipe.sqlite").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    const char* option;
    std::string path;
    const char* kind;
  } cases[] = {
      {"--solution", pipe, "a pipe"},
      {"--solution", "/dev/null", "a device"},
      {"--new-solution", pipe, "a pipe"},
      {"--new-solution", "/dev/null", "a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    const CommandRun r = run({c.option, c.path, "RyxTavrel_Version()"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string there = "There is " + std::string(c.kind) + " at \"" + c.path + "\", not a plain file";
    EXPECT_EQ(r.err, std::string(c.option) == "--solution"
                         ? "ryx-host: cannot open the solution " + c.path + ": " + there + ". (error 100)\nryx-host: " +
                               c.path + " is " + c.kind +
                               ", not a plain file; --solution takes a solution file, as --new-solution makes one\n"
                         : "ryx-host: cannot make the solution " + c.path + ": " + there +
                               "; a new file is made only where nothing is. (error 800)\nryx-host: " + c.path + " is " +
                               c.kind + ", not a plain file; give --new-solution a path where nothing is yet\n");
  }
  struct stat info {};
  EXPECT_EQ(::lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Bytes that are no UTF-8 character's own form never read as the character they would spell:
// an overlong quote is no quote, overlong digits no digits, a surrogate no character. Each
// reads as U+FFFD, so a calculation or a query built from them holds no quote they did not
// write, and changes nothing; SQLite itself finds every record still there.
TEST_F(RyxHostTest, OverlongUTF8SpellsNoCharacter) {
  const std::filesystem::path solution = home() / "Bytes.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
  const std::string quote = "\xC0\xA7";         // an overlong '
  const std::string doubleQuote = "\xC0\xA2";   // an overlong "
  const std::string always = "x" + quote + " OR " + quote + "1" + quote + " = " + quote + "1";
  const Steps steps = {
      {"Code ( \"" + quote + "\" )", "6553365533"},
      {"Code ( \"\xC0\xB7\xC0\xB5\" )", "65533655336553365533"},
      {"Code ( \"\xED\xA0\x80\" )", "655336553365533"},
      {"Length ( \"a" + doubleQuote + " & " + doubleQuote + "b\" )", "9"},
      {R"c(ExecuteSQL ( "SELECT COUNT(*) FROM \"Contacts\" WHERE \"Name\" = ')c" + always + R"c('" ; "" ; "" ))c",
       "0"},
      {R"c(RyxTavrel_ExecuteSQL( "DELETE FROM \"Contacts\" WHERE \"Name\" = ')c" + always + R"c('" ))c", ""},
      {R"c(RyxTavrel_FindRecords( "Contacts" ; "Name=)c" + always + R"c(" ; "Name" ))c", ""},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected, {"--solution", solution.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
  EXPECT_EQ(sqliteValue(solution, "SELECT COUNT(*) FROM \"Contacts\""), "4");
}

// The statements the plug-in still holds when a run ends are not made, and ryx-host says how
// many; SQLite itself finds none of them in the file. A run whose idle time made them all says
// nothing.
TEST_F(RyxHostTest, SaysWhichChangesTheRunEndedBefore) {
  const std::filesystem::path solution = home() / "Q.sqlite";
  const CommandRun withheld = run({"--idle", "0", "--new-solution", solution.string(),
                                   R"c(RyxTavrel_AddTable( "Q" ; "A=Text" ))c"});
  EXPECT_EQ(withheld.status, 0) << withheld.err;
  EXPECT_TRUE(contains(withheld.out, "( \"Q\" ; \"A=Text\" )\nA table named \"Q\" was added.\n")) << withheld.out;
  EXPECT_EQ(withheld.err,
            "ryx-host: 1 schema change waiting in the plug-in was not made (the run ended before "
            "idle time ran it).\n");
  EXPECT_EQ(sqliteValue(solution, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Q'"), "0");

  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // on the error stream
    std::string tables;   // what SQLite finds of T1, T2 and Zed afterwards
  };
  const std::string twoTables =
      R"c(RyxTavrel_AddTable( "T1" ; "A=Text" ) & RyxTavrel_AddTable( "T2" ; "B=Text" ))c";
  const std::string zed = R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Zed" ))c";
  const Case cases[] = {
      // One idle message makes one change: the second of one calculation is left.
      {{twoTables},
       "ryx-host: 1 schema change waiting in the plug-in was not made (the run ended before idle "
       "time ran it).\n",
       "T1"},
      {{"--idle", "2", twoTables}, "", "T1,T2"},
      {{twoTables, "RyxTavrel_Version()"}, "", "T1,T2"},
      // A record added while a schema change waits waits behind it.
      {{"--idle", "0", twoTables, zed, zed},
       "ryx-host: 2 schema changes and 2 record changes waiting in the plug-in were not made (the "
       "run ended before idle time ran them).\n",
       ""},
      {{"--idle", "1", twoTables, zed},
       "ryx-host: 1 record change waiting in the plug-in was not made (the run ended before idle "
       "time ran it).\n",
       "T1,T2"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(solution);
    std::vector<std::string> arguments = {"--new-solution", solution.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandRun r = run(arguments);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, c.message) << c.arguments.back();
    EXPECT_EQ(sqliteValue(solution,
                          "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE name "
                          "IN ('T1', 'T2') UNION ALL SELECT \"Name\" FROM \"Contacts\" WHERE "
                          "\"Name\" = 'Zed')"),
              c.tables.empty() ? "NULL" : c.tables)
        << c.arguments.back();
  }
}

// Names that only letters beyond a-z tell apart are one name to the host, as a user meets them
// through the plug-in: the field removed as "É" is "é", and a table made as "Émoji" is found as
// "émoji" and cannot be made again so. The host's own ExecuteSQL reads its catalogs after idle
// time, and SQLite itself the file.
TEST_F(RyxHostTest, NamesThatDifferBeyondAToZAreOneNameToTheHost) {
  const std::filesystem::path solution = home() / "Names.sqlite";
  // The host's ExecuteSQL of `sql`, its quotes written as a calculation's text writes them.
  const auto catalog = [](const std::string& sql) {
    std::string text;
    for (const char c : sql) text += c == '"' ? std::string("\\\"") : std::string(1, c);
    return "ExecuteSQL ( \"" + text + "\" ; \"\" ; \",\" )";
  };
  const std::string fieldsOfU = catalog(R"(SELECT "FieldName" FROM "FileMaker_Fields" WHERE "TableName" = 'U')");
  const std::string tables = catalog(R"(SELECT "TableName" FROM "FileMaker_Tables")");
  const std::string firstRecord = catalog("SELECT \"\u00e4\" FROM \"\u00e9moji\"");
  const CommandRun r = run(
      {"--new-solution", solution.string(), "RyxTavrel_AddTable( \"U\" ; \"\u00e9=Text\u00b6k=Text\" )",
       "RyxTavrel_RemoveField( \"U\" ; \"\u00c9\" )", fieldsOfU,
       "RyxTavrel_AddTable( \"\u00c9moji\" ; \"\u00c4=Text\" )",
       "RyxTavrel_AddRecord( \"\u00c9moji\" ; \"\u00c4=first\" )",
       firstRecord,
       "RyxTavrel_AddTable( \"\u00e9moji\" ; \"x=Text\" )", tables});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const auto answer = [&](const std::string& calculation) {
    const std::string echoed = "\n> " + calculation + "\n";
    const std::size_t at = r.out.find(echoed);
    if (at == std::string::npos) return std::string("(not run)");
    const std::size_t start = at + echoed.size();
    return r.out.substr(start, r.out.find('\n', start) - start);
  };
  EXPECT_EQ(answer("RyxTavrel_RemoveField( \"U\" ; \"\u00c9\" )"),
            "The field named \"\u00c9\" was removed from \"U\".");
  EXPECT_EQ(answer(fieldsOfU), "k");
  EXPECT_EQ(answer(firstRecord), "first");
  EXPECT_EQ(answer(tables), "Contacts,Invoices,Clients,U,\u00c9moji");
  EXPECT_EQ(sqliteValue(solution, "SELECT group_concat(name) FROM pragma_table_info('U')"), "k");
  EXPECT_EQ(sqliteValue(solution, "SELECT group_concat(name) FROM sqlite_master WHERE name LIKE '%moji'"),
            "\u00c9moji");
}

// A solution file that cannot be written opens read-only, as the host opens it: queries are
// answered, and every change fails with the host's error for a read-only file, the file left as
// it was and nothing made beside it. Where this process may write any file (as root), ryx-host
// runs as the user nobody, whom the file's permissions stop, from a copy that nobody can reach
// wherever the build stands.
TEST_F(RyxHostTest, ASolutionThatCannotBeWrittenOpensReadOnly) {
  const std::filesystem::path folder = home() / "locked";
  std::filesystem::create_directories(folder);
  // Its owner's alone, whatever the umask: only the file stops a write.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::filesystem::path solution = folder / "Locked.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
  ASSERT_EQ(::chmod(solution.c_str(), 0444), 0);
  const std::string before = content(solution);
  const int probe = ::open(solution.c_str(), O_WRONLY);
  std::optional<HostCopy> copy;
  if (probe >= 0) {
    ::close(probe);
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
      GTEST_SKIP() << "this process may write a file whose permissions forbid it, and cannot run "
                      "ryx-host as a user they stop";
    copy.emplace();
    ASSERT_EQ(copy->error(), "");
    command_ = copy->command();
    ASSERT_EQ(::chown(home().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    runAs_ = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string refused = "Error Executing SQL; FileMaker Error: The file \"Locked\" is read-only.";
  const Steps steps = {
      {R"c(ExecuteSQL ( "SELECT COUNT(*) FROM \"Contacts\"" ; "" ; "" ))c", "4"},
      {R"c(RyxTavrel_FindRecords( "Contacts" ; "City=Boston" ; "Name" ))c", "Ann Archer\ndana dale"},
      {R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Eve" ))c", "ERROR: AddRecord: Error Adding Record: " + refused},
      {R"c(RyxTavrel_UpdateRecordByFind( "Contacts" ; "Name=Bob Baker" ; "City=Oslo" ))c",
       "ERROR: UpdateRecordByFind: Error Updating Record: " + refused},
      {R"c(RyxTavrel_ExecuteSQL( "DELETE FROM \"Invoices\"" ))c", "ERROR: ExecuteSQL: " + refused},
      // A schema change waits for idle time, where the host refuses it as well.
      {R"c(RyxTavrel_AddTable( "Notes" ; "Title=Text" ))c", "A table named \"Notes\" was added."},
      {R"c(RyxTavrel_TOExists( "Notes" ) & "/" & ExecuteSQL ( "SELECT COUNT(*) FROM \"Invoices\"" ; "" ; "" ))c",
       "0/3"},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected, {"--solution", solution.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, "Solution:  \"Locked\" (" + solution.string() + ")\n")) << r.out;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
  EXPECT_EQ(content(solution), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Locked.sqlite"}) << "nothing is made beside it";
  // The README quotes the refusal as the host words it, the file's name standing as S.
  const std::string readme = content(RYX_README);
  const std::string opening = "error 6, `";
  const std::size_t quote = readme.find(opening);
  ASSERT_NE(quote, std::string::npos) << "the README quotes error 6";
  const std::size_t start = quote + opening.size();
  std::string quoted = readme.substr(start, readme.find('`', start) - start);
  if (const std::size_t name = quoted.find("\"S\""); name != std::string::npos) quoted.replace(name, 3, "\"Locked\"");
  EXPECT_EQ(quoted, "The file \"Locked\" is read-only.");
}

// A solution file copied is named after its copy, as the host names a file after the file it
// is: the copy opens beside the file it was copied from, each with its own name and path, and a
// call names a table of either.
TEST_F(RyxHostTest, ACopiedSolutionIsNamedAfterItsCopy) {
  const std::filesystem::path archive = home() / "Archive.sqlite";
  const std::filesystem::path backup = home() / "Backup.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(archive.string()).ok());
  std::filesystem::copy_file(archive, backup);
  const Steps steps = {
      {R"c(Get ( FileName ) & " " & Get ( FilePath ))c", "Backup file:" + backup.string()},
      {R"c(ExecuteSQL ( "SELECT DISTINCT \"BaseFileName\" FROM \"FileMaker_Tables\"" ; "" ; "" ))c", "Backup"},
      {R"c(RyxTavrel_AddRecord( "Archive.Contacts" ; "Name=Zed" ))c", "A record was added to \"Contacts\"."},
  };
  std::string expected;
  const CommandRun r =
      runSteps(steps, &expected, {"--solution", backup.string(), "--solution", archive.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, "Solution:  \"Backup\" (" + backup.string() + ")\n" +
                                  "           also open: \"Archive\" (" + archive.string() + ")\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
  EXPECT_EQ(sqliteValue(archive, "SELECT COUNT(*) FROM \"Contacts\" WHERE \"Name\" = 'Zed'"), "1");
  EXPECT_EQ(sqliteValue(backup, "SELECT COUNT(*) FROM \"Contacts\" WHERE \"Name\" = 'Zed'"), "0");
}

// A solution file that can be written, in a folder that cannot, opens read-only as the host
// opens it, since no journal can be made beside it: queries are answered, every change fails
// with the host's error for a read-only file, and the file is left as it was, nothing made
// beside it. So does a link to it from a folder that can be written, since the journal would
// go beside the file it leads to. Where this process may write any folder (as root), ryx-host
// runs as the user nobody, whom the folder's permissions stop.
TEST_F(RyxHostTest, ASolutionInAFolderThatCannotBeWrittenOpensReadOnly) {
  const std::filesystem::path folder = home() / "shared";
  std::filesystem::create_directories(folder);
  // Its owner's alone, whatever the umask, while the solution is made in it.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::filesystem::path solution = folder / "Shared.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
  const std::filesystem::path link = home() / "Link.sqlite";
  std::filesystem::create_symlink(solution, link);
  ASSERT_EQ(::chmod(solution.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const std::string before = content(solution);
  const auto steps = [](const std::string& name) -> Steps {
    const std::string refused =
        "Error Executing SQL; FileMaker Error: The file \"" + name + "\" is read-only.";
    return {
        {R"c(ExecuteSQL ( "SELECT COUNT(*) FROM \"Contacts\"" ; "" ; "" ) & " " & Get ( FileName ))c",
         "4 " + name},
        {R"c(RyxTavrel_FindRecords( "Contacts" ; "City=Boston" ; "Name" ))c", "Ann Archer\ndana dale"},
        {R"c(RyxTavrel_AddRecord( "Contacts" ; "Name=Eve" ))c", "ERROR: AddRecord: Error Adding Record: " + refused},
        {R"c(RyxTavrel_ExecuteSQL( "DELETE FROM \"Invoices\"" ))c", "ERROR: ExecuteSQL: " + refused},
    };
  };
  const std::filesystem::path probe = folder / "probe";
  const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (made >= 0) {
    ::close(made);
    ::unlink(probe.c_str());
  }
  std::optional<HostCopy> copy;
  if (made >= 0) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
      ::chmod(folder.c_str(), 0755);
      GTEST_SKIP() << "this process may write a folder whose permissions forbid it, and cannot run "
                      "ryx-host as a user they stop";
    }
    copy.emplace();
    ASSERT_EQ(copy->error(), "");
    command_ = copy->command();
    ASSERT_EQ(::chown(home().c_str(), 65534, 65534), 0);
    runAs_ = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  std::vector<CommandRun> runs;
  std::vector<std::string> expected;
  for (const auto& [path, name] : {std::pair{solution, "Shared"}, std::pair{link, "Link"}}) {
    runs.push_back(runSteps(steps(name), &expected.emplace_back(), {"--solution", path.string()}));
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  ::chmod(folder.c_str(), 0755);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CommandRun& r = runs[i];
    SCOPED_TRACE(i == 0 ? "by its own path" : "by a link");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, expected[i])) << r.out << "---- expected:\n" << expected[i];
  }
  EXPECT_EQ(content(solution), before);
  EXPECT_EQ(names, std::vector<std::string>{"Shared.sqlite"}) << "nothing is made beside it";
}

// A file made while names were told apart by a-z alone may hold two fields that the host's
// upper() makes one name, "ß" a number and "SS" a text: a name written as one of them (but for
// the case of a-z) is that one on every record road, and the other is still found by its own.
TEST_F(RyxHostTest, FieldsWhoseNamesFoldAlikeAreFoundAsWritten) {
  const std::filesystem::path solution = home() / "Before.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
  {
    hostdb::Status status;
    std::unique_ptr<hostdb::File> file = hostdb::File::open(solution.string(), &status);
    ASSERT_TRUE(file) << status.message;
    std::string ignored;
    ASSERT_TRUE(file->executeSQLText("CREATE TABLE \"U\" (\"\u00df\" numeric, \"k\" varchar)", {}, ",", "\r", &ignored).ok());
  }
  // What the host made of a field "SS" beside "ß" then.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(solution.c_str(), &db), SQLITE_OK);
  const int made = sqlite3_exec(
      db,
      "ALTER TABLE \"U\" ADD COLUMN \"SS\" TEXT; "
      "INSERT INTO ryxhost_fields (key, base_id, field_id, name, type, global, class, reps, indexed, formula, "
      "catalog_type, mod_count) SELECT 900, id, 3, 'SS', 'text', 0, 'Normal', 1, 0, '', 'varchar', 0 "
      "FROM ryxhost_base_tables WHERE name = 'U'; "
      "INSERT INTO \"U\" (\"\u00df\", \"SS\") VALUES (12, 'x')",
      nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(made, SQLITE_OK);
  const Steps steps = {
      {R"c(RyxTavrel_FindRecords( "U" ; "SS=x" ; "SS¶ß" ))c", "x,12"},
      {R"c(RyxTavrel_AddRecord( "U" ; "ss=hello¶k=a" ))c", "A record was added to \"U\"."},
      {R"c(RyxTavrel_GetFieldValueByFind( "U" ; "SS" ; "k=a" ))c", "hello"},
      {R"c(RyxTavrel_UpdateRecordByFind( "U" ; "Ss=hello" ; "SS=bye" ))c", "A record was updated in \"U\"."},
      {R"c(RyxTavrel_UpdateRecordByFind( "U" ; "SS=bye" ; "ß=7" ))c", "A record was updated in \"U\"."},
      {R"c(ExecuteSQL ( "SELECT \"ß\", \"SS\" FROM \"U\" ORDER BY ROWID" ; "," ; "/" ))c", "12,x/7,bye"},
  };
  std::string expected;
  const CommandRun r = runSteps(steps, &expected, {"--solution", solution.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, expected)) << r.out << "---- expected:\n" << expected;
}

// --check reads a solution file with the host's SQL functions, which its calculation fields
// (the demo's "Label" and "Balance") are made of, as SQLite's integrity_check does: a whole
// file is "ok" and is left as it was, with nothing beside it; a file with a page of an index
// wiped out is told with the faults SQLite finds; what is no solution file is said to be so.
TEST_F(RyxHostTest, ChecksASolutionFileWithTheHostsFunctions) {
  const std::filesystem::path solution = home() / "Whole.sqlite";
  ASSERT_EQ(run({"--new-solution", solution.string(), "1"}).status, 0);
  const std::string before = content(solution.string());
  const CommandRun whole = run({"--check", solution.string()});
  EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
  EXPECT_EQ(whole.out, "ok\n");
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(content(solution.string()), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home()))
    if (entry.path().filename().string().rfind("Whole", 0) == 0) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Whole.sqlite"}) << "nothing is left beside it";

  // The root page of the index of the fields by their table, all zeros.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(solution.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                                   "WHERE name = 'ryxhost_fields_by_base'",
                               -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  const long page = sqlite3_column_int64(query, 0);
  const long pageSize = sqlite3_column_int64(query, 1);
  sqlite3_finalize(query);
  sqlite3_close_v2(db);
  ASSERT_GT(page, 1);
  {
    std::fstream file(solution, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * pageSize);
    const std::string zeros(static_cast<std::size_t>(pageSize), '\0');
    file.write(zeros.data(), pageSize);
  }
  const CommandRun damaged = run({"--check", solution.string()});
  EXPECT_EQ(damaged.status, 5) << damaged.out << damaged.err;
  EXPECT_TRUE(contains(damaged.out, "Page " + std::to_string(page) + ": ")) << damaged.out;
  EXPECT_FALSE(contains(damaged.out, "ok\n")) << damaged.out;

  const std::filesystem::path text = home() / "notes.txt";
  { std::ofstream(text) << "no solution file"; }
  const CommandRun notSolution = run({"--check", text.string()});
  EXPECT_EQ(notSolution.status, 1);
  EXPECT_TRUE(contains(notSolution.err, "cannot be checked: file is not a database")) << notSolution.err;
  const CommandRun missing = run({"--check", (home() / "missing.sqlite").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "there is no solution file at")) << missing.err;
  EXPECT_EQ(run({"--check", solution.string(), "1"}).status, 2);
}

namespace {

// What a folder holds, as a check may not change it: each name with its kind and permissions
// and, for a plain file, a hash of its bytes and when they were last written.
std::vector<std::string> folderSnapshot(const std::filesystem::path& folder) {
  std::vector<std::string> items;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string item = entry.path().filename().string() + " " + std::to_string(info.st_mode);
    if (S_ISREG(info.st_mode))
      item += " " + std::to_string(std::hash<std::string>{}(content(entry.path()))) + " written " +
              std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end());
  return items;
}

// Leaves beside the solution file at `path` what a run that was killed leaves: its write-ahead
// log, holding a change not yet in the file, and the log's index. Answers a page whose newest
// copy is in the log alone (never the first, which holds the file's header); none is page 0.
struct LoggedPage {
  long number = 0;
  long size = 0;
};
LoggedPage leaveTheLogOfAKilledRun(const std::filesystem::path& path) {
  const pid_t writer = ::fork();
  if (writer == 0) {
    sqlite3* db = nullptr;
    const bool written =
        sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; UPDATE ryxhost_file SET value = value || '.' WHERE key = 'path'",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    ::_exit(written ? 0 : 1);  // killed: the connection is never closed, the log never folded in
  }
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer wrote its log";
  // The log: a header of 32 bytes (the page size at byte 8), then frames of a 24-byte header
  // (the page's number first) and the page.
  const std::string log = content(path.string() + "-wal");
  const auto number = [&](std::size_t at) {
    long value = 0;
    for (std::size_t i = 0; i < 4 && at + i < log.size(); ++i) value = value * 256 + static_cast<unsigned char>(log[at + i]);
    return value;
  };
  const long pageSize = number(8);
  for (std::size_t frame = 32; pageSize > 0 && frame + 24 + pageSize <= log.size(); frame += 24 + pageSize) {
    if (number(frame) != 1) return {number(frame), pageSize};
  }
  return {};
}

// Writes zeros over the file's own copy of `page`, in the solution file at `path`.
void wipePage(const std::filesystem::path& path, const LoggedPage& page) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page.number - 1) * page.size);
  const std::string zeros(static_cast<std::size_t>(page.size), '\0');
  file.write(zeros.data(), page.size);
}

// Runs `sql` on the SQLite file at `path` with SQLite alone.
void sqliteRun(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

// --check has every protection a run has and changes nothing: what is no solution file is told
// as what it is, a file a run refuses is refused, a fault found as the schema is read is a fault
// (5), and the folder is left as it was, nothing made or applied beside the file.
TEST_F(RyxHostTest, TheCheckChangesNothingAndIsGuardedAsARunIs) {
  namespace fs = std::filesystem;
  const fs::path team = home() / "team";
  const fs::path folder = team / "case";
  const fs::path path = folder / "Mine.sqlite";
  const std::string p = path.string();
  const auto checkedNot = [&](const std::string& why) { return "ryx-host: " + p + " cannot be checked: " + why + "\n"; };
  const std::string malformed = "database disk image is malformed\n";
  const struct Case {
    const char* what;
    std::function<void()> setup;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"a pipe at its name",
       [&] {
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       1, "", checkedNot("There is a pipe at \"" + p + "\", not a plain file.")},
      {"a folder at its name",
       [&] {
         fs::remove(path);
         fs::create_directory(path);
       },
       1, "", checkedNot("There is a folder at \"" + p + "\", not a file.")},
      {"an SQLite file that is no solution",
       [&] {
         fs::remove(path);
         sqliteRun(path, "CREATE TABLE t (a)");
       },
       1, "",
       checkedNot("The file \"" + p + "\" is not a file of this host.") +
           "ryx-host: --check checks only a solution file, as --new-solution makes one\n"},
      {"a truncated file", [&] { fs::resize_file(path, fs::file_size(path) / 2); }, 5, malformed, ""},
      {"a damaged schema page",
       [&] {
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(100);
         const std::string garbage(64, '\xff');
         file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
       },
       5, malformed, ""},
      {"a file with a second name", [&] { fs::create_hard_link(path, folder / "Second.sqlite"); }, 1, "",
       checkedNot("The file \"" + p +
                  "\" cannot be opened: it has 2 names (hard links), and changes made through one name could be lost "
                  "through another; remove its other names, or open a copy of it.")},
      {"a log another user planted, in a folder every user may write",
       [&] {
         // A log of the file's own pages, made on a copy of it and kept as the copy is left open.
         const fs::path donor = home() / "Donor.sqlite";
         fs::copy_file(path, donor);
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(donor.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; UPDATE ryxhost_file SET value = 'planted' WHERE key = 'name'",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         fs::copy_file(donor.string() + "-wal", p + "-wal");
         sqlite3_close(db);
         fs::remove(donor);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown((p + "-wal").c_str(), 65534, 65534), 0);
         }
         ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
       },
       1, "",
       checkedNot("The file \"" + p + "\" cannot be opened: its folder \"" + folder.string() +
                  "\"; others may change what is in it, and other users could put their own items where the file keeps "
                  "its changes beside it: chmod go-w " + folder.string() + ", or move it into a folder only you may change.")},
      {"a folder every user may write above its folder", [&] { ASSERT_EQ(::chmod(team.c_str(), 0777), 0); }, 1, "",
       checkedNot("The file \"" + p + "\" cannot be opened: the folder \"" + team.string() +
                  "\" on the way to it; others may change what is in it, and it is not sticky, so other users could put "
                  "an item of their own in place of \"" + folder.string() +
                  "\" and lead the file's records into theirs: chmod go-w " + team.string() +
                  ", or, for a folder shared on purpose, chmod +t " + team.string() +
                  "; or move it into a folder on a way that only you and the system may change.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(team);
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(team.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(hostdb::writeDemoSolutionFile(p).ok());
    c.setup();
    const std::vector<std::string> before = folderSnapshot(folder);
    const CommandRun r = run({"--check", p});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder), before) << "the folder is as it was";
    ::chmod(team.c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
  }
}

// A solution file that cannot be written, or that lies in a folder that cannot, is checked as
// a run opens it, read-only: it is whole, and nothing is left beside it. The log a killed run
// left beside a file is read where it stands, the file's own copy of a page it holds wiped to
// show it is read, and nothing beside the file is made or written, which needs the file (not
// its folder) to be writable: beside a file that is not, the log is told of, with how a run
// folds it in. Where this process may write any file (as root), ryx-host runs as the user
// nobody, whom the permissions stop.
TEST_F(RyxHostTest, TheCheckReadsAFileThatCannotBeWrittenAndLeavesNothingBesideIt) {
  namespace fs = std::filesystem;
  const fs::path folder = home() / "locked";
  const fs::path solution = folder / "Locked.sqlite";
  const std::string p = solution.string();
  const bool asNobody = ::geteuid() == 0;
  // Made before the home is nobody's, where the solution would be refused to this user.
  const fs::path made = home() / "Made.sqlite";
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(made.string()).ok());
  std::optional<HostCopy> copy;
  if (asNobody) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "cannot run ryx-host as a user the permissions stop";
    copy.emplace();
    ASSERT_EQ(copy->error(), "");
    command_ = copy->command();
    ASSERT_EQ(::chown(home().c_str(), 65534, 65534), 0);
    runAs_ = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string logUnread =
      "ryx-host: " + p + " cannot be checked: The file \"" + p +
      "\" has a write-ahead log beside it, with changes not yet in the file, which can be read where it stands "
      "without making or changing anything beside it only when the file may be written.\n"
      "ryx-host: a run folds the log into the file as it closes it, where the file may be written: chmod u+w " +
      p + "; ryx-host --solution " + p + " </dev/null\n";
  const struct {
    const char* what;
    mode_t fileMode;
    mode_t folderMode;
    bool log;  // the log and its index a killed run leaves, the file's copy of a logged page wiped
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"a file that cannot be written", 0444, 0755, false, 0, "ok\n", ""},
      {"a file in a folder that cannot be written", 0644, 0555, false, 0, "ok\n", ""},
      {"a file in a folder that cannot be written, with a log beside it", 0644, 0555, true, 0, "ok\n", ""},
      {"a file that cannot be written, with a log beside it", 0444, 0755, true, 1, "", logUnread},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(made, solution);
    if (c.log) {
      const LoggedPage page = leaveTheLogOfAKilledRun(solution);
      ASSERT_GT(page.number, 1);
      wipePage(solution, page);
      // The file and what a run left beside it are the user's own, as they are where a run of
      // that user leaves them.
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (asNobody) {
          ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
        }
      }
    }
    ASSERT_EQ(::chmod(solution.c_str(), c.fileMode), 0);
    // Nobody may write the folder only where it is to be written.
    if (asNobody && c.folderMode == 0755) {
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::vector<std::string> before = folderSnapshot(folder);
    const CommandRun r = run({"--check", p});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder), before) << "nothing is made or changed beside it";
    ::chmod(folder.c_str(), 0755);
  }
}

// The log a killed run left beside a solution file, with the log's index or without it, is read
// where it stands: the file's own copy of a page the log holds is wiped, and the file with its
// log is whole; the file, the log and its index are as they were (bytes and time of writing),
// and nothing is made beside them.
TEST_F(RyxHostTest, TheCheckReadsTheLogOfAKilledRunAndChangesNothingBesideTheFile) {
  namespace fs = std::filesystem;
  const fs::path folder = home() / "mine";
  const fs::path solution = folder / "Mine.sqlite";
  const struct {
    const char* what;
    bool keepIndex;
  } cases[] = {
      {"the log and its index", true},
      {"the log alone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Its owner's alone, whatever the umask.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
    const LoggedPage page = leaveTheLogOfAKilledRun(solution);
    ASSERT_GT(page.number, 1);
    ASSERT_TRUE(fs::exists(solution.string() + "-shm"));
    if (!c.keepIndex) fs::remove(solution.string() + "-shm");
    wipePage(solution, page);
    const std::vector<std::string> before = folderSnapshot(folder);
    const CommandRun r = run({"--check", solution.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(folderSnapshot(folder), before) << "nothing is made or changed beside it";
  }
}

// While another run holds the file in a write, as a run does while it folds its log into the
// file on closing, --check waits for it as a run waits: each time the check is seen waiting
// (asleep in SQLite's wait, never woken by this test's clock), the writer commits and closes,
// and the check then answers for the file; never "database is locked". The writer keeps the
// log's index in its memory, or beside the file as runs do. A file a run merely has open is
// checked at once, as one more reader of its log.
TEST_F(RyxHostTest, TheCheckWaitsForAWriterAsARunDoes) {
  namespace fs = std::filesystem;
  if (std::ifstream("/proc/self/syscall").peek() == EOF) GTEST_SKIP() << "cannot see where a process waits";
  const fs::path folder = home() / "shared";
  const fs::path solution = folder / "Mine.sqlite";
  const fs::path out = home() / "check.out";
  const fs::path err = home() / "check.err";
  fs::create_directories(folder);
  // Its owner's alone, whatever the umask.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
  const std::string homeVariable = "HOME=" + home().string();
  const struct {
    const char* what;
    const char* sql;
    bool indexBeside;
    bool waits;
  } writers[] = {
      {"a writer holding the file, its log's index in its memory",
       "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; BEGIN IMMEDIATE; "
       "UPDATE ryxhost_file SET value = value || '.' WHERE key = 'path'",
       false, true},
      {"a writer holding the file, its log's index beside it",
       "PRAGMA journal_mode = WAL; SELECT COUNT(*) FROM ryxhost_file; PRAGMA locking_mode = EXCLUSIVE; "
       "BEGIN IMMEDIATE; UPDATE ryxhost_file SET value = value || '.' WHERE key = 'path'",
       true, true},
      {"a run that has the file open, having written",
       "PRAGMA journal_mode = WAL; UPDATE ryxhost_file SET value = value || '.' WHERE key = 'path'", true, false},
  };
  // Each writer a few times over: the check meets it at another point each time.
  constexpr int kRounds = 3;
  for (const auto& w : writers) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(w.what) + ", round " + std::to_string(round));
      sqlite3* writer = nullptr;
      ASSERT_EQ(sqlite3_open(solution.c_str(), &writer), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(writer, w.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(writer);
      ASSERT_TRUE(fs::exists(solution.string() + "-wal"));
      ASSERT_EQ(fs::exists(solution.string() + "-shm"), w.indexBeside);
      std::vector<std::string> words = command_;
      words.insert(words.end(), {"--check", solution.string()});
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      std::vector<char*> environment;
      for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("HOME=", 0) != 0) environment.push_back(*variable);
      environment.push_back(const_cast<char*>(homeVariable.c_str()));
      environment.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      pid_t check = 0;
      const int spawned = posix_spawn(&check, argv[0], &actions, nullptr, argv.data(), environment.data());
      posix_spawn_file_actions_destroy(&actions);
      ASSERT_EQ(spawned, 0);
      // Until the check ends or sleeps in a wait: SQLite's wait for a lock sleeps (nanosleep or
      // clock_nanosleep), which nothing else in a check does.
      int status = 0;
      bool ended = false;
      const std::string syscallFile = "/proc/" + std::to_string(check) + "/syscall";
      while (true) {
        if (::waitpid(check, &status, WNOHANG) == check) {
          ended = true;
          break;
        }
        std::string call;
        std::ifstream(syscallFile) >> call;
        if (call == "35" || call == "230") break;
        sched_yield();
      }
      EXPECT_EQ(ended, !w.waits) << (ended ? "the check ended while the writer held the file: " : "the check waited: ")
                                 << content(out) << content(err);
      if (w.waits) {
        EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
      }
      EXPECT_EQ(sqlite3_close(writer), SQLITE_OK);
      if (!ended) ::waitpid(check, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << content(out) << content(err);
      EXPECT_EQ(content(out), "ok\n");
      EXPECT_EQ(content(err), "");
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"Mine.sqlite"}) << "the writer folded its log in, and the check made nothing";
    }
  }
}

// A run opens a solution file only where no other user may rename or swap a folder on the way
// to it: a folder above the file's own that every user may write is harmless only where it is
// sticky, as /tmp is.
TEST_F(RyxHostTest, ASolutionBelowAFolderOthersMayChangeOpensOnlyWhereItIsSticky) {
  namespace fs = std::filesystem;
  const fs::path team = home() / "team";
  const fs::path folder = team / "mine";
  const fs::path solution = folder / "Mine.sqlite";
  fs::create_directories(folder);
  // Both its owner's alone, whatever the umask, until the test opens the team folder.
  for (const fs::path& made : {team, folder}) ASSERT_EQ(::chmod(made.c_str(), 0755), 0);
  ASSERT_TRUE(hostdb::writeDemoSolutionFile(solution.string()).ok());
  const std::string before = content(solution);
  ASSERT_EQ(::chmod(team.c_str(), 0777), 0);
  const CommandRun refused = run({"--solution", solution.string(), "RyxTavrel_AddRecord( \"Contacts\" ; \"Name=Eve\" )"});
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_EQ(refused.err, "ryx-host: cannot open the solution " + solution.string() + ": The file \"" + solution.string() +
                             "\" cannot be opened: the folder \"" + team.string() +
                             "\" on the way to it; others may change what is in it, and it is not sticky, so other "
                             "users could put an item of their own in place of \"" + folder.string() +
                             "\" and lead the file's records into theirs: chmod go-w " + team.string() +
                             ", or, for a folder shared on purpose, chmod +t " + team.string() +
                             "; or move it into a folder on a way that only you and the system may change. (error 802)\n");
  EXPECT_TRUE(content(solution) == before) << "the file is as it was";
  ASSERT_EQ(::chmod(team.c_str(), 01777), 0);
  const CommandRun opened = run({"--solution", solution.string(), "RyxTavrel_AddRecord( \"Contacts\" ; \"Name=Eve\" )"});
  EXPECT_EQ(opened.status, 0) << opened.out << opened.err;
  EXPECT_TRUE(contains(opened.out, "A record was added to \"Contacts\".")) << opened.out;
  ::chmod(team.c_str(), 0755);
}

TEST_F(RyxHostTest, HelpShowsTheNewSolutionAndTheExitStatuses) {
  const CommandRun r = run({"--help"});
  EXPECT_TRUE(contains(r.out, "  --new-solution FILE  writes FILE, a new solution file holding the demo"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "ryx-host --new-solution mine.sqlite 'RyxTavrel_AddTable("));
  EXPECT_TRUE(contains(r.out, "ryx-host --solution mine.sqlite 'RyxTavrel_GetTONames()'"));
  EXPECT_TRUE(contains(r.out, "4 when they all\nwere but a step of the --ui script failed"));
  EXPECT_TRUE(contains(r.out, "2 for a wrong command line (a number out of its option's range"));
}

// The help says no word twice in a row, across its lines too: a word is taken without the
// punctuation round it, and only up to a hyphen ("read read-only" repeats "read").
TEST_F(RyxHostTest, HelpRepeatsNoWord) {
  const auto stem = [](std::string word) {
    const auto punctuation = [](char c) { return std::string_view("\"'(),.;:[]").find(c) != std::string_view::npos; };
    while (!word.empty() && punctuation(word.front())) word.erase(0, 1);
    while (!word.empty() && punctuation(word.back())) word.pop_back();
    return word.substr(0, word.find('-'));
  };
  const CommandRun help = run({"--help"});
  std::istringstream words(help.out);
  std::string previous;
  std::string word;
  while (words >> word) {
    if (!stem(word).empty()) {
      EXPECT_NE(stem(word), stem(previous)) << "\"" << previous << " " << word << "\"";
    }
    previous = word;
  }
}

// A calculation read from the input is one line, as the help says; on the command line it may
// span lines.
TEST_F(RyxHostTest, HelpSaysTheInputTakesACalculationALine) {
  const CommandRun help = run({"--help"});
  EXPECT_TRUE(contains(help.out, "Each line is a whole calculation: one laid out over several lines, such as a\n"
                                 "Let ( [ ... ] ; ... ), is typed on one line, or given on the command line, where a\n"
                                 "calculation may span lines.\n"))
      << help.out;
  const std::string laidOut = "Let (\n  [ a = 1 ; b = 2 ] ;\n  a + b\n)";
  const CommandRun typed = run({}, laidOut + "\n");
  EXPECT_EQ(typed.status, 3);
  EXPECT_TRUE(contains(typed.out, "> Let (\nError 1204: A variable name is expected in Let.\n")) << typed.out;
  const CommandRun given = run({laidOut});
  EXPECT_EQ(given.status, 0) << given.out << given.err;
  EXPECT_TRUE(contains(given.out, "> " + laidOut + "\n3\n")) << given.out;
}

// ---- The README's examples ----

struct ReadmeExample {
  std::string calculation;
  std::string answer;  // as ryx-host prints it: one line for each of the result's lines
};

// The README's examples: every fenced block in it that starts with "> " holds calculations,
// each on a line after "> " and followed by its answer and a blank line, as ryx-host prints
// them.
std::vector<ReadmeExample> readmeExamples() {
  const std::string text = content(RYX_README);
  std::vector<ReadmeExample> examples;
  for (std::size_t open = text.find("\n```\n"); open != std::string::npos;) {
    const std::size_t from = open + 5;
    const std::size_t close = text.find("\n```\n", from);
    if (close == std::string::npos) break;
    std::string block = text.substr(from, close + 1 - from);
    if (block.rfind("> ", 0) == 0) {
      // Examples end at a blank line before the next "> "; the block's end ends the last one.
      block = "\n\n" + block;
      for (std::size_t at = 0; (at = block.find("\n\n> ", at)) != std::string::npos;) {
        const std::size_t start = at + 4;
        const std::size_t lineEnd = block.find('\n', start);
        std::size_t next = block.find("\n\n> ", lineEnd);
        if (next == std::string::npos) next = block.size() - 1;
        examples.push_back({block.substr(start, lineEnd - start),
                            block.substr(lineEnd + 1, next - lineEnd - 1)});
        at = next;
      }
    }
    open = text.find("\n```\n", close + 4);
  }
  return examples;
}

// Each example in one run on the demo solution, in the README's order (later ones find the
// records and tables the earlier ones added): the answer is the README's, to the letter.
TEST_F(RyxHostTest, TheReadmesExamplesAnswerAsWritten) {
  const std::vector<ReadmeExample> examples = readmeExamples();
  ASSERT_GE(examples.size(), 10u) << "the README's examples were not found";
  std::vector<std::string> arguments;
  for (const ReadmeExample& example : examples) arguments.push_back(example.calculation);
  const CommandRun r = run(arguments);
  EXPECT_EQ(r.err, "");
  std::size_t at = 0;
  for (const ReadmeExample& example : examples) {
    SCOPED_TRACE(example.calculation);
    const std::string echoed = "\n> " + example.calculation + "\n";
    const std::size_t found = r.out.find(echoed, at);
    ASSERT_NE(found, std::string::npos) << r.out;
    const std::size_t start = found + echoed.size();
    const std::size_t next = r.out.find("\n\n> ", start);
    const std::size_t stop = next != std::string::npos ? next : r.out.find("\n\nSession ", start);
    EXPECT_EQ(r.out.substr(start, stop - start), example.answer);
    at = stop;
  }
}
