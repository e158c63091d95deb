// The clock words of the host's SQL: all of them read the file's clock, and without one the
// machine's clock in local time, as the host answers them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

class HostClockSqlTest : public DemoFile {};

TEST_F(HostClockSqlTest, EveryClockWordReadsTheFilesClock) {
  file->setClock([] { return Timestamp{{2024, 12, 31}, {23, 59, 30, 0}}; });
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {R"(SELECT CURRENT_DATE, CURDATE, CURDATE() FROM "Contacts" WHERE ROWID = 1)",
       "2024-12-31,2024-12-31,2024-12-31"},
      {R"(SELECT CURRENT_TIME, CURTIME, CURTIME() FROM "Contacts" WHERE ROWID = 1)",
       "23:59:30,23:59:30,23:59:30"},
      {R"(SELECT CURRENT_TIMESTAMP FROM "Contacts" WHERE ROWID = 1)", "2024-12-31 23:59:30"},
      {R"(SELECT CURRENT_DATE + 1 FROM "Contacts" WHERE ROWID = 1)", "2025-01-01"},
      {R"(SELECT CURRENT_TIME - TIME '23:00:00' FROM "Contacts" WHERE ROWID = 1)", "3570"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

// Seconds since 1970 of "YYYY-MM-DD HH:MM:SS" read as UTC.
std::int64_t epochSeconds(const std::string& text) {
  std::tm tm{};
  tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(text.substr(8, 2));
  tm.tm_hour = std::stoi(text.substr(11, 2));
  tm.tm_min = std::stoi(text.substr(14, 2));
  tm.tm_sec = std::stoi(text.substr(17, 2));
  return static_cast<std::int64_t>(timegm(&tm));
}

TEST_F(HostClockSqlTest, WithoutAClockOfItsOwnTheMachinesLocalTimeAnswers) {
  file->setClock(nullptr);
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  // Fourteen hours east of UTC: no machine's own zone can pass for it.
  setenv("TZ", "<+14>-14", 1);
  tzset();
  const std::string now = text(R"(SELECT CURRENT_TIMESTAMP FROM "Contacts" WHERE ROWID = 1)");
  const std::int64_t utc = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  ASSERT_GE(now.size(), 19u) << now;
  EXPECT_NEAR(static_cast<double>(epochSeconds(now) - utc), 14 * 3600.0, 60.0) << now;
}

}  // namespace
}  // namespace hostdb::testing
