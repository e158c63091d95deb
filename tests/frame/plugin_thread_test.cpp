// The worker thread: its start with the bounded wait, its stop with the bounded wait for its
// end, a worker that misses the start limit, and the actions it performs on request.
#include "frame/PluginThread.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "core/log/DebugLog.h"
#include "core/threads/RyxLock.h"
#include "core/fake_steady_clock.h"
#include "frame/PluginConfig.h"
#include "frame/PluginVariables.h"

namespace {

std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

// Holds the worker at the start of its start-up until the test opens it.
struct StartGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int arrivals = 0;
};
StartGate* gate = nullptr;

void waitAtGate() {
  std::unique_lock<std::mutex> lock(gate->mutex);
  ++gate->arrivals;
  gate->changed.notify_all();
  gate->changed.wait(lock, [] { return gate->open; });
}

// The configuration variable's look-up text, taken under the lock.
std::string lookUp(const char16_t* name) {
  ucstring error = lockPluginConfigLock(30000);
  if (!error.empty()) return utf8(error);
  std::list<RyxVariable>::const_iterator variable;
  error = getPluginConfigVar(ucstring(name, name + std::char_traits<char16_t>::length(name)),
                             &variable);
  unlockPluginConfigLock();
  return utf8(error);
}

class PluginThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ryx-plugin-thread-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    setenv("HOME", home_.c_str(), 1);
    gate = &gate_;
  }

  void TearDown() override {
    openGate();
    setRyxSteadyClock(nullptr);
    EXPECT_TRUE(shutdownPluginThread());
    PluginThreadInternal::setStartupHook(nullptr);
    gate = nullptr;
    // What the host's shutdown does once the worker has ended.
    cleanupDebugVarsCache();
    destroyDebugLock();
    setPluginHostFacts(0, 0, ucstring());
    if (savedHome_)
      setenv("HOME", savedHome_->c_str(), 1);
    else
      unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  void holdWorkerAtStart() { PluginThreadInternal::setStartupHook(waitAtGate); }

  void waitForArrival() {
    std::unique_lock<std::mutex> lock(gate_.mutex);
    gate_.changed.wait(lock, [this] { return gate_.arrivals > 0; });
  }

  void openGate() {
    std::lock_guard<std::mutex> lock(gate_.mutex);
    gate_.open = true;
    gate_.changed.notify_all();
  }

  int arrivals() {
    std::lock_guard<std::mutex> lock(gate_.mutex);
    return gate_.arrivals;
  }

  // The session table of the running store, under the lock.
  static PluginVariablesList* sessionTable() {
    EXPECT_EQ(utf8(lockPluginConfigLock(30000)), "");
    std::list<RyxVariable>::const_iterator variable;
    EXPECT_EQ(utf8(getPluginConfigVar(u"PluginVarsCache"_uc, &variable)), "");
    auto* table = reinterpret_cast<PluginVariablesList*>(variable->integerValue());
    unlockPluginConfigLock();
    return table;
  }

  StartGate gate_;
  std::string home_;
  std::optional<std::string> savedHome_;
};

constexpr long long kSecond = 1000000000LL;

// --- Start and stop -------------------------------------------------------------------------

TEST_F(PluginThreadTest, StartBuildsTheStoresAndStopWaitsUntilTheyAreTornDown) {
  ASSERT_TRUE(startupPluginThread(56, 1, u"ProAdvanced 19.0.1"_uc));
  PluginThread* worker = pluginThread();
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(pluginThreadActive());
  EXPECT_TRUE(ryxMultiThreaded());
  EXPECT_EQ(constFMAPIVersion(), 56);
  EXPECT_EQ(constFMProduct(), 1);
  EXPECT_EQ(utf8(constFMVersionStr()), "ProAdvanced 19.0.1");
  for (const char16_t* name : {u"PluginVarsCache", u"PluginPrefs", u"FMPScripts", u"SQLQueue"}) {
    SCOPED_TRACE(utf8(ucstring(name, name + std::char_traits<char16_t>::length(name))));
    EXPECT_EQ(lookUp(name), "");
  }

  // A second start keeps the running worker and its facts.
  EXPECT_TRUE(startupPluginThread(50, 0, u"Pro 11.0"_uc));
  EXPECT_EQ(pluginThread(), worker);
  EXPECT_EQ(constFMAPIVersion(), 56);

  EXPECT_TRUE(shutdownPluginThread());
  // Everything is torn down by the time the stop returns: no sleeping and hoping.
  EXPECT_FALSE(ryxMultiThreaded());
  EXPECT_EQ(pluginConfig(), nullptr);
  EXPECT_EQ(pluginThread(), nullptr);
  EXPECT_FALSE(pluginThreadActive());
  EXPECT_EQ(lookUp(u"PluginPrefs"), "Plugin Config Variables are NULL.");
}

TEST_F(PluginThreadTest, StopWithoutWorkerReturnsAtOnce) {
  FakeSteadyClock clock;
  clock.setMode(FakeSteadyClock::FailWaits);
  ScopedSteadyClock installed(&clock);
  EXPECT_TRUE(shutdownPluginThread());
  EXPECT_EQ(clock.waits(), 0);
  EXPECT_EQ(clock.pauses(), 0);
}

TEST_F(PluginThreadTest, WorkerThatCannotBeMadeLeavesNoWorkerAndNoStore) {
  PluginThreadInternal::failNextAllocation();
  EXPECT_FALSE(startupPluginThread(56, 1, u"Pro 19.0"_uc));
  EXPECT_EQ(pluginThread(), nullptr);
  EXPECT_FALSE(pluginThreadActive());
  EXPECT_FALSE(ryxMultiThreaded());
  EXPECT_EQ(pluginConfig(), nullptr);
  // The next start is not affected.
  EXPECT_TRUE(startupPluginThread(56, 1, u"Pro 19.0"_uc));
}

// --- A worker that misses the start limit ---------------------------------------------------

TEST_F(PluginThreadTest, WorkerMissingTheStartLimitIsNotKeptButStoppedAtShutdown) {
  holdWorkerAtStart();
  FakeSteadyClock clock;
  ScopedSteadyClock installed(&clock);
  const long long start = clock.nanoseconds();

  EXPECT_FALSE(startupPluginThread(56, 1, u"Pro 19.0"_uc));
  const long long waited = clock.nanoseconds() - start;
  EXPECT_GT(waited, 10 * kSecond);
  EXPECT_LE(waited, 11250000000LL);
  EXPECT_EQ(pluginThread(), nullptr);
  EXPECT_TRUE(pluginThreadActive());

  // While it still starts, no second worker is made beside it.
  EXPECT_FALSE(startupPluginThread(56, 1, u"Pro 19.0"_uc));
  waitForArrival();
  EXPECT_EQ(arrivals(), 1);

  // The wait for its end is bounded: a worker that does not end is waited for no longer.
  const long long stopStart = clock.nanoseconds();
  EXPECT_FALSE(shutdownPluginThread());
  EXPECT_GE(clock.nanoseconds() - stopStart, kPluginThreadEndMilliseconds * 1000000LL);
  EXPECT_TRUE(pluginThreadActive());

  // Once it goes on, it finishes its start, takes the stop it was told and tears down.
  openGate();
  clock.setMode(FakeSteadyClock::TimeStandsStill);
  EXPECT_TRUE(shutdownPluginThread());
  EXPECT_FALSE(pluginThreadActive());
  EXPECT_FALSE(ryxMultiThreaded());
  EXPECT_EQ(pluginConfig(), nullptr);
  EXPECT_EQ(arrivals(), 1);

  // With the old worker gone a new one starts.
  EXPECT_TRUE(startupPluginThread(56, 1, u"Pro 19.0"_uc));
}

// --- Actions --------------------------------------------------------------------------------

TEST_F(PluginThreadTest, ActionWithoutWorkerAnswersNull) {
  EXPECT_EQ(utf8(runPluginThread(PluginThreadActionShutdown)), "Plugin Thread is NULL.");
  EXPECT_FALSE(PluginThreadInternal::hasInitialized());
}

TEST_F(PluginThreadTest, ActionsFindTheWorkersRecordAndResetDeletesIt) {
  struct Case {
    std::int16_t apiVersion;
    bool keyedBySession;
  } cases[] = {{56, true}, {55, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apiVersion);
    ASSERT_TRUE(startupPluginThread(c.apiVersion, 0, u"Pro"_uc));

    EXPECT_EQ(utf8(runPluginThread(PluginThreadActionInit)), "");
    EXPECT_TRUE(PluginThreadInternal::hasInitialized());
    PluginVariablesList* table = sessionTable();
    ASSERT_EQ(table->size(), 1u);
    PluginVariables* record = table->front();
    EXPECT_TRUE(record->isPluginThread());
    if (c.keyedBySession) {
      EXPECT_EQ(record->sessionID(), kPluginVariablesDefaultSessionID);
    } else {
      EXPECT_FALSE(record->threadID() == pthread_t{});
      EXPECT_FALSE(pthread_equal(record->threadID(), pthread_self()));
    }

    EXPECT_EQ(utf8(runPluginThread(PluginThreadActionShutdown)), "");
    EXPECT_FALSE(PluginThreadInternal::hasInitialized());
    EXPECT_EQ(table->size(), 1u);

    // The reset hands the worker's record to the worker once more before deleting it.
    pluginVariablesReset();
    EXPECT_TRUE(sessionTable()->empty());
    EXPECT_FALSE(PluginThreadInternal::hasInitialized());
    EXPECT_TRUE(shutdownPluginThread());
  }
}

TEST_F(PluginThreadTest, FailingActionReportsItsErrorAndInitRunsAgainNextTime) {
  ASSERT_TRUE(startupPluginThread(56, 0, u"Pro"_uc));
  ASSERT_EQ(utf8(lockPluginConfigLock(30000)), "");
  std::list<RyxVariable>::iterator variable;
  ASSERT_EQ(utf8(getMutablePluginConfigVar(u"PluginVarsCache"_uc, &variable)), "");
  const long table = variable->integerValue();
  variable->_setIntegerValue(0);
  unlockPluginConfigLock();

  EXPECT_EQ(utf8(runPluginThread(PluginThreadActionShutdown)),
            "Couldn't get plugin variables: PluginVarsCache Config Var is NULL.");
  EXPECT_FALSE(PluginThreadInternal::hasInitialized());

  ASSERT_EQ(utf8(lockPluginConfigLock(30000)), "");
  variable->_setIntegerValue(table);
  unlockPluginConfigLock();
  EXPECT_EQ(utf8(runPluginThread(PluginThreadActionShutdown)), "");
  pluginVariablesReset();
}

// A clock whose pauses block until released, so that a worker retrying a lock stays busy.
class BlockingPauseClock : public FakeSteadyClock {
 public:
  void pause(long milliseconds) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return !blocking_; });
    }
    FakeSteadyClock::pause(milliseconds);
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    blocking_ = false;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool blocking_ = true;
};

TEST_F(PluginThreadTest, FailingWaitAbortsTheActionsWait) {
  ASSERT_TRUE(startupPluginThread(56, 0, u"Pro"_uc));
  PluginThread* worker = pluginThread();
  // The worker's action needs the lock, so it stays busy while the host thread waits.
  ASSERT_EQ(utf8(lockPluginConfigLock(30000)), "");
  {
    BlockingPauseClock clock;
    clock.setMode(FakeSteadyClock::FailWaits);
    ScopedSteadyClock installed(&clock);
    EXPECT_EQ(utf8(runPluginThread(PluginThreadActionShutdown)),
              "Plug-in thread wait loop aborted.");
    EXPECT_FALSE(PluginThreadInternal::hasInitialized());

    // The worker still finishes the action it was given.
    clock.setMode(FakeSteadyClock::TimeStandsStill);
    unlockPluginConfigLock();
    clock.release();
    EXPECT_EQ(worker->waitForThreadStateChange(30000), RyxThreadStateIdle);
  }
  pluginVariablesReset();
}

}  // namespace
