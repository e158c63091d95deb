// What the debug log costs a traced function while debug mode is off (every function of the
// system opens a FunctionDebug scope), beside the same function untraced; and, for scale, one
// line written while the log is on (into a temporary folder).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/log/DebugLog.h"
#include "mac/FileSystem.h"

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

// One line while the log is on: open, append, close, as every line does.
void BM_DebugLineOn(benchmark::State& state) {
  std::string root = (std::filesystem::temp_directory_path() / "ryx-debug-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setFileSystemRootForTesting(root);
  setenv("HOME", "/Users/bench", 1);
  std::filesystem::create_directories(root + "/Users/bench");
  setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);

  const std::string file = __FILE__;
  const std::string message = "a message of about the usual length for a trace line";
  for (auto _ : state) debugOutput(file, __LINE__, message, 0);

  setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
  setDebugLogFolderName(u""_uc);
  cleanupDebugVarsCache();
  setFileSystemRootForTesting("");
  if (home)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_DebugLineOn);

}  // namespace
