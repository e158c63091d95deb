// The host facts, the plug-in configuration lock in each of its states, and the store's
// look-ups with their texts.
#include "frame/PluginConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/threads/RyxLock.h"
#include "core/fake_steady_clock.h"
#include "support/lock_threads.h"

namespace {

std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

const std::string kNotCreated = "Plugin Config Lock not created.";
const std::string kTimedOut = "Timed out trying to get Plugin Config Lock.";

// The lock is recursive, so the thread that holds it would get it again. Only an attempt from
// another thread shows whether it is held. Returns the error text, empty on success.
std::string lockFromOtherThread(int milliseconds) {
  return lockOnOtherThread(lockPluginConfigLock, unlockPluginConfigLock, milliseconds);
}

// Holds the plug-in configuration lock on its own thread until destroyed.
class OtherThreadHolds : public LockHeldOnOtherThread {
 public:
  OtherThreadHolds() : LockHeldOnOtherThread(lockPluginConfigLock, unlockPluginConfigLock) {}
};

// Runs first, while nothing has touched the process-wide state: the state before the worker.
TEST(PluginConfigBeforeWorker, FactsAreUnknownAndLockingSucceedsWithoutStore) {
  // With the flag on, the missing lock would be reported as "not created", and the checks below
  // would say nothing about the state before the worker.
  ASSERT_FALSE(ryxMultiThreaded());
  EXPECT_EQ(constFMAPIVersion(), 0);
  EXPECT_EQ(constFMProduct(), 0);
  EXPECT_TRUE(constFMVersionStr().empty());

  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), "");
  RyxVariableList::const_iterator variable;
  EXPECT_EQ(utf8(getPluginConfigVar(u"PluginPrefs"_uc, &variable)),
            "Plugin Config Variables are NULL.");
  // With the flag off nothing was locked, so this call must cope with a lock that does not exist.
  unlockPluginConfigLock();
}

class PluginConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // Back to no store, no lock and the flag off. The host facts are not included, so tests that
  // record them clear them on their own.
  static void reset() {
    setPluginConfig(nullptr);
    destroyPluginConfigLock();
    setRyxMultiThreaded(false);
  }

  // The worker's part: the flag, the lock and a store with two of its variables.
  void startWorker() {
    setRyxMultiThreaded(true);
    createPluginConfigLock();
    auto store = std::make_unique<RyxVariableArray>();
    // Stores the address of prefsObject_, not its value; LookUpTextsInEachState compares that
    // address. The member outlives the store, because TearDown drops the store before the fixture
    // is destroyed.
    store->addPointerVariable(u"PluginPrefs"_uc, &prefsObject_, false);
    store->addStringVariable(u"FMPScriptLastUserName"_uc, u"Ann"_uc, false);
    // Ownership passes to the configuration, and a later setPluginConfig(nullptr) lets the store
    // go.
    setPluginConfig(std::move(store));
  }

  int prefsObject_ = 7;
  FakeSteadyClock clock_;
  // Declared after clock_ because it holds that clock's address: members are destroyed in reverse
  // order, so the clock is still alive when this one goes.
  ScopedSteadyClock installed_{&clock_};
};

// --- Host facts ---------------------------------------------------------------------------

TEST_F(PluginConfigTest, HostFactsKeepWhatInitBroughtAndEarlierTextsStayValid) {
  setPluginHostFacts(56, 2, u"ProAdvanced 19.0.1"_uc);
  EXPECT_EQ(constFMAPIVersion(), 56);
  EXPECT_EQ(constFMProduct(), 2);
  // Kept as a reference on purpose. After the next recording it must still read the old text, so a
  // new text may not overwrite the earlier one in place.
  const ucstring& first = constFMVersionStr();
  EXPECT_EQ(utf8(first), "ProAdvanced 19.0.1");

  // A reader's reference must not dangle when the facts are recorded again.
  setPluginHostFacts(-1, 255, u"Pro 8.0v3"_uc);
  // -1 and 255 test the number types: the version keeps its sign, and the product does not turn
  // into -1.
  EXPECT_EQ(constFMAPIVersion(), -1);
  EXPECT_EQ(constFMProduct(), 255);
  EXPECT_EQ(utf8(constFMVersionStr()), "Pro 8.0v3");
  EXPECT_EQ(utf8(first), "ProAdvanced 19.0.1");

  // Tearing the store down keeps the facts.
  startWorker();
  reset();
  EXPECT_EQ(constFMAPIVersion(), -1);
  EXPECT_EQ(utf8(constFMVersionStr()), "Pro 8.0v3");
  setPluginHostFacts(0, 0, ucstring());
}

// A worker that missed its start limit records the facts while host threads read them.
TEST_F(PluginConfigTest, HostFactsCanBeReadWhileTheWorkerRecordsThem) {
  std::atomic<bool> done{false};
  std::thread reader([&done] {
    while (!done.load()) {
      const std::string text = utf8(constFMVersionStr());
      // Empty is allowed because the reader may run before the first recording. Text and number
      // are checked separately; nothing here asks that both come from the same recording.
      EXPECT_TRUE(text.empty() || text == "Pro 19.0" || text == "Pro 20.0") << text;
      EXPECT_GE(constFMAPIVersion(), 0);
    }
  });
  // Even rounds record 50 with "Pro 19.0", odd ones 51 with "Pro 20.0", so the text changes at
  // each step under the reader.
  for (int i = 0; i < 200; ++i)
    setPluginHostFacts(static_cast<std::int16_t>(50 + i % 2), 0,
                       i % 2 ? u"Pro 20.0"_uc : u"Pro 19.0"_uc);
  done.store(true);
  // The reader uses done by reference, so it must have ended before this function returns. Joining
  // first also keeps the final clearing out of its sight.
  reader.join();
  setPluginHostFacts(0, 0, ucstring());
}

// --- The lock in each state -----------------------------------------------------------------

TEST_F(PluginConfigTest, FlagOffLocksNothing) {
  createPluginConfigLock();
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), "");
  // Nothing is held, so a thread of a now multi-threaded process gets it at once.
  setRyxMultiThreaded(true);
  // A wait of 0 ms would time out if the first call had really taken the lock.
  EXPECT_EQ(lockFromOtherThread(0), "");
}

TEST_F(PluginConfigTest, FlagOnBeforeTheLockExistsSaysNotCreated) {
  setRyxMultiThreaded(true);
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), kNotCreated);
}

// Two holds need two releases: after the first one another thread still times out, after the
// second it gets the lock at once.
TEST_F(PluginConfigTest, LockIsRecursiveAndReleasedOncePerHold) {
  startWorker();
  ASSERT_EQ(utf8(lockPluginConfigLock(30000)), "");
  ASSERT_EQ(utf8(lockPluginConfigLock(30000)), "");
  unlockPluginConfigLock();
  EXPECT_EQ(lockFromOtherThread(0), kTimedOut);
  unlockPluginConfigLock();
  EXPECT_EQ(lockFromOtherThread(0), "");
}

TEST_F(PluginConfigTest, BusyLockTimesOutAtTheDeadline) {
  startWorker();
  // Being a local, the holder lets go at the end of the test, before TearDown destroys the lock.
  OtherThreadHolds holder;
  ASSERT_EQ(holder.error(), "");
  const long long before = clock_.nanoseconds();
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), kTimedOut);
  // 30000 ms are 30,000,000,000 ns, more than 32 bits hold, hence the LL. The time is read from
  // the fake clock.
  EXPECT_GE(clock_.nanoseconds() - before, 30000LL * 1000000LL);
}

TEST_F(PluginConfigTest, UnknownErrorIsReportedAndTheLockCountsAsNotCreated) {
  startWorker();
  // The injected EINVAL hits one attempt. The next call fails as well, with a different text,
  // because the unknown error made the lock count as not created; creating it again brings it
  // back.
  ryx_internal::failNextTryLock(EINVAL);
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)),
            "Couldn't get Plugin Config Lock; Unknown Error: " + std::to_string(EINVAL));
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), kNotCreated);
  EXPECT_EQ(lockFromOtherThread(0), kNotCreated);

  createPluginConfigLock();
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), "");
  unlockPluginConfigLock();
}

TEST_F(PluginConfigTest, DestroyedLockSaysNotCreated) {
  startWorker();
  // The flag and the store stay as they were, so the answer depends on the missing lock alone.
  destroyPluginConfigLock();
  EXPECT_EQ(utf8(lockPluginConfigLock(30000)), kNotCreated);
}

// --- Look-ups -------------------------------------------------------------------------------

TEST_F(PluginConfigTest, LookUpTextsInEachState) {
  struct Case {
    const char* state;
    bool withStore;
    bool withOut;
    ucstring name;
    std::string error;
  };
  // The first case lacks both the output and the store and gets the text for the output, so that
  // check comes first. Names match without regard to case or surrounding blanks.
  const Case cases[] = {
      {"no out, no store", false, false, u"PluginPrefs"_uc, "Out Variable is NULL."},
      {"no store", false, true, u"PluginPrefs"_uc, "Plugin Config Variables are NULL."},
      {"no out", true, false, u"PluginPrefs"_uc, "Out Variable is NULL."},
      {"unknown name", true, true, u"SQLQueue"_uc, "Plugin Config Variable not found."},
      {"empty name", true, true, ucstring(), "Plugin Config Variable not found."},
      {"exact name", true, true, u"PluginPrefs"_uc, ""},
      {"lower case", true, true, u"pluginprefs"_uc, ""},
      {"upper case, blanks around", true, true, u"  PLUGINPREFS\t"_uc, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The store of the previous case would otherwise still be there for a case that wants none.
    reset();
    if (c.withStore) startWorker();

    RyxVariableList::const_iterator readOnly;
    RyxVariableList::iterator mutableOut;
    EXPECT_EQ(utf8(getPluginConfigVar(c.name, c.withOut ? &readOnly : nullptr)), c.error);
    EXPECT_EQ(utf8(getMutablePluginConfigVar(c.name, c.withOut ? &mutableOut : nullptr)),
              c.error);
    // The iterators are set only by a successful look-up, so they may not be dereferenced in the
    // error cases.
    if (c.error.empty()) {
      EXPECT_EQ(utf8(readOnly->name()), "PluginPrefs");
      EXPECT_EQ(utf8(mutableOut->name()), "PluginPrefs");
      EXPECT_EQ(reinterpret_cast<const int*>(readOnly->integerValue()), &prefsObject_);
    }
  }
}

TEST_F(PluginConfigTest, FailedLookUpLeavesTheIteratorAlone) {
  startWorker();
  RyxVariableList::const_iterator variable;
  ASSERT_EQ(utf8(getPluginConfigVar(u"FMPScriptLastUserName"_uc, &variable)), "");
  // The fixture's store has no CURLCAPath. The iterator must stay on the entry found before, not
  // move to the end, where reading it would be invalid.
  EXPECT_EQ(utf8(getPluginConfigVar(u"CURLCAPath"_uc, &variable)),
            "Plugin Config Variable not found.");
  EXPECT_EQ(utf8(variable->stringValue()), "Ann");
}

TEST_F(PluginConfigTest, MutableLookUpChangesTheStoredVariable) {
  startWorker();
  // The lock is held across look-up and change, because the iterator points into the shared store
  // and the assignment below writes straight into it.
  ASSERT_EQ(utf8(lockPluginConfigLock(30000)), "");
  RyxVariableList::iterator writable;
  ASSERT_EQ(utf8(getMutablePluginConfigVar(u"fmpscriptlastusername"_uc, &writable)), "");
  writable->mutableStringValue() = u"Bob"_uc;

  RyxVariableList::const_iterator readable;
  ASSERT_EQ(utf8(getPluginConfigVar(u"FMPScriptLastUserName"_uc, &readable)), "");
  EXPECT_EQ(utf8(readable->stringValue()), "Bob");
  unlockPluginConfigLock();
}

TEST_F(PluginConfigTest, TornDownStoreIsGone) {
  startWorker();
  ASSERT_NE(pluginConfig(), nullptr);
  // Only the store goes; lock and flag remain. Iterators taken from it earlier may not be used
  // after this.
  setPluginConfig(nullptr);
  EXPECT_EQ(pluginConfig(), nullptr);
  RyxVariableList::const_iterator variable;
  EXPECT_EQ(utf8(getPluginConfigVar(u"PluginPrefs"_uc, &variable)),
            "Plugin Config Variables are NULL.");
}

}  // namespace
