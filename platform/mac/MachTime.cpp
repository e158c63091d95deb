/*
 * Answers the time from a clock that a test can replace; with none set, the steady clock's
 * nanoseconds.
 */
#include "mac/MachTime.h"

#include <chrono>
#include <mutex>

namespace {
std::mutex& clockMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<std::uint64_t()>& injectedClock() {
  static std::function<std::uint64_t()> clock;
  return clock;
}
}  // namespace

std::uint64_t mach_absolute_time() {
  std::function<std::uint64_t()> clock;
  {
    std::lock_guard<std::mutex> hold(clockMutex());
    clock = injectedClock();
  }
  // Called on a copy after the lock is released, so an injected clock may itself set another
  // without deadlocking.
  if (clock) return clock();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::int32_t AbsoluteToDuration(std::uint64_t absolute) {
  // Division truncates: 2500 gives -2, 999 gives 0.
  if (absolute < 1000000) return -static_cast<std::int32_t>(absolute / 1000);
  const std::uint64_t ms = absolute / 1000000;
  // Clamped, as larger counts don't fit the signed result.
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<std::int32_t>(ms);
}

void setMachAbsoluteTimeForTesting(std::function<std::uint64_t()> clock) {
  std::lock_guard<std::mutex> hold(clockMutex());
  injectedClock() = std::move(clock);
}
