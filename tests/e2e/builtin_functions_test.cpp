// The plug-in's own functions through the host: their registration texts with and without
// help, Configure, Version and VersionAutoUpdate, and the catch-all of their callbacks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "plugin_support.h"

using ryxhost::HostValue;
using ryxhost::RegisteredFunction;
using ryxhost::RegistrationCall;

namespace {

// Besides being the expected answer, this text is searched for in the debug log, so it has to
// match the traced line character for character.
const std::u16string kVersionText = u"Ryx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1)";
// Without a script of dialog steps the host cancels the modal dialog as soon as it is shown.
const std::u16string kDialogShown = u"Configuration dialog shown.";
const std::u16string kCaughtException = u"ERROR: Plug-in Function caught an unhandled exception.";

// One row of what the host must have received. Help is kept apart from the prototype because the
// same row serves both settings: with AddHelp on the host sees prototype + helpComment, with it
// off the prototype alone.
struct ExpectedRegistration {
  fmx::int16 id;
  std::u16string name;
  std::u16string prototype;  // without the help comment
  std::u16string helpComment;
  std::u16string description;  // as the host's function list receives it
  fmx::int16 minArgs;
  fmx::int16 maxArgs;
};

// Built on the first call and kept for the whole run, so callers may hold the returned reference.
// The order of the rows is the order of registration, which expectRegistrations relies on.
const std::vector<ExpectedRegistration>& expectedRegistrations() {
  static const std::vector<ExpectedRegistration> rows = {
      {1002, u"RyxTavrel_Configure", u"RyxTavrel_Configure{( Option {; PrefName {; PrefValue }} )}",
       u"\r/* Allows you to configure the plug-in either with its configuration dialog or by "
       u"directly setting preferences.\r"
       u"    Calling this function with no parameters will show the Configuration Dialog.\r"
       u"    Option = Specify the name of a Tab in the Configuration Dialog to show it opened to "
       u"that Tab.\r"
       u"             Specify \"Get\" with the PrefName parameter to get a preference value. [If "
       u"not found, and PrefValue is defined, PrefValue will be returned.]\r"
       u"             Specify \"Set\" with the PrefName and PrefValue parameters to set a "
       u"preference value.\r"
       u"    PrefName = The table occurrence of the Preference to Get or Set.\r"
       u"    PrefValue = The Value of the Preference to Set. */",
       u"Configure RyxTavrel Ryx Tavrel|Allows you to configure the plug-in either with its "
       u"configuration dialog or by directly setting preferences.",
       0, -1},
      {1000, u"RyxTavrel_Version", u"RyxTavrel_Version",
       u"\r/* Returns the version of the plug-in. */",
       u"Version RyxTavrel Ryx Tavrel|Returns the version of the plug-in.", 0, -1},
      {1003, u"RyxTavrel_VersionAutoUpdate", u"RyxTavrel_VersionAutoUpdate",
       u"\r/* Returns the version of the plug-in in number only format that can easily be used "
       u"in auto updating plug-ins. */",
       u"Version Auto Update vau RyxTavrel Ryx Tavrel|Returns the version of the plug-in in number "
       u"only format that can easily be used in auto updating plug-ins.",
       0, 0},
  };
  return rows;
}

// All functions the plug-in registers, not just the three described above. Adding or removing one
// changes this number and with it the log arithmetic further down.
constexpr std::size_t kFunctionCount = 39;

// The three functions, registered last and in this order, as the host of `apiVersion` must
// see them.
void expectRegistrations(fmx::int16 apiVersion, bool withHelp) {
  const std::vector<RegisteredFunction> registered = ryxhost::registeredFunctions();
  const auto& expected = expectedRegistrations();
  // The size must be right before the list is indexed from its end. A failed ASSERT leaves this
  // helper only, and the calling test goes on.
  ASSERT_EQ(registered.size(), kFunctionCount);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // With 39 functions and 3 rows the indices are 36, 37 and 38, the last three of the list.
    const RegisteredFunction& f = registered[kFunctionCount - expected.size() + i];
    const ExpectedRegistration& e = expected[i];
    SCOPED_TRACE(utf8(e.name));
    EXPECT_EQ(f.pluginId, "Ryxt");
    EXPECT_EQ(f.functionId, e.id);
    EXPECT_EQ(utf8(f.name), utf8(e.name));
    EXPECT_EQ(utf8(f.prototype), utf8(withHelp ? e.prototype + e.helpComment : e.prototype));
    // Of the versions tested, 62 and 56 take this branch and 55, 52 and 51 the other.
    if (apiVersion > 55) {
      // ASSERT rather than EXPECT, as the next line dereferences the optional.
      ASSERT_TRUE(f.description.has_value()) << "hosts from 56 on take a description";
      EXPECT_EQ(utf8(*f.description), utf8(e.description));
    } else {
      EXPECT_FALSE(f.description.has_value()) << "older hosts are registered without one";
    }
    EXPECT_EQ(f.minArgs, e.minArgs);
    EXPECT_EQ(f.maxArgs, e.maxArgs);
    EXPECT_EQ(f.flags, 0xFF01u);
  }
}

// For tests that use call() directly, to look at the error and the result writes, and so need host
// values instead of plain strings.
std::vector<HostValue> texts(const std::vector<std::u16string>& values) {
  std::vector<HostValue> result;
  for (const auto& value : values) result.push_back(HostValue::fromText(value));
  return result;
}

// Binary mode keeps carriage returns, a byte-order mark and invalid UTF-8 as they are, which the
// comparisons below need. A file that cannot be opened gives an empty string, not an error.
std::string fileContent(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

// ---- Registration ----

class RegistrationTest : public PluginTest, public ::testing::WithParamInterface<fmx::int16> {};

// Turns the help off, restarts and turns it on again, checking the host's list after each step.
// The check right after a SET shows that the change takes effect in the running plug-in, the one
// after the restart that it was saved.
TEST_P(RegistrationTest, PrototypesCarryTheirHelpUntilAddHelpIsTurnedOff) {
  const fmx::int16 apiVersion = GetParam();
  ASSERT_EQ(start(apiVersion), kInitLoaded);
  expectRegistrations(apiVersion, true);

  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"AddHelp", u"0"}), u"Preference set.");
  expectRegistrations(apiVersion, false);

  // The next start reads the setting from the preferences file.
  stop();
  // Stop, reset the host, start: this order stands for quitting and reopening the host, and the
  // tests below repeat it whenever something has to come from disk.
  ryxhost::resetHost();
  ASSERT_EQ(start(apiVersion), kInitLoaded);
  expectRegistrations(apiVersion, false);

  // The setting accepts several spellings: yes, True and 1 turn it on in these tests, 0 and off
  // turn it off.
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"AddHelp", u"yes"}), u"Preference set.");
  expectRegistrations(apiVersion, true);
}

// 62 and 56 take the description, 55 and 52 the call without it; 51 is before FileMaker 11.
INSTANTIATE_TEST_SUITE_P(Hosts, RegistrationTest,
                         ::testing::Values<fmx::int16>(62, 56, 55, 52, 51));

TEST_F(PluginTest, ChangingAddHelpRegistersEverythingAgainAndOtherSettingsDoNot) {
  ASSERT_EQ(start(), kInitLoaded);
  // The log only matters from here on, so its length after the start is the baseline for both
  // halves of the test.
  const auto logAtStart = ryxhost::registrationLog().size();

  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"blue"}), u"Preference set.");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"AddHelp", u"True"}), u"Preference set.")
      << "on already, by default";
  // Neither an unrelated preference nor AddHelp set to the value it already has may touch the
  // registrations.
  EXPECT_EQ(ryxhost::registrationLog().size(), logAtStart);

  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"AddHelp", u"off"}), u"Preference set.");
  const auto log = ryxhost::registrationLog();
  // The real change adds 21 + 39 + 39 = 99 entries: first 60 withdrawals, then 39 registrations.
  // The two loops below check that the groups do not mix.
  ASSERT_EQ(log.size(), logAtStart + 21 + kFunctionCount + kFunctionCount);
  for (std::size_t i = logAtStart; i < logAtStart + 21 + kFunctionCount; ++i)
    EXPECT_EQ(log[i].kind, RegistrationCall::Unregister);
  for (std::size_t i = logAtStart + 21 + kFunctionCount; i < log.size(); ++i) {
    EXPECT_EQ(log[i].kind, RegistrationCall::RegisterEx);
    // The host must have accepted each registration as well, not merely been asked for it.
    EXPECT_EQ(log[i].answer, 0);
  }
}

// A host fault while AddHelp's change registers everything again costs no function: what could
// not be withdrawn is replaced, and a row the host failed on is tried again after the others.
TEST_F(PluginTest, ChangingAddHelpUnderAHostFaultLeavesEveryFunctionRegistered) {
  // Which host call fails, at which of its occurrences, and with what error code.
  struct Fault {
    const char* call;
    std::uint64_t nth;
    fmx::int32 code;
  };
  // The faults hit the first withdrawal, one in the middle, and the first and the last of the 39
  // registrations, so that a retry is needed both with many rows still to come and with none.
  const Fault faults[] = {
      {"FM_ExprEnv_UnRegisterExternalFunction", 1, 2},
      {"FM_ExprEnv_UnRegisterExternalFunction", 30, 1},
      {"FM_ExprEnv_RegisterExternalFunctionEx", 1, 2},
      {"FM_ExprEnv_RegisterExternalFunctionEx", 39, 1},
  };
  bool withHelp = true;
  ASSERT_EQ(start(), kInitLoaded);
  for (const Fault& fault : faults) {
    SCOPED_TRACE(testing::Message() << fault.call << " #" << fault.nth << " error " << fault.code);
    // Each round must flip the setting, because a SET to the current value registers nothing and
    // the fault would never be met. The four rounds go off, on, off, on.
    withHelp = !withHelp;
    // Armed just before the SET, so that the count starts with the calls this change makes.
    ryxhost::failCall(fault.nth, fault.code, fault.call);
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"AddHelp", withHelp ? u"1" : u"0"}),
              u"Preference set.");
    // Drops a fault that was not used up, so that it cannot hit a later round.
    ryxhost::clearFailures();
    // Every function is there once, with the prototype the setting asks for; a row that had
    // to be tried again may stand elsewhere in the host's list.
    const std::vector<RegisteredFunction> registered = ryxhost::registeredFunctions();
    // The ids go into a set so that a doubled function cannot hide a lost one: 39 entries with 38
    // distinct ids would pass the size check alone.
    std::set<fmx::int16> ids;
    for (const RegisteredFunction& f : registered) {
      ids.insert(f.functionId);
      // The help of the known rows begins with this carriage return and comment opening, so
      // finding it tells the two forms apart for functions that have no expected row here.
      EXPECT_EQ(f.prototype.find(u"\r/* ") != std::u16string::npos, withHelp) << utf8(f.name);
    }
    EXPECT_EQ(ids.size(), kFunctionCount);
    EXPECT_EQ(registered.size(), kFunctionCount);
    for (const ExpectedRegistration& e : expectedRegistrations()) {
      const auto found = ryxhost::registeredFunction(e.name);
      ASSERT_TRUE(found.has_value()) << utf8(e.name);
      EXPECT_EQ(found->functionId, e.id);
      EXPECT_EQ(utf8(found->prototype), utf8(withHelp ? e.prototype + e.helpComment : e.prototype));
    }
  }
}

// ---- Version and VersionAutoUpdate ----

struct AnswerCase {
  // A call by name, its text parameters and the whole answer. The Version and Configure suites
  // share this type and the one test body below.
  std::u16string function;
  std::vector<std::u16string> parameters;
  std::u16string answer;
};

class AnswerTest : public PluginTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each case runs in a fixture of its own and starts the plug-in itself, so the cases may stand in
// any order.
TEST_P(AnswerTest, AnswersAsTheHostShowsIt) {
  const AnswerCase& c = GetParam();
  ASSERT_EQ(start(), kInitLoaded);
  EXPECT_EQ(utf8(answer(c.function, c.parameters)), utf8(c.answer));
}

// The first parameter decides, after trimming and without regard to case: " autoupdate " equals
// "Auto Update", and "\t Get " is a GET. Anything unrecognised gives the version text, even when a
// keyword follows: {"long", "SET", "Colour", "red"} stores nothing and answers the version, and
// "sets" is not taken for SET.
INSTANTIATE_TEST_SUITE_P(
    Version, AnswerTest,
    ::testing::Values(
        AnswerCase{u"RyxTavrel_Version", {}, kVersionText},
        AnswerCase{u"RyxTavrel_Version", {u"long"}, kVersionText},
        AnswerCase{u"RyxTavrel_Version", {u"", u"GET"}, kVersionText},
        AnswerCase{u"RyxTavrel_Version", {u"long", u"SET", u"Colour", u"red"}, kVersionText},
        AnswerCase{u"RyxTavrel_Version", {u"sets"}, kVersionText},
        AnswerCase{u"RyxTavrel_Version", {u"\t Get ", u"Colour", u"none"}, u"none"},
        AnswerCase{u"RyxTavrel_Version", {u"Auto Update"}, u"02010000"},
        AnswerCase{u"RyxTavrel_Version", {u" autoupdate "}, u"02010000"},
        AnswerCase{u"RyxTavrel_Version", {u"about"}, u"Configuration dialog shown. (Initial tab: ABOUT)"},
        AnswerCase{u"RyxTavrel_Version", {u"Configure"}, kDialogShown},
        AnswerCase{u"RyxTavrel_Version", {u"get", u"DebugMode"}, u"Debugging is off."},
        AnswerCase{u"RyxTavrel_Version", {u"SET", u"Colour", u"red"}, u"Preference set."},
        AnswerCase{u"RyxTavrel_VersionAutoUpdate", {}, u"02010000"}));

// ---- Configure ----

INSTANTIATE_TEST_SUITE_P(
    Configure, AnswerTest,
    ::testing::Values(
        AnswerCase{u"RyxTavrel_Configure", {}, kDialogShown},
        AnswerCase{u"RyxTavrel_Configure", {u" about "}, u"Configuration dialog shown. (Initial tab: about)"},
        AnswerCase{u"RyxTavrel_Configure", {u"Debug"}, u"Configuration dialog shown. (Initial tab: Debug)"},
        AnswerCase{u"RyxTavrel_Configure", {u"GET", u"DebugMode"}, u"Debugging is off."},
        AnswerCase{u"RyxTavrel_Configure", {u"get", u" debug mode "}, u"Debugging is off."},
        AnswerCase{u"RyxTavrel_Configure", {u"GET", u"ExtraDebugInfo"}, u"Extra debugging is off."},
        AnswerCase{
            u"RyxTavrel_Configure", {u"GET", u"Use System Log"}, u"Not logging to the system log."},
        AnswerCase{
            u"RyxTavrel_Configure",
            {u"GET", u"NoSuchPref"},
            u"ERROR: Configure: Could not get preference: Unknown preference name: NoSuchPref"},
        AnswerCase{u"RyxTavrel_Configure", {u"GET", u" NoSuchPref ", u" fallback "}, u" fallback "},
        AnswerCase{u"RyxTavrel_Configure",
                   {u"SET", u"ExtraDebugInfo", u"on"},
                   u"Extra debugging turned on."},
        AnswerCase{u"RyxTavrel_Configure",
                   {u"SET", u"Extra Debug Info", u"no"},
                   u"Extra debugging turned off."},
        AnswerCase{u"RyxTavrel_Configure",
                   {u"SET", u"UseSystemLog", u"no"},
                   u"No longer logging to the system log."},
        AnswerCase{u"RyxTavrel_Configure",
                   {u"SET", u"a=b", u"1"},
                   u"ERROR: Configure: Invalid Preference Name: a=b"}));

// The marker <BLANK> is trimmed and compared without regard to case. It differs from an ordinary
// default, which is written back as the answer: here no write reaches the result at all.
TEST_F(PluginTest, ConfigureGetOfAnUnknownNameWithBlankDefaultLeavesTheResultAlone) {
  ASSERT_EQ(start(), kInitLoaded);
  for (const std::u16string blank : {u"<BLANK>", u" <blank> "}) {
    // Uses call() because an untouched result can only be told by its write count, and the error
    // must be 0 at the same time.
    const ryxhost::FunctionCall result =
        call(u"RyxTavrel_Configure", texts({u"GET", u"NoSuchPref", blank}));
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.resultWrites.writes, 0) << utf8(blank);
  }
}

// Stores a value with blanks, one with a line break and a password, then restarts so that the GETs
// can only be served from the file. Names are found in any case, while values come back exactly,
// blanks included.
TEST_F(PluginTest, ConfigureKeepsPreferencesByTypeAndAcrossStarts) {
  ASSERT_EQ(start(), kInitLoaded);
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"  blue "}), u"Preference set.");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Lines", u"one\rtwo"}), u"Preference set.");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Mail PassWord", u"s3cret"}),
            u"Preference set.");

  stop();
  ryxhost::resetHost();
  ASSERT_EQ(start(), kInitLoaded);
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"colour"}), u"  blue ");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"LINES"}), u"one\rtwo");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"mail password"}), u"s3cret");

  const auto prefsFiles = filesNamed("Ryx Tavrel Prefs");
  ASSERT_EQ(prefsFiles.size(), 1u);
  const std::string content = fileContent(prefsFiles.front());
  // A carriage return separates the entries of the file, so one inside a value is written as <CR>
  // and turned back on reading. Written raw it would split the entry in two.
  EXPECT_NE(content.find("Lines=\"one<CR>two\""), std::string::npos) << content;
  EXPECT_EQ(content.find("s3cret"), std::string::npos) << "passwords are stored scrambled";
}

// Switches the log on, makes one Version call, switches it off and then reads the files. That
// order makes the count at the end exact.
TEST_F(PluginTest, ConfigureTurnsTheDebugLogOnAndOff) {
  ASSERT_EQ(start(), kInitLoaded);
  const std::u16string on = answer(u"RyxTavrel_Configure", {u"set", u"debug mode", u"yes"});
  // The fixed part of the answer is 35 characters long and the folder follows it directly, which
  // is why the path is cut from position 35 below. The answer for off has one character more,
  // hence 36.
  EXPECT_EQ(utf8(on.substr(0, 35)), "Debugging turned on; file location=");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"DebugMode"}), u"Debugging is on.");
  // The one Version call made while the log is on, and the one the count below must find.
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText) << "answers as with the log off";

  const std::u16string off = answer(u"RyxTavrel_Configure", {u"SET", u"DebugMode", u""});
  EXPECT_EQ(utf8(off.substr(0, 36)), "Debugging turned off; file location=");
  EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"DebugMode"}), u"Debugging is off.");

  // The log went into the temporary home.
  const std::string folder = utf8(on.substr(35));
  // rfind with position 0 matches only at the very start, so this checks that the path begins with
  // the temporary home.
  EXPECT_EQ(folder.rfind(home().string(), 0), 0u) << folder;
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;

  // Version's answer was traced as every answer is.
  int traced = 0;
  // The files are searched by content at any depth, so the test does not depend on how the log
  // names or arranges them.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.find("VersionFunctionCallback: "); at != std::string::npos;
         at = text.find("VersionFunctionCallback: ", at + 1)) {
      // Only the rest of the same line belongs to the entry. On a last line without a line end the
      // result is npos, and substr then runs to the end of the text.
      const std::size_t end = text.find_first_of("\r\n", at);
      if (text.substr(at, end - at).find(utf8(kVersionText)) != std::string::npos) ++traced;
    }
  }
  // Two would mean an answer logged twice, zero one that was not traced.
  EXPECT_EQ(traced, 1);
}

TEST_F(PluginTest, ConfigureReportsAPreferenceThatCannotBeSaved) {
  ASSERT_EQ(start(), kInitLoaded);
  const auto prefsFiles = filesNamed("2.1");
  ASSERT_EQ(prefsFiles.size(), 1u);
  // The preferences folder becomes a file: nothing can be written into it.
  std::filesystem::remove_all(prefsFiles.front());
  // The temporary stream creates the file and closes it at the end of the statement, so it is
  // complete before the SET below.
  std::ofstream(prefsFiles.front()) << "in the way";

  const std::u16string result = answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"blue"});
  // Only the first 18 characters are compared, since the rest gives the reason for the failure.
  // The next test looks further into it.
  EXPECT_EQ(utf8(result.substr(0, 18)), "ERROR: Configure: ") << utf8(result);
}

// ---- Configure under faults of the preferences file ----

// The preferences folder of the temporary home, once a start has made it.
std::filesystem::path prefsFolder(const std::vector<std::filesystem::path>& found) {
  // Not an ASSERT, which needs a function returning void. The empty path avoids calling front() on
  // an empty list after the check has failed.
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? std::filesystem::path() : found.front();
}

// Red is saved while the folder still works, then every SET meets a folder that cannot be written.
// Each must report the failure and leave the state as it was, both the stored value and the
// switches that act at once.
TEST_F(PluginTest, ASetWhoseSaveFailsIsUndone) {
  ASSERT_EQ(start(), kInitLoaded);
  ASSERT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"red"}), u"Preference set.");
  const std::string prototypeBefore = utf8(ryxhost::registeredFunctions().front().prototype);
  const std::filesystem::path folder = prefsFolder(filesNamed("2.1"));
  // The preferences folder becomes a file: nothing can be written into it.
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "in the way";

  // What is set, then the GET that shows the state afterwards and the answer expected from it.
  struct Case {
    std::u16string name, value;
    std::vector<std::u16string> get;  // the GET that shows the state
    std::u16string shown;
  };
  // Colour goes back to the saved red, not to nothing. Names that were never stored must be
  // unknown again, which the default none makes visible: for Shape the GET would answer round if
  // the failed value had stayed in memory.
  const Case cases[] = {
      {u"Colour", u"blue", {u"GET", u"Colour"}, u"red"},
      {u"Shape", u"round", {u"GET", u"Shape", u"none"}, u"none"},
      {u"Lines", u"one\rtwo", {u"GET", u"Lines", u"none"}, u"none"},
      {u"Mail Password", u"s3cret", {u"GET", u"Mail Password"}, u""},
      {u"DebugMode", u"yes", {u"GET", u"DebugMode"}, u"Debugging is off."},
      {u"ExtraDebugInfo", u"yes", {u"GET", u"ExtraDebugInfo"}, u"Extra debugging is off."},
      {u"UseSystemLog", u"yes", {u"GET", u"UseSystemLog"}, u"Not logging to the system log."},
      {u"AddHelp", u"0", {u"GET", u"AddHelp", u"none"}, u"none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.name));
    const std::u16string result = answer(u"RyxTavrel_Configure", {u"SET", c.name, c.value});
    // The first 40 characters run through "Could not Save Prefs: ", so an error from an earlier
    // stage, such as a refused name, would not pass.
    EXPECT_EQ(utf8(result.substr(0, 40)), "ERROR: Configure: Could not Save Prefs: ") << utf8(result);
    if (c.shown.empty()) {
      // A password not stored answers nothing.
      EXPECT_EQ(utf8(call(u"RyxTavrel_Configure",
                          {HostValue::fromText(c.get[0]), HostValue::fromText(c.get[1])})
                         .result.text),
                "");
    } else {
      EXPECT_EQ(answer(u"RyxTavrel_Configure", c.get), c.shown) << "the answer and the state agree";
    }
  }
  // The first function's prototype stands for all: a registration without help would have changed
  // it.
  EXPECT_EQ(utf8(ryxhost::registeredFunctions().front().prototype), prototypeBefore)
      << "AddHelp did not change, so nothing was registered again";
}

TEST_F(PluginTest, ConfigureSaysWhenItKeptAPreferencesFileItCouldNotRead) {
  const struct {
    const char* what;
    std::string original;
    std::string reason;  // how the reason begins
  } cases[] = {
      // Read as far as the second Colour: the rest is lost unless the file is kept.
      {"a name given twice", "\xEF\xBB\xBF" "Colour=\"red\"\rColour=\"blue\"\rShape=\"round\"",
       "Error Parsing Prefs: "},
      // A Latin-1 byte written by hand, which UTF-8 cannot give back: the value would be saved
      // as "caf?".
      {"a value that is not UTF-8", "Colour=\"red\"\rTok=\"caf\xE9\"",
       "Error Parsing Prefs: Text not in UTF-8 on Line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This first start only creates the folder. The damaged file is written after the stop, so
    // that the plug-in cannot save over it, and is read by the next start.
    ASSERT_EQ(start(), kInitLoaded);
    const std::filesystem::path folder = prefsFolder(filesNamed("2.1"));
    stop();
    ryxhost::resetHost();
    // Clears what the round before may have left, so the copy checked below comes from this round.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(folder / "Ryx Tavrel Prefs.unreadable");
    std::ofstream(folder / "Ryx Tavrel Prefs", std::ios::binary) << c.original;

    ASSERT_EQ(start(), kInitLoaded);
    // What was read before the damaged place stays usable. In the first case the second Colour
    // does not replace the first one.
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"Colour"}), u"red");
    // The first save after the failed reading. It would replace the file, so the original has to
    // be set aside before.
    const std::string result =
        utf8(answer(u"RyxTavrel_Configure", {u"SET", u"Size", u"large"}));
    const std::string head = "Preference set. The Prefs File could not be read (" + c.reason;
    const std::string tail =
        "), so it was kept as \"Ryx Tavrel Prefs.unreadable\" before it was replaced.";
    EXPECT_EQ(result.substr(0, head.size()), head) << result;
    // Guards the subtraction below, which is unsigned and would wrap around for an answer shorter
    // than the tail.
    ASSERT_GT(result.size(), tail.size());
    EXPECT_EQ(result.substr(result.size() - tail.size()), tail) << result;
    // Byte for byte, including the byte-order mark and the byte that is not UTF-8.
    EXPECT_EQ(fileContent(folder / "Ryx Tavrel Prefs.unreadable"), c.original);

    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Size", u"small"}), u"Preference set.")
        << "said once";
    stop();
    ryxhost::resetHost();
  }
}

// Preferences not read, as their folder was open to others at the start, are read by the first
// GET or SET after the folder was put right as the answer told.
TEST_F(PluginTest, ConfigureReadsThePreferencesOnceTheirFolderIsPutRight) {
  const std::string notRead = "The Prefs File was not read: ";
  struct Case {
    const char* what;
    std::vector<std::u16string> first;  // the call after the folder was put right
    std::u16string answer;
  };
  const Case cases[] = {
      {"a GET", {u"GET", u"Colour"}, u"red"},
      {"a SET", {u"SET", u"Shape", u"round"}, u"Preference set."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(start(), kInitLoaded);
    ASSERT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"red"}), u"Preference set.");
    const std::filesystem::path folder = prefsFolder(filesNamed("2.1"));
    stop();
    ryxhost::resetHost();
    // Mode 0777 lets group and others write into the folder, the state the plug-in refuses. It is
    // set while the plug-in is stopped, so the next start meets it.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);

    ASSERT_EQ(start(), kInitLoaded);
    const std::string get = utf8(answer(u"RyxTavrel_Configure", {u"GET", u"Colour"}));
    // The text before the reason is 44 characters long for a GET and for a SET alike, as both
    // words have three letters.
    EXPECT_EQ(get.substr(0, 44 + notRead.size()),
              "ERROR: Configure: Could not get preference: " + notRead)
        << get;
    // The answer has to name the remedy, which the test then carries out in effect by setting mode
    // 0700.
    EXPECT_NE(get.find("chmod go-w"), std::string::npos) << get;
    const std::string set = utf8(answer(u"RyxTavrel_Configure", {u"SET", u"Shape", u"round"}));
    EXPECT_EQ(set.substr(0, 44 + notRead.size()),
              "ERROR: Configure: Could not set preference: " + notRead)
        << set;
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(answer(u"RyxTavrel_Configure", c.first), c.answer);
    // Matters most after the SET: had it saved without reading the file first, Colour would be
    // gone.
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"Colour"}), u"red");
    stop();
    ryxhost::resetHost();
    // Removes the stored red and the changed mode with the folder, so that the next round begins
    // with a fresh one.
    std::filesystem::remove_all(folder);
  }
}

// Opening a pipe for reading normally waits until someone opens it for writing, so a plug-in that
// simply opened its preferences would hang in the start.
TEST_F(PluginTest, APipeInThePlaceOfThePreferencesBlocksNothing) {
  ASSERT_EQ(start(), kInitLoaded);
  const std::filesystem::path folder = prefsFolder(filesNamed("2.1"));
  stop();
  ryxhost::resetHost();
  const std::filesystem::path pipe = folder / "Ryx Tavrel Prefs";
  // mkfifo fails when the name is already taken, so whatever the first start left there has to go
  // first.
  std::filesystem::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

  ASSERT_EQ(start(), kInitLoaded) << "nobody writes into the pipe: a reader would wait forever";
  const std::string notRead =
      "The Prefs File was not read: The Prefs File is not a plain File: " + pipe.string() +
      "; move it away";
  EXPECT_EQ(utf8(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"red"})),
            "ERROR: Configure: Could not set preference: " + notRead);
  // An unknown name would answer the default none. Here it is not known whether Colour is stored,
  // so the error must win over the default.
  EXPECT_EQ(utf8(answer(u"RyxTavrel_Configure", {u"GET", u"Colour", u"none"})),
            "ERROR: Configure: Could not get preference: " + notRead)
      << "the default is not what the user stored";
  // The refused SET must not have replaced the pipe with a file of its own.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// ---- The catch-all ----

struct FaultCase {
  // The call to make and the host function that fails during it.
  std::u16string function;
  std::vector<std::u16string> parameters;
  std::string failingCall;
};

class CatchAllTest : public PluginTest, public ::testing::WithParamInterface<FaultCase> {};

// The fault is armed after the start, so that the start cannot use it up, and strikes once. In the
// epilogue cases the first write of the answer fails and the second, which carries the error text,
// goes through.
TEST_P(CatchAllTest, AHostFaultInsideTheCallbackBecomesItsAnswer) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(start(), kInitLoaded);
  ryxhost::failNextCall(fmx::kHostFailure, c.failingCall);
  EXPECT_EQ(utf8(answer(c.function, c.parameters)), utf8(kCaughtException));
  // The callback let go of everything it held: the next call is served as usual.
  EXPECT_EQ(answer(u"RyxTavrel_Version"), kVersionText);
}

// Running out of memory is reported by a different code but must end in the same answer, not
// escape from the callback.
TEST_P(CatchAllTest, AnOutOfMemoryFaultToo) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(start(), kInitLoaded);
  ryxhost::failNextCall(fmx::kOutOfMemory, c.failingCall);
  EXPECT_EQ(utf8(answer(c.function, c.parameters)), utf8(kCaughtException));
}

INSTANTIATE_TEST_SUITE_P(
    Functions, CatchAllTest,
    ::testing::Values(
        // Reading the parameters, in the prologue.
        FaultCase{u"RyxTavrel_Version", {u"long"}, "FM_DataVect_At"},
        FaultCase{u"RyxTavrel_Configure", {u"GET", u"DebugMode"}, "FM_DataVect_At"},
        // Writing the answer, in the epilogue.
        FaultCase{u"RyxTavrel_Version", {}, "FM_Data_SetAsText"},
        FaultCase{u"RyxTavrel_VersionAutoUpdate", {}, "FM_Data_SetAsText"},
        FaultCase{u"RyxTavrel_Configure", {u"GET", u"DebugMode"}, "FM_Data_SetAsText"}));

// Here the writing of the error text fails too, so nothing is left to tell the user. The callback
// must still come back to the host without an error code and with the result unwritten.
TEST_F(PluginTest, ACallbackReturnsNormallyEvenWhenItsAnswerCannotBeWritten) {
  ASSERT_EQ(start(), kInitLoaded);
  // The first failure hits the version text, the second the error text that should take its place.
  ryxhost::failCall(1, fmx::kHostFailure, "FM_Data_SetAsText");
  ryxhost::failCall(2, fmx::kHostFailure, "FM_Data_SetAsText");
  const ryxhost::FunctionCall result = call(u"RyxTavrel_Version", {});
  EXPECT_TRUE(result.called);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.resultWrites.writes, 0);
}
