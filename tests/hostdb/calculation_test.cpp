// The calculation language as a user writes it around a plug-in's functions: numbers and exact
// decimals, operators, conditions, dates and times, conversions, field references of the
// window's current record, the host's ExecuteSQL, and registered functions that receive typed
// values.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

std::string_view kindName(ValueKind k) {
  switch (k) {
    case ValueKind::empty: return "empty";
    case ValueKind::text: return "text";
    case ValueKind::number: return "number";
    case ValueKind::date: return "date";
    case ValueKind::time: return "time";
    case ValueKind::timestamp: return "timestamp";
    case ValueKind::binary: return "container";
  }
  return "?";
}

// "kind: text form", the text form of dates and times being their SQL form.
std::string describe(const Value& v) { return std::string(kindName(v.kind())) + ": " + v.asText(); }

struct TypedCase {
  const char* calculation;
  const char* expected;
};

// Records what a registered function was handed, and answers its first argument.
class RecordingPlugin : public ExternalFunctions {
 public:
  std::optional<ExternalFunctionInfo> find(std::string_view name) const override {
    if (name == "Test_Echo") return ExternalFunctionInfo{1, 1};
    if (name == "Test_Version") return ExternalFunctionInfo{0, 0};
    if (name == "Test_Optional") return ExternalFunctionInfo{0, 2};
    if (name == "Test_Needs") return ExternalFunctionInfo{1, -1};
    return std::nullopt;
  }

  int call(std::string_view name, const std::vector<Value>& args, Value& result) override {
    received = args;
    if (name == "Test_Version") {
      result = Value::text("1.0");
    } else if (name == "Test_Optional") {
      result = Value::number(static_cast<std::int64_t>(args.size()));
    } else {
      result = args.empty() ? Value() : args.front();
    }
    return 0;
  }

  std::vector<Value> received;
};

class CalculationTest : public DemoFile {
 protected:
  void SetUp() override {
    DemoFile::SetUp();
    file->setClock([] { return Timestamp{{2024, 3, 5}, {9, 7, 3, 250000}}; });
    options.functions = &plugin;
  }

  std::string typed(const std::string& calculation) {
    Value v;
    Status s = file->evaluate(calculation, &v, options);
    if (!s.ok()) return "ERROR " + std::to_string(s.code);
    return describe(v);
  }

  RecordingPlugin plugin;
  EvalOptions options;
};

TEST_F(CalculationTest, ValuesAndTheirKinds) {
  const TypedCase cases[] = {
      // Numbers and exact decimal arithmetic.
      {"1 + 2", "number: 3"},
      {"0.1 + 0.2", "number: 0.3"},
      {"1200 + 480.75 + 99.9", "number: 1780.65"},
      {"7 / 2", "number: 3.5"},
      {"1 / 3", "number: 0.3333333333333333"},
      {"2 / 3", "number: 0.6666666666666667"},
      {"1 / 0", "text: ?"},
      {"2 + 3 * 4 - 6 / 2", "number: 11"},
      {"(2 + 3) * 4", "number: 20"},
      {"2 ^ 10", "number: 1024"},
      {"2 ^ 3 ^ 2", "number: 64"},
      {"-2 ^ 2", "number: 4"},
      {"2 ^ -1", "number: 0.5"},
      {"-3.5 * 2", "number: -7"},
      {"1.10 * 3", "number: 3.3"},
      {"\"5\" + 1", "number: 6"},
      {"\"abc\" + 1", "number: 1"},
      {"1 + 2 & \"x\"", "text: 3x"},
      {"\"a\" & 1 + 2", "text: a3"},
      // Comparison and logic.
      {"1 < 2", "number: 1"},
      {"2 <= 1", "number: 0"},
      {"3 >= 3", "number: 1"},
      {"3 \xE2\x89\xA5 4", "number: 0"},
      {"3 \xE2\x89\xA4 4", "number: 1"},
      {"1 \xE2\x89\xA0 2", "number: 1"},
      {"1 <> 1", "number: 0"},
      {"\"abc\" = \"ABC\"", "number: 1"},
      {"\"a\" < \"b\"", "number: 1"},
      {"10 > 9", "number: 1"},
      {"1 and 0", "number: 0"},
      {"1 or 0", "number: 1"},
      {"1 xor 1", "number: 0"},
      {"not 0", "number: 1"},
      {"not 1 = 0", "number: 1"},
      {"1 = 1 and 2 = 2", "number: 1"},
      {"0 and 1 / 0", "number: 0"},
      // Conditions and Let.
      {"If(1 > 2; \"yes\"; \"no\")", "text: no"},
      {"If(0; \"yes\")", "empty: "},
      {"If(\"\"; 1; 2)", "number: 2"},
      {"Case(0; \"a\"; 1; \"b\"; \"c\")", "text: b"},
      {"Case(0; \"a\"; 0; \"b\"; \"c\")", "text: c"},
      {"Case(0; \"a\")", "empty: "},
      {"Let([a = 2; b = a * 3; c = b + a]; a & \"/\" & b & \"/\" & c)", "text: 2/6/8"},
      // Dates, times and timestamps.
      {"Date(3; 5; 2014)", "date: 2014-03-05"},
      {"Date(13; 1; 2024)", "date: 2025-01-01"},
      {"Date(3; 0; 2024)", "date: 2024-02-29"},
      {"Date(1; 1; 0)", "text: ?"},
      {"Date(1; 10; 2024) + 30", "date: 2024-02-09"},
      {"Date(1; 10; 2024) - 10", "date: 2023-12-31"},
      {"Date(3; 1; 2024) - Date(2; 1; 2024)", "number: 29"},
      {"GetAsNumber(Date(1; 1; 1))", "number: 1"},
      {"Date(3; 5; 2014) & \"\"", "text: 3/5/2014"},
      {"Time(9; 7; 3)", "time: 09:07:03"},
      {"Time(25; 0; 0)", "time: 25:00:00"},
      {"Time(9; 0; 0) + 90", "time: 09:01:30"},
      {"Time(10; 0; 0) - Time(9; 30; 0)", "number: 1800"},
      {"Time(9; 7; 3.5) & \"\"", "text: 9:07:03.5"},
      {"Timestamp(Date(3; 5; 2014); Time(23; 0; 0)) + 7200", "timestamp: 2014-03-06 01:00:00"},
      {"Timestamp(Date(3; 5; 2014); Time(9; 7; 3)) & \"\"", "text: 3/5/2014 9:07:03"},
      {"GetAsDate(\"3/5/2014\")", "date: 2014-03-05"},
      {"GetAsDate(\"2014-03-05\")", "date: 2014-03-05"},
      {"GetAsDate(\"no date\")", "text: ?"},
      {"GetAsTime(\"9:07\")", "time: 09:07:00"},
      {"GetAsTime(3600)", "time: 01:00:00"},
      {"GetAsTimestamp(\"3/5/2014 9:07:03\")", "timestamp: 2014-03-05 09:07:03"},
      {"GetAsTimestamp(Date(3; 5; 2014))", "timestamp: 2014-03-05 00:00:00"},
      {"Get(CurrentDate)", "date: 2024-03-05"},
      {"Get(CurrentTime)", "time: 09:07:03"},
      {"Get(CurrentTimestamp)", "timestamp: 2024-03-05 09:07:03"},
      {"Get(CurrentDate) - Date(3; 1; 2024)", "number: 4"},
      // Conversions and texts.
      {"GetAsNumber(\"abc-12.5x3\")", "number: -12.53"},
      {"GetAsNumber(\"none\")", "empty: "},
      {"GetAsText(12.50)", "text: 12.5"},
      {"Quote(\"say \\\"hi\\\"\" & \xC2\xB6 & \"back\\\\slash\")", "text: \"say \\\"hi\\\"\xC2\xB6" "back\\\\slash\""},
      {"Evaluate(\"1 + 2\")", "number: 3"},
      {"Evaluate(Quote(\"a\\\"b\"))", "text: a\"b"},
      {"Evaluate(\"1 +\")", "text: ?"},
      {"GetValue(\"a\xC2\xB6" "b\xC2\xB6" "c\"; 2)", "text: b"},
      {"GetValue(\"a\xC2\xB6" "b\"; 3)", "text: "},
      {"ValueCount(\"a\xC2\xB6" "b\xC2\xB6" "c\")", "number: 3"},
      {"Length(\"h\xC3\xA9llo\")", "number: 5"},
      {"Length(12.5)", "number: 4"},
      {"\"tab\\there\"", "text: tab\\there"},
      // Field references of the window's current record (Contacts, record 1).
      {"Name", "text: Ann Archer"},
      {"Contacts::City", "text: Boston"},
      {"Contacts::Born", "date: 1980-04-12"},
      {"Contacts::Born + 1", "date: 1980-04-13"},
      {"Contacts::Credit * 2", "number: 3000"},
      {"Contacts::CallAt", "time: 09:30:00"},
      {"Contacts::Created", "timestamp: 2023-01-05 10:15:00"},
      {"Contacts::Label", "text: Ann Archer (Boston)"},
      {"Clients::Name", "text: Ann Archer"},
      {"Invoices::TaxRate", "number: 0.2"},
      {"Invoices::Amount", "empty: "},
      {"Contacts::Photo", "empty: "},
      // The host's own ExecuteSQL.
      {"ExecuteSQL(\"SELECT \\\"Name\\\" FROM \\\"Contacts\\\" WHERE \\\"City\\\" = ?\"; \"\"; \"\"; \"Boston\")",
       "text: Ann Archer\rdana dale"},
      {"ExecuteSQL(\"SELECT \\\"Number\\\", \\\"Amount\\\" FROM \\\"Invoices\\\" WHERE \\\"Amount\\\" < ?\"; \" | \"; \"/\"; 500)",
       "text: INV-1002 | 480.75/INV-1003 | 99.9"},
      {"ExecuteSQL(\"SELECT nonsense FROM nowhere\"; \"\"; \"\")", "text: ?"},
      {"ExecuteSQL(\"DELETE FROM \\\"Contacts\\\"\"; \"\"; \"\") & ExecuteSQL(\"SELECT COUNT(*) FROM \\\"Contacts\\\"\"; \"\"; \"\")",
       "text: ?4"},
      // Registered functions: typed values arrive as they are; no parentheses, no parameters.
      {"Test_Echo(Date(1; 10; 2024))", "date: 2024-01-10"},
      {"Test_Echo(2 * 1.5)", "number: 3"},
      {"Test_Version", "text: 1.0"},
      {"Test_Version & \"!\"", "text: 1.0!"},
      {"Test_Version()", "text: 1.0"},
      {"Test_Optional", "number: 0"},
      {"Test_Needs", "ERROR 1201"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(c.calculation), c.expected) << c.calculation;
}

// The text, number, date and time functions, each as its page of the host's functions reference
// describes it (the page is named before its rows).
TEST_F(CalculationTest, BuiltInFunctionsAnswerAsTheReferenceSays) {
  const TypedCase cases[] = {
      // Left, Right: the leftmost or rightmost numberOfCharacters.
      {"Left(\"Manufacturing\"; 4)", "text: Manu"},
      {"Right(\"Manufacturing\"; 4)", "text: ring"},
      {"Left(\"abc\"; 0) & Left(\"abc\"; -1) & \"|\" & Left(\"abc\"; 10) & \"|\" & Right(\"abc\"; 2.9)", "text: |abc|bc"},
      {"Left(12345; 2)", "text: 12"},
      {"Left(\"\xC3\x89mile\"; 2)", "text: \xC3\x89m"},
      // Middle: start <= 1 counts as 1; a start past the end gives nothing.
      {"Middle(\"(408)555-9054\"; 2; 3)", "text: 408"},
      {"Middle(\"abcdefghij\"; 5; 2)", "text: ef"},
      {"Middle(\"abc\"; 0; 2) & \"|\" & Middle(\"abc\"; 9; 2)", "text: ab|"},
      // Position: not case sensitive; a negative occurrence scans toward the beginning; 0 when
      // not found or for occurrence 0.
      {"Position(\"Mississippi\"; \"iss\"; 1; 1)", "number: 2"},
      {"Position(\"Mississippi\"; \"iss\"; 1; 2)", "number: 5"},
      {"Position(\"Mississippi\"; \"ISS\"; 3; 1)", "number: 5"},
      {"Position(\"William Smith\"; \" \"; Length(\"William Smith\"); -1)", "number: 8"},
      {"Position(\"Mississippi\"; \"x\"; 1; 1) & Position(\"Mississippi\"; \"iss\"; 1; 0)", "text: 00"},
      // PatternCount: not case sensitive, counts occurrences that do not overlap.
      {"PatternCount(\"Mississippi\"; \"is\")", "number: 2"},
      {"PatternCount(\"Mississippi\"; \"issi\")", "number: 1"},
      {"PatternCount(\"Mississippi\"; \"IS\")", "number: 2"},
      // Substitute: case sensitive; several [ search ; replace ] pairs apply in order.
      {"Substitute(\"a-b-c\"; \"-\"; \"+\")", "text: a+b+c"},
      {"Substitute(\"Aa\"; \"a\"; \"x\")", "text: Ax"},
      {"Substitute(\"abc\"; [\"a\"; \"b\"]; [\"b\"; \"c\"])", "text: ccc"},
      // Upper, Lower: every letter.
      {"Upper(\"\xC3\xA9mile x\") & Lower(\"\xC3\x89MILE\")", "text: \xC3\x89MILE X\xC3\xA9mile"},
      // Trim: leading and trailing spaces.
      {"Trim(\"  Ann  Archer \")", "text: Ann  Archer"},
      // Exact: case sensitive; 1 or 0.
      {"Exact(\"Ann\"; \"ann\") & Exact(\"Ann\"; \"Ann\")", "text: 01"},
      // IsEmpty: 1 for an empty field or text.
      {"IsEmpty(\"\") & IsEmpty(Invoices::Amount) & IsEmpty(0)", "text: 110"},
      // List: the values that are not empty, one per line.
      {"List(\"a\"; \"\"; \"b\"; 3)", "text: a\rb\r3"},
      // LeftValues, RightValues, MiddleValues: each value returned ends with a return.
      {"LeftValues(\"Plaid\xC2\xB6" "Canvas\xC2\xB6Suitcase\"; 2)", "text: Plaid\rCanvas\r"},
      {"RightValues(\"Plaid\xC2\xB6" "Canvas\xC2\xB6Suitcase\"; 2)", "text: Canvas\rSuitcase\r"},
      {"MiddleValues(\"Plaid\xC2\xB6" "Canvas\xC2\xB6Suitcase\"; 2; 1)", "text: Canvas\r"},
      {"LeftValues(\"Plaid\xC2\xB6" "Canvas\"; 0)", "text: "},
      // FilterValues: in textToFilter's order, not case sensitive, each ending with a return.
      {"FilterValues(\"Plaid\xC2\xB6" "Canvas\xC2\xB6Suitcase\"; \"Plaid\xC2\xB6" "Canvas\")", "text: Plaid\rCanvas\r"},
      {"FilterValues(\"Small\xC2\xB6Medium\xC2\xB6Large\"; \"medium\xC2\xB6Small\")", "text: Small\rMedium\r"},
      {"FilterValues(\"Plaid\"; \"\")", "text: "},
      // Abs, Int: the whole part toward zero; Round: half away from zero, negative places too.
      {"Abs(-3.5)", "number: 3.5"},
      {"Abs(\"\")", "empty: "},
      {"Int(-7.9) & \" \" & Int(6.4321)", "text: -7 6"},
      {"Round(123.4567; 2) & \" \" & Round(123.4567; -2) & \" \" & Round(-2.5; 0)", "text: 123.46 100 -3"},
      // Abs, Int, Round: every digit of the exact number, however many.
      {"Abs(-123456789012345678901234567890.125)", "number: 123456789012345678901234567890.125"},
      {"Int(123456789012345678901234567890.9) & \" \" & Int(-2.1 / 0.7) & \" \" & Int(4.2 / 1.4)", "text: 123456789012345678901234567890 -3 3"},
      {"Round(25; -1) & \" \" & Round(35; -1) & \" \" & Round(-25; -1) & \" \" & Round(250; -2) & \" \" & Round(0.5; 0)", "text: 30 40 -30 300 1"},
      {"Round(2.675; 2) & \" \" & Round(1.005; 2) & \" \" & Round(123456789012345678901234567890.5; 0)", "text: 2.68 1.01 123456789012345678901234567891"},
      // Mod: the result has the sign of the divisor.
      {"Mod(13; 4) & Mod(7; 5) & Mod(7; -5) & Mod(-7; 5) & Mod(-7; -5)", "text: 12-33-2"},
      {"Mod(1; 0)", "text: ?"},
      // Mod: the remainder of the exact numbers, whose quotient 2.1 / 0.7 is 3 with nothing left.
      {"Mod(2.1; 0.7) & \" \" & Mod(4.2; 1.4) & \" \" & Mod(10.5; 3.5) & \" \" & Mod(0.3; 0.1)", "text: 0 0 0 0"},
      {"Mod(123456789012345678901234567890; 7) & \" \" & Mod(123456789012345678901234567893; 7)", "text: 0 3"},
      {"Mod(7.5; -2) & \" \" & Mod(-7.5; 2) & \" \" & Mod(-2.1; 0.7) & \" \" & Mod(2.1; -0.7)", "text: -0.5 0.5 0 0"},
      {"Mod(\"2.1 kg\"; \"0.7\") & \" \" & Mod(Time(0; 0; 1.25); 0.5) & \" \" & Mod(Date(1; 7; 2024); 7)", "text: 0 0.25 0"},
      {"Mod(\"kg\"; 2)", "empty: "},
      // GetAsNumber: the digits of the text and its first period, negative when the first digits
      // follow a minus sign or stand inside parentheses, unless a period comes first; a date as
      // its days since 1/1/0001; an empty string for a text without digits.
      {"GetAsNumber(\"FY20\") & \" \" & GetAsNumber(\"$1,254.50\") & \" \" & GetAsNumber(\"TKV35FRG6HH84\")", "text: 20 1254.5 35684"},
      {"GetAsNumber(\"2 - 2\") & \" \" & GetAsNumber(\"2(2)\")", "text: 22 22"},
      {"GetAsNumber(\"-22\") & \" \" & GetAsNumber(\"(22)\") & \" \" & GetAsNumber(\"(1,254.50)\") & \" \" & GetAsNumber(\"( -22 )\")", "text: -22 -22 -1254.5 -22"},
      {"GetAsNumber(\".(22)\") & \" \" & GetAsNumber(\".-22\") & \" \" & GetAsNumber(\"-.22\") & \" \" & GetAsNumber(\"007.50\")", "text: 0.22 0.22 -0.22 7.5"},
      {"GetAsNumber(\"(22\") & \" \" & GetAsNumber(\"(x) 22\")", "text: 22 22"},
      {"GetAsNumber(Date(10; 10; 2019))", "number: 737342"},
      {"GetAsNumber(\"QTjPLeRMaCV\")", "empty: "},
      // Min, Max: the lowest or highest of the values given, leaving out empty ones.
      {"Min(3; 1; 2) & Max(3; 1; 2) & Min(\"\"; 5)", "text: 135"},
      {"Max(Date(1; 1; 2024); Date(2; 1; 2024))", "date: 2024-02-01"},
      // Year, Month, Day, DayOfWeek (Sunday is 1).
      {"Year(Date(3; 5; 2014)) & \"/\" & Month(Date(3; 5; 2014)) & \"/\" & Day(Date(3; 5; 2014))", "text: 2014/3/5"},
      {"DayOfWeek(Date(3; 5; 2014)) & DayOfWeek(\"3/9/2014\")", "text: 41"},
      {"Year(\"\")", "empty: "},
      {"Year(\"not a date\")", "text: ?"},
      // About timestamp fields: dates from 1/1/0001 to 12/31/4000, timestamps to 12/31/4000
      // 23:59:59.999999; any number past them, 10^300 days or seconds among them, is none.
      {"GetAsDate(10^300) & \" \" & Year(10^300) & \" \" & Day(0 - 10^300) & \" \" & DayOfWeek(10^300)", "text: ? ? ? ?"},
      {"GetAsTimestamp(-10^300) & \" \" & GetAsTimestamp(0 - 10^300) & \" \" & Timestamp(10^300; 0) & \" \" & Timestamp(Date(1; 1; 2024); 10^300)", "text: ? ? ? ?"},
      {"(Date(1; 1; 2024) + 10^300) & \" \" & (Date(1; 1; 2024) - 10^300) & \" \" & (Get(CurrentTimestamp) + 10^300)", "text: ? ? ?"},
      {"Date(10^300; 1; 2024) & \" \" & Date(1; 10^300; 2024) & \" \" & Date(1; 1; 10^300)", "text: ? ? ?"},
      {"GetAsDate(1460970) & \" \" & GetAsDate(1460971) & \" \" & GetAsDate(0.5) & \" \" & (Date(12; 31; 4000) + 1)", "text: 12/31/4000 ? ? ?"},
      {"Timestamp(Date(12; 31; 4000); Time(23; 59; 59.9999994)) & \" \" & Timestamp(Date(12; 31; 4000); Time(23; 59; 59.9999996))",
       "text: 12/31/4000 23:59:59.999999 ?"},
      {"GetAsTimestamp(86400 * 3)", "timestamp: 0001-01-04 00:00:00"},
      // Time: hours, minutes and seconds carry over; a time here has at most six digits of hours.
      {"GetAsTime(10^300) & \" \" & Hour(10^300) & \" \" & Time(10^300; 0; 0) & \" \" & Time(0; 0; -1)", "text: ? ? ? ?"},
      {"Time(999999; 59; 59) & \" \" & Time(1000000; 0; 0)", "text: 999999:59:59 ?"},
      // Hour, Minute, Seconds: of a time or a timestamp, Seconds with its fraction.
      {"Hour(Time(14; 30; 15)) & \":\" & Minute(Time(14; 30; 15)) & \":\" & Seconds(Time(14; 30; 15.5))", "text: 14:30:15.5"},
      {"Hour(Timestamp(Date(1; 1; 2024); Time(9; 7; 3)))", "number: 9"},
      // Char, Code: five digits a character, the first character in the lowest five.
      {"Char(97) & Char(9800097) & Char(0) & Char(228)", "text: aab\xC3\xA4"},
      {"Code(\"ab\")", "number: 9800097"},
      {"Code(\"a\")", "number: 97"},
      {"Code(\"\")", "empty: "},
      // GetAsBoolean: 1 for a number other than 0 or a container with data, else 0.
      {"GetAsBoolean(\"\") & GetAsBoolean(\"Some text here.\") & GetAsBoolean(\"12\") & GetAsBoolean(0)", "text: 0010"},
      {"GetAsBoolean(Contacts::Photo)", "number: 0"},
      // GetAsBoolean: an expression that fails answers "?", which GetAsBoolean takes as 1.
      {"GetAsBoolean(1/0) & GetAsBoolean(Mod(1; 0)) & GetAsBoolean(Year(\"not a date\")) & GetAsBoolean(\"?\")", "text: 1111"},
      {"If(GetAsBoolean(1/0); \"true\"; \"false\") & If(1/0; \"true\"; \"false\")", "text: truefalse"},
      // Parameters: too few (1201) and too many (1202) stop the calculation before it runs.
      {"Left(\"a\")", "ERROR 1201"},
      {"Middle(\"a\"; 1; 2; 3)", "ERROR 1202"},
      {"Substitute(\"a\"; \"b\")", "ERROR 1201"},
      {"Substitute(\"a\"; [\"b\"; \"c\"]; \"d\")", "ERROR 1202"},
      {"Round(1)", "ERROR 1201"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(c.calculation), c.expected) << c.calculation;
}

// A minus sign changes a number's sign and nothing else: every digit stays, so a signed form
// answers as its unsigned form with the sign applied, however many places it has.
TEST_F(CalculationTest, ASignedNumberAnswersAsTheUnsignedOneWithItsSign) {
  const TypedCase cases[] = {
      {"42.1 * 7.5302895446687136390933366392450477", "number: 317.0251898305528442"},
      {"(-42.1) * (-7.5302895446687136390933366392450477)", "number: 317.0251898305528442"},
      {"-42.1 * 7.5302895446687136390933366392450477", "number: -317.0251898305528442"},
      {"42.1 * -7.5302895446687136390933366392450477", "number: -317.0251898305528442"},
      {"-0.00000000000000001", "number: -0.00000000000000001"},
      {"- -0.00000000000000001", "number: 0.00000000000000001"},
      {"-(-123456789012345678901234567890.12345678901234567)", "number: 123456789012345678901234567890.12345678901234567"},
      {"1 / 0.00000000000000001", "number: 100000000000000000"},
      {"1 / -0.00000000000000001", "number: -100000000000000000"},
      {"-1 / -0.00000000000000001", "number: 100000000000000000"},
      {"Mod ( 1 ; 0.0000000000000000003 )", "number: 0"},
      {"Mod ( 1 ; -0.0000000000000000003 )", "number: 0"},
      {"Mod ( -1 ; 0.0000000000000000003 )", "number: 0"},
      {"Abs ( -0.00000000000000001 )", "number: 0.00000000000000001"},
      {"Abs ( 0.00000000000000001 )", "number: 0.00000000000000001"},
      // Still numbers of their own kinds: no number is 0, and a date's days turn negative.
      {"-(1/3)", "number: -0.3333333333333333"},
      {"-\"abc\"", "number: 0"},
      {"-Date ( 1 ; 2 ; 2024 )", "number: -738887"},
      {"-\"\"", "number: 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(c.calculation), c.expected) << c.calculation;
}

// "^" tells the result's size before it computes, so that an exponent too large for an integer
// is never cut short: past the host's numbers there is no answer ("?"), far below its places
// the answer is 0, and a negative base raised to any whole power keeps its sign by parity ("^"
// binds from the left: 2 ^ 10 ^ 20 is 1024 ^ 20).
TEST_F(CalculationTest, APowerAnswersByTheWholeExponent) {
  const std::string twoTo1001 =
      "21430172143725346418968500981200036211228096234110672148875007767407021022498722449863967576313917162551893458351062936503742905713846280871969155149397149607869135549648461970842149210124742283755908364306092949967163882534797535118331087892154125829142392955373084335320859663305248773674411336138752";
  const std::pair<std::string, std::string> cases[] = {
      {"2 ^ (10^20)", "text: ?"},
      {"2 ^ 1330", "text: ?"},
      {"2 ^ 10 ^ 20", "number: 1606938044258990275541962092341162602522202993782792835301376"},
      {"-7.5 ^ (10^20)", "text: ?"},
      {"0.5 ^ (10^20)", "number: 0"},
      {"2 ^ -(10^20)", "number: 0"},
      {"1 ^ (10^20)", "number: 1"},
      {"(-1) ^ (10^20 + 1)", "number: -1"},
      {"(-1) ^ (10^20)", "number: 1"},
      {"(-2) ^ 1001", "number: -" + twoTo1001},
      {"2 ^ 1001", "number: " + twoTo1001},
      {"(-0.5) ^ 2", "number: 0.25"},
      {"(-0.5) ^ 3", "number: -0.125"},
      {"(-2) ^ 0.5", "text: ?"},
      {"0 ^ -1", "text: ?"},
      {"0 ^ 0", "number: 1"},
      {"0 ^ (10^20)", "number: 0"},
      {"4 ^ 0.5", "number: 2"},
      {"Round ( 1.0000001 ^ 30000000 ; 10 )", "number: 20.0855339104"},
      {"1.0000001 ^ 3000000000 > 10^130 and 1.0000001 ^ 3000000000 < 10^131", "number: 1"},
  };
  for (const auto& [calculation, expected] : cases) EXPECT_EQ(typed(calculation), expected) << calculation;
}

// A power is rounded once to the host's 16 places, from its exact digits or from enough of them:
// a whole power with a tie at the 17th place rounds away from zero, and a fractional power with
// close to 400 digits before the point keeps its places.
TEST_F(CalculationTest, APowerIsRoundedOnceToItsPlaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"2 ^ -17", "number: 0.0000076293945313"},
      {"(-2) ^ -17", "number: -0.0000076293945313"},
      {"0.5 ^ 17", "number: 0.0000076293945313"},
      {"Mod ( 2691245270047458501684688325138 ^ 12.75 ; 1 )", "number: 0.4396672583889094"},
  };
  for (const auto& [calculation, expected] : cases) EXPECT_EQ(typed(calculation), expected) << calculation;
}

// Round with places before the point beyond the number's digits answers 0, as SQL's ROUND
// does; places beyond the number's own leave it as it is.
TEST_F(CalculationTest, RoundBeyondTheNumbersDigitsAnswersZero) {
  const TypedCase cases[] = {
      {"Round ( 2691245270047458501684688325138 ; -30 )", "number: 3000000000000000000000000000000"},
      {"Round ( 2691245270047458501684688325138 ; -31 )", "number: 0"},
      {"Round ( 2691245270047458501684688325138 ; -35 )", "number: 0"},
      {"Round ( -2691245270047458501684688325138 ; -35 )", "number: 0"},
      {"Round ( 500000000000000000000000000000000000 ; -36 )", "number: 1000000000000000000000000000000000000"},
      {"Round ( 12.5 ; -100000 )", "number: 0"},
      {"Round ( 1.23456789012345678 ; 100000 )", "number: 1.2345678901234568"},
      {"Round ( 0.00000000000000001 ; 17 )", "number: 0"},
      {"Round ( \"\" ; -35 )", "empty: "},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(c.calculation), c.expected) << c.calculation;
}

// "About choosing a field type": a text holds up to about a billion characters. A calculation
// whose text would grow past that ends with error 7 before the text is made, and the next one
// runs.
TEST_F(CalculationTest, ATextPastTheLimitEndsItsCalculationAndTheNextRuns) {
  // A text of 1001 characters put in place of each of its own characters, twice: 1001^3 is past
  // a billion, and only the 1001^2 of the first step is ever made.
  std::string text(1001, 'x');
  std::string squared = "Substitute(\"" + text + "\"; \"x\"; \"" + text + "\")";
  EXPECT_EQ(typed("Length(" + squared + ")"), "number: 1002001");
  EXPECT_EQ(typed("Length(Substitute(" + squared + "; \"x\"; \"" + text + "\"))"), "ERROR 7");
  EXPECT_EQ(typed("Left(\"next\"; 4)"), "text: next");

  // Every road by which a text grows, against a limit of ten characters; "é" is two bytes and
  // one character.
  options.maxTextCharacters = 10;
  const TypedCase cases[] = {
      {"\"12345\" & \"67890\"", "text: 1234567890"},
      {"\"12345\" & \"67890\" & \"1\"", "ERROR 7"},
      {"\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\" & \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"", "text: \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"Substitute(\"abcde\"; \"c\"; \"cccccc\")", "text: abccccccde"},
      {"Substitute(\"abcde\"; \"c\"; \"ccccccc\")", "ERROR 7"},
      {"Substitute(\"\xC3\xA9\xC3\xA9\"; \"\xC3\xA9\"; \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\")", "text: \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"Substitute(\"\xC3\xA9\xC3\xA9\"; \"\xC3\xA9\"; \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\")", "ERROR 7"},
      {"List(\"12345\"; \"6789\")", "text: 12345\r6789"},
      {"List(\"12345\"; \"67890\")", "ERROR 7"},
      {"Quote(\"12345678\")", "text: \"12345678\""},
      {"Quote(\"123456789\")", "ERROR 7"},
      {"Upper(\"\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\")", "text: SSSSSSSSSS"},
      {"Upper(\"\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\")", "ERROR 7"},
      {"Lower(\"\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\")", "text: i\xCC\x87i\xCC\x87i\xCC\x87i\xCC\x87i\xCC\x87"},
      {"Lower(\"\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\")", "ERROR 7"},
      {"ExecuteSQL(\"SELECT \\\"City\\\" FROM \\\"Contacts\\\" WHERE ROWID = 1\"; \"\"; \"\")", "text: Boston"},
      {"ExecuteSQL(\"SELECT \\\"City\\\" FROM \\\"Contacts\\\"\"; \"\"; \"\")", "ERROR 7"},
      {"Test_Echo(\"12345\" & \"67890\")", "text: 1234567890"},
      {"Test_Echo(Upper(\"abcdefghij\") & \"\")", "text: ABCDEFGHIJ"},
      {"Length(Evaluate(\"\\\"123456\\\" & \\\"78901\\\"\"))", "number: 1"},
      {"Length(\"done\")", "number: 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(c.calculation), c.expected) << c.calculation;
  // The statement stopped at the limit was reset: it answers from its first row again.
  options.maxTextCharacters = 100;
  EXPECT_EQ(typed("ExecuteSQL(\"SELECT \\\"City\\\" FROM \\\"Contacts\\\"\"; \"\"; \"\")"), "text: Boston\rChicago\rDublin\rBoston");
}

TEST_F(CalculationTest, ARegisteredFunctionReceivesDatesAndContainersAsThemselves) {
  std::vector<Row> ignored;
  ASSERT_TRUE(file->executeSQL(R"(UPDATE "Contacts" SET "Photo" = ? WHERE ROWID = 1)", {Value::binary("face.png", std::string("PNG\0\x01", 5))},
                               &ignored)
                  .ok());
  EXPECT_EQ(typed("Test_Echo(Contacts::Photo)"), "container: face.png");
  ASSERT_EQ(plugin.received.size(), 1u);
  EXPECT_EQ(plugin.received[0], Value::binary("face.png", std::string("PNG\0\x01", 5)));
  EXPECT_EQ(typed("Length(Photo)"), "number: 5");

  EXPECT_EQ(typed("Test_Echo(Contacts::Born)"), "date: 1980-04-12");
  EXPECT_EQ(plugin.received[0], Value::date({1980, 4, 12}));
  EXPECT_EQ(typed("Test_Echo(GetAsTimestamp(\"1/10/2024 17:00\"))"), "timestamp: 2024-01-10 17:00:00");
  EXPECT_EQ(plugin.received[0].kind(), ValueKind::timestamp);
}

TEST_F(CalculationTest, FieldReferencesFollowTheWindow) {
  Window invoice{"Invoice List", 2};
  options.window = &invoice;
  EXPECT_EQ(typed("Number & \": \" & Amount & \" due \" & Invoices::Due"), "text: INV-1002: 480.75 due 2/22/2024 17:00:00");
  EXPECT_EQ(typed("Balance"), "number: 280.75");
  EXPECT_EQ(typed("Issued + 30"), "date: 2024-02-21");
  // Another base table has no current record here: only its global fields have a value.
  EXPECT_EQ(typed("Contacts::Name"), "empty: ");
  EXPECT_EQ(typed("Contacts::SearchText"), "text: Boston");
  EXPECT_EQ(typed("Name"), "ERROR 102");
}

// Seconds since 1970 of a timestamp read as UTC.
std::int64_t epochSeconds(const Timestamp& ts) {
  std::tm tm{};
  tm.tm_year = ts.date.year - 1900;
  tm.tm_mon = ts.date.month - 1;
  tm.tm_mday = ts.date.day;
  tm.tm_hour = ts.time.hour;
  tm.tm_min = ts.time.minute;
  tm.tm_sec = ts.time.second;
  return static_cast<std::int64_t>(timegm(&tm));
}

TEST_F(CalculationTest, TheMachinesClockAnswersInLocalTime) {
  file->setClock(nullptr);
  const char* saved = std::getenv("TZ");
  std::string savedZone = saved ? saved : "";
  setenv("TZ", "<+14>-14", 1);
  tzset();
  Value now;
  Status s = file->evaluate("Get(CurrentTimestamp)", &now);
  std::int64_t utc = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (saved) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(now.kind(), ValueKind::timestamp);
  EXPECT_NEAR(static_cast<double>(epochSeconds(now.asTimestamp()) - utc), 14 * 3600.0, 60.0);
}

}  // namespace
}  // namespace hostdb::testing
