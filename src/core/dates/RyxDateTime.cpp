#include "core/dates/RyxDateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "core/system/MacHelpers.h"
#include "core/text/StringUtilities.h"

namespace {

using boost::gregorian::date;
using boost::gregorian::gregorian_calendar;
using boost::posix_time::ptime;
using boost::posix_time::time_duration;

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::uint16_t kFirstYear = 1400;  // the first and last years of the calendar
constexpr std::uint16_t kLastYear = 9999;

const ptime& epoch() {
  static const ptime value(date(1970, 1, 1));
  return value;
}

// Local year, month, day, hour, minute and second of `seconds` since 1970 UTC, in the C
// library's time zone. False when the zone conversion fails or the year does not fit a part.
bool localPartsOfInstant(std::int64_t seconds, RyxDateTimeComponents* parts) {
  const std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&instant, &local)) return false;
  const long year = static_cast<long>(local.tm_year) + 1900;
  if (year < 1 || year > 65535) return false;
  parts->year = static_cast<std::uint16_t>(year);
  parts->month = static_cast<std::uint16_t>(local.tm_mon + 1);
  parts->day = static_cast<std::uint16_t>(local.tm_mday);
  parts->hour = static_cast<std::uint16_t>(local.tm_hour);
  parts->minute = static_cast<std::uint16_t>(local.tm_min);
  // A leap second of a leap-second zone counts as the last second of its minute.
  parts->second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  parts->millisecond = 0;
  return true;
}

// Whole seconds since 1970 UTC of an absolute time, and its fraction of a second; false for
// a time no calendar holds (not finite, or beyond some hundred thousand years).
bool splitAbsoluteTime(CFAbsoluteTime at, std::int64_t* seconds, double* fraction) {
  if (!std::isfinite(at) || std::fabs(at) > 1e13) return false;
  const double whole = std::floor(at);
  *seconds = static_cast<std::int64_t>(whole) +
             static_cast<std::int64_t>(kCFAbsoluteTimeIntervalSince1970);
  *fraction = at - whole;
  return true;
}

bool yearInCalendar(unsigned year) { return year >= kFirstYear && year <= kLastYear; }

// The value of parts that are all in range.
ptime ptimeOfParts(const RyxDateTimeComponents& parts, std::int64_t microsecond) {
  return ptime(date(parts.year, parts.month, parts.day),
               time_duration(parts.hour, parts.minute, parts.second) +
                   boost::posix_time::microseconds(microsecond));
}

char charAt(const std::string& text, std::size_t position) {
  return position < text.size() ? text[position] : '\0';
}

// The number in up to `count` characters from `position`, kept in 16 bits; nothing there
// reads as 0.
std::uint16_t numberAt(const std::string& text, std::size_t position, std::size_t count) {
  if (position >= text.size()) return 0;
  return static_cast<std::uint16_t>(stringToInteger(text.substr(position, count), 10));
}

}  // namespace

RyxDateTime::RyxDateTime()
    : value_(epoch()), instant_(CFAbsoluteTimeGetCurrent()), instantPending_(true) {}

RyxDateTime::~RyxDateTime() = default;

void RyxDateTime::setDateTime(const ptime& value) {
  // Tick comparisons only: a value out of the calendar cannot be taken apart safely.
  static const ptime first(date(kFirstYear, 1, 1));
  static const ptime end = ptime(date(kLastYear, 12, 31)) + boost::posix_time::hours(24);
  if (value.is_special() || value < first || value >= end) return;
  value_ = value;
  instantPending_ = false;
}

ptime RyxDateTime::dateTime() const {
  resolveInstant();
  return value_;
}

void RyxDateTime::setDateTime(const RyxDateTime& other) { setDateTime(other.dateTime()); }

void RyxDateTime::setDateTime(const UTCDateTime& utcTime) {
  CFAbsoluteTime at = 0;
  UCConvertUTCDateTimeToCFAbsoluteTime(&utcTime, &at);
  CFDateRef cfDate = CFDateCreate(kCFAllocatorDefault, at);
  const RyxDateTimeComponents parts = decodeCFDateTime(cfDate);
  CFRelease(cfDate);
  // A date the calendar could not show has no parts to keep.
  if (parts.year == 0) return;
  encodeDateTime(parts);
}

void RyxDateTime::setToCurrent() {
  instant_ = CFAbsoluteTimeGetCurrent();
  instantPending_ = true;
  resolveInstant();
}

void RyxDateTime::resolveInstant() const {
  if (!instantPending_) return;
  instantPending_ = false;
  std::int64_t seconds = 0;
  double fraction = 0;
  RyxDateTimeComponents parts;
  if (!splitAbsoluteTime(instant_, &seconds, &fraction) ||
      !localPartsOfInstant(seconds, &parts) || !yearInCalendar(parts.year))
    return;
  std::int64_t microsecond = std::llround(fraction * kMicrosecondsPerSecond);
  if (microsecond >= kMicrosecondsPerSecond) microsecond = kMicrosecondsPerSecond - 1;
  // Within the calendar by the test above, as setDateTime requires.
  value_ = ptimeOfParts(parts, microsecond);
}

RyxDateTimeComponents RyxDateTime::decodeDate() const {
  const date::ymd_type ymd = dateTime().date().year_month_day();
  RyxDateTimeComponents parts;
  parts.year = ymd.year;
  parts.month = ymd.month;
  parts.day = ymd.day;
  return parts;
}

RyxDateTimeComponents RyxDateTime::decodeTime() const {
  const std::int64_t microseconds = dateTime().time_of_day().total_microseconds();
  RyxDateTimeComponents parts;
  parts.hour = static_cast<std::uint16_t>(microseconds / 3600000000LL);
  parts.minute = static_cast<std::uint16_t>((microseconds / 60000000LL) % 60);
  parts.second = static_cast<std::uint16_t>((microseconds / kMicrosecondsPerSecond) % 60);
  parts.millisecond = static_cast<std::uint16_t>((microseconds % kMicrosecondsPerSecond) / 1000);
  return parts;
}

RyxDateTimeComponents RyxDateTime::decodeDateTime() const {
  RyxDateTimeComponents parts = decodeTime();
  const RyxDateTimeComponents day = decodeDate();
  parts.year = day.year;
  parts.month = day.month;
  parts.day = day.day;
  return parts;
}

void RyxDateTime::encodeDateTime(const RyxDateTimeComponents& parts) {
  // One reading of the clock, so replaced parts all come from the same moment; taken only
  // when a part has to be replaced.
  std::optional<RyxDateTimeComponents> nowParts;
  const auto now = [&nowParts]() -> const RyxDateTimeComponents& {
    if (!nowParts) nowParts = RyxDateTime().decodeDateTime();
    return *nowParts;
  };
  RyxDateTimeComponents kept;
  kept.year = yearInCalendar(parts.year) ? parts.year : now().year;
  kept.month = parts.month >= 1 && parts.month <= 12 ? parts.month : now().month;
  kept.day = parts.day >= 1 && parts.day <= gregorian_calendar::end_of_month_day(kept.year, kept.month)
                 ? parts.day
                 : now().day;
  kept.hour = parts.hour < 24 ? parts.hour : now().hour;
  kept.minute = parts.minute < 60 ? parts.minute : now().minute;
  kept.second = parts.second < 60 ? parts.second : now().second;
  kept.millisecond = parts.millisecond < 1000 ? parts.millisecond : now().millisecond;
  setDateTime(ptimeOfParts(kept, std::int64_t{kept.millisecond} * 1000));
}

std::uint8_t RyxDateTime::daysInMonth(std::int8_t month, std::int8_t leap) const {
  const int chosen = month < 0 ? decodeDate().month : month;
  switch (chosen) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return (leap > 0 || (leap < 0 && isLeapYear())) ? 29 : 28;
    default:
      return 0;
  }
}

bool RyxDateTime::isLeapYear() const {
  return gregorian_calendar::is_leap_year(decodeDate().year);
}

std::uint32_t RyxDateTime::seconds() const {
  const std::int64_t microseconds = (dateTime() - epoch()).total_microseconds();
  return static_cast<std::uint32_t>(microseconds / kMicrosecondsPerSecond);
}

void RyxDateTime::setSeconds(std::uint32_t seconds) {
  setDateTime(epoch() + boost::posix_time::seconds(static_cast<long>(seconds)));
}

std::string RyxDateTime::dateString() const {
  const RyxDateTimeComponents parts = decodeDate();
  char text[32];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u", unsigned{parts.month}, unsigned{parts.day},
                unsigned{parts.year});
  return text;
}

std::string RyxDateTime::timeString(bool withMilliseconds) const {
  const RyxDateTimeComponents parts = decodeTime();
  char text[32];
  if (withMilliseconds)
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", unsigned{parts.hour},
                  unsigned{parts.minute}, unsigned{parts.second}, unsigned{parts.millisecond});
  else
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{parts.hour},
                  unsigned{parts.minute}, unsigned{parts.second});
  return text;
}

std::string RyxDateTime::dateTimeString(bool withMilliseconds) const {
  return dateString() + ' ' + timeString(withMilliseconds);
}

void RyxDateTime::setDateTimeString(const std::string& text) { setDateTimeString(text, {}); }

void RyxDateTime::setDateTimeString(const std::string& text, const std::string& format) {
  if (format.empty()) {
    // The fixed form, read by position: separators only tell one digit from two.
    if (text.empty()) return;
    const std::size_t length = text.size();
    RyxDateTimeComponents parts;
    const std::size_t m = charAt(text, 1) == '/' ? 1 : 2;
    parts.month = numberAt(text, 0, m);
    if (length < m + 2) return;
    const std::size_t d = charAt(text, m + 2) == '/' ? 1 : 2;
    parts.day = numberAt(text, m + 1, d);
    if (length < m + d + 5) return;
    parts.year = numberAt(text, m + d + 2, 4);
    // The shorter forms, a date alone (midnight) and a time to the second, are taken only
    // with their separators, so that other texts of their lengths still change nothing.
    const bool isDate = charAt(text, m) == '/' && charAt(text, m + d + 1) == '/';
    if (length < m + d + 8) {
      if (length >= m + d + 6 && isDate) encodeDateTime(parts);
      return;
    }
    const std::size_t h = charAt(text, m + d + 8) == ':' ? 1 : 2;
    parts.hour = numberAt(text, m + d + 7, h);
    if (length < m + d + h + 9) return;
    parts.minute = numberAt(text, m + d + h + 8, 2);
    if (length < m + d + h + 12) return;
    parts.second = numberAt(text, m + d + h + 11, 2);
    if (length >= m + d + h + 14) {
      parts.millisecond = numberAt(text, m + d + h + 14, 3);
    } else if (!isDate || charAt(text, m + d + h + 7) != ':' ||
               charAt(text, m + d + h + 10) != ':') {
      return;
    }
    encodeDateTime(parts);
    return;
  }

  RyxDateTimeComponents parts = RyxDateTime().decodeDateTime();
  parts.millisecond = 0;
  const std::string upper = stringUpperCase(format);
  // A token whose piece would start at or past the end of the text keeps the default.
  const auto readPiece = [&](const char* token, std::uint16_t* part) {
    const std::size_t position = upper.find(token);
    if (position == std::string::npos || position >= text.size()) return false;
    *part = static_cast<std::uint16_t>(
        stringToInteger(text.substr(position, std::char_traits<char>::length(token)), 10));
    return true;
  };
  if (upper.find("YYYY") != std::string::npos) {
    readPiece("YYYY", &parts.year);
  } else if (readPiece("YY", &parts.year)) {
    parts.year = static_cast<std::uint16_t>(parts.year < 50 ? 2000 + parts.year : 1900 + parts.year);
  }
  readPiece("MM", &parts.month);
  readPiece("DD", &parts.day);
  readPiece("HH", &parts.hour);
  readPiece("NN", &parts.minute);
  readPiece("SS", &parts.second);
  readPiece("CCC", &parts.millisecond);
  encodeDateTime(parts);
}

RyxDateTimeComponents RyxDateTime::calculateDateTimeDifference(
    const RyxDateTime& other, const RyxDateTimeComponents& selection) const {
  const RyxDateTimeComponents mine = decodeDate();
  const RyxDateTimeComponents theirs = other.decodeDate();
  const long years = long{mine.year} - long{theirs.year};
  const long months = years * 12 + (long{mine.month} - long{theirs.month});
  const long days = months * 30 + (long{mine.day} - long{theirs.day});
  const std::int64_t total = (dateTime() - other.dateTime()).total_seconds();
  RyxDateTimeComponents result;
  if (selection.year) result.year = static_cast<std::uint16_t>(years);
  if (selection.month) result.month = static_cast<std::uint16_t>(months);
  if (selection.day) result.day = static_cast<std::uint16_t>(days);
  if (selection.hour) result.hour = static_cast<std::uint16_t>(total / 3600);
  if (selection.minute) result.minute = static_cast<std::uint16_t>(total / 60);
  if (selection.second) result.second = static_cast<std::uint16_t>(total);
  return result;
}

RyxDateTimeComponents decodeCFDateTime(CFDateRef date) {
  RyxDateTimeComponents parts;
  if (!date) return parts;
  std::int64_t seconds = 0;
  double fraction = 0;
  if (!splitAbsoluteTime(CFDateGetAbsoluteTime(date), &seconds, &fraction)) return parts;
  // Core Foundation up to 550 gives whole seconds only.
  long millisecond = 0;
  if (!macOSVersionLT(550) && !macOSVersionE(550)) {
    millisecond = std::lround(fraction * 1000);
    if (millisecond >= 1000) {
      millisecond = 0;
      ++seconds;
    }
  }
  if (!localPartsOfInstant(seconds, &parts)) return RyxDateTimeComponents{};
  parts.millisecond = static_cast<std::uint16_t>(millisecond);
  return parts;
}

std::uint32_t ryxCurrentLocalSeconds() {
  // Offsets change only on whole minutes, so one found for a minute holds for all of it, as
  // long as the zone is the same one (tzset changes these globals when TZ changes).
  struct Zone {
    std::int64_t minute = std::numeric_limits<std::int64_t>::min();
    long standardOffset = 0;
    int daylight = 0;
    const char* names[2] = {nullptr, nullptr};
    std::int64_t offset = 0;
  };
  thread_local Zone cached;

  std::int64_t seconds = 0;
  double fraction = 0;
  if (!splitAbsoluteTime(CFAbsoluteTimeGetCurrent(), &seconds, &fraction))
    return RyxDateTime().seconds();
  const std::int64_t minute = seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
  if (minute != cached.minute || ::timezone != cached.standardOffset ||
      ::daylight != cached.daylight || ::tzname[0] != cached.names[0] ||
      ::tzname[1] != cached.names[1]) {
    RyxDateTimeComponents parts;
    if (!localPartsOfInstant(seconds, &parts) || !yearInCalendar(parts.year))
      return RyxDateTime().seconds();
    const std::int64_t local = (ptimeOfParts(parts, 0) - epoch()).total_seconds();
    cached = Zone{minute, ::timezone, ::daylight, {::tzname[0], ::tzname[1]}, local - seconds};
  }
  return static_cast<std::uint32_t>(seconds + cached.offset);
}
