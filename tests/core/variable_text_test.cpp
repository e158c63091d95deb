// The name=value text syntax: parseVariables, the type inference of addVariable and
// setVariable, the typed adding and setting from text, and the writer copyVariablesToList.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/variables/RyxVariable.h"
#include "core/text/StringUtilities.h"
#include "support/text.h"

namespace {

ucstringlist lines(std::initializer_list<const char16_t*> items) {
  ucstringlist out;
  for (const char16_t* item : items) out.push_back(uc(item));
  return out;
}

std::string describe(const RyxVariableArray& array);

// name=type:value, strings in double quotes so that blanks show.
std::string describe(const RyxVariable& v) {
  std::string out = show(v.name()) + "=";
  switch (v.type()) {
    case RyxVariableTypeString:
      return out + "str\"" + show(v.stringValue()) + "\"";
    case RyxVariableTypeInteger:
      return out + "int:" + std::to_string(v.integerValue());
    case RyxVariableTypeFloat: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.17g", v.floatValue());
      return out + "float:" + buffer;
    }
    case RyxVariableTypeList:
      out += "list";
      for (const ucstring& line : v.listValue()) out += "[" + show(line) + "]";
      return out;
    case RyxVariableTypeArray:
      return out + "arr{" + describe(v.arrayValue()) + "}";
    default:
      return out + "type" + std::to_string(v.type()) + ":" + show(v.variableAsString());
  }
}

std::string describe(const RyxVariableArray& array) {
  std::string out;
  for (const RyxVariable& v : array.variableArray()) {
    if (!out.empty()) out += ", ";
    out += describe(v);
  }
  return out;
}

// ---- The parser ----

struct ParseCase {
  std::vector<const char16_t*> input;
  bool addMode;
  bool comma;
  bool lineEndEndsValue;
  const char16_t* error;
  const char* result;  // the array afterwards, as describe() writes it
};

constexpr bool kAdd = true, kSet = false, kComma = true, kNoComma = false, kLineEnds = true,
               kLinesJoin = false;

TEST(ParseVariables, InputGivesErrorAndResult) {
  const ParseCase cases[] = {
      // Items, delimiters and blanks.
      {{u"a=1;b=x"}, kAdd, kNoComma, kLineEnds, u"", "a=int:1, b=str\"x\""},
      {{u"a=1; b = 2"}, kAdd, kNoComma, kLineEnds, u"", "a=int:1, b=int:2"},
      {{u"a=1,b=2"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"1,b=2\""},
      {{u"a=1,b=2"}, kAdd, kComma, kLineEnds, u"", "a=int:1, b=int:2"},
      {{u"a = hello"}, kAdd, kNoComma, kLineEnds, u"", "a=str\" hello\""},
      {{u"\ta=x\t"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"x\""},
      {{u"a=1;;b=2"}, kAdd, kNoComma, kLineEnds, u"", "a=int:1, =str\"\", b=int:2"},
      {{u"a=1;"}, kAdd, kNoComma, kLineEnds, u"", "a=int:1, =str\"\""},
      {{u"a=1;"}, kAdd, kNoComma, kLinesJoin, u"", "a=int:1"},
      {{u"a=1", u"b=2"}, kAdd, kNoComma, kLineEnds, u"", "a=int:1, b=int:2"},
      {{}, kAdd, kNoComma, kLineEnds, u"", ""},
      // Unnamed values.
      {{u"x"}, kAdd, kNoComma, kLineEnds, u"", "=str\"x\""},
      {{u"=5"}, kAdd, kNoComma, kLineEnds, u"", "=int:5"},
      {{u""}, kAdd, kNoComma, kLineEnds, u"", "=str\"\""},
      {{u" x y ;z"}, kAdd, kNoComma, kLineEnds, u"", "=str\"x y \", =str\"z\""},
      {{u"\"my name\"=1"}, kAdd, kNoComma, kLineEnds, u"", "\"my name\"=int:1"},
      {{u"\"a=b\""}, kAdd, kNoComma, kLineEnds, u"", "=str\"a=b\""},
      {{u"'a' = x\"y"}, kAdd, kNoComma, kLineEnds, u"", "'a'=str\" x\"y\""},
      // Quotes and escapes.
      {{u"a=\"x\\;y\""}, kAdd, kNoComma, kLineEnds, u"", "a=str\"x;y\""},
      {{u"a=\"say \\\"hi\\\"\""}, kAdd, kNoComma, kLineEnds, u"", "a=str\"say \"hi\"\""},
      {{u"a='x\"y'"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"x\"y\""},
      {{u"a=c:\\temp"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"c:\\temp\""},
      {{u"a=c:\\\\temp"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"c:\\temp\""},
      {{u"a=c:\\"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"c:\""},
      {{u"a=x\\,y"}, kAdd, kComma, kLineEnds, u"", "a=str\"x,y\""},
      {{u"a=x\\,y"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"x\\,y\""},
      {{u"a\\b=1"}, kAdd, kNoComma, kLineEnds, u"", "a\\b=int:1"},
      // Numbers.
      {{u"a=\"12\""}, kAdd, kNoComma, kLineEnds, u"", "a=str\"12\""},
      {{u"a=12;b=-12"}, kAdd, kNoComma, kLineEnds, u"", "a=int:12, b=int:-12"},
      {{u"a=1.5;b=.5;c=5.;d=-.5"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"",
       "a=float:1.5, b=float:0.5, c=float:5, d=float:-0.5"},
      {{u"a=1.2.3;b=+5;c=1e5;d=-;e=."},
       kAdd,
       kNoComma,
       kLineEnds,
       u"",
       "a=str\"1.2.3\", b=str\"+5\", c=str\"1e5\", d=str\"-\", e=str\".\""},
      {{u"a=99999999999999999999"}, kAdd, kNoComma, kLineEnds, u"", "a=int:9223372036854775807"},
      // Braces.
      {{u"a={b=1; c=x}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{b=int:1, c=str\"x \"}"},
      {{u"a={b=1; c=\"x\"}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{b=int:1, c=str\"x\"}"},
      {{u"a={b=1; b=2}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{b=int:2}"},
      {{u"a={a=1;}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{a=int:1}"},
      {{u"a={x; y}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{=str\"x\", =str\"y \"}"},
      {{u"a={b={c=2}}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{b=arr{c=int:2}}"},
      {{u"a={}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{}"},
      {{u"a="}, kAdd, kNoComma, kLineEnds, u"", "a=str\"\""},
      {{u"a={b=1", u"c=2}"}, kAdd, kNoComma, kLineEnds, u"", "a=arr{b=str\"1 c=2 \"}"},
      {{u"{b=1}"}, kAdd, kNoComma, kLineEnds, u"", "=arr{b=int:1}"},
      {{u"a=x}{"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"x}{\""},
      // Line breaks.
      {{u"a=x<CR>y"}, kAdd, kNoComma, kLineEnds, u"", "a=list[x][y]"},
      {{u"a=\"x<CR>y\""}, kAdd, kNoComma, kLineEnds, u"", "a=list[x][y]"},
      {{u"a=x<cr>y"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"x<cr>y\""},
      {{u"a=\"x", u"y\""}, kAdd, kNoComma, kLinesJoin, u"", "a=list[x ][y]"},
      {{u"a=x", u"y"}, kAdd, kNoComma, kLinesJoin, u"", "a=list[x ][y]"},
      {{u"a=x\ry"}, kAdd, kNoComma, kLineEnds, u"", "a=list[x][y]"},
      // Set mode: named items overwrite, unnamed ones are added.
      {{u"a=1", u"A=2"}, kSet, kNoComma, kLineEnds, u"", "A=int:2"},
      {{u"x", u"x"}, kSet, kNoComma, kLineEnds, u"", "=str\"x\", =str\"x\""},
      {{u"a=1", u"a="}, kSet, kNoComma, kLineEnds, u"", "a=int:0"},
      // Errors: the items finished before them stay.
      {{u"z=1", u"a=\"x;y\""},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Ending Quote not Found for Variable named a.",
       "z=int:1"},
      {{u"a=\"x"}, kAdd, kNoComma, kLinesJoin, u"Ending Quote not Found for Variable named a.", ""},
      {{u"a=\"x", u"y\""},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Ending Quote not Found for Variable named a.",
       ""},
      {{u"z=1;\"abc"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Ending Quote not Found for Unnamed Variable \"abc.",
       "z=int:1"},
      {{u"a='it''s'"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Expected a Semicolon after the Value for the Variable named a.",
       ""},
      {{u"a={b=\"}\"}"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Expected a Semicolon after the Value for the Variable named a.",
       ""},
      {{u"\"x\" y"}, kAdd, kNoComma, kLineEnds, u"Expected a Delimiter after the Value \"x\".", ""},
      {{u"a=1=2"}, kAdd, kNoComma, kLineEnds, u"", "a=str\"1=2\""},
      {{u"a=\"1\"=2"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Unexpected Equals after the Value for the Variable named a.",
       ""},
      {{u"z=1", u"a={b=1"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"The number of closing Curly Brackets does not Match the number of opening Curly Brackets "
       u"for Variable named a.",
       "z=int:1"},
      {{u"{b=1"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"The number of closing Curly Brackets does not Match the number of opening Curly Brackets "
       u"for Unnamed Variable {b=1 .",
       ""},
      {{u"z=1;a$=1"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Invalid Variable Name: a$; Variable Names cannot contain the following: \",',$,{,},;",
       "z=int:1"},
      {{u"a$=1"},
       kSet,
       kNoComma,
       kLineEnds,
       u"Invalid Variable Name: a$; Variable Names cannot contain the following: \",',$,{,},;",
       ""},
      {{u"a=1", u"A=2"}, kAdd, kNoComma, kLineEnds, u"Duplicate Variable Name: A", "a=int:1"},
      // An error inside braces stops the outer parse with the same text.
      {{u"z=1;a={b=\"x}"},
       kAdd,
       kNoComma,
       kLineEnds,
       u"Ending Quote not Found for Variable named b.",
       "z=int:1"},
  };
  for (const ParseCase& c : cases) {
    ucstringlist input;
    for (const char16_t* line : c.input) input.push_back(uc(line));
    RyxVariableArray array;
    const ucstring error = array.parseVariables(input, c.addMode, c.comma, c.lineEndEndsValue);
    std::string where;
    for (const char16_t* line : c.input) where += "[" + show(uc(line)) + "]";
    EXPECT_EQ(show(error), show(uc(c.error))) << where;
    EXPECT_EQ(describe(array), c.result) << where;
  }
}

TEST(ParseVariables, SingleTextIsOneLine) {
  RyxVariableArray array;
  EXPECT_EQ(array.parseVariables(uc(u"a=x\ny;b=2"), true, false, true), ucstring());
  EXPECT_EQ(describe(array), "a=list[x][y], b=int:2");
}

TEST(ParseVariables, AddsToWhatTheArrayHolds) {
  RyxVariableArray array;
  array.addIntegerVariable(uc(u"a"), 1, false);
  EXPECT_EQ(array.parseVariables(lines({u"a=2"}), true, false, true),
            uc(u"Duplicate Variable Name: a"));
  EXPECT_EQ(array.parseVariables(lines({u"a=2;b=3"}), false, false, true), ucstring());
  EXPECT_EQ(describe(array), "a=int:2, b=int:3");
}

// Setting by name may change the very variable whose text is being read; the reading goes on
// over the text as it was given.
TEST(ParseVariables, TextHeldByTheArrayItselfIsReadAsGiven) {
  RyxVariableArray array;
  array.addListVariable(uc(u"L"), lines({u"L=1; N=333333333333", u"M=2222222222222"}), false);
  RyxVariableList::const_iterator list;
  ASSERT_TRUE(array.variableWithName(uc(u"L"), list));
  EXPECT_EQ(array.parseVariables(list->listValue(), false, false, true), ucstring());
  EXPECT_EQ(describe(array), "L=int:1, N=int:333333333333, M=int:2222222222222");

  RyxVariableArray single;
  single.addListVariable(uc(u"S"), lines({u"S=\"x\"; T=44444444444444"}), false);
  RyxVariableList::const_iterator text;
  ASSERT_TRUE(single.variableWithName(uc(u"S"), text));
  EXPECT_EQ(single.parseVariables(text->listValue().front(), false, false, true), ucstring());
  EXPECT_EQ(describe(single), "S=str\"x\", T=int:44444444444444");
}

TEST(ParseVariables, LongNamesAndValuesSurviveTheScratchBuffer) {
  for (std::size_t length : {62u, 63u, 64u, 126u, 127u, 1000u}) {
    const ucstring name(length, u'n');
    const ucstring value(length, u'v');
    RyxVariableArray array;
    ucstring line = name + uc(u"=\"") + value + uc(u"\";") + value + uc(u"=x");
    ASSERT_EQ(array.parseVariables(line, true, false, true), ucstring());
    ASSERT_EQ(array.variableArray().size(), 2u);
    EXPECT_EQ(array.variableArray().front().name(), name);
    EXPECT_EQ(array.variableArray().front().stringValue(), value);
    EXPECT_EQ(array.variableArray().back().name(), value);
  }
}

TEST(ParseVariables, BufferAllocationFailureAddsNothing) {
  RyxVariableArray array;
  RyxVariableInternal::failNextScratchAllocation();
  EXPECT_EQ(array.parseVariables(lines({u"a=1"}), true, false, true),
            uc(u"Could not allocate memory for buffer."));
  EXPECT_TRUE(array.variableArray().empty());
  EXPECT_EQ(array.parseVariables(lines({u"a=1"}), true, false, true), ucstring());
}

// Nested arrays are parsed recursively; a depth that would run a thread out of stack is
// refused with a message instead.
TEST(ParseVariables, DeepNestingIsRefusedNotACrash) {
  auto nested = [](int levels) {
    ucstring text;
    for (int i = 0; i < levels; ++i) text += uc(u"a={");
    text += uc(u"b=1");
    text += ucstring(levels, u'}');
    return text;
  };
  RyxVariableArray fine;
  EXPECT_EQ(fine.parseVariables(nested(100), true, false, true), ucstring());
  const RyxVariable* level = &fine.variableArray().front();
  for (int i = 1; i < 100; ++i) level = &level->arrayValue().variableArray().front();
  EXPECT_EQ(describe(level->arrayValue()), "b=int:1");

  RyxVariableArray tooDeep;
  EXPECT_EQ(tooDeep.parseVariables(nested(101), true, false, true),
            uc(u"Curly Brackets are nested too deeply for Array Variable named a."));
  EXPECT_TRUE(tooDeep.variableArray().empty());
  RyxVariableArray unbalanced;
  EXPECT_FALSE(unbalanced.parseVariables(ucstring(100000, u'{'), true, false, true).empty());
}

// ---- Type inference and the typed operations from text ----

TEST(AddVariableFromText, InfersTheType) {
  struct Case {
    const char16_t* name;
    const char16_t* text;
    const char* result;
  };
  const Case cases[] = {
      {u" a ", u" x ", "a=str\" x \""},  {u"a", u"", "a=str\"\""},
      {u"", u"  ", "=str\"\""},          {u"a", u" \"q\" ", "a=str\"q\""},
      {u"a", u"'", "a=str\"'\""},        {u"a", u"\"x\ry\"", "a=list[x][y]"},
      {u"a", u"x\r\ny", "a=list[x][y]"}, {u"a", u"x\r", "a=str\"x\\u000D\""},
      {u"a", u"{}", "a=arr{}"},          {u"a", u"{ b = 2 }", "a=arr{b=int:2}"},
      {u"a", u"-0", "a=int:0"},          {u"a", u"-.", "a=float:0"},
      {u"a", u"12x", "a=str\"12x\""},
  };
  for (const Case& c : cases) {
    RyxVariableArray array;
    EXPECT_EQ(array.addVariable(uc(c.name), uc(c.text), false), ucstring()) << show(uc(c.text));
    EXPECT_EQ(describe(array), c.result) << show(uc(c.text));
  }
}

TEST(AddVariableFromText, ErrorsAddNothing) {
  struct Case {
    const char16_t* name;
    const char16_t* text;
    bool skipNameCheck;
    const char16_t* error;
  };
  const Case cases[] = {
      {u"a", u"\"x", false, u"Ending Quote Not Found or Not Matched for String Variable named a."},
      {u"a", u"'x\"", false, u"Ending Quote Not Found or Not Matched for String Variable named a."},
      {u"a", u"{x", false, u"Closing Curly Bracket Not Found for Array Variable named a."},
      {u"a", u"{\"x}", false, u"Ending Quote not Found for Unnamed Variable \"x ."},
      {u"a;b", u"1", false,
       u"Invalid Variable Name: a;b; Variable Names cannot contain the following: \",',$,{,},;"},
      {u"a;b", u"", false,
       u"Invalid Variable Name: a;b; Variable Names cannot contain the following: \",',$,{,},;"},
  };
  for (const Case& c : cases) {
    RyxVariableArray array;
    EXPECT_EQ(show(array.addVariable(uc(c.name), uc(c.text), c.skipNameCheck)), show(uc(c.error)));
    EXPECT_TRUE(array.variableArray().empty());
  }
  RyxVariableArray skipped;
  EXPECT_EQ(skipped.addVariable(uc(u"a$"), uc(u"1"), true), ucstring());
  EXPECT_EQ(describe(skipped), "a$=int:1");
}

TEST(SetVariableFromText, SetsByNameWithTheInferredType) {
  RyxVariableArray array;
  array.addIntegerVariable(uc(u"Count"), 4, false);
  array.addIntegerVariable(uc(u"count"), 5, false);
  EXPECT_EQ(array.setVariable(uc(u" COUNT "), uc(u"x")), ucstring());
  EXPECT_EQ(describe(array), "COUNT=str\"x\", count=int:5");
  EXPECT_EQ(array.setVariable(uc(u"new"), uc(u"{b=1}")), ucstring());
  EXPECT_EQ(array.setVariable(uc(u"f"), uc(u"2.5")), ucstring());
  EXPECT_EQ(array.setVariable(uc(u"l"), uc(u"'a<CR>b'")), ucstring());  // no marker here
  EXPECT_EQ(array.setVariable(uc(u"m"), uc(u"a\nb")), ucstring());
  EXPECT_EQ(array.setVariable(uc(u"a$"), uc(u"1")), ucstring());  // no name rule
  EXPECT_EQ(describe(array),
            "COUNT=str\"x\", count=int:5, new=arr{b=int:1}, f=float:2.5, l=str\"a<CR>b\", "
            "m=list[a][b], a$=int:1");

  // A blank text empties an existing variable and keeps its type; it creates nothing.
  EXPECT_EQ(array.setVariable(uc(u"new"), uc(u"  ")), ucstring());
  EXPECT_EQ(array.setVariable(uc(u"missing"), uc(u"")), ucstring());
  RyxVariableList::const_iterator it;
  ASSERT_TRUE(array.variableWithName(uc(u"new"), it));
  EXPECT_EQ(describe(*it), "new=arr{}");
  EXPECT_FALSE(array.variableWithName(uc(u"missing"), it));

  EXPECT_EQ(array.setVariable(uc(u" "), uc(u"1")), uc(u"Variable Name was blank."));
  EXPECT_EQ(array.setVariable(uc(u"a"), uc(u"'x")),
            uc(u"Ending Quote Not Found or Not Matched for String Variable named a."));
  EXPECT_EQ(array.setVariable(uc(u"a"), uc(u"{x")),
            uc(u"Closing Curly Bracket Not Found for Array Variable named a."));
}

// A number read from text is written back as it was written (find criteria and record values
// go into SQL this way): leading zeros and trailing decimal zeros are not lost.
TEST(SourceText, InferredNumbersKeepTheirText) {
  struct Case {
    const char16_t* item;
    const char* typed;
    const char16_t* written;
  };
  const Case cases[] = {
      {u"Zip=01234", "Zip=int:1234", u"01234"},
      {u"Version=1.10", "Version=float:1.1000000000000001", u"1.10"},
      {u"Price=1234567.5", "Price=float:1234567.5", u"1234567.5"},
      {u"Big=12345678901234567", "Big=int:12345678901234567", u"12345678901234567"},
      {u"Neg= -007 ", "Neg=int:-7", u"-007"},
      {u"Half=.50", "Half=float:0.5", u".50"},
      {u"Text=x01", "Text=str\"x01\"", u"x01"},
      {u"Quoted=\"01\"", "Quoted=str\"01\"", u"01"},
      {u"Lines='01<CR>02'", "Lines=list[01][02]", u"01\r02"},
  };
  for (const Case& c : cases) {
    for (bool addMode : {true, false}) {
      RyxVariableArray array;
      ASSERT_EQ(array.parseVariables(uc(c.item), addMode, false, true), ucstring());
      const RyxVariable& v = array.variableArray().front();
      EXPECT_EQ(describe(v), c.typed) << show(uc(c.item));
      EXPECT_EQ(show(v.variableAsSourceText()), show(uc(c.written))) << show(uc(c.item));
    }
  }
}

TEST(SourceText, TravelsWithCopiesAndGoesWithANewValue) {
  RyxVariableArray array;
  ASSERT_EQ(array.parseVariables(uc(u"a=007; b={c=0.10}"), true, false, true), ucstring());
  const RyxVariable& a = array.variableArray().front();
  EXPECT_EQ(a.sourceText(), uc(u"007"));
  EXPECT_EQ(a.variableAsString(), uc(u"7"));  // the value's own text form is unchanged

  RyxVariableArray copied(array);
  EXPECT_EQ(copied.variableArray().front().variableAsSourceText(), uc(u"007"));
  RyxVariable assigned;
  assigned = a;
  EXPECT_EQ(assigned.variableAsSourceText(), uc(u"007"));
  RyxVariable fromVariable;
  fromVariable.copyFromVariable(a);
  EXPECT_EQ(fromVariable.variableAsSourceText(), uc(u"007"));
  EXPECT_EQ(array.variableArray().back().arrayValue().variableArray().front().variableAsSourceText(),
            uc(u"0.10"));

  // Setting another value, in any way, drops the text that no longer describes it.
  assigned._setIntegerValue(8);
  EXPECT_EQ(assigned.variableAsSourceText(), uc(u"8"));
  ASSERT_EQ(array.setIntegerVariable(uc(u"a"), 9), ucstring());
  EXPECT_EQ(array.variableArray().front().variableAsSourceText(), uc(u"9"));
  ASSERT_EQ(array.setVariable(uc(u"a"), uc(u"x")), ucstring());
  EXPECT_TRUE(array.variableArray().front().sourceText().empty());
  ASSERT_EQ(array.addIntegerVariable(uc(u"typed"), uc(u"012"), false), ucstring());
  EXPECT_EQ(array.variableArray().back().variableAsSourceText(), uc(u"12"));
}

// A float set in code has no source text: it is written with every digit it needs, where its
// text form keeps six.
TEST(SourceText, FloatsWithoutSourceTextKeepEveryDigit) {
  const struct {
    double value;
    const char16_t* written;
  } cases[] = {{1234567.5, u"1234567.5"}, {17.0, u"17"},     {0.1, u"0.1"},
               {-2.25, u"-2.25"},         {1e21, u"1e+21"}, {12345678901234567.0, u"12345678901234568"}};
  for (const auto& c : cases) {
    RyxVariable v;
    v.setType(RyxVariableTypeFloat);
    v._setFloatValue(c.value);
    EXPECT_EQ(show(v.variableAsSourceText()), show(uc(c.written))) << c.value;
  }
}

TEST(TypedFromText, AddOperations) {
  RyxVariableArray array;
  EXPECT_EQ(array.addStringVariable(uc(u"s"), uc(u" x "), false), ucstring());
  EXPECT_EQ(array.addStringVariable(uc(u"q"), uc(u" 'x\\'' "), false), ucstring());
  EXPECT_EQ(array.addListVariable(uc(u"l"), uc(u"\"a\r\nb\r\""), false), ucstring());
  EXPECT_EQ(array.addListVariable(uc(u"e"), uc(u""), false), ucstring());
  EXPECT_EQ(array.addIntegerVariable(uc(u"i"), uc(u" 42 "), false), ucstring());
  EXPECT_EQ(array.addIntegerVariable(uc(u"z"), uc(u""), false), ucstring());
  EXPECT_EQ(array.addFloatVariable(uc(u"f"), uc(u" 2.5 "), false), ucstring());
  EXPECT_EQ(array.addArrayVariable(uc(u"a"), uc(u" {b=1} "), false), ucstring());
  EXPECT_EQ(array.addArrayVariable(uc(u"n"), uc(u""), false), ucstring());
  EXPECT_EQ(describe(array),
            "s=str\" x \", q=str\"x\\'\", l=list[a][b][], e=list[], i=int:42, z=int:0, "
            "f=float:2.5, a=arr{b=int:1}, n=arr{}");
}


// One pair of matching surrounding quotes is dropped; a lone quote, or two different quotes,
// is the value itself.
TEST(TypedFromText, StringDropsOnlyAPairOfMatchingQuotes) {
  const struct {
    const char16_t* given;
    const char16_t* stored;
  } cases[] = {
      {u"'", u"'"},         {u"\"", u"\""},     {u" ' ", u" ' "},   {u"'\"", u"'\""},
      {u"\"x'", u"\"x'"},   {u"''", u""},       {u"\"\"", u""},     {u" 'x' ", u"x"},
      {u"\"a b\"", u"a b"}, {u"'''", u"'"},     {u"x'", u"x'"},
  };
  for (const auto& c : cases) {
    RyxVariableArray array;
    EXPECT_EQ(array.addStringVariable(uc(u"v"), uc(c.given), false), ucstring());
    ASSERT_EQ(array.variableArray().size(), 1u);
    EXPECT_EQ(show(array.variableArray().front().stringValue()), show(uc(c.stored)))
        << show(uc(c.given));
  }
}
TEST(TypedFromText, Errors) {
  const ucstring invalid =
      uc(u"Invalid Variable Name: a{; Variable Names cannot contain the following: \",',$,{,},;");
  RyxVariableArray array;
  EXPECT_EQ(array.addStringVariable(uc(u"a{"), uc(u"x"), false), invalid);
  EXPECT_EQ(array.addListVariable(uc(u"a{"), uc(u"x"), false), invalid);
  EXPECT_EQ(array.addIntegerVariable(uc(u"a{"), uc(u"1"), false), invalid);
  EXPECT_EQ(array.addFloatVariable(uc(u"a{"), uc(u"1"), false), invalid);
  EXPECT_EQ(array.addArrayVariable(uc(u"a{"), uc(u"{}"), false), invalid);
  EXPECT_EQ(array.addArrayVariable(uc(u"a"), uc(u"x"), false),
            uc(u"Start and End Curly Brackets not found for Array Variable named a."));
  EXPECT_EQ(array.addArrayVariable(uc(u""), uc(u"{x"), false),
            uc(u"Start and End Curly Brackets not found for Array Variable."));
  EXPECT_EQ(array.addArrayVariable(uc(u"a"), uc(u"{\"x}"), false),
            uc(u"Ending Quote not Found for Unnamed Variable \"x ."));
  EXPECT_TRUE(array.variableArray().empty());

  array.addIntegerVariable(uc(u"a"), 7, false);
  const ucstring blank = uc(u"Variable Name was blank.");
  EXPECT_EQ(array.setStringVariable(uc(u" "), uc(u"x")), blank);
  EXPECT_EQ(array.setListVariable(uc(u""), uc(u"x")), blank);
  EXPECT_EQ(array.setIntegerVariable(uc(u""), uc(u"1")), blank);
  EXPECT_EQ(array.setFloatVariable(uc(u""), uc(u"1")), blank);
  EXPECT_EQ(array.setArrayVariable(uc(u""), uc(u"{}")), blank);
  EXPECT_EQ(array.setArrayVariable(uc(u"a"), uc(u"x")),
            uc(u"Start and End Curly Brackets not found for Array Variable named a."));
  EXPECT_EQ(array.setArrayVariable(uc(u"a"), uc(u"{b=\"x}")),
            uc(u"Ending Quote not Found for Variable named b."));
  EXPECT_EQ(describe(array), "a=int:7");
}

TEST(TypedFromText, SetOperationsRenameClearAndSet) {
  RyxVariableArray array;
  array.addArrayVariable(uc(u"name"), uc(u"{b=1}"), false);
  array.addIntegerVariable(uc(u"NAME"), 2, false);
  struct Step {
    ucstring (RyxVariableArray::*set)(const ucstring&, const ucstring&);
    const char16_t* text;
    const char* result;
  };
  const Step steps[] = {
      {&RyxVariableArray::setStringVariable, u"'x'", "Name=str\"x\", NAME=int:2"},
      {&RyxVariableArray::setListVariable, u"a\rb", "Name=list[a][b], NAME=int:2"},
      {&RyxVariableArray::setIntegerVariable, u" 9 ", "Name=int:9, NAME=int:2"},
      {&RyxVariableArray::setFloatVariable, u"0.25", "Name=float:0.25, NAME=int:2"},
      {&RyxVariableArray::setArrayVariable, u"{c=x;c=y}", "Name=arr{c=str\"y \"}, NAME=int:2"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ((array.*step.set)(uc(u" Name "), uc(step.text)), ucstring());
    EXPECT_EQ(describe(array), step.result);
    array.mutableVariableArray().front().setName(uc(u"name"));
  }
  EXPECT_EQ(array.setStringVariable(uc(u"w$"), uc(u"x")), ucstring());  // appended, no name rule
  EXPECT_EQ(describe(array.variableArray().back()), "w$=str\"x\"");
}

// ---- The writer ----

RyxVariableArray sampleForWriting() {
  RyxVariableArray array;
  array.addStringVariable(uc(u"a"), uc(u"say \"hi\""), false);
  array.addListVariable(uc(u"b"), lines({u"x", u"y"}), false);
  array.addIntegerVariable(uc(u"c"), 5, false);
  array.addStringVariable(uc(u""), uc(u"z"), false);
  array.addFloatVariable(uc(u"f"), uc(u"2.5"), false);
  array.addArrayVariable(uc(u"r"), uc(u"{p=1;q=\"w\"}"), false);
  array.addPointerVariable(uc(u"p"), nullptr, false);
  RyxVariable undefined;
  undefined.setName(uc(u"u"));
  array.addVariable(undefined, false);
  return array;
}

TEST(CopyVariablesToList, WritesOneLinePerVariable) {
  const RyxVariableArray array = sampleForWriting();
  ucstringlist out = lines({u"old"});
  array.copyVariablesToList(&out, true, false);
  EXPECT_EQ(out, lines({u"a=\"say \\\"hi\\\"\"", u"b=\"x<CR>y\"", u"c=5", u"\"z\"", u"f=2.5",
                        u"r={p=1; q=w}", u"p=NULL", u"u="}));
  array.copyVariablesToList(&out, false, false);
  EXPECT_EQ(out, lines({u"a=say \"hi\"", u"b=x<CR>y", u"c=5", u"z", u"f=2.5", u"r={p=1; q=w}",
                        u"p=NULL", u"u="}));
  array.copyVariablesToList(&out, true, true);
  EXPECT_EQ(out.size(), 7u);
  EXPECT_EQ(out[1], uc(u"c=5"));

  out = lines({u"kept"});
  RyxVariableArray().copyVariablesToList(&out, true, false);
  EXPECT_EQ(out, lines({u"kept"}));
  array.copyVariablesToList(nullptr, true, false);
}

// Backslashes, semicolons and line breaks are escaped so that the value reads back; a value
// without them is written as it always was.
TEST(CopyVariablesToList, EscapesWhatTheReaderWouldTakeApart) {
  struct Case {
    const char16_t* value;
    const char16_t* written;
  };
  const Case cases[] = {
      {u"x;y", u"v=\"x\\;y\""},         {u"c:\\temp\\", u"v=\"c:\\\\temp\\\\\""},
      {u"\\\"", u"v=\"\\\\\\\"\""},     {u"x\ry", u"v=\"x<CR>y\""},
      {u"x\ny", u"v=\"x<CR>y\""},       {u"x\r\ny", u"v=\"x<CR>y\""},
      {u"x\n\ry", u"v=\"x<CR><CR>y\""}, {u"it's, {fine} = <ok>", u"v=\"it's, {fine} = <ok>\""},
  };
  for (const Case& c : cases) {
    RyxVariableArray array;
    array.addStringVariable(uc(u"v"), uc(c.value), false);
    ucstringlist out;
    array.copyVariablesToList(&out, true, false);
    EXPECT_EQ(show(out.at(0)), show(uc(c.written)));
  }
  RyxVariableArray list;
  list.addListVariable(uc(u"l"), lines({u"a;b", u"c\\"}), false);
  ucstringlist out;
  list.copyVariablesToList(&out, true, false);
  EXPECT_EQ(show(out.at(0)), show(uc(u"l=\"a\\;b<CR>c\\\\\"")));
}

// What comes back when a written list is read with the preferences reader's settings.
TEST(CopyVariablesToList, WhatComesBack) {
  RyxVariableArray array;
  array.addStringVariable(uc(u"s1"), uc(u"x;y"), false);
  array.addStringVariable(uc(u"s2"), uc(u"ends\\"), false);
  array.addStringVariable(uc(u"s3"), uc(u"a\\\"b\\'c\\\\d\\;e"), false);
  array.addStringVariable(uc(u"s4"), uc(u"x\r\ny"), false);
  array.addStringVariable(uc(u"s5"), uc(u"mark<CR>er"), false);
  array.addListVariable(uc(u"l1"), lines({u"one"}), false);
  array.addListVariable(uc(u"l0"), ucstringlist(), false);
  array.addFloatVariable(uc(u"f1"), uc(u"1.23456789"), false);
  array.addFloatVariable(uc(u"f2"), uc(u"2.0"), false);
  array.addFloatVariable(uc(u"f3"), uc(u"1e10"), false);
  array.addArrayVariable(uc(u"r1"), uc(u"{b=x}"), false);
  array.addArrayVariable(uc(u"r0"), uc(u"{}"), false);
  RyxDateTime when;
  when.encodeDateTime({2024, 3, 5, 9, 8, 7, 6});
  array.addDateVariable(uc(u"d"), when, false);
  RyxVariable undefined;
  array.addVariable(undefined, false);
  array.addIntegerVariable(uc(u"after"), 1, false);

  ucstringlist written;
  array.copyVariablesToList(&written, true, false);
  RyxVariableArray reread;
  ASSERT_EQ(reread.parseVariables(written, true, false, true), ucstring());
  EXPECT_EQ(describe(reread),
            "s1=str\"x;y\", s2=str\"ends\\\", s3=str\"a\\\"b\\'c\\\\d\\;e\", s4=list[x][y], "
            "s5=list[mark][er], l1=str\"one\", l0=str\"\", f1=float:1.2345699999999999, "
            "f2=int:2, f3=str\"1e+10\", r1=arr{b=str\"x \"}, r0=str\"\", d=str\"03/05/2024\", "
            "=str\"\", after=int:1");
}

// ---- Round trip ----

// A small deterministic generator, the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Everything the syntax gives a meaning to, and text it must leave alone.
const ucstring kValueUnits =
    u"ab;\"'\\{}=,<>CR \t\r\n.-09\u00E9\u4E2D\U0001F600\u00A0\u0085\u3000\u200B\u0000"_uc;
const ucstring kNameUnits = u"abcXYZ09 _.-,<>\\?!\u00E9\u4E2D\U0001F600"_uc;

ucstring randomText(Random& random, const ucstring& units, std::size_t maxLength) {
  ucstring text;
  const std::size_t length = random.below(maxLength + 1);
  for (std::size_t i = 0; i < length; ++i) text.push_back(units[random.below(units.size())]);
  // The line-break marker always reads as a line break, so it is no value of its own.
  stringReplaceAllInPlace(&text, uc(u"<CR>"), uc(u"<C R>"), false);
  return text;
}

ucstring withoutLineBreaks(ucstring text) {
  for (unichar& u : text)
    if (u == 0x0D || u == 0x0A) u = u'|';
  return text;
}

RyxVariableArray randomArray(Random& random) {
  RyxVariableArray array;
  const std::size_t count = random.below(12);
  for (std::size_t i = 0; i < count; ++i) {
    ucstring name;
    if (random.below(5) != 0) {
      name = stringTrim(randomText(random, kNameUnits, 8));
      // A unique key; the writer's reader adds with duplicates refused.
      name += uc(u"#") + ucstringFromUTF8String(std::to_string(i));
    }
    switch (random.below(3)) {
      case 0: {
        RyxVariable v;
        v.setName(name);
        v.setType(RyxVariableTypeString);
        v.mutableStringValue() = withoutLineBreaks(randomText(random, kValueUnits, 12));
        array.addVariable(v, true);
        break;
      }
      case 1: {
        ucstringlist value;
        const std::size_t lineCount = 2 + random.below(4);
        for (std::size_t l = 0; l < lineCount; ++l)
          value.push_back(withoutLineBreaks(randomText(random, kValueUnits, 8)));
        array.addListVariable(name, value, true);
        break;
      }
      default:
        array.addIntegerVariable(name, static_cast<long>(random.next()), true);
        break;
    }
  }
  return array;
}

void expectSame(const RyxVariableArray& expected, const RyxVariableArray& actual,
                const ucstringlist& written) {
  std::string text;
  for (const ucstring& line : written) text += show(line) + "\n";
  EXPECT_EQ(describe(actual), describe(expected)) << text;
}

TEST(VariableTextRoundTrip, WrittenArraysReadBackEqual) {
  Random random(20240521);
  for (int round = 0; round < 500; ++round) {
    const RyxVariableArray original = randomArray(random);
    ucstringlist written;
    original.copyVariablesToList(&written, true, false);
    RyxVariableArray reread;
    ASSERT_EQ(show(reread.parseVariables(written, true, false, true)), "") << round;
    expectSame(original, reread, written);
    if (HasFailure()) break;
  }
}

// A line break inside a string makes the value a list when it is read back: the lines stay.
TEST(VariableTextRoundTrip, LineBreaksComeBackAsTheLinesOfAList) {
  Random random(7);
  for (int round = 0; round < 300; ++round) {
    ucstring value =
        randomText(random, kValueUnits, 16) + uc(u"\r\n") + randomText(random, kValueUnits, 4);
    RyxVariableArray original;
    RyxVariable string;
    string.setName(uc(u"v"));
    string.setType(RyxVariableTypeString);
    string.mutableStringValue() = value;
    original.addVariable(string, true);
    original.addIntegerVariable(uc(u"after"), 1, true);
    ucstringlist written;
    original.copyVariablesToList(&written, true, false);
    RyxVariableArray reread;
    ASSERT_EQ(show(reread.parseVariables(written, true, false, true)), "") << show(value);
    ASSERT_EQ(reread.variableArray().size(), 2u);
    ucstringlist expectedLines;
    original.variableArray().front().copyVariableToList(&expectedLines);
    EXPECT_EQ(reread.variableArray().front().type(), RyxVariableTypeList) << show(value);
    EXPECT_EQ(reread.variableArray().front().listValue(), expectedLines) << show(value);
    if (HasFailure()) break;
  }
}

}  // namespace
