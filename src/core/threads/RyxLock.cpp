#include "core/threads/RyxLock.h"

#include <cerrno>

#include "core/threads/Clock.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

namespace {

// Read by every thread before each locking decision, written by the worker.
std::atomic<bool> _ryxMultiThreaded{false};

// 0: no fault injected.
std::atomic<int> injectedTryLockError{0};
std::atomic<int> injectedTryLockSkips{0};

constexpr long kRetryPauseMilliseconds = 10;

int tryLock(pthread_mutex_t* mutex) {
  if (injectedTryLockError.load() != 0) {
    if (injectedTryLockSkips.load() > 0) {
      injectedTryLockSkips.fetch_sub(1);
    } else if (int error = injectedTryLockError.exchange(0)) {
      return error;
    }
  }
  return pthread_mutex_trylock(mutex);
}

}  // namespace

bool ryxMultiThreaded() { return _ryxMultiThreaded.load(); }

void setRyxMultiThreaded(bool multiThreaded) { _ryxMultiThreaded.store(multiThreaded); }

int ryxMutexTimedLock(pthread_mutex_t* mutex, const timespec& deadline) {
  RyxSteadyClock& clock = ryxSteadyClock();
  for (;;) {
    const int result = tryLock(mutex);
    if (result != EBUSY) return result;
    if (ryxDeadlinePassed(clock.now(), deadline)) return ETIMEDOUT;
    clock.pause(kRetryPauseMilliseconds);
  }
}

RyxTimedLock::RyxTimedLock(const ucstring& name) : name_(name) {}

RyxTimedLock::~RyxTimedLock() { destroy(); }

void RyxTimedLock::create() {
  if (created_.load()) return;
  // A lock that failed with an unknown error still has its mutex; it is made afresh unless
  // some thread still holds it, and then that one is trusted again.
  if (initialised_.load()) {
    if (pthread_mutex_destroy(&mutex_) != 0) {
      created_.store(true);
      return;
    }
    initialised_.store(false);
  }
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return;
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  const bool made = pthread_mutex_init(&mutex_, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!made) return;
  initialised_.store(true);
  created_.store(true);
}

void RyxTimedLock::destroy() {
  if (initialised_.exchange(false)) pthread_mutex_destroy(&mutex_);
  created_.store(false);
}

bool RyxTimedLock::created() const { return created_.load(); }

int RyxTimedLock::lockWithin(int milliseconds) {
  if (!created_.load()) return EINVAL;
  return timedLock(milliseconds);
}

int RyxTimedLock::timedLock(int milliseconds) {
  // A free lock is taken at once, without reading the clock for a deadline.
  int result = tryLock(&mutex_);
  if (result == EBUSY)
    result = ryxMutexTimedLock(&mutex_, ryxDeadlineAfter(ryxSteadyClock().now(), milliseconds));
  // After an error other than a time-out the mutex is not to be trusted again; the mutex
  // itself stays, since another thread may still hold it.
  if (result != 0 && result != ETIMEDOUT) created_.store(false);
  return result;
}

void RyxTimedLock::release() {
  if (initialised_.load()) pthread_mutex_unlock(&mutex_);
}

ucstring RyxTimedLock::lock(int milliseconds) {
  if (!ryxMultiThreaded()) return ucstring();
  if (!created_.load()) return StrCat(name_) + u" not created.";
  const int result = timedLock(milliseconds);
  if (result == 0) return ucstring();
  if (result == ETIMEDOUT) return StrCat(u"Timed out trying to get ") + name_ + u'.';
  return StrCat(u"Couldn't get ") + name_ + u"; Unknown Error: " +
         stringFromInteger(result).c_str();
}

void RyxTimedLock::unlock() {
  if (ryxMultiThreaded()) release();
}

namespace ryx_internal {
void failNextTryLock(int error, int skip) {
  injectedTryLockSkips.store(skip);
  injectedTryLockError.store(error);
}
}  // namespace ryx_internal
