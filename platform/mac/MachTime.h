// MachTime: the monotonic clock in host time units (mach_absolute_time) and its conversion to
// a duration (AbsoluteToDuration: milliseconds when non-negative, negated microseconds for
// spans below a millisecond). One host time unit is one nanosecond here. Tests inject the
// clock so that frame timing never depends on real time.
#pragma once

#include <cstdint>
#include <functional>

std::uint64_t mach_absolute_time();
// `absolute` in host time units; the duration as described above.
std::int32_t AbsoluteToDuration(std::uint64_t absolute);

// ---- Stand-in controls, for tests ----
// The clock answers what `clock` answers; null restores the real clock.
void setMachAbsoluteTimeForTesting(std::function<std::uint64_t()> clock);
