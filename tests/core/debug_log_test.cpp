// The debug log: its files, header and columns, indentation and replacements, the folder it
// settles on, the system-log copy, the per-thread entries with their liveness and the debug
// lock. Every test lays out its machine inside a temporary root, with a frozen clock in UTC,
// and captures the system log, so nothing is written outside the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/threads/CoreConfig.h"
#include "core/log/DebugLog.h"
#include "core/system/MacHelpers.h"
#include "core/threads/RyxLock.h"
#include "fake_steady_clock.h"
#include "fileref_fixture.h"
#include "mac/DateTimeServices.h"
#include "mac/SharedFile.h"
#include "mac/SystemLog.h"
#include "mac/UserGroups.h"
#include "support/owner_rule_cases.h"

namespace {

namespace fs = std::filesystem;

// 2024-02-29 13:14:15.500 UTC.
constexpr CFAbsoluteTime kFrozenTime = 730905255.5;
const std::string kStamp = "02/29/2024 13:14:15";
const std::string kDesktopLogs = "/Users/user/Desktop/Ryx Tavrel Debug Logs";
const std::string kHeader5 = "ThreadID\tTimestamp\tFile\tLineNumber\tMessage";
const std::string kHeader6 = "ThreadID\tFMSessionID\tTimestamp\tFile\tLineNumber\tMessage";

std::string threadIDText() { return std::to_string(static_cast<long>(pthread_self())); }

std::vector<std::string> columns(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream stream(line);
  std::string column;
  while (std::getline(stream, column, '\t')) out.push_back(column);
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

// What the fake host services answer; each test sets what it needs.
struct FakeHost {
  std::int16_t apiVersion = 0;
  std::uint8_t product = 0;
  std::string versionText;
  bool sessions = false;
  std::string sessionID = "42";
  std::atomic<int> throwsLeft{0};
  bool logsFromSessionCall = false;
  std::string pluginPath;
};
FakeHost* fakeHost = nullptr;

DebugLogHostServices fakeServices() {
  DebugLogHostServices services;
  services.apiVersion = [] { return fakeHost->apiVersion; };
  services.product = [] { return fakeHost->product; };
  services.versionText = [] { return ucstringFromUTF8String(fakeHost->versionText); };
  services.hasSessions = [] { return fakeHost->sessions; };
  services.sessionIDText = []() -> std::string {
    if (fakeHost->throwsLeft > 0) {
      --fakeHost->throwsLeft;
      throw std::runtime_error("host failure");
    }
    if (fakeHost->logsFromSessionCall) debugOutput("Nested.cpp", 1, std::string("nested"), 0);
    return fakeHost->sessionID;
  };
  services.pluginLocation = [](RyxFileRef* out) {
    return !fakeHost->pluginPath.empty() && out->parsePath(ucstringFromUTF8String(fakeHost->pluginPath));
  };
  return services;
}

class DebugLogTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
    setCurrentAbsoluteTimeForTesting(kFrozenTime);
    setSystemLogCaptureForTesting(true);
    cleanupDebugVarsCache();
    fakeHost = &host_;
    setDebugLogHostServices(fakeServices());
  }

  void TearDown() override {
    // Off first, so that nothing below writes a line.
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setExtraDebugInfo(false);
    setUseSystemLog(false);
    setDebugLogFolderName(u""_uc);
    setDebugLogHostServices(DebugLogHostServices());
    fakeHost = nullptr;
    cleanupDebugVarsCache();
    setRyxMultiThreaded(false);
    ryxConfigShutdown();
    destroyDebugLock();
    setSystemLogCaptureForTesting(false);
    resetGroupMembersForTesting();
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    if (savedZone_)
      setenv("TZ", savedZone_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    FileRefMachine::TearDown();
  }

  // As while the worker thread runs: the file references then keep the volumes in the core
  // configuration.
  static void goMultiThreaded() {
    ryxConfigInit();
    setRyxMultiThreaded(true);
  }

  static void turnOn() {
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  }
  // On, with the header lines of this thread's file already counted.
  void startLog() {
    turnOn();
    skip_ = allLines().size();
  }

  // Every file of a folder of the laid-out machine.
  std::vector<std::string> filesIn(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& item : fs::directory_iterator(host(folder), ignored))
      names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string contentOf(const std::string& path) const {
    std::ifstream in(host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The lines of a file, which end with CR only.
  std::vector<std::string> linesOf(const std::string& path) const {
    const std::string content = contentOf(path);
    EXPECT_EQ(content.find('\n'), std::string::npos);
    if (!content.empty()) {
      EXPECT_EQ(content.back(), '\r');
    }
    std::vector<std::string> lines;
    std::stringstream stream(content);
    std::string line;
    while (std::getline(stream, line, '\r')) lines.push_back(line);
    return lines;
  }

  std::string logFileOfThisThread(const std::string& folder = kDesktopLogs) const {
    return folder + "/2024_02_29-13_14_15-" + threadIDText() + ".txt";
  }
  std::vector<std::string> allLines() const { return linesOf(logFileOfThisThread()); }
  // Plants something at the log's place, either before debug mode is turned on (in the log
  // folder made for it) or between the lines written once it is on.
  template <typename Plant>
  void plantAt(bool beforeTheFirstLine, Plant plant) {
    if (beforeTheFirstLine) {
      makeFolder(kDesktopLogs);
      plant();
      turnOn();
    } else {
      turnOn();
      ASSERT_EQ(allLines().size(), 9u);
      plant();
    }
  }
  // The lines written since startLog.
  std::vector<std::string> newLines() const {
    std::vector<std::string> lines = allLines();
    lines.erase(lines.begin(), lines.begin() + std::min(skip_, lines.size()));
    return lines;
  }
  std::vector<std::string> newMessages() const {
    std::vector<std::string> messages;
    for (const std::string& line : newLines()) messages.push_back(columns(line).back());
    return messages;
  }

  // Every item below the root, for "nothing was made".
  std::vector<std::string> everythingBelowRoot() const {
    std::vector<std::string> items;
    for (const auto& item : fs::recursive_directory_iterator(root_))
      items.push_back(item.path().string());
    std::sort(items.begin(), items.end());
    return items;
  }

  FakeHost host_;
  std::size_t skip_ = 0;
  std::optional<std::string> savedZone_;
};

// --- Off ---------------------------------------------------------------------------------------

TEST_F(DebugLogTest, WhileOffNothingIsWrittenMadeOrSent) {
  const std::vector<std::string> before = everythingBelowRoot();
  setUseSystemLog(true);
  setExtraDebugInfo(true);
  debugOutput(__FILE__, __LINE__, std::string("a line"), 0);
  debugOutput(__FILE__, __LINE__, u"a line"_uc, 1);
  {
    FunctionDebug scope(__FILE__, __LINE__, "scope");
    scope.output(__LINE__, std::string("inside"));
  }
  logCallStack();
  setDebugMode(DebugModeTypeOff, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);

  EXPECT_EQ(debugMode(), DebugModeTypeOff);
  EXPECT_EQ(everythingBelowRoot(), before);
  EXPECT_TRUE(capturedSystemLogForTesting().empty());
  EXPECT_TRUE(debugLogFolderName().empty());
}

// --- Header and columns ------------------------------------------------------------------------

TEST_F(DebugLogTest, TurningOnWritesTheHeaderLinesEveryTime) {
  host_.apiVersion = 56;
  host_.product = 1;
  host_.versionText = "ProAdvanced 16.0.2";
  host_.sessions = true;
  turnOn();

  EXPECT_EQ(filesIn(kDesktopLogs),
            std::vector<std::string>{"2024_02_29-13_14_15-" + threadIDText() + ".txt"});
  EXPECT_EQ(debugLogFolderName(), uc(kDesktopLogs));
  const std::vector<std::string> expected = {
      "Ryx Tavrel v.2.1.0",
      "Ryx Core v.5.4.4.1",
      "File DateTime Stamp: " + kStamp,
      macOSVersion(),
      "FileMaker API Version: 56",
      "FileMaker Product: 1",
      "FileMaker Version Str: ProAdvanced 16.0.2",
      "Architecture: 64-bit",
  };
  std::vector<std::string> lines = allLines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], kHeader6);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(columns(lines[i + 1]),
              (std::vector<std::string>{threadIDText(), "42", kStamp, "DebugLog.cpp", "0",
                                        expected[i]}));

  turnOn();
  lines = allLines();
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(columns(lines[16]).back(), "Architecture: 64-bit");
}

TEST_F(DebugLogTest, WithoutHostServicesTheHeaderShowsZerosAndNoSessionColumn) {
  setDebugLogHostServices(DebugLogHostServices());
  turnOn();
  const std::vector<std::string> lines = allLines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], kHeader5);
  EXPECT_EQ(columns(lines[5]).back(), "FileMaker API Version: 0");
  EXPECT_EQ(columns(lines[6]).back(), "FileMaker Product: 0");
  EXPECT_EQ(columns(lines[7]).back(), "FileMaker Version Str: ");
}

TEST_F(DebugLogTest, TheSessionColumnExistsOnlyOnHostsWithSessions) {
  const struct {
    bool sessions;
    std::string header;
    std::vector<std::string> columns;
  } cases[] = {
      {false, kHeader5, {"", kStamp, "Source.cpp", "12", "message"}},
      {true, kHeader6, {"", "42", kStamp, "Source.cpp", "12", "message"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sessions);
    cleanupDebugVarsCache();
    fs::remove_all(host(kDesktopLogs));
    host_.sessions = c.sessions;
    startLog();
    debugOutput("/src/dir/Source.cpp", 12, std::string("message"), 0);
    std::vector<std::string> expected = c.columns;
    expected[0] = threadIDText();
    EXPECT_EQ(allLines()[0], c.header);
    ASSERT_EQ(newLines().size(), 1u);
    EXPECT_EQ(columns(newLines()[0]), expected);
  }
}

TEST_F(DebugLogTest, ExtraDebugInfoAddsMillisecondsAndSaysSo) {
  startLog();
  setExtraDebugInfo(true);
  setExtraDebugInfo(false);
  const std::vector<std::string> lines = newLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(columns(lines[0]),
            (std::vector<std::string>{threadIDText(), kStamp + ".500", "DebugLog.cpp", "0",
                                      "Extra Debug Info enabled."}));
  EXPECT_EQ(columns(lines[1])[1], kStamp);
  EXPECT_EQ(columns(lines[1]).back(), "Extra Debug Info disabled.");
}

// --- Messages ----------------------------------------------------------------------------------

TEST_F(DebugLogTest, TabsLineFeedsAndReturnsAreReplacedSoOneCallIsOneLine) {
  startLog();
  debugOutput(__FILE__, 1, std::string("a\tb\nc\rd"), 0);
  debugOutput(__FILE__, 2, u"e\tf\r\ng"_uc, 0);
  EXPECT_EQ(newMessages(), (std::vector<std::string>{"a`b c~d", "e`f~ g"}));
}

TEST_F(DebugLogTest, FunctionScopesIndentTheirLinesAndLineUpTheirArrows) {
  startLog();
  {
    FunctionDebug fn(__FILE__, 10, "fn");
    fn.output(11, std::string("text"));
    {
      FunctionDebug g(__FILE__, 20, "g");
      g.output(21, u"with\0zero"_uc);
    }
  }
  const std::vector<std::string> lines = newLines();
  ASSERT_EQ(lines.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"10", "fn: ==>>"}, {"11", "fn:  text"},     {"20", "g:  ==>>"},
      {"21", "g:   with.zero"}, {"0", "g:  <<=="}, {"0", "fn: <<=="},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(columns(lines[i])[3], expected[i].first) << i;
    EXPECT_EQ(columns(lines[i])[4], expected[i].second) << i;
  }
}

TEST_F(DebugLogTest, IndentationRules) {
  startLog();
  debugOutput(__FILE__, 1, std::string("exit at depth 0"), -1);
  for (int i = 0; i < 3; ++i) debugOutput(__FILE__, 1, std::string("open"), 1);
  debugOutput(__FILE__, 1, std::string("plain"), 0);
  debugOutput(__FILE__, 1, std::string("<<INDENT>>two<<INDENT>>"), 0);
  for (int i = 3; i < 60; ++i) debugOutput(__FILE__, 1, std::string("open"), 1);
  debugOutput(__FILE__, 1, std::string("deep"), 0);

  const std::vector<std::string> messages = newMessages();
  ASSERT_EQ(messages.size(), 64u);
  EXPECT_EQ(messages[0], "exit at depth 0");
  EXPECT_EQ(messages[1], " open");
  EXPECT_EQ(messages[4], "   plain");
  EXPECT_EQ(messages[5], "   two   ");
  EXPECT_EQ(messages[63], std::string(50, ' ') + "deep");
}

// --- Files -------------------------------------------------------------------------------------

TEST_F(DebugLogTest, AThreadKeepsItsFileUntilTheFileIsDeleted) {
  startLog();
  debugOutput(__FILE__, 1, std::string("one"), 0);
  debugOutput(__FILE__, 2, std::string("two"), 0);
  EXPECT_EQ(filesIn(kDesktopLogs).size(), 1u);
  EXPECT_EQ(newMessages(), (std::vector<std::string>{"one", "two"}));

  fs::remove(host(logFileOfThisThread()));
  setCurrentAbsoluteTimeForTesting(kFrozenTime + 61);
  debugOutput(__FILE__, 3, std::string("three"), 0);
  const std::string next = kDesktopLogs + "/2024_02_29-13_15_16-" + threadIDText() + ".txt";
  ASSERT_EQ(filesIn(kDesktopLogs), std::vector<std::string>{fs::path(next).filename().string()});
  const std::vector<std::string> lines = linesOf(next);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kHeader5);
  EXPECT_EQ(columns(lines[1]).back(), "three");
}

// A new file is written under a passing name and hard-linked into place. Where the file system
// refuses hard links, it is made in place, header first, so that no line is lost, and never
// over a file that is there; where the link fails for any other reason, the line is dropped as
// before.
TEST_F(DebugLogTest, WhereTheFileSystemRefusesHardLinksTheFileIsMadeInPlace) {
  struct Case {
    int error;
    bool kept;
  };
  const Case cases[] = {{EPERM, true}, {ENOTSUP, true}, {EOPNOTSUPP, true}, {EXDEV, true},
                        {EMLINK, true}, {EACCES, false}, {EIO, false}};
  const std::string theirs = "/Users/user/Desktop/Ryx Tavrel Debug Logs/theirs.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("link answers ") + std::strerror(c.error));
    fs::remove_all(host(kDesktopLogs));
    cleanupDebugVarsCache();
    // Every link, so that each new file of the case meets it.
    injectSharedFileFailureForTesting(SharedFileCall::Link, c.error, 0, 1000);
    turnOn();
    debugOutput(__FILE__, 1, std::string("one"), 0);
    debugOutput(__FILE__, 2, std::string("two"), 0);

    // A file that another process made is left as it is.
    makeFile(theirs, "their lines\r");
    const OSErr made = createItemWithContent(theirs.c_str(), "mine\r");
    if (c.kept) {
      EXPECT_EQ(made, dupFNErr);
    }
    EXPECT_NE(made, noErr);
    EXPECT_EQ(contentOf(theirs), "their lines\r");
    fs::remove(host(theirs));
    clearSharedFileFailuresForTesting();

    // Nothing is left under a passing name.
    if (!c.kept) {
      EXPECT_EQ(filesIn(kDesktopLogs), std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(filesIn(kDesktopLogs),
              std::vector<std::string>{fs::path(logFileOfThisThread()).filename().string()});
    const std::vector<std::string> lines = allLines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], kHeader5);
    EXPECT_EQ(columns(lines[1]).back(), "Ryx Tavrel v.2.1.0");
    EXPECT_EQ(columns(lines[9]).back(), "one");
    EXPECT_EQ(columns(lines[10]).back(), "two");
  }
}

// The log folder's candidates in their order; each case blocks the ones before it with a file
// of the folder's name.
struct FolderCase {
  int blocked;
  std::string expected;  // empty: no folder at all
};

class DebugLogFolderTest : public DebugLogTest, public ::testing::WithParamInterface<FolderCase> {};

const std::string kPluginLogs = "/Apps/Plugins/Ryx Tavrel Debug Logs";
// A user the directory service knows besides the owner of the test's items.
constexpr uid_t kGroupMate = 4242;

const std::string kCandidates[] = {
    kDesktopLogs,
    "/Apps/Plugins/Ryx Tavrel Debug Logs",
    "/Ryx Tavrel Debug Logs",
    "/Users/user/Library/Preferences/Ryx",
    "/tmp/TemporaryItems/Ryx Tavrel Debug Logs",
};

TEST_P(DebugLogFolderTest, TheFirstUsableCandidateIsTakenAndRemembered) {
  host_.pluginPath = "/Apps/Plugins/Ryx Tavrel.fmplugin";
  makeFolder("/Apps/Plugins/Ryx Tavrel.fmplugin");
  for (int i = 0; i < GetParam().blocked; ++i) makeFile(kCandidates[i]);
  setUseSystemLog(true);
  turnOn();
  debugOutput(__FILE__, 1, std::string("where"), 0);

  EXPECT_EQ(u8(debugLogFolderName()), GetParam().expected);
  // The system-log copy goes out whether or not a folder was found.
  EXPECT_EQ(capturedSystemLogForTesting().size(), 9u);
  if (GetParam().expected.empty()) return;
  const std::vector<std::string> lines = linesOf(logFileOfThisThread(GetParam().expected));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(columns(lines.back()).back(), "where");
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, DebugLogFolderTest,
    ::testing::Values(
        FolderCase{0, kDesktopLogs}, FolderCase{1, "/Apps/Plugins/Ryx Tavrel Debug Logs"},
        FolderCase{2, "/Ryx Tavrel Debug Logs"},
        FolderCase{3, "/Users/user/Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Debug Logs"},
        FolderCase{4, "/tmp/TemporaryItems/Ryx Tavrel Debug Logs"}, FolderCase{5, ""}));

// What the user is told of where the log goes: the folder it writes to, or, when no place
// serves, each place tried with why it was passed over and what to do about it.
TEST_F(DebugLogTest, TheLocationNamesTheFolderOrEachPlaceTriedAndWhatToDo) {
  host_.pluginPath = "/Apps/Plugins/Ryx Tavrel.fmplugin";
  const std::string desktop = "/Users/user/Desktop";
  const std::string preferencesLogs =
      "/Users/user/Library/Preferences/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Debug Logs";
  const auto noFolder = [](const std::string& path) {
    return path + " (" + path + "; it is no Folder: move it away)";
  };
  const std::string restBlocked =
      "; " + noFolder(kPluginLogs) + "; " + noFolder("/Ryx Tavrel Debug Logs") + "; " +
      preferencesLogs + " (" + kCandidates[3] + "; it is no Folder: move it away); " +
      noFolder("/tmp/TemporaryItems/Ryx Tavrel Debug Logs");
  const std::string none = "none: no folder for the log files could be used; tried ";
  const struct {
    const char* what;
    bool lineWritten;
    int blockedFrom;    // candidates from this one on are blocked with a file of their name
    unsigned desktopMode;
    bool groupShared;
    std::string acl;  // entries of the desktop's access list, as setfacl -m takes them
    std::string expected;
  } cases[] = {
      {"before any line", false, 5, 0700, false, "", "none yet: no line has been logged"},
      {"the desktop", true, 5, 0700, false, "", kDesktopLogs},
      {"the desktop, 0775 with the user's own group", true, 5, 0775, false, "", kDesktopLogs},
      {"no place at all", true, 0, 0700, false, "", none + noFolder(kDesktopLogs) + restBlocked},
      {"the desktop open to a group with another member, the rest blocked", true, 1, 0775, true, "",
       none + kDesktopLogs + " (" + desktop +
           "; other members of its Group may change what is in it: chmod go-w " + desktop +
           ", or move it away)" + restBlocked},
      {"the desktop open to everyone, the rest blocked", true, 1, 0777, false, "",
       none + kDesktopLogs + " (" + desktop + "; others may change what is in it: chmod go-w " +
           desktop + ", or move it away)" + restBlocked},
      {"the desktop shared with another user by its access list, the rest blocked", true, 1, 0755,
       false, "u:" + std::to_string(owner_rule::kStranger) + ":rwx",
       none + kDesktopLogs + " (" + desktop +
           "; its access list lets another User change what is in it: chmod go-w " + desktop +
           ", or move it away)" + restBlocked},
      {"the desktop shared with a group of the user alone by its access list", true, 5, 0755, true,
       "g:" + std::to_string(owner_rule::kJudgeOnly) + ":rwx", kDesktopLogs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string made : {"/Users/user/Desktop", "/Users/user/Library", "/Apps",
                                   "/Ryx Tavrel Debug Logs", "/tmp"})
      fs::remove_all(host(made));
    cleanupDebugVarsCache();
    setDebugLogFolderName(u""_uc);
    makeFolder("/Apps/Plugins/Ryx Tavrel.fmplugin");
    makeFolder(desktop);
    ASSERT_EQ(chmod(host(desktop).c_str(), c.desktopMode), 0);
    if (!c.acl.empty() && !owner_rule::setAccessList(host(desktop), c.acl)) continue;
    struct stat made {};
    ASSERT_EQ(stat(host(desktop).c_str(), &made), 0);
    if (c.groupShared)
      setGroupMembersForTesting(made.st_gid, {made.st_uid, kGroupMate});
    else
      setGroupMembersForTesting(made.st_gid, {made.st_uid});
    setGroupMembersForTesting(owner_rule::kJudgeOnly, {made.st_uid});
    for (int i = c.blockedFrom; i < 5; ++i) makeFile(kCandidates[i]);
    if (c.lineWritten) turnOn();

    EXPECT_EQ(u8(debugLogLocation()), c.expected);
    // Turning the log off keeps telling where it went.
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    EXPECT_EQ(u8(debugLogLocation()), c.expected);
  }
}

// Who is in the group of a folder the log goes into may take reading every user of the
// directory: the log asks once, and again only when the folder's owner, group or mode changed,
// not for every line.
TEST_F(DebugLogTest, TheGroupOfTheLogsFolderIsJudgedOnceNotForEveryLine) {
  const std::string desktop = "/Users/user/Desktop";
  constexpr gid_t kAnotherGroup = 4321;
  makeFolder(desktop);
  struct stat made {};
  ASSERT_EQ(stat(host(desktop).c_str(), &made), 0);
  setGroupMembersForTesting(made.st_gid, {made.st_uid});
  setGroupMembersForTesting(kAnotherGroup, {made.st_uid});
  const struct {
    const char* what;
    mode_t mode;
    gid_t group;
    unsigned long questions;  // asked of the directory while the lines are written
  } steps[] = {
      {"0775 with the user's own group", 0775, made.st_gid, 1},
      {"the same again", 0775, made.st_gid, 0},
      {"group write taken away", 0755, made.st_gid, 0},
      {"group write given back", 0775, made.st_gid, 1},
      {"another group of the user's alone", 0775, kAnotherGroup, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Only the superuser may give a folder a group its owner is not in.
    if (step.group != made.st_gid && geteuid() != 0) continue;
    ASSERT_EQ(chown(host(desktop).c_str(), static_cast<uid_t>(-1), step.group), 0);
    ASSERT_EQ(chmod(host(desktop).c_str(), step.mode), 0);
    const unsigned long before = groupMembersQuestionsForTesting();
    if (debugMode() != DebugModeTypeOn) turnOn();
    for (int i = 0; i < 240; ++i) debugOutput(__FILE__, 1, std::string("a line"), 0);
    EXPECT_EQ(groupMembersQuestionsForTesting() - before, step.questions);
    EXPECT_EQ(u8(debugLogFolderName()), kDesktopLogs);
    EXPECT_EQ(columns(allLines().back()).back(), "a line");
  }
}

// The lines carry what the plug-in works on, values included: every folder the log makes on
// the way to its files, by whichever candidate, and every file it makes are their owner's
// alone, whatever the umask; so are the preferences' own folders it makes on the way to the
// preferences' candidate.
TEST_F(DebugLogTest, EveryFolderAndFileTheLogMakesIsItsOwnersAlone) {
  const std::string preferences = "/Users/user/Library/Preferences";
  host_.pluginPath = "/Apps/Plugins/Ryx Tavrel.fmplugin";
  makeFolder("/Apps/Plugins/Ryx Tavrel.fmplugin");
  const std::string expected[] = {
      kDesktopLogs,
      "/Apps/Plugins/Ryx Tavrel Debug Logs",
      "/Ryx Tavrel Debug Logs",
      preferences + "/Ryx/Ryx Tavrel/2.1/Ryx Tavrel Debug Logs",
      "/tmp/TemporaryItems/Ryx Tavrel Debug Logs",
  };
  for (const mode_t mask : {mode_t(022), mode_t(0)}) {
    for (int blocked = 0; blocked < 5; ++blocked) {
      const std::string& logs = expected[blocked];
      SCOPED_TRACE(logs + (mask ? ", umask 022" : ", umask 000"));
      for (const std::string& made : expected) fs::remove_all(host(made));
      fs::remove_all(host("/Users/user/Library"));
      for (int i = 0; i < blocked; ++i) makeFile(kCandidates[i]);
      cleanupDebugVarsCache();
      setDebugLogFolderName(u""_uc);
      const mode_t saved = umask(mask);
      turnOn();
      debugOutput(__FILE__, 1, std::string("where"), 0);
      umask(saved);
      for (int i = 0; i < blocked; ++i) fs::remove(host(kCandidates[i]));
      ASSERT_EQ(u8(debugLogFolderName()), logs);

      const auto modeOf = [this](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(lstat(host(path).c_str(), &info), 0) << path;
        return info.st_mode & 07777;
      };
      EXPECT_EQ(modeOf(logs), 0700u);
      EXPECT_EQ(modeOf(logFileOfThisThread(logs)), 0600u);
      // What the file held before: the header, the eight lines of turning on, the line.
      const std::vector<std::string> lines = linesOf(logFileOfThisThread(logs));
      ASSERT_EQ(lines.size(), 10u);
      EXPECT_EQ(columns(lines.back()).back(), "where");
      if (blocked == 3) {
        for (const std::string folder : {"/Ryx", "/Ryx/Ryx Tavrel", "/Ryx/Ryx Tavrel/2.1"})
          EXPECT_EQ(modeOf(preferences + folder), 0700u) << folder;
      }
    }
  }
}

// A folder or file that is there already keeps the permissions it has; a file the log makes in
// a folder open to others is still its owner's alone.
TEST_F(DebugLogTest, WhatIsThereAlreadyKeepsItsMode) {
  const struct {
    const char* what;
    bool fileThere;
    unsigned fileMode;
  } cases[] = {{"the folder alone", false, 0600}, {"the folder and the file", true, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(host(kDesktopLogs));
    cleanupDebugVarsCache();
    makeFolder(kDesktopLogs);
    ASSERT_EQ(chmod(host(kDesktopLogs).c_str(), 0755), 0);
    if (c.fileThere) {
      makeFile(logFileOfThisThread(), "earlier\r");
      ASSERT_EQ(chmod(host(logFileOfThisThread()).c_str(), 0644), 0);
    }
    const mode_t saved = umask(0);
    turnOn();
    umask(saved);
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(stat(host(kDesktopLogs).c_str(), &folder), 0);
    ASSERT_EQ(stat(host(logFileOfThisThread()).c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
    EXPECT_EQ(file.st_mode & 07777, c.fileMode);
    const std::vector<std::string> lines = allLines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], c.fileThere ? "earlier" : kHeader5);
    EXPECT_EQ(columns(lines[8]).back(), "Architecture: 64-bit");
  }
}

// A symbolic link at the name of a thread's log file, planted over the file it writes to or
// where its first file goes, is never written through: the file cannot be opened, so the line
// is dropped. While the link names a file, the file counts as there and the thread's lines are
// dropped; a link to nothing counts as no file, so a line in a later second starts a new file.
TEST_F(DebugLogTest, ALinkAtALogFilesNameIsNeverWrittenThrough) {
  const std::string target = "/Users/user/target.txt";
  const std::string later = kDesktopLogs + "/2024_02_29-13_14_16-" + threadIDText() + ".txt";
  const struct {
    const char* what;
    bool beforeTheFirstLine;
    bool targetThere;
  } cases[] = {
      {"a link to a file, planted over the thread's file", false, true},
      {"a link to nothing, planted over the thread's file", false, false},
      {"a link to a file, planted where the first file goes", true, true},
      {"a link to nothing, planted where the first file goes", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(host(kDesktopLogs));
    fs::remove(host(target));
    cleanupDebugVarsCache();
    setCurrentAbsoluteTimeForTesting(kFrozenTime);
    if (c.targetThere) makeFile(target, "the user's own");
    const auto plant = [&] {
      fs::remove(host(logFileOfThisThread()));
      fs::create_symlink(host(target), host(logFileOfThisThread()));
    };
    plantAt(c.beforeTheFirstLine, plant);
    if (HasFatalFailure()) return;
    debugOutput(__FILE__, 1, std::string("TopSecretValue"), 0);

    const std::string linkName = fs::path(logFileOfThisThread()).filename().string();
    EXPECT_EQ(filesIn(kDesktopLogs), std::vector<std::string>{linkName});
    EXPECT_TRUE(fs::is_symlink(host(logFileOfThisThread())));
    EXPECT_EQ(exists(target), c.targetThere);
    if (c.targetThere) {
      EXPECT_EQ(contentOf(target), "the user's own");
    }

    setCurrentAbsoluteTimeForTesting(kFrozenTime + 1);
    debugOutput(__FILE__, 2, std::string("a second later"), 0);
    EXPECT_TRUE(fs::is_symlink(host(logFileOfThisThread())));
    if (c.targetThere) {
      EXPECT_EQ(filesIn(kDesktopLogs), std::vector<std::string>{linkName});
      EXPECT_EQ(contentOf(target), "the user's own");
      continue;
    }
    EXPECT_FALSE(exists(target));
    const std::vector<std::string> lines = linesOf(later);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kHeader5);
    EXPECT_EQ(columns(lines[1]).back(), "a second later");
  }
}

// --- Files and folders of other users -----------------------------------------------------------

constexpr uid_t kNobody = 65534;

bool runsAsRoot() { return geteuid() == 0; }

// What stands at the name of a thread's log file: a second name of a file that also has a name
// outside the log folder, the user's own or another user's, or another user's file of one name.
struct PlantedFileCase {
  const char* what;
  bool beforeTheFirstLine;  // where the first file goes, else over the file the thread writes to
  bool secondName;
  bool anotherUsers;
};

void PrintTo(const PlantedFileCase& c, std::ostream* out) { *out << c.what; }

class DebugLogPlantedFileTest : public DebugLogTest,
                                public ::testing::WithParamInterface<PlantedFileCase> {};

// The lines are the log's own: a file at a log file's name takes them only when this user owns
// it and it has no other name, checked on the file as it is opened. Anything else there cannot
// be opened as the log's file, so the line is dropped, as for a symbolic link, and the file
// keeps what it held, then and a second later.
TEST_P(DebugLogPlantedFileTest, IsNeverWrittenThrough) {
  const PlantedFileCase& c = GetParam();
  if (c.anotherUsers && !runsAsRoot())
    GTEST_SKIP() << "only the superuser can give a file to another user";
  const std::string theirs = "/Users/user/theirs.txt";
  const auto plant = [&] {
    fs::remove(host(logFileOfThisThread()));
    if (c.secondName) {
      makeFile(theirs, "their own");
      ASSERT_EQ(link(host(theirs).c_str(), host(logFileOfThisThread()).c_str()), 0);
    } else {
      makeFile(logFileOfThisThread(), "their own");
    }
    if (c.anotherUsers) {
      ASSERT_EQ(chown(host(logFileOfThisThread()).c_str(), kNobody, kNobody), 0);
    }
  };
  plantAt(c.beforeTheFirstLine, plant);
  if (HasFatalFailure()) return;
  debugOutput(__FILE__, 1, std::string("TopSecretValue"), 0);
  setCurrentAbsoluteTimeForTesting(kFrozenTime + 1);
  debugOutput(__FILE__, 2, std::string("a second later"), 0);

  EXPECT_EQ(filesIn(kDesktopLogs),
            std::vector<std::string>{fs::path(logFileOfThisThread()).filename().string()});
  EXPECT_EQ(contentOf(logFileOfThisThread()), "their own");
  struct stat info {};
  ASSERT_EQ(lstat(host(logFileOfThisThread()).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_nlink, c.secondName ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    AtALogFilesName, DebugLogPlantedFileTest,
    ::testing::Values(
        PlantedFileCase{"a second name of the user's own file, over the thread's file", false,
                        true, false},
        PlantedFileCase{"a second name of the user's own file, where the next file goes", true,
                        true, false},
        PlantedFileCase{"a second name of another user's file, over the thread's file", false,
                        true, true},
        PlantedFileCase{"a second name of another user's file, where the next file goes", true,
                        true, true},
        PlantedFileCase{"another user's file, over the thread's file", false, false, true},
        PlantedFileCase{"another user's file, where the next file goes", true, false, true}));

// A folder on the way to the log's files: the log folder, or a folder it goes into, that is
// there already, made open to others or given to another user, or a link to one.
struct FolderOnTheRoadCase {
  const char* what;
  int blocked;                 // candidates blocked before it, with a file of the folder's name
  std::string folder;          // made with `mode`, and given to another user if `anotherUsers`
  unsigned mode;
  bool anotherUsers;
  std::string linkedFrom;      // when set, a symbolic link to `folder` made there
  std::string expected;        // the log folder the line settles on; empty: none
  bool groupShared;            // the folder's group has a member besides its owner, else none
};


void PrintTo(const FolderOnTheRoadCase& c, std::ostream* out) { *out << c.what; }

class DebugLogFolderOnTheRoadTest : public DebugLogTest,
                                    public ::testing::WithParamInterface<FolderOnTheRoadCase> {};


// The log makes and uses only folders that this user owns and that no one else may write: a
// folder that another user owns, or that its group or everyone may write, could have its files
// read or swapped by someone else. A folder reached through a symbolic link is the folder the
// link leads to. Such a folder, as the log folder or as a folder the log folder goes into, is a
// place that cannot be used: the log goes on to the next place, whether the folder was there
// before the first line or came between two lines. The refused folder is left as it was, with
// nothing made in it.
TEST_P(DebugLogFolderOnTheRoadTest, OnlyAFolderClosedToOthersIsUsed) {
  const FolderOnTheRoadCase& c = GetParam();
  if (c.anotherUsers && !runsAsRoot())
    GTEST_SKIP() << "only the superuser can give a folder to another user";
  host_.pluginPath = "/Apps/Plugins/Ryx Tavrel.fmplugin";
  for (const bool betweenTwoLines : {false, true}) {
    SCOPED_TRACE(betweenTwoLines ? "planted between two lines" : "planted before the first");
    for (const std::string made : {"/Users/user/Desktop", "/Users/user/Library", "/Users/other",
                                   "/Apps", "/Ryx Tavrel Debug Logs", "/tmp"})
      fs::remove_all(host(made));
    makeFolder("/Apps/Plugins/Ryx Tavrel.fmplugin");
    cleanupDebugVarsCache();
    setDebugLogFolderName(u""_uc);
    const auto plant = [&] {
      for (int i = 0; i < c.blocked; ++i) {
        fs::remove_all(host(kCandidates[i]));
        makeFile(kCandidates[i]);
      }
      fs::remove_all(host(c.linkedFrom.empty() ? c.folder : c.linkedFrom));
      makeFolder(c.folder);
      ASSERT_EQ(chmod(host(c.folder).c_str(), c.mode), 0);
      if (c.anotherUsers) {
        ASSERT_EQ(chown(host(c.folder).c_str(), kNobody, kNobody), 0);
      }
      struct stat made {};
      ASSERT_EQ(stat(host(c.folder).c_str(), &made), 0);
      if (c.groupShared)
        setGroupMembersForTesting(made.st_gid, {made.st_uid, kGroupMate});
      else
        setGroupMembersForTesting(made.st_gid, {made.st_uid});
      if (!c.linkedFrom.empty()) fs::create_symlink(host(c.folder), host(c.linkedFrom));
    };
    if (betweenTwoLines) {
      turnOn();
      ASSERT_EQ(u8(debugLogFolderName()), kDesktopLogs);
      plant();
    } else {
      plant();
      turnOn();
    }
    debugOutput(__FILE__, 1, std::string("where"), 0);

    EXPECT_EQ(u8(debugLogFolderName()), c.expected);
    if (!c.expected.empty()) {
      const std::vector<std::string> lines = linesOf(logFileOfThisThread(c.expected));
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], kHeader5);
      EXPECT_EQ(columns(lines.back()).back(), "where");
    }
    if (c.expected != kDesktopLogs && c.expected.rfind(c.folder + "/", 0) != 0) {
      EXPECT_EQ(filesIn(c.folder), std::vector<std::string>{});
      struct stat info {};
      ASSERT_EQ(stat(host(c.folder).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.mode);
      EXPECT_EQ(info.st_uid, c.anotherUsers ? kNobody : geteuid());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DebugLogFolderOnTheRoadTest,
    ::testing::Values(
        FolderOnTheRoadCase{"the log folder, left open to everyone", 0, kDesktopLogs, 0777,
                            false, "", kPluginLogs, false},
        FolderOnTheRoadCase{"the log folder, open to its group that has another member", 0,
                            kDesktopLogs, 0770, false, "", kPluginLogs, true},
        FolderOnTheRoadCase{"the desktop, open to its group that has another member", 0,
                            "/Users/user/Desktop", 0770, false, "", kPluginLogs, true},
        FolderOnTheRoadCase{"the desktop, 0775 with a group that has another member", 0,
                            "/Users/user/Desktop", 0775, false, "", kPluginLogs, true},
        FolderOnTheRoadCase{"the desktop, 0775 with the user's own group", 0,
                            "/Users/user/Desktop", 0775, false, "", kDesktopLogs, false},
        FolderOnTheRoadCase{"the log folder, open to the user's own group", 0, kDesktopLogs,
                            0770, false, "", kDesktopLogs, false},
        FolderOnTheRoadCase{"the desktop, open to everyone though its group is the user's own",
                            0, "/Users/user/Desktop", 0777, false, "", kPluginLogs, false},
        FolderOnTheRoadCase{"the desktop, sticky and open to everyone", 0, "/Users/user/Desktop",
                            01777, false, "", kPluginLogs, false},
        FolderOnTheRoadCase{"the plug-in's folder, open to everyone", 1, "/Apps/Plugins", 0777,
                            false, "", "/Ryx Tavrel Debug Logs", false},
        FolderOnTheRoadCase{"the desktop, a link to a folder of the user's own", 0,
                            "/Users/user/Elsewhere", 0700, false, "/Users/user/Desktop",
                            kDesktopLogs, false},
        FolderOnTheRoadCase{"the log folder, another user's", 0, kDesktopLogs, 0700, true, "",
                            kPluginLogs, false},
        FolderOnTheRoadCase{"the log folder, another user's, left open to everyone", 0,
                            kDesktopLogs, 0777, true, "", kPluginLogs, false},
        FolderOnTheRoadCase{"the desktop, a link to another user's folder", 0,
                            "/Users/other/Desktop", 0755, true, "/Users/user/Desktop",
                            kPluginLogs, false},
        FolderOnTheRoadCase{"a folder of the preferences' own, another user's", 3,
                            "/Users/user/Library/Preferences/Ryx/Ryx Tavrel", 0755, true, "",
                            "/tmp/TemporaryItems/Ryx Tavrel Debug Logs", false},
        FolderOnTheRoadCase{"a folder of the preferences' own, 0775 with the user's own group",
                            3, "/Users/user/Library/Preferences/Ryx/Ryx Tavrel", 0775, false, "",
                            "/Users/user/Library/Preferences/Ryx/Ryx Tavrel/2.1/"
                            "Ryx Tavrel Debug Logs",
                            false},
        FolderOnTheRoadCase{"the temporary items, made first by another user", 4,
                            "/tmp/TemporaryItems", 0755, true, "", "", false},
        FolderOnTheRoadCase{"the temporary items, 0775 with the user's own group", 4,
                            "/tmp/TemporaryItems", 0775, false, "",
                            "/tmp/TemporaryItems/Ryx Tavrel Debug Logs", false}));

TEST_F(DebugLogTest, TheRememberedFolderIsTriedFirstAndForgottenWhenGone) {
  makeFolder("/Elsewhere");
  setDebugLogFolderName(u"/Elsewhere"_uc);
  turnOn();
  EXPECT_EQ(linesOf(logFileOfThisThread("/Elsewhere")).size(), 9u);
  EXPECT_FALSE(exists(kDesktopLogs));

  fs::remove_all(host("/Elsewhere"));
  debugOutput(__FILE__, 1, std::string("moved"), 0);
  EXPECT_EQ(u8(debugLogFolderName()), kDesktopLogs);
  EXPECT_FALSE(exists("/Elsewhere"));
  const std::vector<std::string> lines = allLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kHeader5);
  EXPECT_EQ(columns(lines[1]).back(), "moved");
}

// --- System log --------------------------------------------------------------------------------

TEST_F(DebugLogTest, TheSystemLogCopyHasNoIndentationAndGoesOutOnlyWhileOn) {
  startLog();
  setUseSystemLog(true);
  {
    FunctionDebug scope("/a/b/Caller.cpp", 7, "scope");
    debugOutput("/a/b/Caller.cpp", 8, std::string("tab\there"), 0);
  }
  setUseSystemLog(false);

  const std::vector<SystemLogMessage> expected = {
      {"Ryx Tavrel", "DebugLog", ASL_LEVEL_NOTICE,
       "DebugLog.cpp: 0: Now also logging to the System Log.", true},
      {"Ryx Tavrel", "DebugLog", ASL_LEVEL_NOTICE, "Caller.cpp: 7: scope:==>>", true},
      {"Ryx Tavrel", "DebugLog", ASL_LEVEL_NOTICE, "Caller.cpp: 8: tab`here", true},
      {"Ryx Tavrel", "DebugLog", ASL_LEVEL_NOTICE, "Caller.cpp: 0: scope: <<==", true},
  };
  EXPECT_EQ(capturedSystemLogForTesting(), expected);
  EXPECT_EQ(newMessages().back(), "No longer logging to the System Log.");
}

// --- Failures inside logging ------------------------------------------------------------------

TEST_F(DebugLogTest, ALineWrittenWhileTheThreadIsLoggingIsDropped) {
  host_.sessions = true;
  startLog();
  host_.logsFromSessionCall = true;
  debugOutput(__FILE__, 1, std::string("outer"), 0);
  EXPECT_EQ(newMessages(), std::vector<std::string>{"outer"});
}

TEST_F(DebugLogTest, AHostFailureDropsTheLineAndLoggingGoesOn) {
  host_.sessions = true;
  startLog();
  host_.throwsLeft = 1;
  EXPECT_NO_THROW(debugOutput(__FILE__, 1, std::string("lost"), 0));
  debugOutput(__FILE__, 2, std::string("kept"), 0);
  EXPECT_EQ(newMessages(), std::vector<std::string>{"kept"});
}

TEST_F(DebugLogTest, TheCallStackIsWrittenFrameByFrame) {
  startLog();
  logCallStack();
  const std::vector<std::string> lines = newLines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(columns(line)[2], "callstack");
    EXPECT_EQ(columns(line)[3], "0");
  }
}

// --- Threads -----------------------------------------------------------------------------------

// A clock that never reaches a deadline, so that a busy machine cannot make a lookup give up.
class StoppedClock : public RyxSteadyClock {
 public:
  timespec now() override { return timespec{1000, 0}; }
  void pause(long) override { std::this_thread::yield(); }
};

TEST_F(DebugLogTest, TwoThreadsWriteTwoFilesWithoutMixing) {
  StoppedClock clock;
  ScopedSteadyClock installed(&clock);
  createDebugLock();
  goMultiThreaded();
  turnOn();
  constexpr int kLines = 200;
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  const auto writer = [start](const std::string& name) {
    start.wait();
    for (int i = 0; i < kLines; ++i)
      debugOutput(__FILE__, 1, name + " " + std::to_string(i), 0);
    return threadIDText();
  };
  std::future<std::string> a = std::async(std::launch::async, writer, std::string("a"));
  std::future<std::string> b = std::async(std::launch::async, writer, std::string("b"));
  go.set_value();
  const std::pair<std::string, std::string> threads[] = {{a.get(), "a"}, {b.get(), "b"}};

  for (const auto& [id, name] : threads) {
    const std::vector<std::string> lines =
        linesOf(kDesktopLogs + "/2024_02_29-13_14_15-" + id + ".txt");
    ASSERT_EQ(lines.size(), kLines + 1u);
    EXPECT_EQ(lines[0], kHeader5);
    for (int i = 0; i < kLines; ++i) {
      EXPECT_EQ(columns(lines[i + 1])[0], id);
      EXPECT_EQ(columns(lines[i + 1]).back(), name + " " + std::to_string(i));
    }
  }
}

TEST_F(DebugLogTest, AnEndedThreadsEntryIsClearedAndTakenByTheNextThread) {
  turnOn();
  DebugVariables* ended = nullptr;
  std::thread([&ended] {
    debugOutput(__FILE__, 1, std::string("open and never close"), 1);
    std::shared_ptr<DebugVariables> entry;
    ASSERT_TRUE(debugVariablesForThread(&entry));
    ended = entry.get();
    EXPECT_EQ(entry->indentation, 1);
    EXPECT_FALSE(entry->fileName.empty());
  }).join();

  std::thread([ended] {
    std::shared_ptr<DebugVariables> entry;
    ASSERT_TRUE(debugVariablesForThread(&entry));
    EXPECT_EQ(entry.get(), ended);
    EXPECT_TRUE(entry->owner.isCurrentThread());
    EXPECT_TRUE(pthread_equal(entry->thread, pthread_self()));
    EXPECT_EQ(entry->indentation, 0);
    EXPECT_TRUE(entry->fileName.empty());
    EXPECT_FALSE(entry->busy);
  }).join();
}

TEST(RyxThreadLivenessTest, FollowsItsThread) {
  EXPECT_FALSE(RyxThreadLiveness().alive());
  EXPECT_FALSE(RyxThreadLiveness().assigned());
  EXPECT_FALSE(RyxThreadLiveness().isCurrentThread());

  RyxThreadLiveness other;
  std::thread([&other] {
    other = RyxThreadLiveness::current();
    EXPECT_TRUE(other.alive());
    EXPECT_TRUE(other.isCurrentThread());
  }).join();
  EXPECT_TRUE(other.assigned());
  EXPECT_FALSE(other.alive());
  EXPECT_FALSE(other.isCurrentThread());
  EXPECT_TRUE(RyxThreadLiveness::current().isCurrentThread());
}

// --- Debug lock --------------------------------------------------------------------------------

TEST_F(DebugLogTest, TheDebugLockDecidesWhileMultiThreaded) {
  EXPECT_FALSE(lockDebugLock());
  std::shared_ptr<DebugVariables> entry;
  // Not multi-threaded: no lock is needed.
  EXPECT_TRUE(debugVariablesForThread(&entry));
  EXPECT_FALSE(debugVariablesForThread(nullptr));

  setRyxMultiThreaded(true);
  EXPECT_FALSE(debugVariablesForThread(&entry));
  EXPECT_EQ(entry, nullptr);
  createDebugLock();
  EXPECT_TRUE(debugVariablesForThread(&entry));

  // Held elsewhere for longer than 100 ms: the lookup gives up.
  FakeSteadyClock clock;
  ScopedSteadyClock installed(&clock);
  std::promise<void> taken;
  std::promise<void> release;
  std::thread holder([&] {
    ASSERT_TRUE(lockDebugLock());
    taken.set_value();
    release.get_future().wait();
    unlockDebugLock();
  });
  taken.get_future().wait();
  const long long start = clock.nanoseconds();
  EXPECT_FALSE(debugVariablesForThread(&entry));
  EXPECT_GE(clock.nanoseconds() - start, 100 * 1000000LL);
  release.set_value();
  holder.join();

  // Any other error leaves the lock not created until it is made again.
  ryx_internal::failNextTryLock(EINVAL);
  EXPECT_FALSE(lockDebugLock());
  EXPECT_FALSE(debugVariablesForThread(&entry));
  createDebugLock();
  EXPECT_TRUE(debugVariablesForThread(&entry));
}

TEST_F(DebugLogTest, WithoutTheDebugLockLinesAreDropped) {
  goMultiThreaded();
  turnOn();
  EXPECT_FALSE(exists(kDesktopLogs));
  createDebugLock();
  debugOutput(__FILE__, 1, std::string("now"), 0);
  const std::vector<std::string> lines = allLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(columns(lines[1]).back(), "now");
}

}  // namespace
