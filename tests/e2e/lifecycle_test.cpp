// The host's life-cycle messages through the plug-in's real entry: init and its checks, get
// string, idle, sessions, application preferences and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <tuple>

#include "plugin_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Set just for AddressSanitizer builds, where the leak-check interface is included; elsewhere the
// check at the end of the shutdown test is compiled out.
#define RYX_LEAK_CHECK 1
#endif

using ryxhost::HostValue;
using ryxhost::RegistrationCall;

namespace {

// Takes its list by value, so the caller's list keeps its own order.
std::vector<fmx::int16> sorted(std::vector<fmx::int16> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

const std::u16string kVersionText = u"Ryx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1)";

// Every function's id, in registration order.
const std::vector<fmx::int16> kFunctionIds = {10,  20,  30,  40,  50,  55,  60,   70,   71,  72,
                                              73,  75,  80,  90,  100, 105, 106,  110,  120, 130,
                                              140, 144, 145, 146, 150, 160, 170,  180,  190, 200,
                                              210, 215, 216, 220, 230, 240, 1002, 1000, 1003};

// Keeps the order in which the host lists the functions, so a plain comparison with kFunctionIds
// checks the order as well as the ids.
std::vector<fmx::int16> registeredIds() {
  std::vector<fmx::int16> ids;
  for (const auto& function : ryxhost::registeredFunctions()) ids.push_back(function.functionId);
  return ids;
}

}  // namespace

// ---- Init ----

class InitMatrixTest : public PluginTest,
                       public ::testing::WithParamInterface<std::tuple<fmx::int16, fmx::uint8>> {};

// Runs 24 cases, six versions by four application types. Version 50 with type 2 loads and answers
// 56, 50 with type 3 answers -2, and 49 with type 3 answers -1.
TEST_P(InitMatrixTest, AnswersByVersionAndApplicationType) {
  const auto [apiVersion, appType] = GetParam();
  // Both bounds are inclusive: the matrix has 50 and 255 on them, and 49 and 256 just outside.
  const bool versionAccepted = apiVersion >= 50 && apiVersion <= 255;
  const bool loads = versionAccepted && appType < 3;
  // Read before init, so that the worker thread shows as exactly one more afterwards.
  const int threadsBefore = threadCountSettledAt(threadsOfTheProcess());

  const std::int64_t initAnswer = start(apiVersion, appType);

  // The version decides first: a host refused for its version gets -1 even when its application
  // type would be refused too.
  EXPECT_EQ(initAnswer, !versionAccepted ? -1 : (loads ? 56 : -2));
  if (loads) {
    EXPECT_EQ(registeredIds(), kFunctionIds);
    EXPECT_EQ(threadCount(), threadsBefore + 1) << "the worker runs";
    EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
  } else {
    // The log holds attempts as well as successes, so an empty one shows that a refused init did
    // not even try to register a function.
    EXPECT_TRUE(ryxhost::registrationLog().empty());
    EXPECT_EQ(threadCount(), threadsBefore) << "a refused plug-in starts no worker";
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, InitMatrixTest,
                         ::testing::Combine(::testing::Values<fmx::int16>(49, 50, 55, 56, 255, 256),
                                            ::testing::Values<fmx::uint8>(0, 1, 2, 3)));

// One refusal fails init but does not end the registration: the rows after the refused one are
// still offered to the host.
TEST_F(PluginTest, InitFailsWhenTheHostRefusesARegistration) {
  ryxhost::refuseRegistration(1000, 1210);
  EXPECT_EQ(start(), -2);
  // Every other row went in; Version was refused, withdrawn and refused once more.
  std::vector<fmx::int16> others = kFunctionIds;
  // The id must be in the list, since erasing at end() would be undefined behaviour.
  others.erase(std::find(others.begin(), others.end(), 1000));
  EXPECT_EQ(registeredIds(), others);
  // There are 39 rows with one attempt each; the withdrawal and the second attempt for Version
  // make 41 entries.
  EXPECT_EQ(ryxhost::registrationLog().size(), kFunctionIds.size() + 2);
}

// The host is not reset between stop and start, so the second init meets an id that is still
// registered from the first run and has to cope with it.
TEST_F(PluginTest, InitWorksAfterAShutdownThatCouldNotWithdrawAFunction) {
  for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(start(), kInitLoaded);
    ryxhost::failCall(30, code, "FM_ExprEnv_UnRegisterExternalFunction");
    stop();
    EXPECT_EQ(registeredIds().size(), 1u) << "only the id the host failed on stays";
    ASSERT_EQ(start(), kInitLoaded);
    // Compared sorted, because the id left over from the first run need not stand at its usual
    // place in the host's list.
    EXPECT_EQ(sorted(registeredIds()), sorted(kFunctionIds));
    EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
    stop();
    // With no failure arranged this time, shutdown withdraws the left-over id too, which also
    // gives the next round of the loop an empty host.
    EXPECT_TRUE(registeredIds().empty());
  }
}

// The first start is there to create the preferences folder. The file is then written by hand
// while the plug-in is down, so debug mode can come from nowhere but the file, early enough for
// init's own result to be logged.
TEST_F(PluginTest, TheInitResultIsLoggedWhenThePreferencesTurnDebugModeOn) {
  ASSERT_EQ(start(), kInitLoaded);
  const auto folders = filesNamed("2.1");
  ASSERT_EQ(folders.size(), 1u);
  stop();
  ryxhost::resetHost();
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the next start. The byte order mark is a literal of its own because the "D" after it is a hex
  // digit and would otherwise join the last escape.
  std::ofstream(folders.front() / "Ryx Tavrel Prefs", std::ios::binary)
      << "\xEF\xBB\xBF" "DebugMode=\"On\"";

  ASSERT_EQ(start(), kInitLoaded);
  // The tab in front ties the match to a whole last column, and the comparison below is made at
  // the end of the line because what precedes it differs from run to run.
  const std::string wanted = "\tglueInit: 56";
  bool logged = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
    if (entry.path().parent_path().filename() != "Ryx Tavrel Debug Logs") continue;
    std::ifstream in(entry.path());
    // Log lines end in a carriage return, so the default newline delimiter would not split them.
    for (std::string line; std::getline(in, line, '\r');)
      if (line.size() >= wanted.size() &&
          line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
        logged = true;
  }
  EXPECT_TRUE(logged) << "the result of init is in the log";
  // Compares just the first 21 characters, the fixed start of the answer.
  EXPECT_EQ(utf8(answer(u"RyxTavrel_Configure", {u"SET", u"DebugMode", u""}).substr(0, 21)),
            "Debugging turned off;");
}

TEST_F(PluginTest, InitAnswersMinusTwoWhenAHostCallFails) {
  // The first registration's host text cannot be made: a host failure inside init.
  ryxhost::failNextCall(fmx::kHostFailure, "FM_Text_Constructor1");
  EXPECT_EQ(start(), -2);
}

// Unlike the test of a failed withdrawal, the host is reset here too, so the second init starts
// with a fresh host while the plug-in's own statics live on in the same process.
TEST_F(PluginTest, StartsAgainAfterShutdown) {
  ASSERT_EQ(start(), kInitLoaded);
  stop();
  ryxhost::resetHost();
  ASSERT_EQ(start(), kInitLoaded);
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
}

// ---- Get string ----

struct GetStringCase {
  // Matters for id 131 alone in these cases: from 56 on the tenth character of the text is "Y",
  // where 50 and 55 get "n".
  fmx::int16 apiVersion;
  fmx::uint8 id;
  // Counted in UTF-16 units, not bytes: a size of 4 for id 131 gives the four characters "Ryxt".
  fmx::uint32 bufferSize;
  std::u16string written;  // empty: the buffer stays untouched
};

class GetStringTest : public PluginTest, public ::testing::WithParamInterface<GetStringCase> {};

TEST_P(GetStringTest, WritesTheTextCutToTheBufferAndNothingBeyond) {
  const GetStringCase& c = GetParam();
  constexpr fmx::unichar16 kGuard = 0xA5A5;
  constexpr std::size_t kGuardUnits = 8;
  // The extra units lie beyond the size the plug-in is told, so an overrun lands in memory the
  // test owns and can inspect. They also keep data() valid when the size is 0.
  std::vector<fmx::unichar16> buffer(c.bufferSize + kGuardUnits, kGuard);

  plugin().getString(c.apiVersion, c.id, c.bufferSize, buffer.data());

  const std::u16string written(buffer.begin(), buffer.begin() + c.written.size());
  EXPECT_EQ(utf8(written), utf8(c.written));
  // The check starts where the expected text ends, not where the buffer ends, so a terminator or
  // padding would fail too. For id 131 with size 64, 11 units are written and the other 53 plus
  // the 8 guards must be unchanged.
  EXPECT_TRUE(std::all_of(buffer.begin() + c.written.size(), buffer.end(), [](fmx::unichar16 unit) {
    return unit == kGuard;
  })) << "units written past the text";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, GetStringTest,
    ::testing::Values(
        GetStringCase{62, 128, 64, u"Ryx Tavrel"},
        GetStringCase{62, 129, 256,
                      u"Ryx Tavrel 2.1.0 (Ryx Core Version 5.4.4.1) - A Plug-in for FileMaker Pro "
                      u"that lets you work with your data through calculations."},
        GetStringCase{50, 131, 64, u"Ryxt1YnYYnn"}, GetStringCase{55, 131, 64, u"Ryxt1YnYYnn"},
        GetStringCase{56, 131, 64, u"Ryxt1YnYYYn"}, GetStringCase{62, 131, 64, u"Ryxt1YnYYYn"},
        GetStringCase{62, 131, 11, u"Ryxt1YnYYYn"}, GetStringCase{62, 131, 4, u"Ryxt"},
        GetStringCase{62, 128, 3, u"Ryx"}, GetStringCase{62, 129, 10, u"Ryx Tavrel"},
        GetStringCase{62, 128, 0, u""}, GetStringCase{62, 130, 64, u""},
        GetStringCase{62, 0, 64, u""}, GetStringCase{62, 255, 64, u""}));

TEST_F(PluginTest, GetStringWithoutABufferWritesNothing) {
  plugin().getString(kCurrentAPIVersion, 128, 64, nullptr);
  // With nowhere to write, the message is answered without calling the host at all.
  EXPECT_EQ(ryxhost::callCount(), 0u);
}

// ---- Idle ----

namespace {

// Kept at namespace scope because the replacement is a plain function pointer and can carry no
// state of its own.
std::atomic<int> gEnvironmentRequests{0};
fmx::CurrentEnvironmentCall gHostCurrentEnvironment = nullptr;

// Counts the request and passes it on, so the plug-in still gets the host's real answer.
fmx::errcode countingCurrentEnvironment(fmx::ExprEnv* environment) {
  ++gEnvironmentRequests;
  return gHostCurrentEnvironment(environment);
}

}  // namespace

class IdleTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    FMX_ExternCall& call = plugin().callStruct();
    // Saved before it is overwritten: the counting function forwards through this pointer and
    // TearDown puts it back.
    gHostCurrentEnvironment = call.currentEnvironment;
    call.currentEnvironment = &countingCurrentEnvironment;
    gEnvironmentRequests = 0;
  }
  void TearDown() override {
    plugin().callStruct().currentEnvironment = gHostCurrentEnvironment;
    PluginTest::TearDown();
  }
};

// Each request for the current environment marks an idle that did work: levels 0 to 3 make exactly
// one, higher levels return before making any.
TEST_F(IdleTest, LevelsUpToThreeWorkTheQueuesAndLaterLevelsDoNothing) {
  ASSERT_EQ(start(), kInitLoaded);
  for (const fmx::uint8 level : {0, 1, 2, 3}) {
    const int before = gEnvironmentRequests;
    plugin().idle(level, 1);
    // The level is converted to int because a uint8 would be printed as a character.
    EXPECT_EQ(gEnvironmentRequests, before + 1) << "level " << int(level);
  }
  for (const fmx::uint8 level : {4, 5, 255}) {
    const int before = gEnvironmentRequests;
    plugin().idle(level, 1);
    EXPECT_EQ(gEnvironmentRequests, before) << "level " << int(level);
  }
  // Nothing in the system queues a script: idle starts none.
  EXPECT_TRUE(ryxhost::startedScripts().empty());
}

TEST_F(IdleTest, WithoutACurrentEnvironmentIdleStillServesCalls) {
  ASSERT_EQ(start(), kInitLoaded);
  ryxhost::setNoCurrentEnvironment(3);
  plugin().idle(0, 1);
  // The count runs from SetUp, so 1 means that init asked for no environment and that idle asked
  // once without trying again.
  EXPECT_EQ(gEnvironmentRequests, 1);
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
}

TEST_F(IdleTest, BeforeInitIdleDoesNoHarm) {
  plugin().idle(0, 1);
  // Idle asks the host for an environment even when init has not run, and must then cope with
  // having nothing to work on.
  EXPECT_EQ(gEnvironmentRequests, 1);
}

// ---- Sessions ----

// The rows a session keeps show whose record a call was given: a session (or thread) served
// from another's record, or a record not freed at its end, reads rows that are not its own.
class SessionRowsTest : public PluginTest {
 protected:
  // Session `session` keeps `rows` rows of one value each, "<tag><row>".
  void keepRows(const std::u16string& tag, int rows, fmx::ptrtype session = 1) {
    // Rows are numbered with a single character, so a caller may ask for at most ten; tag "A" with
    // 2 rows gives "A0" and "A1".
    ryxhost::SQLAnswer scripted;
    for (int row = 0; row < rows; ++row)
      scripted.rows.push_back({HostValue::fromText(tag + char16_t(u'0' + row))});
    // The tag is part of the statement, which gives each session or thread its own scripted answer
    // in the one shared engine.
    const std::u16string statement = u"SELECT kept FROM " + tag;
    ryxhost::recordingEngine().answerStatement(statement, scripted);
    const ryxhost::FunctionCall stored =
        call(u"RyxTavrel_ExecuteSQLEx",
             {HostValue::fromText(u""), HostValue::fromText(statement), HostValue::fromNumber(1)},
             session);
    // A call that keeps its rows writes no result, so any write is taken as an error and its text
    // is shown.
    EXPECT_EQ(stored.resultWrites.writes, 0) << utf8(stored.result.asText());
  }
  // The row count and the first value, as "2:A0"; "0:" + the message without rows.
  std::u16string kept(fmx::ptrtype session = 1) {
    // The count and the value come from two separate calls, both in the same session, so they must
    // find the same record.
    const std::u16string count =
        call(u"RyxTavrel_GetRecordDataRowCount", {}, session).result.asText();
    return count + u":" +
           call(u"RyxTavrel_GetRecordData", {HostValue::fromNumber(0), HostValue::fromNumber(0)},
                session)
               .result.asText();
  }
};

const std::u16string kNoKeptRows = u"0:ERROR: GetRecordData: Row vector data is NULL.";

TEST_F(SessionRowsTest, SessionsAreServedApartAndEndingOneKeepsTheOther) {
  ASSERT_EQ(start(), kInitLoaded);
  EXPECT_EQ(kept(1), kNoKeptRows);
  keepRows(u"A", 2, 1);
  EXPECT_EQ(kept(2), kNoKeptRows) << "a second session sees none";
  keepRows(u"B", 3, 2);
  EXPECT_EQ(kept(1), u"2:A0");
  EXPECT_EQ(kept(2), u"3:B0");

  // Taken after both sessions have stored rows, so the drop after the shutdown message can come
  // from session 1's record alone.
  const long liveBefore = ryxhost::liveObjects();
  plugin().sessionShutdown(1);
  EXPECT_LT(ryxhost::liveObjects(), liveBefore) << "the ended session's rows are given back";
  EXPECT_EQ(kept(2), u"3:B0");
  // A session that comes back takes a record again, without the rows it had.
  EXPECT_EQ(kept(1), kNoKeptRows);
  keepRows(u"C", 1, 1);
  EXPECT_EQ(kept(1), u"1:C0");
  // Ending a session twice, or one that never called, changes nothing.
  plugin().sessionShutdown(1);
  plugin().sessionShutdown(1);
  plugin().sessionShutdown(99);
  plugin().fileShutdown(2, 7);
  EXPECT_EQ(kept(2), u"3:B0");
  EXPECT_EQ(kept(1), kNoKeptRows);
  EXPECT_EQ(answer(u"RyxTavrel_Version", {}, 2), kVersionText);
}

// All calls here use the default session number, so nothing but the calling thread can tell the
// records apart.
TEST_F(SessionRowsTest, OlderHostsServeEveryThreadOnItsOwn) {
  ASSERT_EQ(start(55), kInitLoaded);
  constexpr std::size_t kThreads = 4;
  // Each thread writes its own slot and the main thread reads after the joins, so the arrays need
  // no lock.
  std::array<std::u16string, kThreads> before;
  std::array<std::u16string, kThreads> after;
  std::atomic<std::size_t> stored{0};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      const std::u16string tag(1, static_cast<char16_t>(u'P' + i));
      before[i] = kept();
      // Thread i keeps i + 1 rows, so a mix-up shows in the count as well as the value: the third
      // thread must read back "3:R0".
      keepRows(tag, static_cast<int>(i) + 1);
      // Every thread keeps its rows before any reads back, so all records are in use at once.
      stored.fetch_add(1);
      while (stored.load() < kThreads) std::this_thread::yield();
      // Each thread reaches this point because keepRows reports failures without throwing or
      // returning early by itself; a thread that left before counting itself would keep the others
      // waiting for ever.
      after[i] = kept();
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < kThreads; ++i) {
    EXPECT_EQ(utf8(before[i]), utf8(kNoKeptRows));
    const std::u16string expected =
        std::u16string(1, static_cast<char16_t>(u'1' + i)) + u":" +
        static_cast<char16_t>(u'P' + i) + u"0";
    EXPECT_EQ(utf8(after[i]), utf8(expected));
  }
  // The threads have ended; their records are taken over by the next caller, without rows.
  EXPECT_EQ(utf8(kept()), utf8(kNoKeptRows));
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
}

// ---- Application preferences, other messages ----

TEST_F(PluginTest, APreferencesMessageWhoseDialogIsCancelledChangesNothing) {
  ASSERT_EQ(start(), kInitLoaded);
  const auto logBefore = ryxhost::registrationLog().size();
  // Nobody is at the dialog: it is shown and cancelled at once, which the toolkit reports.
  setenv("RYX_UI_REPORT", "1", 1);
  // Captures just the dialog's output; the whole text is compared below, so one further line on
  // stderr would fail the test.
  testing::internal::CaptureStderr();
  plugin().appPrefs();
  const std::string report = testing::internal::GetCapturedStderr();
  unsetenv("RYX_UI_REPORT");
  EXPECT_EQ(report,
            "ryx-host: the modal window \"Ryx Tavrel - A FileMaker Pro Plug-in\" was cancelled as "
            "soon as it was shown (no --ui script)\n");
  EXPECT_EQ(ryxhost::registrationLog().size(), logBefore) << "nothing registered again";
  EXPECT_EQ(registeredIds(), kFunctionIds);
  // An empty result also shows that init itself writes no preferences file.
  EXPECT_TRUE(filesNamed("Ryx Tavrel Prefs").empty()) << "nothing saved";
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
}

TEST_F(PluginTest, UnknownMessagesAreIgnored) {
  ASSERT_EQ(start(), kInitLoaded);
  const auto logBefore = ryxhost::registrationLog().size();
  // A message the entry does not know must neither register functions again nor unload the
  // plug-in, which the Version answer confirms.
  for (const fmx::uint8 message : {2, 3, 6, 10, 200}) plugin().send(message);
  EXPECT_EQ(ryxhost::registrationLog().size(), logBefore);
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
}

// ---- Shutdown ----

TEST_F(PluginTest, ShutdownUnregistersEverythingAndLeavesNoThreadBehind) {
  const int threadsBefore = threadCountSettledAt(threadsOfTheProcess());
  ASSERT_EQ(start(), kInitLoaded);
  // Sessions 1 and 2 are both used but just session 2 is ended below, which leaves session 1's
  // record for shutdown to release.
  EXPECT_EQ(answer(u"RyxTavrel_Version", {u"x"}, 1), kVersionText);
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"blue"}, 2), u"Preference set.");
  plugin().idle(0, 1);
  plugin().sessionShutdown(2);
  // Marks the end of the earlier entries, so the loop below sees what shutdown adds and nothing
  // else.
  const auto logBefore = ryxhost::registrationLog().size();

  stop();

  EXPECT_EQ(threadCount(), threadsBefore) << "shutdown joins the worker's thread";
  EXPECT_TRUE(ryxhost::registeredFunctions().empty());
  const auto log = ryxhost::registrationLog();
  std::vector<fmx::int16> withdrawn;
  for (auto it = log.begin() + static_cast<std::ptrdiff_t>(logBefore); it != log.end(); ++it) {
    EXPECT_EQ(it->kind, RegistrationCall::Unregister);
    EXPECT_EQ(it->pluginId, "Ryxt");
    withdrawn.push_back(it->functionId);
  }
  // Shutdown first withdraws these 21 ids, none of which init registers, and then the 39 it does.
  // The order is compared exactly, including places where it is not ascending, such as 2065 before
  // 2060.
  std::vector<fmx::int16> expected = {2010, 2020, 2030, 2035, 2040, 2050, 2055,
                                      2065, 2060, 2070, 2075, 2080, 2085, 2090,
                                      2095, 2100, 2115, 2116, 2110, 2120, 2130};
  expected.insert(expected.end(), kFunctionIds.begin(), kFunctionIds.end());
  EXPECT_EQ(withdrawn, expected);
#ifdef RYX_LEAK_CHECK
  // The recoverable form returns a nonzero value when it finds leaks instead of ending the
  // process, so they are reported as an ordinary test failure. It must follow stop(), when the
  // plug-in has released what it held.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "allocations left behind";
#endif
}

// No worker thread exists at this point, so shutdown must manage without one to join.
TEST_F(PluginTest, ShutdownWithoutInitDoesNoHarm) {
  const int threadsBefore = threadCountSettledAt(threadsOfTheProcess());
  plugin().shutdown();
  EXPECT_EQ(threadCount(), threadsBefore);
  EXPECT_TRUE(ryxhost::registeredFunctions().empty());
}
