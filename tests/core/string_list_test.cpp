/*
 * Pins down how lists of strings are split from a text, joined, searched, extended line by line
 * and sorted. Splitting at a single unit has a plain path that keeps empty items and an escape-
 * and quote-aware path that drops them, and the text itself helps to decide which one runs.
 * Splitting by a separator text knows no escapes, and splitting by lines follows one behaviour or
 * the other depending on the line ending. Splitters append to the list they are given, so a reused
 * list has to be cleared between calls.
 */
#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

ucstringlist list(std::initializer_list<const char16_t*> items) {
  ucstringlist out;
  for (const char16_t* item : items) out.push_back(uc(item));
  return out;
}

// ---- Splitting ----

struct SplitCase {
  const char16_t* text;
  char16_t delimiter;
  StringListTrimLineType trim;
  bool quotes;
  std::vector<const char16_t*> expected;
};

TEST(StringListSplit, AtDelimiter) {
  // The aware path runs when the text holds a backslash that is not the delimiter, or when the
  // flag is set and the text holds a quote. Without the flag quotes are ordinary units, so the
  // comma between 1 and 2 splits even inside them. With it, a quote that is not closed runs to the
  // end, which keeps It's,x whole. An escaped quote opens no group, so the comma after hi still
  // splits. The backslash goes and the unit behind it stays.
  const SplitCase cases[] = {
      // Plain path: n delimiters give n + 1 items.
      {u"a,,b", ',', StringListTrimLineTypeNone, false, {u"a", u"", u"b"}},
      {u"", ',', StringListTrimLineTypeNone, false, {u""}},
      {u"a,", ',', StringListTrimLineTypeNone, false, {u"a", u""}},
      {u" a , b ", ',', StringListTrimLineTypeBoth, false, {u"a", u"b"}},
      {u" a , b ", ',', StringListTrimLineTypeRight, false, {u" a", u" b"}},
      {u" a , b ", ',', StringListTrimLineTypeLeft, false, {u"a ", u"b "}},
      {u"\u3000a\u3000,b", ',', StringListTrimLineTypeBoth, false, {u"a", u"b"}},
      {u"a,,b", ',', StringListTrimLineTypeNone, true, {u"a", u"", u"b"}},  // no quote: plain
      {u"It's,x", ',', StringListTrimLineTypeNone, false, {u"It's", u"x"}},
      // Quotes honoured: they group delimiters and stay in the item; empty tokens are dropped.
      {u"x=\"1,2\",y", ',', StringListTrimLineTypeNone, true, {u"x=\"1,2\"", u"y"}},
      {u"a,,b\"", ',', StringListTrimLineTypeNone, true, {u"a", u"b\""}},
      {u"It's,x", ',', StringListTrimLineTypeNone, true, {u"It's,x"}},
      {u"'a\"b',c", ',', StringListTrimLineTypeNone, true, {u"'a\"b'", u"c"}},
      {u"say \\\"hi, there", ',', StringListTrimLineTypeBoth, true, {u"say \"hi", u"there"}},
      {u"\"a\\\"b,c\",d", ',', StringListTrimLineTypeNone, true, {u"\"a\"b,c\"", u"d"}},
      // A backslash selects the escape-aware path even without quotes.
      {u"a\\,b,c", ',', StringListTrimLineTypeNone, false, {u"a,b", u"c"}},
      {u"a\\\\b", ',', StringListTrimLineTypeNone, false, {u"a\\b"}},
      {u"a,,\\b", ',', StringListTrimLineTypeNone, false, {u"a", u"b"}},
      {u"a,b\\", ',', StringListTrimLineTypeNone, false, {u"a", u"b"}},  // trailing \ dropped
      {u"\\", ',', StringListTrimLineTypeNone, false, {}},
      {u"x\"1,2\"\\,y", ',', StringListTrimLineTypeNone, false, {u"x\"1,2\",y"}},
      {u" a ,\\ b ", ',', StringListTrimLineTypeBoth, false, {u"a", u"b"}},
      // A backslash delimiter keeps the plain path.
      {u"a\\b\\", '\\', StringListTrimLineTypeNone, false, {u"a", u"b", u""}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    ucstringlist expected;
    for (const char16_t* item : c.expected) expected.push_back(uc(item));
    ucstringlist result;
    stringlistSplitString(&result, uc(c.text), unichar(c.delimiter), c.trim, c.quotes);
    EXPECT_EQ(show(result), show(expected));
  }
}

TEST(StringListSplit, SwitchesPathOnABackslash) {
  ucstringlist plain, escaped;
  stringlistSplitString(&plain, u"a,,b"_uc, ',');
  // The trailing backslash adds nothing to the items, yet it alone makes the empty middle item
  // vanish.
  stringlistSplitString(&escaped, u"a,,b\\"_uc, ',');
  EXPECT_EQ(show(plain), show(list({u"a", u"", u"b"})));
  EXPECT_EQ(show(escaped), show(list({u"a", u"b"})));
}

// None of the three splitters called here clears its list, so the item already there stays in
// front.
TEST(StringListSplit, AppendsToTheList) {
  ucstringlist result = list({u"kept"});
  stringlistSplitString(&result, u"a,b"_uc, ',');
  stringlistSplitStringByString(&result, u"c--d"_uc, u"--"_uc);
  stringlistSplitStringByLines(&result, u"e\nf"_uc, StringLineEndingTypeLF);
  EXPECT_EQ(show(result), show(list({u"kept", u"a", u"b", u"c", u"d", u"e", u"f"})));
}

TEST(StringListSplit, EightBitTemplate) {
  std::vector<std::string> result;
  // The escaped comma stays in the second item without its backslash, and the blanks around a are
  // trimmed.
  stringlistSplitStringT(&result, std::string(" a ,b\\,c"), ',', StringListTrimLineTypeBoth, false);
  EXPECT_EQ(result, (std::vector<std::string>{"a", "b,c"}));
  result.clear();
  stringlistSplitStringByStringT(&result, std::string("a\r\nb\r\n"), std::string("\r\n"),
                                 StringListTrimLineTypeNone);
  EXPECT_EQ(result, (std::vector<std::string>{"a", "b", ""}));
}

TEST(StringListSplit, BySeparatorText) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    StringListTrimLineType trim;
    std::vector<const char16_t*> expected;
  };
  // n separators give n + 1 items, empty ones included. Matches do not overlap, so a----b holds
  // two separators with an empty item between them. An item that trimming reduces to nothing is
  // still kept.
  const Case cases[] = {
      {u"a--b--", u"--", StringListTrimLineTypeNone, {u"a", u"b", u""}},
      {u"--", u"--", StringListTrimLineTypeNone, {u"", u""}},
      {u"", u"--", StringListTrimLineTypeNone, {u""}},
      {u"a----b", u"--", StringListTrimLineTypeNone, {u"a", u"", u"b"}},
      {u"ab", u"--", StringListTrimLineTypeNone, {u"ab"}},
      {u" a -- b ", u"--", StringListTrimLineTypeBoth, {u"a", u"b"}},
      {u" a -- b ", u"--", StringListTrimLineTypeLeft, {u"a ", u"b "}},
      {u"a-- ", u"--", StringListTrimLineTypeBoth, {u"a", u""}},
      {u"a\\b--c", u"--", StringListTrimLineTypeNone, {u"a\\b", u"c"}},  // no escapes here
      {u" a,b ", u"", StringListTrimLineTypeBoth, {u"a,b"}},  // empty separator: one item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    ucstringlist expected;
    for (const char16_t* item : c.expected) expected.push_back(uc(item));
    ucstringlist result;
    stringlistSplitStringByString(&result, uc(c.text), uc(c.separator), c.trim);
    EXPECT_EQ(show(result), show(expected));
  }
}

TEST(StringListSplit, ByLinesPerLineEnding) {
  struct Case {
    const char16_t* text;
    // An int, so that values outside the enum can be tried as well.
    int lineEnding;
    StringListTrimLineType trim;
    std::vector<const char16_t*> expected;
  };
  // With None, a CR, an LF or a CRLF ends a line, and LF followed by CR counts as two breaks. CR
  // and LF look for that one unit and leave the other half of a CRLF in an item. LF also shows the
  // backslash rules of the single-unit split: two backslashes become one and the empty line is
  // lost. CRLF ignores a lone CR or LF. Values outside the enum give no items, not even one for
  // the whole text.
  const Case cases[] = {
      {u"a\r\nb\rc\n", StringLineEndingTypeNone, StringListTrimLineTypeNone,
       {u"a", u"b", u"c", u""}},
      {u"a\n\nb", StringLineEndingTypeNone, StringListTrimLineTypeNone, {u"a", u"", u"b"}},
      {u"a\n\r", StringLineEndingTypeNone, StringListTrimLineTypeNone, {u"a", u"", u""}},
      {u"", StringLineEndingTypeNone, StringListTrimLineTypeNone, {u""}},
      {u" a \r\n b ", StringLineEndingTypeNone, StringListTrimLineTypeBoth, {u"a", u"b"}},
      {u"a\\b\nc", StringLineEndingTypeNone, StringListTrimLineTypeNone, {u"a\\b", u"c"}},
      {u"a\rb\r", StringLineEndingTypeCR, StringListTrimLineTypeNone, {u"a", u"b", u""}},
      {u"a\r\nb", StringLineEndingTypeCR, StringListTrimLineTypeNone, {u"a", u"\nb"}},
      {u"a\r\nb", StringLineEndingTypeLF, StringListTrimLineTypeNone, {u"a\r", u"b"}},
      {u"a\r\nb", StringLineEndingTypeLF, StringListTrimLineTypeBoth, {u"a", u"b"}},
      {u"a\\\\b\n\nc", StringLineEndingTypeLF, StringListTrimLineTypeNone, {u"a\\b", u"c"}},
      {u"\"a\nb\"", StringLineEndingTypeLF, StringListTrimLineTypeNone, {u"\"a", u"b\""}},
      {u"a\r\nb\r\n", StringLineEndingTypeCRLF, StringListTrimLineTypeNone, {u"a", u"b", u""}},
      {u"a\nb\rc", StringLineEndingTypeCRLF, StringListTrimLineTypeNone, {u"a\nb\rc"}},
      {u"", StringLineEndingTypeCRLF, StringListTrimLineTypeNone, {u""}},
      {u"a\nb", 7, StringListTrimLineTypeNone, {}},
      {u"a\nb", -1, StringListTrimLineTypeNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << show(uc(c.text)) << " ending " << c.lineEnding);
    ucstringlist expected;
    for (const char16_t* item : c.expected) expected.push_back(uc(item));
    ucstringlist result;
    stringlistSplitStringByLines(&result, uc(c.text), static_cast<StringLineEndingType>(c.lineEnding),
                                 c.trim);
    EXPECT_EQ(show(result), show(expected));
  }
}

// ---- Joining ----

TEST(StringListJoin, Cases) {
  const ucstringlist ab = list({u"a", u"b"});
  EXPECT_EQ(stringlistJoinWithLineEnding(ab, StringLineEndingTypeCRLF), u"a\r\nb"_uc);
  EXPECT_EQ(stringlistJoinWithLineEnding(ab, StringLineEndingTypeCR), u"a\rb"_uc);
  EXPECT_EQ(stringlistJoinWithLineEnding(ab, StringLineEndingTypeLF), u"a\nb"_uc);
  EXPECT_EQ(stringlistJoinWithLineEnding(ab, StringLineEndingTypeNone), u"ab"_uc);
  // An unknown ending gives an empty text, unlike None, which runs the items together.
  EXPECT_EQ(stringlistJoinWithLineEnding(ab, static_cast<StringLineEndingType>(7)), u""_uc);
  EXPECT_EQ(stringlistJoinWithLineEnding({}, StringLineEndingTypeCRLF), u""_uc);

  EXPECT_EQ(stringlistJoinWithString(list({u"a", u"", u"c"}), u", "_uc), u"a, , c"_uc);
  EXPECT_EQ(stringlistJoinWithString(list({u"only"}), u", "_uc), u"only"_uc);
  // One empty item joins to the same empty text as an empty list, so the two cannot be told apart
  // afterwards.
  EXPECT_EQ(stringlistJoinWithString(list({u""}), u", "_uc), u""_uc);
  // A NUL unit is a delimiter like any other; the expected text is built from single units because
  // a plain literal would end at the first NUL.
  EXPECT_EQ(stringlistJoinWithCharT(list({u"x", u"y", u"z"}), unichar(0)),
            (ucstring{'x', 0, 'y', 0, 'z'}));
  EXPECT_EQ(stringlistJoinWithCharT(std::vector<std::string>{"a", "b"}, ';'), "a;b");
  EXPECT_EQ(stringlistJoinWithStringT(std::vector<std::string>{"a", "b"}, std::string("\r\n")),
            "a\r\nb");
  EXPECT_EQ(stringlistJoinWithStringT(std::vector<std::string>{}, std::string("-")), "");
}

TEST(StringListJoin, SplitUndoesJoin) {
  const ucstringlist items = list({u"one", u"", u"two words", u"\u00E9"});
  // None is left out because joining without a break cannot be undone. The items hold no
  // backslash; with one, the LF split would take the escape-aware path and lose the empty item.
  for (int ending : {StringLineEndingTypeCR, StringLineEndingTypeLF, StringLineEndingTypeCRLF}) {
    const auto type = static_cast<StringLineEndingType>(ending);
    ucstringlist back;
    stringlistSplitStringByLines(&back, stringlistJoinWithLineEnding(items, type), type);
    EXPECT_EQ(show(back), show(items)) << ending;
  }
}

// ---- Look-ups ----

TEST(StringListLookUp, ByText) {
  ucstringlist items = list({u"a", u"b", u"B", u"\u00E9"});
  // The first match wins. Ignoring case, B finds b at 1, while the exact search two lines down
  // passes over b and stops at 2.
  EXPECT_EQ(stringlistIndexOfString(list({u"a", u"b"}), u"B"_uc, false), 1);
  EXPECT_EQ(stringlistIndexOfString(list({u"a", u"b"}), u"B"_uc, true), -1);
  EXPECT_EQ(stringlistIndexOfString(items, u"B"_uc, true), 2);
  EXPECT_EQ(stringlistIndexOfString(items, u"\u00C9"_uc, false), -1);  // ASCII folding only
  EXPECT_EQ(stringlistIndexOfString(items, u"b "_uc, false), -1);       // nothing is trimmed
  EXPECT_EQ(stringlistIndexOfString({}, u""_uc, true), -1);

  auto it = stringlistIterOfString(items, u"b"_uc, true);
  ASSERT_NE(it, items.end());
  *it = u"changed"_uc;  // the modifiable form hands out a usable iterator
  EXPECT_EQ(items[1], u"changed"_uc);
  const ucstringlist& constant = items;
  EXPECT_EQ(stringlistIterOfString(constant, u"CHANGED"_uc, false) - constant.begin(), 1);
  EXPECT_EQ(stringlistIterOfString(constant, u"CHANGED"_uc, true), constant.end());
}

TEST(StringListLookUp, ByName) {
  // An item's name is what stands before the first delimiter, trimmed; its value is everything
  // after it, untrimmed.
  ucstringlist items = list({u"a=1", u" NAME = x", u"Name=second", u"novalue", u"b= 2=3"});
  const ucstringlist& constant = items;

  auto it = stringlistIterOfName(items, u"Name"_uc, '=', false);
  ASSERT_NE(it, items.end());
  EXPECT_EQ(*it, u" NAME = x"_uc);  // the item's name is trimmed
  EXPECT_EQ(stringlistIterOfName(items, u" Name"_uc, '=', false), items.end());  // the searched one is not
  EXPECT_EQ(stringlistIterOfName(constant, u"Name"_uc, '=', true) - constant.begin(), 2);
  // An item without the delimiter has an empty name, so its whole text is not taken for one.
  EXPECT_EQ(stringlistIterOfName(constant, u"novalue"_uc, '=', true), constant.end());

  EXPECT_EQ(stringlistValueForName(list({u"a=1", u"b= 2=3"}), u"b"_uc, '=', true), u" 2=3"_uc);
  EXPECT_EQ(stringlistValueForName(items, u"name"_uc, '=', false), u" x"_uc);
  // A missing name gives the same result as an empty value; a caller that must tell them apart
  // needs stringlistIterOfName.
  EXPECT_EQ(stringlistValueForName(items, u"missing"_uc, '=', false), u""_uc);
  EXPECT_EQ(stringlistValueForName(items, u"a"_uc, ':', false), u""_uc);

  EXPECT_EQ(stringlistNameAtIndex(items, 1, '='), u"NAME"_uc);
  EXPECT_EQ(stringlistNameAtIndex(items, 3, '='), u""_uc);  // no delimiter
  EXPECT_EQ(stringlistNameAtIndex(items, items.size(), '='), u""_uc);
  // The largest index, which is what -1 becomes here, must fail the range check too instead of
  // reading outside the list.
  EXPECT_EQ(stringlistNameAtIndex(items, static_cast<std::size_t>(-1), '='), u""_uc);
}

TEST(StringListLookUp, ByValue) {
  ucstringlist items = list({u"a=1", u"b= 2=3", u"c=X", u"d"});
  // The value starts right after the first delimiter, so the blank and the second equals sign
  // belong to it.
  EXPECT_EQ(stringlistIterOfValue(items, u" 2=3"_uc, '=', true) - items.begin(), 1);
  EXPECT_EQ(stringlistIterOfValue(items, u"2=3"_uc, '=', true), items.end());  // untrimmed
  EXPECT_EQ(stringlistIterOfValue(items, u"x"_uc, '=', true), items.end());
  EXPECT_EQ(stringlistIterOfValue(items, u"x"_uc, '=', false) - items.begin(), 2);
  // An item without the delimiter has an empty value.
  EXPECT_EQ(stringlistIterOfValue(items, u""_uc, '=', true) - items.begin(), 3);
}

TEST(StringListPredicates, UpperCaseTheReferenceOnce) {
  // The constructor takes the text searched for, the call takes the list item. The order matters
  // in the name and value forms, where only the item is split at the delimiter.
  EXPECT_TRUE(string_CaseInsensitiveCompare_Equal(u"aBc"_uc)(u"AbC"_uc));
  EXPECT_FALSE(string_CaseInsensitiveCompare_Equal(u"abc"_uc)(u"abcd"_uc));
  EXPECT_TRUE(string_NameCompare_Equal(u"n"_uc, ':')(u" n :v"_uc));
  EXPECT_FALSE(string_NameCompare_Equal(u"N"_uc, ':')(u"n:v"_uc));
  EXPECT_TRUE(string_CaseInsensitiveNameCompare_Equal(u"N"_uc, ':')(u"n:v"_uc));
  EXPECT_TRUE(string_ValueCompare_Equal(u"v:w"_uc, ':')(u"n:v:w"_uc));
  EXPECT_TRUE(string_CaseInsensitiveValueCompare_Equal(u"V"_uc, ':')(u"n:v"_uc));
  // The item's value begins with a blank, and values are not trimmed before comparing.
  EXPECT_FALSE(string_CaseInsensitiveValueCompare_Equal(u"V"_uc, ':')(u"n: v"_uc));
}

// ---- Line-by-line, sorting, blankness ----

TEST(StringListAppendLines, Cases) {
  struct Case {
    std::vector<const char16_t*> before;
    const char16_t* text;
    std::vector<const char16_t*> after;
  };
  // The first line of the text is added to the last item, and each break starts a new one: a and b
  // with c CR d CRLF e give a, bc, d, e. An empty list gets an item even from an empty text, while
  // an empty text leaves a filled list unchanged.
  const Case cases[] = {
      {{u"ab"}, u"c\nd", {u"abc", u"d"}},
      {{}, u"", {u""}},
      {{}, u"x", {u"x"}},
      {{u"x"}, u"\r\n", {u"x", u""}},
      {{u"a", u"b"}, u"c\rd\r\ne", {u"a", u"bc", u"d", u"e"}},
      {{u"a"}, u"", {u"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(uc(c.text)));
    ucstringlist items, expected;
    for (const char16_t* item : c.before) items.push_back(uc(item));
    for (const char16_t* item : c.after) expected.push_back(uc(item));
    stringlistAppendLines(&items, uc(c.text));
    EXPECT_EQ(show(items), show(expected));
  }
  // A null list is ignored.
  stringlistAppendLines(nullptr, u"x"_uc);
}

TEST(StringListAppendLines, ChunksEndingInsideLines) {
  ucstringlist items;
  // The chunk ending in LF leaves an empty last item, and the next chunk is added to that one, so
  // the pieces give the same lines as the whole text would.
  for (const char16_t* chunk : {u"fir", u"st\nsec", u"ond\n", u"third"})
    stringlistAppendLines(&items, uc(chunk));
  EXPECT_EQ(show(items), show(list({u"first", u"second", u"third"})));
}

TEST(StringListSort, CaseSensitiveByUnsignedUnits) {
  // U+FF21 comes last only if units compare unsigned; as a signed 16-bit value it would be
  // negative and come first. A shorter text goes before its extensions, so the empty one leads.
  ucstringlist items = list({u"b", u"\u00E9", u"a", u"B", u"ab", u"A", u"", u"\uFF21"});
  stringlistSort(&items, true);
  EXPECT_EQ(show(items), show(list({u"", u"A", u"B", u"a", u"ab", u"b", u"\u00E9", u"\uFF21"})));
}

TEST(StringListSort, CaseInsensitive) {
  // Folding is to upper case and covers ASCII only: É (0xC9) and é (0xE9) stay distinct and in
  // unit order, and the underscore (0x5F) falls between B (0x42) and É.
  ucstringlist items = list({u"b", u"\u00E9", u"ab", u"A", u"B2", u"a", u"\u00C9", u"_"});
  stringlistSort(&items, false);
  // Equal items under folding ("A", "a") may come in either order.
  ASSERT_EQ(items.size(), 8u);
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), string_CaseInsensitiveSort_Less()));
  // Since A and a tie, only their folded form can be checked; from the third item on the order is
  // fixed.
  EXPECT_EQ(stringUpperCase(items[0]), u"A"_uc);
  EXPECT_EQ(stringUpperCase(items[1]), u"A"_uc);
  EXPECT_EQ(show(ucstringlist(items.begin() + 2, items.end())),
            show(list({u"ab", u"b", u"B2", u"_", u"\u00C9", u"\u00E9"})));
  stringlistSort(nullptr, false);
}

TEST(StringListSort, CaseInsensitiveLess) {
  const string_CaseInsensitiveSort_Less less;
  EXPECT_TRUE(less(u"a"_uc, u"AB"_uc));   // a prefix comes first
  EXPECT_FALSE(less(u"AB"_uc, u"a"_uc));
  // Neither of two equal items may be less than the other; std::sort relies on that.
  EXPECT_FALSE(less(u"a"_uc, u"A"_uc));
  EXPECT_FALSE(less(u"A"_uc, u"a"_uc));
  EXPECT_TRUE(less(u"Z"_uc, u"_"_uc));    // 'Z' 0x5A before '_' 0x5F, after folding
  EXPECT_TRUE(less(u"z"_uc, u"_"_uc));
  // As a signed unit 0x8000 would be negative and sort before z.
  EXPECT_TRUE(less(u"z"_uc, u"\u8000"_uc));  // units compare unsigned
}

TEST(StringListIsBlank, Cases) {
  // Blank means no items or a single empty one; an item of white space does not count as blank.
  EXPECT_TRUE(stringlistIsBlank({}));
  EXPECT_TRUE(stringlistIsBlank(list({u""})));
  EXPECT_FALSE(stringlistIsBlank(list({u"", u""})));
  EXPECT_FALSE(stringlistIsBlank(list({u" "})));
}

}  // namespace
