// RyxThread: the start with its limit, the command/state handshake and the shut-down.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/threads/RyxThread.h"
#include "fake_steady_clock.h"
#include "mac/RunLoop.h"

namespace {

// A one-way signal between threads.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> guard(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> guard(mutex_);
    opened_.wait(guard, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// What the worker saw; shared so that it outlives the thread object on the worker's side.
struct WorkerLog {
  Gate mayReport;  // the worker reports ready only once this opens
  Gate mayFinishAction;
  Gate actionStarted;
  Gate finished;  // the worker touches its object no more
  std::mutex mutex;
  std::vector<int> commands;  // every result of waitForThreadCommandChange

  std::vector<int> seen() {
    std::lock_guard<std::mutex> guard(mutex);
    return commands;
  }
};

// A worker that keeps the protocol, with gates for the test to hold it at each step.
class ProtocolThread : public RyxThread {
 public:
  explicit ProtocolThread(std::shared_ptr<WorkerLog> log) : log_(std::move(log)) {}

  void threadMain() override {
    std::shared_ptr<WorkerLog> log = log_;
    log->mayReport.wait();
    setThreadStateAndWake(RyxThreadStateIdle, true);
    for (;;) {
      const int command = waitForThreadCommandChange();
      {
        std::lock_guard<std::mutex> guard(log->mutex);
        log->commands.push_back(command);
      }
      if (command == RyxThreadCommandShutdown) break;
      log->actionStarted.open();
      log->mayFinishAction.wait();
      clearThreadCommand();
      setThreadStateAndWake(RyxThreadStateIdle, true);
    }
    log->finished.open();
  }

 private:
  std::shared_ptr<WorkerLog> log_;
};

// Counts the turns of the test thread's run loop.
class RunLoopTurns {
 public:
  RunLoopTurns() {
    previous_ = setRunLoopTurnHandler(
        [this](CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
          ++turns;
          if (mode != kCFRunLoopDefaultMode || seconds != 0 || !returnAfterSourceHandled)
            ++unexpectedArguments;
          return kCFRunLoopRunHandledSource;
        });
  }
  ~RunLoopTurns() { setRunLoopTurnHandler(previous_); }

  int turns = 0;
  int unexpectedArguments = 0;

 private:
  RunLoopTurnHandler previous_;
};

class RyxThreadTest : public ::testing::Test {
 protected:
  // Lets a started worker run to its end before the object goes.
  void TearDown() override {
    if (!started_) return;
    log_->mayReport.open();
    log_->mayFinishAction.open();
    clock_.setMode(FakeSteadyClock::TimeStandsStill);
    worker_.waitForThreadStateChange(1000);
    worker_.shutdownThread();
    log_->finished.wait();
  }

  int start() {
    started_ = true;
    return worker_.startThread();
  }

  // Starts a worker that reports ready at once.
  void startReady() {
    log_->mayReport.open();
    clock_.setMode(FakeSteadyClock::TimeStandsStill);
    ASSERT_EQ(start(), RyxThreadStateIdle);
  }

  FakeSteadyClock clock_;
  ScopedSteadyClock installed_{&clock_};
  RunLoopTurns runLoop_;
  std::shared_ptr<WorkerLog> log_ = std::make_shared<WorkerLog>();
  ProtocolThread worker_{log_};
  bool started_ = false;
};

// --- Start ----------------------------------------------------------------------------------

TEST_F(RyxThreadTest, AWorkerReadyAtOnceStartsWithinTheFirstWait) {
  startReady();
  EXPECT_EQ(clock_.nanoseconds(), 1000 * FakeSteadyClock::kNanosecondsPerSecond);
  EXPECT_EQ(runLoop_.turns, 0);
  EXPECT_EQ(worker_.state(), RyxThreadStateIdle);
  EXPECT_EQ(worker_.command(), RyxThreadCommandNone);
  EXPECT_NE(worker_.thread(), pthread_t{});
}

class RyxThreadStartLimitTest : public RyxThreadTest,
                                public ::testing::WithParamInterface<long> {};

TEST_P(RyxThreadStartLimitTest, AWorkerThatNeverReportsIsGivenUpAfterTenToElevenSeconds) {
  const long startNanoseconds = GetParam();
  clock_.set({2000, startNanoseconds});
  const long long before = clock_.nanoseconds();

  EXPECT_EQ(start(), 3);

  const long long waited = clock_.nanoseconds() - before;
  EXPECT_GE(waited, 10 * FakeSteadyClock::kNanosecondsPerSecond);
  EXPECT_LE(waited, 11250 * 1000000LL);
  EXPECT_EQ(waited % (250 * 1000000LL), 0);
  // The loop turns after every wait but the last, with nothing to wait for.
  EXPECT_EQ(runLoop_.turns, clock_.waits() - 1);
  EXPECT_EQ(runLoop_.unexpectedArguments, 0);
  // The worker is left running, still starting up.
  EXPECT_EQ(worker_.state(), RyxThreadStateBusy);
}

INSTANTIATE_TEST_SUITE_P(StartWithinTheSecond, RyxThreadStartLimitTest,
                         ::testing::Values(0L, 1L, 500000000L, 999999999L));

TEST_F(RyxThreadTest, AWorkerThatMissedTheLimitCanStillReportLater) {
  ASSERT_EQ(start(), 3);
  log_->mayReport.open();
  clock_.setMode(FakeSteadyClock::TimeStandsStill);
  EXPECT_EQ(worker_.waitForThreadStateChange(150), RyxThreadStateIdle);
}

TEST_F(RyxThreadTest, AFailedWaitEndsTheStart) {
  clock_.setMode(FakeSteadyClock::FailWaits);
  EXPECT_EQ(start(), -1);
  EXPECT_EQ(runLoop_.turns, 0);
}

// --- Handshake ------------------------------------------------------------------------------

TEST_F(RyxThreadTest, WaitingOnAnIdleWorkerReturnsAtOnce) {
  startReady();
  clock_.setMode(FakeSteadyClock::TimePassesAtOnce);
  const int waitsBefore = clock_.waits();
  EXPECT_EQ(worker_.waitForThreadStateChange(150), RyxThreadStateIdle);
  EXPECT_EQ(clock_.waits(), waitsBefore);
}

TEST_F(RyxThreadTest, RunIsBusyUntilTheWorkerReportsIdle) {
  startReady();
  worker_.runThread();
  EXPECT_EQ(worker_.state(), RyxThreadStateBusy);
  log_->actionStarted.wait();
  EXPECT_EQ(worker_.command(), RyxThreadCommandRun);

  clock_.setMode(FakeSteadyClock::TimePassesAtOnce);
  EXPECT_EQ(worker_.waitForThreadStateChange(150), 3);

  log_->mayFinishAction.open();
  clock_.setMode(FakeSteadyClock::TimeStandsStill);
  EXPECT_EQ(worker_.waitForThreadStateChange(150), RyxThreadStateIdle);
  EXPECT_EQ(worker_.command(), RyxThreadCommandNone);
  EXPECT_EQ(log_->seen(), std::vector<int>{RyxThreadCommandRun});
}

TEST_F(RyxThreadTest, RunsOneActionPerCommand) {
  startReady();
  log_->mayFinishAction.open();
  for (int i = 0; i < 3; ++i) {
    worker_.runThread();
    ASSERT_EQ(worker_.waitForThreadStateChange(150), RyxThreadStateIdle);
  }
  EXPECT_EQ(log_->seen(), (std::vector<int>{1, 1, 1}));
}

// --- Shut-down ------------------------------------------------------------------------------

// A joinable worker is waited for until its thread has gone, also when it was stopped busy.
TEST(RyxThreadJoinTest, AJoinableWorkerIsJoinedAfterItLeaves) {
  auto log = std::make_shared<WorkerLog>();
  ProtocolThread worker(log);
  worker.setJoinable(true);
  log->mayReport.open();
  ASSERT_EQ(worker.startThread(), RyxThreadStateIdle);
  worker.runThread();
  log->actionStarted.wait();
  worker.shutdownThread();  // busy: the handle is forgotten, the join still finds the thread
  log->mayFinishAction.open();
  log->finished.wait();
  EXPECT_TRUE(worker.joinThread());
  EXPECT_TRUE(worker.joinThread());  // once joined, there is nothing more to join
}

TEST_F(RyxThreadTest, ShutdownOfAnIdleWorkerPostsTheCommand) {
  startReady();
  worker_.shutdownThread();
  EXPECT_EQ(worker_.command(), RyxThreadCommandShutdown);
  log_->finished.wait();
  EXPECT_EQ(log_->seen(), std::vector<int>{RyxThreadCommandShutdown});
}

// A busy worker is stopped without a signal: it finishes its action, then leaves.
TEST_F(RyxThreadTest, ShutdownOfABusyWorkerLetsItFinishThenLeave) {
  startReady();
  worker_.runThread();
  log_->actionStarted.wait();

  worker_.shutdownThread();
  EXPECT_EQ(worker_.command(), RyxThreadCommandShutdown);
  EXPECT_EQ(worker_.thread(), pthread_t{});

  log_->mayFinishAction.open();
  log_->finished.wait();
  EXPECT_EQ(log_->seen(), (std::vector<int>{RyxThreadCommandRun, RyxThreadCommandShutdown}));
}

TEST_F(RyxThreadTest, ClearingTheCommandKeepsAPostedShutdown) {
  RyxThread thread;
  thread.setCommand(RyxThreadCommandRun);
  thread.clearThreadCommand();
  EXPECT_EQ(thread.command(), RyxThreadCommandNone);
  thread.setCommand(RyxThreadCommandShutdown);
  thread.clearThreadCommand();
  EXPECT_EQ(thread.command(), RyxThreadCommandShutdown);
}

// --- The entry --------------------------------------------------------------------------------

TEST(RyxThreadStartCallbackTest, RunsThreadMainOfTheObjectOnly) {
  EXPECT_EQ(ryxThreadStartCallback(nullptr), nullptr);

  struct Counting : RyxThread {
    void threadMain() override { ++runs; }
    int runs = 0;
  } object;
  EXPECT_EQ(ryxThreadStartCallback(&object), nullptr);
  EXPECT_EQ(object.runs, 1);
}

}  // namespace
