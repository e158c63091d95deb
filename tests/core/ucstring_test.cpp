/*
 * Checks a string of 16-bit units and its conversions to and from UTF-8 and CFString, down to
 * unpaired surrogates, 0 units and malformed bytes. Small helpers build texts from unit or byte
 * lists, tables pair them with the expected result, and many comparisons go through a hex form
 * that makes a mismatch readable. Round trips then cover ranges too large for a table, with ICU as
 * a second opinion where the text is valid Unicode. The one piece of shared state is a one-shot
 * flag read by a replaced nothrow array new, which a test sets right before the call that is to
 * run out of memory.
 */
#include "core/text/ucstring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

// Lets a test make the next nothrow array allocation fail, as a full heap would.
namespace {
std::atomic<bool> failNextNothrowArrayNew{false};
}  // namespace

// This replaces the operator for the whole test program, so library code linked in may also come
// through here. Memory comes from the ordinary array new, which keeps it matched with the usual
// array delete.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  // The exchange reads and clears the flag in one step, so a single allocation fails even if
  // several threads allocate at once.
  if (failNextNothrowArrayNew.exchange(false)) return nullptr;
  // The operator is noexcept, so an exception escaping from the throwing form would end the
  // program; it is turned into the null that nothrow callers expect.
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

ucstring units(std::initializer_list<unichar> list) { return ucstring(list.begin(), list.end()); }

std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// "41 C3 A9" for the bytes 0x41 0xC3 0xA9, so that a failure shows what went wrong.
std::string hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: as a signed char, 0xC3 would be negative and byte >> 4 would index
  // before the digits.
  for (unsigned char byte : text) {
    if (!out.empty()) out += ' ';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

std::string hex(const ucstring& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unichar unit : text) {
    if (!out.empty()) out += ' ';
    // Takes four bits at a time from the top, so 0x20AC gives 2, 0, A, C and each unit has four
    // digits.
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
  }
  return out;
}

// ---- Units and their traits ----

struct CompareCase {
  // Both must have the same length, as the test passes the size of a for the two of them.
  ucstring a, b;
  int expected;
};

// Comparing raw bytes on a little-endian machine would put 0xFF21 before 0x0041, since 0x21 is
// less than 0x41. Comparing signed units would put 0x8000 before 0x007F.
TEST(UcstringTest, UcmemcmpComparesUnitsUnsigned) {
  const CompareCase cases[] = {
      {units({0x0041}), units({0xFF21}), -1},
      {units({0xFF21}), units({0x0041}), 1},
      {units({0x8000}), units({0x007F}), 1},
      {units({0x41, 0x42}), units({0x41, 0x42}), 0},
      {units({0x41, 0x42}), units({0x41, 0x43}), -1},
      {units({0x41, 0x00, 0x43}), units({0x41, 0x00, 0x42}), 1},  // 0 units are compared too
  };
  for (const auto& c : cases)
    EXPECT_EQ(ucmemcmp(c.a.data(), c.b.data(), c.a.size()), c.expected) << hex(c.a);
  const unichar a[] = {0x41}, b[] = {0x42};
  // The units differ, yet a count of 0 makes the ranges equal.
  EXPECT_EQ(ucmemcmp(a, b, 0), 0);
}

TEST(UcstringTest, UclenCountsUnitsBeforeTheFirstZero) {
  const unichar empty[] = {0, 0x41};
  const unichar text[] = {0x41, 0xFFFF, 0xD800, 0, 0x42};
  EXPECT_EQ(uclen(empty), 0u);
  EXPECT_EQ(uclen(text), 3u);
}

TEST(UcstringTest, WholeTextsOrderByUnsignedUnitsThenLength) {
  EXPECT_LT(u"A"_uc, u"\uFF21"_uc);
  EXPECT_LT(u"z"_uc, u"\u8000"_uc);
  EXPECT_LT(u"ab"_uc, u"abc"_uc);
  EXPECT_EQ(units({0x41, 0}).size(), 2u);  // a 0 unit is held like any other
  EXPECT_NE(units({0x41, 0}), units({0x41}));
}

TEST(UcstringTest, FindsTheFirstUnitAtAnyPositionOfAnyLength) {
  // Lengths around the widths in which the search passes over units at once.
  for (std::size_t length = 0; length <= 50; ++length) {
    // The last turn, where at equals length, plants nothing and so covers the search that finds no
    // match.
    for (std::size_t at = 0; at <= length; ++at) {
      ucstring text(length, u'a');
      if (at < length) text[at] = 0x8000;
      if (at + 7 < length) text[at + 7] = 0x8000;  // a later one is not found first
      const std::size_t expected = at < length ? at : ucstring::npos;
      EXPECT_EQ(text.find(unichar(0x8000)), expected) << length << " " << at;
      // A search that starts on the match itself must still report it.
      EXPECT_EQ(text.find(unichar(0x8000), at), expected) << length << " " << at;
    }
  }
  const ucstring zeros(40, 0);
  EXPECT_EQ(zeros.find(unichar(0)), 0u);
  EXPECT_EQ(zeros.find(unichar(0), 33), 33u);
  EXPECT_EQ(ucstring(40, u'b').find(u'\n'), ucstring::npos);
}

// The two bytes of 0xABCD differ, so a fill that repeated one byte would be caught.
TEST(UcstringTest, FillsEveryUnitOfEveryLength) {
  for (std::size_t n = 0; n < 10; ++n) {
    const ucstring text(n, 0xABCD);
    ASSERT_EQ(text.size(), n);
    EXPECT_EQ(std::count(text.begin(), text.end(), 0xABCD), static_cast<std::ptrdiff_t>(n)) << n;
  }
}

// ---- UTF-16 to UTF-8 ----

struct EncodeCase {
  const char* what;
  ucstring text;
  std::string utf8;
};

// A valid pair becomes one four-byte sequence: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600, hence F0 9F 98 80. An unpaired surrogate is written as three bytes, which strict UTF-8
// forbids but which lets the text survive a round trip.
TEST(UcstringToUTF8Test, EncodesEachUnitOrValidPair) {
  const EncodeCase cases[] = {
      {"empty", ucstring(), ""},
      {"A, e acute, euro", units({0x41, 0xE9, 0x20AC}),
       bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
      {"0 unit", units({0x00}), bytes({0x00})},
      {"last one-byte", units({0x7F}), bytes({0x7F})},
      {"first two-byte", units({0x80}), bytes({0xC2, 0x80})},
      {"last two-byte", units({0x7FF}), bytes({0xDF, 0xBF})},
      {"first three-byte", units({0x800}), bytes({0xE0, 0xA0, 0x80})},
      {"last unit", units({0xFFFF}), bytes({0xEF, 0xBF, 0xBF})},
      {"emoji pair", units({0xD83D, 0xDE00}), bytes({0xF0, 0x9F, 0x98, 0x80})},
      {"first pair", units({0xD800, 0xDC00}), bytes({0xF0, 0x90, 0x80, 0x80})},
      {"last pair", units({0xDBFF, 0xDFFF}), bytes({0xF4, 0x8F, 0xBF, 0xBF})},
      {"lone high", units({0xD83D}), bytes({0xED, 0xA0, 0xBD})},
      {"lone low", units({0xDE00}), bytes({0xED, 0xB8, 0x80})},
      {"low before high", units({0xDE00, 0xD83D}),
       bytes({0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD})},
      {"high, then a pair", units({0xD83D, 0xD83D, 0xDE00}),
       bytes({0xED, 0xA0, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
      {"high at the end", units({0x41, 0xD83D}), bytes({0x41, 0xED, 0xA0, 0xBD})},
      {"ASCII run around a two-byte unit", u"abcdefghij\u00E9klmnopqrstuvwxyz"_uc,
       "abcdefghij\xC3\xA9klmnopqrstuvwxyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(ucstringToUTF8String(c.text)), hex(c.utf8)) << c.what;
}

TEST(UcstringToUTF8Test, AppendsToTheOutputAndIgnoresANullOne) {
  std::string out = "x";
  ucstringToUTF8String(u"\u00E9"_uc, &out);
  EXPECT_EQ(out, "x\xC3\xA9");
  ucstringToUTF8String(ucstring(), &out);
  EXPECT_EQ(out, "x\xC3\xA9");
  ucstringToUTF8String(u"y"_uc, nullptr);  // nothing to do, and no crash
}

// ---- UTF-8 to UTF-16 ----

struct DecodeCase {
  const char* what;
  std::string utf8;
  ucstring text;      // without the keep-bad-bytes flag
  ucstring keptText;  // with it
};

// Decoding resumes at the byte after a bad one, so C3 41 gives "?A" and the A is not swallowed,
// while F4 90 80 80, which would be 0x110000, gives four marks. With the flag, a bad byte becomes
// the unit of the same value instead. Three-byte surrogate halves count as good input in both
// modes.
TEST(UcstringFromUTF8Test, DecodesAndReplacesEachBadByteWithOneUnit) {
  const DecodeCase cases[] = {
      {"empty", "", ucstring(), ucstring()},
      {"A, e acute, euro", bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), units({0x41, 0xE9, 0x20AC}),
       units({0x41, 0xE9, 0x20AC})},
      {"0 byte", bytes({0x00}), units({0x00}), units({0x00})},
      {"first three-byte", bytes({0xE0, 0xA0, 0x80}), units({0x800}), units({0x800})},
      {"last unit", bytes({0xEF, 0xBF, 0xBF}), units({0xFFFF}), units({0xFFFF})},
      {"four-byte emoji", bytes({0xF0, 0x9F, 0x98, 0x80}), units({0xD83D, 0xDE00}),
       units({0xD83D, 0xDE00})},
      {"first four-byte", bytes({0xF0, 0x90, 0x80, 0x80}), units({0xD800, 0xDC00}),
       units({0xD800, 0xDC00})},
      {"last four-byte", bytes({0xF4, 0x8F, 0xBF, 0xBF}), units({0xDBFF, 0xDFFF}),
       units({0xDBFF, 0xDFFF})},
      {"six-byte surrogate halves", bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}),
       units({0xD83D, 0xDE00}), units({0xD83D, 0xDE00})},
      {"lone high half", bytes({0xED, 0xA0, 0xBD}), units({0xD83D}), units({0xD83D})},
      {"over-long two-byte", bytes({0xC0, 0x80}), u"??"_uc, units({0xC0, 0x80})},
      {"over-long C1", bytes({0xC1, 0xBF}), u"??"_uc, units({0xC1, 0xBF})},
      {"over-long three-byte", bytes({0xE0, 0x80, 0x80}), u"???"_uc, units({0xE0, 0x80, 0x80})},
      {"over-long four-byte", bytes({0xF0, 0x80, 0x80, 0x80}), u"????"_uc,
       units({0xF0, 0x80, 0x80, 0x80})},
      {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), u"????"_uc,
       units({0xF4, 0x90, 0x80, 0x80})},
      {"F5 lead", bytes({0xF5, 0x80, 0x80, 0x80}), u"????"_uc, units({0xF5, 0x80, 0x80, 0x80})},
      {"lone C3 at the end", bytes({0xC3}), u"?"_uc, units({0xC3})},
      {"FF then A", bytes({0xFF, 0x41}), u"?A"_uc, units({0xFF, 0x41})},
      {"lone continuation", bytes({0x80}), u"?"_uc, units({0x80})},
      {"two-byte lead before ASCII", bytes({0xC3, 0x41}), u"?A"_uc, units({0xC3, 0x41})},
      {"three-byte cut by ASCII", bytes({0xE2, 0x82, 0x41}), u"??A"_uc, units({0xE2, 0x82, 0x41})},
      {"four-byte cut by ASCII", bytes({0xF0, 0x9F, 0x98, 0x41}), u"???A"_uc,
       units({0xF0, 0x9F, 0x98, 0x41})},
      {"four-byte cut short by 1", bytes({0xF0, 0x9F, 0x98}), u"???"_uc, units({0xF0, 0x9F, 0x98})},
      {"four-byte cut short by 2", bytes({0xF0, 0x9F}), u"??"_uc, units({0xF0, 0x9F})},
      {"four-byte cut short by 3", bytes({0xF0}), u"?"_uc, units({0xF0})},
      {"ASCII run around a bad byte", "abcdefghij\xFFklmnopqrstuvwxyz",
       u"abcdefghij?klmnopqrstuvwxyz"_uc, u"abcdefghij\u00FFklmnopqrstuvwxyz"_uc},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(ucstringFromUTF8String(c.utf8)), hex(c.text)) << c.what;
    EXPECT_EQ(hex(ucstringFromUTF8String(c.utf8, true)), hex(c.keptText)) << c.what;
    // The pointer and length form must agree with the string form.
    EXPECT_EQ(_ucstringFromUTF8String(c.utf8.data(), c.utf8.size(), false), c.text) << c.what;
  }
}

TEST(UcstringFromUTF8Test, CStringStopsAtTheFirstZeroByte) {
  EXPECT_EQ(ucstringFromUTF8CStr("ab\0cd"), u"ab"_uc);
  EXPECT_EQ(ucstringFromUTF8CStr("\xFF"), u"?"_uc);
  EXPECT_EQ(ucstringFromUTF8CStr("\xFF", true), units({0xFF}));
  EXPECT_EQ(ucstringFromUTF8CStr(""), ucstring());
  EXPECT_EQ(ucstringFromUTF8CStr(nullptr), ucstring());
  // The explicit length 5 carries the 0 byte into the string; built from the literal alone, it
  // would end after "ab".
  EXPECT_EQ(ucstringFromUTF8String(std::string("ab\0cd", 5)), units({'a', 'b', 0, 'c', 'd'}));
}

// ---- Round trip, checked against ICU where the text is valid Unicode ----

std::string icuUTF8(const ucstring& text) {
  // Three bytes per unit is always enough: a single unit needs at most three, and a pair needs
  // four for its two units.
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  // ICU functions do nothing when handed a status that already holds an error, so it has to start
  // clean.
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length,
              reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
              &status);
  // ICU reports an error for unpaired surrogates, so callers pass valid text. An exactly filled
  // buffer gives just a warning, which counts as success.
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

TEST(UcstringRoundTripTest, EveryUnitOnItsOwn) {
  // The counter is wider than a unit because a 16-bit one would wrap to 0 after 0xFFFF and the
  // loop would never end.
  for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
    const ucstring text(1, static_cast<unichar>(u));
    const std::string utf8 = ucstringToUTF8String(text);
    ASSERT_EQ(ucstringFromUTF8String(utf8), text) << u;
    // Surrogates on their own have no valid UTF-8 to compare with, so they get the round trip
    // alone.
    if (u < 0xD800 || u > 0xDFFF) {
      ASSERT_EQ(utf8, icuUTF8(text)) << u;
    }
  }
}

TEST(UcstringRoundTripTest, EveryValidSurrogatePair) {
  ucstring all;
  for (std::uint32_t high = 0xD800; high <= 0xDBFF; ++high) {
    for (std::uint32_t low = 0xDC00; low <= 0xDFFF; ++low) {
      const ucstring pair = units({static_cast<unichar>(high), static_cast<unichar>(low)});
      const std::string utf8 = ucstringToUTF8String(pair);
      ASSERT_EQ(utf8.size(), 4u) << hex(pair);
      ASSERT_EQ(ucstringFromUTF8String(utf8), pair) << hex(pair);
      all += pair;
    }
  }
  // One ICU call over all 1024 * 1024 pairs stands in for a call per pair, and also checks pairs
  // that follow one another.
  EXPECT_EQ(ucstringToUTF8String(all), icuUTF8(all));
}

// Texts of units drawn from the edges of every encoding length, unpaired surrogates among
// them, at every alignment of the ASCII runs.
TEST(UcstringRoundTripTest, MixedTextsWithUnpairedSurrogates) {
  const unichar alphabet[] = {0x00,   0x41,   0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800,
                              0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF, 'x',    'y',    'z'};
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::uniform_int_distribution<int> asciiRun(0, 20);
  for (int round = 0; round < 20000; ++round) {
    ucstring text;
    // Each piece is 0 to 20 letters and one edge unit, so a text has 6 to 126 units. An empty run
    // can put a high surrogate right before a low one, which then encodes as a pair.
    for (int piece = 0; piece < 6; ++piece) {
      text.append(static_cast<std::size_t>(asciiRun(random)), u'a');
      text += alphabet[pick(random)];
    }
    ASSERT_EQ(hex(ucstringFromUTF8String(ucstringToUTF8String(text))), hex(text));
  }
}

// ---- CFString ----

TEST(UcstringCFStringTest, CarriesUnitsBothWays) {
  const ucstring texts[] = {ucstring(), u"plain ASCII"_uc, u"caf\u00E9 \U0001F600"_uc,
                            units({0x41, 0, 0xD800, 0x42})};
  for (const auto& text : texts) {
    CFStringRef string = ucstringCreateCFStringRef(text);
    ASSERT_NE(string, nullptr);
    // CFString counts UTF-16 units, so the emoji adds two to the length.
    EXPECT_EQ(CFStringGetLength(string), static_cast<CFIndex>(text.size()));
    EXPECT_EQ(ucstringFromCFStringRef(string), text) << hex(text);
    CFRelease(string);
  }
}

TEST(UcstringCFStringTest, GivesAnEmptyTextWhenTheCopyCannotBeAllocated) {
  // An ASCII string lends no units, so they are copied through a temporary buffer.
  CFStringRef string = ucstringCreateCFStringRef(u"ASCII"_uc);
  // If the string did lend its units, no buffer would be needed and the flag would stay set for
  // some later, unrelated allocation.
  ASSERT_EQ(CFStringGetCharactersPtr(string), nullptr);
  failNextNothrowArrayNew = true;
  EXPECT_EQ(ucstringFromCFStringRef(string), ucstring());
  // The failed call used up the flag, so the same string now converts in full.
  EXPECT_EQ(ucstringFromCFStringRef(string), u"ASCII"_uc);
  CFRelease(string);
}

TEST(UcstringCFStringTest, NullStringGivesAnEmptyText) {
  EXPECT_EQ(ucstringFromCFStringRef(nullptr), ucstring());
}

}  // namespace
