/*
 * Supplies monotonic time, pauses and condition waits through one replaceable clock object.
 * Durations become absolute deadlines in ryxDeadlineAfter, so waiting again on the same deadline
 * does not extend the limit. A condition must go through ryxInitSteadyCondition before
 * waitCondition, because pthreads reads the deadline on the clock stored in the condition.
 */
#include "core/threads/Clock.h"

#include <atomic>
#include <cerrno>

namespace {

constexpr long kNanosecondsPerSecond = 1000000000L;

RyxSteadyClock monotonicClock;
// Null selects monotonicClock; an installed clock is not owned here.
std::atomic<RyxSteadyClock*> installedClock{nullptr};

}  // namespace

RyxSteadyClock::~RyxSteadyClock() = default;

timespec RyxSteadyClock::now() {
  timespec result{};
  clock_gettime(CLOCK_MONOTONIC, &result);
  return result;
}

void RyxSteadyClock::pause(long milliseconds) {
  // An absolute end makes a pause that a signal interrupts continue for what remained.
  const timespec end = ryxDeadlineAfter(now(), milliseconds);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
  }
}

int RyxSteadyClock::waitCondition(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                  const timespec& deadline) {
  return pthread_cond_timedwait(condition, mutex, &deadline);
}

RyxSteadyClock& ryxSteadyClock() {
  RyxSteadyClock* clock = installedClock.load(std::memory_order_acquire);
  return clock ? *clock : monotonicClock;
}

void setRyxSteadyClock(RyxSteadyClock* clock) {
  // Pairs with the acquire load in ryxSteadyClock: a thread that sees the new pointer also sees
  // the clock object as it was set up before this call.
  installedClock.store(clock, std::memory_order_release);
}

int ryxInitSteadyCondition(pthread_cond_t* condition) {
  pthread_condattr_t attributes;
  int result = pthread_condattr_init(&attributes);
  if (result != 0) return result;
  // Without this attribute the condition would measure deadlines on the wall clock.
  result = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  if (result == 0) result = pthread_cond_init(condition, &attributes);
  pthread_condattr_destroy(&attributes);
  return result;
}

timespec ryxDeadlineAfter(const timespec& start, long milliseconds) {
  timespec deadline{};
  deadline.tv_sec = start.tv_sec + milliseconds / 1000;
  // For 5 s 900000000 ns plus 1250 ms, this gives 6 s and 1150000000 ns, which the loop carries to
  // 7 s 150000000 ns.
  long nanoseconds = start.tv_nsec + (milliseconds % 1000) * 1000000L;
  while (nanoseconds >= kNanosecondsPerSecond) {
    nanoseconds -= kNanosecondsPerSecond;
    ++deadline.tv_sec;
  }
  // A negative limit borrows instead, so the result is always a valid timespec.
  while (nanoseconds < 0) {
    nanoseconds += kNanosecondsPerSecond;
    --deadline.tv_sec;
  }
  deadline.tv_nsec = nanoseconds;
  return deadline;
}

bool ryxDeadlinePassed(const timespec& now, const timespec& deadline) {
  return now.tv_sec > deadline.tv_sec ||
         (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec);
}
