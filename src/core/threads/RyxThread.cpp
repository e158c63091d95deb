/*
 * Runs the two-way handshake on two atomics, each paired with a mutex and a condition variable:
 * command_ carries requests to the worker and state_ carries its progress back. startThread
 * creates the thread through ryxThreadStartCallback and loops on waitForStateWake; later requests
 * go through setThreadCommandAndWake. The atomics allow plain reads such as the one in
 * shutdownThread, while the mutexes close the gap between a waiter's check and its sleep. Both
 * waits leave the value they return in place, so the worker has to clear a run command before it
 * waits again.
 */
#include "core/threads/RyxThread.h"

#include <cerrno>

#include "core/threads/Clock.h"
#include "mac/RunLoop.h"

RyxThread::RyxThread() {
  ryxInitSteadyCondition(&commandCondition_);
  ryxInitSteadyCondition(&stateCondition_);
  pthread_mutex_init(&commandMutex_, nullptr);
  pthread_mutex_init(&stateMutex_, nullptr);
}

void RyxThread::setThread(pthread_t thread) { thread_ = thread; }
pthread_t RyxThread::thread() const { return thread_; }
void RyxThread::setCommand(RyxThreadCommand command) { command_.store(command); }
RyxThreadCommand RyxThread::command() const { return command_.load(); }
void RyxThread::setState(RyxThreadState state) { state_.store(state); }
RyxThreadState RyxThread::state() const { return state_.load(); }

RyxThread::~RyxThread() {
  pthread_cond_destroy(&commandCondition_);
  pthread_cond_destroy(&stateCondition_);
  pthread_mutex_destroy(&commandMutex_);
  pthread_mutex_destroy(&stateMutex_);
}

void RyxThread::clear() {
  setCommand(RyxThreadCommandNone);
  setState(RyxThreadStateIdle);
}

void RyxThread::threadMain() {}

int RyxThread::startThread() {
  clear();
  // Busy has to be stored before pthread_create: a fast worker may report idle at once, and a
  // later store here would overwrite that report and keep the wait below going.
  setState(RyxThreadStateBusy);

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return kRyxThreadWaitFailed;
  pthread_attr_setdetachstate(&attributes,
                              joinable_ ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
  pthread_t created{};
  const int result = pthread_create(&created, &attributes, ryxThreadStartCallback, this);
  pthread_attr_destroy(&attributes);
  if (result != 0) return kRyxThreadWaitFailed;
  setThread(created);
  joinHandle_ = created;
  joined_ = false;

  // Whole seconds on the steady clock: a wall clock set meanwhile cannot shorten or stretch
  // the limit.
  const time_t startSecond = ryxSteadyClock().now().tv_sec;
  for (;;) {
    const int waited = waitForStateWake(kStartWaitMilliseconds);
    if (waited != kRyxThreadWaitTimedOut) return waited;
    if (ryxSteadyClock().now().tv_sec > startSecond + kStartLimitSeconds) return waited;
    // With zero seconds the run loop serves what is pending and returns without blocking, so the
    // next state check is not held up.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
  }
}

bool RyxThread::joinThread() {
  // POSIX leaves a second join of the same thread undefined, so joined_ turns repeated calls into
  // an immediate true.
  if (!joinable_ || joined_ || joinHandle_ == pthread_t{}) return true;
  joined_ = pthread_join(joinHandle_, nullptr) == 0;
  return joined_;
}

void RyxThread::runThread() {
  // Busy comes before the command, since the worker could otherwise finish and report idle first,
  // and this store would then leave the state busy with no work pending.
  setState(RyxThreadStateBusy);
  setThreadCommandAndWake(RyxThreadCommandRun, true);
}

void RyxThread::shutdownThread() {
  if (state() != RyxThreadStateBusy) {
    setThreadCommandAndWake(RyxThreadCommandShutdown, true);
    return;
  }
  setCommand(RyxThreadCommandShutdown);
  terminateThread();
}

int RyxThread::waitForThreadStateChange(int milliseconds) {
  return waitForStateWake(milliseconds);
}

void RyxThread::terminateThread() {
  // A signal or a cancellation could stop the worker while it holds a lock or is half-way
  // through changing shared state; posting the command lets it finish what it does first.
  setThreadCommandAndWake(RyxThreadCommandShutdown, true);
  setThread(pthread_t{});
}

int RyxThread::waitForThreadCommandChange() { return waitForCommandWake(); }

void RyxThread::clearThreadCommand() {
  RyxThreadCommand run = RyxThreadCommandRun;
  // The exchange succeeds only while the command is still run; a plain store of none could erase a
  // shutdown that arrived during the action.
  command_.compare_exchange_strong(run, RyxThreadCommandNone);
}

void RyxThread::setThreadStateAndWake(RyxThreadState state, bool lock) {
  if (lock) {
    pthread_mutex_lock(&stateMutex_);
    setState(state);
    pthread_mutex_unlock(&stateMutex_);
  } else {
    setState(state);
  }
  pthread_cond_signal(&stateCondition_);
}

void RyxThread::setThreadCommandAndWake(RyxThreadCommand command, bool lock) {
  if (lock) {
    pthread_mutex_lock(&commandMutex_);
    setCommand(command);
    pthread_mutex_unlock(&commandMutex_);
  } else {
    setCommand(command);
  }
  pthread_cond_signal(&commandCondition_);
}

int RyxThread::waitForCommandWake() {
  pthread_mutex_lock(&commandMutex_);
  // Condition waits may wake without a signal, so the command is checked again after each wake-up.
  while (command() == RyxThreadCommandNone) {
    if (pthread_cond_wait(&commandCondition_, &commandMutex_) != 0) {
      pthread_mutex_unlock(&commandMutex_);
      return kRyxThreadWaitFailed;
    }
  }
  const int result = command();
  pthread_mutex_unlock(&commandMutex_);
  return result;
}

int RyxThread::waitForStateWake(int milliseconds) {
  RyxSteadyClock& clock = ryxSteadyClock();
  // The deadline is fixed once, before the loop, so repeated wake-ups while the state is still
  // busy do not extend the total wait.
  const timespec deadline = ryxDeadlineAfter(clock.now(), milliseconds);
  pthread_mutex_lock(&stateMutex_);
  while (state() == RyxThreadStateBusy) {
    const int result = clock.waitCondition(&stateCondition_, &stateMutex_, deadline);
    if (result == 0) continue;
    pthread_mutex_unlock(&stateMutex_);
    return result == ETIMEDOUT ? kRyxThreadWaitTimedOut : kRyxThreadWaitFailed;
  }
  const int result = state();
  pthread_mutex_unlock(&stateMutex_);
  return result;
}

void* ryxThreadStartCallback(void* object) {
  if (object) static_cast<RyxThread*>(object)->threadMain();
  return nullptr;
}
