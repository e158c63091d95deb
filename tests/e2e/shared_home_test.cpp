// Several ryx-host processes of one user at once, as two copies of the host (or the host and a
// runtime) share one home: each sets its own preference over and over, and afterwards the file,
// read directly, holds every process's key with its last value.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SharedHomeTest : public PluginTest {
 protected:
  // Starts ryx-host with these arguments in the temporary home (HOME is already set), its
  // output going to files named after `name`.
  pid_t spawn(const std::vector<std::string>& arguments, const std::string& name) {
    std::vector<std::string> all = {RYX_HOST_COMMAND};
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

}  // namespace
