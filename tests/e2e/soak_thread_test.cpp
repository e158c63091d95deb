// The soak: 8 sessions at once call every read function and store rows while the host's idle
// messages work off the SQL queue, for a fixed number of calls (no clock decides). Every call
// answers (its answer, or an "ERROR: " text that names no caught exception), nothing is left
// behind, and the plug-in stops cleanly. Under ThreadSanitizer it runs with the other
// end-to-end tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "plugin_support.h"
#include "sdk/HostEngine.h"
#include "sdk/SqliteEngine.h"

namespace {

struct Call {
  std::u16string function;
  std::vector<std::u16string> parameters;
};

// The read functions, over the demo solution's tables and layouts; each session keeps its own
// rows and reads them back.
const std::vector<Call> kReads = {
    {u"RyxTavrel_GetTONames", {}},
    {u"RyxTavrel_GetTOIDs", {}},
    {u"RyxTavrel_GetBaseTableNames", {}},
    {u"RyxTavrel_GetFieldNames", {u"Contacts"}},
    {u"RyxTavrel_GetFieldIDs", {u"Contacts"}},
    {u"RyxTavrel_GetFieldTypes", {u"Contacts"}},
    {u"RyxTavrel_GetLayoutNames", {}},
    {u"RyxTavrel_GetLayoutIDs", {}},
    {u"RyxTavrel_GetLayoutFieldNames", {u"Contact Details"}},
    {u"RyxTavrel_TOExists", {u"Contacts"}},
    {u"RyxTavrel_FieldExists", {u"Contacts", u"Name"}},
    {u"RyxTavrel_LayoutExists", {u"Invoice List"}},
    {u"RyxTavrel_FindRecords", {u"Contacts", u"Name=Soak"}},
    {u"RyxTavrel_GetFieldValueByFind", {u"Contacts", u"Name", u"Name=Soak"}},
    {u"RyxTavrel_ExecuteSQL", {u"SELECT Name FROM Contacts"}},
    {u"RyxTavrel_ExecuteSQLEx", {u"", u"SELECT Name, City FROM Contacts", u"1"}},
    {u"RyxTavrel_GetRecordDataRowCount", {}},
    {u"RyxTavrel_GetRecordDataColumnCount", {}},
    {u"RyxTavrel_GetRecordData", {u"0", u"1"}},
    {u"RyxTavrel_GetFieldValueByID", {u"Contacts", u"Name", u"1"}},
    {u"RyxTavrel_GetAsSQLDate", {u"1/31/2020"}},
    {u"RyxTavrel_GetAsSQLTime", {u"13:30"}},
    {u"RyxTavrel_GetAsSQLTimestamp", {u"1/31/2020 13:30"}},
    {u"RyxTavrel_GetFMErrorText", {u"102"}},
    {u"RyxTavrel_EscapeQuotes", {u"O'Brien"}},
    {u"RyxTavrel_Configure", {u"GET", u"DebugMode"}},
    {u"RyxTavrel_Version", {}},
};

constexpr int kSessions = 8;
constexpr int kRoundsPerSession = 6;  // each round: every read, then a stored row

TEST_F(PluginTest, EightSessionsReadAndStoreWhileIdleWorksOffTheQueue) {
  hostdb::Status status;
  auto engine = ryxhost::openDemoSolution({}, &status);
  ASSERT_TRUE(engine) << status.message;
  ryxhost::setHostEngine(engine);
  ASSERT_EQ(start(), kInitLoaded);
  const long live = ryxhost::liveObjects();

  std::atomic<int> running{kSessions};
  std::atomic<int> calls{0};
  std::atomic<int> faults{0};
  std::vector<std::thread> sessions;
  for (int s = 1; s <= kSessions; ++s) {
    sessions.emplace_back([&, s] {
      for (int round = 0; round < kRoundsPerSession; ++round) {
        std::vector<Call> work = kReads;
        work.push_back({u"RyxTavrel_AddRecord",
                        {u"Contacts", u"Name=Soak " + std::u16string(1, u'0' + s) + u"-" +
                                          std::u16string(1, u'0' + round)}});
        work.push_back({u"RyxTavrel_ExecuteSQL",
                        {u"INSERT INTO Contacts (Name) VALUES ('Soak SQL')"}});
        for (const Call& c : work) {
          std::vector<ryxhost::HostValue> values;
          for (const std::u16string& parameter : c.parameters)
            values.push_back(ryxhost::HostValue::fromText(parameter));
          const ryxhost::FunctionCall result = call(c.function, values, s);
          ++calls;
          // A text, or a number for the tests of existence.
          if (!result.called || result.error != 0 ||
              result.result.text.find(u"caught an unhandled exception") != std::u16string::npos)
            ++faults;
        }
      }
      --running;
    });
  }
  // The host's idle messages, which work off the queued statements, until every session is
  // done, and a few more to empty the queue.
  int idles = 0;
  while (running.load() > 0) {
    plugin().idle(0, 1);
    ++idles;
  }
  for (int i = 0; i < 5; ++i, ++idles) plugin().idle(0, 1);
  for (std::thread& session : sessions) session.join();

  // Every row the sessions stored through SQL is there.
  std::string count;
  ASSERT_TRUE(engine->file()->executeSQLText("SELECT COUNT(*) FROM Contacts WHERE Name = 'Soak SQL'",
                                             {}, ",", "\n", &count).ok());
  EXPECT_EQ(count, std::to_string(kSessions * kRoundsPerSession));
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(calls.load(),
            kSessions * kRoundsPerSession * static_cast<int>(kReads.size() + 2));
  // Each session keeps its stored rows until it ends.
  for (int s = 1; s <= kSessions; ++s) plugin().sessionShutdown(s);
  EXPECT_EQ(ryxhost::liveObjects(), live) << "host objects left behind";
  stop();
  ryxhost::setHostEngine(nullptr);
  std::printf("soak: %d sessions, %d calls, %d idle messages\n", kSessions, calls.load(), idles);
}

}  // namespace
