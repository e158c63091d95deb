// A machine for the preferences, certificate and start-up tests: the file-reference test
// machine (a temporary root with the home folder /Users/user), local time in UTC, a frozen
// clock, the debug log off and the system log captured, and every planted failure cleared
// afterwards. Nothing reaches the real user's folders.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "mac/Bundle.h"
#include "mac/DateTimeServices.h"
#include "mac/FileReplace.h"
#include "mac/Forks.h"
#include "mac/SharedFile.h"
#include "mac/SystemLog.h"

// 2024-03-05 12:00:00 UTC: any fixed instant does; the tests move the clock from here.
inline constexpr long long kMachineNow = 1709640000;

inline const std::string kPrefsFolder = "/Users/user/Library/Preferences";
inline const std::string kProductFolder = kPrefsFolder + "/Ryx/Ryx Tavrel";
inline const std::string kVersionFolder = kProductFolder + "/2.1";
inline const std::string kPrefsFile = kVersionFolder + "/Ryx Tavrel Prefs";
inline const std::string kPrefsLockFileName = ".Ryx Tavrel Prefs.lock";

class FrameMachine : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    if (const char* tz = std::getenv("TZ")) savedTZ_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    setClock(kMachineNow);
    setSystemLogCaptureForTesting(true);
    debugOff();
  }

  void TearDown() override {
    debugOff();
    setSystemLogCaptureForTesting(false);
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    clearForkFailuresForTesting();
    clearFileReplaceFailuresForTesting();
    clearSharedFileFailuresForTesting();
    clearBundleFailuresForTesting();
    clearBundlesForTesting();
    if (savedTZ_)
      setenv("TZ", savedTZ_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    FileRefMachine::TearDown();
  }

  static void debugOff() {
    setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
    setExtraDebugInfo(false);
    setUseSystemLog(false);
  }

  // Seconds since 1970 (UTC, which is local time here).
  static void setClock(long long seconds) {
    setCurrentAbsoluteTimeForTesting(static_cast<double>(seconds) -
                                     kCFAbsoluteTimeIntervalSince1970);
  }

  std::string read(const std::string& path) const {
    std::ifstream in(host(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void write(const std::string& path, const std::string& content, long long modified) const {
    makeFile(path, content);
    setModified(path, modified);
  }
  void setModified(const std::string& path, long long seconds) const {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host(path).c_str(), times, 0), 0) << path;
  }
  long long modified(const std::string& path) const {
    struct stat info {};
    if (stat(host(path).c_str(), &info) != 0) return -1;
    return static_cast<long long>(info.st_mtime);
  }
  // The items of a folder, less the preferences' lock file, which every save leaves (it is
  // never removed, so that two processes always lock the same file).
  std::set<std::string> names(const std::string& folder) const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(host(folder)))
      if (entry.path().filename() != kPrefsLockFileName)
        found.insert(entry.path().filename().string());
    return found;
  }

 private:
  std::optional<std::string> savedTZ_;
};
