// The host-script queue: which event is due, finding and removing events, and the idle-time
// run with its retries, its two last-script variables and the lock it lets go of while the
// host starts a script.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/threads/RyxLock.h"
#include "frame/HostLocations.h"
#include "frame/PluginConfig.h"
#include "frame/PluginScripts.h"
#include "frame/frame_machine.h"
#include "sdk/HostControl.h"

namespace {

// Event times are 32-bit seconds, so the machine's clock value is narrowed once here. The tests
// then write times as offsets from it, such as kNow - 5.
constexpr std::uint32_t kNow = static_cast<std::uint32_t>(kMachineNow);

// File and script name are filled in because an event lacking either one is dropped without a host
// call. Interval, priority, user name and user data keep their defaults, and a test sets just the
// ones it is about.
FMPScript event(const std::string& id, int type, std::uint32_t eventTime = kNow) {
  FMPScript script;
  script.mutableEventID() = id;
  script.setEventType(type);
  script.mutableFileName() = u"db"_uc;
  script.mutableScriptName() = uc("script " + id);
  script.mutableEventTime().setSeconds(eventTime);
  return script;
}

// The IDs come out in queue order, so one comparison checks both which events are left and how
// they are ordered.
std::vector<std::string> ids(const FMPScriptQueue& queue) {
  std::vector<std::string> out;
  for (const FMPScript& script : queue) out.push_back(script.eventID());
  return out;
}

// What another thread gets when it tries the configuration lock at once.
std::string lockFromOtherThread() {
  // The launch policy forces a real second thread. A deferred task would run inside get() on the
  // calling thread, and the test would ask the wrong thread for the lock.
  return std::async(std::launch::async,
                    [] {
                      const ucstring error = lockPluginConfigLock(0);
                      // An empty error means the lock was obtained, so it is given back here. The
                      // caller therefore reads "" as "the lock was free", and the check leaves
                      // nothing locked behind.
                      if (error.empty()) unlockPluginConfigLock();
                      return u8(error);
                    })
      .get();
}

// Gives each test a fake host, a configuration store and the script list that the store points to.
// The tests fill list_ directly, call the queue code and then read the fake host's record of
// started scripts or the store's two last-script variables.
class ScriptsTest : public FrameMachine {
 protected:
  void SetUp() override {
    FrameMachine::SetUp();
    ryxhost::resetHost();
    // Counted after the reset and compared again in TearDown. call_ exists at both moments, as
    // members are built before SetUp and destroyed after TearDown, so it does not disturb the
    // comparison.
    liveAtStart_ = ryxhost::liveObjects();
    gFMX_ExternCallPtr = call_.get();
    installStore(true, true, true, true);
  }

  void TearDown() override {
    // The store goes first because it holds a bare pointer to list_, which is destroyed only after
    // TearDown.
    setPluginConfig(nullptr);
    gFMX_ExternCallPtr = nullptr;
    setRyxMultiThreaded(false);
    // Runs after every test, including those that never created the lock and the one that has
    // already destroyed it, so it has to tolerate a lock that is not there.
    destroyPluginConfigLock();
    ryxhost::resetHost();
    // Any host object a test or the queue code failed to release shows up here as a higher count.
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_);
    FrameMachine::TearDown();
  }

  // Each flag leaves out one piece of the store. With scripts true and scriptsObject false the
  // variable exists but holds a null pointer, which is a different case from a missing variable.
  // Calling it again replaces the store from SetUp.
  void installStore(bool scripts, bool scriptsObject, bool userName, bool userData) {
    auto store = std::make_unique<RyxVariableArray>();
    if (scripts)
      store->addPointerVariable(u"FMPScripts"_uc, scriptsObject ? &list_ : nullptr, false);
    if (userName) store->addStringVariable(u"FMPScriptLastUserName"_uc, ucstring(), false);
    if (userData) store->addStringVariable(u"FMPScriptLastUserData"_uc, ucstring(), false);
    setPluginConfig(std::move(store));
  }

  // The lock really locks, as while the worker runs.
  static void lockingOn() {
    setRyxMultiThreaded(true);
    createPluginConfigLock();
  }

  static std::string variable(const char16_t* name) {
    RyxVariableList::const_iterator found;
    // The lookup returns an error text, empty on success, and the iterator is read only then.
    // "<missing>" keeps an absent variable apart from one that holds an empty string.
    if (!getPluginConfigVar(ucstring(reinterpret_cast<const unichar*>(name)), &found).empty())
      return "<missing>";
    return u8(found->variableAsString());
  }

  // Must outlive the installed store, which only points to it.
  FMPScriptList list_;
  // Owns the call structure. gFMX_ExternCallPtr merely borrows it, so TearDown clears that pointer
  // before this member goes away.
  ryxhost::HostCallStruct call_ = ryxhost::newCallStruct(56);
  long liveAtStart_ = 0;
};

// ---- Which event is due ---------------------------------------------------------------------

TEST_F(ScriptsTest, DueEvents) {
  // One event and one question per row. Times are offsets from kNow: an eventTime of -70 with an
  // interval of 60 was due ten seconds ago. The last two fields give the event's state after the
  // search, which may change it even when nothing is due.
  struct Case {
    const char* what;
    int type;
    long eventTime;  // seconds from now
    std::uint32_t interval;
    long idleSince;  // seconds from now; kNoIdle: 0 is passed
    bool idleFired;
    ScriptPriority priority, asked;
    bool due;
    long eventTimeAfter;
    bool idleFiredAfter;
  };
  // Lies far outside the offsets used in the table. A plain 0 could not serve as the marker,
  // because as an offset it means "idle since now".
  constexpr long kNoIdle = 1L << 40;
  const Case cases[] = {
      {"immediate in the timed queue", 0, 500, 0, kNoIdle, false, 0, 0, true, 500, false},
      {"date passed", 1, -1, 0, kNoIdle, false, 0, 0, true, -1, false},
      {"date now", 1, 0, 0, kNoIdle, false, 0, 0, true, 0, false},
      {"date ahead", 1, 1, 0, kNoIdle, false, 0, 0, false, 1, false},
      {"interval over", 2, -70, 60, kNoIdle, false, 0, 0, true, 0, false},
      {"interval just over", 2, -60, 60, kNoIdle, false, 0, 0, true, 0, false},
      {"interval running", 2, -30, 60, kNoIdle, false, 0, 0, false, -30, false},
      {"idle without idle time", 3, 0, 0, kNoIdle, false, 0, 0, false, 0, false},
      {"idle long enough", 3, 0, 30, -30, false, 0, 0, true, 0, true},
      {"idle long enough, fired", 3, 0, 30, -31, true, 0, 0, false, 0, true},
      {"idle too short, fired", 3, 0, 30, -10, true, 0, 0, false, 0, false},
      {"idle too short", 3, 0, 30, -10, false, 0, 0, false, 0, false},
      {"unknown type", 7, -100, 0, kNoIdle, false, 0, 0, false, -100, false},
      {"priority below the asked one", 1, -1, 0, kNoIdle, false, 1, 2, false, -1, false},
      {"priority above it", 1, -1, 0, kNoIdle, false, 3, 2, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FMPScriptList list;
    FMPScript script = event("e", c.type, static_cast<std::uint32_t>(kNow + c.eventTime));
    script.setInterval(c.interval);
    script.setIdleFired(c.idleFired);
    script.setPriority(c.priority);
    list.mutableTimedQueue().push_back(script);
    // The search takes 0 as "no idle time", so the marker becomes 0 and every other value becomes
    // an absolute second.
    const unsigned idleSince =
        c.idleSince == kNoIdle ? 0u : static_cast<unsigned>(kNow + c.idleSince);

    FMPScriptList::iterator found = list.mutableTimedQueue().end();
    EXPECT_EQ(list.getNextEvent(&found, c.asked, idleSince), c.due);
    if (c.due) {
      EXPECT_EQ(found, list.mutableTimedQueue().begin());
    }
    const FMPScript& after = list.timedQueue().front();
    // An interval event that falls due is stamped with the current time: -70 with interval 60 ends
    // at 0, while -30 is still running and keeps its -30.
    EXPECT_EQ(after.eventTime().seconds(), static_cast<std::uint32_t>(kNow + c.eventTimeAfter));
    // The fired flag keeps an idle event from firing twice in one idle stretch. Idle for 31 of 30
    // seconds with the flag set is not due again; idle for only 10 seconds clears the flag, so the
    // next long stretch can fire.
    EXPECT_EQ(after.idleFired(), c.idleFiredAfter);
  }
}

// Priority filters events but does not rank the queues. Asked for 0, the search skips "low" at -1
// and returns "now", although "timed" has priority 99. Asked for 5, no immediate event qualifies
// and the timed one is returned.
TEST_F(ScriptsTest, TheImmediateQueueComesFirst) {
  list_.mutableTimedQueue().push_back(event("timed", 1, kNow - 5));
  list_.mutableImmediateQueue().push_back(event("low", 0));
  list_.mutableImmediateQueue().back().setPriority(-1);
  list_.mutableImmediateQueue().push_back(event("now", 0));
  list_.mutableTimedQueue().back().setPriority(99);

  FMPScriptList::iterator found;
  ASSERT_TRUE(list_.getNextEvent(&found, 0, 0));
  EXPECT_EQ(found->eventID(), "now");
  ASSERT_TRUE(list_.getNextEvent(&found, 5, 0));
  EXPECT_EQ(found->eventID(), "timed");
  // Without a place to put the result the search reports false, even though an event is due.
  EXPECT_FALSE(list_.getNextEvent(nullptr, 0, 0));
}

// The search does not stop at the first due event in the timed queue. Here "first", "interval",
// "idle" and "second" are all due, and the last of them is returned; "later" is still 100 seconds
// ahead.
TEST_F(ScriptsTest, TheLastDueTimedEventWinsAndEveryDueOneIsStamped) {
  FMPScriptQueue& timed = list_.mutableTimedQueue();
  timed.push_back(event("first", 1, kNow - 100));
  timed.push_back(event("interval", 2, kNow - 100));
  timed.back().setInterval(10);
  timed.push_back(event("idle", 3));
  timed.back().setInterval(5);
  timed.push_back(event("second", 1, kNow - 1));
  timed.push_back(event("later", 1, kNow + 100));

  FMPScriptList::iterator found;
  ASSERT_TRUE(list_.getNextEvent(&found, 0, kNow - 10));
  EXPECT_EQ(found->eventID(), "second");
  // The interval event was stamped although another event was returned, so its next turn counts
  // from now. The idle event likewise counts as fired. Code that relies on either must know that a
  // search alone uses up the turn.
  EXPECT_EQ(timed[1].eventTime().seconds(), kNow);
  EXPECT_TRUE(timed[2].idleFired());
}

// ---- Finding and removing -------------------------------------------------------------------

TEST_F(ScriptsTest, EventsAreFoundByTheirWholeID) {
  list_.mutableImmediateQueue().push_back(event("a", 0));
  // The explicit length keeps the zero character inside the ID. A comparison that stopped there
  // would take this event for "a".
  list_.mutableTimedQueue().push_back(event(std::string("a\0", 2), 1));
  list_.mutableTimedQueue().push_back(event("a", 1));
  list_.mutableTimedQueue().push_back(event("b", 1));

  FMPScriptList::iterator found;
  ASSERT_TRUE(list_.getEventByID("a", &found));
  // "a" is in both queues, and the immediate one is searched first.
  EXPECT_EQ(found, list_.mutableImmediateQueue().begin());
  ASSERT_TRUE(list_.getEventByID(std::string("a\0", 2), &found));
  EXPECT_EQ(found, list_.mutableTimedQueue().begin());
  ASSERT_TRUE(list_.getEventByID("b", &found));
  EXPECT_EQ(found->eventType(), 1);
  EXPECT_FALSE(list_.getEventByID("ab", &found));
  EXPECT_FALSE(list_.getEventByID("a", nullptr));
}

// The queue is chosen by where the iterator points, not by the event's type: "named" and
// "misplaced" have the immediate type 0 but sit in the timed queue, and the immediate queue must
// stay untouched when they go.
TEST_F(ScriptsTest, RemoveEventErasesFromTheQueueThatHoldsIt) {
  FMPScriptQueue& immediate = list_.mutableImmediateQueue();
  FMPScriptQueue& timed = list_.mutableTimedQueue();
  immediate = {event("i1", 0), event("i2", 0), event("i3", 0)};
  timed = {event("t1", 1), event("named", 0), event("misplaced", 0), event("t2", 2)};
  timed[1].mutableUserName() = u"user"_uc;
  timed[3].mutableUserData() = u"data"_uc;

  list_.removeEvent(immediate.begin());
  EXPECT_EQ(ids(immediate), (std::vector<std::string>{"i2", "i3"}));
  list_.removeEvent(timed.begin() + 1);  // an immediate event with a user name
  EXPECT_EQ(ids(timed), (std::vector<std::string>{"t1", "misplaced", "t2"}));
  list_.removeEvent(timed.begin() + 1);  // an immediate event queued among the timed ones
  EXPECT_EQ(ids(timed), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(ids(immediate), (std::vector<std::string>{"i2", "i3"}));
  list_.removeEvent(timed.begin());
  ASSERT_EQ(ids(timed), std::vector<std::string>{"t2"});
  EXPECT_EQ(u8(timed[0].userData()), "data");  // moved up with every field

  FMPScriptQueue elsewhere = {event("x", 0)};
  // An iterator into a foreign queue matches neither of the list's queues, so nothing is erased:
  // two immediate events and one timed event remain.
  list_.removeEvent(elsewhere.begin());
  EXPECT_EQ(immediate.size() + timed.size(), 3u);
}

// ---- Running scripts at idle time -----------------------------------------------------------

TEST_F(ScriptsTest, NothingQueuedDoesNothing) {
  lockingOn();
  processFMPScripts(true, 0, 0);
  // The early way out with nothing due has to release the lock as well.
  EXPECT_EQ(lockFromOtherThread(), "");
  EXPECT_TRUE(ryxhost::startedScripts().empty());
  EXPECT_EQ(variable(u"FMPScriptLastUserName"), "");
  EXPECT_EQ(variable(u"FMPScriptLastUserData"), "");
}

// Each call handles at most one event, so two calls are needed here: the immediate event runs
// first and the timed one on the next call.
TEST_F(ScriptsTest, ADueEventIsStartedAndLeavesTheQueue) {
  FMPScript withParameter = event("p", 0);
  withParameter.mutableUserData() = u"the data"_uc;
  withParameter.setScriptControl(3);
  FMPScript named = event("n", 1, kNow - 1);
  named.mutableUserName() = u"someone"_uc;
  list_.mutableImmediateQueue().push_back(withParameter);
  list_.mutableTimedQueue().push_back(named);

  processFMPScripts(true, 0, 0);
  ASSERT_EQ(ryxhost::startedScripts().size(), 1u);
  ryxhost::StartedScript started = ryxhost::startedScripts()[0];
  EXPECT_EQ(started.fileName, u"db");
  EXPECT_EQ(started.scriptName, u"script p");
  EXPECT_EQ(started.control, 3);
  // User data travels to the script as a text parameter. The second event has none, and the host
  // then gets no parameter at all rather than an empty one.
  ASSERT_TRUE(started.parameter.has_value());
  EXPECT_EQ(started.parameter->text, u"the data");
  EXPECT_EQ(started.parameter->type, fmx::Data::kText);
  EXPECT_EQ(variable(u"FMPScriptLastUserName"), "");
  EXPECT_EQ(variable(u"FMPScriptLastUserData"), "the data");
  EXPECT_TRUE(list_.immediateQueue().empty());

  processFMPScripts(true, 0, 0);
  ASSERT_EQ(ryxhost::startedScripts().size(), 2u);
  started = ryxhost::startedScripts()[1];
  EXPECT_EQ(started.scriptName, u"script n");
  EXPECT_FALSE(started.parameter.has_value());
  EXPECT_EQ(variable(u"FMPScriptLastUserName"), "someone");
  // Both variables are written on every run. Otherwise the second script would still see "the
  // data" from the first.
  EXPECT_EQ(variable(u"FMPScriptLastUserData"), "");
  EXPECT_TRUE(list_.timedQueue().empty());
}

TEST_F(ScriptsTest, EventsThatCannotRunLeaveWithoutAHostCall) {
  list_.mutableImmediateQueue().push_back(event("no file", 0));
  list_.mutableImmediateQueue().back().mutableFileName().clear();
  list_.mutableImmediateQueue().push_back(event("no script", 0));
  list_.mutableImmediateQueue().back().mutableScriptName().clear();
  list_.mutableImmediateQueue().push_back(event("not asked to", 0));

  processFMPScripts(true, 0, 0);
  processFMPScripts(true, 0, 0);
  // With false as first argument the due event is taken off the queue but the host is not asked to
  // start it. The two calls before this one each removed an event that lacked a name.
  processFMPScripts(false, 0, 0);
  EXPECT_TRUE(list_.immediateQueue().empty());
  EXPECT_TRUE(ryxhost::startedScripts().empty());
}

// A refused event stays queued and its try count rises, reaching 20 after twenty calls. The
// twenty-first refusal gives up: a one-time event is removed, while a repeating one stays with its
// count back at 0.
TEST_F(ScriptsTest, ARefusedStartIsTriedTwentyOneTimes) {
  struct Case {
    const char* what;
    FMPScript script;
    bool staysAfterGivingUp;
  };
  FMPScript repeating = event("repeating", 2, kNow);
  repeating.setRepeat(true);  // interval 0: due at every idle call
  FMPScript intervalOnce = event("once", 2, kNow);
  const Case cases[] = {
      {"an immediate event", event("immediate", 0), false},
      {"an interval event", intervalOnce, false},
      {"a repeating interval event", repeating, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ryxhost::resetHost();
    // Any answer other than 0 would do as a refusal; the fake host records refused starts too,
    // which is why the attempts can be counted below.
    ryxhost::setStartScriptAnswer(100);
    // Both queues are empty at the start of each row, since a row either ends with its event
    // removed or clears the queue itself.
    FMPScriptQueue& queue =
        c.script.eventType() == 0 ? list_.mutableImmediateQueue() : list_.mutableTimedQueue();
    queue.push_back(c.script);
    queue.back().mutableUserName().clear();

    for (int attempt = 1; attempt <= 20; ++attempt) processFMPScripts(true, 0, 0);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].tryCount(), 20);
    EXPECT_EQ(variable(u"FMPScriptLastUserData"), "");

    processFMPScripts(true, 0, 0);
    EXPECT_EQ(ryxhost::startedScripts().size(), 21u);
    if (c.staysAfterGivingUp) {
      ASSERT_EQ(queue.size(), 1u);
      EXPECT_EQ(queue[0].tryCount(), 0);
      queue.clear();
    } else {
      EXPECT_TRUE(queue.empty());
    }
  }
}

// A successful start clears the tries left over from earlier refusals, here 7, and keeps the event
// because it repeats. The event was due since kNow - 60 and is stamped kNow, so the second call
// comes 60 seconds too early.
TEST_F(ScriptsTest, ARepeatingEventThatRanStays) {
  FMPScript repeating = event("r", 2, kNow - 120);
  repeating.setInterval(60);
  repeating.setRepeat(true);
  repeating.setTryCount(7);
  list_.mutableTimedQueue().push_back(repeating);
  processFMPScripts(true, 0, 0);
  ASSERT_EQ(list_.timedQueue().size(), 1u);
  EXPECT_EQ(list_.timedQueue()[0].tryCount(), 0);
  EXPECT_EQ(list_.timedQueue()[0].eventTime().seconds(), kNow);
  processFMPScripts(true, 0, 0);  // not due again yet
  EXPECT_EQ(ryxhost::startedScripts().size(), 1u);
}

// The host runs the script on this thread while the plug-in waits; the script's calculations
// come from other threads of the host and need the lock.
struct DuringTheScript {
  // Static, because the host entry is a plain function pointer and cannot carry a test's state.
  // Values survive from one test to the next, so each test sets the ones it depends on.
  static inline std::string lockError;
  static inline std::string lastUserName;
  // When true, list must point to the test's list before the script starts, as the callback
  // empties its timed queue.
  static inline bool removeTheEvent = false;
  static inline FMPScriptList* list = nullptr;

  static fmx::errcode startScript(const fmx::Text*, const fmx::Text*, fmx::uint8,
                                  const fmx::Data*) {
    // get() blocks this thread until the other one is done, just as a running script would. The
    // lock is tried without waiting, so if the caller still held it the test would fail with an
    // error text instead of hanging.
    std::tie(lockError, lastUserName) = std::async(std::launch::async, [] {
                                          const ucstring error = lockPluginConfigLock(0);
                                          if (!error.empty())
                                            return std::make_pair(u8(error), std::string());
                                          RyxVariableList::const_iterator name;
                                          getPluginConfigVar(u"FMPScriptLastUserName"_uc, &name);
                                          const std::string user = u8(name->variableAsString());
                                          // Done under the lock, like any change to the shared
                                          // queues. It invalidates iterators taken before the
                                          // script started, so the caller must not go on using an
                                          // old one.
                                          if (removeTheEvent) list->mutableTimedQueue().clear();
                                          unlockPluginConfigLock();
                                          return std::make_pair(std::string(), user);
                                        }).get();
    return 0;
  }
};

TEST_F(ScriptsTest, TheLockIsFreeWhileTheHostStartsTheScript) {
  lockingOn();
  call_->startScript = &DuringTheScript::startScript;
  // Without this preset, a callback that was never reached would leave "" and look like a success.
  DuringTheScript::lockError = "not called";
  DuringTheScript::removeTheEvent = false;
  list_.mutableTimedQueue().push_back(event("e", 1, kNow));
  list_.mutableTimedQueue().back().mutableUserName() = u"user"_uc;

  processFMPScripts(true, 0, 0);
  EXPECT_EQ(DuringTheScript::lockError, "");
  // The variables have to be written before the host is called, because the script may read them
  // while it runs.
  EXPECT_EQ(DuringTheScript::lastUserName, "user");
  EXPECT_TRUE(list_.timedQueue().empty());
  // The lock is taken again after the start to remove the event, and must be released once more at
  // the end.
  EXPECT_EQ(lockFromOtherThread(), "");
}

// The start succeeds, but the event has left the queue in the meantime. Finishing up must cope
// with finding nothing to remove.
TEST_F(ScriptsTest, AnEventGoneWhileTheScriptRanIsLeftAlone) {
  lockingOn();
  call_->startScript = &DuringTheScript::startScript;
  DuringTheScript::removeTheEvent = true;
  DuringTheScript::list = &list_;
  list_.mutableTimedQueue().push_back(event("e", 1, kNow));

  processFMPScripts(true, 0, 0);
  EXPECT_EQ(DuringTheScript::lockError, "");
  EXPECT_TRUE(list_.timedQueue().empty());
  EXPECT_EQ(lockFromOtherThread(), "");
}

// Each row takes one piece out of the store. Even when the queue can be reached and only a
// last-script variable is absent, the event is neither started nor removed, so it is still there
// when the store is complete.
TEST_F(ScriptsTest, AStoreWithoutTheQueueIsLeftQuietly) {
  struct Case {
    const char* what;
    bool store, scripts, scriptsObject, userName, userData;
  };
  const Case cases[] = {
      {"no store", false, false, false, false, false},
      {"no FMPScripts", true, false, false, true, true},
      {"FMPScripts is null", true, true, false, true, true},
      {"no FMPScriptLastUserName", true, true, true, false, true},
      {"no FMPScriptLastUserData", true, true, true, true, false},
  };
  lockingOn();
  list_.mutableImmediateQueue().push_back(event("e", 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.store)
      installStore(c.scripts, c.scriptsObject, c.userName, c.userData);
    else
      setPluginConfig(nullptr);
    processFMPScripts(true, 0, 0);
    // Every one of these early exits has to leave the lock free, or the next row would already
    // fail.
    EXPECT_EQ(lockFromOtherThread(), "");
    EXPECT_TRUE(ryxhost::startedScripts().empty());
    EXPECT_EQ(list_.immediateQueue().size(), 1u);
  }

  // Multi-threaded mode stays on while the lock is gone. The store is complete again, so a failed
  // lock is the only thing that stops the waiting event from starting.
  destroyPluginConfigLock();  // locking fails
  installStore(true, true, true, true);
  processFMPScripts(true, 0, 0);
  EXPECT_TRUE(ryxhost::startedScripts().empty());
}

// The fault is raised while a host text is being filled. The exception reaches the caller, but the
// lock must be free by then and the event still queued, with no start recorded as done.
TEST_F(ScriptsTest, AHostFaultLeavesTheLockFree) {
  lockingOn();
  list_.mutableImmediateQueue().push_back(event("e", 0));
  ryxhost::failNextCall(fmx::kHostFailure, "FM_Text_AssignUnicodeWithLength");
  EXPECT_THROW(processFMPScripts(true, 0, 0), std::exception);
  EXPECT_EQ(lockFromOtherThread(), "");
  EXPECT_EQ(list_.immediateQueue().size(), 1u);
}

TEST_F(ScriptsTest, CallFMPScript) {
  // An empty parameter is allowed, whereas an empty file or script name returns false before the
  // host is called. That is why the count stays at 1 after three calls.
  EXPECT_TRUE(callFMPScript(u"db"_uc, u"s"_uc, u""_uc, 1));
  EXPECT_FALSE(callFMPScript(u"db"_uc, u""_uc, u"p"_uc, 1));
  EXPECT_FALSE(callFMPScript(u""_uc, u"s"_uc, u"p"_uc, 1));
  EXPECT_EQ(ryxhost::startedScripts().size(), 1u);

  ryxhost::setStartScriptAnswer(100);
  EXPECT_FALSE(callFMPScript(u"db"_uc, u"s"_uc, u"p"_uc, 1));
  // The refused call did reach the host, so it counts, but the result is false.
  EXPECT_EQ(ryxhost::startedScripts().size(), 2u);

  // Without the host's call structure the function returns false and the count does not move.
  gFMX_ExternCallPtr = nullptr;
  EXPECT_FALSE(callFMPScript(u"db"_uc, u"s"_uc, u"p"_uc, 1));
  EXPECT_EQ(ryxhost::startedScripts().size(), 2u);
}

}  // namespace
