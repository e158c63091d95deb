// Several ryx-host processes of one user at once, as two copies of the host (or the host and a
// runtime) share one home: each sets its own preference over and over, and afterwards the file,
// read directly, holds every process's key with its last value; with the debug log on, every
// line of every process reaches the log files whole, also where processes share a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
    std::vector<std::string> all = {command};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = (home() / (name + ".out")).string();
    const std::string err = (home() / (name + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(result, 0);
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
};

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

}  // namespace
