// A steady clock for tests, so that time limits of seconds run without waiting for them.
//
// Its time moves only when a thread pauses or a timed wait runs out. In the mode
// TimePassesAtOnce a timed wait ends at once with ETIMEDOUT, its deadline reached; in the mode
// TimeStandsStill it waits only for a wake-up, as if the other thread were infinitely fast;
// FailWaits makes every timed wait fail with EINVAL.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "core/threads/Clock.h"

class FakeSteadyClock : public RyxSteadyClock {
 public:
  enum Mode { TimePassesAtOnce, TimeStandsStill, FailWaits };

  static constexpr long long kNanosecondsPerSecond = 1000000000LL;

  explicit FakeSteadyClock(timespec start = {1000, 0})
      : nanoseconds_(start.tv_sec * kNanosecondsPerSecond + start.tv_nsec) {}

  timespec now() override {
    const long long ns = nanoseconds_.load();
    return timespec{static_cast<time_t>(ns / kNanosecondsPerSecond),
                    static_cast<long>(ns % kNanosecondsPerSecond)};
  }

  void pause(long milliseconds) override {
    ++pauses_;
    nanoseconds_ += milliseconds * 1000000LL;
    std::this_thread::yield();
  }

  int waitCondition(pthread_cond_t* condition, pthread_mutex_t* mutex,
                    const timespec& deadline) override {
    ++waits_;
    switch (mode_.load()) {
      case TimeStandsStill:
        return pthread_cond_wait(condition, mutex);
      case FailWaits:
        return EINVAL;
      case TimePassesAtOnce:
        break;
    }
    const long long end = deadline.tv_sec * kNanosecondsPerSecond + deadline.tv_nsec;
    long long current = nanoseconds_.load();
    while (current < end && !nanoseconds_.compare_exchange_weak(current, end)) {
    }
    // A real wait lets other threads take the mutex meanwhile.
    pthread_mutex_unlock(mutex);
    std::this_thread::yield();
    pthread_mutex_lock(mutex);
    return ETIMEDOUT;
  }

  void set(timespec time) { nanoseconds_.store(time.tv_sec * kNanosecondsPerSecond + time.tv_nsec); }
  void setMode(Mode mode) { mode_.store(mode); }
  long long nanoseconds() const { return nanoseconds_.load(); }
  int pauses() const { return pauses_.load(); }
  int waits() const { return waits_.load(); }

 private:
  std::atomic<long long> nanoseconds_;
  std::atomic<Mode> mode_{TimePassesAtOnce};
  std::atomic<int> pauses_{0};
  std::atomic<int> waits_{0};
};

// Installs a clock for the life of the scope.
class ScopedSteadyClock {
 public:
  explicit ScopedSteadyClock(RyxSteadyClock* clock) { setRyxSteadyClock(clock); }
  ~ScopedSteadyClock() { setRyxSteadyClock(nullptr); }
  ScopedSteadyClock(const ScopedSteadyClock&) = delete;
  ScopedSteadyClock& operator=(const ScopedSteadyClock&) = delete;
};
