/*
 * Checks the text functions in their 16-bit and 8-bit forms: trimming, case, reading and writing
 * numbers, searching, replacing, and Unicode normalising and upper-casing. Many tables run through
 * both forms by widening or narrowing their texts, and the number tables also run through the C
 * library, so a wrong expectation shows up as well. Two rules recur: outside the Unicode
 * functions, case folding covers ASCII only, and a 16-bit unit must not be judged by its low byte.
 * Tests that change a process-wide locale restore it for those that follow.
 */
#include "core/text/StringUtilities.h"
#include "support/text.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t npos = ucstring::npos;

// The 16-bit white-space set, written out independently of the code under test.
const std::set<unichar>& whiteSpace16() {
  static const std::set<unichar> set = [] {
    // The ranges below stop at U+200A, so U+200B is left out while U+200C is listed here.
    std::set<unichar> s = {0x20, 0x85, 0xA0, 0x1680, 0x180E, 0x200C, 0x2028, 0x2029, 0x202F,
                           0x205F, 0x3000};
    for (unichar u = 0x09; u <= 0x0D; ++u) s.insert(u);
    for (unichar u = 0x2000; u <= 0x200A; ++u) s.insert(u);
    return s;
  }();
  return set;
}

// ---- White space, trimming, case ----

TEST(StringWhiteSpace, SixteenBitSetUnitByUnit) {
  // The counter is wider than a unit; a 16-bit one would wrap from 0xFFFF to 0 and never end the
  // loop.
  for (unsigned v = 0; v <= 0xFFFF; ++v) {
    const auto u = static_cast<unichar>(v);
    const ucstring one(1, u);
    const bool space = whiteSpace16().count(u) > 0;
    SCOPED_TRACE(show(one));
    EXPECT_EQ(stringTrim(one).empty(), space);
    EXPECT_EQ(stringTrimLeft(one).empty(), space);
    EXPECT_EQ(stringTrimRight(one).empty(), space);
    EXPECT_EQ(stringNormalize(one).empty(), space);
    const bool digit = u >= '0' && u <= '9';
    // The third argument admits white space; without it only the ten ASCII digits pass.
    EXPECT_EQ(stringIsNumeric(one, false, true, false), space || digit);
    EXPECT_EQ(stringIsNumeric(one, false, false, false), digit);
  }
}

TEST(StringWhiteSpace, EightBitSetByteByByte) {
  for (int b = 0; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    // 0x85 and 0xA0 are white space in the 16-bit set but not in this one.
    const bool space = b == 0x20 || (b >= 0x09 && b <= 0x0D);
    SCOPED_TRACE(b);
    EXPECT_EQ(stringTrim(one).empty(), space);
    EXPECT_EQ(stringNormalize(one).empty(), space);
  }
}

TEST(StringTrim, Cases) {
  struct Case {
    const char16_t* text;
    const char16_t* both;
    const char16_t* left;
    const char16_t* right;
  };
  const Case cases[] = {
      {u"", u"", u"", u""},
      {u" ", u"", u"", u""},
      {u"\t\u00A0\u3000", u"", u"", u""},
      {u"\u200Bx", u"\u200Bx", u"\u200Bx", u"\u200Bx"},  // zero-width space is no white space
      {u"\u200Cx", u"x", u"x", u"\u200Cx"},
      {u" \r\n a b \u2028", u"a b", u"a b \u2028", u" \r\n a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    EXPECT_EQ(show(stringTrim(uc(c.text))), show(uc(c.both)));
    EXPECT_EQ(show(stringTrimLeft(uc(c.text))), show(uc(c.left)));
    EXPECT_EQ(show(stringTrimRight(uc(c.text))), show(uc(c.right)));
  }
  EXPECT_EQ(stringTrim(std::string(" \t a b \v")), "a b");
  EXPECT_EQ(stringTrim(std::string("\xA0" "a")), "\xA0" "a");  // 8-bit set is ASCII only
}

TEST(StringLeftRight, CountsInUnits) {
  const ucstring text = u"ab\U0001F600"_uc;  // 4 units
  EXPECT_EQ(stringLeft(text, 0), u""_uc);
  // A count may cut a surrogate pair: three units leave the high half of the emoji alone at the
  // end.
  EXPECT_EQ(stringLeft(text, 3), u"ab\xD83D"_uc);
  EXPECT_EQ(stringLeft(text, 99), text);
  EXPECT_EQ(stringRight(text, 2), u"\U0001F600"_uc);
  EXPECT_EQ(stringRight(text, 0), u""_uc);
  EXPECT_EQ(stringRight(text, 99), text);
}

TEST(StringCase, OnlyAsciiLettersChange) {
  // The signs at the end stand directly beside the letter ranges in ASCII, so a range that is off
  // by one would change them.
  EXPECT_EQ(show(stringUpperCase(u"az AZ 09 é ß ı @[`{"_uc)), show(u"AZ AZ 09 é ß ı @[`{"_uc));
  EXPECT_EQ(show(stringLowerCase(u"az AZ 09 É İ @[`{"_uc)), show(u"az az 09 É İ @[`{"_uc));
  EXPECT_EQ(stringUpperCase(std::string("az\xE9")), "AZ\xE9");
  // stringNormalize trims the ends and upper-cases ASCII letters; blanks inside stay. Composing
  // accents is the work of stringNormalizeUnicode.
  EXPECT_EQ(show(stringNormalize(u" \u3000ab é\t"_uc)), show(u"AB é"_uc));
  EXPECT_EQ(stringNormalize(std::string("\n ab c ")), "AB C");
}

TEST(StringTitleCase, Cases) {
  // A letter is capitalised only directly after white space and lowered otherwise. The start of
  // the text does not count as white space, so hello keeps its small h unless a blank stands
  // before it.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"hello world", u"hello World"},
      {u" hello", u" Hello"},
      {u"ABC DEF", u"abc Def"},
      {u" 1st", u" 1st"},  // a digit clears the flag
      {u"a\u00A0b\u3000cD", u"a\u00A0B\u3000Cd"},
      {u"", u""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(show(stringTitleCase(uc(text))), show(uc(expected)));
}

// ---- Names, values, numbers, booleans ----

TEST(StringNameValue, Cases) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* value;
  };
  // The first delimiter splits, so the value in the third row keeps its second equals sign. The
  // name is trimmed, the value is not, and a text without the delimiter has neither.
  const Case cases[] = {
      {u"a = b", u"a", u" b"},
      {u"ab", u"", u""},
      {u" x =1=2", u"x", u"1=2"},
      {u"=v", u"", u"v"},
      {u"n=", u"n", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    EXPECT_EQ(show(stringName(uc(c.text), '=')), show(uc(c.name)));
    EXPECT_EQ(show(stringValue(uc(c.text), '=')), show(uc(c.value)));
  }
}

TEST(StringNumbers, ToIntegerReadsAsStrtol) {
  struct Case {
    const char* text;
    int base;
    long expected;
  };
  // Base 0 lets the prefix choose: 0x means 16 and a leading 0 means 8, so 017 is 1 * 8 + 7 = 15.
  // In base 36, zz is 35 * 36 + 35 = 1295. Reading stops at the first character that does not fit,
  // a text without digits gives 0, and a number out of range is held at the nearest limit of long.
  const Case cases[] = {
      {"42", 10, 42},
      {" \t-17xyz", 10, -17},
      {"+5", 10, 5},
      {"0x1F", 16, 31},
      {"0X1f", 0, 31},
      {"017", 0, 15},
      {"0x", 16, 0},
      {"0xg", 0, 0},
      {"zz", 36, 1295},
      {"101", 2, 5},
      {"abc", 10, 0},
      {"", 10, 0},
      {"-", 10, 0},
      {"- 1", 10, 0},
      {"1.9", 10, 1},
      {"9223372036854775807", 10, std::numeric_limits<long>::max()},
      {"9223372036854775808", 10, std::numeric_limits<long>::max()},
      {"99999999999999999999999", 10, std::numeric_limits<long>::max()},
      {"-9223372036854775808", 10, std::numeric_limits<long>::min()},
      {"-99999999999999999999999", 10, std::numeric_limits<long>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string bytes(c.text);
    const ucstring units(bytes.begin(), bytes.end());
    const auto base = static_cast<std::int8_t>(c.base);
    EXPECT_EQ(stringToInteger(bytes, base), c.expected);
    EXPECT_EQ(stringToInteger(units, base), c.expected);
    EXPECT_EQ(std::strtol(c.text, nullptr, c.base), c.expected);  // the table itself is sound
  }
  // Bases strtol refuses give 0.
  for (int base : {1, 37, -3, 127})
    EXPECT_EQ(stringToInteger(u"11"_uc, static_cast<std::int8_t>(base)), 0);
  // Units outside ASCII end the number instead of passing for their low byte.
  EXPECT_EQ(stringToInteger(u"1\u0661"_uc, 10), 1);
  EXPECT_EQ(stringToInteger(u"\uFF11\uFF12"_uc, 10), 0);
  // The escape takes exactly four hex digits, so this is U+0131 followed by 2. The low byte of
  // U+0131 is 0x31, the digit 1; cutting units down to bytes would read 12.
  EXPECT_EQ(stringToInteger(u"\u01312"_uc, 10), 0);
}

TEST(StringNumbers, ToDoubleReadsAsStrtod) {
  const double inf = std::numeric_limits<double>::infinity();
  // An exponent without digits is not part of the number, so 1e gives 1, and 0x alone gives the 0
  // before the x. Values too large become infinity, values too small become 0. 4.9e-324 is the
  // smallest positive double and must not be lost to rounding.
  const std::pair<const char*, double> cases[] = {
      {"1.5", 1.5},     {"  -2.5e3x", -2500},   {"+.5", 0.5},   {"1,5", 1},
      {"abc", 0},       {"", 0},                {".", 0},       {"--1", 0},
      {"+-1", 0},       {"0x1p4", 16},          {"0x", 0},      {"0x.8", 0.5},
      {"inf", inf},     {"-Infinity", -inf},    {"1e400", inf}, {"-1e400", -inf},
      {"1e-400", 0},    {"0.000001e-400", 0},   {"1e", 1},      {"12e+2", 1200},
      {"4.9e-324", 4.9e-324},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const std::string bytes(text);
    EXPECT_EQ(stringToDouble(ucstring(bytes.begin(), bytes.end())), expected);
    EXPECT_EQ(std::strtod(text, nullptr), expected);  // the table itself is sound
  }
  // NaN equals nothing, itself included, so it cannot stand in the table.
  EXPECT_TRUE(std::isnan(stringToDouble(u"nan"_uc)));
  // The result is negative zero, which compares equal to 0; only the sign bit shows that the minus
  // was kept.
  EXPECT_TRUE(std::signbit(stringToDouble(u"-1e-400"_uc)));
  EXPECT_EQ(stringToDouble(u"2.5\u00B2"_uc), 2.5);
  EXPECT_EQ(stringToDouble(u"\u0661"_uc), 0);
}

TEST(StringNumbers, FromIntegerAndDouble) {
  EXPECT_EQ(stringFromInteger(0), "0");
  EXPECT_EQ(stringFromInteger(-42), "-42");
  // These digits are the limits of a 64-bit long.
  EXPECT_EQ(stringFromInteger(std::numeric_limits<long>::min()), "-9223372036854775808");
  EXPECT_EQ(stringFromInteger(std::numeric_limits<long>::max()), "9223372036854775807");

  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int precision;
    const char* expected;
  };
  // The precision counts significant digits, as in printf's %g. At six, 1234567 has exponent 6 and
  // turns into 1.23457e+06, while 123456 with exponent 5 stays plain; small values switch below
  // exponent -4. Precision 0 counts as 1 and a negative one as the default of 6. 2.5 and -1.25 lie
  // exactly halfway and go to the even digit, 2 and -1.2.
  const Case cases[] = {
      {1.5, 6, "1.5"},          {0.1, 6, "0.1"},         {1234567.0, 6, "1.23457e+06"},
      {123456.0, 6, "123456"},  {1e-5, 6, "1e-05"},      {0.0001, 6, "0.0001"},
      {100, 6, "100"},          {0, 6, "0"},             {-0.0, 6, "-0"},
      {inf, 6, "inf"},          {-inf, 6, "-inf"},       {3.14159265, 0, "3"},
      {2.5, 1, "2"},            {-1.25, 2, "-1.2"},      {0.1, 17, "0.10000000000000001"},
      {1e300, 6, "1e+300"},     {1.5, -1, "1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(stringFromDouble(c.value, c.precision), c.expected);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", c.precision, c.value);
    EXPECT_EQ(std::string(buffer), c.expected);  // the table itself is sound
  }
  EXPECT_EQ(stringFromDouble(std::numeric_limits<double>::quiet_NaN(), 6), "nan");
  // Precisions beyond every caller's still give printf's digits.
  std::vector<char> wide(1200);
  // The double nearest to 0.1 has 55 significant decimal digits, and %g drops the zeros that would
  // follow, so the text stays far below the buffer's 1200.
  std::snprintf(wide.data(), wide.size(), "%.*g", 1000, 0.1);
  EXPECT_EQ(stringFromDouble(0.1, 1000), std::string(wide.data()));
}

// A host running with a decimal comma must still read and write "1.5".
TEST(StringNumbers, IgnoreTheProcessLocale) {
  const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"};
  // Copied, because a later setlocale call may overwrite the storage behind the returned pointer.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* set = nullptr;
  for (const char* name : names)
    if ((set = std::setlocale(LC_NUMERIC, name))) break;
  // Skipping here leaves nothing to restore, as no setlocale call has changed the locale.
  if (!set) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);  // the locale is in effect
  EXPECT_EQ(stringToDouble(u"1.5"_uc), 1.5);
  EXPECT_EQ(stringToDouble(u"1,5"_uc), 1.0);
  EXPECT_EQ(stringFromDouble(1.5, 6), "1.5");
  EXPECT_EQ(stringFromInteger(-1234567), "-1234567");
  EXPECT_EQ(stringToInteger(u"1234567"_uc, 10), 1234567);
  // The checks above are EXPECT and not ASSERT, so this line is reached even after one fails.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StringParseBoolean, Cases) {
  // White space is trimmed and case ignored. The words yes, y, true, t and on are true; another
  // text is true if it starts with an integer above zero. So 1abc and +3 count, 0.5 is read as 0,
  // and abc1 has no number at its start.
  const std::pair<const char16_t*, bool> cases[] = {
      {u" yes ", true}, {u"2", true},      {u"0.5", false},  {u"-1", false},   {u"Off", false},
      {u"t", true},     {u"TRUE", true},   {u"y", true},     {u"on\t", true},  {u"F", false},
      {u"no", false},   {u"", false},      {u"0", false},    {u"abc1", false}, {u"1abc", true},
      {u"+3", true},    {u"tru", false},   {u"yes!", false}, {u" 12 ", true},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(show(uc(text)));
    const ucstring units = uc(text);
    EXPECT_EQ(stringParseBoolean(units), expected);
    EXPECT_EQ(stringParseBoolean(std::string(units.begin(), units.end())), expected);
  }
}

TEST(StringParseBoolean, UnitsAboveFFAreNotTheirLowByte) {
  EXPECT_FALSE(stringParseBoolean(u"\u0131"_uc));        // low byte '1'
  EXPECT_FALSE(stringParseBoolean(u"\uFF34"_uc));        // low byte '4'
  EXPECT_FALSE(stringParseBoolean(u"\u0159\u0145\u0153"_uc));  // low bytes "YES"
  EXPECT_FALSE(stringParseBoolean(u"\u2031"_uc));
  EXPECT_TRUE(stringParseBoolean(u"5\u0131"_uc));        // as "5x": the digit counts
  EXPECT_FALSE(stringParseBoolean(u"yes\u00A0"_uc));     // 0xA0 is no 8-bit white space
}

TEST(StringHasDigits, Cases) {
  EXPECT_TRUE(stringHasDigits("a1"));
  EXPECT_TRUE(stringHasDigits("9"));
  EXPECT_FALSE(stringHasDigits(""));
  EXPECT_FALSE(stringHasDigits("abc \xB9"));
}

// ---- Searching and replacing ----

TEST(StringFindNth, Unit) {
  struct Case {
    const char16_t* text;
    char16_t what;
    bool ignoreCase;
    std::size_t start;
    int n;
    std::size_t expected;
  };
  // A positive n counts matches upwards from the start, a negative one downwards, and 0 finds
  // nothing. In banana, a stands at 1, 3 and 5: from 0 the second match is 3, and from the end n =
  // -2 gives 3 as well.
  const Case cases[] = {
      {u"banana", 'a', false, 0, 2, 3},
      {u"banana", 'a', false, npos, -1, 5},
      {u"banana", 'a', false, 0, 0, npos},
      {u"banana", 'a', false, 100, 1, 5},  // start moved to the last unit, which matches
      {u"banana", 'a', false, 0, 1, 1},
      {u"banana", 'a', false, 3, 1, 3},    // the start itself counts
      {u"banana", 'a', false, npos, -2, 3},
      {u"banana", 'a', false, 0, 4, npos},
      {u"banana", 'b', false, 5, -1, 0},
      {u"banana", 'a', false, 0, -1, npos},
      {u"bAnAna", 'a', false, 0, 1, 5},
      {u"bAnAna", 'a', true, 0, 2, 3},
      {u"bAnAna", 'A', true, npos, -3, 1},
      {u"", 'a', false, 0, 1, npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << show(uc(c.text)) << " start " << c.start << " n " << c.n);
    const ucstring units = uc(c.text);
    const auto n = static_cast<std::int16_t>(c.n);
    EXPECT_EQ(stringFindNth(units, unichar(c.what), c.ignoreCase, c.start, n), c.expected);
    EXPECT_EQ(stringFindNth(std::string(units.begin(), units.end()), static_cast<char>(c.what),
                            c.ignoreCase, c.start, n),
              c.expected);
  }
  // The most negative 16-bit n has no positive counterpart in 16 bits, so its negation would not
  // fit that type; the answer still has to be no match.
  EXPECT_EQ(stringFindNth(u"ééé"_uc, unichar(0xE9), false, 0, -32768), npos);
  EXPECT_EQ(stringFindNth(u"\u00E9"_uc, unichar(0xC9), true, 0, 1), npos);  // ASCII folding only
}

TEST(StringFindNth, Text) {
  struct Case {
    const char16_t* text;
    const char16_t* what;
    bool ignoreCase;
    std::size_t start;
    int n;
    std::size_t expected;
  };
  // In banana, ana stands at 1 and 3. A start beyond the last place where the searched text fits
  // is moved back to it, here 6 - 3 = 3. An empty searched text, or one longer than the text,
  // finds nothing.
  const Case cases[] = {
      {u"banana", u"ana", false, 0, 2, 3},  // overlapping matches count
      {u"banana", u"ana", false, npos, -1, 3},
      {u"banana", u"ana", false, npos, -2, 1},
      {u"banana", u"ana", false, 100, 1, 3},
      {u"banana", u"ana", false, 2, 1, 3},
      {u"banana", u"ana", false, 0, 3, npos},
      {u"banana", u"ana", false, 0, 0, npos},
      {u"banana", u"", false, 0, 1, npos},
      {u"", u"a", false, 0, 1, npos},
      {u"ban", u"bana", false, 0, 1, npos},
      {u"banana", u"banana", false, npos, -1, 0},
      {u"bANAna", u"ana", false, 0, 1, npos},
      {u"bANAna", u"ana", true, 0, 2, 3},
      {u"aaaa", u"aa", false, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << show(uc(c.text)) << " / " << show(uc(c.what)) << " start "
                                    << c.start << " n " << c.n);
    const ucstring text = uc(c.text), what = uc(c.what);
    const auto n = static_cast<std::int16_t>(c.n);
    EXPECT_EQ(stringFindNth(text, what, c.ignoreCase, c.start, n), c.expected);
    EXPECT_EQ(stringFindNth(std::string(text.begin(), text.end()),
                            std::string(what.begin(), what.end()), c.ignoreCase, c.start, n),
              c.expected);
  }
}

TEST(StringStartsWith, Cases) {
  struct Case {
    const char16_t* text;
    const char16_t* prefix;
    bool ignoreCase;
    bool expected;
  };
  // An empty prefix matches even an empty text. A prefix longer than the text does not match,
  // although the part that overlaps does.
  const Case cases[] = {
      {u"abc", u"ab", false, true},  {u"abc", u"AB", false, false}, {u"abc", u"AB", true, true},
      {u"ab", u"abc", false, false}, {u"ab", u"abc", true, false},  {u"", u"", false, true},
      {u"x", u"", true, true},       {u"\u00E9a", u"\u00C9", true, false},
  };
  for (const Case& c : cases) {
    const ucstring text = uc(c.text), prefix = uc(c.prefix);
    SCOPED_TRACE(show(text) + " / " + show(prefix));
    EXPECT_EQ(stringStartsWith(text, prefix, c.ignoreCase), c.expected);
    EXPECT_EQ(stringStartsWith(std::string(text.begin(), text.end()),
                               std::string(prefix.begin(), prefix.end()), c.ignoreCase),
              c.expected);
  }
}

TEST(StringReplaceAll, CopyAndInPlaceAgree) {
  struct Case {
    const char* text;
    const char* what;
    const char* replacement;
    bool ignoreCase;
    const char* expected;
  };
  // The scan goes on behind each replacement: abb becomes xa plus b, and the ab formed there is
  // left alone. Matches do not overlap, so aaaa holds two of aa and shrinks to aa. An empty
  // searched text changes nothing.
  const Case cases[] = {
      {"aaa", "a", "ba", false, "bababa"},  // the replacement is never searched again
      {"abb", "ab", "xa", false, "xab"},
      {"abc", "", "x", false, "abc"},
      {"AbaB", "ab", "x", true, "xx"},
      {"Abab", "ab", "x", false, "Abx"},
      {"a-b-c", "-", "", false, "abc"},
      {"aaaa", "aa", "a", false, "aa"},
      {"xyz", "q", "r", false, "xyz"},
      {"", "a", "b", false, ""},
      {"abcabc", "abc", "abcabc", false, "abcabcabcabc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.what << " -> " << c.replacement);
    const std::string text(c.text), what(c.what), replacement(c.replacement);
    const auto units = [](const std::string& s) { return ucstring(s.begin(), s.end()); };
    const ucstring expected = units(c.expected);

    EXPECT_EQ(stringReplaceAll(units(text), units(what), units(replacement), c.ignoreCase),
              expected);
    ucstring inPlace = units(text);
    stringReplaceAllInPlace(&inPlace, units(what), units(replacement), c.ignoreCase);
    EXPECT_EQ(inPlace, expected);

    EXPECT_EQ(stringReplaceAll(text, what, replacement, c.ignoreCase), c.expected);
    std::string bytesInPlace = text;
    stringReplaceAllInPlace(&bytesInPlace, what, replacement, c.ignoreCase);
    EXPECT_EQ(bytesInPlace, c.expected);
  }
}

TEST(StringReplaceAll, SingleUnits) {
  EXPECT_EQ(stringReplaceAll(std::string("aAbA"), 'a', 'x', false), "xAbA");
  EXPECT_EQ(stringReplaceAll(std::string("aAbA"), 'a', 'x', true), "xxbx");
  std::string bytes = "aAbA";
  // The searched unit is folded as well, so A also replaces the small a.
  stringReplaceAllInPlace(&bytes, 'A', 'y', true);
  EXPECT_EQ(bytes, "yyby");
  ucstring units = u"aAé\u00C9"_uc;
  stringReplaceAllInPlace(&units, unichar('a'), unichar(0x3000), true);
  EXPECT_EQ(show(units), show(u"\u3000\u3000é\u00C9"_uc));
  stringReplaceAllInPlace(&units, unichar(0xE9), unichar('e'), true);  // no folding beyond ASCII
  EXPECT_EQ(show(units), show(u"\u3000\u3000e\u00C9"_uc));
  // A null text is ignored.
  stringReplaceAllInPlace(static_cast<ucstring*>(nullptr), unichar('a'), unichar('b'), false);
  stringReplaceAllInPlace(static_cast<ucstring*>(nullptr), u"a"_uc, u"b"_uc, false);
  stringReplaceAllInPlace(static_cast<std::string*>(nullptr), 'a', 'b', false);
  stringReplaceAllInPlace(static_cast<std::string*>(nullptr), std::string("a"), std::string("b"),
                          false);
}

// ---- Tests and Unicode functions ----

TEST(StringIsNumeric, Cases) {
  struct Case {
    const char16_t* text;
    bool point, space, severalPoints;
    bool expected;
  };
  // No digit is required: a single point passes, and so does white space alone where it is
  // allowed, but an empty text fails. Signs, exponents and commas are refused. The last flag
  // matters only together with the first, so 1.2.3 needs both. U+0130 has the low byte 0x30, the
  // digit 0, and must still fail.
  const Case cases[] = {
      {u"12.5", true, false, false, true},   {u"12.5", false, false, false, false},
      {u"1.2.3", true, false, false, false}, {u"1.2.3", true, false, true, true},
      {u"1.2.3", false, false, true, false}, {u"-1", true, true, true, false},
      {u"", true, true, true, false},        {u".", true, false, false, true},
      {u" 1 ", false, true, false, true},    {u" 1 ", false, false, false, false},
      {u"\u3000", false, true, false, true}, {u"1e5", true, true, true, false},
      {u"1,000", true, true, true, false},   {u"\u0661", true, true, true, false},
      {u"\u0130", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    EXPECT_EQ(stringIsNumeric(uc(c.text), c.point, c.space, c.severalPoints), c.expected);
  }
}

TEST(StringIsAlphaNumeric, GeneralForm) {
  // letters, digits, white space, point, several points
  EXPECT_TRUE(stringIsAlphaNumericT(u"abC"_uc, true, false, false, false, false));
  EXPECT_FALSE(stringIsAlphaNumericT(u"ab1"_uc, true, false, false, false, false));
  EXPECT_TRUE(stringIsAlphaNumericT(u"ab1"_uc, true, true, false, false, false));
  EXPECT_FALSE(stringIsAlphaNumericT(u"ab 1"_uc, true, true, false, false, false));
  EXPECT_FALSE(stringIsAlphaNumericT(u"a.b"_uc, true, false, false, false, false));
  // With all flags off the answer is true even for punctuation.
  EXPECT_TRUE(stringIsAlphaNumericT(u"!?#"_uc, false, false, false, false, false));
  EXPECT_TRUE(stringIsAlphaNumericT(std::string("12.5"), false, true, false, true, false));
  // White space is allowed here, but 0xA0 does not belong to the 8-bit set.
  EXPECT_FALSE(stringIsAlphaNumericT(std::string("1\xA0"), false, true, true, false, false));
}

TEST(StringReverse, UnitByUnit) {
  EXPECT_EQ(stringReverse(u"abc"_uc), u"cba"_uc);
  EXPECT_EQ(stringReverse(u""_uc), u""_uc);
  // Units are reversed, not characters, so the two halves of the emoji come out swapped. The
  // literal is split because a would otherwise be read as one more hex digit of the escape.
  EXPECT_EQ(stringReverse(u"a\U0001F600"_uc), u"\xDE00\xD83D" u"a"_uc);
}

TEST(StringRemoveAccents, Cases) {
  // One letter can become two, as ß to ss and Đ to Dj. Letters such as ł and ħ have no canonical
  // decomposition, so the test below cannot cover them and this table has to. U+008A, U+008C and
  // the others in that row get the base letters of what those byte values mean in Windows-1252.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"\u00C6r\u00F8\u00E9", u"AEr\u00F8e"},
      {u"Cr\u00E8me br\u00FBl\u00E9e", u"Creme brulee"},
      {u"\u00DF\u0141\u0142\u0131\u0149", u"ssLli'n"},
      {u"\u014C\u014D\u014E\u014F\u0150\u0151", u"\u014C\u014D\u014E\u014F\u0150o"},
      {u"\u00D8\u00DE\u00FE\u00D7\u00F7", u"\u00D8\u00DE\u00FE\u00D7\u00F7"},
      {u"\u008A\u008C\u009A\u009C\u009F", u"SOEsoeY"},
      {u"\u00D0\u0110\u00F0\u0111", u"DjDjdjdj"},
      {u"\u01A6\u01E2\u01FC\u01E3\u01FD\u0152\u0153\u0132\u0133", u"YRAEAEaeaeOEoeIJij"},
      {u"\u0138\u017F\u1E9B\u0126\u0127\u0166\u0167\u014A\u014B\u013F\u0140", u"kssHhTtNnLl"},
      {u"\u01A0\u01D5\u0200\u0233\u1E00\u1EF9\u1E96", u"OUAyAyh"},
      {u"\u01C4\u0250\u1E9E\u1EFA\u4E2D\U0001F600", u"\u01C4\u0250\u1E9E\u1EFA\u4E2D\U0001F600"},
      {u"", u""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(show(stringRemoveAccents(uc(text))), show(uc(expected)));
}

// Every letter of the covered blocks whose canonical decomposition is an ASCII letter followed
// by combining marks loses the marks, unless it is one of the letters kept on purpose.
TEST(StringRemoveAccents, FollowsCanonicalDecomposition) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::pair<unichar, unichar> blocks[] = {{0xC0, 0x17F}, {0x1A0, 0x233}, {0x1E00, 0x1EF9}};
  int mapped = 0;
  for (const auto& [first, last] : blocks) {
    for (unsigned v = first; v <= last; ++v) {
      // These are the letters kept on purpose; the table above shows U+0150 staying while U+0151
      // becomes o.
      if (v >= 0x14C && v <= 0x150) continue;
      const char16_t unit = static_cast<char16_t>(v);
      char16_t decomposed[8];
      // ICU calls do nothing when the status already holds an error, so it is reset for each
      // letter.
      status = U_ZERO_ERROR;
      const int32_t n = unorm2_normalize(nfd, &unit, 1, decomposed, 8, &status);
      ASSERT_TRUE(U_SUCCESS(status));
      // Setting bit 0x20 turns an ASCII capital into its small letter, so one range test covers
      // both cases. For example, é decomposes to e and U+0301, giving n = 2, and is checked; ł
      // stays one unit and is skipped.
      const bool asciiBase = n > 1 && decomposed[0] < 0x80 &&
                             ((decomposed[0] | 0x20) >= 'a' && (decomposed[0] | 0x20) <= 'z');
      if (!asciiBase) continue;
      ++mapped;
      SCOPED_TRACE(v);
      EXPECT_EQ(stringRemoveAccents(ucstring(1, static_cast<unichar>(v))),
                ucstring(1, static_cast<unichar>(decomposed[0])));
    }
  }
  // Without this the test would also pass if the filter above let no letter through.
  EXPECT_GT(mapped, 400);
}

TEST(StringNormalizeUnicode, FormC) {
  // In the row with two marks, U+0323 has combining class 220 and U+0302 has 230, so they change
  // places, and then both join the a as U+1EAD.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u""},
      {u"abc", u"abc"},
      {u"e\u0301", u"\u00E9"},
      {u"A\u030A", u"\u00C5"},
      {u"\u212B", u"\u00C5"},           // Angstrom sign is a singleton
      {u"\u1100\u1161", u"\uAC00"},     // Hangul jamo compose
      {u"a\u0302\u0323", u"\u1EAD"},    // marks reordered, then composed
      {u"\u00E9", u"\u00E9"},
      {u"\uFB2C", u"\u05E9\u05BC\u05C1"},  // composition exclusion grows
      {u"\U0001F600x", u"\U0001F600x"},
      {u"\xD800" u"a", u"\xD800" u"a"},  // an unpaired surrogate passes through
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(show(stringNormalizeUnicode(uc(text))), show(uc(expected)));

  // Long enough that the result outgrows a first guess of the input's length.
  const ucstring grows(40, 0x0958);
  ucstring expected;
  // U+0958 decomposes into these two units and is excluded from composition, so the 40 units come
  // back as 80.
  for (int i = 0; i < 40; ++i) expected += u"\u0915\u093C"_uc;
  EXPECT_EQ(stringNormalizeUnicode(grows), expected);
}

TEST(StringNormalizeUnicode, UpperCaseCompare) {
  // Both sides are composed before they are compared without regard to ASCII case: e and U+0301
  // become é, which equals the é of the other text.
  EXPECT_TRUE(stringNormalizeUnicodeUpperCaseCompare(u"cafe\u0301"_uc, u"CAF\u00E9"_uc));
  EXPECT_TRUE(stringNormalizeUnicodeUpperCaseCompare(u"Macintosh HD"_uc, u"MACINTOSH hd"_uc));
  // Composed letters beyond ASCII are not folded, so é and É differ; the next line shows that no
  // white space is trimmed.
  EXPECT_FALSE(stringNormalizeUnicodeUpperCaseCompare(u"\u00E9"_uc, u"\u00C9"_uc));
  EXPECT_FALSE(stringNormalizeUnicodeUpperCaseCompare(u"a"_uc, u"a "_uc));
}

// Full upper-casing in the root locale: a text may grow, nothing is composed or decomposed,
// and the process's default locale (Turkish here, which would give a dotted capital I) plays
// no part.
TEST(StringUpperCaseUnicode, FullMappingsInTheRootLocale) {
  // One unit can become several: ß gives SS and the ligature U+FB03 gives FFI. U+10428 is a
  // surrogate pair and has to be mapped as one character, while the unpaired surrogate stays and
  // the a behind it still changes.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"", u""},
      {u"abc xyz 09_$", u"ABC XYZ 09_$"},
      {u"\u00E9t\u00E9", u"\u00C9T\u00C9"},
      {u"Stra\u00DFe", u"STRASSE"},
      {u"\uFB03x", u"FFIX"},
      {u"\u0149", u"\u02BCN"},
      {u"i\u0131", u"II"},
      {u"\u017Fa", u"SA"},
      {u"e\u0301", u"E\u0301"},
      {u"\u03C3\u03C2", u"\u03A3\u03A3"},
      {u"\U00010428", u"\U00010400"},
      {u"\xD800" u"a", u"\xD800" u"A"},
      {u"a\0b\u00E9", u"A\0B\u00C9"},
  };
  const auto text = [](std::u16string_view units) {
    // Reads the char16_t units in place as unichar, which needs both types to have the same width.
    return ucstring(reinterpret_cast<const unichar*>(units.data()), units.size());
  };
  UErrorCode status = U_ZERO_ERROR;
  // Copied, so the name is still at hand after the default has been changed.
  const std::string previous = uloc_getDefault();
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (const auto& [in, expected] : cases)
    EXPECT_EQ(show(stringUpperCaseUnicode(text(in))), show(text(expected)));
  // ICU's default locale belongs to the whole process, so the tests that follow need the old one
  // back.
  uloc_setDefault(previous.c_str(), &status);

  // Long enough that the result outgrows a first guess of the input's length.
  EXPECT_EQ(stringUpperCaseUnicode(ucstring(40, 0x00DF)), ucstring(80, u'S'));
}

TEST(StringCheckForUnicodeCharSet, ByteOrderMarks) {
  struct Case {
    std::vector<unsigned char> bytes;
    bool recognized;
    std::int16_t charSet;
    bool littleEndian;
    std::uint16_t markLength;
  };
  // Without a mark the answer rests on zero bytes in every other place: 41 00 42 00 is
  // little-endian, 00 41 00 42 big-endian. An odd length, all zeros or 41 00 00 00 is refused. A
  // mark settles it alone, even before an odd number of bytes. Character set 1 is reported both
  // for a UTF-8 mark and for unrecognised bytes, so only the return value or the mark length tells
  // these apart.
  const Case cases[] = {
      {{0x41, 0x00, 0x42, 0x00}, true, 0, true, 0},
      {{0x00, 0x41, 0x00, 0x42}, true, 0, false, 0},
      {{0x41, 0x42, 0x43, 0x44}, false, 1, false, 0},
      {{0xFF, 0xFE, 0x41}, true, 0, true, 2},
      {{0xFF, 0xFE}, true, 0, true, 2},
      {{0xFE, 0xFF, 0x00, 0x41}, true, 0, false, 2},
      {{0xEF, 0xBB, 0xBF}, true, 1, false, 3},
      {{0xEF, 0xBB, 0xBF, 0x00, 0x41}, true, 1, false, 3},
      {{0xEF, 0xBB}, false, 1, false, 0},
      {{0xFF}, false, 1, false, 0},
      {{}, false, 1, false, 0},
      {{0x00, 0x00, 0x00, 0x00}, false, 1, false, 0},
      {{0x41, 0x00, 0x42}, false, 1, false, 0},
      {{0x41, 0x00, 0x00, 0x00}, false, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // No row expects 99, so an output that is not written shows up, also when nothing is
    // recognised.
    std::int16_t charSet = 99;
    bool littleEndian = true;
    std::uint16_t markLength = 99;
    EXPECT_EQ(checkForUnicodeCharSet(c.bytes.data(), static_cast<std::uint16_t>(c.bytes.size()),
                                     &charSet, &littleEndian, &markLength),
              c.recognized);
    EXPECT_EQ(charSet, c.charSet);
    EXPECT_EQ(littleEndian, c.littleEndian);
    EXPECT_EQ(markLength, c.markLength);
    EXPECT_EQ(checkForUnicodeCharSet(c.bytes.data(), static_cast<std::uint16_t>(c.bytes.size())),
              c.recognized);
  }
  // Null data is refused even when a length comes with it.
  EXPECT_FALSE(checkForUnicodeCharSet(nullptr, 4));
}

}  // namespace
