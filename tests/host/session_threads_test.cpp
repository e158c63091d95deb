// Calls from several threads at once: each session's requests are recorded apart and in order.
#include <string>
#include <thread>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"

using namespace ryxhost;

namespace {

// Runs two sessions on two threads against one host and checks that neither disturbs the other's
// requests or results. Each thread makes an environment of its own, whose session id the host
// records with a request or hands to a callback. The threads' work is judged after both are
// joined; the second test also reads the function list while they run.
class SessionThreadsTest : public HostTest {};

TEST_F(SessionThreadsTest, SessionsOnSeveralThreadsAreRecordedApart) {
  constexpr int kCalls = 200;
  auto work = [](fmx::ptrtype session) {
    Owned<fmx::ExprEnv> env = newEnvironment(session);
    for (int i = 0; i < kCalls; ++i) {
      fmx::TextAutoPtr calculation;
      const std::u16string units = u"N" + utf16FromUTF8(std::to_string(i));
      calculation->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(units.data()),
                                           static_cast<fmx::uint32>(units.size()));
      fmx::DataAutoPtr result;
      env->Evaluate(*calculation, *result);
    }
  };
  std::thread first(work, 1), second(work, 2);
  first.join();
  second.join();

  // Counts the requests met so far, indexed by session id, with slot 0 unused. The two sessions
  // may interleave freely, but within one the texts must run N0, N1, N2 and so on.
  std::vector<int> next(3, 0);
  for (const RecordingEngine::Request& request : recordingEngine().requests()) {
    ASSERT_TRUE(request.sessionId == 1 || request.sessionId == 2);
    EXPECT_EQ(request.text, u"N" + utf16FromUTF8(std::to_string(next[request.sessionId]++)));
  }
  EXPECT_EQ(next[1], kCalls);
  EXPECT_EQ(next[2], kCalls);
}

// Answers with the calling session's id, so a call that ran in the wrong session shows as a wrong
// number.
fmx::errcode sessionCallback(fmx::int16, const fmx::ExprEnv& env, const fmx::DataVect&,
                             fmx::Data& result) {
  fmx::FixPtAutoPtr number;
  number->AssignInt(static_cast<fmx::int32>(env.SessionID()));
  result.SetAsNumber(*number);
  return 0;
}

TEST_F(SessionThreadsTest, ARegisteredFunctionServesSeveralThreadsAtOnce) {
  {
    fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
    Owned<fmx::Text> name = newText(u"RyxTavrel_Session");
    ASSERT_EQ(
        fmx::ExprEnv::RegisterExternalFunction(*id, 1, *name, *name, 0, 0, 0, sessionCallback), 0);
  }
  // Each thread writes its own element, so the counts need no lock.
  std::vector<int> wrong(3, 0);
  auto work = [&wrong](fmx::ptrtype session) {
    Owned<fmx::ExprEnv> env = newEnvironment(session);
    for (int i = 0; i < 200; ++i) {
      FunctionCall call = callFunction(*env, u"RyxTavrel_Session", {});
      if (call.error != 0 || call.result != HostValue::fromNumber(static_cast<double>(session)))
        ++wrong[session];
    }
  };
  std::thread first(work, 1), second(work, 2);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(registeredFunctions().size(), 1u);
  first.join();
  second.join();
  EXPECT_EQ(wrong[1], 0);
  EXPECT_EQ(wrong[2], 0);
}

}  // namespace
