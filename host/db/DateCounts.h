// Dates, times and timestamps as the counts the host computes with, and back: a date is its day
// from 1/1/0001 (day 1), a time its seconds from midnight, a timestamp its seconds from 1/1/0001
// 0:00:00. The calculations and the SQL functions both count so.
//
// A count is checked against the host's range before it becomes a date, time or timestamp, so
// that no count, 10^300 days among them, is ever cut to fit an integer: dates run from 1/1/0001
// to 12/31/4000 and timestamps to 12/31/4000 23:59:59.999999 ("About timestamp fields"); times
// from 0 to 999999:59:59.999999, the most hours a time's text holds here (db/Value.h). A count
// outside its range has no date, time or timestamp.
#pragma once

#include <cstdint>
#include <optional>

#include "db/Decimal.h"
#include "db/Value.h"

namespace hostdb::detail {

// Day 1 is 1/1/0001, in the proleptic Gregorian calendar.
std::int64_t dayNumber(const Date& d);
// The date of a count of days, its fraction dropped; nothing outside the host's dates.
std::optional<Date> dateOfDayNumber(const Decimal& days);
// 1 for Sunday to 7 for Saturday.
int dayOfWeek(const Date& d);

Decimal secondsOf(const Time& t);
// The time of a count of seconds, rounded half up to the microsecond; nothing outside the
// host's times.
std::optional<Time> timeOfSeconds(const Decimal& seconds);

Decimal timestampSeconds(const Timestamp& ts);
// The timestamp of a count of seconds, rounded half up to the microsecond; nothing outside the
// host's timestamps.
std::optional<Timestamp> timestampOfSeconds(const Decimal& seconds);

}  // namespace hostdb::detail
