// SQL literals: dates, times and timestamps in the host's SQL forms, bare and with their
// keyword, and text escaped for single quotes, with backslashes doubled only on old hosts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/text/ucstring.h"
#include "frame/PluginConfig.h"
#include "sql/SQLLiterals.h"

namespace {

RyxDateTime dateTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                     std::uint16_t minute, std::uint16_t second, std::uint16_t millisecond) {
  RyxDateTime value;
  value.encodeDateTime({year, month, day, hour, minute, second, millisecond});
  return value;
}

ucstring uc(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }

TEST(SQLDateTimeStringTest, FormsWithAndWithoutKeyword) {
  const RyxDateTime withMilliseconds = dateTime(2014, 3, 5, 9, 7, 3, 250);
  const RyxDateTime wholeSeconds = dateTime(2014, 3, 5, 9, 7, 3, 0);
  const RyxDateTime lateInDay = dateTime(1999, 12, 31, 23, 59, 59, 999);
  const struct {
    const RyxDateTime& value;
    SQLDateTimeFormat format;
    bool withKeyword;
    std::string expected;
  } cases[] = {
      {withMilliseconds, SQLDateTimeFormatDate, false, "2014-03-05"},
      {withMilliseconds, SQLDateTimeFormatDate, true, "date '2014-03-05'"},
      {withMilliseconds, SQLDateTimeFormatTime, false, "09:07:03.250"},
      {withMilliseconds, SQLDateTimeFormatTime, true, "time '09:07:03.250'"},
      {wholeSeconds, SQLDateTimeFormatTime, false, "09:07:03.000"},
      {withMilliseconds, SQLDateTimeFormatTimestamp, false, "2014-03-05 09:07:03.250"},
      {withMilliseconds, SQLDateTimeFormatTimestamp, true, "timestamp '2014-03-05 09:07:03.250'"},
      {lateInDay, SQLDateTimeFormatTimestamp, false, "1999-12-31 23:59:59.999"},
      {withMilliseconds, static_cast<SQLDateTimeFormat>(3), false, ""},
      {withMilliseconds, static_cast<SQLDateTimeFormat>(3), true, ""},
      {withMilliseconds, static_cast<SQLDateTimeFormat>(-1), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ucstringToUTF8String(sqlDateTimeString(c.value, c.format, c.withKeyword)),
              c.expected);
  }
}

class SQLEscapeStringTest : public ::testing::Test {
 protected:
  void TearDown() override { setPluginHostFacts(0, 0, u""_uc); }
};

TEST_F(SQLEscapeStringTest, QuotesAlwaysBackslashesOnlyBelowAPI52) {
  const struct {
    std::int16_t apiVersion;
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {56, u"", u""},
      {56, u"plain text", u"plain text"},
      {56, u"O'Brien", u"O''Brien"},
      {56, u"''", u"''''"},
      {56, u"'edge'", u"''edge''"},
      {56, u"C:\\path", u"C:\\path"},
      {52, u"a\\'b", u"a\\''b"},
      {51, u"C:\\path", u"C:\\\\path"},
      {51, u"\\\\", u"\\\\\\\\"},
      {51, u"a\\'b", u"a\\\\''b"},
      {0, u"\\", u"\\\\"},
  };
  for (const auto& c : cases) {
    setPluginHostFacts(c.apiVersion, 1, u"Pro 12.0v5"_uc);
    SCOPED_TRACE(testing::Message() << c.apiVersion << " " << ucstringToUTF8String(uc(c.text)));
    EXPECT_EQ(ucstringToUTF8String(sqlEscapeString(uc(c.text))),
              ucstringToUTF8String(uc(c.expected)));
  }
}

// Every double quote doubled and nothing else touched, on every host: a name stays one
// identifier, and a name without double quotes is written as before.
TEST_F(SQLEscapeStringTest, IdentifiersDoubleTheirDoubleQuotes) {
  const struct {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"", u""},
      {u"Last Name", u"Last Name"},
      {u"O'Brien\\x", u"O'Brien\\x"},
      {u"a\"b", u"a\"\"b"},
      {u"\"\"", u"\"\"\"\""},
      {u"x\" FROM \"Secrets", u"x\"\" FROM \"\"Secrets"},
  };
  for (std::int16_t apiVersion : {51, 56}) {
    setPluginHostFacts(apiVersion, 1, u"Pro 12.0v5"_uc);
    for (const auto& c : cases)
      EXPECT_EQ(ucstringToUTF8String(sqlEscapeIdentifier(uc(c.name))),
                ucstringToUTF8String(uc(c.expected)))
          << apiVersion << " " << ucstringToUTF8String(uc(c.name));
  }
}

}  // namespace
