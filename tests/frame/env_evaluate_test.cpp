// The host-version tests and the three shapes of envEvaluate, against the stand-in host's
// recording engine: the checks before the host is asked, the typed results and their text
// forms, host errors, and the trace lines a call writes (none when quiet).
#include "frame/EnvEvaluate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"

namespace {

using ryxhost::EvalAnswer;
using ryxhost::HostValue;

std::vector<std::string> utf8(const ucstringlist& list) {
  std::vector<std::string> out;
  for (const ucstring& item : list) out.push_back(ucstringToUTF8String(item));
  return out;
}

// --- Host-version tests ------------------------------------------------------------------------

class HostVersionTest : public ::testing::Test {
 protected:
  // The host facts outlive a single test, so they go back to zero and an empty text for whatever
  // runs next.
  void TearDown() override { setPluginHostFacts(0, 0, u""_uc); }
};

TEST_F(HostVersionTest, VersionTextTests) {
  // The parts compare as whole numbers: 8.10 counts as later than 8.5 because 10 is more than 5,
  // though as a decimal it would be less. For the second test only v2 and v3 of 8.0 match; 7.0v2
  // shows that the major number matters too. The word before the number may be missing or differ.
  const struct {
    const char16_t* versionText;
    bool fm85Plus;
    bool fm802Or803;
  } cases[] = {
      {u"", false, false},
      {u"Pro 8.4v1", false, false},
      {u"Pro 8.5v1", true, false},
      {u"Pro 8.10v2", true, false},
      {u"Pro 9.0v3", true, false},
      {u"8.0v1", false, false},
      {u"8.0v2", false, true},
      {u"Pro 8.0v3", false, true},
      {u"8.0v4", false, false},
      {u"Pro 7.0v2", false, false},
      {u"ProAdvanced 16.0.2", true, false},
  };
  for (const auto& c : cases) {
    // The table holds char16_t literals while ucstring is built from unichar, hence the cast
    // between the two 16-bit types.
    setPluginHostFacts(56, 1, ucstring(reinterpret_cast<const unichar*>(c.versionText)));
    SCOPED_TRACE(ucstringToUTF8String(constFMVersionStr()));
    EXPECT_EQ(envIsFM_8_5_Plus(), c.fm85Plus);
    EXPECT_EQ(envIsFM_8_0_2_Or_8_0_3(), c.fm802Or803);
  }
}

TEST_F(HostVersionTest, ExtensionVersionTests) {
  // The rows sit on both sides of each limit: 51 and 52 for the first test, 55 and 56 for the
  // second. The -1 must stay negative; read as an unsigned 16-bit number it would be 65535 and
  // pass both.
  const struct {
    std::int16_t apiVersion;
    bool fm11Plus;
    bool fm15Plus;
  } cases[] = {
      {0, false, false}, {51, false, false}, {52, true, false},
      {55, true, false}, {56, true, true},   {-1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apiVersion);
    // The version text is the same in each row and names 12.0, yet 51 must still answer false, so
    // the number decides and not the text.
    setPluginHostFacts(c.apiVersion, 1, u"Pro 12.0v5"_uc);
    EXPECT_EQ(envIsFM_11_0_Plus(), c.fm11Plus);
    EXPECT_EQ(envIsFM_15_0_Plus(), c.fm15Plus);
  }
}

// --- Evaluation --------------------------------------------------------------------------------

class EnvEvaluateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    // Counted after the reset but before the environment is made, so that the environment itself
    // must be gone again when the tear-down compares.
    liveAtStart_ = ryxhost::liveObjects();
    environment_ = ryxhost::newEnvironment(1);
  }
  void TearDown() override {
    // Must be released before the count below, or the fixture's own environment would show as a
    // leak.
    environment_.reset();
    ryxhost::resetHost();
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_);
  }

  // Queues the answer for the next evaluation only, so a test that calls twice has to queue twice.
  // The value is empty text by default, which suits the answers that carry an error.
  static void answer(fmx::errcode error, const HostValue& value = HostValue::fromText(u"")) {
    ryxhost::recordingEngine().answerNextEvaluation(EvalAnswer{error, value});
  }
  static std::size_t requests() { return ryxhost::recordingEngine().requests().size(); }

  // A variable that holds something, to see what a call leaves in it.
  static RyxVariable leftOver() {
    RyxVariable variable;
    variable.setName(u"Left Over"_uc);
    variable.setType(RyxVariableTypeString);
    variable.mutableStringValue() = u"old"_uc;
    return variable;
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
  long liveAtStart_ = 0;
};

TEST_F(EnvEvaluateTest, AnEmptyCalculationReachesNoHostAndLeavesTheErrorCodeAlone) {
  const std::string kEmpty = "You must specify a Calculation.";
  // A value that neither success (0) nor the host error used in these tests (1224) would leave, so
  // an untouched code can be recognised.
  std::int16_t fmError = 77;

  RyxVariable variable = leftOver();
  EXPECT_EQ(ucstringToUTF8String(envEvaluate(*environment_, u""_uc, &variable, false, &fmError)),
            kEmpty);
  // On an empty calculation the variable shape leaves its output as it was, whereas the text and
  // list shapes below come back emptied.
  EXPECT_EQ(variable.name(), u"Left Over"_uc);
  EXPECT_EQ(variable.stringValue(), u"old"_uc);

  ucstring text = u"old"_uc;
  EXPECT_EQ(ucstringToUTF8String(envEvaluate(*environment_, u""_uc, &text, false, &fmError)),
            kEmpty);
  EXPECT_TRUE(text.empty());

  ucstringlist list = {u"old"_uc};
  EXPECT_EQ(ucstringToUTF8String(envEvaluate(*environment_, u""_uc, &list, false, &fmError)),
            kEmpty);
  EXPECT_TRUE(list.empty());

  EXPECT_EQ(fmError, 77);
  // Covers all three calls above, as the count runs from the reset in the set-up.
  EXPECT_EQ(requests(), 0u);
}

TEST_F(EnvEvaluateTest, NullResultsAreRefused) {
  std::int16_t fmError = 77;
  // A bare nullptr would fit all three shapes, so the cast picks the overload. The calculation is
  // not empty here, which leaves the missing output as the only thing to refuse.
  EXPECT_EQ(ucstringToUTF8String(envEvaluate(*environment_, u"1"_uc,
                                             static_cast<RyxVariable*>(nullptr), false, &fmError)),
            "Output Variable is NULL.");
  // The text and list shapes test their pointer before the calculation.
  EXPECT_EQ(ucstringToUTF8String(envEvaluate(*environment_, u""_uc,
                                             static_cast<ucstring*>(nullptr), false, &fmError)),
            "Output String is NULL.");
  EXPECT_EQ(ucstringToUTF8String(envEvaluate(*environment_, u""_uc,
                                             static_cast<ucstringlist*>(nullptr), false, &fmError)),
            "Output List is NULL.");
  EXPECT_EQ(fmError, 77);
  EXPECT_EQ(requests(), 0u);
}

TEST_F(EnvEvaluateTest, AHostErrorIsExplainedAndLeavesTheResultsEmpty) {
  const std::string kError =
      "Error Evaluating; FileMaker Error: Function referred to does not exist (1224)";
  std::int16_t fmError = 0;

  answer(1224);
  RyxVariable variable = leftOver();
  EXPECT_EQ(ucstringToUTF8String(
                envEvaluate(*environment_, u"Nonsense(1)"_uc, &variable, false, &fmError)),
            kError);
  EXPECT_EQ(fmError, 1224);
  // Once the calculation is sent, the variable is cleared whole, name and type included, even
  // though the host then fails.
  EXPECT_EQ(variable.type(), RyxVariableTypeUndefined);
  EXPECT_TRUE(variable.name().empty());
  EXPECT_TRUE(variable.stringValue().empty());

  answer(1224);
  ucstring text = u"old"_uc;
  // Set back so that the 1224 checked below must come from this second call and not from the
  // first.
  fmError = 0;
  EXPECT_EQ(ucstringToUTF8String(
                envEvaluate(*environment_, u"Nonsense(1)"_uc, &text, false, &fmError)),
            kError);
  EXPECT_EQ(fmError, 1224);
  EXPECT_TRUE(text.empty());

  // This time no error code is asked for: a null pointer is accepted on the failing path too, and
  // the returned text still carries the number.
  answer(1224);
  ucstringlist list = {u"old"_uc};
  EXPECT_EQ(ucstringToUTF8String(
                envEvaluate(*environment_, u"Nonsense(1)"_uc, &list, false, nullptr)),
            kError);
  EXPECT_TRUE(list.empty());
}

TEST_F(EnvEvaluateTest, ResultsAreTypedAsTheHostTypedThem) {
  // A number is typed as a float even when it is whole, so 3 becomes the float "3", while a
  // boolean becomes the integer 1. Empty text stays a string, but an empty date has no usable
  // value and comes back undefined.
  const struct {
    HostValue value;
    RyxVariableType type;
    std::string text;
  } cases[] = {
      {HostValue::fromText(u"abc"), RyxVariableTypeString, "abc"},
      {HostValue::fromText(u""), RyxVariableTypeString, ""},
      {HostValue::fromNumber(3), RyxVariableTypeFloat, "3"},
      {HostValue::fromNumber(0.5), RyxVariableTypeFloat, "0.5"},
      // Seven significant digits come back rounded to six, in exponent form where %g says.
      {HostValue::fromNumber(1234.567), RyxVariableTypeFloat, "1234.57"},
      {HostValue::fromNumber(1234567), RyxVariableTypeFloat, "1.23457e+06"},
      {HostValue::fromBoolean(true), RyxVariableTypeInteger, "1"},
      {HostValue::fromDate(2024, 2, 29), RyxVariableTypeDate, "02/29/2024"},
      {HostValue::fromTime(13, 14, 15), RyxVariableTypeTime, "13:14:15"},
      {HostValue::fromTimestamp(2024, 2, 29, 13, 14, 15), RyxVariableTypeTimestamp,
       "02/29/2024 13:14:15"},
      {HostValue::emptyOf(fmx::Data::kDate), RyxVariableTypeUndefined, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int16_t fmError = 77;
    answer(0, c.value);
    RyxVariable variable = leftOver();
    EXPECT_TRUE(envEvaluate(*environment_, u"x"_uc, &variable, false, &fmError).empty());
    // Success writes 0 over the 77; the code is not left alone as it is when the host is never
    // asked.
    EXPECT_EQ(fmError, 0);
    EXPECT_EQ(variable.type(), c.type);
    EXPECT_TRUE(variable.name().empty());
    EXPECT_EQ(ucstringToUTF8String(variable.variableAsString()), c.text);

    // The first call used up its answer, so the same value is queued again. The text shape must
    // give the same characters as the variable's own text form.
    answer(0, c.value);
    ucstring text = u"old"_uc;
    EXPECT_TRUE(envEvaluate(*environment_, u"x"_uc, &text, false, nullptr).empty());
    EXPECT_EQ(ucstringToUTF8String(text), c.text);
  }
}

TEST_F(EnvEvaluateTest, TheCalculationReachesTheHostUnchanged) {
  // The outer spaces, the quotes and the text <PM> all have to arrive as typed, with nothing
  // trimmed or replaced.
  const std::u16string calculation = u"  Let ( x = \"<PM>\" ; x )  ";
  ucstring text;
  envEvaluate(*environment_, ucstring(calculation.begin(), calculation.end()), &text, true,
              nullptr);
  // The list must hold exactly this one entry, so evaluating twice for one call would fail as
  // well.
  EXPECT_EQ(ryxhost::recordingEngine().calculations(), std::vector<std::u16string>{calculation});
}

TEST_F(EnvEvaluateTest, TheListShapeSplitsAndTrimsLines) {
  // A separator at the end opens one more, empty line, so the first row gives three items. CR, LF
  // and CRLF each count as one break, and CRLF does not leave an empty line between a and b. Empty
  // text gives one empty line, not an empty list.
  const struct {
    std::u16string result;
    std::vector<std::string> lines;
  } cases[] = {
      {u"first\r  second  \r", {"first", "second", ""}},
      {u"a\r\nb\nc", {"a", "b", "c"}},
      {u"one", {"one"}},
      {u"", {""}},
  };
  for (const auto& c : cases) {
    answer(0, HostValue::fromText(c.result));
    ucstringlist list = {u"old"_uc};
    EXPECT_TRUE(envEvaluate(*environment_, u"x"_uc, &list, false, nullptr).empty());
    EXPECT_EQ(utf8(list), c.lines);
  }
}

TEST_F(EnvEvaluateTest, AHostFaultIsNotCaughtAndReleasesTheHostObjects) {
  // The fault is raised inside the host call, while envEvaluate may hold host objects. That they
  // are released is checked by the live count in the fixture's tear-down, not in this test.
  ryxhost::failNextCall(fmx::kHostFailure, "FM_ExprEnv_Evaluate");
  RyxVariable variable;
  EXPECT_THROW(envEvaluate(*environment_, u"x"_uc, &variable, false, nullptr), std::exception);
}

// --- Trace lines -------------------------------------------------------------------------------

class EnvEvaluateTraceTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    cleanupDebugVarsCache();
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  }
  void TearDown() override {
    // Logging stops first and the machine is taken down last, so that no line is written once the
    // log folder's root is gone.
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    environment_.reset();
    ryxhost::resetHost();
    FileRefMachine::TearDown();
  }

  // The messages of every log line written so far.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    const std::string folder = host("/Users/user/Desktop/Ryx Tavrel Debug Logs");
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      // Log lines end in CR and the message follows the last tab. Where a line has no tab, rfind
      // gives npos, npos + 1 wraps to 0 and the whole line is kept.
      std::string line;
      while (std::getline(content, line, '\r')) out.push_back(line.substr(line.rfind('\t') + 1));
    }
    return out;
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(EnvEvaluateTraceTest, ACallTracesItsStepsUnlessQuiet) {
  // Switching the log on has already written lines; their number is noted so that they can be cut
  // off before comparing.
  const std::size_t header = messages().size();
  // One answer for two calls: the loud call takes the error and traces it, and the quiet call
  // after it must add no line whatever it gets.
  ryxhost::recordingEngine().answerNextEvaluation(EvalAnswer{1224, HostValue::fromText(u"")});
  // Twenty characters over the limit of 100, so the traced calculation shows the cut.
  const ucstring calculation = ucstring(120, unichar('a'));
  ucstring text;
  envEvaluate(*environment_, calculation, &text, false, nullptr);
  envEvaluate(*environment_, calculation, &text, true, nullptr);

  std::vector<std::string> written = messages();
  written.erase(written.begin(), written.begin() + static_cast<long>(header));
  // The text shape works through the variable shape, so the inner lines sit between its own
  // opening and closing ones. Both closing lines appear although the evaluation failed.
  const std::vector<std::string> expected = {
      "envEvaluate (ucstring result): ==>>",
      "envEvaluate (RyxVariable result):  ==>>",
      "envEvaluate (RyxVariable result):   Evaluate (first 100 chars): " + std::string(100, 'a'),
      "envEvaluate (RyxVariable result):   Returned from FileMaker.",
      "envEvaluate (RyxVariable result):   Error Evaluating; FileMaker Error: Function referred "
      "to does not exist (1224)",
      "envEvaluate (RyxVariable result):  <<==",
      "envEvaluate (ucstring result): <<==",
  };
  EXPECT_EQ(written, expected);
}

}  // namespace
