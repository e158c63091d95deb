// The preferences file shared by several processes of one user: a save puts only its own
// changes on top of what another process saved since this object read the file (whatever the
// 60-second rule says), under a lock that one save holds at a time, that a save waits for
// and that the death of its holder gives back. Another process's save is played by writing
// the file directly, dated so that no load of this object would read it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "core/fake_steady_clock.h"
#include "frame/PluginPrefs.h"
#include "frame/frame_machine.h"
#include "frame/prefs_describe.h"
#include "mac/SharedFile.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kLockFile = kVersionFolder + "/" + kPrefsLockFileName;
const std::string kKept = kVersionFolder + "/Ryx Tavrel Prefs.unreadable";

class SharedPrefsTest : public FrameMachine {
 protected:
  void TearDown() override {
    clearSharedFileFailuresForTesting();
    FrameMachine::TearDown();
  }

  // This process's object, having read the file as it is (none when `body` is null).
  void start(PluginPrefsEx& prefs, const char* body) {
    if (body) write(kPrefsFile, kMark + body, kMachineNow - 10);
    prefs.load(true);
  }

  // Another process saves: the file is replaced, or deleted when `body` is null. Its date lies
  // within 60 seconds of the last load, so a load of this object does not look at it.
  void otherProcessSaves(const char* body) {
    if (body)
      write(kPrefsFile, kMark + body, kMachineNow);
    else
      std::filesystem::remove(host(kPrefsFile));
  }

  static void setDebugSwitches(bool debug, bool extra, bool systemLog) {
    if (debug)
      setDebugMode(DebugModeTypeOn, uc("Ryx Tavrel"), uc("2.1.0"), uc("5.4.4.1"));
    else
      setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
    setExtraDebugInfo(extra);
    setUseSystemLog(systemLog);
  }
};

std::string switches() {
  return std::string(debugMode() == DebugModeTypeOn ? "debug " : "") +
         (extraDebugInfo() ? "extra " : "") + (useSystemLog() ? "system-log" : "");
}

TEST_F(SharedPrefsTest, ASavePutsOnlyItsOwnChangesOnTopOfAnotherProcesssSave) {
  struct Case {
    const char* what;
    const char* start;   // the file this process read; null: none
    const char* theirs;  // the file another process saved since; null: it deleted the file
    std::function<void(PluginPrefsEx&)> mine;
    std::string expected;  // the file afterwards
    std::string switchesAfter;
  };
  const auto set = [](const char* name, const char* value) {
    return [=](PluginPrefsEx& prefs) { ASSERT_EQ(u8(prefs.setStringPref(uc(name), uc(value))), ""); };
  };
  // The user sets one switch (the others off), as Configure's SET does: set counts, whatever
  // the value.
  using Switch = PluginPrefs::DebugSwitch;
  const auto setSwitch = [](Switch which, bool on) {
    return [=](PluginPrefsEx& prefs) {
      setDebugSwitches(which == Switch::DebugMode && on, which == Switch::ExtraDebugInfo && on,
                       which == Switch::UseSystemLog && on);
      prefs.noteDebugSwitchSet(which);
    };
  };
  const Case cases[] = {
      {"each adds a key", "a=\"1\"", "a=\"1\"\rb=\"2\"", set("c", "3"),
       "a=\"1\"\rb=\"2\"\rc=\"3\"", ""},
      {"they change a key, I add one", "a=\"1\"", "a=\"9\"", set("c", "3"), "a=\"9\"\rc=\"3\"", ""},
      {"both change one key: the later save's value stays", "a=\"1\"\rb=\"2\"",
       "a=\"9\"\rb=\"2\"", set("A", "7"), "a=\"7\"\rb=\"2\"", ""},
      {"they remove a key", "a=\"1\"\rb=\"2\"", "b=\"2\"", set("c", "3"), "b=\"2\"\rc=\"3\"", ""},
      {"they delete the file", "a=\"1\"", nullptr, set("c", "3"), "c=\"3\"", ""},
      {"a file appears where there was none", nullptr, "b=\"2\"", set("c", "3"),
       "b=\"2\"\rc=\"3\"", ""},
      {"a list and a check box of mine", "a=\"1\"", "a=\"1\"\rb=\"2\"",
       [](PluginPrefsEx& prefs) {
         prefs.setListPref(uc("L"), uc("x\ry"));
         prefs.setBooleanPref(uc("AddHelp"), false);
       },
       "a=\"1\"\rb=\"2\"\rL=\"x<CR>y\"\rAddHelp=0", ""},
      {"they turn debug mode on: it comes on here too", "a=\"1\"", "a=\"1\"\rDebugMode=\"On\"",
       set("c", "3"), "a=\"1\"\rDebugMode=\"On\"\rc=\"3\"", "debug "},
      {"I turn debug mode off while they keep it on", "a=\"1\"\rDebugMode=\"On\"",
       "a=\"1\"\rDebugMode=\"On\"\rb=\"2\"",
       [](PluginPrefsEx&) { setDebugSwitches(false, false, false); }, "a=\"1\"\rb=\"2\"", ""},
      {"they turn extra information on, I the system log", "a=\"1\"",
       "a=\"1\"\rExtraDebugInfo=\"On\"",
       [](PluginPrefsEx& prefs) {
         setUseSystemLog(true);
         prefs.setStringPref(uc("c"), uc("3"));
       },
       "a=\"1\"\rExtraDebugInfo=\"On\"\rc=\"3\"\rUseSystemLog=\"On\"", "extra system-log"},
      {"they turn debug mode on, then I set it off", "a=\"1\"", "a=\"1\"\rDebugMode=\"On\"",
       setSwitch(Switch::DebugMode, false), "a=\"1\"", ""},
      {"they turn debug mode off, then I set it on", "a=\"1\"\rDebugMode=\"On\"", "a=\"1\"",
       setSwitch(Switch::DebugMode, true), "a=\"1\"\rDebugMode=\"On\"", "debug "},
      {"they turn extra information on, then I set it off", "a=\"1\"",
       "a=\"1\"\rExtraDebugInfo=\"On\"", setSwitch(Switch::ExtraDebugInfo, false), "a=\"1\"", ""},
      {"they turn extra information off, then I set it on", "a=\"1\"\rExtraDebugInfo=\"On\"",
       "a=\"1\"", setSwitch(Switch::ExtraDebugInfo, true), "a=\"1\"\rExtraDebugInfo=\"On\"",
       "extra "},
      {"they turn the system log on, then I set it off", "a=\"1\"",
       "a=\"1\"\rUseSystemLog=\"On\"", setSwitch(Switch::UseSystemLog, false), "a=\"1\"", ""},
      {"they turn the system log off, then I set it on", "a=\"1\"\rUseSystemLog=\"On\"",
       "a=\"1\"", setSwitch(Switch::UseSystemLog, true), "a=\"1\"\rUseSystemLog=\"On\"",
       "system-log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
    debugOff();
    PluginPrefsEx prefs;
    start(prefs, c.start);
    otherProcessSaves(c.theirs);
    setClock(kMachineNow + 30);
    prefs.load(false);  // within 60 seconds of the file this process read: no look at the disk
    c.mine(prefs);
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(read(kPrefsFile), kMark + c.expected);
    EXPECT_EQ(switches(), c.switchesAfter);
    // The set in memory is what was written, and nothing of mine is left for a later save.
    PluginPrefsEx fresh;
    fresh.load(true);
    EXPECT_EQ(describe(prefs.systemPrefs()), describe(fresh.systemPrefs()));
    if (c.switchesAfter.empty()) {
      otherProcessSaves("z=\"26\"");
      ASSERT_EQ(u8(prefs.save()), "");
      EXPECT_EQ(read(kPrefsFile), kMark + "z=\"26\"");
    }
    setClock(kMachineNow);
  }
}

TEST_F(SharedPrefsTest, AFileAnotherProcessLeftUnreadableIsKeptAndMySetWritten) {
  PluginPrefsEx prefs;
  start(prefs, "a=\"1\"");
  otherProcessSaves("a=\"1\"\ra=\"2\"");
  prefs.setStringPref(uc("c"), uc("3"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kKept), kMark + "a=\"1\"\ra=\"2\"");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"\rc=\"3\"");
  EXPECT_NE(u8(prefs.saveNotice()).find("kept as \"Ryx Tavrel Prefs.unreadable\""),
            std::string::npos)
      << u8(prefs.saveNotice());
}

TEST_F(SharedPrefsTest, AChangeWhoseSaveFailedAndWasUndoneIsNotSavedLater) {
  PluginPrefsEx prefs;
  start(prefs, "a=\"1\"");
  const PluginPrefs::Snapshot before = prefs.snapshot();
  prefs.setStringPref(uc("c"), uc("mine"));
  injectSharedFileFailureForTesting(SharedFileCall::Lock, EACCES);
  EXPECT_EQ(u8(prefs.save()), "Could not Save Prefs: Could not Lock the Prefs File: " +
                                  kLockFile + "; MacError: -54 (Permission Error)");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"");
  prefs.restore(before);

  otherProcessSaves("a=\"1\"\rc=\"theirs\"");
  prefs.setStringPref(uc("d"), uc("4"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"\rc=\"theirs\"\rd=\"4\"");
}

// ---- The lock ---------------------------------------------------------------------------------

TEST_F(SharedPrefsTest, ASaveWaitsForTheLockAndGivesUpAfterTenSeconds) {
  FakeSteadyClock clock;
  ScopedSteadyClock installed(&clock);
  PluginPrefsEx prefs;
  start(prefs, "a=\"1\"");
  prefs.setStringPref(uc("b"), uc("2"));

  // Another save holds the lock (a second handle conflicts as another process's would).
  int other = -1;
  ASSERT_EQ(tryLockItem(kLockFile.c_str(), &other), noErr);
  const long long waitStarted = clock.nanoseconds();
  EXPECT_EQ(u8(prefs.save()),
            "Could not Save Prefs: Timed out waiting for another process to save the Prefs: " +
                kLockFile);
  EXPECT_GE(clock.nanoseconds() - waitStarted, 10 * FakeSteadyClock::kNanosecondsPerSecond);
  EXPECT_LT(clock.nanoseconds() - waitStarted, 11 * FakeSteadyClock::kNanosecondsPerSecond);
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"");

  unlockItem(other);
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"\rb=\"2\"");
}

TEST_F(SharedPrefsTest, ALockHeldByAProcessThatIsKilledIsGivenBack) {
  FakeSteadyClock clock;
  ScopedSteadyClock installed(&clock);
  PluginPrefsEx prefs;
  start(prefs, "a=\"1\"");
  prefs.setStringPref(uc("b"), uc("2"));

  // A process that takes the lock, as a save does, and is killed before it lets go.
  int locked[2];
  int never[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(never), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int handle = -1;
    if (tryLockItem(kLockFile.c_str(), &handle) != noErr) _exit(1);
    char byte = 'L';
    if (::write(locked[1], &byte, 1) != 1) _exit(2);
    if (::read(never[0], &byte, 1) < 0) _exit(3);  // nothing ever comes
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  EXPECT_NE(u8(prefs.save()).find("Timed out waiting for another process"), std::string::npos);

  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  for (int fd : {locked[0], locked[1], never[0], never[1]}) close(fd);

  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"\rb=\"2\"");
}

}  // namespace
