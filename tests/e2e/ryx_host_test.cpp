// The ryx-host command, run the way a newcomer runs it: calculations on the command line or
// typed in, the demo solution, and the messages it gives for what goes wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "plugin_support.h"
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
    const std::filesystem::path in = home() / "stdin.txt";
    const std::filesystem::path out = home() / "stdout.txt";
    const std::filesystem::path err = home() / "stderr.txt";
    std::ofstream(in) << input;
    std::string command = "HOME=" + quoted(home().string()) + " " + quoted(RYX_HOST_COMMAND);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command +=
        " <" + quoted(in.string()) + " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    CommandRun result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = content(out);
    result.err = content(err);
    return result;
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
  EXPECT_TRUE(contains(r.out,
                       "Functions: RyxTavrel_Configure RyxTavrel_Version "
                       "RyxTavrel_VersionAutoUpdate"))
      << r.out;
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

TEST_F(RyxHostTest, ExplainsItself) {
  const CommandRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: ryx-host [options] [calculation ...]", 0), 0u) << r.out;
  for (const char* option : {"--plugin", "--solution", "--api-version", "--app-type",
                             "--host-version", "--session", "--idle"})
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

struct FailureCase {
  std::vector<std::string> arguments;
  int status;
  std::string message;  // on the error stream, or in the output for a failed calculation
};

class RyxHostFailureTest : public RyxHostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RyxHostFailureTest, SaysWhatWentWrong) {
  const FailureCase& c = GetParam();
  const CommandRun r = run(c.arguments);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_TRUE(contains(r.err + r.out, c.message)) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RyxHostFailureTest,
    ::testing::Values(
        FailureCase{{"--bogus"}, 2, "ryx-host: unknown option --bogus"},
        FailureCase{{"--idle"}, 2, "ryx-host: --idle needs a value"},
        FailureCase{{"--api-version", "many"}, 2, "--api-version takes a number"},
        FailureCase{{"--plugin", "/nonexistent/Ryx.fmplugin"}, 1, "cannot load the plug-in"},
        FailureCase{{"--solution", "/nonexistent/Sales.sqlite"}, 1, "cannot open the solution"},
        FailureCase{{"--app-type", "3", "RyxTavrel_Version()"},
                    1,
                    "the plug-in refused to load (init answered -2)"},
        FailureCase{{"--api-version", "49"}, 1, "init answered -1"},
        FailureCase{{"NoSuchFunction( 1 )"}, 3, "Error 1224: The function \"NoSuchFunction\""}));
