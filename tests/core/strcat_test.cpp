/*
 * Checks the concatenation expressions ucStrCat, for 16-bit text, and stdStrCat, for 8-bit text. A
 * chain starts from an empty seed or from StrCat(first operand), grows with +, and becomes text
 * when it is converted to a string. The static_asserts fix at compile time which operands and
 * value categories are accepted, and the tests then check the converted text. Chains refer to
 * their operands, so each one here is converted before its full expression ends.
 */
#include "core/text/StringConcatenator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

namespace {

// Turns a + that does not compile into false, so misuse can be asserted. A plain type stands for a
// temporary operand and a type with & for a named one.
template <class L, class R>
concept Addable = requires(L&& left, R&& right) { std::forward<L>(left) + std::forward<R>(right); };

// Misuse that must not compile: numbers, text of the other flavour, and expressions kept in
// a variable (they refer to temporaries that are gone by then).
static_assert(!Addable<ucStrCat, int>);
// Both int and bool convert implicitly to character types, so an overload taking a character would
// accept them unless they are refused.
static_assert(!Addable<ucStrCat, bool>);
static_assert(!Addable<ucStrCat, const std::string&>);
static_assert(!Addable<stdStrCat, const ucstring&>);
static_assert(!Addable<stdStrCat, const char16_t*>);
// Would otherwise narrow to char and lose the upper byte: 0x20AC would become 0xAC.
static_assert(!Addable<stdStrCat, char16_t>);
static_assert(!Addable<ucStrCat&, const ucstring&>);
static_assert(!Addable<ucStrCat, ucStrCat&>);
static_assert(!std::is_convertible_v<ucStrCat&, ucstring>);
// Shows that the line above fails because the expression is a named object, not because the
// conversion is missing.
static_assert(std::is_convertible_v<ucStrCat, ucstring>);

// The first operand chooses the flavour.
static_assert(std::is_same_v<decltype(StrCat(u"x")), ucStrCat>);
static_assert(std::is_same_v<decltype(StrCat(std::declval<const ucstring&>())), ucStrCat>);
static_assert(std::is_same_v<decltype(StrCat("x")), stdStrCat>);
static_assert(std::is_same_v<decltype(StrCat(std::declval<std::string>())), stdStrCat>);

TEST(StrCatTest, SeedAndEmptyStringGiveAnEmptyText) {
  const ucstring empty;
  EXPECT_EQ(ucstring(ucStrCat() + empty), ucstring());
  EXPECT_EQ(ucstring(ucStrCat()), ucstring());
  EXPECT_EQ(std::string(stdStrCat() + std::string()), std::string());
}

TEST(StrCatTest, KeepsTheOrderOfTheOperands) {
  const ucstring a = u"alpha"_uc, b = u"beta"_uc;
  // An 8-bit '.' in a 16-bit chain gives the same unit as u'.' in the next line.
  EXPECT_EQ(ucstring(ucStrCat() + a + '.' + b), u"alpha.beta"_uc);
  EXPECT_EQ(ucstring(StrCat(a) + u'.' + b), u"alpha.beta"_uc);
}

TEST(StrCatTest, BothFlavoursGiveTheSameBytes) {
  // The accented letter takes one unit or two bytes, and the emoji two units or four bytes. The
  // joined texts are thus 9 units and 12 bytes long, and are compared after conversion to UTF-8.
  const ucstring a = u"caf\u00E9"_uc, b = u"\U0001F600 b"_uc;
  const std::string a8 = ucstringToUTF8String(a), b8 = ucstringToUTF8String(b);
  const ucstring wide = ucStrCat() + a + '.' + b;
  const std::string narrow = stdStrCat() + a8 + '.' + b8;
  EXPECT_EQ(ucstringToUTF8String(wide), narrow);
  EXPECT_EQ(narrow, "caf\xC3\xA9.\xF0\x9F\x98\x80 b");
}

TEST(StrCatTest, ZeroCharacterIsCopiedAndCounted) {
  const ucstring wide = StrCat(u"a"_uc) + unichar(0) + u"b";
  EXPECT_EQ(wide, ucstring({'a', 0, 'b'}));
  const std::string narrow = StrCat("a") + '\0' + "b";
  // The explicit length is needed, since the literal alone would end at its first zero.
  EXPECT_EQ(narrow, std::string("a\0b", 3));
}

TEST(StrCatTest, NestedExpressionAddsItsWholeTextInPlace) {
  const ucstring name = u"name"_uc;
  // The inner chain is an operand like the others and its text lands between the brackets. The
  // trailing seed adds nothing.
  const ucstring text = StrCat(u"<") + (StrCat(name) + u'=' + u"value") + u">" + (ucStrCat());
  EXPECT_EQ(text, u"<name=value>"_uc);
  const std::string narrow = StrCat("[") + (StrCat("x") + (StrCat('y') + 'z')) + ']';
  EXPECT_EQ(narrow, "[xyz]");
}

TEST(StrCatTest, ConvertingTwiceGivesEqualIndependentTexts) {
  const ucstring a = u"left"_uc;
  auto convertTwice = [](ucStrCat&& expression) {
    // std::move is only a cast here; each string is built by its own conversion of the same
    // expression, so converting must not use the pieces up. The temporaries live until the end of
    // the statement that calls the lambda.
    std::pair<ucstring, ucstring> results{std::move(expression), std::move(expression)};
    return results;
  };
  auto [first, second] = convertTwice(StrCat(a) + u'|' + u"right");
  EXPECT_EQ(first, u"left|right"_uc);
  EXPECT_EQ(second, first);
  first[0] = 'L';
  EXPECT_EQ(second, u"left|right"_uc);
  EXPECT_EQ(a, u"left"_uc);
}

// Holds the converted text rather than the expression, which would outlive its temporaries once
// the table is built.
struct OperandCase {
  const char* what;
  ucstring text;
  ucstring expected;
};

TEST(StrCatTest, TakesEveryKindOfOperand) {
  const ucstring s = u"s"_uc;
  // The view covers all four units, while the pointer is read up to the zero and gives "zt".
  const unichar zeroTerminated[] = {'z', 't', 0, 'x'};
  const char* nullText = nullptr;
  const char16_t* nullWideText = nullptr;
  // Bytes that are not valid UTF-8 become '?', and so does a lone char above 0x7F, as it cannot be
  // a whole character. A single surrogate given as a unit is copied unchanged. Null pointers count
  // as empty text.
  const OperandCase cases[] = {
      {"ucstring", ucStrCat() + s, u"s"_uc},
      {"view", ucStrCat() + ucstring_view(zeroTerminated, 4), ucstring({'z', 't', 0, 'x'})},
      {"zero-terminated units", ucStrCat() + static_cast<const unichar*>(zeroTerminated), u"zt"_uc},
      {"16-bit literal", ucStrCat() + u"lit", u"lit"_uc},
      {"16-bit character", ucStrCat() + u'\u20AC', u"\u20AC"_uc},
      {"unit", ucStrCat() + unichar(0xD83D), ucstring(1, 0xD83D)},
      {"UTF-8 literal", ucStrCat() + "\xE2\x82\xAC \xF0\x9F\x98\x80", u"\u20AC \U0001F600"_uc},
      {"bad UTF-8 literal", ucStrCat() + "a\xFF" + "b", u"a?b"_uc},
      {"ASCII char", ucStrCat() + 'c', u"c"_uc},
      {"non-ASCII char", ucStrCat() + '\xE9', u"?"_uc},
      {"null 8-bit text", ucStrCat() + nullText, ucstring()},
      {"null 16-bit text", ucStrCat() + nullWideText, ucstring()},
      {"8-bit literal first", ucStrCat("\xC3\xA9") + s, u"\u00E9s"_uc},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;

  const std::string n = "n";
  const std::string narrow = StrCat(n) + std::string_view("view") + "lit" + 'c' + nullText;
  EXPECT_EQ(narrow, "nviewlitc");
}

TEST(StrCatTest, LongChainsKeepEveryPiece) {
  const ucstring piece = u"0123456789"_uc;
  const ucstring text = StrCat(piece) + piece + piece + piece + piece + piece + piece + piece +
                        piece + piece + piece + piece + piece + piece + piece + piece;
  // Built with += so that the expected 160 units do not depend on the code under test.
  ucstring expected;
  for (int i = 0; i < 16; ++i) expected += piece;
  EXPECT_EQ(text, expected);
}

TEST(StrCatDeathTest, CorruptedPieceStops) {
  ucStrCat::StrCatData piece;
  piece._dataType = static_cast<ucStrCat::StrCatDataType>(9);
  // Compared as a plain substring, because as a regular expression each || would be an
  // alternation. EXPECT_DEATH runs its statement in a child process, so the second check still
  // runs after the first has died.
  const std::string assertion =
      "_dataType == StrCatDataTypeSeed || _dataType == StrCatDataTypeSingle || "
      "_dataType == StrCatDataTypeString || _dataType == StrCatDataTypeStrCat";
  EXPECT_DEATH(piece.length(), testing::HasSubstr(assertion));
  unichar buffer[4];
  EXPECT_DEATH(piece.write(buffer), testing::HasSubstr(assertion));
}

}  // namespace
