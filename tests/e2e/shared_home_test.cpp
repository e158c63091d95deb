// Several ryx-host processes of one user at once, as two copies of the host (or the host and a
// runtime) share one home: each sets its own preference over and over, and afterwards the file,
// read directly, holds every process's key with its last value; with the debug log on, every
// line of every process reaches the log files whole, also where processes share a file; a
// debug switch that one process sets is what the file keeps, whatever another set before.
// And what a home holds after a session: the debug log where the file system has no hard
// links, and a password nowhere readable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "plugin_support.h"

extern char** environ;

namespace {

constexpr int kProcesses = 6;
constexpr int kSets = 20;

std::vector<std::string> split(const std::string& text, char delimiter) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, delimiter);) parts.push_back(part);
  return parts;
}

std::string content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SharedHomeTest : public PluginTest {
 protected:
  // Starts ryx-host with these arguments in the temporary home (HOME is already set), its
  // output going to files named after `name`.
  pid_t spawn(const std::vector<std::string>& arguments, const std::string& name,
              const std::string& command = RYX_HOST_COMMAND) {
    const std::string out = (home() / (name + ".out")).string();
    const std::string err = (home() / (name + ".err")).string();
    return spawnWith(arguments, command, {}, out, err, nullptr);
  }

  // Starts ryx-host with these arguments and `extraEnvironment` added to this process's;
  // standard output goes to `out` (a file), or into a pipe when `talk` is given, whose
  // standard input is then a pipe too: talk[0] reads the output, talk[1] writes the input.
  pid_t spawnWith(const std::vector<std::string>& arguments, const std::string& command,
                  const std::vector<std::string>& extraEnvironment, const std::string& out,
                  const std::string& err, int* talk) {
    std::vector<std::string> all = {command};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (talk) {
      EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
      EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&actions, input[0], 0);
      posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(result, 0);
    if (talk) {
      close(input[0]);
      close(output[1]);
      talk[0] = output[0];
      talk[1] = input[1];
    }
    return result == 0 ? pid : -1;
  }

  // Started with address randomisation off where the system allows it, as `setarch -R` does:
  // the processes' threads then have the same ids, and those logging in the same second
  // write to the same file.
  pid_t spawnWithEqualThreadIDs(std::vector<std::string> arguments, const std::string& name) {
    static const bool canTurnOff = std::system("setarch -R true >/dev/null 2>&1") == 0;
    if (!canTurnOff) return spawn(arguments, name);
    arguments.insert(arguments.begin(), {"-R", RYX_HOST_COMMAND});
    return spawn(arguments, name, "/usr/bin/setarch");
  }

  static int exitCode(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Every regular file below the home, with its content.
  std::map<std::string, std::string> filesBelowHome() const {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(home()))
      if (item.is_regular_file()) files[item.path().string()] = content(item.path());
    return files;
  }
};

// Hands ryx-host one calculation through its standard input.
void send(int input, const std::string& calculation) {
  const std::string line = calculation + "\n";
  ASSERT_EQ(::write(input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

// Reads ryx-host's output into `*text` until it holds the answer to `calculation`, or to the
// output's end; the answer, or an empty text when it never came.
std::string answerTo(int output, std::string* text, const std::string& calculation) {
  const std::string echo = "> " + calculation + "\n";
  for (;;) {
    const std::size_t at = text->find(echo);
    if (at != std::string::npos) {
      const std::size_t start = at + echo.size();
      const std::size_t end = text->find('\n', start);
      if (end != std::string::npos) return text->substr(start, end - start);
    }
    char buffer[4096];
    const ssize_t got = ::read(output, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::string();
    text->append(buffer, static_cast<std::size_t>(got));
  }
}

std::string setSwitch(const std::string& name, bool on) {
  return "RyxTavrel_Configure( \"SET\" ; \"" + name + "\" ; " + (on ? "1" : "0") + " )";
}

std::string getPref(const std::string& name) {
  return "RyxTavrel_Configure( \"GET\" ; \"" + name + "\" )";
}

TEST_F(SharedHomeTest, ProcessesSettingTheirOwnKeysAtOnceLoseNone) {
  std::vector<pid_t> processes;
  for (int n = 1; n <= kProcesses; ++n) {
    std::vector<std::string> arguments = {"--session", std::to_string(n)};
    for (int value = 1; value <= kSets; ++value)
      arguments.push_back("RyxTavrel_Configure( \"SET\" ; \"P" + std::to_string(n) + "\" ; \"" +
                          std::to_string(value) + "\" )");
    processes.push_back(spawn(arguments, "process" + std::to_string(n)));
  }
  for (int n = 1; n <= kProcesses; ++n) {
    SCOPED_TRACE("process " + std::to_string(n));
    const std::string name = "process" + std::to_string(n);
    EXPECT_EQ(exitCode(processes[n - 1]), 0);
    const std::string out = content(home() / (name + ".out"));
    std::size_t answers = 0;
    for (std::size_t at = out.find("\nPreference set.\n"); at != std::string::npos;
         at = out.find("\nPreference set.\n", at + 1))
      ++answers;
    EXPECT_EQ(answers, static_cast<std::size_t>(kSets)) << out;
    EXPECT_EQ(content(home() / (name + ".err")), "");
  }

  // The file itself, read without the plug-in: a byte-order mark and one line per key.
  const std::string file =
      content(home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs");
  ASSERT_EQ(file.rfind("\xEF\xBB\xBF", 0), 0u) << file;
  std::set<std::string> lines;
  std::stringstream body(file.substr(3));
  for (std::string line; std::getline(body, line, '\r');) lines.insert(line);
  std::set<std::string> expected;
  for (int n = 1; n <= kProcesses; ++n)
    expected.insert("P" + std::to_string(n) + "=\"" + std::to_string(kSets) + "\"");
  EXPECT_EQ(lines, expected) << file;
}

TEST_F(SharedHomeTest, ProcessesLoggingAtOnceLoseNoLine) {
  constexpr int kCalls = 20;
  std::vector<pid_t> processes;
  for (int n = 1; n <= kProcesses; ++n) {
    std::vector<std::string> arguments = {"--session", std::to_string(n),
                                          "RyxTavrel_Configure( \"SET\" ; \"DebugMode\" ; \"On\" )"};
    // Each call answers a text of its own, which its trace line carries.
    for (int call = 1; call <= kCalls; ++call)
      arguments.push_back("RyxTavrel_Configure( \"GET\" ; \"Unset\" ; \"s" + std::to_string(n) +
                          "c" + std::to_string(call) + "\" )");
    processes.push_back(spawnWithEqualThreadIDs(arguments, "process" + std::to_string(n)));
  }
  for (const pid_t process : processes) EXPECT_EQ(exitCode(process), 0);

  // Every file starts with the header; every line has the six columns; each call's answer is
  // traced once, in a line of its own session.
  std::map<std::string, std::string> sessionOfAnswer;
  std::map<std::string, int> answers;
  const std::filesystem::path folder = home() / "Desktop/Ryx Tavrel Debug Logs";
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(item.path().filename().string());
    const std::string text = content(item.path());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\r');
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const std::vector<std::string> lines = split(text, '\r');
    EXPECT_EQ(lines[0], "ThreadID\tFMSessionID\tTimestamp\tFile\tLineNumber\tMessage");
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> columns = split(lines[i], '\t');
      ASSERT_EQ(columns.size(), 6u) << lines[i];
      EXPECT_EQ(columns[0].find_first_not_of("0123456789"), std::string::npos) << lines[i];
      const std::string& message = columns[5];
      const std::size_t word = message.rfind(' ');
      if (message.rfind("ConfigureFunctionCallback:", 0) != 0 || word == std::string::npos ||
          message.compare(word, 2, " s") != 0)
        continue;
      const std::string answer = message.substr(word + 1);
      ++answers[answer];
      sessionOfAnswer[answer] = columns[1];
    }
  }
  for (int n = 1; n <= kProcesses; ++n) {
    for (int call = 1; call <= kCalls; ++call) {
      const std::string answer = "s" + std::to_string(n) + "c" + std::to_string(call);
      EXPECT_EQ(answers[answer], 1) << answer;
      EXPECT_EQ(sessionOfAnswer[answer], std::to_string(n)) << answer;
    }
  }
}

// ---- A debug switch set by two processes ------------------------------------------------------

// Process B has read the file; process A sets a switch; B sets it back to the value B read. B
// answers that it set it, so B's value is what B keeps and what the file keeps.
TEST_F(SharedHomeTest, ADebugSwitchSetAfterAnotherProcessSetItIsTheOneKept) {
  struct Switch {
    const char* name;
    const char* turnedOn;  // SET's answer (its start for DebugMode)
    const char* turnedOff;
    const char* isOn;  // GET's answer
    const char* isOff;
  };
  const Switch switches[] = {
      {"DebugMode", "Debugging turned on; file location=", "Debugging turned off; file location=",
       "Debugging is on.", "Debugging is off."},
      {"ExtraDebugInfo", "Extra debugging turned on.", "Extra debugging turned off.",
       "Extra debugging is on.", "Extra debugging is off."},
      {"UseSystemLog", "Now also logging to the system log.",
       "No longer logging to the system log.", "Logging to the system log.",
       "Not logging to the system log."},
  };
  signal(SIGPIPE, SIG_IGN);  // a process that ended early fails the test, not the program
  const std::filesystem::path prefsFile =
      home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs";
  for (const Switch& sw : switches) {
    for (const bool bValue : {false, true}) {
      SCOPED_TRACE(std::string(sw.name) + (bValue ? ": off, then on again" : ": on, then off again"));
      std::filesystem::remove_all(home() / "Library");
      std::vector<std::string> start = {"RyxTavrel_Configure( \"SET\" ; \"Colour\" ; \"red\" )"};
      if (bValue) start.push_back(setSwitch(sw.name, true));
      ASSERT_EQ(exitCode(spawn(start, "start")), 0);

      int talk[2] = {-1, -1};
      const pid_t b =
          spawnWith({}, RYX_HOST_COMMAND, {}, "", (home() / "b.err").string(), talk);
      std::string bOutput;
      send(talk[1], getPref(sw.name));
      EXPECT_EQ(answerTo(talk[0], &bOutput, getPref(sw.name)), bValue ? sw.isOn : sw.isOff);

      ASSERT_EQ(exitCode(spawn({setSwitch(sw.name, !bValue)}, "a")), 0);
      EXPECT_NE(content(home() / "a.out").find(bValue ? sw.turnedOff : sw.turnedOn),
                std::string::npos);

      // B's SET, then B's GET, which answers from what B holds.
      send(talk[1], setSwitch(sw.name, bValue));
      const std::string setAnswer = answerTo(talk[0], &bOutput, setSwitch(sw.name, bValue));
      EXPECT_EQ(setAnswer.rfind(bValue ? sw.turnedOn : sw.turnedOff, 0), 0u) << setAnswer;
      const std::string getAgain = "RyxTavrel_Configure( \"get\" ; \"" + std::string(sw.name) + "\" )";
      send(talk[1], getAgain);
      EXPECT_EQ(answerTo(talk[0], &bOutput, getAgain), bValue ? sw.isOn : sw.isOff);
      close(talk[1]);
      answerTo(talk[0], &bOutput, "the end of the output");
      close(talk[0]);
      EXPECT_EQ(exitCode(b), 0) << bOutput;

      // The file, read directly.
      const std::string file = content(prefsFile);
      EXPECT_EQ(file.find(std::string(sw.name) + "=\"On\"") != std::string::npos, bValue) << file;
      EXPECT_NE(file.find("Colour=\"red\""), std::string::npos) << file;
    }
  }
}

// ---- The debug log without hard links ---------------------------------------------------------

TEST_F(SharedHomeTest, WhereTheFileSystemHasNoHardLinksTheDebugLogKeepsEveryLine) {
  std::string sanitizerOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS"))
    sanitizerOptions += std::string(":") + options;
  const std::vector<std::string> environment = {
      std::string("LD_PRELOAD=") + RYX_NO_HARD_LINKS_LIBRARY, sanitizerOptions};
  const std::vector<std::string> arguments = {
      "RyxTavrel_Configure( \"SET\" ; \"DebugMode\" ; \"On\" )",
      "RyxTavrel_Configure( \"GET\" ; \"Unset\" ; \"first\" )",
      "RyxTavrel_Configure( \"GET\" ; \"Unset\" ; \"second\" )"};
  const pid_t process =
      spawnWith(arguments, RYX_HOST_COMMAND, environment, (home() / "session.out").string(),
                (home() / "session.err").string(), nullptr);
  ASSERT_EQ(exitCode(process), 0) << content(home() / "session.err");

  const std::filesystem::path folder = home() / "Desktop/Ryx Tavrel Debug Logs";
  std::map<std::string, int> traced;
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(item.path().filename().string());
    ++files;
    EXPECT_EQ(item.path().extension(), ".txt") << "nothing left under a passing name";
    const std::vector<std::string> lines = split(content(item.path()), '\r');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ThreadID\tFMSessionID\tTimestamp\tFile\tLineNumber\tMessage");
    for (const std::string& line : lines) {
      for (const std::string answer : {"first", "second"}) {
        const std::string end = "ConfigureFunctionCallback:  " + answer;
        if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
          ++traced[answer];
      }
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_EQ(traced["first"], 1);
  EXPECT_EQ(traced["second"], 1);
}

// ---- A password in a debug session ------------------------------------------------------------

TEST_F(SharedHomeTest, APasswordIsNowhereReadableBelowTheHomeAfterADebugSession) {
  const std::string password = "Tr0ub4dor&3";
  const std::string setPassword =
      "RyxTavrel_Configure( \"SET\" ; \"DBPassword\" ; \"" + password + "\" )";
  const std::vector<std::string> arguments = {
      "RyxTavrel_Configure( \"SET\" ; \"DebugMode\" ; 1 )",
      "RyxTavrel_Configure( \"SET\" ; \"ExtraDebugInfo\" ; 1 )",
      "RyxTavrel_Configure( \"SET\" ; \"UseSystemLog\" ; 1 )",
      setPassword,
      getPref("DBPassword"),
      "RyxTavrel_Version( \"GET\" ; \"dbpassWord\" )",
      "RyxTavrel_Configure( \"GET\" ; \"DBPassword\" ; \"fallback\" )"};
  // The answers hold the password as the caller gets it, so they are kept outside the home.
  const std::string answers = home().string() + ".answers";
  const pid_t process = spawnWith(arguments, RYX_HOST_COMMAND, {}, answers,
                                  (home() / "session.err").string(), nullptr);
  const int status = exitCode(process);
  const std::string out = content(answers);
  std::filesystem::remove(answers);
  ASSERT_EQ(status, 0);
  for (const std::string& get :
       {getPref("DBPassword"), std::string("RyxTavrel_Version( \"GET\" ; \"dbpassWord\" )"),
        std::string("RyxTavrel_Configure( \"GET\" ; \"DBPassword\" ; \"fallback\" )")})
    EXPECT_NE(out.find("> " + get + "\n" + password + "\n"), std::string::npos) << out;

  const std::map<std::string, std::string> files = filesBelowHome();
  int traces = 0;
  for (const auto& [path, text] : files) {
    EXPECT_EQ(text.find(password), std::string::npos) << path;
    if (path.find("Debug Logs") == std::string::npos) continue;
    for (const std::string& line : split(text, '\r')) {
      const std::size_t label = line.find("\tConfigureFunctionCallback: ");
      if (label == std::string::npos) continue;
      const std::string rest = line.substr(line.find(':', label) + 1);
      if (rest.find_first_not_of(' ') != std::string::npos &&
          rest.substr(rest.find_first_not_of(' ')) == "********")
        ++traces;
    }
  }
  EXPECT_EQ(traces, 3) << "each GET's answer is traced, masked";
  // The system log's copy went to the standard error stream, masked as well.
  EXPECT_NE(files.at((home() / "session.err").string()).find("ConfigureFunctionCallback: ********"),
            std::string::npos);
  // The file keeps it scrambled.
  const std::string prefs =
      files.at((home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs").string());
  EXPECT_NE(prefs.find("DBPassword=\""), std::string::npos) << prefs;
}

}  // namespace
