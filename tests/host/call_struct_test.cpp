// The call structure the host sends with its messages, and its two callbacks.
#include <cstdint>
#include <cstring>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"

using namespace ryxhost;

namespace {

class CallStructTest : public HostTest {};

// Reads the structure as raw bytes, so a change in packing or field order fails here even if every
// field still works by name.
TEST_F(CallStructTest, FieldsSitWhereTheHostPutsThem) {
  HostCallStruct call = newCallStruct(56);
  call->message = fmx::kMessageGetString;
  call->parameter1 = 131;
  call->parameter3 = 0x0000000500000004ULL;
  call->callResult = -2;
  // Multi-byte fields may sit at odd offsets, such as parameter1 at byte 17, so the wider ones are
  // copied out with memcpy instead of read through a cast pointer.
  const auto* bytes = reinterpret_cast<const unsigned char*>(call.get());
  fmx::int16 apiVersion;
  std::memcpy(&apiVersion, bytes, 2);
  EXPECT_EQ(apiVersion, 56);
  EXPECT_EQ(bytes[15], 7);
  EXPECT_EQ(bytes[17], 131);
  fmx::uint32 bufferSize;
  // parameter3 starts at byte 26 with its low half first: 0x0000000500000004 gives 4 here, and the
  // 5 lies in the four bytes after it.
  std::memcpy(&bufferSize, bytes + 26, 4);
  EXPECT_EQ(bufferSize, 4u);
  EXPECT_EQ(call->callResult, -2);
  // The result stays on an 8-byte boundary although fields before it are packed.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&call->callResult) % 8, 0u);
  EXPECT_NE(call->startScript, nullptr);
  EXPECT_NE(call->currentEnvironment, nullptr);
}

// A new environment has session 0. The callback fills in session 1 by default, or the session the
// test chose. When refused, it returns the code and leaves the environment at 0.
TEST_F(CallStructTest, TheCurrentEnvironmentIsFilledOrRefused) {
  HostCallStruct call = newCallStruct(56);
  fmx::ExprEnvAutoPtr env;
  EXPECT_EQ(env->SessionID(), 0u);
  EXPECT_EQ(call->currentEnvironment(env.get()), 0);
  EXPECT_EQ(env->SessionID(), 1u);

  setCurrentEnvironment(77);
  EXPECT_EQ(call->currentEnvironment(env.get()), 0);
  EXPECT_EQ(env->SessionID(), 77u);

  setNoCurrentEnvironment(100);
  fmx::ExprEnvAutoPtr other;
  EXPECT_EQ(call->currentEnvironment(other.get()), 100);
  EXPECT_EQ(other->SessionID(), 0u);
}

TEST_F(CallStructTest, ScriptStartsAreRecordedWithOrWithoutAParameter) {
  HostCallStruct call = newCallStruct(56);
  Owned<fmx::Text> file = newText(u"Sales");
  Owned<fmx::Text> script = newText(u"Refresh");
  Owned<fmx::Data> parameter = newData(HostValue::fromText(u"now"));

  EXPECT_EQ(call->startScript(file.get(), script.get(), 1, parameter.get()), 0);
  // The refused start is recorded too, hence two entries below. A null parameter is kept as
  // nullopt, which differs from an empty text.
  setStartScriptAnswer(100);
  EXPECT_EQ(call->startScript(file.get(), script.get(), 0, nullptr), 100);

  std::vector<StartedScript> scripts = startedScripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].fileName, u"Sales");
  EXPECT_EQ(scripts[0].scriptName, u"Refresh");
  EXPECT_EQ(scripts[0].control, 1);
  EXPECT_EQ(scripts[0].parameter, HostValue::fromText(u"now"));
  EXPECT_EQ(scripts[1].parameter, std::nullopt);
}

}  // namespace
