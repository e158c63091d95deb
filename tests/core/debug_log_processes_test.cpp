// The debug log written by several processes at once. Processes forked from one thread have
// threads with that thread's id, and with the clock frozen they all name their log file alike,
// as processes of a host started with address randomisation off do when they log in the same
// second: every line must still reach the one file whole, after the one header.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "fileref_fixture.h"
#include "mac/DateTimeServices.h"
#include "mac/SystemLog.h"

namespace {

// 2024-02-29 13:14:15.500 UTC.
constexpr CFAbsoluteTime kFrozenTime = 730905255.5;
const std::string kLogFolder = "/Users/user/Desktop/Ryx Tavrel Debug Logs";
const std::string kHeader = "ThreadID\tTimestamp\tFile\tLineNumber\tMessage";

constexpr int kProcesses = 6;
constexpr int kCalls = 150;
// Long enough that a line cut by another process's write would show.
const std::string kPadding(300, '.');

class DebugLogProcessesTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
    setCurrentAbsoluteTimeForTesting(kFrozenTime);
    setSystemLogCaptureForTesting(true);
    cleanupDebugVarsCache();
  }

  void TearDown() override {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setSystemLogCaptureForTesting(false);
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    if (savedZone_)
      setenv("TZ", savedZone_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    FileRefMachine::TearDown();
  }

  std::optional<std::string> savedZone_;
};

// What one process writes: the log's header lines as it turns the log on, then for each call
// an entry line, a message and an exit line.
[[noreturn]] void logAsOneProcess(int process) {
  setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  for (int call = 0; call < kCalls; ++call) {
    const std::string name = "process " + std::to_string(process) + " call " + std::to_string(call);
    FunctionDebug scope(__FILE__, 10, name);
    scope.output(20, kPadding);
  }
  _exit(0);
}

std::vector<std::string> split(const std::string& text, char delimiter) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, delimiter)) parts.push_back(part);
  return parts;
}

TEST_F(DebugLogProcessesTest, ProcessesWithTheSameThreadIdsLoseNoLineInTheirSharedFile) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      char byte;
      // Every process starts when the write end closes, at the same moment.
      if (::read(go[0], &byte, 1) != 0) _exit(2);
      logAsOneProcess(process);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const std::string threadID = std::to_string(static_cast<long>(pthread_self()));
  const std::string name = "2024_02_29-13_14_15-" + threadID + ".txt";
  std::vector<std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(host(kLogFolder)))
    files.push_back(item.path().filename().string());
  ASSERT_EQ(files, std::vector<std::string>{name}) << "one shared file, nothing left beside it";

  std::ifstream in(host(kLogFolder + "/" + name), std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\r');
  EXPECT_EQ(content.find('\n'), std::string::npos);
  const std::vector<std::string> lines = split(content, '\r');
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], kHeader) << "the header comes first, once";

  // Every line whole: five columns, this thread's id, the time, a known message.
  std::map<std::string, int> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> columns = split(lines[i], '\t');
    ASSERT_EQ(columns.size(), 5u) << "line " << i << ": " << lines[i];
    EXPECT_EQ(columns[0], threadID) << lines[i];
    EXPECT_EQ(columns[1], "02/29/2024 13:14:15") << lines[i];
    ++seen[columns[2] + ":" + columns[3] + ":" + columns[4]];
  }

  std::map<std::string, int> expected;
  expected["DebugLog.cpp:0:Ryx Tavrel v.2.1.0"] = kProcesses;
  expected["DebugLog.cpp:0:Architecture: 64-bit"] = kProcesses;
  for (int process = 0; process < kProcesses; ++process) {
    for (int call = 0; call < kCalls; ++call) {
      const std::string label =
          "process " + std::to_string(process) + " call " + std::to_string(call);
      const std::string file = "debug_log_processes_test.cpp:";
      expected[file + "10:" + label + ": ==>>"] = 1;
      expected[file + "20:" + label + ":  " + kPadding] = 1;
      expected[file + "0:" + label + ": <<=="] = 1;
    }
  }
  for (const auto& [line, count] : expected) EXPECT_EQ(seen[line], count) << line;
  EXPECT_EQ(lines.size(), 1u + kProcesses * (8u + 3u * kCalls));
}

}  // namespace
