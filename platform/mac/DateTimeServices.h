// DateTimeServices: the macOS clock and date types that RyxDateTime reads and converts.
//
// On macOS these are Core Foundation's absolute time and CFDate, and Carbon's UTCDateTime
// (the form file dates come in). Here the clock reads the system clock unless a test has set
// a time of its own (setCurrentAbsoluteTimeForTesting), so tests never depend on the real date.
//
// Times are instants in UTC; the local calendar is the C library's (TZ).
#pragma once

#include <cstdint>
#include <optional>

#include "mac/CFBase.h"

using CFAbsoluteTime = double;  // seconds since 2001-01-01 00:00:00 UTC
using OSStatus = std::int32_t;

inline constexpr CFAbsoluteTime kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
inline constexpr CFAbsoluteTime kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

// The current instant.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// An immutable instant; the caller releases it with CFRelease.
class CFDateObject;
using CFDateRef = const CFDateObject*;

CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
// 0 for a null date.
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);

// Carbon's UTC time: 48-bit whole seconds since 1904-01-01 00:00:00 UTC and a fraction in
// 1/65536 second.
struct UTCDateTime {
  std::uint16_t highSeconds;
  std::uint32_t lowSeconds;
  std::uint16_t fraction;
};

// 0, or paramErr (-50) for a null argument.
OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* utcTime, CFAbsoluteTime* result);

// ---- Stand-in controls, for tests ----

// Freezes CFAbsoluteTimeGetCurrent at `at`; std::nullopt returns it to the system clock.
void setCurrentAbsoluteTimeForTesting(std::optional<CFAbsoluteTime> at);
