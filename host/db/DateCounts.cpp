/*
 * Converts dates, times and timestamps to plain counts and back. Dates go through a day number
 * built on years that start in March; times and timestamps come back from decimal seconds by way
 * of whole microseconds. Range checks are made on the decimals, so the integer arithmetic after
 * them cannot overflow.
 */
#include "db/DateCounts.h"

namespace hostdb::detail {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kMicrosecondsPerDay = 86400 * kMicrosecondsPerSecond;
// A time's hours have at most six digits.
constexpr std::int64_t kMicrosecondsOfTimes = std::int64_t{1000000} * 3600 * kMicrosecondsPerSecond;

std::int64_t lastDay() {
  static const std::int64_t last = dayNumber({4000, 12, 31});
  return last;
}

// The whole microseconds nearest to a count of seconds, when they are at least 0 and below
// `limit`; compared as decimals, so that a count of any size is turned away before it is
// converted.
std::optional<std::int64_t> microsecondsBelow(const Decimal& seconds, std::int64_t limit) {
  if (seconds < 0) return std::nullopt;
  // Rounding comes before the limit check, since it can carry a value up to the limit: 0.0000005
  // below it is refused.
  const Decimal micro = boost::multiprecision::floor(seconds * kMicrosecondsPerSecond + Decimal(0.5));
  if (micro >= Decimal(limit)) return std::nullopt;
  return micro.convert_to<std::int64_t>();
}

Time timeOfMicroseconds(std::int64_t micro) {
  const std::int64_t s = micro / kMicrosecondsPerSecond;
  // Hours are not wrapped at 24, so 90000 seconds gives 25:00:00.
  return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
          static_cast<int>(micro % kMicrosecondsPerSecond)};
}

}  // namespace

std::int64_t dayNumber(const Date& d) {
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // last.
  std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = (d.month + 9) % 12;
  // Days before month mp, counted from March: 0 for March, 31 for April, 61 for May.
  std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 305;  // 1/1/0001 is day 1
}

std::optional<Date> dateOfDayNumber(const Decimal& days) {
  const Decimal whole = boost::multiprecision::floor(days);
  if (whole < 1 || whole > Decimal(lastDay())) return std::nullopt;
  std::int64_t z = whole.convert_to<std::int64_t>() + 305;
  std::int64_t era = z / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term keeps the final day of a
  // 400-year cycle, doe 146096, in year 399 instead of 400.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Day 1 gives 1 % 7 + 1 = 2, Monday; day 7 gives 1, Sunday.
int dayOfWeek(const Date& d) { return static_cast<int>(dayNumber(d) % 7) + 1; }  // 1/1/0001 was a Monday

Decimal secondsOf(const Time& t) {
  // Multiplied rather than divided: a decimal's division is not exact.
  static const Decimal microsecond("0.000001");
  return Decimal(static_cast<long long>(t.hour) * 3600 + t.minute * 60 + t.second) + Decimal(t.microsecond) * microsecond;
}

std::optional<Time> timeOfSeconds(const Decimal& seconds) {
  const std::optional<std::int64_t> micro = microsecondsBelow(seconds, kMicrosecondsOfTimes);
  if (!micro) return std::nullopt;
  return timeOfMicroseconds(*micro);
}

Decimal timestampSeconds(const Timestamp& ts) { return Decimal((dayNumber(ts.date) - 1) * 86400) + secondsOf(ts.time); }

std::optional<Timestamp> timestampOfSeconds(const Decimal& seconds) {
  const std::optional<std::int64_t> micro = microsecondsBelow(seconds, lastDay() * kMicrosecondsPerDay);
  if (!micro) return std::nullopt;
  const std::int64_t days = *micro / kMicrosecondsPerDay;
  // Zero seconds falls on day 1, hence the added day, which timestampSeconds subtracts.
  std::optional<Date> date = dateOfDayNumber(Decimal(days + 1));
  if (!date) return std::nullopt;
  return Timestamp{*date, timeOfMicroseconds(*micro - days * kMicrosecondsPerDay)};
}

}  // namespace hostdb::detail
