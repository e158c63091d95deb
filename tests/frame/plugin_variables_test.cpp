// The session table: records per host session on hosts with sessions, per thread on older
// hosts, their reuse, the freeing of a session's rows and the reset at shutdown.
#include "frame/PluginVariables.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/threads/RyxLock.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"

namespace {

// Drives the session table through its public search, cleanup and reset calls, using a list that
// the fixture owns and publishes by address in the configuration store. SetUp reports API version
// 56, where a record is keyed by session id; useOlderHost switches to 55, where the key is the
// thread. A record with session id 0 and an empty thread id counts as free. The tests fill the
// list either through the search itself or by appending records by hand, then compare record
// addresses, keys and list size. The simulated host's count of live objects shows whether kept
// rows were really released.
std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

// What lockPluginConfigLock answers on another thread, which lets go of what it got.
std::string lockFromOtherThread() {
  // The async policy forces a second thread; a deferred call would run inside get() on the calling
  // thread and could not show that this thread still holds the lock. The helper unlocks on the
  // same thread that locked, so asking leaves the lock as it was found.
  return std::async(std::launch::async, [] {
           ucstring error = lockPluginConfigLock(0);
           if (error.empty()) unlockPluginConfigLock();
           return utf8(error);
         })
      .get();
}

// The liveness of a thread that has ended.
RyxThreadLiveness endedThreadLiveness() {
  RyxThreadLiveness liveness;
  // The join has to come before the return: it makes the write to the local visible here and
  // ensures that the thread described has ended by the time a test uses the value.
  std::thread([&liveness] { liveness = RyxThreadLiveness::current(); }).join();
  return liveness;
}

class PluginVariablesTest : public ::testing::Test {
 protected:
  // One test calls TearDown and SetUp itself for each of its cases, so the pair must work
  // repeatedly within one fixture object.
  void SetUp() override {
    ryxhost::resetHost();
    setRyxMultiThreaded(true);
    createPluginConfigLock();
    auto store = std::make_unique<RyxVariableArray>();
    // The store receives the address of the fixture's own list, so a record that a test pushes
    // into table_ is seen by the next search without any further step.
    store->addPointerVariable(u"PluginVarsCache"_uc, &table_, false);
    setPluginConfig(std::move(store));
    setPluginHostFacts(56, 0, u"Pro 19.0"_uc);
  }

  void TearDown() override {
    // Deleting a null entry is harmless, which matters because some tests push nulls. The list is
    // cleared straight afterwards so that a second TearDown on the same fixture does not delete
    // the records twice.
    for (PluginVariables* record : table_) delete record;
    table_.clear();
    setPluginConfig(nullptr);
    destroyPluginConfigLock();
    setRyxMultiThreaded(false);
    setPluginHostFacts(0, 0, ucstring());
    ryxhost::clearFailures();
  }

  static void useOlderHost() { setPluginHostFacts(55, 0, u"Pro 14.0"_uc); }

  // Expectations are used here because a fatal assertion cannot return from a function with a
  // result. After a failed search the caller therefore gets null and the test goes on with it.
  static PluginVariables* lookUp(const fmx::ExprEnv* environment, bool reap = true) {
    PluginVariables* record = nullptr;
    EXPECT_EQ(utf8(pluginVariablesForSession(environment, &record, reap)), "");
    EXPECT_NE(record, nullptr);
    return record;
  }

  // The environment dies when this returns, but the record stays valid because the table holds it.
  static PluginVariables* forSession(fmx::ptrtype sessionId) {
    auto environment = ryxhost::newEnvironment(sessionId);
    return lookUp(environment.get());
  }

  // The calling thread's record on an older host.
  static PluginVariables* forThread(bool reap = true) { return lookUp(nullptr, reap); }

  // The record that a thread, ended since, found for itself and kept rows in.
  static PluginVariables* recordOfEndedThread() {
    // Goes through the real search, so the thread's id and liveness are filled in by the code
    // under test. It needs useOlderHost first: with session keys the thread would get the default
    // session's record, which does not end with the thread.
    PluginVariables* record = nullptr;
    std::thread([&record] {
      record = forThread();
      keepRows(record);
    }).join();
    return record;
  }

  // A record of a thread that has ended since, holding kept rows, at the end of the table.
  PluginVariables* appendRecordOfEndedThread() {
    // Sets the keys by hand instead of searching, because a search would take an earlier free
    // record and the test could not choose the position in the table.
    PluginVariables* record = appendFreeRecord();
    std::thread([record] {
      record->setThreadID(pthread_self());
      record->setThreadLiveness(RyxThreadLiveness::current());
    }).join();
    keepRows(record);
    return record;
  }

  // A newly made record has no session and no thread, which is what the search takes for free.
  PluginVariables* appendFreeRecord() {
    table_.push_back(new PluginVariables());
    return table_.back();
  }

  // The record takes over the wrapper and releases it when cleared or deleted. Each wrapper counts
  // as one live host object, which is why the tests expect differences of exactly one.
  static void keepRows(PluginVariables* record) { record->setRecordData(new RowVectWrapper()); }

  PluginVariablesList table_;
};

// --- Hosts with sessions --------------------------------------------------------------------

TEST_F(PluginVariablesTest, EachSessionHasItsOwnRecordAndFindsItAgain) {
  PluginVariables* first = forSession(1);
  ASSERT_EQ(table_.size(), 1u);
  EXPECT_EQ(first->sessionID(), 1u);
  EXPECT_EQ(forSession(1), first);

  PluginVariables* second = forSession(2);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->sessionID(), 2u);
  EXPECT_EQ(table_.size(), 2u);

  // Own state: rows kept by one session are not the other's.
  keepRows(first);
  EXPECT_NE(forSession(1)->recordData(), nullptr);
  EXPECT_EQ(forSession(2)->recordData(), nullptr);
  EXPECT_NE(&first->mutableParameter(), &second->mutableParameter());
  // Session records carry no thread.
  EXPECT_TRUE(first->threadID() == pthread_t{});
}

// The default id is 4294967295, the largest 32-bit value. A null environment maps to it, so a host
// session that really carries this number ends up on the same record, and the table stays at one
// entry.
TEST_F(PluginVariablesTest, CallsWithoutEnvironmentShareTheDefaultSession) {
  PluginVariables* record = lookUp(nullptr);
  EXPECT_EQ(record->sessionID(), 4294967295u);
  EXPECT_EQ(record->sessionID(), kPluginVariablesDefaultSessionID);
  EXPECT_EQ(std::async(std::launch::async, [] { return lookUp(nullptr); }).get(), record);
  EXPECT_EQ(forSession(4294967295u), record);
  EXPECT_EQ(table_.size(), 1u);
}

// With session keys the thread plays no part in the match, so a session that moves to another
// thread keeps its state.
TEST_F(PluginVariablesTest, SessionsShareTheirRecordAcrossThreads) {
  PluginVariables* record = forSession(3);
  EXPECT_EQ(std::async(std::launch::async, [] { return forSession(3); }).get(), record);
}

// With the table [five, seven, eight], cleaning up session 7 sets the middle key to 0 and session
// 9 takes that slot. Once 5 and 9 are both freed, slots 0 and 1 are open: session 10 takes slot 1,
// then session 11 takes slot 0. The table stays at three entries throughout.
TEST_F(PluginVariablesTest, EndedSessionsRecordIsReusedTheLastFreeOneFirst) {
  PluginVariables* five = forSession(5);
  PluginVariables* seven = forSession(7);
  forSession(8);
  pluginVariablesCleanup(7);
  EXPECT_EQ(seven->sessionID(), 0u);

  // One free record: taken over by the next new session.
  EXPECT_EQ(forSession(9), seven);
  EXPECT_EQ(seven->sessionID(), 9u);
  EXPECT_EQ(table_.size(), 3u);

  // Two free records: the one nearer the end.
  pluginVariablesCleanup(5);
  pluginVariablesCleanup(9);
  EXPECT_EQ(forSession(10), seven);
  EXPECT_EQ(forSession(11), five);
  EXPECT_EQ(table_.size(), 3u);
}

TEST_F(PluginVariablesTest, ReusedRecordKeepsItsBufferButNotTheRows) {
  PluginVariables* record = forSession(1);
  keepRows(record);
  // The buffer is handed to the record's parameter and not deleted by the test. Cleanup drops the
  // rows but leaves this pointer, so session 2 meets the same allocation again.
  unsigned short* buffer = new unsigned short[256];
  record->mutableParameter().setBuffer(buffer);
  record->mutableParameter().setBufferSize(256);
  pluginVariablesCleanup(1);

  ASSERT_EQ(forSession(2), record);
  EXPECT_EQ(record->recordData(), nullptr);
  EXPECT_EQ(record->mutableParameter().buffer(), buffer);
}

// --- Session shutdown -----------------------------------------------------------------------

TEST_F(PluginVariablesTest, SessionShutdownFreesOnlyThatSession) {
  PluginVariables* one = forSession(1);
  PluginVariables* two = forSession(2);
  keepRows(one);
  keepRows(two);
  // Counted after both sessions have rows, so the expected drop of one can come only from session
  // 1.
  const long objects = ryxhost::liveObjects();

  pluginVariablesCleanup(1);
  EXPECT_EQ(one->sessionID(), 0u);
  EXPECT_EQ(one->recordData(), nullptr);
  EXPECT_EQ(ryxhost::liveObjects(), objects - 1);  // the row vector
  EXPECT_EQ(two->sessionID(), 2u);
  EXPECT_NE(two->recordData(), nullptr);
  EXPECT_EQ(table_.size(), 2u);
}

// Zero marks a free record and so must not work as a session to clean up. The repeated cleanup of
// 1 finds no match either, because the first one already set the key to 0.
TEST_F(PluginVariablesTest, SessionShutdownOfUnknownOrZeroOrAgainChangesNothing) {
  PluginVariables* one = forSession(1);
  keepRows(one);
  for (std::uint64_t id : {std::uint64_t{0}, std::uint64_t{99}}) {
    pluginVariablesCleanup(id);
    EXPECT_EQ(one->sessionID(), 1u);
    EXPECT_NE(one->recordData(), nullptr);
  }
  pluginVariablesCleanup(1);
  pluginVariablesCleanup(1);
  EXPECT_EQ(one->sessionID(), 0u);
  EXPECT_EQ(table_.size(), 1u);
}

// The table is [null, one, null]. The walk from the front erases the first null, frees the match
// and stops there, which leaves [one, null].
TEST_F(PluginVariablesTest, SessionShutdownDropsNullEntriesOnItsWay) {
  table_.push_back(nullptr);
  PluginVariables* one = forSession(1);  // the null entry is skipped
  table_.push_back(nullptr);
  ASSERT_EQ(table_.size(), 3u);
  pluginVariablesCleanup(1);
  ASSERT_EQ(table_.size(), 2u);  // the entry after the match stays
  EXPECT_EQ(table_[0], one);
}

// Records keyed by thread have session id 0. If cleanup accepted 0 as a key, it would take the
// rows of a thread that is still running.
TEST_F(PluginVariablesTest, OlderHostRecordsAreNeverMatchedBySessionShutdown) {
  useOlderHost();
  PluginVariables* mine = forThread();
  keepRows(mine);
  pluginVariablesCleanup(0);
  EXPECT_NE(mine->recordData(), nullptr);
  EXPECT_TRUE(pthread_equal(mine->threadID(), pthread_self()));
}

// --- Older hosts: records per thread --------------------------------------------------------

TEST_F(PluginVariablesTest, OlderHostKeysRecordsByThreadNotBySession) {
  // The two environments carry different session ids, yet each search returns the calling thread's
  // record, whose session id remains 0.
  useOlderHost();
  auto sessionOne = ryxhost::newEnvironment(1);
  auto sessionTwo = ryxhost::newEnvironment(2);
  PluginVariables* mine = lookUp(sessionOne.get());
  EXPECT_EQ(lookUp(sessionTwo.get()), mine);
  EXPECT_EQ(lookUp(nullptr), mine);
  EXPECT_EQ(mine->sessionID(), 0u);
  EXPECT_TRUE(pthread_equal(mine->threadID(), pthread_self()));

  // The second thread publishes its record and then blocks, so it is certainly alive while the
  // main thread searches with reaping on. Without this wait it could end early and its record
  // would rightly be freed.
  std::promise<void> done;
  std::promise<PluginVariables*> theirs;
  std::thread other([&] {
    theirs.set_value(forThread());
    done.get_future().wait();
  });
  PluginVariables* otherRecord = theirs.get_future().get();
  EXPECT_NE(otherRecord, mine);
  // A running thread's record is not reaped.
  EXPECT_EQ(forThread(), mine);
  EXPECT_FALSE(otherRecord->threadID() == pthread_t{});
  // Has to precede the join, or both threads would wait for each other.
  done.set_value();
  other.join();
}

// Thread keys take the free record nearest the front, the opposite of the choice made for
// sessions.
TEST_F(PluginVariablesTest, OlderHostReusesTheFirstFreeRecord) {
  useOlderHost();
  PluginVariables* first = appendFreeRecord();
  appendFreeRecord();
  EXPECT_EQ(forThread(), first);
  EXPECT_EQ(table_.size(), 2u);
}

TEST_F(PluginVariablesTest, OlderHostFindsItsRecordBehindFreeOnesAndReapsTheRest) {
  useOlderHost();
  appendFreeRecord();
  // Built by hand, because a search would have claimed the free record in slot 0. The table
  // becomes [free, mine, ended]: the walk must not settle for slot 0 and must still reach slot 2
  // after matching slot 1.
  PluginVariables* mine = new PluginVariables();
  mine->setThreadID(pthread_self());
  mine->setThreadLiveness(RyxThreadLiveness::current());
  table_.push_back(mine);
  PluginVariables* ended = appendRecordOfEndedThread();
  const long objects = ryxhost::liveObjects();

  EXPECT_EQ(forThread(), mine);
  // The walk went on past the match.
  EXPECT_TRUE(ended->threadID() == pthread_t{});
  EXPECT_EQ(ended->recordData(), nullptr);
  EXPECT_EQ(ryxhost::liveObjects(), objects - 1);
}

// A single walk does both jobs: it empties the ended thread's record and then gives it to the
// caller, so the table does not grow.
TEST_F(PluginVariablesTest, EndedThreadsRecordIsClearedAndReused) {
  useOlderHost();
  PluginVariables* ended = recordOfEndedThread();
  ASSERT_NE(ended->recordData(), nullptr);

  EXPECT_EQ(forThread(), ended);
  EXPECT_EQ(ended->recordData(), nullptr);
  EXPECT_TRUE(pthread_equal(ended->threadID(), pthread_self()));
  EXPECT_EQ(table_.size(), 1u);
}

TEST_F(PluginVariablesTest, FreeRecordBeforeAnEndedOneIsReusedAndTheEndedOneStillFreed) {
  useOlderHost();
  PluginVariables* free = appendFreeRecord();
  PluginVariables* ended = appendRecordOfEndedThread();
  EXPECT_EQ(forThread(), free);
  EXPECT_TRUE(ended->threadID() == pthread_t{});
  EXPECT_EQ(ended->recordData(), nullptr);
}

// With reaping off, the ended thread's record is neither freed nor available, so the caller gets a
// second entry.
TEST_F(PluginVariablesTest, WithoutReapingEndedThreadsKeepTheirRecords) {
  useOlderHost();
  PluginVariables* ended = recordOfEndedThread();
  PluginVariables* mine = forThread(false);
  EXPECT_NE(mine, ended);
  EXPECT_NE(ended->recordData(), nullptr);
  EXPECT_EQ(table_.size(), 2u);
}

// An ended thread's id may be handed to a new thread: its rows must not go to the newcomer.
TEST_F(PluginVariablesTest, RecordOfAnEndedThreadWithTheCallersIdIsNotTheCallers) {
  useOlderHost();
  PluginVariables* stale = appendFreeRecord();
  stale->setThreadID(pthread_self());
  // Pairs this thread's id with the liveness of a thread that has ended. That imitates a reused id
  // without depending on the system to hand one out.
  stale->setThreadLiveness(endedThreadLiveness());
  keepRows(stale);

  // The id matches but the liveness says the owner is gone, so the search makes a new record.
  // Reaping is off here to show that the match alone is refused, not that the record was cleared
  // first.
  PluginVariables* mine = forThread(false);
  EXPECT_NE(mine, stale);
  EXPECT_NE(stale->recordData(), nullptr);

  // Reaping frees it; the caller keeps its own record.
  EXPECT_EQ(forThread(true), mine);
  EXPECT_EQ(stale->recordData(), nullptr);
  EXPECT_TRUE(stale->threadID() == pthread_t{});
}

TEST_F(PluginVariablesTest, RecordWithoutLivenessIsMatchedByIdAndNeverReaped) {
  useOlderHost();
  PluginVariables* foreign = appendFreeRecord();
  // Only the id is stored. Without a liveness the search cannot tell that this thread has ended,
  // so it leaves the record alone even with reaping on.
  std::thread([foreign] { foreign->setThreadID(pthread_self()); }).join();
  PluginVariables* byId = appendFreeRecord();
  byId->setThreadID(pthread_self());

  EXPECT_EQ(forThread(true), byId);
  EXPECT_FALSE(foreign->threadID() == pthread_t{});
}

// --- Errors ---------------------------------------------------------------------------------

TEST_F(PluginVariablesTest, LookUpErrorsLeaveTheOutputNullAndTheTableAsItWas) {
  // Each case breaks one thing in an otherwise working fixture. The lambdas capture nothing, as
  // they must to convert to the plain function pointer in the struct.
  struct Case {
    const char* name;
    void (*prepare)(PluginVariablesList* table);
    std::string expected;
  } cases[] = {
      {"no store", [](PluginVariablesList*) { setPluginConfig(nullptr); },
       "Could not get PluginVarsCache Config Var: Plugin Config Variables are NULL."},
      {"no variable", [](PluginVariablesList*) {
         setPluginConfig(std::make_unique<RyxVariableArray>());
       },
       "Could not get PluginVarsCache Config Var: Plugin Config Variable not found."},
      {"null table", [](PluginVariablesList*) {
         auto store = std::make_unique<RyxVariableArray>();
         store->addPointerVariable(u"PluginVarsCache"_uc, nullptr, false);
         setPluginConfig(std::move(store));
       },
       "PluginVarsCache Config Var is NULL."},
      {"no lock", [](PluginVariablesList*) { destroyPluginConfigLock(); },
       "Could not get Plugin Config Lock: Plugin Config Lock not created."},
      {"no memory", [](PluginVariablesList*) { PluginVariablesInternal::failNextAllocation(); },
       "Couldn't allocate a Plug-in Variables instance for this session/thread."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.prepare(&table_);
    auto environment = ryxhost::newEnvironment(4);
    // A non-null value that is never dereferenced. Finding null afterwards proves that the search
    // itself cleared the output on failure.
    PluginVariables* record = reinterpret_cast<PluginVariables*>(this);
    EXPECT_EQ(utf8(pluginVariablesForSession(environment.get(), &record, true)), c.expected);
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(table_.empty());
  }
  EXPECT_EQ(utf8(pluginVariablesForSession(nullptr, nullptr, true)), "Output is NULL.");
}

TEST_F(PluginVariablesTest, HostFailureWhileReadingTheSessionReleasesTheLock) {
  auto environment = ryxhost::newEnvironment(4);
  PluginVariables* record = nullptr;
  // Planned by call name and after the environment exists, so the failure strikes when the search
  // reads the session id. The exception passes through to the caller, and the lock must be let go
  // while it does.
  ryxhost::failNextCall(fmx::kHostFailure, "FM_ExprEnv_SessionID");
  EXPECT_THROW(pluginVariablesForSession(environment.get(), &record, true), std::exception);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(lockFromOtherThread(), "");
}

// First the store is missing while the lock exists, then the lock is missing too. Neither call
// reports an error, and the record survives because the table can no longer be reached through the
// store.
TEST_F(PluginVariablesTest, CleanupAndResetWithoutTableChangeNothing) {
  PluginVariables* one = forSession(1);
  setPluginConfig(nullptr);
  pluginVariablesCleanup(1);
  pluginVariablesReset();
  destroyPluginConfigLock();
  pluginVariablesCleanup(1);
  pluginVariablesReset();
  EXPECT_EQ(one->sessionID(), 1u);
  EXPECT_EQ(table_.size(), 1u);
}

// --- Rows -----------------------------------------------------------------------------------

TEST_F(PluginVariablesTest, ClearFreesTheRowsAndKeepsTheKeys) {
  // Clearing releases the rows only: the count goes up by one and back, while session id 6
  // remains. Session cleanup, by contrast, also sets the id to 0.
  PluginVariables* record = forSession(6);
  const long objects = ryxhost::liveObjects();
  keepRows(record);
  EXPECT_EQ(ryxhost::liveObjects(), objects + 1);
  record->clear();
  EXPECT_EQ(record->recordData(), nullptr);
  EXPECT_EQ(ryxhost::liveObjects(), objects);
  EXPECT_EQ(record->sessionID(), 6u);
  record->clear();  // nothing kept: nothing happens
}

// The out-of-memory code must arrive as bad_alloc, other failures as some standard exception. In
// both cases the record has already let go of its rows, so its destructor at the end of the pass
// does not delete them again.
TEST_F(PluginVariablesTest, HostFailureWhileFreeingRowsIsRaisedWithTheRowsGone) {
  const struct {
    fmx::int32 code;
    bool outOfMemory;
  } cases[] = {{fmx::kOutOfMemory, true}, {fmx::kHostFailure, false}};
  for (const auto& c : cases) {
    PluginVariables record;
    keepRows(&record);
    const long objects = ryxhost::liveObjects();
    ryxhost::failNextCall(c.code, "FM_RowVect_Delete");
    if (c.outOfMemory)
      EXPECT_THROW(record.clear(), std::bad_alloc);
    else
      EXPECT_THROW(record.clear(), std::exception);
    EXPECT_EQ(record.recordData(), nullptr);
    EXPECT_EQ(ryxhost::liveObjects(), objects - 1);
  }
  // A destructor cannot pass the fault on.
  auto record = std::make_unique<PluginVariables>();
  keepRows(record.get());
  ryxhost::failNextCall(fmx::kHostFailure, "FM_RowVect_Delete");
  // An exception leaving a destructor would normally end the whole program, so the record has to
  // swallow the host's failure here.
  EXPECT_NO_THROW(record.reset());
}

// --- Reset ----------------------------------------------------------------------------------

TEST_F(PluginVariablesTest, ResetDeletesEveryRecordAndTheNextSearchStartsAfresh) {
  // The table is [session 1, free, null] when the reset runs. Session 2's rows went with its
  // cleanup, before the count was taken, so only one object is left to disappear.
  keepRows(forSession(1));
  keepRows(forSession(2));
  table_.push_back(nullptr);
  pluginVariablesCleanup(2);
  const long objects = ryxhost::liveObjects();

  pluginVariablesReset();
  EXPECT_TRUE(table_.empty());
  EXPECT_EQ(ryxhost::liveObjects(), objects - 1);  // session 1's rows

  PluginVariables* fresh = forSession(1);
  EXPECT_EQ(table_.size(), 1u);
  EXPECT_EQ(fresh->recordData(), nullptr);
}

// The table holds one ordinary record and two marked as the worker's, one of them with rows. The
// marks must not keep a record from being deleted.
TEST_F(PluginVariablesTest, ResetAlsoDeletesRecordsMarkedAsTheWorkers) {
  forSession(1);
  keepRows(appendFreeRecord());
  table_.back()->setIsPluginThread(true);
  appendFreeRecord()->setIsPluginThread(true);
  const long objects = ryxhost::liveObjects();
  // No worker runs to perform its Shutdown action; the reset goes on without it.
  pluginVariablesReset();
  EXPECT_TRUE(table_.empty());
  EXPECT_EQ(ryxhost::liveObjects(), objects - 1);
}

}  // namespace
