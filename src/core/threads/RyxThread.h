// RyxThread: the base of a long-lived worker thread driven by commands from a controlling
// thread.
//
// The object owns one detached POSIX thread that runs the virtual threadMain, and a two-way
// handshake: the controlling thread posts a command (run, shut down) and waits for the
// worker's state to turn from busy back to idle; the worker waits for a command, performs it
// and reports idle again. Each direction has its own condition variable and mutex.
//
// A subclass's threadMain keeps this protocol:
//   ... start-up work ...
//   setThreadStateAndWake(RyxThreadStateIdle, true);          // startThread returns 0
//   while (waitForThreadCommandChange() != RyxThreadCommandShutdown) {
//     ... the pending action ...
//     clearThreadCommand();
//     setThreadStateAndWake(RyxThreadStateIdle, true);
//   }
//
// The destructor neither stops nor joins the thread: the owner makes sure the thread no
// longer uses the object before deleting it.
#pragma once

#include <pthread.h>

#include <atomic>

// Posted by the controlling thread, awaited by the worker.
enum RyxThreadCommand : int {
  RyxThreadCommandNone = 0,
  RyxThreadCommandRun = 1,       // perform the pending action
  RyxThreadCommandShutdown = 2,  // leave threadMain
};

// Reported by the worker, awaited by the controlling thread.
enum RyxThreadState : int {
  RyxThreadStateIdle = 0,  // ready, or done with the last command
  RyxThreadStateBusy = 1,  // starting up, or working on a command
};

// Results of the waits and of startThread besides a state.
inline constexpr int kRyxThreadWaitTimedOut = 3;
inline constexpr int kRyxThreadWaitFailed = -1;

class RyxThread {
 public:
  // startThread gives up once the whole second on the steady clock is past the start second
  // plus this, checked after each wait of kStartWaitMilliseconds: 10 to 11.25 seconds.
  static constexpr long kStartLimitSeconds = 10;
  static constexpr int kStartWaitMilliseconds = 250;

  RyxThread();
  RyxThread(const RyxThread&) = delete;
  RyxThread& operator=(const RyxThread&) = delete;

  // Plain stores and loads without the mutexes; command and state are atomic because both
  // threads use them.
  virtual void setThread(pthread_t thread);
  virtual pthread_t thread() const;
  virtual void setCommand(RyxThreadCommand command);
  virtual RyxThreadCommand command() const;
  virtual void setState(RyxThreadState state);
  virtual RyxThreadState state() const;

  virtual ~RyxThread();

  // Command none and state idle, through setCommand and setState.
  virtual void clear();
  // The worker's body; does nothing here.
  virtual void threadMain();

  // --- Controlling side ---

  // Starts the thread and waits until it reports ready, keeping the calling thread's run
  // loop turning between waits. Returns the worker's state (0) once it is no longer busy, 3
  // when the start limit passed (the worker keeps running), -1 when the thread cannot be
  // created or a wait fails.
  int startThread();
  // Marks the worker busy and posts RyxThreadCommandRun.
  void runThread();
  // Asks the worker to leave threadMain; does not wait for it. A busy worker is stopped with
  // terminateThread.
  void shutdownThread();
  // Waits while the worker is busy, at most `milliseconds`. Returns the state, 3 on time-out,
  // -1 when the wait fails.
  int waitForThreadStateChange(int milliseconds);
  // Stops the worker without a signal: posts the shutdown command, which the worker takes at
  // its next wait for a command (after the action it is busy with), and forgets the handle.
  void terminateThread();

  // --- Worker side, inside threadMain ---

  // Waits, without a time limit, for a command other than none and returns it; -1 when the
  // wait fails.
  int waitForThreadCommandChange();
  // Ends the run command, without the mutex. A shutdown posted meanwhile stays posted, so a
  // worker stopped while busy leaves at its next wait.
  void clearThreadCommand();
  // Sets the state (under stateMutex when `lock`) and wakes the controlling thread.
  void setThreadStateAndWake(RyxThreadState state, bool lock);

  // --- The thread itself ---

  // A joinable thread is not detached when it starts, so that its owner can wait with
  // joinThread until it has really gone (before the code it runs may be unloaded). Set
  // before startThread; threads are detached unless asked otherwise.
  void setJoinable(bool joinable) { joinable_ = joinable; }
  // Waits for a joinable thread that has left threadMain to end; true when it has ended or
  // there is nothing to join. Call it only once the thread is known to be leaving.
  bool joinThread();

  // --- Both sides ---

  // Sets the command (under commandMutex when `lock`) and wakes the worker. Only with `lock`
  // can a worker that is about to wait not miss the wake-up.
  void setThreadCommandAndWake(RyxThreadCommand command, bool lock);
  // The waits behind waitForThreadCommandChange and waitForThreadStateChange.
  int waitForCommandWake();
  int waitForStateWake(int milliseconds);

 private:
  pthread_t thread_{};
  bool joinable_ = false;
  // The thread as created, kept for joining also after terminateThread forgets the handle.
  pthread_t joinHandle_{};
  bool joined_ = false;
  std::atomic<RyxThreadCommand> command_{RyxThreadCommandNone};
  std::atomic<RyxThreadState> state_{RyxThreadStateIdle};
  pthread_cond_t commandCondition_;
  pthread_cond_t stateCondition_;
  pthread_mutex_t commandMutex_;
  pthread_mutex_t stateMutex_;
};

// The entry handed to pthread_create: runs threadMain of the RyxThread `object` (nothing for
// null). Returns null.
void* ryxThreadStartCallback(void* object);
