// The name=value reader against the reference copy of the reader it replaced: over many random
// texts (every value kind, escapes, quotes, nested braces, "<CR>", blanks, duplicates and
// errors part-way), with every combination of the reader's flags, both must leave the same
// array and give the same message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/text/StringUtilities.h"
#include "core/variables/RyxVariable.h"
#include "support/text.h"
#include "variable_text_reference.h"

namespace {

using variable_text_reference::Ref;

// Every field the reader sets, nested arrays included; the timestamp is left out, as a fresh
// variable's holds the clock's time.
std::string dump(const RyxVariableArray& array);

// Each field has its own marker, so a failed comparison shows which field differs. The array
// overload is declared first because the two call each other for nested arrays.
std::string dump(const RyxVariable& v) {
  std::string out = "[" + show(v.name()) + "|" + show(v.nameUppercase()) + "|t" +
                    std::to_string(v.type()) + "|s" + show(v.stringValue()) + "|i" +
                    std::to_string(v.integerValue()) + "|f";
  std::uint64_t bits = 0;
  const double f = v.floatValue();
  // The bit pattern is compared instead of a printed number. 0.0 and -0.0 compare as equal and
  // printed digits can be rounded, but the bits show every difference.
  std::memcpy(&bits, &f, sizeof bits);
  out += std::to_string(bits) + "|src" + show(v.sourceText()) + "|l";
  for (const ucstring& line : v.listValue()) out += "<" + show(line) + ">";
  out += "|a{" + dump(v.arrayValue()) + "}]";
  return out;
}

std::string dump(const RyxVariableArray& array) {
  std::string out;
  for (const RyxVariable& v : array.variableArray()) out += dump(v) + "\n";
  return out;
}

// Texts made of the pieces the syntax gives meaning to, in random order, so that well-formed
// items, near misses and errors part-way through all occur.
class TextMaker {
 public:
  // Every choice draws from this one generator, so a fixed seed repeats the same texts with the
  // same build. An added draw or a longer table shifts the texts that follow. The C++ standard
  // fixes the output of mt19937 but not of uniform_int_distribution, so another library may
  // produce other texts.
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  ucstringlist lines() {
    ucstringlist out;
    const int count = pick(0, 8);
    for (int i = 0; i < count; ++i) out.push_back(line());
    return out;
  }

  ucstring line() {
    ucstring text;
    const int items = pick(0, 6);
    for (int i = 0; i < items; ++i) {
      // The chance is drawn only for the first item, as i > 0 settles the test for the rest. About
      // one line in ten that has items thus begins with a delimiter.
      if (i > 0 || chance(10)) text += delimiter();
      text += blanks();
      text += item();
      text += blanks();
    }
    if (chance(10)) text += piece();
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  ucstring blanks() {
    // Repeated entries act as weights: three of the nine choices add no blank at all. The no-break
    // space and the ideographic space check that both readers agree on blanks outside ASCII.
    static const char16_t* const kBlanks[] = {u"", u"", u"", u" ", u"  ", u"\t", u"\u00A0",
                                              u"\u3000", u" \t "};
    return uc(kBlanks[pick(0, static_cast<int>(std::size(kBlanks)) - 1)]);
  }

  ucstring delimiter() {
    static const char16_t* const kDelimiters[] = {u";", u";", u",", u"; ", u" , ", u";;", u"\r",
                                                  u"\n", u"\r\n"};
    return uc(kDelimiters[pick(0, static_cast<int>(std::size(kDelimiters)) - 1)]);
  }

  ucstring name() {
    // Several names differ only in case or outer blanks, so that they collide with each other and
    // with the prefilled "Name", "dup" and "Left". Others hold characters such as "$" and "{", to
    // bring out name errors.
    static const char16_t* const kNames[] = {
        u"Name",  u"name",  u"NAME", u" Name ", u"Other", u"a",     u"x y",    u"N\u00E9",
        u"B2",    u"Left",  u"Top",  u"",       u"$bad",  u"b{ad",  u"q'uote", u"Dup",
        u"dUP",   u"Dup\t", u"<CR>", u"v\\1",   u"Setting12345678901234567890123456789012345678901"
                                                u"2345678901234567890"};
    return uc(kNames[pick(0, static_cast<int>(std::size(kNames)) - 1)]);
  }

  ucstring number() {
    // Beside plain numbers there are near misses such as "1.2.3", "12a" and "- 1", and a value too
    // large for 64 bits, so the border between number and text is compared as well.
    static const char16_t* const kNumbers[] = {
        u"0",      u"1",       u"-1",   u"01234",  u"1.10",     u"-.5",    u".5",   u"-",
        u".",      u"1.2.3",   u"1e5",  u"12a",    u"99999999999999999999", u"-0",
        u"3.25",   u"007.000", u"1 2",  u"- 1",    u"0.1234567890123456789"};
    return uc(kNumbers[pick(0, static_cast<int>(std::size(kNumbers)) - 1)]);
  }

  ucstring word() {
    static const char16_t* const kWords[] = {u"On",  u"Off",  u"word",   u"two words", u"a<CR>b",
                                             u"<CR>", u"<cr>", u"x\\y",   u"\\;",      u"é ü",
                                             u"=",   u"a=b",  u"tab\tin", u"\\",       u"<C",
                                             u"R>",  u"<CR",  u"a<CRb",  u"<<CR>>"};
    return uc(kWords[pick(0, static_cast<int>(std::size(kWords)) - 1)]);
  }

  ucstring quoted() {
    const char16_t quote = chance(70) ? u'"' : u'\'';
    ucstring text(1, quote);
    const int parts = pick(0, 5);
    for (int i = 0; i < parts; ++i) {
      static const char16_t* const kInside[] = {
          u"text", u" ", u"\\\"", u"\\'", u"\\\\", u"\\;", u"\\,", u"\\n", u"<CR>", u";", u",",
          u"\"",   u"'", u"{",    u"}",   u"=",    u"\r",  u"\n", u"\\",  u"line<CR>line",
          u"<CR"};
      text += uc(kInside[pick(0, static_cast<int>(std::size(kInside)) - 1)]);
    }
    // One text in ten is left open, and one in twenty goes on after the quote. The table above
    // also holds bare quotes, so a text can end earlier than its last character.
    if (!chance(10)) text.push_back(quote);
    if (chance(5)) text += word();
    return text;
  }

  ucstring braced(int depth) {
    ucstring text(1, u'{');
    const int items = pick(0, 4);
    for (int i = 0; i < items; ++i) {
      if (i > 0) text += uc(chance(80) ? u"; " : u", ");
      text += blanks();
      if (chance(70)) text += name() + uc(u"=");
      // The depth is tested before the chance is drawn. Values start at depth 0, so this method
      // nests at most four pairs of braces; much deeper texts are left to
      // DeepNestingIsRefusedAlike.
      text += depth < 3 && chance(30) ? braced(depth + 1) : simpleValue();
    }
    if (!chance(8)) text.push_back(u'}');
    if (chance(4)) text.push_back(u'}');
    if (chance(4)) text += uc(u"\r");
    return text;
  }

  ucstring simpleValue() {
    switch (pick(0, 3)) {
      case 0:
        return number();
      case 1:
        return word();
      case 2:
        return quoted();
      default:
        return ucstring();
    }
  }

  ucstring value() { return chance(20) ? braced(0) : simpleValue(); }

  ucstring item() {
    // Of ten items, one is an unnamed value, one a stray piece and one has a second "="; the other
    // seven have the normal name=value form.
    switch (pick(0, 9)) {
      case 0:
        return value();  // unnamed
      case 1:
        return piece();
      case 2:
        return name() + uc(u"=") + value() + uc(u"=") + value();
      default:
        return name() + blanks() + uc(u"=") + blanks() + value();
    }
  }

  // A character or two on their own, where they are least expected.
  ucstring piece() {
    static const char16_t* const kPieces[] = {u"=", u"\"", u"'", u"{", u"}", u"\\", u";",
                                              u",", u"<CR>", u"\r", u"\n", u" ", u"{{"};
    return uc(kPieces[pick(0, static_cast<int>(std::size(kPieces)) - 1)]);
  }

  std::mt19937 random_;
};

// Both readers on copies of the same array; the array and message must match.
void expectSameReading(const RyxVariableArray& start, const ucstringlist& lines, bool addMode,
                       bool comma, bool lineEnds, const std::string& context) {
  // Each reader changes its own copy, so neither sees the other's result and the caller's start
  // array can be used again.
  RyxVariableArray mine(start);
  RyxVariableArray reference(start);
  const ucstring myError = mine.parseVariables(lines, addMode, comma, lineEnds);
  const ucstring referenceError = Ref(reference).parseVariables(lines, addMode, comma, lineEnds);
  // A failed ASSERT leaves only this helper, so the calling loop goes on with the next input. When
  // the messages differ, the arrays are not compared.
  ASSERT_EQ(show(myError), show(referenceError)) << context;
  ASSERT_EQ(dump(mine), dump(reference)) << context;
}

ucstringlist linesOf(const ucstring& text) {
  ucstringlist lines;
  stringlistAppendLines(&lines, text);
  return lines;
}

std::string describeInput(const ucstringlist& lines, int flags) {
  // The flags are printed as one number, with 1 for add mode, 2 for comma and 4 for line ends, so
  // "flags 5" means add mode and line ends.
  std::string out = "flags " + std::to_string(flags) + ", lines:";
  for (const ucstring& line : lines) out += "\n  |" + show(line) + "|";
  return out;
}

TEST(VariableTextDifferential, RandomTextsReadAsTheReferenceReadsThem) {
  TextMaker maker(20261212);
  // Arrays the text is read into: empty, and holding names the text repeats.
  RyxVariableArray prefilled;
  // The reference reader fills this array, so the starting point does not depend on the reader
  // being tested.
  ASSERT_TRUE(Ref(prefilled).parseVariables(uc(u"Name=1; dup=\"x\"; Left={a=1}"), true, false,
                                            true).empty());
  const RyxVariableArray empty;
  for (int round = 0; round < 6000; ++round) {
    const ucstringlist lines = maker.lines();
    const int flags = round % 8;
    // 8 and 3 have no common factor, so any 24 rounds in a row pair every flag combination with
    // both starting arrays. Of the 6000 rounds, 2000 start prefilled.
    const RyxVariableArray& start = round % 3 == 0 ? prefilled : empty;
    expectSameReading(start, lines, flags & 1, flags & 2, flags & 4, describeInput(lines, flags));
    if (!lines.empty()) {
      // The same lines are read again as one string joined by "\r", which moves the breaks between
      // list entries into the text itself.
      const ucstringlist single{stringlistJoinWithString(lines, uc(u"\r"))};
      expectSameReading(start, single, flags & 1, flags & 2, flags & 4,
                        describeInput(single, flags));
    }
  }
}

// Single items of every kind, each under every flag combination, so that no kind depends on
// the random mix reaching it.
TEST(VariableTextDifferential, EveryValueKindReadsAsTheReferenceReadsIt) {
  const char16_t* const kTexts[] = {
      u"a=1",
      u"a=-12; b=01234; c=1.10; d=-.5; e=.; f=-",
      u"a=\"q\\\"uoted\\\\ \\; \\, \\n\"",
      u"a='single \\' quote'",
      u"a=\"first<CR>second<CR>third\"",
      u"a=first<CR>second",
      u"a={x=1; y={z=\"deep\"; w={}}}",
      u"a={x=1; y=2",
      u"a=\"open",
      u"'open",
      u"a=1=2",
      u"a=\"x\" y",
      u"\"x\" y",
      u"=5",
      u"$a=1",
      u"a=1; A=2; a =3",
      u"  a  =  spaced value  ; b=\t",
      u"{1; 2; 3}",
      u"one, two; three",
      u"a=<cr>",
      u"a=\"<CR>\"",
      u"a=x\\",
      u"a=\"\"; b=''; c={}",
      u"a=\"x\"\"y\"",
  };
  for (const char16_t* text : kTexts) {
    for (int flags = 0; flags < 8; ++flags) {
      const ucstringlist lines = linesOf(uc(text));
      expectSameReading(RyxVariableArray(), lines, flags & 1, flags & 2, flags & 4,
                        describeInput(lines, flags));
      expectSameReading(RyxVariableArray(), ucstringlist{uc(text)}, flags & 1, flags & 2,
                        flags & 4, describeInput(lines, flags));
    }
  }
}

// Deep nesting is refused by both at the same depth with the same message.
TEST(VariableTextDifferential, DeepNestingIsRefusedAlike) {
  // The depths lie on both sides of 100, and a depth of 2 would give "a={b={b=1}}". The readers
  // are compared only with each other, so the test does not say at which depth they refuse.
  for (int depth : {99, 100, 101, 150}) {
    ucstring text = uc(u"a=");
    for (int i = 0; i < depth; ++i) text += uc(u"{b=");
    text += uc(u"1");
    for (int i = 0; i < depth; ++i) text.push_back(u'}');
    expectSameReading(RyxVariableArray(), ucstringlist{text}, true, false, true,
                      "depth " + std::to_string(depth));
  }
}

}  // namespace
