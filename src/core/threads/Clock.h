// Clock: the steady clock that the core's waits and time limits are measured on.
//
// Lock deadlines and the worker's start limit are durations, so they run on the monotonic
// clock: setting the wall clock back or forward while a thread waits neither ends the wait
// early nor stretches it. Wall-clock dates and times belong to RyxDateTime, not here.
//
// Everything that waits goes through the clock in use (ryxSteadyClock), so a test can install
// its own clock with setRyxSteadyClock and run a ten-second limit without waiting ten seconds.
//
// Usage:
//   timespec deadline = ryxDeadlineAfter(ryxSteadyClock().now(), 250);
//   int result = ryxSteadyClock().waitCondition(&condition, &mutex, deadline);
#pragma once

#include <pthread.h>
#include <time.h>

class RyxSteadyClock {
 public:
  virtual ~RyxSteadyClock();

  // The current time on this clock.
  virtual timespec now();
  // Pauses the calling thread; a pause that a signal interrupts is continued for the time
  // that remained.
  virtual void pause(long milliseconds);
  // pthread_cond_timedwait with a deadline on this clock; the condition must have been made
  // with ryxInitSteadyCondition. 0 when woken, ETIMEDOUT, or the wait's error.
  virtual int waitCondition(pthread_cond_t* condition, pthread_mutex_t* mutex,
                            const timespec& deadline);
};

// The clock in use: the monotonic clock unless a test installed another.
RyxSteadyClock& ryxSteadyClock();
// Installs `clock` for every thread (null: the monotonic clock again). The caller keeps it
// alive for as long as it is installed.
void setRyxSteadyClock(RyxSteadyClock* clock);

// Initialises a condition variable whose timed waits measure against the steady clock.
// Returns pthread's result.
int ryxInitSteadyCondition(pthread_cond_t* condition);

// `start` + `milliseconds`, the nanoseconds carried into whole seconds.
timespec ryxDeadlineAfter(const timespec& start, long milliseconds);
// True when `now` lies after `deadline`; reaching it exactly is not yet passing it.
bool ryxDeadlinePassed(const timespec& now, const timespec& deadline);
