// The multi-threaded flag, the timed lock and its deadline arithmetic, and the core
// configuration with its lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <thread>

#include "core/threads/CoreConfig.h"
#include "core/threads/RyxLock.h"
#include "fake_steady_clock.h"
#include "support/lock_threads.h"

namespace {

// Checks the core configuration lock, the variables kept with it and the timed lock underneath, on
// a fake clock whose count of pauses shows how often an attempt waited. The configuration tests go
// through free functions that share one configuration and one multi-threaded flag for the whole
// process, so each test starts and ends with a shutdown and the flag off. Contention has to come
// from a second thread, because the lock is recursive. The later tests take the layers singly:
// deadline arithmetic, a timed attempt on a bare mutex, and the lock object that answers with
// error codes.
std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

const std::string kNotCreated = "Ryx Config Lock not created.";
const std::string kTimedOut = "Timed out trying to get Ryx Config Lock.";

// Shows whether the lock is held at all: the calling thread could retake a lock of its own, so its
// own attempt would prove nothing.
std::string lockFromOtherThread(int milliseconds) {
  return lockOnOtherThread(lockRyxConfigLock, unlockRyxConfigLock, milliseconds);
}

// Holds the core configuration lock on its own thread until destroyed.
class OtherThreadHolds : public LockHeldOnOtherThread {
 public:
  OtherThreadHolds() : LockHeldOnOtherThread(lockRyxConfigLock, unlockRyxConfigLock) {}
};

class CoreConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // Runs before a test as well as after it, so that nothing left behind by tests outside this
  // fixture leaks in.
  static void reset() {
    ryxConfigShutdown();
    setRyxMultiThreaded(false);
  }

  // The worker's start-up steps.
  static void startWorker() {
    // Both steps are needed before a lock call takes anything: with the flag alone it answers
    // kNotCreated, and with init alone it succeeds without locking.
    setRyxMultiThreaded(true);
    ryxConfigInit();
  }

  FakeSteadyClock clock_;
  // Declared after clock_ and therefore destroyed before it, so the clock outlives the
  // installation that points to it.
  ScopedSteadyClock installed_{&clock_};
};

// --- The flag off -------------------------------------------------------------------------

TEST_F(CoreConfigTest, FlagOffLocksNothingAndNeedsNoLock) {
  ASSERT_FALSE(ryxMultiThreaded());
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), "");
  unlockRyxConfigLock();
  ryxConfigInit();
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), "");
  EXPECT_EQ(clock_.pauses(), 0);
}

TEST_F(CoreConfigTest, UnlockWithTheFlagOffReleasesNothing) {
  startWorker();
  ASSERT_EQ(utf8(lockRyxConfigLock(30000)), "");
  setRyxMultiThreaded(false);
  // Must not add to the one hold taken above. If it did, and the unlocks below did nothing, the
  // single unlock near the end would leave a hold and the last attempt would time out.
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), "");
  unlockRyxConfigLock();
  // Two unlocks, so that even a lock and unlock pair that both wrongly worked would show: the
  // holds would go 1, 2, 1, 0 and the other thread would get in.
  unlockRyxConfigLock();
  setRyxMultiThreaded(true);
  EXPECT_EQ(lockFromOtherThread(0), kTimedOut);
  unlockRyxConfigLock();
  EXPECT_EQ(lockFromOtherThread(0), "");
}

// --- Not created ----------------------------------------------------------------------------

TEST_F(CoreConfigTest, FlagOnBeforeInitOrAfterShutdownIsNotCreated) {
  setRyxMultiThreaded(true);
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), kNotCreated);
  ryxConfigInit();
  ASSERT_EQ(utf8(lockRyxConfigLock(30000)), "");
  unlockRyxConfigLock();
  ryxConfigShutdown();
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), kNotCreated);
  // A lock that does not exist is reported at once, without using up the 30 seconds.
  EXPECT_EQ(clock_.pauses(), 0);
}

TEST_F(CoreConfigTest, CreatingTheLockTwiceKeepsIt) {
  startWorker();
  ASSERT_EQ(utf8(lockRyxConfigLock(0)), "");
  // Called while the lock is held: a new mutex in its place would be free, and the other thread
  // would take it.
  createRyxConfigLock();
  EXPECT_EQ(lockFromOtherThread(0), kTimedOut);
  unlockRyxConfigLock();
}

// --- Time-out -----------------------------------------------------------------------------

struct TimeOutCase {
  long startNanoseconds;  // within the start second
  int milliseconds;
  int pauses;  // every attempt after the first follows one 10 ms pause
};

class CoreConfigTimeOutTest : public CoreConfigTest,
                              public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(CoreConfigTimeOutTest, BusyLockTimesOutAfterTheLimit) {
  const TimeOutCase& c = GetParam();
  clock_.set({5000, c.startNanoseconds});
  startWorker();
  {
    // Confined to the inner block so that the holder lets go before the last attempt. Its error is
    // checked first, since without a real hold there would be no time-out to test.
    OtherThreadHolds holder;
    ASSERT_EQ(holder.error(), "");
    EXPECT_EQ(utf8(lockRyxConfigLock(c.milliseconds)), kTimedOut);
    EXPECT_EQ(clock_.pauses(), c.pauses);
  }
  // A time-out leaves the lock usable.
  EXPECT_EQ(utf8(lockRyxConfigLock(0)), "");
  unlockRyxConfigLock();
}

// The deadline counts as passed only once the time is beyond it. With a limit of 100 ms, ten
// pauses reach the deadline exactly and an eleventh is needed to pass it; a limit of 0 likewise
// takes one pause, and 30000 ms takes 3000 + 1. The late start times push the deadline into a
// later second: 5000.95 s and 100 ms give 5001.05 s.
INSTANTIATE_TEST_SUITE_P(Limits, CoreConfigTimeOutTest,
                         ::testing::Values(TimeOutCase{0, 0, 1}, TimeOutCase{0, 100, 11},
                                           TimeOutCase{950000000, 100, 11},
                                           TimeOutCase{999999999, 30000, 3001}));

// --- Unknown error and the state after it -------------------------------------------------

class CoreConfigUnknownErrorTest : public CoreConfigTest,
                                   public ::testing::WithParamInterface<int> {};

// Any result but success or busy makes the configuration give up its lock. The first caller gets
// the error's number, later callers on either thread get kNotCreated, and only another init brings
// the lock back.
TEST_P(CoreConfigUnknownErrorTest, UnknownErrorLeavesTheLockNotCreatedUntilInit) {
  const int error = GetParam();
  startWorker();
  ryx_internal::failNextTryLock(error);
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)),
            "Couldn't get Ryx Config Lock; Unknown Error: " + std::to_string(error));
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), kNotCreated);
  EXPECT_EQ(lockFromOtherThread(30000), kNotCreated);
  // Neither the error nor the missing lock is retried, though each call allowed 30 seconds.
  EXPECT_EQ(clock_.pauses(), 0);

  ryxConfigInit();
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), "");
  EXPECT_EQ(lockFromOtherThread(0), kTimedOut);
  unlockRyxConfigLock();
}

INSTANTIATE_TEST_SUITE_P(Errors, CoreConfigUnknownErrorTest,
                         ::testing::Values(EINVAL, EAGAIN, EOWNERDEAD));

// --- Recursion --------------------------------------------------------------------------------

TEST_F(CoreConfigTest, SameThreadLocksTwiceAndMustUnlockTwice) {
  startWorker();
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), "");
  EXPECT_EQ(utf8(lockRyxConfigLock(30000)), "");
  EXPECT_EQ(clock_.pauses(), 0);
  unlockRyxConfigLock();
  // One of the two holds is left, so the lock is still closed to other threads.
  EXPECT_EQ(lockFromOtherThread(0), kTimedOut);
  unlockRyxConfigLock();
  EXPECT_EQ(lockFromOtherThread(0), "");
}

// --- The variables ------------------------------------------------------------------------------

struct LookUpCase {
  const char16_t* name;
  const char* found;  // the stored name
  RyxVariableType type;
  const char* value;  // as text
};

class CoreConfigLookUpTest : public CoreConfigTest,
                             public ::testing::WithParamInterface<LookUpCase> {};

TEST_P(CoreConfigLookUpTest, FindsEachVariableWhateverTheCase) {
  const LookUpCase& c = GetParam();
  startWorker();
  RyxVariableList::iterator it;
  // Reads the char16_t units of the literal as unichar, which relies on both types having the same
  // size.
  ASSERT_EQ(utf8(getMutableRyxConfigVar(ucstring(reinterpret_cast<const unichar*>(c.name)), &it)),
            "");
  EXPECT_EQ(utf8(it->name()), c.found);
  EXPECT_EQ(it->type(), c.type);
  EXPECT_EQ(utf8(it->variableAsString()), c.value);
}

// The name with spaces around it shows that the look-up trims as well as ignoring case. The values
// are those of a fresh store.
INSTANTIATE_TEST_SUITE_P(
    Names, CoreConfigLookUpTest,
    ::testing::Values(LookUpCase{u"RootVolName", "RootVolName", RyxVariableTypeString, ""},
                      LookUpCase{u"rootvolname", "RootVolName", RyxVariableTypeString, ""},
                      LookUpCase{u"ROOTVOLNAMETIMEOUT", "RootVolNameTimeout",
                                 RyxVariableTypeInteger, "0"},
                      LookUpCase{u" volnames ", "VolNames", RyxVariableTypeList, ""},
                      LookUpCase{u"VolNamesTimeout", "VolNamesTimeout", RyxVariableTypeInteger,
                                 "0"}));

TEST_F(CoreConfigTest, ChangesThroughTheIteratorStay) {
  startWorker();
  RyxVariableList::iterator it;
  ASSERT_EQ(utf8(getMutableRyxConfigVar(u"VolNamesTimeout"_uc, &it)), "");
  // Written through one iterator and read through another, found under a different spelling, which
  // proves that the look-up gives access to the stored variable and not to a copy.
  it->_setIntegerValue(1700000000);
  RyxVariableList::iterator again;
  ASSERT_EQ(utf8(getMutableRyxConfigVar(u"volnamestimeout"_uc, &again)), "");
  EXPECT_EQ(again->integerValue(), 1700000000);
}

TEST_F(CoreConfigTest, LookUpErrors) {
  RyxVariableList::iterator it;
  EXPECT_EQ(utf8(getMutableRyxConfigVar(u"RootVolName"_uc, &it)), "Ryx Config Variables are NULL.");
  startWorker();
  EXPECT_EQ(utf8(getMutableRyxConfigVar(u"RootVolName"_uc, nullptr)), "Out Variable is NULL.");
  // A name has to match whole: this one begins both RootVolName and RootVolNameTimeout, yet finds
  // neither.
  EXPECT_EQ(utf8(getMutableRyxConfigVar(u"RootVol"_uc, &it)), "Ryx Config Variable not found.");
  EXPECT_EQ(utf8(getMutableRyxConfigVar(u""_uc, &it)), "Ryx Config Variable not found.");
  ryxConfigShutdown();
  EXPECT_EQ(utf8(getMutableRyxConfigVar(u"RootVolName"_uc, &it)), "Ryx Config Variables are NULL.");
}

// The store does not depend on the flag, so single-threaded callers can look up variables too.
TEST_F(CoreConfigTest, InitWithTheFlagOffStillBuildsTheStore) {
  ryxConfigInit();
  RyxVariableList::iterator it;
  EXPECT_EQ(utf8(getMutableRyxConfigVar(u"RootVolName"_uc, &it)), "");
}

TEST_F(CoreConfigTest, InitAgainStartsFromAFreshStore) {
  startWorker();
  RyxVariableList::iterator it;
  ASSERT_EQ(utf8(getMutableRyxConfigVar(u"RootVolName"_uc, &it)), "");
  it->mutableStringValue() = u"Macintosh HD"_uc;
  ryxConfigInit();
  // Looked up again because an iterator from before the second init may not be used on the fresh
  // store.
  ASSERT_EQ(utf8(getMutableRyxConfigVar(u"RootVolName"_uc, &it)), "");
  EXPECT_EQ(utf8(it->stringValue()), "");
}

// --- The timed lock itself -----------------------------------------------------------------------

struct DeadlineCase {
  timespec start;
  long milliseconds;
  timespec deadline;
};

class DeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(DeadlineTest, CarriesNanosecondsIntoSeconds) {
  const DeadlineCase& c = GetParam();
  const timespec deadline = ryxDeadlineAfter(c.start, c.milliseconds);
  EXPECT_EQ(deadline.tv_sec, c.deadline.tv_sec);
  EXPECT_EQ(deadline.tv_nsec, c.deadline.tv_nsec);
}

// The nanoseconds have to end up from 0 to 999999999. 950000000 plus 100 ms is 1050000000, which
// carries to {101, 50000000}; 500000000 plus 1500 ms lands exactly on a full second and gives
// {102, 0}. A negative limit borrows instead: 100000000 less 200 ms is -100000000, so one second
// is taken and 900000000 remain.
INSTANTIATE_TEST_SUITE_P(
    Limits, DeadlineTest,
    ::testing::Values(DeadlineCase{{100, 950000000}, 100, {101, 50000000}},
                      DeadlineCase{{100, 950000000}, 30000, {130, 950000000}},
                      DeadlineCase{{100, 999999999}, 1, {101, 999999}},
                      DeadlineCase{{100, 500000000}, 1500, {102, 0}},
                      DeadlineCase{{100, 0}, 0, {100, 0}},
                      DeadlineCase{{100, 0}, 999, {100, 999000000}},
                      DeadlineCase{{100, 100000000}, -200, {99, 900000000}}));

// Seconds decide before nanoseconds: {99, 999999999} is still early despite its larger
// nanoseconds, and {101, 0} is late despite its smaller ones. A time equal to the deadline has not
// passed it.
TEST(DeadlinePassedTest, OnlyATimeAfterTheDeadlineHasPassedIt) {
  const timespec deadline{100, 500};
  EXPECT_FALSE(ryxDeadlinePassed({100, 500}, deadline));
  EXPECT_FALSE(ryxDeadlinePassed({99, 999999999}, deadline));
  EXPECT_TRUE(ryxDeadlinePassed({100, 501}, deadline));
  EXPECT_TRUE(ryxDeadlinePassed({101, 0}, deadline));
}

class TimedLockTest : public ::testing::Test {
 protected:
  // Recursive, like the configuration lock. The attributes can be destroyed straight away, since a
  // mutex already initialised no longer depends on them.
  void SetUp() override {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  // Destroying a held mutex is undefined, so each test has to unlock as often as it locked.
  void TearDown() override { pthread_mutex_destroy(&mutex_); }

  FakeSteadyClock clock_;
  ScopedSteadyClock installed_{&clock_};
  pthread_mutex_t mutex_;
};

TEST_F(TimedLockTest, AFreeMutexIsTakenEvenWithADeadlineInThePast) {
  // The attempt comes before the look at the deadline, so a free mutex is never refused for
  // lateness. The second call succeeds by recursion and needs its own unlock.
  EXPECT_EQ(ryxMutexTimedLock(&mutex_, timespec{0, 0}), 0);
  EXPECT_EQ(ryxMutexTimedLock(&mutex_, timespec{0, 0}), 0);
  pthread_mutex_unlock(&mutex_);
  pthread_mutex_unlock(&mutex_);
  EXPECT_EQ(clock_.pauses(), 0);
}

TEST_F(TimedLockTest, ABusyMutexWithADeadlineInThePastTimesOutWithoutPausing) {
  pthread_mutex_lock(&mutex_);
  // The launch policy matters: a deferred task would run inside get() on this thread, which holds
  // the mutex, and recursion would let it in. get() also makes sure the attempt is over before the
  // unlock.
  const int result = std::async(std::launch::async, [this] {
                       return ryxMutexTimedLock(&mutex_, timespec{0, 0});
                     }).get();
  pthread_mutex_unlock(&mutex_);
  EXPECT_EQ(result, ETIMEDOUT);
  EXPECT_EQ(clock_.pauses(), 0);
}

TEST_F(TimedLockTest, AnotherErrorIsReturnedAtOnce) {
  ryx_internal::failNextTryLock(EINVAL);
  EXPECT_EQ(ryxMutexTimedLock(&mutex_, ryxDeadlineAfter(clock_.now(), 30000)), EINVAL);
  EXPECT_EQ(clock_.pauses(), 0);
}

// The bare form that the debug lock uses.
TEST(RyxTimedLockTest, LockWithinAnswersWithCodes) {
  FakeSteadyClock clock;
  ScopedSteadyClock installed(&clock);
  RyxTimedLock lock(u"Debug Lock"_uc);
  EXPECT_FALSE(lock.created());
  // A lock not yet created answers EINVAL, where the configuration functions give a text.
  EXPECT_EQ(lock.lockWithin(100), EINVAL);
  lock.create();
  ASSERT_TRUE(lock.created());
  EXPECT_EQ(lock.lockWithin(100), 0);
  EXPECT_EQ(std::async(std::launch::async, [&lock] { return lock.lockWithin(100); }).get(),
            ETIMEDOUT);
  // A time-out keeps the lock, unlike the EAGAIN below, after which it counts as not created and
  // has to be created again before use.
  EXPECT_TRUE(lock.created());
  lock.release();
  ryx_internal::failNextTryLock(EAGAIN);
  EXPECT_EQ(lock.lockWithin(100), EAGAIN);
  EXPECT_FALSE(lock.created());
  lock.create();
  EXPECT_EQ(lock.lockWithin(100), 0);
  lock.release();
  lock.destroy();
  EXPECT_FALSE(lock.created());
}

}  // namespace
