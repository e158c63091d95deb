// The frame every data function runs in: parseTOName, table-occurrence resolution, list
// parameters, separators, the prologue's and the gate's answers, the result kinds and the
// catch-all that keeps every exception inside the callback.
#include "functions/Function__Common.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/frame_machine.h"
#include "functions/FunctionCallbacks.h"
#include "functions/function_machine.h"
#include "mac/SystemLog.h"
#include "support/text.h"

namespace {

using ryxhost::EvalAnswer;
using ryxhost::HostValue;

// Checks how a function body is wrapped into a host callback. Small bodies below take a
// FunctionCall, read parameters from it and return a FunctionAnswer; testCallback passes them to
// runDataFunction, which runs the prologue and the version gate, then the body, and writes the
// answer into the host's result. The fixture's call() builds the host objects and returns the
// code, the result and the number of writes. Name parsing and separators are tested directly,
// without a callback, and the debug tests read the lines that a call leaves in the captured system
// log.
std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }
// The length is passed on, so the text is not cut at a zero unit.
ucstring uc(const std::u16string& text) {
  return ucstring(reinterpret_cast<const unichar*>(text.data()), text.size());
}

// Unlike the other error answers, this one has no function name after "ERROR:", so tests can tell
// an escaped exception from a reported error.
const std::string kUnhandled = "ERROR: Plug-in Function caught an unhandled exception.";

// ---- parseTOName ----

struct TONameCase {
  std::u16string input;
  std::u16string toName;
  std::u16string fileName;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const TONameCase& c, std::ostream* out) {
  *out << "\"" << ryxhost::utf8FromUTF16(c.input) << "\"";
}

// The cases written with single quotes; each runs once more with double quotes.
const TONameCase kTONameCases[] = {
    {u"Contacts", u"Contacts", u""},
    {u"  Contacts \t", u"Contacts", u""},
    {u"Sales.Contacts", u"Contacts", u"Sales"},
    {u"S.Contacts", u"Contacts", u"S"},
    {u".Contacts", u"Contacts", u""},
    {u"Sales.Contacts.Old", u"Contacts.Old", u"Sales"},
    {u"'Sales.db'.Contacts", u"Contacts", u"Sales.db"},
    {u"'My File' . 'My TO'", u"My TO", u"My File"},
    {u"'Contacts.Old'", u"Contacts.Old", u""},
    {u"Sales.'Contacts.Old'", u"Contacts.Old", u"Sales"},
    {u"'Sales.Contacts", u"Contacts", u"'Sales"},
    {u"Sales.", u"", u"Sales"},
    // A quote that does not close a quoted part stays in the name.
    {u"Sales.'Contacts", u"'Contacts", u"Sales"},
};

// Applied to the input and to both expected parts, because a quote that closes nothing stays in
// the result and must change with the input.
std::u16string doubleQuoted(std::u16string text) {
  for (char16_t& unit : text)
    if (unit == u'\'') unit = u'"';
  return text;
}

class ParseTONameTest : public ::testing::TestWithParam<TONameCase> {};

TEST_P(ParseTONameTest, SplitsFileAndTableOccurrence) {
  for (const bool doubleQuotes : {false, true}) {
    const TONameCase& c = GetParam();
    const auto quote = [&](const std::u16string& text) {
      return doubleQuotes ? doubleQuoted(text) : text;
    };
    SCOPED_TRACE(doubleQuotes ? "double quotes" : "single quotes");
    ucstring toName = uc(quote(c.input));
    // A leftover value shows that a successful parse overwrites the file name even when none is
    // given: "Contacts" must turn it into an empty text.
    ucstring fileName = u"stale"_uc;
    parseTOName(&toName, &fileName);
    EXPECT_EQ(utf8(toName), ryxhost::utf8FromUTF16(quote(c.toName)));
    EXPECT_EQ(utf8(fileName), ryxhost::utf8FromUTF16(quote(c.fileName)));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseTONameTest, ::testing::ValuesIn(kTONameCases));

// Blank input is left exactly as it is, spaces included, and the file name is not cleared either.
// With one pointer null, the other text is not touched, so "Sales.Contacts" stays unsplit.
TEST(ParseTONameEdgeTest, EmptyOrBlankTextsAndNullPointersChangeNothing) {
  for (const ucstring& input : {u""_uc, u"   "_uc}) {
    ucstring toName = input;
    ucstring fileName = u"kept"_uc;
    parseTOName(&toName, &fileName);
    EXPECT_EQ(toName, input);
    EXPECT_EQ(utf8(fileName), "kept");
  }
  ucstring toName = u"Sales.Contacts"_uc;
  ucstring fileName;
  parseTOName(&toName, nullptr);
  parseTOName(nullptr, &fileName);
  EXPECT_EQ(utf8(toName), "Sales.Contacts");
  EXPECT_EQ(fileName, ucstring());
}

// ---- Separators ----

struct SeparatorCase {
  std::u16string field;
  std::u16string record;
  // The unit that stands between fields while the rows come from the host. An empty separator
  // gives a comma, a single unit is used directly, and a longer text is replaced by the
  // placeholder 0xE700 until restore() puts it back.
  unichar fieldUnit;
  // Works the same way for records, with carriage return as the default and 0xE701 as the
  // placeholder.
  unichar recordUnit;
  std::u16string row;       // a returned row, placeholders in place
  std::u16string restored;  // the row as the caller sees it
};

TEST(SQLSeparatorsTest, EmptyOneUnitAndLongerSeparators) {
  const SeparatorCase cases[] = {
      {u"", u"", u',', u'\r', u"a,b", u"a,b"},
      {u"|", u"", u'|', u'\r', u"a|b", u"a|b"},
      {u" ", u"\n", u' ', u'\n', u"a b", u"a b"},
      {u" | ", u"", 0xE700, u'\r', u"a\uE700b\uE700c", u"a | b | c"},
      {u"", u"<>", u',', 0xE701, u"a,b\uE701c,d", u"a,b<>c,d"},
      // Both placeholders; one inside a value is replaced as well.
      {u"::", u"##", 0xE700, 0xE701, u"a\uE700b\uE701x\uE700y", u"a::b##x::y"},
      // The field's text is put back first: a record text holding the field's placeholder
      // stays as it is.
      {u"\uE701\uE701", u";;", 0xE700, 0xE701, u"a\uE700b", u"a;;;;b"},
      // Without a placeholder in use, stray private-use units are left alone.
      {u",", u"\r", u',', u'\r', u"a\uE700b", u"a\uE700b"},
  };
  // The order of replacement shows in the case whose field text is two 0xE701 units: the row a,
  // 0xE700, b first becomes a, 0xE701, 0xE701, b, and then each 0xE701 turns into ";;", which
  // gives "a;;;;b".
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE(ryxhost::utf8FromUTF16(c.field) + " / " + ryxhost::utf8FromUTF16(c.record));
    const SQLSeparators separators(uc(c.field), uc(c.record));
    EXPECT_EQ(separators.fieldUnit(), c.fieldUnit);
    EXPECT_EQ(separators.recordUnit(), c.recordUnit);
    // Two equal rows show that restore() works on the whole list and not just on its first entry.
    ucstringlist rows{uc(c.row), uc(c.row)};
    separators.restore(&rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(utf8(rows[0]), ryxhost::utf8FromUTF16(c.restored));
    EXPECT_EQ(rows[1], rows[0]);
  }
  // The casts choose between the list and the single-text overload, since a bare nullptr would be
  // ambiguous. Both must accept null and do nothing.
  SQLSeparators(u" | "_uc, u""_uc).restore(static_cast<ucstringlist*>(nullptr));
  SQLSeparators(u" | "_uc, u""_uc).restore(static_cast<ucstring*>(nullptr));
}

TEST(AnswerSQLTextTest, LineEndsBecomeCarriageReturnsAndSeparatorsComeBack) {
  struct Case {
    std::u16string text;
    std::u16string field;
    std::u16string record;
    std::u16string answer;
  };
  // In the second case the lone line feed becomes one carriage return, the pair "\r\n" also
  // becomes one, but "\n\r" is two separate line ends and becomes two, hence the empty line before
  // d.
  const Case cases[] = {
      {u"a,b\rc,d", u"", u"", u"a,b\rc,d"},
      {u"a\nb\r\nc\n\rd", u"", u"", u"a\rb\rc\r\rd"},
      {u"\n\r\n", u"", u"", u"\r\r"},
      {u"x\r", u"", u"", u"x\r"},
      // A separator put back keeps its own line ends.
      {u"a\uE700b\uE701c\nd", u"\r\n", u"<\n>", u"a\r\nb<\n>c\rd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    const FunctionAnswer answer =
        answerSQLText(uc(c.text), SQLSeparators(uc(c.field), uc(c.record)));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type(), RyxVariableTypeList);
    ucstringlist expected;
    // Builds the expectation by a second route: split the rows, restore the separators, join.
    // Splitting must come first, because a separator such as "<\n>" contains a line feed that
    // would otherwise be taken for the end of a row.
    stringlistSplitStringByLines(&expected, uc(c.text), StringLineEndingTypeNone,
                                 StringListTrimLineTypeNone);
    SQLSeparators(uc(c.field), uc(c.record)).restore(&expected);
    // The same text as the rows split at their line ends, restored and joined again.
    EXPECT_EQ(show(stringlistJoinWithLineEnding(answer->listValue(), StringLineEndingTypeCR)),
              show(stringlistJoinWithLineEnding(expected, StringLineEndingTypeCR)));
    EXPECT_EQ(show(stringlistJoinWithLineEnding(answer->listValue(), StringLineEndingTypeCR)),
              show(uc(c.answer)));
  }
  // An empty text gives a list without entries, not a list holding one empty line.
  EXPECT_TRUE(answerSQLText(ucstring(), SQLSeparators(u""_uc, u""_uc))->listValue().empty());
}

// ---- The frame, through a test function "Test" ----

class FrameTest : public FunctionMachine {
 protected:
  // Debug mode is set through a free function and is not part of the fixture, so it is switched
  // off before the machine is taken down.
  void TearDown() override {
    setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
    FunctionMachine::TearDown();
  }
};

// Gate and body are template arguments because the host's callback type has no room for extra
// data: each combination becomes a plain function of its own.
template <FunctionGate gate, FunctionBody body>
fmx::errcode testCallback(short, const fmx::ExprEnv& environment, const fmx::DataVect& parameters,
                          fmx::Data& result) {
  // The name given here reappears in answers as "ERROR: Test: " and in debug lines as
  // "TestFunctionCallback".
  return runDataFunction(__FILE__, __LINE__, u"Test", gate, environment, parameters, result, body);
}

template <FunctionBody body>
constexpr fmx::ExternalFunction kCallback = &testCallback<FunctionGate::None, body>;

// Resolves TOName (0) with SkipTONameCheck (1) and tells what came of it.
FunctionAnswer resolveBody(FunctionCall& call) {
  // The answer spells out the three fields, so one text comparison covers the name, the file and
  // the skip flag. The phrase "to test" ends up in the message about a missing name.
  TableOccurrence to;
  const ucstring error = call.resolveTableOccurrence(0, u"to test", 1, &to);
  if (!error.empty()) return answerText(error);
  return answerText(StrCat(u"TO=") + to.toName + u"|File=" + to.fileName + u"|Skip=" +
                    (to.skipTONameCheck ? u"1" : u"0"));
}

struct ResolutionCase {
  std::vector<std::u16string> parameters;  // TOName, SkipTONameCheck as given
  // Decides whether the engine answers the layout's table occurrence or an evaluation error. Cases
  // with a given name use both settings to show that the outcome does not depend on it.
  bool evaluationSucceeds;
  std::string answer;
  // Tells a fallback to the layout from a name taken from the parameters, even where the final
  // text is the same missing-name error.
  bool evaluated;  // "Get(LayoutTableName)" was asked
};

TEST_F(FrameTest, TableOccurrenceResolution) {
  const std::string missing =
      "ERROR: Test: You must specify the name of the table occurrence to test ('TOName' "
      "parameter).";
  const ResolutionCase cases[] = {
      // TOName absent.
      {{}, true, "TO=Layout TO|File=|Skip=1", true},
      {{}, false, missing, true},
      // TOName empty; the given SkipTONameCheck wins either way, and a given empty one is
      // false.
      {{u""}, true, "TO=Layout TO|File=|Skip=1", true},
      {{u"", u"0"}, true, "TO=Layout TO|File=|Skip=0", true},
      {{u"", u""}, true, "TO=Layout TO|File=|Skip=0", true},
      {{u""}, false, missing, true},
      {{u"", u"1"}, false, missing, true},
      // Blanks are a given name: no evaluation, no trimming, no default skip.
      {{u"   "}, true, "TO=   |File=|Skip=0", false},
      {{u"   ", u"yes"}, false, "TO=   |File=|Skip=1", false},
      // A given name.
      {{u"Sales.Contacts"}, true, "TO=Contacts|File=Sales|Skip=0", false},
      {{u"Sales.Contacts"}, false, "TO=Contacts|File=Sales|Skip=0", false},
      {{u"'Contacts.Old'", u"1"}, true, "TO=Contacts.Old|File=|Skip=1", false},
      {{u"Contacts", u"0"}, false, "TO=Contacts|File=|Skip=0", false},
      // A name that ends in a full stop leaves no table occurrence.
      {{u"Sales."}, true, missing, false},
  };
  for (const ResolutionCase& c : cases) {
    std::string label;
    for (const auto& p : c.parameters) label += "\"" + ryxhost::utf8FromUTF16(p) + "\" ";
    SCOPED_TRACE(label + (c.evaluationSucceeds ? "evaluation ok" : "evaluation fails"));
    // Drops the calculations recorded for the previous case; otherwise the exact comparison below
    // would also count those.
    engine().reset();
    engine().setDefaultEvalAnswer(c.evaluationSucceeds
                                      ? EvalAnswer{0, HostValue::fromText(u"Layout TO")}
                                      : EvalAnswer{105, HostValue::invalid()});
    // Errors are reported in the result's text, so the callback's code is 0 for failing cases as
    // well.
    const Outcome outcome = call(kCallback<resolveBody>, texts(c.parameters));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.text(), c.answer);
    const auto calculations = engine().calculations();
    // Exactly one evaluation or none. The case "Sales." belongs to the second kind: a name was
    // given, so its empty remainder is an error and not a reason to ask for the layout.
    EXPECT_EQ(calculations, c.evaluated ? std::vector<std::u16string>{u"Get(LayoutTableName)"}
                                        : std::vector<std::u16string>{});
  }
}

// The evaluation succeeds here, but its empty text is treated like a failed one.
TEST_F(FrameTest, AnEvaluationThatYieldsNothingIsAMissingName) {
  engine().setDefaultEvalAnswer(EvalAnswer{0, HostValue::fromText(u"")});
  EXPECT_EQ(call(kCallback<resolveBody>, {}).text(),
            "ERROR: Test: You must specify the name of the table occurrence to test ('TOName' "
            "parameter).");
}

// Parses FindCriteria (0, required) and SortFields (1, optional).
FunctionAnswer listBody(FunctionCall& call) {
  RyxVariableArray criteria;
  // A description makes the parameter required and supplies the wording of the error. The sort
  // call below passes an empty one together with a flag, which makes its parameter optional.
  ucstring error = call.parseListParameter(0, u"FindCriteria", u"the find criteria", &criteria);
  if (!error.empty()) return answerText(error);
  RyxVariableArray sort;
  // Starts as true, so "no sort" can appear only if the call itself sets it to false.
  bool sortGiven = true;
  error = call.parseListParameter(1, u"SortFields", u"", &sort, &sortGiven);
  if (!error.empty()) return answerText(error);
  ucstringlist lines;
  criteria.copyVariablesToList(&lines, false, false);
  lines.push_back(sortGiven ? StrCat(u"sort ") + stringFromInteger(static_cast<long>(
                                                       sort.variableArray().size())).c_str()
                            : u"no sort"_uc);
  return answerList(std::move(lines));
}

TEST_F(FrameTest, ListParameters) {
  const std::string missing =
      "ERROR: Test: You must specify the find criteria ('FindCriteria' parameter).";
  struct Case {
    std::vector<std::u16string> parameters;
    std::string answer;
  };
  const Case cases[] = {
      {{}, missing},
      {{u""}, missing},
      {{u"Name=Ann"}, "Name=Ann\rno sort"},
      {{u"Name=Ann\rCity=Boston", u""}, "Name=Ann\rCity=Boston\rno sort"},
      {{u"Name=Ann", u"Name=ASC\nCity=DESC"}, "Name=Ann\rsort 2"},
  };
  // In the last case the two sort entries are divided by a line feed, while the criteria above use
  // a carriage return; both count as line ends, which gives "sort 2".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(call(kCallback<listBody>, texts(c.parameters)).text(), c.answer);
  }
  // The parser's own message follows the prefix.
  for (const std::vector<std::u16string>& parameters :
       {std::vector<std::u16string>{u"N$ame=1"}, {u"Name=Ann", u"A=1\rA=2"}}) {
    const std::string answer = call(kCallback<listBody>, texts(parameters)).text();
    // With one parameter the bad name is in the criteria. With two, the criteria are valid and
    // parsed first, so the repeated A in the sort list is what fails.
    const std::string name = parameters.size() == 1 ? "FindCriteria" : "SortFields";
    const std::string prefix = "ERROR: Test: There was an error parsing the " + name +
                               " parameter: ";
    // Only the beginning is compared, and then that something follows it, so the parser can reword
    // its message without breaking this test.
    EXPECT_EQ(answer.rfind(prefix, 0), 0u) << answer;
    EXPECT_GT(answer.size(), prefix.size()) << answer;
  }
}

FunctionAnswer parametersBody(FunctionCall& call) {
  ucstringlist lines;
  lines.push_back(call.textParameter(0, u"absent"_uc));
  lines.push_back(call.flagParameter(1, true) ? u"flag on"_uc : u"flag off"_uc);
  // A negative default cannot be mistaken for a parsed empty value, which would more likely be 0.
  lines.push_back(ucstringFromUTF8String(stringFromInteger(call.integerParameter(2, -7))));
  lines.push_back(call.hostParameter(2) ? u"host 2"_uc : u"no host 2"_uc);
  // A position far beyond the parameters must give null rather than read past the end.
  lines.push_back(call.hostParameter(1000000) ? u"host far"_uc : u"no host far"_uc);
  return answerList(std::move(lines));
}

TEST_F(FrameTest, ParametersByPositionWithDefaultsOnlyWhenAbsent) {
  EXPECT_EQ(call(kCallback<parametersBody>, {}).text(),
            "absent\rflag on\r-7\rno host 2\rno host far");
  // Two empty parameters are given, so their defaults do not apply: the text is empty instead of
  // "absent", and the flag is off although its default is on. The third is absent and gives -7.
  EXPECT_EQ(call(kCallback<parametersBody>, texts({u"", u""})).text(),
            "\rflag off\r-7\rno host 2\rno host far");
  // Blanks around a given text are kept, and 42.9 loses its fraction and becomes 42.
  EXPECT_EQ(call(kCallback<parametersBody>,
                 {HostValue::fromText(u" x "), HostValue::fromText(u"yes"),
                  HostValue::fromNumber(42.9)})
                .text(),
            " x \rflag on\r42\rhost 2\rno host far");
}

FunctionAnswer textBody(FunctionCall&) { return answerText(u"done"_uc); }
FunctionAnswer emptyBody(FunctionCall&) { return answerText(ucstring()); }
// Larger than 32 bits can hold, so any narrowing on the way to the host's number would change it.
FunctionAnswer integerBody(FunctionCall&) { return answerInteger(5000000000L); }
FunctionAnswer listAnswerBody(FunctionCall&) { return answerList({u"a"_uc, u""_uc, u"c"_uc}); }
FunctionAnswer emptyListBody(FunctionCall&) { return answerList({}); }
// Writes into the host's result directly; answerWritten() then tells the frame to leave that
// result alone.
FunctionAnswer writtenBody(FunctionCall& call) {
  fmx::FixPtAutoPtr number(7);
  call.result().SetAsNumber(*number);
  return answerWritten();
}

TEST_F(FrameTest, ResultKinds) {
  Outcome outcome = call(kCallback<textBody>, {});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result, HostValue::fromText(u"done"));

  // The number of writes is checked, not the text, because an unwritten result and a written empty
  // text would read the same.
  outcome = call(kCallback<emptyBody>, {});
  EXPECT_EQ(outcome.writes.writes, 0) << "an empty text leaves the result unwritten";

  outcome = call(kCallback<integerBody>, {});
  EXPECT_EQ(outcome.result.type, fmx::Data::kNumber);
  EXPECT_EQ(outcome.result.number, 5000000000.0);

  // The empty middle entry must survive as two carriage returns in a row.
  outcome = call(kCallback<listAnswerBody>, {});
  EXPECT_EQ(outcome.result, HostValue::fromText(u"a\r\rc"));

  outcome = call(kCallback<emptyListBody>, {});
  EXPECT_EQ(outcome.result.text, u"");

  outcome = call(kCallback<writtenBody>, {HostValue::fromText(u"x")});
  EXPECT_EQ(outcome.result.type, fmx::Data::kNumber);
  // The number 7 with a single write shows that the body's value was not replaced or written a
  // second time.
  EXPECT_EQ(outcome.result.number, 7);
  EXPECT_EQ(outcome.writes.writes, 1) << "the frame writes nothing after the body";
}

// A global, because the body is a template argument and cannot capture a counter. Tests that use
// it set it to 0 first.
int gBodyRuns = 0;
FunctionAnswer countingBody(FunctionCall&) {
  ++gBodyRuns;
  return answerText(u"ran"_uc);
}

// The store is first installed without its preferences, then removed. The second message names
// PluginVarsCache instead of PluginPrefs, so the session record is looked up before the
// preferences, and either failure stops the call before the body.
TEST_F(FrameTest, PrologueFailureIsPrefixedAndTheBodyNeverRuns) {
  installStore(false);
  gBodyRuns = 0;
  EXPECT_EQ(call(kCallback<countingBody>, texts({u"x"})).text(),
            "ERROR: Test: Could not get PluginPrefs Config Var: Plugin Config Variable not "
            "found.");
  setPluginConfig(nullptr);
  EXPECT_EQ(call(kCallback<countingBody>, {}).text(),
            "ERROR: Test: Could not get PluginVarsCache Config Var: Plugin Config Variables are "
            "NULL.");
  EXPECT_EQ(gBodyRuns, 0);
}

// API version 51 is refused and 52 accepted, which fixes the boundary from both sides. The run
// counter is read between the two calls, since the refused one must not have reached the body.
TEST_F(FrameTest, VersionGateAnswersBeforeTheBody) {
  constexpr fmx::ExternalFunction gated = &testCallback<FunctionGate::FileMaker11, countingBody>;
  gBodyRuns = 0;
  setHost(51, u"Pro 10.0v3");
  EXPECT_EQ(call(gated, texts({u"x"})).text(),
            "ERROR: Test: This function is not available for this version of FileMaker Pro.");
  EXPECT_EQ(gBodyRuns, 0);
  setHost(52, u"Pro 11.0v1");
  EXPECT_EQ(call(gated, {}).text(), "ran");
  EXPECT_EQ(call(kCallback<countingBody>, {}).text(), "ran");
}

// ---- The catch-all ----

FunctionAnswer throwingBody(FunctionCall&) { throw std::runtime_error("boom"); }

ryxhost::SQLAnswer SQLAnswerWithRow(const char16_t* value) {
  ryxhost::SQLAnswer answer;
  answer.rows = {{HostValue::fromText(value)}};
  return answer;
}
// An int is not derived from std::exception, so catching only standard exceptions would let this
// one through to the host.
FunctionAnswer throwingIntBody(FunctionCall&) { throw 42; }
// Asks the host for SQL and answers the text; every host call on the way can fail.
FunctionAnswer hostBody(FunctionCall& call) {
  // Passing nullopt says that this function has no SkipTONameCheck parameter at all, unlike
  // resolveBody.
  TableOccurrence to;
  const ucstring error = call.resolveTableOccurrence(0, u"to test", std::nullopt, &to);
  if (!error.empty()) return answerText(error);
  return answerText(StrCat(u"TO ") + to.toName);
}

TEST_F(FrameTest, AnyExceptionBecomesTheCatchAllText) {
  for (const fmx::ExternalFunction callback :
       {kCallback<throwingBody>, kCallback<throwingIntBody>}) {
    const Outcome outcome = call(callback, texts({u"x"}));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.result, HostValue::fromText(
                                  u"ERROR: Plug-in Function caught an unhandled exception."));
  }
}

TEST_F(FrameTest, AHostFailureAtEachCallAfterThePrologueBecomesTheCatchAllText) {
  engine().setDefaultEvalAnswer(EvalAnswer{0, HostValue::fromText(u"Layout TO")});
  // A first run without failures measures how many host calls there are. The loop then fails each
  // position in turn, once for every code.
  const std::uint64_t before = ryxhost::callCount();
  ASSERT_EQ(call(kCallback<hostBody>, {}).text(), "TO Layout TO");
  const std::uint64_t total = ryxhost::callCount() - before;
  // The calls of the machine's own call() (environment, vector, result, reading it back) are
  // counted too; every failure planned anywhere gives one of the two answers, never more.
  int caught = 0;
  for (std::uint64_t nth = 1; nth <= total; ++nth) {
    for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
      SCOPED_TRACE(nth);
      // These objects are made before the failure is planned, so the counted position falls inside
      // the callback and not in the preparation. The callback is called directly for the same
      // reason: call() makes host calls of its own.
      auto environment = ryxhost::newEnvironment(1);
      auto values = ryxhost::newDataVect({});
      auto result = ryxhost::newData();
      ryxhost::failCall(nth, code);
      fmx::errcode answer = -1;
      EXPECT_NO_THROW(answer = kCallback<hostBody>(0, *environment, *values, *result));
      // Reading the result back also goes through the host, so a failure not yet used up has to be
      // removed first.
      ryxhost::clearFailures();
      EXPECT_EQ(answer, 0);
      const std::string text = ryxhost::utf8FromUTF16(ryxhost::valueOf(*result).asText());
      // Positions beyond the callback's last call hit nothing and give the normal answer. The
      // counter exists so that the test cannot pass with every position being of that kind.
      if (text == kUnhandled) ++caught;
      else
        EXPECT_TRUE(text == "TO Layout TO" || text == "") << text;
    }
  }
  EXPECT_GT(caught, 0);
  // The evaluation and the result's write, failing by name.
  for (const char* callName : {"FM_ExprEnv_Evaluate", "FM_Data_SetAsText", "FM_Text_Constructor1"}) {
    // The same check by name, so these three calls stay covered even if their positions change.
    SCOPED_TRACE(callName);
    ryxhost::failNextCall(fmx::kHostFailure, callName);
    EXPECT_EQ(call(kCallback<hostBody>, {}).text(), kUnhandled);
    ryxhost::clearFailures();
  }
}

// Up to eight calls of the same name are made to fail, enough to strike the catch-all's own
// attempt to write its text. The callback must still return 0, and the result must have no write
// at all rather than half an answer.
TEST_F(FrameTest, WhenEvenTheCatchAllCannotAnswerNothingLeavesTheCallback) {
  for (const char* callName : {"FM_Data_SetAsText", "FM_Text_Constructor1",
                               "FM_Locale_Constructor1", "FM_Text_AssignUnicodeWithLength"}) {
    SCOPED_TRACE(callName);
    auto environment = ryxhost::newEnvironment(1);
    auto values = ryxhost::newDataVect({});
    auto result = ryxhost::newData();
    // Every call of that name fails from here on: the body's and the catch-all's.
    for (std::uint64_t nth = 1; nth <= 8; ++nth) ryxhost::failCall(nth, fmx::kHostFailure, callName);
    fmx::errcode answer = -1;
    EXPECT_NO_THROW(answer = kCallback<throwingBody>(0, *environment, *values, *result));
    ryxhost::clearFailures();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ryxhost::writesOf(*result).writes, 0);
  }
}

// ---- Debug lines ----

// Debug mode on, its lines copied (without indentation) to the captured system log, the log's files in the machine's
// temporary root.
class DebugLinesTest : public FunctionMachineOn<FrameMachine> {
 protected:
  // The machine is set up first because the log files go into the temporary directory it creates.
  void SetUp() override {
    FunctionMachineOn<FrameMachine>::SetUp();
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
    setUseSystemLog(true);
    // The captured log keeps its older messages, so only what comes after this point belongs to
    // the test.
    skip_ = capturedSystemLogForTesting().size();
  }
  // The lines since the last look, without their file and line number columns.
  std::vector<std::string> newLines() {
    const std::vector<SystemLogMessage> all = capturedSystemLogForTesting();
    std::vector<std::string> lines;
    for (std::size_t i = skip_; i < all.size(); ++i) {
      const std::string& text = all[i].text;
      // Skips two columns that each end in a colon and a space: in "f.cpp: 12: parse" the second
      // one is found at 9 and the text starts at 11. A line without a second column is kept whole.
      const std::size_t second = text.find(": ", text.find(": ") + 2);
      lines.push_back(second == std::string::npos ? text : text.substr(second + 2));
    }
    // Moves the mark forward, so the next call returns only what is logged from now on.
    skip_ = all.size();
    return lines;
  }
  // The position of the first line that begins with `prefix` at or after `from`; -1 if none.
  static long find(const std::vector<std::string>& lines, const std::string& prefix,
                   long from = 0) {
    // A `from` of -1, left by an earlier search that found nothing, becomes a huge unsigned value.
    // The loop then does not run and the result is -1 again, so chained searches fail together.
    for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

 private:
  std::size_t skip_ = 0;
};

TEST_F(DebugLinesTest, EntryPrologueLayerResultAndExitInOrder) {
  engine().setDefaultSQLAnswer(SQLAnswerWithRow(u"a"));
  const Outcome list = call(&ExecuteSQLFunctionCallback, texts({u"SELECT 1 FROM t"}));
  EXPECT_EQ(list.text(), "a");
  std::vector<std::string> lines = newLines();
  const long entry = find(lines, "ExecuteSQLFunctionCallback:");
  const long layer = find(lines, "sqlExecuteSQL (ucstring result):", entry);
  // The blank after the colon matters: the entry line continues with "==>>" directly, so this
  // prefix does not match it.
  const long exit = find(lines, "ExecuteSQLFunctionCallback: ", layer);
  ASSERT_GE(entry, 0) << joined(lines);
  ASSERT_GT(layer, entry) << joined(lines);
  ASSERT_GT(exit, layer) << joined(lines);
  EXPECT_EQ(lines[static_cast<std::size_t>(exit)], "ExecuteSQLFunctionCallback: <<==");
  // Nothing may be logged after the exit line.
  EXPECT_EQ(static_cast<std::size_t>(exit), lines.size() - 1);
  EXPECT_EQ(find(lines, "ExecuteSQLFunctionCallback: a"), -1) << "a list result is not logged";

  const Outcome text = call(&EscapeQuotesFunctionCallback, texts({u"O'Brien"}));
  lines = newLines();
  // Exactly three lines: entry, result and exit. A text result is logged, unlike the list result
  // above, and here it also shows the doubled quote.
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[0], "EscapeQuotesFunctionCallback:==>>");
  EXPECT_EQ(lines[1], "EscapeQuotesFunctionCallback: 'O''Brien'");
  EXPECT_EQ(lines[2], "EscapeQuotesFunctionCallback: <<==");

  // The same answers with debug mode off, and no line.
  setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
  // Discards whatever the switch itself may have logged, so the final check sees only lines from
  // the two calls.
  newLines();
  EXPECT_EQ(call(&ExecuteSQLFunctionCallback, texts({u"SELECT 1 FROM t"})).result, list.result);
  EXPECT_EQ(call(&EscapeQuotesFunctionCallback, texts({u"O'Brien"})).result, text.result);
  EXPECT_TRUE(newLines().empty());
}

TEST_F(DebugLinesTest, TableOccurrenceNamesAndTheCatchAllAreLogged) {
  call(kCallback<resolveBody>, texts({u"'My File'.Contacts"}));
  std::vector<std::string> lines = newLines();
  EXPECT_GE(find(lines, "parseTOName: Parsing: 'My File'.Contacts"), 0) << joined(lines);
  EXPECT_GE(find(lines, "parseTOName: DBName: My File; TOName: Contacts"), 0) << joined(lines);

  EXPECT_EQ(call(kCallback<throwingBody>, {}).text(), kUnhandled);
  lines = newLines();
  const long caught = find(lines, kUnhandled);
  ASSERT_GE(caught, 0) << joined(lines);
  // The exit line comes last even after an exception, so entry and exit lines stay paired in the
  // log.
  EXPECT_EQ(lines.back(), "TestFunctionCallback: <<==");
}

}  // namespace
