// The debug log's folder under threads that write their first lines at the same moment: they
// settle on one folder, the first candidate, and stay there.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/log/DebugLog.h"
#include "fileref_fixture.h"
#include "mac/SystemLog.h"

namespace {

const std::string kDesktopLogs = "/Users/user/Desktop/Ryx Tavrel Debug Logs";

class DebugLogThreadTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    setSystemLogCaptureForTesting(true);
    cleanupDebugVarsCache();
    makeFolder("/Users/user/Desktop");
  }
  void TearDown() override {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setSystemLogCaptureForTesting(false);
    FileRefMachine::TearDown();
  }
};

TEST_F(DebugLogThreadTest, ThreadsWritingTheirFirstLinesAtOnceSettleOnOneFolder) {
  setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // No folder yet and none remembered: every thread's first line looks for one.
    std::filesystem::remove_all(host(kDesktopLogs));
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();

    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        debugOutput("Race.cpp", 1, std::string("first line"), 0);
      });
    while (ready.load() < kThreads) std::this_thread::yield();
    go = true;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(ucstringToUTF8String(debugLogFolderName()), kDesktopLogs);
    EXPECT_FALSE(exists("/Ryx Tavrel Debug Logs")) << "no thread fell back to the top";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(host(kDesktopLogs))) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, kThreads) << "every thread wrote its file into the one folder";
  }
}

}  // namespace
