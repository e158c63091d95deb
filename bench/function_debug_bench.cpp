// What the debug log costs a traced function while debug mode is off (every function of the
// system opens a FunctionDebug scope), beside the same function untraced; and, for scale, one
// line written while the log is on (into a temporary folder). A line whose desktop its user's
// own group may write (as at umask 002) is measured beside one whose desktop it may not, which
// is what every line cost before group write was taken as harmless: with the directory of this
// machine and with one of 20,000 users.
#include <benchmark/benchmark.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/log/DebugLog.h"
#include "mac/FileSystem.h"
#include "mac/UserGroups.h"
#include "temporary_folder.h"

namespace {

__attribute__((noinline)) int untraced(int value) {
  benchmark::DoNotOptimize(value);
  return value + 1;
}

// The pattern every traced function follows.
__attribute__((noinline)) int traced(int value) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) debug.reset(new FunctionDebug(__FILE__, __LINE__, "traced"));
  if (debug) debug->output(__LINE__, std::string("working"));
  benchmark::DoNotOptimize(value);
  return value + 1;
}

// A caller that makes its scope without testing debugMode first.
__attribute__((noinline)) int tracedUnguarded(int value) {
  FunctionDebug debug(__FILE__, __LINE__, "tracedUnguarded");
  benchmark::DoNotOptimize(value);
  return value + 1;
}

void BM_UntracedFunction(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) value = untraced(value);
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_UntracedFunction);

void BM_FunctionDebugScopeOff(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) value = traced(value);
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_FunctionDebugScopeOff);

void BM_DebugOutputOff(benchmark::State& state) {
  const std::string file = __FILE__;
  const std::string message = "a message";
  for (auto _ : state) debugOutput(file, __LINE__, message, 0);
}
BENCHMARK(BM_DebugOutputOff);

void BM_FunctionDebugUnguardedOff(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) value = tracedUnguarded(value);
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_FunctionDebugUnguardedOff);

// A home of its own below a temporary root, /Users/bench with its desktop, and the log on, for
// as long as the object lives; then the log off and everything as it was.
class LogOnInBenchHome {
 public:
  explicit LogOnInBenchHome(mode_t desktopMode = 0755) {
    const char* home = std::getenv("HOME");
    if (home) savedHome_ = home;
    hadHome_ = home != nullptr;
    setFileSystemRootForTesting(root_.path());
    setenv("HOME", "/Users/bench", 1);
    std::filesystem::create_directories(root_.path() + "/Users/bench/Desktop");
    chmod((root_.path() + "/Users/bench").c_str(), 0755);
    chmod((root_.path() + "/Users/bench/Desktop").c_str(), desktopMode);
  }
  LogOnInBenchHome(const LogOnInBenchHome&) = delete;
  LogOnInBenchHome& operator=(const LogOnInBenchHome&) = delete;
  ~LogOnInBenchHome() {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setPasswordFileForTesting("");
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setFileSystemRootForTesting("");
    if (hadHome_)
      setenv("HOME", savedHome_.c_str(), 1);
    else
      unsetenv("HOME");
  }

  // Turns the log on, once what the directory answers is set.
  void logOn() { setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc); }

 private:
  TemporaryFolder root_;
  std::string savedHome_;
  bool hadHome_ = false;
};

constexpr char kUsualMessage[] = "a message of about the usual length for a trace line";

// One line while the log is on: open, append, close, as every line does.
void BM_DebugLineOn(benchmark::State& state) {
  LogOnInBenchHome home;
  home.logOn();
  const std::string file = __FILE__;
  const std::string message = kUsualMessage;
  for (auto _ : state) debugOutput(file, __LINE__, message, 0);
}
BENCHMARK(BM_DebugLineOn);

// The password database of a directory with `users` users, this user among them with its own
// primary group; the others each have a group of their own.
std::string passwordFileOf(int users) {
  static const TemporaryFolder folder;
  const std::string path = folder.path() + "/passwd-" + std::to_string(users);
  if (std::filesystem::exists(path)) return path;
  const struct passwd* me = getpwuid(geteuid());
  std::ofstream out(path);
  out << (me ? me->pw_name : "me") << ":x:" << geteuid() << ":" << getegid()
      << "::/home/me:/bin/sh\n";
  for (int i = 1; i < users; ++i)
    out << "user" << i << ":x:" << 100000 + i << ":" << 100000 + i << "::/home/user" << i
        << ":/bin/sh\n";
  return path;
}

// Lines written while the log is on, its desktop with `desktopMode`; range(0) users in the
// directory (0: this machine's).
void debugLinesWithDesktop(benchmark::State& state, mode_t desktopMode) {
  LogOnInBenchHome home(desktopMode);
  if (state.range(0) > 0) setPasswordFileForTesting(passwordFileOf(int(state.range(0))));
  home.logOn();

  const std::string file = __FILE__;
  const std::string message = kUsualMessage;
  const unsigned long questionsBefore = groupMembersQuestionsForTesting();
  for (auto _ : state) debugOutput(file, __LINE__, message, 0);
  state.counters["group_questions"] =
      double(groupMembersQuestionsForTesting() - questionsBefore);
  if (debugLogFolderName() != u"/Users/bench/Desktop/Ryx Tavrel Debug Logs"_uc)
    state.SkipWithError("the log went elsewhere than the desktop");
}

// Baseline: no one but the user may write the desktop, so no line asks who is in its group.
void BM_DebugLineDesktopClosed(benchmark::State& state) { debugLinesWithDesktop(state, 0755); }
BENCHMARK(BM_DebugLineDesktopClosed)->Arg(0)->Arg(20000);

// The user's own group may write the desktop.
void BM_DebugLineDesktopOwnGroup(benchmark::State& state) { debugLinesWithDesktop(state, 0775); }
BENCHMARK(BM_DebugLineDesktopOwnGroup)->Arg(0)->Arg(20000);

}  // namespace
