#include "core/dates/RyxDateTime.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "mac/DateTimeServices.h"
#include "mac/SystemInfo.h"

using boost::gregorian::date;
using boost::posix_time::ptime;
using boost::posix_time::time_duration;
using C = RyxDateTimeComponents;

void PrintTo(const RyxDateTimeComponents& c, std::ostream* os) {
  *os << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':'
      << c.second << '.' << c.millisecond;
}

namespace {

ptime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
         long microsecond = 0) {
  return ptime(date(year, month, day),
               time_duration(hour, minute, second) + boost::posix_time::microseconds(microsecond));
}

CFAbsoluteTime absoluteTimeOf(const ptime& utc) {
  return static_cast<double>((utc - at(2001, 1, 1)).total_microseconds()) / 1e6;
}

UTCDateTime utcDateTimeOf(const ptime& utc, std::uint16_t fraction = 0) {
  const std::int64_t seconds = (utc - at(1904, 1, 1)).total_seconds();
  return UTCDateTime{static_cast<std::uint16_t>(seconds >> 32),
                     static_cast<std::uint32_t>(seconds & 0xFFFFFFFF), fraction};
}

RyxDateTime valueAt(const ptime& value) {
  RyxDateTime result;
  result.setDateTime(value);
  return result;
}

void setZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// "Now" is 2023-07-14 10:20:30.456789 in a UTC process: a year that is not a leap year, and
// parts that differ from every part the tables set.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setZone("UTC");
    freezeClock(at(2023, 7, 14, 10, 20, 30, 456789));
  }
  void TearDown() override {
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    resetSystemVersionForTesting();
    if (savedZone_)
      setZone(savedZone_->c_str());
    else {
      unsetenv("TZ");
      tzset();
    }
  }
  static void freezeClock(const ptime& utc) { setCurrentAbsoluteTimeForTesting(absoluteTimeOf(utc)); }

 private:
  std::optional<std::string> savedZone_;
};

TEST_F(DateTimeTest, NewValueAndSetToCurrentReadTheClockToTheMicrosecond) {
  EXPECT_EQ(RyxDateTime().dateTime(), at(2023, 7, 14, 10, 20, 30, 456789));
  RyxDateTime value = valueAt(at(2000, 1, 1));
  freezeClock(at(2024, 2, 29, 23, 59, 59, 999999));
  value.setToCurrent();
  EXPECT_EQ(value.dateTime(), at(2024, 2, 29, 23, 59, 59, 999999));
  setZone("IST-5:30");
  value.setToCurrent();
  EXPECT_EQ(value.dateTime(), at(2024, 3, 1, 5, 29, 59, 999999));
}

TEST_F(DateTimeTest, SetDateTimeCopiesAndKeepsTheOldValueForValuesOutsideTheCalendar) {
  RyxDateTime value = valueAt(at(2001, 2, 3, 4, 5, 6, 7));
  RyxDateTime copy;
  copy.setDateTime(value);
  EXPECT_EQ(copy.dateTime(), value.dateTime());
  value.setDateTime(at(2010, 1, 1));
  EXPECT_EQ(copy.dateTime(), at(2001, 2, 3, 4, 5, 6, 7));  // independent

  for (const ptime& bad : {ptime(boost::posix_time::not_a_date_time),
                           ptime(boost::posix_time::pos_infin),
                           ptime(boost::posix_time::neg_infin)}) {
    copy.setDateTime(bad);
    EXPECT_EQ(copy.dateTime(), at(2001, 2, 3, 4, 5, 6, 7));
  }
  copy.setDateTime(at(1400, 1, 1));
  EXPECT_EQ(copy.dateTime(), at(1400, 1, 1));
  copy.setDateTime(at(9999, 12, 31, 23, 59, 59, 999999));
  EXPECT_EQ(copy.dateTime(), at(9999, 12, 31, 23, 59, 59, 999999));
}

TEST_F(DateTimeTest, DecodeFillsOnlyItsOwnParts) {
  const RyxDateTime value = valueAt(at(2024, 3, 5, 9, 8, 7, 6999));
  EXPECT_EQ(value.decodeDate(), (C{2024, 3, 5, 0, 0, 0, 0}));
  EXPECT_EQ(value.decodeTime(), (C{0, 0, 0, 9, 8, 7, 6}));
  EXPECT_EQ(value.decodeDateTime(), (C{2024, 3, 5, 9, 8, 7, 6}));
}

struct EncodeCase {
  C parts;
  C expected;
};

class EncodeTest : public DateTimeTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(EncodeTest, ReplacesEachPartOutOfRangeByTheCurrentTimes) {
  RyxDateTime value = valueAt(at(2001, 2, 3, 4, 5, 6, 7000));
  value.encodeDateTime(GetParam().parts);
  EXPECT_EQ(value.decodeDateTime(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncodeTest,
    ::testing::Values(
        EncodeCase{{2024, 2, 29, 1, 2, 3, 4}, {2024, 2, 29, 1, 2, 3, 4}},
        EncodeCase{{2023, 2, 29, 1, 2, 3, 4}, {2023, 2, 14, 1, 2, 3, 4}},
        EncodeCase{{2000, 2, 29, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 0}},
        EncodeCase{{1900, 2, 29, 0, 0, 0, 0}, {1900, 2, 14, 0, 0, 0, 0}},
        EncodeCase{{1600, 2, 29, 0, 0, 0, 0}, {1600, 2, 29, 0, 0, 0, 0}},
        // Every year of the calendar is kept, not only those from 1900.
        EncodeCase{{1850, 5, 1, 0, 0, 0, 0}, {1850, 5, 1, 0, 0, 0, 0}},
        EncodeCase{{1899, 5, 1, 0, 0, 0, 0}, {1899, 5, 1, 0, 0, 0, 0}},
        EncodeCase{{1400, 1, 1, 0, 0, 0, 0}, {1400, 1, 1, 0, 0, 0, 0}},
        EncodeCase{{9999, 12, 31, 23, 59, 59, 999}, {9999, 12, 31, 23, 59, 59, 999}},
        EncodeCase{{1399, 5, 1, 0, 0, 0, 0}, {2023, 5, 1, 0, 0, 0, 0}},
        EncodeCase{{10000, 5, 1, 0, 0, 0, 0}, {2023, 5, 1, 0, 0, 0, 0}},
        EncodeCase{{0, 5, 1, 0, 0, 0, 0}, {2023, 5, 1, 0, 0, 0, 0}},
        EncodeCase{{2024, 0, 1, 0, 0, 0, 0}, {2024, 7, 1, 0, 0, 0, 0}},
        EncodeCase{{2024, 13, 1, 0, 0, 0, 0}, {2024, 7, 1, 0, 0, 0, 0}},
        EncodeCase{{2024, 5, 0, 0, 0, 0, 0}, {2024, 5, 14, 0, 0, 0, 0}},
        EncodeCase{{2024, 4, 31, 0, 0, 0, 0}, {2024, 4, 14, 0, 0, 0, 0}},
        EncodeCase{{2024, 5, 32, 0, 0, 0, 0}, {2024, 5, 14, 0, 0, 0, 0}},
        // The day is checked against the month and year chosen before it.
        EncodeCase{{2024, 13, 31, 0, 0, 0, 0}, {2024, 7, 31, 0, 0, 0, 0}},
        EncodeCase{{0, 2, 29, 0, 0, 0, 0}, {2023, 2, 14, 0, 0, 0, 0}},
        EncodeCase{{2024, 5, 1, 24, 60, 60, 1000}, {2024, 5, 1, 10, 20, 30, 456}},
        EncodeCase{{2024, 5, 1, 23, 59, 59, 999}, {2024, 5, 1, 23, 59, 59, 999}},
        EncodeCase{{0, 0, 0, 65535, 65535, 65535, 65535}, {2023, 7, 14, 10, 20, 30, 456}}));

TEST_F(DateTimeTest, EncodeKeepsAWholeMillisecond) {
  RyxDateTime value;
  value.encodeDateTime({2024, 5, 1, 1, 2, 3, 4});
  EXPECT_EQ(value.dateTime(), at(2024, 5, 1, 1, 2, 3, 4000));
}

TEST_F(DateTimeTest, DaysInMonthAndLeapYears) {
  const RyxDateTime leap = valueAt(at(2024, 2, 10));
  const RyxDateTime common = valueAt(at(2023, 4, 10));
  struct Case {
    const RyxDateTime& value;
    int month, leap, days;
  } cases[] = {
      {common, 1, 0, 31},  {common, 3, 0, 31},  {common, 4, 0, 30},   {common, 12, 0, 31},
      {common, 2, 1, 29},  {common, 2, 0, 28},  {common, 2, -1, 28},  {leap, 2, -1, 29},
      {leap, 2, 0, 28},    {common, 13, 0, 0},  {common, 0, 0, 0},    {common, -1, 0, 30},
      {leap, -1, -1, 29},  {common, 127, 1, 0}, {common, -128, 0, 30}, {common, 11, 1, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.daysInMonth(static_cast<std::int8_t>(c.month),
                                  static_cast<std::int8_t>(c.leap)),
              c.days)
        << "month " << c.month << ", leap " << c.leap;

  for (int year : {2024, 2000, 1600, 1404})
    EXPECT_TRUE(valueAt(at(year, 1, 1)).isLeapYear()) << year;
  for (int year : {2023, 1900, 2100, 1700})
    EXPECT_FALSE(valueAt(at(year, 1, 1)).isLeapYear()) << year;
}

TEST_F(DateTimeTest, TextFormsAreMonthFirstWithFixedWidths) {
  const RyxDateTime value = valueAt(at(2024, 3, 5, 9, 8, 7, 6999));
  EXPECT_EQ(value.dateString(), "03/05/2024");
  EXPECT_EQ(value.timeString(false), "09:08:07");
  EXPECT_EQ(value.timeString(true), "09:08:07.006");
  EXPECT_EQ(value.dateTimeString(false), "03/05/2024 09:08:07");
  EXPECT_EQ(value.dateTimeString(true), "03/05/2024 09:08:07.006");

  const RyxDateTime early = valueAt(at(1400, 1, 1));
  EXPECT_EQ(early.dateTimeString(true), "01/01/1400 00:00:00.000");
  const RyxDateTime late = valueAt(at(9999, 12, 31, 23, 59, 59, 999999));
  EXPECT_EQ(late.dateTimeString(true), "12/31/9999 23:59:59.999");
}

struct TextCase {
  const char* text;
  std::optional<C> expected;  // none: the value stays as it was
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FixedFormTest : public DateTimeTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FixedFormTest, ReadsByPosition) {
  const ptime before = at(2001, 2, 3, 4, 5, 6, 7000);
  RyxDateTime value = valueAt(before);
  value.setDateTimeString(GetParam().text);
  if (GetParam().expected)
    EXPECT_EQ(value.decodeDateTime(), *GetParam().expected);
  else
    EXPECT_EQ(value.dateTime(), before);

  // The two-argument form with an empty format is the same reading.
  RyxDateTime again = valueAt(before);
  again.setDateTimeString(GetParam().text, "");
  EXPECT_EQ(again.dateTime(), value.dateTime());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedFormTest,
    ::testing::Values(
        TextCase{"12/25/2024 13:45:30.123", C{2024, 12, 25, 13, 45, 30, 123}},
        TextCase{"1/5/2024 9:05:07.5", C{2024, 1, 5, 9, 5, 7, 5}},
        TextCase{"01/05/2024 09:05:07.050", C{2024, 1, 5, 9, 5, 7, 50}},
        TextCase{"12/25/2024 13:45:30.1", C{2024, 12, 25, 13, 45, 30, 1}},
        TextCase{"12/25/2024 13:45:30.", C{2024, 12, 25, 13, 45, 30, 0}},
        // Without milliseconds, or without a time, the value is on the whole second or day.
        TextCase{"12/25/2024 13:45:30", C{2024, 12, 25, 13, 45, 30, 0}},
        TextCase{"1/5/2024 9:05:07", C{2024, 1, 5, 9, 5, 7, 0}},
        TextCase{"12/25/2024", C{2024, 12, 25, 0, 0, 0, 0}},
        TextCase{"1/5/2024", C{2024, 1, 5, 0, 0, 0, 0}},
        TextCase{"12/25/2024 ", C{2024, 12, 25, 0, 0, 0, 0}},
        TextCase{"12/25/2024 13:45:3", C{2024, 12, 25, 13, 45, 3, 0}},
        // The full form never looked at its separators and still does not.
        TextCase{"12-25-2024T13.45.30,123", C{2024, 12, 25, 13, 45, 30, 123}},
        TextCase{"12/25/1850", C{1850, 12, 25, 0, 0, 0, 0}},
        // Parts out of range follow the substitution rule.
        TextCase{"02/30/2024 10:00:00.000", C{2024, 2, 14, 10, 0, 0, 0}},
        TextCase{"12/25/1399 10:00:00.000", C{2023, 12, 25, 10, 0, 0, 0}},
        TextCase{"ab/cd/efgh 10:00:00.000", C{2023, 7, 14, 10, 0, 0, 0}},
        TextCase{"12/25/2024 25:61:61.000", C{2024, 12, 25, 10, 20, 30, 0}},
        // Too short for a whole date, or a time cut short: nothing changes.
        TextCase{"", std::nullopt},
        TextCase{"1", std::nullopt},
        TextCase{"12", std::nullopt},
        TextCase{"12/25", std::nullopt},
        TextCase{"12/25/20", std::nullopt},
        TextCase{"12/25/202", std::nullopt},
        TextCase{"12/25/2024 1", std::nullopt},
        TextCase{"12/25/2024 13", std::nullopt},
        TextCase{"12/25/2024 13:45", std::nullopt},
        TextCase{"12/25/2024 13:45:", std::nullopt},
        // The shorter forms need their separators.
        TextCase{"2024-12-25", std::nullopt},
        TextCase{"12-25-2024", std::nullopt},
        TextCase{"12/25/2024 13.45.30", std::nullopt},
        TextCase{"12/25-2024 13:45:30", std::nullopt}));

TEST_F(DateTimeTest, WrittenTextReadsBack) {
  for (const ptime& written : {at(2024, 3, 5, 9, 8, 7, 6000), at(1400, 1, 1), at(2024, 1, 2, 3, 4, 5),
                               at(9999, 12, 31, 23, 59, 59, 999000), at(1850, 5, 1, 12)}) {
    RyxDateTime read = valueAt(at(2001, 2, 3));
    read.setDateTimeString(valueAt(written).dateTimeString(true));
    EXPECT_EQ(read.dateTime(), written);
    read.setDateTimeString(valueAt(written).dateTimeString(false));
    const time_duration time = written.time_of_day();
    EXPECT_EQ(read.dateTime(), ptime(written.date(), time_duration(time.hours(), time.minutes(),
                                                                   time.seconds())));
    read.setDateTimeString(valueAt(written).dateString());
    EXPECT_EQ(read.dateTime(), ptime(written.date()));
  }
}

struct FormatCase {
  const char* text;
  const char* format;
  C expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" with \"" << c.format << '"';
}

class FormatTest : public DateTimeTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, ReadsThePiecesAtTheTokensPositions) {
  RyxDateTime value = valueAt(at(2001, 2, 3, 4, 5, 6, 7000));
  value.setDateTimeString(GetParam().text, GetParam().format);
  EXPECT_EQ(value.decodeDateTime(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatTest,
    ::testing::Values(
        FormatCase{"24-12-25", "yy-mm-dd", {2024, 12, 25, 10, 20, 30, 0}},
        FormatCase{"99-12-25", "yy-mm-dd", {1999, 12, 25, 10, 20, 30, 0}},
        FormatCase{"49-01-02", "YY-MM-DD", {2049, 1, 2, 10, 20, 30, 0}},
        FormatCase{"50-01-02", "YY-MM-DD", {1950, 1, 2, 10, 20, 30, 0}},
        FormatCase{"2024-12-25 13:45:30.123", "YYYY-MM-DD HH:NN:SS.CCC",
                   {2024, 12, 25, 13, 45, 30, 123}},
        FormatCase{"25.12.2024", "dd.mm.yyyy", {2024, 12, 25, 10, 20, 30, 0}},
        FormatCase{"1850-05-01", "YYYY-MM-DD", {1850, 5, 1, 10, 20, 30, 0}},
        FormatCase{"12/25", "MM/DD", {2023, 12, 25, 10, 20, 30, 0}},
        FormatCase{"13", "MM", {2023, 7, 14, 10, 20, 30, 0}},
        // A token past the end of the text keeps the current time's part; one cut short reads
        // what is there.
        FormatCase{"2024", "YYYY-MM-DD", {2024, 7, 14, 10, 20, 30, 0}},
        FormatCase{"2024-", "YYYY-MM-DD", {2024, 7, 14, 10, 20, 30, 0}},
        FormatCase{"2024-1", "YYYY-MM-DD", {2024, 1, 14, 10, 20, 30, 0}},
        FormatCase{"", "YYYY-MM-DD HH:NN:SS.CCC", {2023, 7, 14, 10, 20, 30, 0}},
        FormatCase{"", "YY", {2023, 7, 14, 10, 20, 30, 0}},
        FormatCase{"12/25/2024", "", {2024, 12, 25, 0, 0, 0, 0}}));

TEST_F(DateTimeTest, SecondsCountLocalSecondsFrom1970ModuloTwoToThe32) {
  struct Case {
    ptime value;
    std::uint32_t seconds;
  } cases[] = {
      {at(1970, 1, 1), 0},
      {at(1970, 1, 1, 0, 0, 1), 1},
      {at(1970, 1, 2), 86400},
      {at(1970, 1, 1, 0, 0, 1, 999999), 1},
      {at(2106, 2, 7, 6, 28, 15), 4294967295u},
      {at(2106, 2, 7, 6, 28, 16), 0},
      {at(1969, 12, 31, 23, 59, 59), 4294967295u},
      {at(1969, 12, 31, 23, 59, 59, 500000), 0},  // truncated toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(valueAt(c.value).seconds(), c.seconds) << c.value;

  RyxDateTime value;
  value.setSeconds(86400);
  EXPECT_EQ(value.dateTime(), at(1970, 1, 2));
  value.setSeconds(4294967295u);
  EXPECT_EQ(value.dateTime(), at(2106, 2, 7, 6, 28, 15));
  value.setSeconds(0);
  EXPECT_EQ(value.dateTime(), at(1970, 1, 1));
}

TEST_F(DateTimeTest, DifferencesInTheSelectedParts) {
  struct Case {
    ptime mine, theirs;
    C selection, expected;
  } cases[] = {
      {at(2024, 3, 1), at(2024, 1, 31), {0, 0, 1, 0, 0, 0, 0}, {0, 0, 30, 0, 0, 0, 0}},
      {at(2024, 3, 1), at(2024, 1, 31), {0, 1, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 0}},
      {at(2024, 3, 1), at(2024, 1, 31), {1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {at(2024, 3, 1), at(2024, 1, 31), {0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 720, 43200, 36096, 0}},
      {at(2026, 1, 1), at(2024, 12, 31), {1, 1, 1, 0, 0, 0, 0}, {2, 13, 360, 0, 0, 0, 0}},
      // Negative differences wrap in 16 bits.
      {at(2024, 1, 31), at(2024, 3, 1), {0, 0, 1, 0, 0, 0, 0}, {0, 0, 65506, 0, 0, 0, 0}},
      {at(2024, 1, 1, 0, 0, 0), at(2024, 1, 1, 0, 0, 1, 500000), {0, 0, 0, 0, 0, 1, 0},
       {0, 0, 0, 0, 0, 65535, 0}},
      {at(2024, 1, 1, 1, 59, 59), at(2024, 1, 1), {0, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 119, 7199, 0}},
      {at(2024, 1, 1, 1), at(2024, 1, 1), {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(valueAt(c.mine).calculateDateTimeDifference(valueAt(c.theirs), c.selection),
              c.expected)
        << c.mine << " - " << c.theirs;
}

struct ZoneCase {
  const char* zone;
  ptime utc;
  ptime local;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.utc << " UTC in " << c.zone; }

class UtcToLocalTest : public DateTimeTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(UtcToLocalTest, FileDatesBecomeTheLocalDateAndTime) {
  setZone(GetParam().zone);
  RyxDateTime value = valueAt(at(2001, 2, 3));
  value.setDateTime(utcDateTimeOf(GetParam().utc));
  EXPECT_EQ(value.dateTime(), GetParam().local);

  CFDateRef cfDate = CFDateCreate(kCFAllocatorDefault, absoluteTimeOf(GetParam().utc));
  const C parts = decodeCFDateTime(cfDate);
  CFRelease(cfDate);
  EXPECT_EQ(parts, valueAt(GetParam().local).decodeDateTime());
}

INSTANTIATE_TEST_SUITE_P(
    Zones, UtcToLocalTest,
    ::testing::Values(
        ZoneCase{"UTC", at(2024, 7, 4, 12, 0, 0), at(2024, 7, 4, 12, 0, 0)},
        ZoneCase{"EST5EDT,M3.2.0,M11.1.0", at(2024, 7, 4, 12, 0, 0), at(2024, 7, 4, 8, 0, 0)},
        ZoneCase{"EST5EDT,M3.2.0,M11.1.0", at(2024, 1, 15, 12, 0, 0), at(2024, 1, 15, 7, 0, 0)},
        ZoneCase{"EST5EDT,M3.2.0,M11.1.0", at(2024, 1, 1, 3, 0, 0), at(2023, 12, 31, 22, 0, 0)},
        ZoneCase{"IST-5:30", at(2024, 2, 28, 20, 0, 0), at(2024, 2, 29, 1, 30, 0)},
        ZoneCase{"UTC", at(1904, 1, 1), at(1904, 1, 1)}));

TEST_F(DateTimeTest, MillisecondsOfDatesOnlyAfterCoreFoundation550) {
  const ptime utc = at(2024, 7, 4, 12, 0, 0);
  struct Case {
    double coreFoundation;
    std::uint16_t fraction;  // 1/65536 second
    ptime local;
  } cases[] = {
      {550.43, 32768, at(2024, 7, 4, 12, 0, 0)},
      {550.0, 32768, at(2024, 7, 4, 12, 0, 0)},
      {500.0, 32768, at(2024, 7, 4, 12, 0, 0)},
      {551.0, 32768, at(2024, 7, 4, 12, 0, 0, 500000)},
      {1153.18, 6554, at(2024, 7, 4, 12, 0, 0, 100000)},
      // A fraction that rounds to a whole second is the next second.
      {1153.18, 65535, at(2024, 7, 4, 12, 0, 1)},
  };
  for (const Case& c : cases) {
    setCoreFoundationVersionForTesting(c.coreFoundation);
    RyxDateTime value;
    value.setDateTime(utcDateTimeOf(utc, c.fraction));
    EXPECT_EQ(value.dateTime(), c.local) << c.coreFoundation << ", " << c.fraction;
  }
}

TEST_F(DateTimeTest, CFDatesBeforeFileDatesBegin) {
  CFDateRef cfDate = CFDateCreate(kCFAllocatorDefault, absoluteTimeOf(at(1850, 5, 1, 6, 7, 8)));
  EXPECT_EQ(decodeCFDateTime(cfDate), (C{1850, 5, 1, 6, 7, 8, 0}));
  CFRelease(cfDate);
}

TEST_F(DateTimeTest, DatesTheCalendarCannotShow) {
  EXPECT_EQ(decodeCFDateTime(nullptr), C{});
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -1e300}) {
    CFDateRef cfDate = CFDateCreate(kCFAllocatorDefault, bad);
    EXPECT_EQ(decodeCFDateTime(cfDate), C{}) << bad;
    CFRelease(cfDate);
  }

  // Beyond the year 65535 nothing is decoded and the value stays.
  RyxDateTime value = valueAt(at(2001, 2, 3));
  value.setDateTime(UTCDateTime{0xFFFF, 0xFFFFFFFF, 0});
  EXPECT_EQ(value.dateTime(), at(2001, 2, 3));

  // A year past the calendar's end is replaced like any part out of range.
  const std::int64_t year20000 = (at(9999, 6, 1, 8) - at(1904, 1, 1)).total_seconds() +
                                 10001LL * 146097 / 400 * 86400;
  value.setDateTime(UTCDateTime{static_cast<std::uint16_t>(year20000 >> 32),
                                static_cast<std::uint32_t>(year20000 & 0xFFFFFFFF), 0});
  const C parts = value.decodeDateTime();
  EXPECT_EQ(parts.year, 2023);
  EXPECT_EQ(parts.hour, 8);
}

TEST_F(DateTimeTest, CopiesAreIndependentValues) {
  RyxDateTime original = valueAt(at(2024, 1, 1));
  RyxDateTime copy = original;
  copy.setSeconds(0);
  EXPECT_EQ(original.dateTime(), at(2024, 1, 1));
  original = copy;
  EXPECT_EQ(original.dateTime(), at(1970, 1, 1));
}

}  // namespace

namespace {

// The current local seconds that a comparison of times reads without making a date: always
// what a new value's seconds are, also right after a change of summer time or of the zone.
TEST_F(DateTimeTest, CurrentLocalSecondsAreThoseOfANewValue) {
  struct Case {
    const char* zone;
    ptime utc;
  };
  const Case cases[] = {
      {"UTC", at(2023, 7, 14, 10, 20, 30, 456789)},
      {"IST-5:30", at(2023, 7, 14, 10, 20, 30)},
      // Summer time begins at 07:00 UTC and ends at 06:00 UTC in this zone.
      {"EST5EDT,M3.2.0,M11.1.0", at(2024, 3, 10, 6, 59, 59, 999999)},
      {"EST5EDT,M3.2.0,M11.1.0", at(2024, 3, 10, 7, 0, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", at(2024, 11, 3, 5, 59, 59)},
      {"EST5EDT,M3.2.0,M11.1.0", at(2024, 11, 3, 6, 0, 0)},
      {"UTC", at(2024, 11, 3, 6, 0, 0)},
      {"UTC", at(1970, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + boost::posix_time::to_simple_string(c.utc));
    setZone(c.zone);
    freezeClock(c.utc);
    EXPECT_EQ(ryxCurrentLocalSeconds(), RyxDateTime().seconds());
    // Asked again in the same minute, from what was found the first time.
    EXPECT_EQ(ryxCurrentLocalSeconds(), RyxDateTime().seconds());
  }
}

}  // namespace
