// Host values through the fmx classes: every native type built by the host and read by the
// plug-in, written by the plug-in and read by the host; texts, date-times, numbers, vectors.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"

using namespace ryxhost;

namespace {

class ValuesTest : public HostTest {};

// --- Host to plug-in ------------------------------------------------------------------------

struct ReadCase {
  const char* label;
  HostValue value;
  bool valid;
  // The code GetNativeType must answer: text 1, number 2, date 3, time 4, timestamp 5, container
  // 6, boolean 7, and 0 for an invalid value.
  fmx::int32 type;
  // Independent of valid: an empty text, number or date is valid and keeps its type, while the
  // invalid value is neither valid nor typed but still counts as empty.
  bool empty;
  std::u16string text;
  // What GetAsNumber must give for the value: a text yields its digits ("Grüße 1" gives 1), a date
  // its day count, a time its seconds, and empty values and containers 0.
  double number;
};

TEST_F(ValuesTest, EveryNativeTypeReadsBackAsTheHostBuiltIt) {
  // Dates count days with 1/1/0001 as day 1, so 3/5/2024 is 738950. Times count seconds: 13 * 3600
  // + 5 * 60 + 7.25 = 47107.25. Timestamps count seconds from the start of 1/1/0001, which is 0,
  // so one second into 1/2/0001 is 86400 + 1 = 86401.
  const ReadCase cases[] = {
      {"text", HostValue::fromText(u"Gr\u00fc\u00dfe 1"), true, 1, false, u"Gr\u00fc\u00dfe 1", 1},
      {"empty text", HostValue::fromText(u""), true, 1, true, u"", 0},
      {"number", HostValue::fromNumber(12.5), true, 2, false, u"12.5", 12.5},
      {"whole number", HostValue::fromNumber(-3), true, 2, false, u"-3", -3},
      {"empty number", HostValue::emptyOf(2), true, 2, true, u"", 0},
      {"date", HostValue::fromDate(2024, 3, 5), true, 3, false, u"3/5/2024", 738950},
      {"empty date", HostValue::emptyOf(3), true, 3, true, u"", 0},
      {"time", HostValue::fromTime(13, 5, 7, 250000), true, 4, false, u"13:05:07.25", 47107.25},
      {"empty time", HostValue::emptyOf(4), true, 4, true, u"", 0},
      {"timestamp", HostValue::fromTimestamp(1, 1, 2, 0, 0, 1), true, 5, false, u"1/2/0001 0:00:01",
       86401},
      {"empty timestamp", HostValue::emptyOf(5), true, 5, true, u"", 0},
      {"container", HostValue::fromContainer(u"photo.png", {1, 2, 3}), true, 6, false, u"photo.png",
       0},
      {"empty container", HostValue::emptyOf(6), true, 6, true, u"", 0},
      {"boolean", HostValue::fromBoolean(true), true, 7, false, u"1", 1},
      {"invalid", HostValue::invalid(), false, 0, true, u"", 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    Owned<fmx::Data> data = newData(c.value);
    EXPECT_EQ(data->IsValid(), c.valid);
    EXPECT_EQ(data->GetNativeType(), c.type);
    EXPECT_EQ(data->IsEmpty(), c.empty);
    EXPECT_EQ(textOf(data->GetAsText()), c.text);
    EXPECT_DOUBLE_EQ(data->GetAsNumber().AsFloat(), c.number);
    // Checked for each row, so even the invalid and the empty values must answer with a locale of
    // the system kind.
    EXPECT_EQ(localeKindOf(data->GetLocale()), fmx::Locale::kType_System);
  }
}

// The text view of a Data reads the Data's text in place; a view handed out earlier keeps the
// text it showed when the Data takes another value, as a copy would; a view given back to the
// host as a new text, even to its own Data, is read as the text it shows.
TEST_F(ValuesTest, TextViewsKeepWhatTheyShowedWhenTheDataChanges) {
  Owned<fmx::Data> data = newData(HostValue::fromText(u"first text"));
  // Bound as a reference, not copied into a string, because the test is about what this very
  // object shows after the Data changes.
  const fmx::Text& view = data->GetAsText();
  EXPECT_EQ(textOf(view), u"first text");

  fmx::FixPtAutoPtr number;
  number->AssignInt(42);
  data->SetAsNumber(*number);
  // Must come before GetAsText is called on data again: the view still shows the old text here,
  // but after that next call the same view is expected to deliver "42", as the copy into the other
  // Data below shows.
  EXPECT_EQ(textOf(view), u"first text");
  EXPECT_EQ(textOf(data->GetAsText()), u"42");

  Owned<fmx::Data> other = newData(HostValue::fromText(u"before"));
  const fmx::Text& otherView = other->GetAsText();
  fmx::LocaleAutoPtr locale;
  other->SetAsText(view, *locale);  // a view of another Data as the new text
  // Read before the next GetAsText on other, for the same reason as with the first view: the write
  // alone must not change what an earlier view shows.
  EXPECT_EQ(textOf(otherView), u"before");
  EXPECT_EQ(textOf(other->GetAsText()), u"42");
  // Source and target are the same storage here, so a setter that emptied its target before
  // reading the source would lose the text and fail the next check.
  other->SetAsText(other->GetAsText(), *locale);  // its own view as its new text
  EXPECT_EQ(textOf(other->GetAsText()), u"42");
}

TEST_F(ValuesTest, DateTimeViewsCarryThePartsOfTheirType) {
  Owned<fmx::Data> time = newData(HostValue::fromTime(13, 5, 7, 250000));
  const fmx::DateTime& t = time->GetAsTime();
  EXPECT_EQ(t.GetHour(), 13);
  EXPECT_EQ(t.GetMinute(), 5);
  EXPECT_EQ(t.GetSec(), 7);
  EXPECT_EQ(t.GetUSec(), 250000);

  Owned<fmx::Data> stamp = newData(HostValue::fromTimestamp(2024, 3, 5, 14, 7, 9, 1));
  const fmx::DateTime& s = stamp->GetAsTimeStamp();
  // Comparing the whole HostDateTime checks the seven parts together, down to the single
  // microsecond, which a detour through rounded seconds could lose.
  EXPECT_EQ(dateTimeOf(s), (HostDateTime{2024, 3, 5, 14, 7, 9, 1}));
  // A timestamp's date view has no time; its time view no date.
  EXPECT_EQ(dateTimeOf(stamp->GetAsDate()), (HostDateTime{2024, 3, 5, 0, 0, 0, 0}));
  EXPECT_EQ(dateTimeOf(stamp->GetAsTime()), (HostDateTime{0, 0, 0, 14, 7, 9, 1}));

  Owned<fmx::Data> emptyDate = newData(HostValue::emptyOf(fmx::Data::kDate));
  // An empty date has no parts, so each one reads as zero instead of some default day.
  EXPECT_EQ(dateTimeOf(emptyDate->GetAsDate()), HostDateTime{});
}

TEST_F(ValuesTest, AContainerKeepsItsStreams) {
  Owned<fmx::Data> data = newData(HostValue::fromContainer(u"a.png", {1, 2, 3}));
  const fmx::BinaryData& binary = data->GetBinaryData();
  // One stream holds the name and one the bytes; the name comes first, so the data stream is at
  // index 1.
  EXPECT_EQ(binary.GetCount(), 2);
  EXPECT_EQ(binary.GetTotalSize(), 8u);  // "a.png" and three bytes
  EXPECT_EQ(streamsOf(binary)[1], (BinaryStream{"FILE", {1, 2, 3}}));
  Owned<fmx::Data> text = newData(HostValue::fromText(u"x"));
  // A value that is not a container still hands out a BinaryData that can be asked, with no
  // streams in it.
  EXPECT_EQ(text->GetBinaryData().GetCount(), 0);
}

// --- Plug-in to host ------------------------------------------------------------------------

struct WriteCase {
  const char* label;
  // Receives a newly made Data and must call exactly one of its setters (or Clear), since the loop
  // below expects a write count of 1.
  std::function<void(fmx::Data&)> write;
  HostValue expected;
};

TEST_F(ValuesTest, EveryNativeTypeWrittenByThePlugInReachesTheHost) {
  // The lambdas in the table capture this string and the text helper by reference, so both have to
  // stay declared before the table and in the same scope as the loop that runs it.
  const std::u16string abc = u"abc";
  // Hands the wrapper back through a unique_ptr, so a call site needs two dereferences: one for
  // the pointer, one for the wrapper. The temporary lives until the end of the full expression,
  // which covers the SetAsText call it is passed to.
  auto text = [](const std::u16string& units) {
    auto t = std::make_unique<fmx::TextAutoPtr>();
    (*t)->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(units.data()),
                                  static_cast<fmx::uint32>(units.size()));
    return t;
  };
  const WriteCase cases[] = {
      {"text",
       [&](fmx::Data& d) {
         fmx::LocaleAutoPtr locale;
         d.SetAsText(**text(abc), *locale);
       },
       HostValue::fromText(u"abc")},
      {"text read as number",
       [&](fmx::Data& d) {
         fmx::LocaleAutoPtr locale;
         // Asking for a number type makes the setter read the text as a number: the letters around
         // it are dropped and the sign and the period are kept, so "x-12.5y" becomes -12.5.
         d.SetAsText(**text(u"x-12.5y"), *locale, fmx::Data::kNumber);
       },
       HostValue::fromNumber(-12.5)},
      {"integer",
       [](fmx::Data& d) {
         fmx::FixPtAutoPtr n;
         n->AssignInt(-7);
         d.SetAsNumber(*n);
       },
       HostValue::fromNumber(-7)},
      {"double",
       [](fmx::Data& d) {
         fmx::FixPtAutoPtr n;
         n->AssignDouble(0.25);
         d.SetAsNumber(*n);
       },
       HostValue::fromNumber(0.25)},
      {"boolean",
       [](fmx::Data& d) {
         fmx::FixPtAutoPtr n;
         n->AssignInt(5);
         // The boolean type folds a nonzero number to true, so 5 is expected back as the host's
         // true and not as the number 5.
         d.SetAsNumber(*n, fmx::Data::kBoolean);
       },
       HostValue::fromBoolean(true)},
      {"date",
       [](fmx::Data& d) {
         fmx::DateTimeAutoPtr dt;
         // The order here is month, day, year, whereas HostValue::fromDate takes year, month, day.
         dt->SetNormalizedDate1(3, 5, 2024);
         d.SetAsDate(*dt);
       },
       HostValue::fromDate(2024, 3, 5)},
      {"time",
       [](fmx::Data& d) {
         fmx::DateTimeAutoPtr dt;
         dt->SetNormalizedTime1(13, 5, 7, 250000);
         d.SetAsTime(*dt);
       },
       HostValue::fromTime(13, 5, 7, 250000)},
      {"timestamp",
       [](fmx::Data& d) {
         fmx::DateTimeAutoPtr dt;
         dt->SetNormalizedDate1(3, 5, 2024);
         // Adds the time to the date already set on the same object; both parts must be present
         // when SetAsTimeStamp reads it.
         dt->SetNormalizedTime1(14, 7, 9, 0);
         d.SetAsTimeStamp(*dt);
       },
       HostValue::fromTimestamp(2024, 3, 5, 14, 7, 9)},
      {"container",
       [](fmx::Data& d) {
         // This source leaves scope when the lambda returns, before the loop reads d, so d has to
         // hold the streams on its own.
         Owned<fmx::Data> source = newData(HostValue::fromContainer(u"a.png", {9}));
         d.SetBinaryData(source->GetBinaryData(), true);
       },
       HostValue::fromContainer(u"a.png", {9})},
      {"cleared to invalid", [](fmx::Data& d) { d.Clear(); }, HostValue::invalid()},
      {"cleared to empty date", [](fmx::Data& d) { d.Clear(fmx::Data::kDate); },
       HostValue::emptyOf(fmx::Data::kDate)},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new Data for each case, so the write count starts at 0 and no value is left over from the
    // case before.
    fmx::DataAutoPtr data;
    c.write(*data);
    EXPECT_EQ(valueOf(*data), c.expected);
    // Building the FixPt, DateTime or Text beforehand does not count as a write; just the one call
    // on this Data does.
    EXPECT_EQ(writesOf(*data).writes, 1);
  }
}

TEST_F(ValuesTest, UntouchedAndSetToEmptyTextAreToldApart) {
  Owned<fmx::Data> untouched = newData(HostValue::fromText(u"as passed"));
  // Building the Data with a value is not a write by the plug-in, so the count is 0 and no call
  // name is recorded.
  EXPECT_EQ(writesOf(*untouched).writes, 0);
  EXPECT_EQ(writesOf(*untouched).lastCall, "");

  Owned<fmx::Data> emptied = newData(HostValue::fromText(u"as passed"));
  // A newly made Text has no units, so passing it on unassigned writes the empty text.
  fmx::TextAutoPtr empty;
  fmx::LocaleAutoPtr locale;
  emptied->SetAsText(*empty, *locale);
  // The value now equals one built as an empty text; the count and the call name are what prove
  // that the plug-in wrote it.
  EXPECT_EQ(valueOf(*emptied), HostValue::fromText(u""));
  EXPECT_EQ(writesOf(*emptied).writes, 1);
  EXPECT_EQ(writesOf(*emptied).lastCall, "FM_Data_SetAsText");
}

TEST_F(ValuesTest, ConvertDataConvertsAsTheHostsCalculationsDo) {
  struct Case {
    HostValue from;
    fmx::Data::NativeType to;
    HostValue expected;
  };
  // Digits decide whether a text has a number: "0" becomes the number 0, while "abc" becomes an
  // empty number, which is a different value. A date turned into a timestamp starts at midnight.
  // The last day, 12/31/4000, is number 4000 * 365 + 970 leap days = 1460970, so 1460971 is
  // already empty. The 1e300 rows need the range tested on the floating-point value, because
  // converting a double that large to an integer type is undefined in C++.
  const Case cases[] = {
      {HostValue::fromText(u"12.5"), fmx::Data::kNumber, HostValue::fromNumber(12.5)},
      {HostValue::fromText(u"0"), fmx::Data::kNumber, HostValue::fromNumber(0)},
      {HostValue::fromText(u"abc"), fmx::Data::kNumber, HostValue::emptyOf(fmx::Data::kNumber)},
      {HostValue::fromNumber(0.5), fmx::Data::kText, HostValue::fromText(u"0.5")},
      {HostValue::fromNumber(738950), fmx::Data::kDate, HostValue::fromDate(2024, 3, 5)},
      {HostValue::fromDate(2024, 3, 5), fmx::Data::kTimestamp,
       HostValue::fromTimestamp(2024, 3, 5, 0, 0, 0)},
      {HostValue::fromTimestamp(2024, 3, 5, 1, 2, 3), fmx::Data::kTime,
       HostValue::fromTime(1, 2, 3)},
      {HostValue::fromNumber(2), fmx::Data::kBoolean, HostValue::fromBoolean(true)},
      {HostValue::fromText(u"x"), fmx::Data::kInvalid, HostValue::invalid()},
      // A number past the host's dates and times has none, however far past it is.
      {HostValue::fromNumber(1460970), fmx::Data::kDate, HostValue::fromDate(4000, 12, 31)},
      {HostValue::fromNumber(1460971), fmx::Data::kDate, HostValue::emptyOf(fmx::Data::kDate)},
      {HostValue::fromNumber(1e300), fmx::Data::kDate, HostValue::emptyOf(fmx::Data::kDate)},
      {HostValue::fromNumber(-1e300), fmx::Data::kDate, HostValue::emptyOf(fmx::Data::kDate)},
      {HostValue::fromNumber(1e300), fmx::Data::kTime, HostValue::emptyOf(fmx::Data::kTime)},
      {HostValue::fromNumber(-1e300), fmx::Data::kTimestamp,
       HostValue::emptyOf(fmx::Data::kTimestamp)},
      {HostValue::fromNumber(1e300), fmx::Data::kTimestamp,
       HostValue::emptyOf(fmx::Data::kTimestamp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8FromUTF16(c.from.asText()));
    Owned<fmx::Data> data = newData(c.from);
    // Converts in place: the result is read from the same Data, and a conversion that finds no
    // value leaves it empty but of the target type.
    data->ConvertData(c.to);
    EXPECT_EQ(valueOf(*data), c.expected);
  }
}

// --- Texts, date-times, numbers, locales --------------------------------------------------------

TEST_F(ValuesTest, TextHoldsExactlyTheAssignedUnitsAndCopiesWithoutATerminator) {
  fmx::TextAutoPtr text;
  EXPECT_EQ(text->GetSize(), 0u);
  const fmx::unichar16 first[] = {u'l', u'o', u'n', u'g', u'e', u'r'};
  // Six units go in first so that the shorter text assigned next would show a leftover tail if
  // assigning did not replace the whole content.
  text->AssignUnicodeWithLength(first, 6);
  // A zero unit in the middle shows that the length, not a terminator, ends the text. The last two
  // units are the surrogate pair of U+1F600, which counts as two in GetSize.
  const fmx::unichar16 units[] = {u'a', 0, u'b', 0xD83D, 0xDE00};
  text->AssignUnicodeWithLength(units, 5);
  EXPECT_EQ(text->GetSize(), 5u);
  // The explicit length 5 is needed because a string built from the literal alone would stop at
  // its embedded zero.
  EXPECT_EQ(textOf(*text), std::u16string(u"a\0b\U0001F600", 5));

  fmx::unichar16 buffer[8];
  // 0x7777 does not occur in the text, so a slot that still holds it was not written by
  // GetUnicode.
  std::fill(std::begin(buffer), std::end(buffer), 0x7777);
  // A size larger than the text means everything from the position on; the caller's buffer only
  // has to hold the units that are really there, here five.
  text->GetUnicode(buffer, 0, 0xFFFFFFFF);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), 5),
            std::u16string(u"a\0b\U0001F600", 5));
  // The slot right after the copied units is untouched, so callers that need a terminator have to
  // add it themselves.
  EXPECT_EQ(buffer[5], 0x7777);

  std::fill(std::begin(buffer), std::end(buffer), 0x7777);
  // Position and size count UTF-16 units, so this range ends between the two halves of the
  // surrogate pair and copies the first half alone.
  text->GetUnicode(buffer, 2, 2);
  EXPECT_EQ(buffer[0], u'b');
  EXPECT_EQ(buffer[1], 0xD83D);
  EXPECT_EQ(buffer[2], 0x7777);

  std::fill(std::begin(buffer), std::end(buffer), 0x7777);
  text->GetUnicode(buffer, 4, 10);  // more than is left: the rest only
  EXPECT_EQ(buffer[0], 0xDE00);
  EXPECT_EQ(buffer[1], 0x7777);
  text->GetUnicode(buffer, 5, 3);  // at the end: nothing
  // The buffer was not refilled before this read, so the unit from the previous one still standing
  // here shows that nothing was written.
  EXPECT_EQ(buffer[0], 0xDE00);

  // A null pointer is accepted together with length 0 and clears the text.
  text->AssignUnicodeWithLength(nullptr, 0);
  EXPECT_EQ(text->GetSize(), 0u);
}

TEST_F(ValuesTest, DateAndTimePartsOutsideTheirRangesCarry) {
  struct Case {
    int month, day, year;
    HostDateTime expected;
  };
  // Parts carry in both directions: month 13 of 2023 is January 2024, month 0 is December of the
  // year before and -1 its November. Day 0 is the last day of the previous month, so 3/0/2024
  // gives February 29, and 2/29/2023, a day that year lacks, gives March 1.
  const Case dates[] = {
      {3, 5, 2024, {2024, 3, 5}},   {13, 1, 2023, {2024, 1, 1}},    {3, 0, 2024, {2024, 2, 29}},
      {2, 29, 2023, {2023, 3, 1}},  {1, 32, 2024, {2024, 2, 1}},    {0, 1, 2024, {2023, 12, 1}},
      {-1, 1, 2024, {2023, 11, 1}}, {12, 31, 1899, {1899, 12, 31}},
  };
  for (const Case& c : dates) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year);
    fmx::DateTimeAutoPtr dt;
    dt->SetNormalizedDate1(static_cast<fmx::int16>(c.month), static_cast<fmx::int16>(c.day),
                           static_cast<fmx::int16>(c.year));
    EXPECT_EQ(dateTimeOf(*dt), c.expected);
  }

  struct TimeCase {
    int hour, minute, second, micro;
    HostDateTime expected;
  };
  // Minutes carry into hours (61 minutes are 1:01), and a million microseconds after second 59
  // carry through the seconds into minute 1. A negative minute borrows from the hour, so 1:-1 is
  // 0:59. Hours have nothing to carry into: 25 stays 25 and the date parts stay 0.
  const TimeCase times[] = {
      {13, 5, 7, 250000, {0, 0, 0, 13, 5, 7, 250000}}, {0, 61, 0, 0, {0, 0, 0, 1, 1, 0, 0}},
      {0, 0, 59, 1000000, {0, 0, 0, 0, 1, 0, 0}},      {1, -1, 0, 0, {0, 0, 0, 0, 59, 0, 0}},
      {25, 0, 0, 0, {0, 0, 0, 25, 0, 0, 0}},
  };
  for (const TimeCase& c : times) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
    fmx::DateTimeAutoPtr dt;
    dt->SetNormalizedTime1(c.hour, static_cast<fmx::int16>(c.minute),
                           static_cast<fmx::int16>(c.second), c.micro);
    EXPECT_EQ(dateTimeOf(*dt), c.expected);
  }

  // Setting the time keeps the date, and the other way round.
  fmx::DateTimeAutoPtr both;
  both->SetNormalizedDate1(3, 5, 2024);
  both->SetNormalizedTime1(14, 7, 9, 5);
  // The date is set a second time, after the time, so the check covers both orders: the first date
  // must survive as a base for the time, and the time must survive the new date.
  both->SetNormalizedDate1(4, 1, 2024);
  EXPECT_EQ(dateTimeOf(*both), (HostDateTime{2024, 4, 1, 14, 7, 9, 5}));
}

TEST_F(ValuesTest, FixedPointNumbers) {
  fmx::FixPtAutoPtr number;
  EXPECT_EQ(numberOf(*number), 0);
  // Precision when none is given; the two-digit number further down passes its own.
  EXPECT_EQ(precisionOf(*number), 16);

  struct Case {
    double value;
    fmx::int32 asLong;
  };
  // AsLong cuts toward zero (-2.9 gives -2) and stops at the ends of the 32-bit range instead of
  // wrapping: 4294967296 is 2^32, whose low 32 bits are all zero, yet the answer is 2147483647.
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int
  // literal.
  const Case cases[] = {
      {2.9, 2}, {-2.9, -2}, {4294967296.0, 2147483647}, {-1e12, -2147483647 - 1}, {0.0, 0}};
  for (const Case& c : cases) {
    number->AssignDouble(c.value);
    EXPECT_EQ(number->AsLong(), c.asLong) << c.value;
    // Compared exactly: the number must still hold its full double after AsLong has cut or limited
    // its own answer.
    EXPECT_EQ(number->AsFloat(), c.value);
  }
  number->AssignInt(-2147483647 - 1);
  EXPECT_EQ(number->AsLong(), -2147483647 - 1);

  // Made with the value 0 and a precision of 2, which also holds for what is assigned later:
  // 1.23456 reads back as 1.23.
  fmx::FixPtAutoPtr twoDigits(0, 2);
  twoDigits->AssignDouble(1.23456);
  EXPECT_DOUBLE_EQ(twoDigits->AsFloat(), 1.23);
}

// A number crosses the interface with every digit: read as a FixPt and written into another
// Data (as GetRecordData does with a stored row), converted from text, and shown without an
// exponent. The plug-in's own doubles (AssignDouble) stay doubles.
TEST_F(ValuesTest, NumbersCrossTheInterfaceWithEveryDigit) {
  struct Case {
    HostValue from;
    std::u16string shown;
  };
  // The 41-digit keys are far beyond the roughly 17 significant digits of a double, so a path that
  // goes through one anywhere changes the digits. The others check the plain written form: "1e3"
  // is shown as 1000, ".5" gains its leading zero, and -2.5e-7 is written out as -0.00000025.
  const Case cases[] = {
      {HostValue::fromDigits("10047366521384092155398427106498721362163"), u"10047366521384092155398427106498721362163"},
      {HostValue::fromDigits("-12345678901234567891"), u"-12345678901234567891"},
      {HostValue::fromDigits("1234567890.123456789"), u"1234567890.123456789"},
      {HostValue::fromDigits("0.12345678901234567891"), u"0.12345678901234567891"},
      {HostValue::fromDigits("1e3"), u"1000"},
      {HostValue::fromDigits(".5"), u"0.5"},
      {HostValue::fromNumber(0.1), u"0.1"},
      {HostValue::fromNumber(1e20), u"100000000000000000000"},
      {HostValue::fromNumber(-2.5e-7), u"-0.00000025"},
      {HostValue::fromText(u"key 10047366521384092155398427106498721362163"), u"10047366521384092155398427106498721362163"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8FromUTF16(c.shown));
    Owned<fmx::Data> from = newData(c.from);
    fmx::DataAutoPtr to;
    to->SetAsNumber(from->GetAsNumber(), fmx::Data::kNumber);
    EXPECT_EQ(textOf(to->GetAsText()), c.shown);
    // The expected value is rebuilt from the shown digits, so the stored number, not just its
    // text, must match them.
    EXPECT_EQ(valueOf(*to), HostValue::fromDigits(utf8FromUTF16(c.shown)));
    // The same number again, this time read through a vector position, which must keep the digits
    // as a single Data does; the result replaces the earlier one in to.
    Owned<fmx::DataVect> vect = newDataVect({c.from});
    to->SetAsNumber(vect->AtAsNumber(0), fmx::Data::kNumber);
    EXPECT_EQ(textOf(to->GetAsText()), c.shown);
  }
  Owned<fmx::Data> text = newData(HostValue::fromText(u"-007.50 EUR"));
  text->ConvertData(fmx::Data::kNumber);
  // The minus sign stays while the leading zeros, the trailing zero and the letters go.
  EXPECT_EQ(valueOf(*text), HostValue::fromDigits("-7.5"));
  // Numbers compare by value, not by the way their digits were written.
  EXPECT_EQ(HostValue::fromDigits("1.50"), HostValue::fromNumber(1.5));
  EXPECT_EQ(HostValue::fromDigits("no number"), HostValue::emptyOf(fmx::Data::kNumber));

  // A FixPt the plug-in assigns itself carries its double.
  fmx::FixPtAutoPtr number;
  number->AssignDouble(2.5);
  fmx::DataAutoPtr written;
  written->SetAsNumber(*number, fmx::Data::kNumber);
  EXPECT_EQ(textOf(written->GetAsText()), u"2.5");
}

TEST_F(ValuesTest, LocalesAreMadeOfAKindAndCopied) {
  fmx::LocaleAutoPtr system;
  EXPECT_EQ(localeKindOf(*system), fmx::Locale::kType_System);
  fmx::LocaleAutoPtr none(fmx::Locale::kType_None);
  EXPECT_EQ(localeKindOf(*none), fmx::Locale::kType_None);
  // The 0 is the kind of locale this text carries, which the assignment below must copy over the
  // system kind.
  Owned<fmx::Data> text = newData(HostValue::fromText(u"x", 0));
  *system = text->GetLocale();
  EXPECT_EQ(localeKindOf(*system), 0);
}

TEST_F(ValuesTest, FourCharacterCodes) {
  fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
  EXPECT_EQ(quadCharOf(*id), "Ryxt");
}

// --- Vectors ------------------------------------------------------------------------------------

TEST_F(ValuesTest, AValueVectorKeepsCopiesOfWhatWasPushed) {
  fmx::DataVectAutoPtr vect;
  EXPECT_TRUE(vect->IsEmpty());
  fmx::DataAutoPtr value;
  fmx::FixPtAutoPtr n;
  n->AssignInt(1);
  value->SetAsNumber(*n);
  vect->PushBack(*value);
  n->AssignInt(2);
  value->SetAsNumber(*n);
  vect->PushBack(*value);
  // Both the value and the number were reused after each push, and the value is cleared here
  // before the vector is read, so positions that referred to it instead of holding copies would
  // not show 1 and 2.
  value->Clear();
  EXPECT_EQ(vect->Size(), 2u);
  EXPECT_FALSE(vect->IsEmpty());
  EXPECT_EQ(valuesOf(*vect),
            (std::vector<HostValue>{HostValue::fromNumber(1), HostValue::fromNumber(2)}));
  EXPECT_EQ(vect->AtAsNumber(1).AsLong(), 2);
  EXPECT_EQ(textOf(vect->AtAsText(0)), u"1");
}

TEST_F(ValuesTest, TypedViewsOfVectorPositions) {
  Owned<fmx::DataVect> vect = newDataVect(
      {HostValue::fromDate(2024, 3, 5), HostValue::fromTime(1, 2, 3, 4),
       HostValue::fromTimestamp(2024, 3, 5, 1, 2, 3, 4), HostValue::fromContainer(u"f", {7})});
  // Each position is read through the view of its own type, with positions counted from 0 in the
  // order the values were listed.
  EXPECT_EQ(dateTimeOf(vect->AtAsDate(0)), (HostDateTime{2024, 3, 5}));
  EXPECT_EQ(dateTimeOf(vect->AtAsTime(1)), (HostDateTime{0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(dateTimeOf(vect->AtAsTimeStamp(2)), (HostDateTime{2024, 3, 5, 1, 2, 3, 4}));
  EXPECT_EQ(vect->AtAsBinaryData(3).GetCount(), 2);

  // Container data moved from one value into another, as GetRecordData does.
  fmx::DataAutoPtr result;
  result->SetBinaryData(vect->AtAsBinaryData(3), true);
  EXPECT_EQ(valueOf(*result), HostValue::fromContainer(u"f", {7}));
}

TEST_F(ValuesTest, RowsAreValueVectors) {
  Owned<fmx::RowVect> rows = newRowVect({{HostValue::fromText(u"a"), HostValue::fromNumber(1)},
                                         {HostValue::fromText(u"b"), HostValue::fromNumber(2)}});
  EXPECT_EQ(rows->Size(), 2u);
  EXPECT_FALSE(rows->IsEmpty());
  // A row is itself a value vector, so At gives something with its own Size and typed views: row
  // 1, position 0 is "b".
  EXPECT_EQ(rows->At(1).Size(), 2u);
  EXPECT_EQ(textOf(rows->At(1).AtAsText(0)), u"b");
  fmx::RowVectAutoPtr none;
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_EQ(none->Size(), 0u);
}

}  // namespace
