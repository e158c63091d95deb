// RyxLock: the multi-threaded flag and the timed recursive locks that guard shared state.
//
// Three recursive mutexes guard the process's shared state: the core configuration lock, the
// plug-in configuration lock and the debug lock. Each is a RyxTimedLock, always taken with a
// time limit so that a stuck holder costs its waiters an error text, never a hang.
//
// Locking happens only while the worker thread runs: the worker turns the multi-threaded flag
// on as its first step and off before it tears the stores down. While the flag is off,
// RyxTimedLock::lock succeeds without locking and RyxTimedLock::unlock does nothing.
//
// Usage (the configuration locks; errors come back as text, never thrown):
//   ucstring error = lock.lock(30000);
//   if (!error.empty()) return error;      // callers put their own context in front
//   ... work ...
//   lock.unlock();                          // on every path that took the lock
#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>

#include "core/text/ucstring.h"

// True while the worker thread runs and locking is on.
bool ryxMultiThreaded();
// Written only by the worker thread: true as it starts, false as it ends.
void setRyxMultiThreaded(bool multiThreaded);

// Takes `mutex`, trying again every 10 ms until `deadline` (on ryxSteadyClock) has passed.
// The mutex is always tried at least once, also with a deadline in the past. Returns 0 when
// the mutex is held, ETIMEDOUT, or the try-lock's error for any other failure.
int ryxMutexTimedLock(pthread_mutex_t* mutex, const timespec& deadline);

// A recursive mutex taken with a time limit, together with whether it may be used.
class RyxTimedLock {
 public:
  // `name` appears in the messages, as in "Timed out trying to get " + name + ".".
  explicit RyxTimedLock(const ucstring& name);
  RyxTimedLock(const RyxTimedLock&) = delete;
  RyxTimedLock& operator=(const RyxTimedLock&) = delete;
  ~RyxTimedLock();

  // Makes the recursive mutex unless the lock already counts as created.
  void create();
  // Destroys the mutex when it exists; the lock counts as not created afterwards.
  void destroy();
  // The lock exists and has not failed with an unknown error since it was made.
  bool created() const;

  // The bare timed lock on a created lock: 0 when held, ETIMEDOUT, or another error, after
  // which the lock counts as not created. EINVAL when the lock does not count as created.
  int lockWithin(int milliseconds);
  // Releases one hold of the mutex when it exists.
  void release();

  // The lock pattern of the configuration locks: empty text when held or while the process
  // is not multi-threaded; else name + " not created.", "Timed out trying to get " + name +
  // ".", or "Couldn't get " + name + "; Unknown Error: " + the error number.
  ucstring lock(int milliseconds);
  // Releases one hold while the process is multi-threaded; nothing otherwise.
  void unlock();

 private:
  int timedLock(int milliseconds);

  ucstring name_;
  pthread_mutex_t mutex_;
  // The mutex object exists (it may outlive `created_` after an unknown error).
  std::atomic<bool> initialised_{false};
  std::atomic<bool> created_{false};
};

namespace ryx_internal {
// Fault injection: after `skip` try-locks that run normally, the next try-lock of any timed
// lock answers `error` instead of trying. An operating system hands out errors other than
// EBUSY too rarely to test their path.
void failNextTryLock(int error, int skip = 0);
}  // namespace ryx_internal
