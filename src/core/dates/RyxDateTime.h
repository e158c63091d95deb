// RyxDateTime: the system's one date-and-time value.
//
// A local date and time without a time zone, with microsecond resolution, on Boost's
// posix_time::ptime. A new value holds the current local time. It carries the timestamps of
// variables, the dates and times read from the host, file modification dates and the dates
// written into the debug log.
//
// Parts out of range never fail: encodeDateTime replaces each of them by the same part of
// one reading of the current time, so a value is always a valid date and time. The calendar
// holds the years 1400 to 9999.
//
// Text forms are month first: "03/05/2024 09:08:07.006". setDateTimeString reads that form
// (with or without the milliseconds, or the date alone) or the pieces a format names.
//
// Usage:
//   RyxDateTime when;                              // now
//   when.encodeDateTime({2024, 2, 29, 0, 0, 0, 0});
//   std::string text = when.dateTimeString(true);  // "02/29/2024 00:00:00.000"
#pragma once

#include <cstdint>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "mac/DateTimeServices.h"

// Year, month (1-12), day (1-31), hour (0-23), minute, second, millisecond. The decode
// operations leave the parts they do not decode at 0; as a selection a part that is not 0
// asks for that part.
struct RyxDateTimeComponents {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t millisecond = 0;

  bool operator==(const RyxDateTimeComponents&) const = default;
};

class RyxDateTime {
 public:
  // The current local time.
  RyxDateTime();
  RyxDateTime(const RyxDateTime&) = default;
  RyxDateTime& operator=(const RyxDateTime&) = default;

  // A value outside the calendar (not-a-date-time, the infinities) leaves the old value.
  virtual void setDateTime(const boost::posix_time::ptime& value);
  virtual boost::posix_time::ptime dateTime() const;
  virtual ~RyxDateTime();

  void setDateTime(const RyxDateTime& other);
  // The local date and time the current calendar shows for a UTC file date.
  void setDateTime(const UTCDateTime& utcTime);
  // The current local time, to the microsecond.
  void setToCurrent();

  RyxDateTimeComponents decodeDate() const;
  RyxDateTimeComponents decodeTime() const;
  RyxDateTimeComponents decodeDateTime() const;
  // Sets the value from the parts; each part out of range is taken from the current time.
  void encodeDateTime(const RyxDateTimeComponents& parts);

  // Days of `month` (below 0: the value's month; 0 or above 12: 0 days). February has 29
  // when `leap` is above 0, or when it is below 0 and the value's year is a leap year.
  std::uint8_t daysInMonth(std::int8_t month, std::int8_t leap) const;
  bool isLeapYear() const;

  // Whole local seconds since 1970-01-01 00:00:00, modulo 2^32 (exact up to 2106-02-07).
  std::uint32_t seconds() const;
  // 1970-01-01 00:00:00 plus `seconds`.
  void setSeconds(std::uint32_t seconds);

  // "MM/DD/YYYY".
  std::string dateString() const;
  // "HH:MM:SS", or "HH:MM:SS.mmm".
  std::string timeString(bool withMilliseconds) const;
  // "MM/DD/YYYY HH:MM:SS", or "MM/DD/YYYY HH:MM:SS.mmm".
  std::string dateTimeString(bool withMilliseconds) const;

  // Reads month/day/year hour:minute:second.millisecond, month, day and hour of one or two
  // digits. Missing milliseconds read as 0, a date alone as midnight; an empty text, or one
  // that ends before a whole date, leaves the value unchanged.
  void setDateTimeString(const std::string& text);
  // With a format: the pieces of `text` at the positions of the format's tokens YYYY (or YY),
  // MM, DD, HH, NN (minute), SS and CCC (millisecond), case-insensitive; a token whose piece
  // is missing keeps the current time's part (the millisecond 0). An empty format is the
  // fixed form above.
  void setDateTimeString(const std::string& text, const std::string& format);

  // This value minus `other`, in each part `selection` asks for: years, months (a year is
  // 12), days (a month is 30), or the whole hours, minutes or seconds between the two.
  // Other parts and the millisecond are 0; every part is kept in 16 bits.
  RyxDateTimeComponents calculateDateTimeDifference(const RyxDateTime& other,
                                                    const RyxDateTimeComponents& selection) const;

 private:
  // The value as the local time of an instant, if one is taken, else value_ as it stands.
  void resolveInstant() const;

  mutable boost::posix_time::ptime value_;
  // "Now" is read from the clock when the value is made, but turned into local time only when
  // the value is first used: most values made by default are set before they are read.
  mutable CFAbsoluteTime instant_ = 0;
  mutable bool instantPending_ = false;
};

// The year, month, day, hour, minute, second and millisecond that the current calendar shows
// for `date`; all 0 for a null date or one the calendar cannot show.
RyxDateTimeComponents decodeCFDateTime(CFDateRef date);

// RyxDateTime().seconds() without making a value: the current local time in whole seconds
// since 1970-01-01 00:00 local time. The zone's offset is looked up once a minute per thread,
// so a caller that only compares times pays one clock read.
std::uint32_t ryxCurrentLocalSeconds();
