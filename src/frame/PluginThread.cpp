/*
 * Runs one worker thread that builds the shared configuration stores, serves actions one at a time
 * and tears the stores down again. The host thread starts it, passes it an action through plain
 * fields plus a run command, and takes the worker's return to idle as the answer. The end travels
 * separately, through a signal object both sides share, so the host can join and delete the worker
 * only after it has finished. Two host-side pointers keep a usable worker apart from one that was
 * merely started.
 */
#include "frame/PluginThread.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "core/threads/Clock.h"
#include "core/threads/CoreConfig.h"
#include "core/log/DebugLog.h"
#include "core/threads/RyxLock.h"
#include "core/text/StringConcatenator.h"
#include "frame/PluginConfigStartup.h"
#include "frame/PluginVariables.h"
#include "mac/RunLoop.h"

// The worker's end, seen by the host thread without touching the worker object.
struct PluginThread::EndSignal {
  EndSignal() {
    // waitForEnd measures its deadline on the steady clock, so the condition has to be set up for
    // that same clock.
    ryxInitSteadyCondition(&condition);
    pthread_mutex_init(&mutex, nullptr);
  }
  ~EndSignal() {
    pthread_cond_destroy(&condition);
    pthread_mutex_destroy(&mutex);
  }
  EndSignal(const EndSignal&) = delete;
  EndSignal& operator=(const EndSignal&) = delete;

  // The flag is set under the mutex and stays set, so a wait that begins after the broadcast still
  // sees the end and returns at once.
  void signal() {
    pthread_mutex_lock(&mutex);
    ended = true;
    pthread_cond_broadcast(&condition);
    pthread_mutex_unlock(&mutex);
  }

  pthread_cond_t condition;
  pthread_mutex_t mutex;
  bool ended = false;
};

namespace {

// A worker that was started and has not been seen to end, ready or not. Owned here.
PluginThread* _startedThread = nullptr;
// The running worker: _startedThread once it reported ready in time, until shutdown.
PluginThread* _pluginThread = nullptr;
// Raised before Init is attempted and lowered again if that Init fails, so the next action retries
// it.
bool _pluginThreadHasInitialized = false;

std::atomic<void (*)()> startupHook{nullptr};
std::atomic<bool> failNextAllocationFlag{false};

// Longest pause between two turns of the host's run loop: an action taking about 400 ms times out
// twice, near 150 and 300 ms, and is noticed during the third wait.
constexpr int kActionWaitMilliseconds = 150;

void debugLine(unsigned line, const std::string& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}

void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}

// Deletes the started worker once it has ended; false while it still runs.
bool forgetEndedThread(int milliseconds) {
  if (!_startedThread) return true;
  if (!_startedThread->waitForEnd(milliseconds)) return false;
  // The worker has signalled its end and touches nothing of ours any more; joining makes sure
  // its thread is gone before the host may unload the plug-in.
  _startedThread->joinThread();
  // Cleared before the delete so that pluginThread() cannot hand out a deleted worker.
  if (_pluginThread == _startedThread) _pluginThread = nullptr;
  delete _startedThread;
  _startedThread = nullptr;
  return true;
}

}  // namespace

namespace PluginThreadInternal {
void setStartupHook(void (*hook)()) { startupHook.store(hook); }
void failNextAllocation() { failNextAllocationFlag.store(true); }
bool hasInitialized() { return _pluginThreadHasInitialized; }
}  // namespace PluginThreadInternal

// ---- PluginThread ----

PluginThread::PluginThread(std::int16_t fmAPIVersion, std::uint8_t fmProduct,
                           const ucstring& fmVersionStr)
    : fmAPIVersion_(fmAPIVersion),
      fmProduct_(fmProduct),
      fmVersionStr_(fmVersionStr),
      endSignal_(std::make_shared<EndSignal>()) {
  // Must be set before the thread starts, because forgetEndedThread joins it.
  setJoinable(true);
}

PluginThread::~PluginThread() = default;

// No lock guards the action or its error text. The order does: the host writes both before
// runThread and reads the error only after the worker is idle again.
void PluginThread::setThreadAction(PluginThreadAction threadAction) {
  threadAction_ = threadAction;
}
PluginThreadAction PluginThread::threadAction() const { return threadAction_; }
ucstring& PluginThread::mutableActionError() { return actionError_; }
const ucstring& PluginThread::actionError() const { return actionError_; }
void PluginThread::setFMAPIVersion(std::int16_t fmAPIVersion) { fmAPIVersion_ = fmAPIVersion; }
std::int16_t PluginThread::fmAPIVersion() const { return fmAPIVersion_; }
void PluginThread::setFMProduct(std::uint8_t fmProduct) { fmProduct_ = fmProduct; }
std::uint8_t PluginThread::fmProduct() const { return fmProduct_; }
ucstring& PluginThread::mutableFMVersionStr() { return fmVersionStr_; }
const ucstring& PluginThread::fmVersionStr() const { return fmVersionStr_; }

void PluginThread::threadMain() {
  // Kept by the worker itself: the object may be deleted once the end is signalled.
  const std::shared_ptr<EndSignal> endSignal = endSignal_;
  if (void (*hook)() = startupHook.load()) hook();

  setRyxMultiThreaded(true);
  createDebugLock();
  debugLine(__LINE__, "Plugin Thread: start");
  ryxConfigInit();
  pluginConfigInit(fmAPIVersion(), fmProduct(), fmVersionStr());
  // Idle doubles as the ready report here and as the "action done" report in the loop below.
  setThreadStateAndWake(RyxThreadStateIdle, true);

  debugLine(__LINE__, "Plugin Thread: waiting for commands");
  while (waitForThreadCommandChange() != RyxThreadCommandShutdown) {
    const PluginThreadAction action = threadAction();
    if (action == PluginThreadActionInit || action == PluginThreadActionShutdown) {
      debugLine(__LINE__, action == PluginThreadActionInit ? "Action: Init" : "Action: Shutdown");
      PluginVariables* record = nullptr;
      ucstring error;
      try {
        // Looked up on the worker's own thread, so where records are kept per thread this finds
        // the worker's; it also frees records of ended threads there.
        error = pluginVariablesForSession(nullptr, &record, true);
      } catch (...) {
        // An exception must not end the thread: the host thread waits for its answer.
        error = u"caught an unhandled exception."_uc;
      }
      if (!error.empty()) {
        mutableActionError() = StrCat(u"Couldn't get plugin variables: ") + error;
        debugLine(__LINE__, actionError());
      } else if (action == PluginThreadActionInit) {
        // Without an error text the lookup has set the record, so it is not null here.
        record->setIsPluginThread(true);
      }
    }
    // Cleared before idle is reported: the host may send its next command as soon as it sees idle,
    // and a later clear would wipe that command out.
    clearThreadCommand();
    setThreadStateAndWake(RyxThreadStateIdle, true);
  }
  debugLine(__LINE__, "Plugin Thread: leaving");

  // The plug-in store goes before the core configuration, the reverse of the start-up order. The
  // signal comes last because the host may delete this object right after it.
  pluginConfigShutdown();
  setRyxMultiThreaded(false);
  ryxConfigShutdown();
  endSignal->signal();
}

bool PluginThread::waitForEnd(int milliseconds) {
  EndSignal& end = *endSignal_;
  RyxSteadyClock& clock = ryxSteadyClock();
  const timespec deadline = ryxDeadlineAfter(clock.now(), milliseconds);
  pthread_mutex_lock(&end.mutex);
  // The loop absorbs spurious wake-ups. The flag is read once more after a time-out, so an end
  // arriving at the deadline still counts; with 0 milliseconds this is just a poll.
  while (!end.ended) {
    if (clock.waitCondition(&end.condition, &end.mutex, deadline) != 0) break;
  }
  const bool ended = end.ended;
  pthread_mutex_unlock(&end.mutex);
  return ended;
}

bool PluginThread::ended() const {
  EndSignal& end = *endSignal_;
  pthread_mutex_lock(&end.mutex);
  const bool ended = end.ended;
  pthread_mutex_unlock(&end.mutex);
  return ended;
}

// ---- The host thread's side ----

bool startupPluginThread(std::int16_t apiVersion, std::uint8_t product,
                         const ucstring& versionText) {
  if (_pluginThread) return true;
  // Two workers would build and tear down the same stores.
  if (!forgetEndedThread(0)) {
    debugLine(__LINE__, "Could not start Plugin Thread; the previous one has not ended");
    return false;
  }

  PluginThread* worker = nullptr;
  try {
    if (failNextAllocationFlag.exchange(false)) throw std::bad_alloc();
    worker = new PluginThread(apiVersion, product, versionText);
  } catch (const std::bad_alloc&) {
    debugLine(__LINE__, "Could not allocate memory for Plugin Thread");
    return false;
  }

  const int result = worker->startThread();
  if (result == 0) {
    _startedThread = _pluginThread = worker;
    return true;
  }
  debugLine(__LINE__, "Could not start Plugin Thread; Error Code: " + std::to_string(result));
  // A failed start can still have made a thread, for instance one that is slow to get ready.
  // Deleting the object under it would leave threadMain running on freed memory.
  if (worker->thread() == pthread_t{}) {
    delete worker;  // no thread was made
  } else {
    _startedThread = worker;  // it goes on starting; shutdown stops it
  }
  return false;
}

bool shutdownPluginThread() {
  if (!_startedThread) return true;
  // From here on runPluginThread refuses new actions, even if the worker misses the limit and
  // remains in _startedThread.
  _pluginThread = nullptr;
  if (!_startedThread->ended()) _startedThread->shutdownThread();
  if (forgetEndedThread(kPluginThreadEndMilliseconds)) return true;
  debugLine(__LINE__, "Plugin Thread did not end in time");
  return false;
}

bool pluginThreadActive() { return _startedThread && !_startedThread->ended(); }

PluginThread* pluginThread() { return _pluginThread; }

ucstring runPluginThread(PluginThreadAction action) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) debug.reset(new FunctionDebug(__FILE__, __LINE__, "runPluginThread"));

  if (!_pluginThreadHasInitialized) {
    // Set before the nested call, which would otherwise recurse without end. A first request for
    // Shutdown thus runs Init, then Shutdown; a first request for Init runs it twice, marking the
    // same record again.
    _pluginThreadHasInitialized = true;
    ucstring error = runPluginThread(PluginThreadActionInit);
    if (!error.empty()) {
      _pluginThreadHasInitialized = false;
      return error;
    }
  }
  PluginThread* worker = _pluginThread;
  if (!worker) return u"Plugin Thread is NULL."_uc;

  worker->setThreadAction(action);
  // Emptied before the worker runs, so an earlier action's error is not reported for this one.
  worker->mutableActionError().clear();
  worker->runThread();

  int waited;
  while ((waited = worker->waitForThreadStateChange(kActionWaitMilliseconds)) ==
         kRyxThreadWaitTimedOut) {
    // Zero seconds means one pass without blocking; the waiting happens in the loop condition.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
  }

  ucstring result;
  if (waited != RyxThreadStateIdle) {
    if (debug) debug->output(__LINE__, "thread wait returned an error; aborting thread wait loop");
    result = u"Plug-in thread wait loop aborted."_uc;
  }
  if (action == PluginThreadActionShutdown && result.empty()) _pluginThreadHasInitialized = false;
  // Skipped after an aborted wait, when the worker may still be writing the text.
  if (result.empty() && !worker->actionError().empty()) result = worker->actionError();
  return result;
}
