// Function registration with the host: what the host records, what it refuses, and a call of a
// registered function by name as the host's calculations make it.
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"

using namespace ryxhost;

namespace {

// Registers plug-in functions through fmx::ExprEnv and checks what the host records, refuses and
// calls by name. The fixture's registerFunction and unregisterFunction make the host's calls under
// a four-character plug-in id; registeredFunctions, registrationLog and callFunction then show
// what came of them. echoCallback notes its calls in gSeen, so a test can tell a call that reached
// the callback from one the host turned away before it. SetUp resets the host and clears gSeen,
// which is why the tests can expect exact counts and log positions.
struct SeenCall {
  fmx::int16 functionId = 0;
  fmx::ptrtype session = 0;
  std::vector<HostValue> parameters;
};
// An external function has a fixed signature with no room for a pointer of the test's own, so what
// the callback saw has to travel through a variable at namespace scope.
std::vector<SeenCall> gSeen;

// Answers with its first parameter's text, or leaves the result alone without parameters.
fmx::errcode echoCallback(fmx::int16 functionId, const fmx::ExprEnv& env,
                          const fmx::DataVect& parameters, fmx::Data& result) {
  // valuesOf turns the parameters into HostValues, which the test can still compare after the call
  // has ended.
  gSeen.push_back(SeenCall{functionId, env.SessionID(), valuesOf(parameters)});
  if (parameters.Size() > 0) {
    fmx::LocaleAutoPtr locale;
    result.SetAsText(parameters.AtAsText(0), *locale);
  }
  return 0;
}

// Writes no result and answers 17, which differs from echoCallback's 0 and from the host's own
// 12xx answers in these tests.
fmx::errcode failingCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&) {
  return 17;
}

class RegistrationTest : public HostTest {
 protected:
  // gSeen outlives a test, so calls noted by an earlier one would spoil the counts here if it were
  // not cleared.
  void SetUp() override {
    HostTest::SetUp();
    gSeen.clear();
  }

  // A null description goes through RegisterExternalFunction, any other, even an empty one,
  // through RegisterExternalFunctionEx. The last character completes the plug-in id: 't' gives
  // "Ryxt", 'X' gives "RyxX".
  static fmx::errcode registerFunction(fmx::int16 id, const std::u16string& name,
                                       fmx::int16 minArgs, fmx::int16 maxArgs,
                                       const std::u16string* description = nullptr,
                                       fmx::ExternalFunction callback = echoCallback,
                                       char last = 't') {
    fmx::QuadCharAutoPtr pluginId('R', 'y', 'x', last);
    fmx::TextAutoPtr nameText, prototype, descriptionText;
    assign(*nameText, name);
    assign(*prototype, name + u"( Text )");
    if (!description)
      return fmx::ExprEnv::RegisterExternalFunction(*pluginId, id, *nameText, *prototype, minArgs,
                                                    maxArgs, 0xFF01, callback);
    assign(*descriptionText, *description);
    return fmx::ExprEnv::RegisterExternalFunctionEx(
        *pluginId, id, *nameText, *prototype, *descriptionText, minArgs, maxArgs, 0xFF01, callback);
  }

  static fmx::errcode unregisterFunction(fmx::int16 id) {
    fmx::QuadCharAutoPtr pluginId('R', 'y', 'x', 't');
    return fmx::ExprEnv::UnRegisterExternalFunction(*pluginId, id);
  }

  // The length counts 16-bit units, so the text needs no closing zero and a surrogate pair counts
  // as two.
  static void assign(fmx::Text& text, const std::u16string& units) {
    text.AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(units.data()),
                                 static_cast<fmx::uint32>(units.size()));
  }
};

TEST_F(RegistrationTest, TheHostRecordsEverythingARegistrationPasses) {
  const std::u16string description = u"Echo e RyxTavrel Ryx Tavrel|Returns its text.";
  ASSERT_EQ(registerFunction(40, u"RyxTavrel_Echo", 1, 1, &description), 0);
  ASSERT_EQ(registerFunction(1000, u"RyxTavrel_Version", 0, -1), 0);

  // The functions come back in the order they were registered, which the fixed positions below
  // rely on.
  std::vector<RegisteredFunction> functions = registeredFunctions();
  ASSERT_EQ(functions.size(), 2u);
  const RegisteredFunction& echo = functions[0];
  EXPECT_EQ(echo.pluginId, "Ryxt");
  EXPECT_EQ(echo.functionId, 40);
  EXPECT_EQ(echo.name, u"RyxTavrel_Echo");
  EXPECT_EQ(echo.prototype, u"RyxTavrel_Echo( Text )");
  EXPECT_EQ(echo.description, description);
  EXPECT_EQ(echo.minArgs, 1);
  EXPECT_EQ(echo.maxArgs, 1);
  EXPECT_EQ(echo.flags, 0xFF01u);
  EXPECT_EQ(echo.callback, &echoCallback);
  // No description at all is kept apart from an empty one.
  EXPECT_EQ(functions[1].description, std::nullopt);
  EXPECT_EQ(functions[1].maxArgs, -1);

  std::vector<RegistrationCall> log = registrationLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, RegistrationCall::RegisterEx);
  EXPECT_EQ(log[1].kind, RegistrationCall::Register);
  EXPECT_EQ(log[1].name, u"RyxTavrel_Version");
}

TEST_F(RegistrationTest, AnIdRegisteredTwiceOrRefusedIsNotRegistered) {
  ASSERT_EQ(registerFunction(40, u"RyxTavrel_Echo", 1, 1), 0);
  EXPECT_EQ(registerFunction(40, u"RyxTavrel_Other", 1, 1), 1210);
  // The same id under another plug-in id is another function.
  EXPECT_EQ(registerFunction(40, u"Other_Echo", 1, 1, nullptr, echoCallback, 'X'), 0);

  // The refusal is set for the id before the attempt. The attempt still enters the log with its
  // answer 1300, but adds no function: the two counted below are Echo and Other_Echo.
  refuseRegistration(50, 1300);
  EXPECT_EQ(registerFunction(50, u"RyxTavrel_ExecuteSQL", 1, -1), 1300);
  EXPECT_FALSE(registeredFunction(u"RyxTavrel_ExecuteSQL"));
  EXPECT_EQ(registeredFunctions().size(), 2u);
  EXPECT_EQ(registrationLog().back().answer, 1300);
}

TEST_F(RegistrationTest, UnregisteringRemovesTheFunctionAndUnknownIdsAreAnswered) {
  ASSERT_EQ(registerFunction(40, u"RyxTavrel_Echo", 1, 1), 0);
  EXPECT_EQ(unregisterFunction(2010), 1224);
  EXPECT_EQ(unregisterFunction(40), 0);
  EXPECT_TRUE(registeredFunctions().empty());
  EXPECT_EQ(unregisterFunction(40), 1224);

  std::vector<RegistrationCall> log = registrationLog();
  // The log holds failed calls too: register 40, unregister 2010 (1224), unregister 40 (0),
  // unregister 40 again (1224).
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].kind, RegistrationCall::Unregister);
  EXPECT_EQ(log[1].functionId, 2010);

  // Registered again after it was removed.
  EXPECT_EQ(registerFunction(40, u"RyxTavrel_Echo", 1, 1), 0);
}

TEST_F(RegistrationTest, ACallByNameReachesTheCallbackAsTheHostMakesIt) {
  ASSERT_EQ(registerFunction(40, u"RyxTavrel_Echo", 1, 2), 0);
  Owned<fmx::ExprEnv> env = newEnvironment(42);

  // The name is found although its letter case differs from the registered one, and the second
  // argument has to arrive as a date, not as text.
  FunctionCall call = callFunction(*env, u"ryxtavrel_ECHO",
                                   {HostValue::fromText(u"hi"), HostValue::fromDate(2024, 3, 5)});
  EXPECT_TRUE(call.called);
  EXPECT_EQ(call.error, 0);
  EXPECT_EQ(call.result, HostValue::fromText(u"hi"));
  EXPECT_EQ(call.resultWrites.writes, 1);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].functionId, 40);
  EXPECT_EQ(gSeen[0].session, 42u);
  EXPECT_EQ(gSeen[0].parameters[1], HostValue::fromDate(2024, 3, 5));
}

TEST_F(RegistrationTest, AResultTheCallbackDoesNotWriteStaysAsTheHostPassedIt) {
  ASSERT_EQ(registerFunction(1000, u"RyxTavrel_Version", 0, -1), 0);
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  FunctionCall call = callFunction(*env, u"RyxTavrel_Version", {}, HostValue::fromText(u"before"));
  EXPECT_TRUE(call.called);
  EXPECT_EQ(call.result, HostValue::fromText(u"before"));
  // The text alone could not tell an untouched result from one rewritten with the same words; the
  // count of writes can.
  EXPECT_EQ(call.resultWrites.writes, 0);
}

TEST_F(RegistrationTest, ParameterCountsAndNamesAreCheckedBeforeTheCallback) {
  ASSERT_EQ(registerFunction(40, u"RyxTavrel_Echo", 1, 2), 0);
  ASSERT_EQ(registerFunction(50, u"RyxTavrel_Many", 0, -1), 0);
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  const HostValue x = HostValue::fromText(u"x");

  // The function takes one or two parameters: none gives 1201, three give 1202. An unknown name
  // gives 1224.
  EXPECT_EQ(callFunction(*env, u"RyxTavrel_Echo", {}).error, 1201);
  EXPECT_EQ(callFunction(*env, u"RyxTavrel_Echo", {x, x, x}).error, 1202);
  EXPECT_EQ(callFunction(*env, u"RyxTavrel_Nothing", {x}).error, 1224);
  EXPECT_FALSE(callFunction(*env, u"RyxTavrel_Nothing", {x}).called);
  EXPECT_TRUE(gSeen.empty());

  // A maximum of -1 sets no upper limit, so 40 parameters pass, whatever the prototype says.
  EXPECT_EQ(callFunction(*env, u"RyxTavrel_Many", std::vector<HostValue>(40, x)).error, 0);
  EXPECT_EQ(gSeen.size(), 1u);
}

TEST_F(RegistrationTest, TheCallbacksAnswerIsTheCallsError) {
  ASSERT_EQ(registerFunction(60, u"RyxTavrel_Fail", 0, 0, nullptr, failingCallback), 0);
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  EXPECT_EQ(callFunction(*env, u"RyxTavrel_Fail", {}).error, 17);
}

}  // namespace
