// Host text both ways and the extraction of host values by native type, with the parameter
// buffer's growth and its allocation failures.
#include "frame/PluginParameter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/HostControl.h"

namespace {

using ryxhost::HostValue;

// Feeds made-up host values and texts to the parameter code and compares the variable, text or
// buffer that comes out. Most tests go through the fixture: one helper extracts into a variable
// that already holds old contents, another reads bare text, and both use the same parameter
// object, so the buffer carries over from one read to the next inside a test. Failures are planted
// just ahead of the read that should meet them, and one planted failure spoils a single read. A
// host fault must come out as an exception, while a failed buffer allocation must come out as
// empty text.
std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

// Keeps the 16-bit units as they are, so the buffer tests compare length and contents with no
// conversion in between.
std::u16string u16(const ucstring& text) { return std::u16string(text.begin(), text.end()); }

// Dates, times and timestamps are all read through the timestamp value, so one helper serves the
// three types.
RyxDateTimeComponents parts(const RyxVariable& variable) {
  return variable.timestampValue().decodeDateTime();
}

std::uint16_t currentYear() { return RyxDateTime().decodeDate().year; }

class PluginParameterTest : public ::testing::Test {
 protected:
  void SetUp() override { ryxhost::resetHost(); }
  // A planted host failure that no call used up must not outlive its test.
  void TearDown() override { ryxhost::clearFailures(); }

  // Extracts `value` into a variable that held something before.
  RyxVariable extracted(const HostValue& value) {
    RyxVariable variable;
    // Name, type and text are all filled in first. A check for an empty name or text then proves
    // that the extraction cleared it, which a fresh variable could not show.
    variable.setName(u"Left Over"_uc);
    variable.setType(RyxVariableTypeString);
    variable.mutableStringValue() = u"old"_uc;
    auto data = ryxhost::newData(value);
    parameter_.extract(*data, &variable);
    return variable;
  }

  ucstring readText(const std::u16string& units) {
    auto text = ryxhost::newText(units);
    return parameter_.extractText(*text);
  }

  // The test framework builds a new fixture for each test, so every test starts without a buffer,
  // whatever the one before it read.
  PluginParameter parameter_;
};

// --- Host text into ucstring ------------------------------------------------------------------

TEST_F(PluginParameterTest, HostTextBecomesUcstringCutAtTheFirstZeroUnit) {
  // The explicit lengths 5 and 2 keep the zero unit and what follows it in the host text. Built
  // from the bare literal, the string would already end at the zero and the cut would not be
  // tested.
  const struct {
    std::u16string host;
    std::string expected;
  } cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {std::u16string(u"ab\0cd", 5), "ab"},
      {std::u16string(u"\0x", 2), ""},
      {u"\u00e9\u20ac", "\u00e9\u20ac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto text = ryxhost::newText(c.host);
    EXPECT_EQ(utf8(ucstringFromFMXText(*text)), c.expected);
  }
}

TEST_F(PluginParameterTest, EmptyHostTextAllocatesNothing) {
  // Both texts are made before the failure is planted, so making them cannot use it up.
  auto empty = ryxhost::newText(u"");
  auto full = ryxhost::newText(u"abc");
  PluginParameterInternal::failNextAllocation();
  EXPECT_EQ(utf8(ucstringFromFMXText(*empty)), "");
  // The failure is still waiting, so the empty text did not allocate.
  EXPECT_EQ(utf8(ucstringFromFMXText(*full)), "");
  EXPECT_EQ(utf8(ucstringFromFMXText(*full)), "abc");
}

TEST_F(PluginParameterTest, HostFaultsReachTheCaller) {
  auto text = ryxhost::newText(u"abc");
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_Text_GetUnicode");
  EXPECT_THROW(ucstringFromFMXText(*text), std::bad_alloc);
  // std::exception also matches every type derived from it, so this fixes only that a general host
  // failure throws. Running out of memory must be told apart as std::bad_alloc.
  ryxhost::failNextCall(fmx::kHostFailure, "FM_Text_GetSize");
  EXPECT_THROW(ucstringFromFMXText(*text), std::exception);
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_Text_GetUnicode");
  EXPECT_THROW(parameter_.extractText(*text), std::bad_alloc);
}

// --- ucstring and lists into host text --------------------------------------------------------

TEST_F(PluginParameterTest, TextAndListsReplaceHostTextUnlessEmpty) {
  // Lines are joined by a carriage return between them, with none after the last: two lines give
  // "a\rb", one gives "a". A list with one empty line joins to empty text, so it leaves the host
  // text alone just as an empty list does.
  const struct {
    const char* name;
    std::function<void(fmx::TextAutoPtr&)> write;
    std::u16string expected;
  } cases[] = {
      {"text", [](fmx::TextAutoPtr& t) { ucstringToFMXText(u"new"_uc, t); }, u"new"},
      {"empty text", [](fmx::TextAutoPtr& t) { ucstringToFMXText(ucstring(), t); }, u"keep"},
      {"two lines",
       [](fmx::TextAutoPtr& t) { ucstringlistToFMXText({u"a"_uc, u"b"_uc}, t); }, u"a\rb"},
      {"one line", [](fmx::TextAutoPtr& t) { ucstringlistToFMXText({u"a"_uc}, t); }, u"a"},
      {"empty list", [](fmx::TextAutoPtr& t) { ucstringlistToFMXText({}, t); }, u"keep"},
      {"one empty line", [](fmx::TextAutoPtr& t) { ucstringlistToFMXText({ucstring()}, t); },
       u"keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fmx::TextAutoPtr text;
    // Starting from "keep" tells the outcomes apart: a skipped write leaves it whole, and a
    // replacement must leave none of it behind. The length 4 leaves out the closing zero.
    text->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(u"keep"), 4);
    c.write(text);
    EXPECT_EQ(ryxhost::textOf(*text), c.expected);
  }
}

// --- Extraction by native type ----------------------------------------------------------------

TEST_F(PluginParameterTest, ExtractsEachNativeType) {
  // The value still holds usable text and only its type number is changed, so the undefined result
  // shows that the native type decides.
  HostValue otherType = HostValue::fromText(u"x");
  otherType.type = 9;
  // Whole numbers come out as floats too, and booleans as the integers 1 and 0. Empty values
  // differ by type: text gives an empty string and a number gives 0.0, but a date, time or
  // timestamp gives an undefined variable.
  const struct {
    const char* name;
    HostValue value;
    RyxVariableType type;
    std::function<void(const RyxVariable&)> check;
  } cases[] = {
      {"text", HostValue::fromText(u"Hello"), RyxVariableTypeString,
       [](const RyxVariable& v) { EXPECT_EQ(utf8(v.stringValue()), "Hello"); }},
      {"empty text", HostValue::emptyOf(fmx::Data::kText), RyxVariableTypeString,
       [](const RyxVariable& v) { EXPECT_EQ(utf8(v.stringValue()), ""); }},
      {"whole number", HostValue::fromNumber(42), RyxVariableTypeFloat,
       [](const RyxVariable& v) { EXPECT_EQ(v.floatValue(), 42.0); }},
      {"fraction", HostValue::fromNumber(-2.5), RyxVariableTypeFloat,
       [](const RyxVariable& v) { EXPECT_EQ(v.floatValue(), -2.5); }},
      {"empty number", HostValue::emptyOf(fmx::Data::kNumber), RyxVariableTypeFloat,
       [](const RyxVariable& v) { EXPECT_EQ(v.floatValue(), 0.0); }},
      {"date", HostValue::fromDate(2024, 2, 29), RyxVariableTypeDate,
       [](const RyxVariable& v) {
         EXPECT_EQ(parts(v), (RyxDateTimeComponents{2024, 2, 29, 0, 0, 0, 0}));
       }},
      {"timestamp", HostValue::fromTimestamp(2023, 12, 31, 23, 59, 58, 999999),
       RyxVariableTypeTimestamp,
       [](const RyxVariable& v) {
         // The fraction 999999 is divided by 1000 and cut to 999. Rounding would give 1000 and
         // carry into second 59.
         EXPECT_EQ(parts(v), (RyxDateTimeComponents{2023, 12, 31, 23, 59, 58, 999}));
       }},
      {"container", HostValue::fromContainer(u"photo.png", {1, 2, 3}), RyxVariableTypeString,
       [](const RyxVariable& v) { EXPECT_EQ(utf8(v.stringValue()), "photo.png"); }},
      {"true", HostValue::fromBoolean(true), RyxVariableTypeInteger,
       [](const RyxVariable& v) { EXPECT_EQ(v.integerValue(), 1); }},
      {"false", HostValue::fromBoolean(false), RyxVariableTypeInteger,
       [](const RyxVariable& v) { EXPECT_EQ(v.integerValue(), 0); }},
      {"empty date", HostValue::emptyOf(fmx::Data::kDate), RyxVariableTypeUndefined, nullptr},
      {"empty time", HostValue::emptyOf(fmx::Data::kTime), RyxVariableTypeUndefined, nullptr},
      {"empty timestamp", HostValue::emptyOf(fmx::Data::kTimestamp), RyxVariableTypeUndefined,
       nullptr},
      {"invalid", HostValue::invalid(), RyxVariableTypeUndefined, nullptr},
      {"unknown native type", otherType, RyxVariableTypeUndefined, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RyxVariable variable = extracted(c.value);
    EXPECT_EQ(variable.type(), c.type);
    EXPECT_EQ(utf8(variable.name()), "");
    // For a string the text is the result itself; for every other type the earlier "old" must be
    // gone.
    if (c.type != RyxVariableTypeString) {
      EXPECT_EQ(utf8(variable.stringValue()), "");
    }
    // Rows that expect an undefined variable have no check, and calling an empty std::function
    // would throw.
    if (c.check) c.check(variable);
  }
}

TEST_F(PluginParameterTest, TimeLiesOnFirstJanuaryOfTheCurrentYear) {
  // The year is read on both sides of the extraction because New Year may fall between; either one
  // is accepted.
  const std::uint16_t yearBefore = currentYear();
  const RyxVariable variable = extracted(HostValue::fromTime(13, 5, 7, 250000));
  const std::uint16_t yearAfter = currentYear();

  ASSERT_EQ(variable.type(), RyxVariableTypeTime);
  RyxDateTimeComponents got = parts(variable);
  EXPECT_TRUE(got.year == yearBefore || got.year == yearAfter) << got.year;
  // With the year already checked, zeroing it lets the remaining parts be compared at once; 250000
  // becomes 250 milliseconds.
  got.year = 0;
  EXPECT_EQ(got, (RyxDateTimeComponents{0, 1, 1, 13, 5, 7, 250}));
}

TEST_F(PluginParameterTest, DateBeforeTheCalendarTakesTheCurrentYear) {
  const std::uint16_t yearBefore = currentYear();
  // Only the year is replaced. 15 June exists in every year, so the expected month and day do not
  // depend on when the test runs.
  const RyxVariable variable = extracted(HostValue::fromDate(1, 6, 15));
  const std::uint16_t yearAfter = currentYear();

  ASSERT_EQ(variable.type(), RyxVariableTypeDate);
  RyxDateTimeComponents got = parts(variable);
  EXPECT_TRUE(got.year == yearBefore || got.year == yearAfter) << got.year;
  EXPECT_EQ(got.month, 6);
  EXPECT_EQ(got.day, 15);
}

TEST_F(PluginParameterTest, NullVariableAsksTheHostNothing) {
  auto data = ryxhost::newData(HostValue::fromText(u"x"));
  // Counted after the data is made, so only calls made by the extraction could raise it.
  const std::uint64_t before = ryxhost::callCount();
  parameter_.extract(*data, nullptr);
  EXPECT_EQ(ryxhost::callCount(), before);
}

TEST_F(PluginParameterTest, HostFaultDuringExtractionLeavesTheVariableCleared) {
  // Each named call must be one that extracting its value really makes; otherwise the planted
  // failure is not met and nothing is thrown.
  const struct {
    const char* call;
    fmx::int32 code;
    HostValue value;
  } cases[] = {
      {"FM_Data_GetAsText", fmx::kOutOfMemory, HostValue::fromText(u"x")},
      {"FM_Data_GetAsDate", fmx::kHostFailure, HostValue::fromDate(2024, 1, 2)},
      {"FM_FixPt_AsLong", fmx::kHostFailure, HostValue::fromBoolean(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    RyxVariable variable;
    variable.setName(u"p"_uc);
    // The type is set beforehand so that the undefined type at the end shows a clearing and not
    // just the starting state.
    variable.setType(RyxVariableTypeInteger);
    auto data = ryxhost::newData(c.value);
    ryxhost::failNextCall(c.code, c.call);
    if (c.code == fmx::kOutOfMemory)
      EXPECT_THROW(parameter_.extract(*data, &variable), std::bad_alloc);
    else
      EXPECT_THROW(parameter_.extract(*data, &variable), std::exception);
    EXPECT_EQ(variable.type(), RyxVariableTypeUndefined);
    EXPECT_EQ(utf8(variable.name()), "");
  }
}

// --- The parameter buffer ---------------------------------------------------------------------

TEST_F(PluginParameterTest, BufferGrowsInStepsOf256AndNeverShrinks) {
  // The size is (length / 256 + 1) * 256 units, leaving at least one unit beyond the text: 255
  // fits in 256, but 256 needs 512, and 1000 gives 4 * 256 = 1024. Even an empty text allocates
  // the first step. The order of the rows matters, as each starts from the size the last one left.
  const struct {
    std::size_t length;
    unsigned size;
    bool reallocated;
  } reads[] = {
      {0, 256, true},      {255, 256, false}, {256, 512, true},  {100, 512, false},
      {511, 512, false},   {512, 768, true},  {1000, 1024, true}, {3, 1024, false},
  };
  EXPECT_EQ(parameter_.buffer(), nullptr);
  EXPECT_EQ(parameter_.bufferSize(), 0u);
  for (const auto& r : reads) {
    SCOPED_TRACE(r.length);
    const unsigned short* before = parameter_.buffer();
    // Each text differs from the last in its first unit, so a stale tail would show.
    std::u16string units(r.length, u'a' + static_cast<char16_t>(r.length % 26));
    EXPECT_EQ(u16(readText(units)), units);
    EXPECT_EQ(parameter_.bufferSize(), r.size);
    if (!r.reallocated) {
      // The same address proves reuse. Where growth is expected the address is not compared, since
      // the allocator may hand out the same one again.
      EXPECT_EQ(parameter_.buffer(), before);
    }
  }
}

TEST_F(PluginParameterTest, ShorterTextAfterLongerOneComesBackWhole) {
  EXPECT_EQ(u16(readText(std::u16string(300, u'x'))), std::u16string(300, u'x'));
  // The buffer still holds 300 units of the earlier text, so the read must end at its own length.
  EXPECT_EQ(utf8(readText(u"abc")), "abc");
  EXPECT_EQ(utf8(readText(std::u16string(u"ab\0cd", 5))), "ab");
}

TEST_F(PluginParameterTest, ParametersThroughTheBufferKeepItsSize) {
  auto first = ryxhost::newData(HostValue::fromText(std::u16string(300, u'y')));
  auto second = ryxhost::newData(HostValue::fromContainer(u"f.pdf", {}));
  RyxVariable variable;
  parameter_.extract(*first, &variable);
  // 300 / 256 + 1 gives two steps, 512 units.
  EXPECT_EQ(parameter_.bufferSize(), 512u);
  parameter_.extract(*second, &variable);
  EXPECT_EQ(utf8(variable.stringValue()), "f.pdf");
  EXPECT_EQ(parameter_.bufferSize(), 512u);
}

TEST_F(PluginParameterTest, FailedAllocationGivesEmptyTextAndTheNextReadRetries) {
  // First read of a session.
  PluginParameterInternal::failNextAllocation();
  EXPECT_EQ(utf8(readText(u"hello")), "");
  EXPECT_EQ(parameter_.buffer(), nullptr);
  EXPECT_EQ(parameter_.bufferSize(), 0u);
  EXPECT_EQ(utf8(readText(u"world")), "world");
  EXPECT_EQ(parameter_.bufferSize(), 256u);

  // Growing an existing buffer.
  PluginParameterInternal::failNextAllocation();
  EXPECT_EQ(utf8(readText(std::u16string(300, u'z'))), "");
  // The old 256-unit buffer is given up when growth fails, and the size drops to 0 with it, so the
  // next read starts again from the first step.
  EXPECT_EQ(parameter_.buffer(), nullptr);
  EXPECT_EQ(parameter_.bufferSize(), 0u);
  EXPECT_EQ(utf8(readText(u"abc")), "abc");
  EXPECT_EQ(parameter_.bufferSize(), 256u);

  // And through extract, as a session reads its parameters.
  PluginParameterInternal::failNextAllocation();
  RyxVariable variable;
  auto large = ryxhost::newData(HostValue::fromText(std::u16string(600, u'q')));
  auto small = ryxhost::newData(HostValue::fromText(u"next"));
  parameter_.extract(*large, &variable);
  // The failure is not reported: the variable looks like one extracted from an empty text.
  EXPECT_EQ(variable.type(), RyxVariableTypeString);
  EXPECT_EQ(utf8(variable.stringValue()), "");
  parameter_.extract(*small, &variable);
  EXPECT_EQ(utf8(variable.stringValue()), "next");
}

TEST_F(PluginParameterTest, SizeWithoutBufferIsNotTrusted) {
  ASSERT_EQ(utf8(readText(u"abc")), "abc");
  // The buffer is an array, hence delete[]. Setting the pointer to null does not change the size,
  // which makes the state under test: 256 units claimed with none behind them.
  delete[] parameter_.buffer();
  parameter_.setBuffer(nullptr);
  ASSERT_EQ(parameter_.bufferSize(), 256u);
  // "def" would fit in 256 units, so a read that looked at the size alone would skip the
  // allocation and write through the null pointer.
  EXPECT_EQ(utf8(readText(u"def")), "def");
  EXPECT_NE(parameter_.buffer(), nullptr);
  EXPECT_EQ(parameter_.bufferSize(), 256u);
}

}  // namespace
