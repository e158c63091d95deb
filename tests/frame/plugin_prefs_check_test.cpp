// The look for a newer preferences file that every function call makes: the same answers
// whether the kernel watches the folders or every look goes to the disk, and what it costs in
// file-system calls, so that the per-call check cannot quietly grow back. Where the folders are
// watched, the kernel is asked at most once in an interval of the watch's clock, which the
// tests move themselves.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/FunctionFrame.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "frame/PluginVariables.h"
#include "frame/frame_machine.h"
#include "frame/prefs_describe.h"
#include "mac/FileSystem.h"
#include "mac/FolderWatch.h"
#include "sdk/HostControl.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

enum class Road { Watched, Plain };

// The watch's clock: it moves only when a test moves it, or, while `stepping`, by a whole
// interval at every reading, so that each call may ask the kernel.
std::atomic<std::uint64_t> gWatchNow{1'000'000'000};
std::atomic<bool> gWatchClockSteps{true};
std::uint64_t watchClock() {
  if (gWatchClockSteps.load()) return gWatchNow += kFolderWatchAskInterval;
  return gWatchNow.load();
}

class PrefsCheckTest : public FrameMachine, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    FrameMachine::SetUp();
    setFolderWatchUnavailableForTesting(GetParam() == Road::Plain);
    gWatchClockSteps = true;
    setFolderWatchClockForTesting(&watchClock);
  }
  void TearDown() override {
    setFolderWatchClockForTesting(nullptr);
    setFolderWatchUnavailableForTesting(false);
    FrameMachine::TearDown();
  }

  // Another process writes a newer file (dated `m` + 50), removes it and writes it again (dated
  // `m` + 80), a step at a time; after each, `call` is made at once, just before the interval
  // since the last question to the kernel has passed, and just after. `prefs` must see each
  // change by the first call where every look goes to the disk, or, where the folders are
  // watched, by the first call once the interval has passed, and not before.
  void expectAnotherProcessesChangesSeen(const PluginPrefsEx& prefs, long long m,
                                         const std::function<void()>& call);

  // Enough looks that the folders are watched on the road that has watches.
  static void settle(PluginPrefs& prefs) {
    for (int i = 0; i < 20; ++i) prefs.load(false);
  }

  // File-system calls made by `calls` loads without force.
  static unsigned long callsFor(PluginPrefs& prefs, int calls) {
    const unsigned long before = fileSystemCallCountForTesting();
    for (int i = 0; i < calls; ++i) prefs.load(false);
    return fileSystemCallCountForTesting() - before;
  }
};

// Every change a user or another process can make to the file between two calls is seen by
// the next call made 60 seconds or more after the file's date, on both roads.
TEST_P(PrefsCheckTest, EveryChangeIsSeenByTheNextCall) {
  const long long m = kMachineNow - 1000;
  write(kPrefsFile, kMark + "a=1", m);
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  settle(prefs);
  ASSERT_EQ(describe(prefs.systemPrefs()), "a=int:1");

  struct Step {
    const char* what;
    std::string content;  // empty: the file is removed
    long long fileDate;
    std::string expected;
  };
  const Step steps[] = {
      {"nothing changed", "a=1", m, "a=int:1"},
      {"a newer file", "a=2", m + 50, "a=int:2"},
      {"the same date again, other content: not read", "a=3", m + 50, "a=int:2"},
      {"removed", "", 0, ""},
      {"written again", "a=4", m + 80, "a=int:4"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.content.empty())
      std::filesystem::remove(host(kPrefsFile));
    else if (std::string(step.what) != "nothing changed")
      write(kPrefsFile, kMark + step.content, step.fileDate);
    prefs.load(false);
    EXPECT_EQ(describe(prefs.systemPrefs()), step.expected);
  }
}

TEST_P(PrefsCheckTest, AFolderThatGoesAndComesBackIsFollowed) {
  const long long m = kMachineNow - 1000;
  write(kPrefsFile, kMark + "a=1", m);
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  settle(prefs);

  // Without the folder nothing is known of the file, so the set stays as it is.
  std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
  prefs.load(false);
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:1");

  write(kPrefsFile, kMark + "a=5", m + 10);
  prefs.load(false);
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:5");
}

// A preferences file that is a link to a file elsewhere: its target changes where no watched
// folder sees it, so the next call still reads the change; once a plain file takes the link's
// place, changes are seen as ever.
TEST_P(PrefsCheckTest, AFileThatIsALinkIsFollowedToItsTarget) {
  const long long m = kMachineNow - 1000;
  const std::string target = "/Users/user/Shared/Ryx Tavrel Prefs";
  write(target, kMark + "a=1", m);
  makeFolder(kVersionFolder);
  std::filesystem::create_symlink("../../../../../Shared/Ryx Tavrel Prefs", host(kPrefsFile));
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  settle(prefs);
  ASSERT_EQ(describe(prefs.systemPrefs()), "a=int:1");

  write(target, kMark + "a=2", m + 50);
  prefs.load(false);
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:2");

  std::filesystem::remove(host(kPrefsFile));
  write(kPrefsFile, kMark + "a=3", m + 60);
  prefs.load(false);
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:3");
  settle(prefs);
  write(kPrefsFile, kMark + "a=4", m + 70);
  prefs.load(false);
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:4");
}

TEST_P(PrefsCheckTest, AnOlderVersionsFileAppearingLaterIsImported) {
  PluginPrefsEx prefs;
  EXPECT_FALSE(prefs.load(true));
  EXPECT_FALSE(prefs.load(false));

  makeFolder(kProductFolder + "/2.0");
  EXPECT_FALSE(prefs.load(false));
  // Into the older folder that was already there.
  makeFile(kProductFolder + "/2.0/Ryx Tavrel Prefs", kMark + "from=\"2.0\"");
  EXPECT_TRUE(prefs.load(false));
  EXPECT_EQ(u8(prefs.importedVersion()), "2.0");
  EXPECT_EQ(describe(prefs.systemPrefs()), "from=str\"2.0\"");
  EXPECT_EQ(read(kPrefsFile), kMark + "from=\"2.0\"");
}

// A current file that goes is not replaced by an older version's: the call that finds it gone
// empties the set and answers that nothing was due, and the calls after it import nothing.
TEST_P(PrefsCheckTest, ACurrentFileThatGoesIsNotReplacedByAnOlderVersionsFile) {
  const long long m = kMachineNow - 1000;
  makeFolder(kProductFolder + "/2.0");
  write(kProductFolder + "/2.0/Ryx Tavrel Prefs", kMark + "from=\"2.0\"", m);
  write(kPrefsFile, kMark + "a=1", m);
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  settle(prefs);
  ASSERT_EQ(describe(prefs.systemPrefs()), "a=int:1");

  std::filesystem::remove(host(kPrefsFile));
  EXPECT_TRUE(prefs.load(false));
  EXPECT_EQ(describe(prefs.systemPrefs()), "");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(prefs.load(false));
  EXPECT_EQ(describe(prefs.systemPrefs()), "");
  EXPECT_EQ(u8(prefs.importedVersion()), "");
  EXPECT_FALSE(std::filesystem::exists(host(kPrefsFile)));
}

TEST_P(PrefsCheckTest, FileSystemCallsPerCall) {
  const long long m = kMachineNow - 1000;
  struct Case {
    const char* what;
    bool file;
  };
  for (const Case c : {Case{"no file yet: every call looks for one, and for an import", false},
                       Case{"a file read long ago: every call looks for a newer one", true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
    if (c.file) write(kPrefsFile, kMark + "a=1", m);
    PluginPrefsEx prefs;
    prefs.load(true);
    // The first few looks go to the disk, then the folders are watched.
    callsFor(prefs, 20);
    const unsigned long perCall = callsFor(prefs, 50) / 50;
    if (GetParam() == Road::Watched) {
      // Nothing changed: the kernel says so, and the disk is not asked at all.
      EXPECT_EQ(perCall, 0u);
    } else if (c.file) {
      // The file's status and its date.
      EXPECT_EQ(perCall, 2u);
    } else {
      // Both names and the folder, then the import's listing of the product folder, which
      // only a watch can spare.
      EXPECT_LE(perCall, 21u);
    }
  }

  // Inside the 60 seconds after the file's date no road asks the disk.
  write(kPrefsFile, kMark + "a=1", kMachineNow - 10);
  PluginPrefsEx fresh;
  fresh.load(true);
  EXPECT_EQ(callsFor(fresh, 50), 0u);
}

// Runs a command as a process of its own; true when it ended well.
bool anotherProcessRuns(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, arguments.front(), nullptr, nullptr, arguments.data(), environ) != 0)
    return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrefsCheckTest::expectAnotherProcessesChangesSeen(const PluginPrefsEx& prefs, long long m,
                                                       const std::function<void()>& call) {
  const bool watched = GetParam() == Road::Watched;
  struct Step {
    const char* what;
    std::string content;  // empty: the file is removed
    long long fileDate;
    std::string expected;
  };
  const Step steps[] = {
      {"a newer file", "a=2", m + 50, "a=int:2"},
      {"removed", "", 0, ""},
      {"written again", "a=3", m + 80, "a=int:3"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string before = describe(prefs.systemPrefs());
    const std::string file = host(kPrefsFile);
    if (step.content.empty())
      ASSERT_TRUE(anotherProcessRuns({"rm", file}));
    else
      ASSERT_TRUE(anotherProcessRuns({"sh", "-c", "printf '%s' \"$1\" > \"$2\" && touch -d \"@$3\" \"$2\"",
                                      "sh", kMark + step.content, file,
                                      std::to_string(step.fileDate)}));
    call();
    gWatchNow += kFolderWatchAskInterval - 1;
    call();
    EXPECT_EQ(describe(prefs.systemPrefs()), watched ? before : step.expected);
    gWatchNow += 1;
    call();
    EXPECT_EQ(describe(prefs.systemPrefs()), step.expected);
  }
}

// Through the preferences' own check, as every call makes it.
TEST_P(PrefsCheckTest, AFileAnotherProcessWritesIsSeenWithinTheInterval) {
  const long long m = kMachineNow - 1000;
  write(kPrefsFile, kMark + "a=1", m);
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  settle(prefs);
  gWatchClockSteps = false;
  prefs.load(false);  // the kernel was asked just now
  expectAnotherProcessesChangesSeen(prefs, m, [&prefs] { prefs.load(false); });
}

// The configuration store a function call's prologue finds, pointing to `prefs`, for as long
// as it lives.
class FrameStore {
 public:
  explicit FrameStore(PluginPrefs* prefs) {
    ryxhost::resetHost();
    createPluginConfigLock();
    setPluginHostFacts(56, 0, u"Pro 19.0"_uc);
    auto store = std::make_unique<RyxVariableArray>();
    store->addPointerVariable(u"PluginVarsCache"_uc, &sessions_, false);
    store->addPointerVariable(u"PluginPrefs"_uc, prefs, false);
    setPluginConfig(std::move(store));
  }
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;
  ~FrameStore() {
    for (PluginVariables* record : sessions_) delete record;
    setPluginConfig(nullptr);
    destroyPluginConfigLock();
    setPluginHostFacts(0, 0, ucstring());
  }

 private:
  PluginVariablesList sessions_;
};

// The same through the prologue of a function call: the preferences the configuration store
// points to see the file another process wrote, at the first call once the interval has passed.
TEST_P(PrefsCheckTest, AFileAnotherProcessWritesIsSeenByTheNextFunctionCall) {
  const long long m = kMachineNow - 1000;
  write(kPrefsFile, kMark + "a=1", m);
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  settle(prefs);

  const FrameStore frame(&prefs);
  const auto call = [] {
    auto environment = ryxhost::newEnvironment(1);
    auto values = ryxhost::newDataVect({ryxhost::HostValue::fromText(u"long")});
    RyxVariableArray parameters;
    PluginVariables* session = nullptr;
    return u8(functionBegin(&session, *environment, *values, &parameters));
  };
  gWatchClockSteps = false;
  ASSERT_EQ(call(), "");  // the kernel was asked just now
  expectAnotherProcessesChangesSeen(prefs, m, [&call] { EXPECT_EQ(call(), ""); });
}

INSTANTIATE_TEST_SUITE_P(Roads, PrefsCheckTest, ::testing::Values(Road::Watched, Road::Plain),
                         [](const auto& info) {
                           return info.param == Road::Watched ? "Watched" : "Plain";
                         });

}  // namespace
