// The host's values: the text forms of numbers, dates and times, and what reads as one.
#include <gtest/gtest.h>

#include "db/Value.h"

namespace hostdb {
namespace {

// Equal numbers written differently come out in one form: a plus sign, needless zeros and the
// exponent go, and -0 becomes 0. The 30-digit case shows that the text is not made from the
// double, which couldn't hold that many digits.
TEST(ValueTest, NumbersKeepTheirExactDecimalText) {
  struct Case {
    const char* input;
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"12", "12", 12},         {"-12.50", "-12.5", -12.5}, {"+0.10", "0.1", 0.1}, {"007", "7", 7},
      {".5", "0.5", 0.5},       {"5.", "5", 5},             {"-0", "0", 0},        {"3e2", "300", 300},
      {"1.5E-3", "0.0015", 0.0015}, {"123456789012345678901234567890", "123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) {
    // The result may be empty, so it is asserted before it is dereferenced.
    auto v = Value::numberFromText(c.input);
    ASSERT_TRUE(v) << c.input;
    EXPECT_EQ(v->kind(), ValueKind::number);
    EXPECT_EQ(v->asText(), c.text) << c.input;
    EXPECT_DOUBLE_EQ(v->asDouble(), c.value) << c.input;
  }
  // The whole text must be a number: a leading blank, a lone sign or point, or an exponent without
  // digits refuses it. 1e999 is well formed but beyond a double's range.
  for (const char* bad : {"", "-", ".", "1.2.3", "12a", " 1", "1e", "e5", "0x10", "1e999"}) {
    EXPECT_FALSE(Value::numberFromText(bad)) << bad;
  }
  // From a double, the text has as many digits as are needed to read the same double back, here
  // 17, and 1e20 is written out without an exponent.
  EXPECT_EQ(Value::number(0.1 + 0.2).asText(), "0.30000000000000004");
  EXPECT_EQ(Value::number(1e20).asText(), "100000000000000000000");
  EXPECT_EQ(Value::number(std::int64_t{-42}).asText(), "-42");
  EXPECT_EQ(Value::number(2.0).asText(), "2");
}

// Dates are read year first or as month/day/year, so 3/5/2014 is 5 March, but are written year
// first.
TEST(ValueTest, DatesAndTimesReadBothWaysAndWriteOne) {
  EXPECT_EQ(parseDate("2014-03-05"), (Date{2014, 3, 5}));
  EXPECT_EQ(parseDate("3/5/2014"), (Date{2014, 3, 5}));
  EXPECT_EQ(parseDate("0001-01-01"), (Date{1, 1, 1}));
  EXPECT_EQ(parseDate("2024-02-29"), (Date{2024, 2, 29}));
  // 2023 is no leap year, a year needs four digits, and nothing may follow the date.
  for (const char* bad : {"2023-02-29", "2014-13-01", "2014-00-10", "2014-3-5x", "14-03-05", "3/5/14", "4001-01-01", "", "soon"}) {
    EXPECT_FALSE(parseDate(bad)) << bad;
  }
  EXPECT_EQ(parseTime("9:07"), (Time{9, 7, 0, 0}));
  // The last field counts microseconds, so .250 is 250000.
  EXPECT_EQ(parseTime("09:07:03.250"), (Time{9, 7, 3, 250000}));
  // Hours may pass 23 in a time that stands alone; in a timestamp, 25:00 is refused below.
  EXPECT_EQ(parseTime("36:00:00"), (Time{36, 0, 0, 0}));
  // Minutes are required, minutes and seconds stop at 59, and a point needs digits after it.
  for (const char* bad : {"9", "9:60", "9:07:60", "9:07:03.", "9:07:03x", ""}) EXPECT_FALSE(parseTime(bad)) << bad;
  EXPECT_EQ(parseTimestamp("2014-03-05 09:07:03.250"), (Timestamp{{2014, 3, 5}, {9, 7, 3, 250000}}));
  // A date alone reads as its midnight.
  EXPECT_EQ(parseTimestamp("2014-03-05"), (Timestamp{{2014, 3, 5}, {}}));
  for (const char* bad : {"2014-03-05T09:07", "2014-03-05 25:00", "2014-03-0509:07", "09:07"}) {
    EXPECT_FALSE(parseTimestamp(bad)) << bad;
  }

  // The year is padded to four digits.
  EXPECT_EQ(Value::date({214, 3, 5}).asText(), "0214-03-05");
  EXPECT_EQ(Value::time({9, 7, 3, 0}).asText(), "09:07:03");
  // A fraction loses its trailing zeros, but its leading ones stay: 250000 gives .25 and 1 gives
  // .000001. A zero fraction is left out with its point.
  EXPECT_EQ(Value::time({9, 7, 3, 250000}).asText(), "09:07:03.25");
  EXPECT_EQ(Value::time({9, 7, 3, 1}).asText(), "09:07:03.000001");
  EXPECT_EQ(Value::timestamp({{2014, 3, 5}, {9, 7, 3, 0}}).asText(), "2014-03-05 09:07:03");
}

TEST(ValueTest, OtherKinds) {
  EXPECT_TRUE(Value().isEmpty());
  EXPECT_EQ(Value().asText(), "");
  EXPECT_EQ(Value::text("Ann").asText(), "Ann");
  // The length is given because the bytes begin with a null, at which a plain literal would end.
  Value photo = Value::binary("ann.png", std::string("\0\1", 2));
  EXPECT_EQ(photo.kind(), ValueKind::binary);
  EXPECT_EQ(photo.asText(), "ann.png");
  EXPECT_EQ(photo.bytes(), std::string("\0\1", 2));
  // Both read "1", but values of different kinds are not equal.
  EXPECT_NE(Value::text("1"), Value::number(std::int64_t{1}));
}

}  // namespace
}  // namespace hostdb
