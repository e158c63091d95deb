// Sessions that keep and read their rows at the same time, each on its own thread, with the
// configuration lock in use as while the plug-in's worker runs.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "functions/FunctionCallbacks.h"
#include "functions/function_machine.h"

namespace {

using ryxhost::HostValue;

// Fixture that switches on multi-threaded mode and creates the configuration lock around each
// test, so that the callbacks run under the same locking as with a live worker thread.
class StoredRowsThreadTest : public FunctionMachine {
 protected:
  void SetUp() override {
    // The mode and the lock are in place before the base fixture sets up, and TearDown undoes the
    // steps in reverse, so the base fixture never runs without the lock.
    setRyxMultiThreaded(true);
    createPluginConfigLock();
    FunctionMachine::SetUp();
  }
  void TearDown() override {
    FunctionMachine::TearDown();
    destroyPluginConfigLock();
    setRyxMultiThreaded(false);
  }
};

TEST_F(StoredRowsThreadTest, EachSessionReadsBackOnlyItsOwnRows) {
  constexpr int kSessions = 4;
  constexpr int kRounds = 20;
  // Session s is answered with s rows, so both the count and the text tell sessions apart: session
  // 3 gets ("session 3", 0), ("session 3", 1) and ("session 3", 2).
  for (int s = 1; s <= kSessions; ++s) {
    ryxhost::SQLAnswer answer;
    for (int row = 0; row < s; ++row)
      answer.rows.push_back({HostValue::fromText(u"session " + std::u16string(1, u'0' + s)),
                             HostValue::fromNumber(row)});
    engine().answerStatement(u"SELECT " + std::u16string(1, u'0' + s), answer);
  }
  // Atomic because all the threads add to it. The threads only count mismatches, and the one
  // assertion runs after the joins.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // s is captured by value because the loop changes it while earlier threads are still running.
  for (int s = 1; s <= kSessions; ++s)
    threads.emplace_back([&, s] {
      const std::u16string sql = u"SELECT " + std::u16string(1, u'0' + s);
      const std::string own = "session " + std::to_string(s);
      for (int round = 0; round < kRounds; ++round) {
        call(&ExecuteSQLExFunctionCallback,
             {HostValue::fromText(u""), HostValue::fromText(sql), HostValue::fromNumber(1)},
             static_cast<fmx::ptrtype>(s));
        const Outcome count = call(&GetRecordDataRowCountFunctionCallback, {},
                                   static_cast<fmx::ptrtype>(s));
        // Row and column count from zero, so s - 1 is the session's last row.
        const Outcome cell = call(&GetRecordDataFunctionCallback,
                                  {HostValue::fromNumber(s - 1), HostValue::fromNumber(0)},
                                  static_cast<fmx::ptrtype>(s));
        if (count.text() != std::to_string(s) || cell.text() != own) failures.fetch_add(1);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
