// The frame of every calculation function: the prologue's session, preferences reload,
// parameter extraction and lock, and the epilogue's conversion of each result type.
#include "frame/FunctionFrame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/threads/RyxLock.h"
#include "core/fake_steady_clock.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "frame/PluginPrefs.h"
#include "sdk/HostControl.h"

namespace {

using ryxhost::HostValue;

std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

std::u16string u16(const ucstring& text) { return std::u16string(text.begin(), text.end()); }

// Serves twice: as the probe's sign that the lock is taken, and as the tail of the prologue's own
// error when its lock times out.
const std::string kTimedOut = "Timed out trying to get Plugin Config Lock.";

// Returns an empty text if the lock was free and the time-out text if it was held. The wait of 0
// matters because the caller may itself hold the lock while it waits in get(); a patient probe
// would stall. The async policy forces a real second thread, as a deferred call would run on the
// caller's. A lock that was had is given back by the thread that took it.
std::string lockFromOtherThread() {
  return std::async(std::launch::async, [] {
           ucstring error = lockPluginConfigLock(0);
           if (error.empty()) unlockPluginConfigLock();
           return utf8(error);
         })
      .get();
}

// Preferences that only note how they were asked to load, and whether the configuration
// lock was held meanwhile.
class NotingPrefs : public PluginPrefs {
 public:
  bool load(bool force) override {
    forces.push_back(force);
    // Probing from inside load shows the state at that very moment; after functionBegin returns,
    // the lock is free again and there would be nothing to see.
    lockHeld = lockFromOtherThread() == kTimedOut;
    return true;
  }
  std::vector<bool> forces;
  bool lockHeld = false;
};

// Makes the lock that the prologue takes after finding the session answer a time-out: the
// session look-up reads the clock for its lock first, the prologue's own lock second.
class FunctionBeginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    // Threaded mode is switched on before the lock is created, and the tear-down switches it off
    // only after the lock is destroyed, so the lock lives wholly within that mode.
    setRyxMultiThreaded(true);
    createPluginConfigLock();
    buildStore(&prefs_);
    setPluginHostFacts(56, 0, u"Pro 19.0"_uc);
  }

  void TearDown() override {
    // The table holds plain pointers to the session records that the prologue added, and the test
    // deletes them itself.
    for (PluginVariables* record : table_) delete record;
    table_.clear();
    // The store goes while the table and the preferences it points to still exist, and before the
    // lock is destroyed.
    setPluginConfig(nullptr);
    destroyPluginConfigLock();
    setRyxMultiThreaded(false);
    setPluginHostFacts(0, 0, ucstring());
    ryxhost::clearFailures();
  }

  // A null prefs and withPrefs = false are different states: the first stores a variable that
  // holds null, the second stores no variable, and the prologue reports each with its own text.
  void buildStore(const PluginPrefs* prefs, bool withPrefs = true) {
    auto store = std::make_unique<RyxVariableArray>();
    store->addPointerVariable(u"PluginVarsCache"_uc, &table_, false);
    if (withPrefs) store->addPointerVariable(u"PluginPrefs"_uc, prefs, false);
    setPluginConfig(std::move(store));
  }

  // Runs the prologue for session 1 with these parameters.
  std::string begin(const std::vector<HostValue>& values, PluginVariables** session,
                    RyxVariableArray* parameters) {
    // The environment and the parameter vector last only for this call, so what the parameters
    // array holds afterwards must be its own copy.
    auto environment = ryxhost::newEnvironment(1);
    auto vect = ryxhost::newDataVect(values);
    return utf8(functionBegin(session, *environment, *vect, parameters));
  }

  NotingPrefs prefs_;
  PluginVariablesList table_;
};

// --- Prologue -------------------------------------------------------------------------------

TEST_F(FunctionBeginTest, ExtractsEveryParameterInOrderUnnamed) {
  PluginVariables* session = nullptr;
  RyxVariableArray parameters;
  ASSERT_EQ(begin({HostValue::fromText(u"abc"), HostValue::fromNumber(2.5),
                   HostValue::emptyOf(fmx::Data::kDate), HostValue::fromDate(2024, 2, 29),
                   HostValue::fromBoolean(true)},
                  &session, &parameters),
            "");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->sessionID(), 1u);
  // One load per call, and not a forced one.
  EXPECT_EQ(prefs_.forces, std::vector<bool>{false});
  EXPECT_TRUE(prefs_.lockHeld);

  const RyxVariableList& list = parameters.variableArray();
  ASSERT_EQ(list.size(), 5u);
  // Gathers pointers so that the items can be checked by position. They stay valid because the
  // list is not changed after this.
  std::vector<const RyxVariable*> p;
  for (const RyxVariable& v : list) {
    EXPECT_TRUE(v.name().empty());
    p.push_back(&v);
  }
  EXPECT_EQ(p[0]->type(), RyxVariableTypeString);
  EXPECT_EQ(utf8(p[0]->stringValue()), "abc");
  EXPECT_EQ(p[1]->type(), RyxVariableTypeFloat);
  EXPECT_EQ(p[1]->floatValue(), 2.5);
  // A parameter that cannot be read keeps its place.
  EXPECT_EQ(p[2]->type(), RyxVariableTypeUndefined);
  EXPECT_EQ(p[3]->type(), RyxVariableTypeDate);
  EXPECT_EQ(p[3]->timestampValue().decodeDate().day, 29);
  EXPECT_EQ(p[4]->type(), RyxVariableTypeInteger);
  EXPECT_EQ(p[4]->integerValue(), 1);

  // The lock is given back.
  EXPECT_EQ(lockFromOtherThread(), "");
}

TEST_F(FunctionBeginTest, WithoutParametersOrOutputsItStillFindsTheSessionAndReloads) {
  // A null session pointer is accepted, and an empty parameter vector leaves the array empty
  // without an error.
  RyxVariableArray parameters;
  EXPECT_EQ(begin({}, nullptr, &parameters), "");
  EXPECT_TRUE(parameters.variableArray().empty());
  EXPECT_EQ(begin({HostValue::fromText(u"unread")}, nullptr, nullptr), "");
  // Two calls give two loads but only one record in the table: the second call finds the session
  // that the first one made.
  EXPECT_EQ(prefs_.forces, (std::vector<bool>{false, false}));
  EXPECT_EQ(table_.size(), 1u);
}

// A failed buffer allocation loses that one text; the session reads the next call's again.
TEST_F(FunctionBeginTest, FailedBufferAllocationDoesNotEmptyLaterParameters) {
  PluginVariables* session = nullptr;
  RyxVariableArray first;
  PluginParameterInternal::failNextAllocation();
  ASSERT_EQ(begin({HostValue::fromText(u"abc")}, &session, &first), "");
  // The loss is silent: the call reported no error, and the parameter is there but empty.
  EXPECT_EQ(utf8(first.variableArray().front().stringValue()), "");

  RyxVariableArray second;
  ASSERT_EQ(begin({HostValue::fromText(u"abc"), HostValue::fromText(u"de")}, &session, &second),
            "");
  ASSERT_EQ(second.variableArray().size(), 2u);
  EXPECT_EQ(utf8(second.variableArray().front().stringValue()), "abc");
  EXPECT_EQ(utf8(second.variableArray().back().stringValue()), "de");
  // The buffer has been allocated again and has room for more than the three characters of "abc".
  EXPECT_GT(session->parameter().bufferSize(), 3u);
}

TEST_F(FunctionBeginTest, SessionErrorComesBackUnchangedBeforeAnythingElse) {
  // This store has the preferences but no session table, so the very first look-up fails.
  auto store = std::make_unique<RyxVariableArray>();
  store->addPointerVariable(u"PluginPrefs"_uc, &prefs_, false);
  setPluginConfig(std::move(store));
  // A pointer that is certainly not null and not a session; it is only compared, never followed,
  // to show that the output stays as it was.
  PluginVariables* session = reinterpret_cast<PluginVariables*>(this);
  EXPECT_EQ(begin({HostValue::fromText(u"x")}, &session, nullptr),
            "Could not get PluginVarsCache Config Var: Plugin Config Variable not found.");
  EXPECT_EQ(session, reinterpret_cast<PluginVariables*>(this));
  // No load was noted, so the session comes before the preferences and an error there ends the
  // prologue.
  EXPECT_TRUE(prefs_.forces.empty());
  EXPECT_EQ(lockFromOtherThread(), "");
}

TEST_F(FunctionBeginTest, LockTimeOutIsReportedWithTheSessionAlreadyFound) {
  // The session table's lock is had; the prologue's own lock times out.
  ryx_internal::failNextTryLock(ETIMEDOUT, 1);
  PluginVariables* session = nullptr;
  RyxVariableArray parameters;
  EXPECT_EQ(begin({HostValue::fromText(u"x")}, &session, &parameters),
            "Could not get Plugin Config Lock: " + kTimedOut);
  // The session output is set even though the call failed, so a caller has to go by the error text
  // and not by the pointer. Neither the parameters nor the preferences were reached.
  EXPECT_NE(session, nullptr);
  EXPECT_TRUE(parameters.variableArray().empty());
  EXPECT_TRUE(prefs_.forces.empty());
}

TEST_F(FunctionBeginTest, PreferencesErrorsReleaseTheLock) {
  struct Case {
    const char* name;
    bool withVariable;
    std::string expected;
  } cases[] = {
      {"no variable", false, "Could not get PluginPrefs Config Var: Plugin Config Variable not found."},
      {"null object", true, "PluginPrefs Config Var is NULL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fixture's store for each case; the null preferences make the second case find
    // the variable but no object behind it.
    buildStore(nullptr, c.withVariable);
    RyxVariableArray parameters;
    EXPECT_EQ(begin({HostValue::fromText(u"x")}, nullptr, &parameters), c.expected);
    EXPECT_TRUE(parameters.variableArray().empty());
    // These errors arise after the lock is taken, so an early return that skipped the unlock would
    // show here as a time-out.
    EXPECT_EQ(lockFromOtherThread(), "");
  }
}

TEST_F(FunctionBeginTest, HostFailureDuringExtractionPassesThroughWithTheLockReleased) {
  RyxVariableArray parameters;
  // Fails the fetch of the first parameter, which happens under the lock. The host's out-of-memory
  // code arrives as std::bad_alloc, so the lock must be released by unwinding and not by a line at
  // the end of the function.
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_DataVect_At");
  EXPECT_THROW(begin({HostValue::fromText(u"x")}, nullptr, &parameters), std::bad_alloc);
  EXPECT_EQ(lockFromOtherThread(), "");
}

// --- Epilogue -------------------------------------------------------------------------------

RyxVariable integer(long value) {
  RyxVariable v;
  v.setType(RyxVariableTypeInteger);
  v._setIntegerValue(value);
  return v;
}

RyxVariable floating(double value) {
  RyxVariable v;
  v.setType(RyxVariableTypeFloat);
  v._setFloatValue(value);
  return v;
}

RyxVariable text(RyxVariableType type, const std::u16string& value) {
  RyxVariable v;
  v.setType(type);
  v.mutableStringValue() = ucstring(value.begin(), value.end());
  return v;
}

RyxVariable list(const std::vector<std::u16string>& lines) {
  RyxVariable v;
  v.setType(RyxVariableTypeList);
  for (const auto& line : lines) v.mutableListValue().push_back(ucstring(line.begin(), line.end()));
  return v;
}

RyxVariable array(bool withElement) {
  // Without the element the result is an empty array, which the epilogue treats differently from a
  // filled one.
  RyxVariable v;
  v.setType(RyxVariableTypeArray);
  if (withElement) v.mutableArrayValue().addIntegerVariable(u"a"_uc, 1, false);
  return v;
}

RyxVariable when(RyxVariableType type, RyxDateTimeComponents parts) {
  // The date, time and timestamp types are all given the full moment, so the tests show which
  // parts the epilogue leaves out for each.
  RyxVariable v;
  v.setType(type);
  v.mutableTimestampValue().encodeDateTime(parts);
  return v;
}

RyxVariable ofType(RyxVariableType type) {
  // The type is set but no value, for the types that the epilogue answers with its error text.
  RyxVariable v;
  v.setType(type);
  return v;
}

class FunctionEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ryxhost::resetHost(); }
  void TearDown() override { ryxhost::clearFailures(); }

  struct Written {
    HostValue value;
    ryxhost::WriteRecord writes;
  };

  static Written end(const RyxVariable& answer, const std::vector<HostValue>& parameters = {},
                     const HostValue& initial = HostValue::fromText(u"as passed")) {
    // The result starts out with a recognisable text, so one that was never written can be told
    // from one written as empty.
    auto result = ryxhost::newData(initial);
    auto vect = ryxhost::newDataVect(parameters);
    // Counted after the result and the parameter vector are made, so only objects that functionEnd
    // creates and keeps could change the number.
    const long objects = ryxhost::liveObjects();
    functionEnd(answer, *result, *vect);
    EXPECT_EQ(ryxhost::liveObjects(), objects);  // its own host objects are gone
    return {ryxhost::valueOf(*result), ryxhost::writesOf(*result)};
  }
};

TEST_F(FunctionEndTest, IntegersReachTheHostExactlyAlsoBeyond32Bits) {
  // Values that fit 32 bits are set as a number directly; from 2147483648 up and from -2147483649
  // down the last call is a conversion instead. Cutting to 32 bits would turn 4294967296 into 0
  // and 4294967303 into 7, which is why both are here. The rows stop at 2^53 either way, the range
  // in which each whole number has an exact double, so the cast in the expected value loses
  // nothing.
  const struct {
    long value;
    const char* lastCall;
  } cases[] = {
      {0, "FM_Data_SetAsNumber"},
      {7, "FM_Data_SetAsNumber"},
      {-1, "FM_Data_SetAsNumber"},
      {2147483647L, "FM_Data_SetAsNumber"},
      {-2147483648L, "FM_Data_SetAsNumber"},
      {2147483648L, "FM_Data_ConvertData"},    // 2^31
      {-2147483649L, "FM_Data_ConvertData"},
      {4294967296L, "FM_Data_ConvertData"},    // 2^32
      {4294967303L, "FM_Data_ConvertData"},    // 2^32 + 7
      {9007199254740992L, "FM_Data_ConvertData"},  // 2^53
      {-9007199254740992L, "FM_Data_ConvertData"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Written written = end(integer(c.value), {HostValue::fromText(u"p", 5)});
    EXPECT_EQ(written.value, HostValue::fromNumber(static_cast<double>(c.value)));
    EXPECT_EQ(written.writes.lastCall, c.lastCall);
  }
}

TEST_F(FunctionEndTest, EachResultTypeBecomesItsHostValue) {
  // The last part, 250, has to reach the host as 250000, a thousand times finer. The date case
  // drops the whole time of day, and the time case drops the date.
  const RyxDateTimeComponents moment{2024, 2, 29, 13, 5, 7, 250};
  // List items are joined with CR between them and none added at the end: "a", "b" and an empty
  // item give "a\rb\r", whose last CR only marks the empty third item. An empty numeric string
  // still becomes the number 0, and a pointer counts as no result at all.
  const struct {
    const char* name;
    RyxVariable answer;
    HostValue expected;
  } cases[] = {
      {"float", floating(2.5), HostValue::fromNumber(2.5)},
      {"numeric string", text(RyxVariableTypeNumericString, u"12.5"), HostValue::fromNumber(12.5)},
      {"empty numeric string", text(RyxVariableTypeNumericString, u""), HostValue::fromNumber(0)},
      {"list", list({u"a", u"b", u""}), HostValue::fromText(u"a\rb\r")},
      {"empty list", list({}), HostValue::fromText(u"")},
      {"date", when(RyxVariableTypeDate, moment), HostValue::fromDate(2024, 2, 29)},
      {"time", when(RyxVariableTypeTime, moment), HostValue::fromTime(13, 5, 7, 250000)},
      {"timestamp", when(RyxVariableTypeTimestamp, moment),
       HostValue::fromTimestamp(2024, 2, 29, 13, 5, 7, 250000)},
      {"string", text(RyxVariableTypeString, u"abc"), HostValue::fromText(u"abc")},
      {"array", array(true), HostValue::fromText(u16(array(true).variableAsString()))},
      {"undefined", ofType(RyxVariableTypeUndefined),
       HostValue::fromText(u"ERROR: Plugin Function did not set a result.")},
      {"pointer", ofType(RyxVariableTypePointer),
       HostValue::fromText(u"ERROR: Plugin Function did not set a result.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Written written = end(c.answer);
    EXPECT_EQ(written.value, c.expected);
    // Makes sure that the value was really written, above all for the empty list, which unlike an
    // empty string replaces what the host passed in.
    EXPECT_GT(written.writes.writes, 0);
  }
  // The array case takes its expected text from the same conversion that it tests, so this makes
  // sure that the text is not empty.
  EXPECT_FALSE(array(true).variableAsString().empty());
}

TEST_F(FunctionEndTest, EmptyStringOrArrayLeavesTheHostsValueAsPassedIn) {
  for (const RyxVariable& answer : {text(RyxVariableTypeString, u""), array(false)}) {
    const Written written = end(answer);
    EXPECT_EQ(written.value, HostValue::fromText(u"as passed"));
    // Not one write is recorded, so the old value was left alone and not written back.
    EXPECT_EQ(written.writes.writes, 0);
  }
}

TEST_F(FunctionEndTest, TextsCarryTheLocaleOfTheFirstParameter) {
  // The parameter's locale 5 has to come back on the result. A first parameter that is a number,
  // or no parameter at all, gives the system locale, as the next two checks show.
  EXPECT_EQ(end(text(RyxVariableTypeString, u"abc"), {HostValue::fromText(u"p", 5)}).value,
            HostValue::fromText(u"abc", 5));
  EXPECT_EQ(end(list({u"x"}), {HostValue::fromNumber(1)}).value.locale,
            fmx::Locale::kType_System);
  EXPECT_EQ(end(text(RyxVariableTypeString, u"abc")).value.locale, fmx::Locale::kType_System);
}

TEST_F(FunctionEndTest, HostFailurePassesThroughAndFreesItsObjects) {
  // Built by hand because end() has no way to count the objects after an exception has left it.
  auto result = ryxhost::newData(HostValue::fromText(u"as passed"));
  auto vect = ryxhost::newDataVect({});
  const long objects = ryxhost::liveObjects();
  ryxhost::failNextCall(fmx::kHostFailure, "FM_Data_SetAsText");
  EXPECT_THROW(functionEnd(text(RyxVariableTypeString, u"abc"), *result, *vect), std::exception);
  // The result and the vector are still alive and included in both counts, so an equal number
  // means that functionEnd freed its own objects while the exception passed through.
  EXPECT_EQ(ryxhost::liveObjects(), objects);
}

}  // namespace
