// RyxVariable and RyxVariableArray: names and look-up, the name rule, typed adding, setting and
// removing, deep copies, and every conversion of every type.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/variables/RyxVariable.h"
#include "mac/DateTimeServices.h"
#include "support/text.h"

namespace {

// The commas in this list only separate the forbidden characters. A comma inside a name passes, as
// "a?b, c\d" does in NameRule. Messages about duplicate names carry no such tail, so the tests
// append it only for names that break the character rule.
const ucstring kInvalidTail = uc(u"; Variable Names cannot contain the following: \",',$,{,},;");

// The clock stands still at 2030-06-15 12:00:00 UTC, so "now" never depends on the real date.
class VariableTest : public ::testing::Test {
 protected:
  // The value counts seconds from 2001-01-01 00:00:00 UTC: 10757 days of 86400 seconds make
  // 929404800, and 43200 more reach noon on 2030-06-15. A new date has to be worked out from that
  // start, not from 1970, which the conversion tests further down count from.
  void SetUp() override { setCurrentAbsoluteTimeForTesting(929448000.0); }
  // The fixed time is set through a free function, so it outlives the fixture object. Taking it
  // away here keeps it from reaching tests that run later in the same process.
  void TearDown() override { setCurrentAbsoluteTimeForTesting(std::nullopt); }
};

// The milliseconds count in the comparisons, because dateTimeString(true) prints them:
// timestamp(2024, 3, 5, 9, 8, 7, 6) reads "03/05/2024 09:08:07.006".
RyxDateTime timestamp(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                      std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond) {
  RyxDateTime value;
  value.encodeDateTime({year, month, day, hour, minute, second, millisecond});
  return value;
}

// The type is set first, then fill writes straight into a value slot. The raw setters used by the
// helpers below leave the type alone, which is what lets a test pair any type code with any slot,
// such as the pointer type with an integer.
RyxVariable make(RyxVariableType type, const std::function<void(RyxVariable&)>& fill) {
  RyxVariable v;
  v.setType(type);
  fill(v);
  return v;
}

// The type can be chosen because plain strings and numeric strings share the string slot. The
// characters are stored as given, so a numeric "0.0" still reads back as "0.0" and becomes a
// number only when converted. The tests also pass code 42 here, to get a variable whose type
// nothing handles.
RyxVariable stringVariable(const char16_t* text, RyxVariableType type = RyxVariableTypeString) {
  return make(type, [&](RyxVariable& v) { v.mutableStringValue() = uc(text); });
}
// Pointer variables keep their address in the integer slot, so this helper builds them too; a null
// pointer is the value 0.
RyxVariable integerVariable(long value, RyxVariableType type = RyxVariableTypeInteger) {
  return make(type, [&](RyxVariable& v) { v._setIntegerValue(value); });
}
RyxVariable floatVariable(double value) {
  return make(RyxVariableTypeFloat, [&](RyxVariable& v) { v._setFloatValue(value); });
}
RyxVariable listVariable(const ucstringlist& lines) {
  return make(RyxVariableTypeList, [&](RyxVariable& v) { v.mutableListValue() = lines; });
}
// Date, time and timestamp variables hold the same full date and time in one slot. The type
// decides only what is shown: "03/05/2024", "09:08:07" or both together.
RyxVariable timeVariable(RyxVariableType type, const RyxDateTime& value) {
  return make(type, [&](RyxVariable& v) { v.mutableTimestampValue().setDateTime(value); });
}
// fill gets the variable's own nested array by reference, so entries are added in place. A fill
// that does nothing leaves an array variable without entries, which the conversion table uses.
RyxVariable arrayVariable(const std::function<void(RyxVariableArray&)>& fill) {
  return make(RyxVariableTypeArray, [&](RyxVariable& v) { fill(v.mutableArrayValue()); });
}

// ---- Names and look-up ----

TEST_F(VariableTest, NamesAreTrimmedAndLookedUpWithoutCase) {
  RyxVariableArray array;
  array.addIntegerVariable(uc(u" Foo "), 1, false);
  const RyxVariable& foo = array.variableArray().front();
  EXPECT_EQ(foo.name(), uc(u"Foo"));
  EXPECT_EQ(foo.nameUppercase(), uc(u"FOO"));

  RyxVariableList::const_iterator it;
  EXPECT_TRUE(array.variableWithName(uc(u"foo"), it));
  // Addresses are compared rather than values, to show that the iterator points at the stored
  // variable and not at a copy.
  EXPECT_EQ(&*it, &foo);
  // The name being looked up is trimmed as well, tabs included, so callers need not tidy it first.
  EXPECT_TRUE(array.variableWithName(uc(u"\tFOO  "), it));
  RyxVariableList::iterator mutableIt;
  EXPECT_TRUE(array.mutableVariableWithName(uc(u"fOo"), mutableIt));
  EXPECT_EQ(&*mutableIt, &foo);

  // The end position serves as a marker: a failed look-up returns false and leaves the caller's
  // iterator where it was. Code must therefore test the result and not the iterator. Looking for
  // "fo" also shows that a mere beginning of "Foo" is no match.
  const RyxVariableList::const_iterator untouched = array.variableArray().end();
  it = untouched;
  EXPECT_FALSE(array.variableWithName(uc(u"fo"), it));
  EXPECT_TRUE(it == untouched);
  EXPECT_FALSE(array.variableWithName(uc(u"\u00C9"), it));  // case folding is ASCII only
}

TEST_F(VariableTest, FirstMatchWinsForLookUpAndRemoval) {
  RyxVariableArray array;
  array.addIntegerVariable(uc(u"A"), 1, false);
  // "A" and "a" are the same name to a look-up, yet the second is added without complaint, since
  // adding checks for forbidden characters but not for duplicates.
  array.addIntegerVariable(uc(u"a"), 2, false);
  array.addIntegerVariable(uc(u""), 3, false);
  RyxVariableList::const_iterator it;
  ASSERT_TRUE(array.variableWithName(uc(u"a"), it));
  EXPECT_EQ(it->integerValue(), 1);
  ASSERT_TRUE(array.variableWithName(uc(u""), it));  // the first unnamed variable
  EXPECT_EQ(it->integerValue(), 3);

  // Blank names are treated differently by the two operations: the look-up above finds the unnamed
  // variable, while removal with a blank name does nothing. Were it to remove the unnamed
  // variable, the size below would be 2 and not 3.
  array.removeVariable(uc(u"   "));
  array.removeVariable(uc(u"b"));
  EXPECT_EQ(array.variableArray().size(), 3u);
  // Trimmed and without case, " A " matches both "A" and "a", but one call removes one variable.
  // The older one, holding 1, goes; the one holding 2 moves to the front and the unnamed one
  // stays.
  array.removeVariable(uc(u" A "));
  ASSERT_EQ(array.variableArray().size(), 2u);
  EXPECT_EQ(array.variableArray().front().integerValue(), 2);
}

TEST_F(VariableTest, VariableAtIndex) {
  RyxVariableArray array;
  array.addIntegerVariable(uc(u"a"), 10, false);
  array.addIntegerVariable(uc(u"b"), 20, false);
  RyxVariableList::const_iterator it;
  // Indexes start at 0, so with two variables 1 is the last valid index and 2 is already out of
  // range. On failure the iterator keeps its old position, as with look-up by name.
  ASSERT_TRUE(array.variableAtIndex(1, it));
  EXPECT_EQ(it->integerValue(), 20);
  EXPECT_FALSE(array.variableAtIndex(2, it));
  EXPECT_EQ(it->integerValue(), 20);  // untouched
  EXPECT_FALSE(RyxVariableArray().variableAtIndex(0, it));
}

// ---- The name rule ----

TEST_F(VariableTest, NameRule) {
  RyxVariableArray array;
  array.addIntegerVariable(uc(u"X"), 1, false);
  struct Case {
    const char16_t* name;
    bool checkDuplicates;
    const char16_t* error;  // without the tail for invalid names
    bool invalid;
  };
  // The check ignores outer blanks and case, so " x " is a duplicate of "X", but the message
  // quotes the name exactly as passed. That is why " {a " gives two spaces after the colon.
  // Forbidden characters are refused whether or not duplicates are checked, while a duplicate is
  // reported only when asked for.
  const Case cases[] = {
      {u"a;b", false, u"Invalid Variable Name: a;b", true},
      {u"a$", false, u"Invalid Variable Name: a$", true},
      {u"'a", false, u"Invalid Variable Name: 'a", true},
      {u"a\"", false, u"Invalid Variable Name: a\"", true},
      {u" {a ", false, u"Invalid Variable Name:  {a ", true},
      {u"a}", true, u"Invalid Variable Name: a}", true},
      {u"a=b", false, u"", false},
      {u"a?b, c\\d", false, u"", false},
      {u"x", false, u"", false},
      {u"x", true, u"Duplicate Variable Name: x", false},
      {u" x ", true, u"Duplicate Variable Name:  x ", false},
      {u"y", true, u"", false},
      {u"", true, u"", false},
  };
  for (const Case& c : cases) {
    ucstring expected = uc(c.error);
    if (c.invalid) expected += kInvalidTail;
    EXPECT_EQ(show(array.variableNameIsValid(uc(c.name), c.checkDuplicates)), show(expected))
        << show(uc(c.name));
  }
  // A blank name is never a duplicate, even when the array already holds an unnamed variable, so
  // one array can hold several unnamed values.
  RyxVariableArray withUnnamed;
  withUnnamed.addIntegerVariable(uc(u""), 1, false);
  EXPECT_EQ(withUnnamed.variableNameIsValid(uc(u" "), true), ucstring());
}

TEST_F(VariableTest, AddOperationsCheckTheNameUnlessSkipped) {
  const ucstring invalid = uc(u"Invalid Variable Name: a$") + kInvalidTail;
  // Each entry wraps one way of adding in a common signature, so the loop below can put them
  // through the same steps. The first passes " a$ " but expects a message with "a$": the add
  // operations trim before they check, whereas variableNameIsValid called directly quotes the
  // blanks too.
  const std::function<ucstring(RyxVariableArray&, bool)> adds[] = {
      [](RyxVariableArray& a, bool skip) { return a.addIntegerVariable(uc(u" a$ "), 1, skip); },
      [](RyxVariableArray& a, bool skip) {
        return a.addArrayVariable(uc(u"a$"), RyxVariableArray(), skip);
      },
      [](RyxVariableArray& a, bool skip) {
        return a.addListVariable(uc(u"a$"), ucstringlist{uc(u"x")}, skip);
      },
      [](RyxVariableArray& a, bool skip) {
        return a.addDateVariable(uc(u"a$"), RyxDateTime(), skip);
      },
      [](RyxVariableArray& a, bool skip) { return a.addPointerVariable(uc(u"a$"), &a, skip); },
      [](RyxVariableArray& a, bool skip) {
        RyxVariable v;
        // addVariable takes the name from the variable itself. setName accepts "a$" without
        // complaint; the name rule applies only when the variable is added to an array.
        v.setName(uc(u"a$"));
        return a.addVariable(v, skip);
      },
  };
  // Every way of adding starts from a new array and is called three times: refused, then accepted
  // with the check skipped, then accepted again under the same name. The empty array after the
  // first call shows that a refused add leaves nothing behind.
  for (const auto& add : adds) {
    RyxVariableArray array;
    EXPECT_EQ(add(array, false), invalid);
    EXPECT_TRUE(array.variableArray().empty());
    EXPECT_EQ(add(array, true), ucstring());
    ASSERT_EQ(array.variableArray().size(), 1u);
    EXPECT_EQ(array.variableArray().front().name(), uc(u"a$"));
    // Duplicates are allowed.
    EXPECT_EQ(add(array, true), ucstring());
    EXPECT_EQ(array.variableArray().size(), 2u);
  }
}

TEST_F(VariableTest, AddedVariablesHoldTheirValue) {
  RyxVariableArray nested;
  nested.addIntegerVariable(uc(u"b"), 2, false);
  const RyxDateTime when = timestamp(2024, 3, 5, 9, 8, 7, 6);
  int pointee = 0;

  RyxVariableArray array;
  array.addIntegerVariable(uc(u"i"), -5, false);
  array.addArrayVariable(uc(u"r"), nested, false);
  array.addListVariable(uc(u"l"), ucstringlist{uc(u"x"), uc(u"y")}, false);
  array.addDateVariable(uc(u"d"), when, false);
  array.addPointerVariable(uc(u"p"), &pointee, false);
  RyxVariable named;
  // mutableName writes the name directly, without the trimming that setName does. addVariable then
  // stores the variable as it stands, so the outer blanks survive.
  named.mutableName() = uc(u" kept as is ");
  named.setType(RyxVariableTypeString);
  EXPECT_EQ(array.addVariable(named, false), ucstring());

  auto it = array.variableArray().begin();
  EXPECT_EQ(it->type(), RyxVariableTypeInteger);
  EXPECT_EQ(it->integerValue(), -5);
  ++it;
  EXPECT_EQ(it->type(), RyxVariableTypeArray);
  EXPECT_EQ(it->variableAsString(), uc(u"{b=2}"));
  ++it;
  EXPECT_EQ(it->type(), RyxVariableTypeList);
  EXPECT_EQ(it->listValue(), (ucstringlist{uc(u"x"), uc(u"y")}));
  ++it;
  EXPECT_EQ(it->type(), RyxVariableTypeDate);
  EXPECT_EQ(it->timestampValue().dateTimeString(true), "03/05/2024 09:08:07.006");
  ++it;
  EXPECT_EQ(it->type(), RyxVariableTypePointer);
  // A pointer cannot be turned into a long with static_cast alone, so it goes through uintptr_t
  // first. The comparison needs a long that is wide enough to hold an address.
  EXPECT_EQ(it->integerValue(), static_cast<long>(reinterpret_cast<std::uintptr_t>(&pointee)));
  ++it;
  EXPECT_EQ(it->name(), uc(u" kept as is "));
}

TEST_F(VariableTest, SetIntegerVariable) {
  RyxVariableArray array;
  // Here a blank name is an error, while addIntegerVariable would accept it and store an unnamed
  // variable.
  EXPECT_EQ(array.setIntegerVariable(uc(u"  "), 1), uc(u"Variable Name was blank."));
  EXPECT_TRUE(array.variableArray().empty());
  // The first match is a list on purpose: setting an integer has to change its type and empty its
  // old list value as well. The second variable, "COUNT", matches too and must keep its 9.
  array.addListVariable(uc(u"count"), ucstringlist{uc(u"x")}, false);
  array.addIntegerVariable(uc(u"COUNT"), 9, false);
  EXPECT_EQ(array.setIntegerVariable(uc(u" Count "), 3), ucstring());
  const RyxVariable& first = array.variableArray().front();
  // Setting also rewrites the stored name with the trimmed spelling from the call, so "count"
  // becomes "Count".
  EXPECT_EQ(first.name(), uc(u"Count"));
  EXPECT_EQ(first.type(), RyxVariableTypeInteger);
  EXPECT_EQ(first.integerValue(), 3);
  EXPECT_TRUE(first.listValue().empty());
  EXPECT_EQ(array.variableArray().back().integerValue(), 9);
  EXPECT_EQ(array.setIntegerVariable(uc(u"a$"), 4), ucstring());  // no name rule; appended
  EXPECT_EQ(array.variableArray().size(), 3u);
  EXPECT_EQ(array.variableArray().back().name(), uc(u"a$"));
}

// ---- clear, copies ----

TEST_F(VariableTest, NewAndClearedVariables) {
  RyxVariable fresh;
  EXPECT_EQ(fresh.type(), RyxVariableTypeUndefined);
  EXPECT_TRUE(fresh.empty());
  EXPECT_TRUE(fresh.name().empty());

  // Several value slots are filled at once, although the type uses only one of them, because clear
  // has to empty the slots that the current type does not use as well.
  RyxVariable v =
      arrayVariable([](RyxVariableArray& a) { a.addIntegerVariable(uc(u"x"), 1, false); });
  v.setName(uc(u"n"));
  v.mutableStringValue() = uc(u"s");
  v._setIntegerValue(5);
  v._setFloatValue(1.5);
  v.mutableListValue().push_back(uc(u"l"));
  v.mutableTimestampValue().setDateTime(timestamp(2024, 1, 2, 3, 4, 5, 6));
  // With false the name is kept and the type and values are reset. The timestamp is the exception:
  // it keeps its old time, as checked below, so code that reuses a variable cannot count on clear
  // to reset the date.
  v.clear(false);
  EXPECT_EQ(v.type(), RyxVariableTypeUndefined);
  EXPECT_EQ(v.name(), uc(u"n"));
  EXPECT_TRUE(v.stringValue().empty());
  EXPECT_EQ(v.integerValue(), 0);
  EXPECT_EQ(v.floatValue(), 0.0);
  EXPECT_TRUE(v.listValue().empty());
  EXPECT_TRUE(v.arrayValue().variableArray().empty());
  EXPECT_EQ(v.timestampValue().dateTimeString(true), "01/02/2024 03:04:05.006");
  v.clear(true);
  EXPECT_TRUE(v.name().empty());
  EXPECT_TRUE(v.nameUppercase().empty());
}

TEST_F(VariableTest, CopiesAreDeepAndIndependent) {
  RyxVariable original = arrayVariable([](RyxVariableArray& a) {
    RyxVariableArray inner;
    inner.addIntegerVariable(uc(u"c"), 1, false);
    a.addArrayVariable(uc(u"b"), inner, false);
  });
  original.setName(uc(u"a"));

  // Each way of copying is used once, and all of them run before the original changes. A copy that
  // shared nested storage with the original would show c=99 further down.
  RyxVariable copied(original);
  RyxVariable assigned;
  assigned = original;
  RyxVariable fromVariable;
  fromVariable.copyFromVariable(original);
  RyxVariableArray holder;
  holder.addVariable(original, false);
  RyxVariableArray arrayCopy(holder);
  RyxVariableArray arrayAssigned;
  arrayAssigned = holder;
  RyxVariableArray arrayFrom;
  arrayFrom.copyFromVariableArray(holder);

  // The change is made two levels down, since a copy that duplicated only the outer array would
  // still pass if just the top level changed.
  original.mutableArrayValue()
      .mutableVariableArray()
      .front()
      .mutableArrayValue()
      .setIntegerVariable(uc(u"c"), 99);
  original.mutableArrayValue().addIntegerVariable(uc(u"d"), 2, false);
  EXPECT_EQ(original.variableAsString(), uc(u"{b={c=99}; d=2}"));
  // The list holds pointers because a list of values would hold new copies, not the ones made
  // above.
  for (const RyxVariable* copy : std::initializer_list<const RyxVariable*>{
           &copied, &assigned, &fromVariable, &holder.variableArray().front(),
           &arrayCopy.variableArray().front(), &arrayAssigned.variableArray().front(),
           &arrayFrom.variableArray().front()}) {
    EXPECT_EQ(copy->name(), uc(u"a"));
    EXPECT_EQ(copy->variableAsString(), uc(u"{b={c=1}}"));
  }
}

TEST_F(VariableTest, CopyFromVariableTakesNameTypeAndValue) {
  const RyxDateTime kept = timestamp(2001, 2, 3, 4, 5, 6, 7);
  const RyxDateTime other = timestamp(2024, 3, 5, 9, 8, 7, 6);
  const RyxVariable sources[] = {
      RyxVariable(),
      stringVariable(u"s"),
      stringVariable(u"2.5", RyxVariableTypeNumericString),
      integerVariable(7),
      integerVariable(8, RyxVariableTypePointer),
      floatVariable(1.5),
      arrayVariable([](RyxVariableArray& a) { a.addIntegerVariable(uc(u"x"), 1, false); }),
      listVariable({uc(u"a"), uc(u"b")}),
      timeVariable(RyxVariableTypeDate, other),
      timeVariable(RyxVariableTypeTime, other),
      timeVariable(RyxVariableTypeTimestamp, other),
  };
  // Each source is taken by value, as the table is const and the source still needs a name.
  for (RyxVariable source : sources) {
    source.setName(uc(u"Src"));
    RyxVariable target = stringVariable(u"old");
    target.setName(uc(u"tgt"));
    // The target starts with leftovers in slots that its string type does not use. The "stale"
    // line must not survive a copy from the list source, which has to read "a\rb", and the 2001
    // date shows below whether the timestamp was touched.
    target.mutableTimestampValue().setDateTime(kept);
    target.mutableListValue().push_back(uc(u"stale"));
    target.copyFromVariable(source);
    EXPECT_EQ(target.name(), uc(u"Src"));
    EXPECT_EQ(target.nameUppercase(), uc(u"SRC"));
    EXPECT_EQ(target.type(), source.type());
    EXPECT_EQ(target.variableAsString(), source.variableAsString()) << source.type();
    // The range test relies on Date, Time and Timestamp being neighbouring type codes in that
    // order, with no other type between them. Only sources of these types hand over their
    // timestamp; after a copy from another type the target still has its own.
    const bool dated =
        source.type() >= RyxVariableTypeDate && source.type() <= RyxVariableTypeTimestamp;
    EXPECT_EQ(target.timestampValue().dateTimeString(true),
              (dated ? other : kept).dateTimeString(true));
  }

  // An unknown type code takes only the name.
  RyxVariable unknown = stringVariable(u"s", static_cast<RyxVariableType>(42));
  unknown.setName(uc(u"u"));
  RyxVariable target = integerVariable(3);
  target.copyFromVariable(unknown);
  EXPECT_EQ(target.name(), uc(u"u"));
  EXPECT_EQ(target.type(), RyxVariableTypeInteger);
  EXPECT_EQ(target.integerValue(), 3);
}

// Copying from a variable nested inside the target must not read what the copy destroys.
TEST_F(VariableTest, CopyingFromInsideItselfIsSafe) {
  RyxVariable outer = arrayVariable([](RyxVariableArray& a) {
    RyxVariableArray inner;
    inner.addIntegerVariable(uc(u"c"), 1, false);
    a.addArrayVariable(uc(u"b"), inner, false);
  });
  // The source lives in the very array that this copy replaces, so its content has to be secured
  // before the old array is released. The target ends up as the inner variable, with the name "b"
  // and the value {c=1}.
  outer.copyFromVariable(outer.arrayValue().variableArray().front());
  EXPECT_EQ(outer.name(), uc(u"b"));
  EXPECT_EQ(outer.variableAsString(), uc(u"{c=1}"));

  RyxVariable assigned =
      arrayVariable([](RyxVariableArray& a) { a.addStringVariable(uc(u"s"), uc(u"x"), false); });
  // The assignment operator needs the same care, here while the type also changes from array to
  // string.
  assigned = assigned.arrayValue().variableArray().front();
  EXPECT_EQ(assigned.variableAsString(), uc(u"x"));

  RyxVariableArray array;
  array.addIntegerVariable(uc(u"a"), 1, false);
  // Both names refer to one object, so the next two calls copy an array onto itself. A copy that
  // emptied its target first would lose the only element.
  const RyxVariableArray& same = array;
  array.copyFromVariableArray(same);
  array = same;
  EXPECT_EQ(array.variableArray().size(), 1u);
  RyxVariable holder =
      arrayVariable([](RyxVariableArray& a) { a.addIntegerVariable(uc(u"x"), 5, false); });
  // The argument is the same array that the call extends. What gets stored is its content from
  // before the add, so "self" holds {x=5} and not a further "self".
  holder.mutableArrayValue().addArrayVariable(uc(u"self"), holder.arrayValue(), false);
  EXPECT_EQ(holder.variableAsString(), uc(u"{x=5; self={x=5}}"));
}

// ---- Conversions ----

struct ConversionCase {
  const char* what;
  RyxVariable variable;
  const char16_t* asString;
  // The cases include 10000000000 and a LONG_MIN written out as -9223372036854775808, so the table
  // needs a long of 64 bits.
  long asInteger;
  // Numbers are true only above zero, so -3 is false without being empty. A float of 0.5 is true
  // although its integer value is 0, while the plain string "0.5" is false. Dates and times are
  // false whatever they hold.
  bool asBoolean;
  // What counts as empty depends on the type: zero for numbers and pointers, midnight for a time,
  // no entries for lists and arrays. A numeric string is empty when its value is zero, as "0.0"
  // is, but a plain string only when it has no characters.
  bool empty;
  // No lines and one empty line are different results. An empty plain string or list gives no
  // lines, while an empty numeric string or array gives one empty line. The line end that closes
  // "a\r\nb\n" also adds an empty last line.
  std::vector<const char16_t*> asList;
};

TEST_F(VariableTest, EveryTypeByEveryConversion) {
  const RyxDateTime when = timestamp(2024, 3, 5, 9, 8, 7, 6);
  // Midnight of 2024-03-05 is 1709596800 seconds after the start of 1970, and 09:08:07 adds 32400
  // + 480 + 7 = 32887. The 6 milliseconds are dropped.
  const long whenSeconds = 1709629687;
  int pointee = 0;
  const long address = static_cast<long>(reinterpret_cast<std::uintptr_t>(&pointee));
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // Floats become integers by cutting off the fraction and stopping at the limits of long: -2.7
  // gives -2, 1e30 gives LONG_MAX and NaN gives 0. Their text has six significant digits, so
  // 3.14159265 reads "3.14159". The integer value of a list or an array is its number of entries.
  const ConversionCase cases[] = {
      {"undefined", RyxVariable(), u"", 0, false, true, {}},
      {"string", stringVariable(u"42 apples"), u"42 apples", 42, true, false, {u"42 apples"}},
      {"string yes", stringVariable(u" yes "), u" yes ", 0, true, false, {u" yes "}},
      {"string 0.5", stringVariable(u"0.5"), u"0.5", 0, false, false, {u"0.5"}},
      {"string empty", stringVariable(u""), u"", 0, false, true, {}},
      {"string lines",
       stringVariable(u"a\r\nb\n"),
       u"a\r\nb\n",
       0,
       false,
       false,
       {u"a", u"b", u""}},
      {"integer", integerVariable(5), u"5", 5, true, false, {u"5"}},
      {"integer 0", integerVariable(0), u"0", 0, false, true, {u"0"}},
      {"integer -3", integerVariable(-3), u"-3", -3, false, false, {u"-3"}},
      {"integer min",
       integerVariable(LONG_MIN),
       u"-9223372036854775808",
       LONG_MIN,
       false,
       false,
       {u"-9223372036854775808"}},
      {"float", floatVariable(3.14159265), u"3.14159", 3, true, false, {u"3.14159"}},
      {"float 1e7", floatVariable(1e7), u"1e+07", 10000000, true, false, {u"1e+07"}},
      {"float 1e10", floatVariable(1e10), u"1e+10", 10000000000, true, false, {u"1e+10"}},
      {"float half", floatVariable(0.5), u"0.5", 0, true, false, {u"0.5"}},
      {"float two", floatVariable(2.0), u"2", 2, true, false, {u"2"}},
      {"float -2.7", floatVariable(-2.7), u"-2.7", -2, false, false, {u"-2.7"}},
      {"float 0", floatVariable(0.0), u"0", 0, false, true, {u"0"}},
      {"float huge", floatVariable(1e30), u"1e+30", LONG_MAX, true, false, {u"1e+30"}},
      {"float -huge", floatVariable(-1e30), u"-1e+30", LONG_MIN, false, false, {u"-1e+30"}},
      {"float NaN", floatVariable(nan), u"nan", 0, false, false, {u"nan"}},
      {"numeric",
       stringVariable(u"2.5", RyxVariableTypeNumericString),
       u"2.5",
       2,
       true,
       false,
       {u"2.5"}},
      {"numeric 0.0",
       stringVariable(u"0.0", RyxVariableTypeNumericString),
       u"0.0",
       0,
       false,
       true,
       {u"0.0"}},
      {"numeric empty",
       stringVariable(u"", RyxVariableTypeNumericString),
       u"",
       0,
       false,
       true,
       {u""}},
      {"numeric huge",
       stringVariable(u"-1e300", RyxVariableTypeNumericString),
       u"-1e300",
       LONG_MIN,
       false,
       false,
       {u"-1e300"}},
      {"array",
       arrayVariable([](RyxVariableArray& a) {
         a.addIntegerVariable(uc(u"a"), 1, false);
         // An unnamed entry is written as its value alone, without "=", which gives "{a=1; x}".
         a.addStringVariable(uc(u""), uc(u"x"), false);
       }),
       u"{a=1; x}",
       2,
       true,
       false,
       {u"{a=1; x}"}},
      {"array nested",
       arrayVariable([](RyxVariableArray& a) {
         RyxVariableArray inner;
         inner.addIntegerVariable(uc(u"b"), 2, false);
         a.addArrayVariable(uc(u"a"), inner, false);
       }),
       u"{a={b=2}}",
       1,
       true,
       false,
       {u"{a={b=2}}"}},
      {"array empty", arrayVariable([](RyxVariableArray&) {}), u"", 0, false, true, {u""}},
      {"list", listVariable({uc(u"a"), uc(u"b")}), u"a\rb", 2, true, false, {u"a", u"b"}},
      {"list empty", listVariable({}), u"", 0, false, true, {}},
      {"date",
       timeVariable(RyxVariableTypeDate, when),
       u"03/05/2024",
       whenSeconds,
       false,
       false,
       {u"03/05/2024"}},
      {"time",
       timeVariable(RyxVariableTypeTime, when),
       u"09:08:07",
       whenSeconds,
       false,
       false,
       {u"09:08:07"}},
      {"time midnight",
       timeVariable(RyxVariableTypeTime, timestamp(2024, 3, 5, 0, 0, 0, 0)),
       u"00:00:00",
       1709596800,
       false,
       true,
       {u"00:00:00"}},
      {"timestamp",
       timeVariable(RyxVariableTypeTimestamp, when),
       u"03/05/2024 09:08:07",
       whenSeconds,
       false,
       false,
       {u"03/05/2024 09:08:07"}},
      {"pointer",
       integerVariable(address, RyxVariableTypePointer),
       u"Pointer",
       address,
       true,
       false,
       {u"Pointer"}},
      {"pointer null",
       integerVariable(0, RyxVariableTypePointer),
       u"NULL",
       0,
       false,
       true,
       {u"NULL"}},
      {"pointer negative",
       integerVariable(-1, RyxVariableTypePointer),
       u"Pointer",
       -1,
       false,
       false,
       {u"Pointer"}},
      {"unknown code",
       stringVariable(u"s", static_cast<RyxVariableType>(42)),
       u"",
       0,
       false,
       true,
       {}},
  };
  for (const ConversionCase& c : cases) {
    const RyxVariable& v = c.variable;
    EXPECT_EQ(show(v.variableAsString()), show(uc(c.asString))) << c.what;
    EXPECT_EQ(v.variableAsInteger(), c.asInteger) << c.what;
    EXPECT_EQ(v.variableAsBoolean(), c.asBoolean) << c.what;
    EXPECT_EQ(v.empty(), c.empty) << c.what;
    ucstringlist expected;
    for (const char16_t* line : c.asList) expected.push_back(uc(line));
    // The stale line shows that the output list is replaced and not extended. Types that yield no
    // lines still have to empty it.
    ucstringlist out{uc(u"stale")};
    v.copyVariableToList(&out);
    EXPECT_EQ(show(out), show(expected)) << c.what;
    v.copyVariableToList(nullptr);
  }
}

TEST_F(VariableTest, CopyVariableToTimestamp) {
  const RyxDateTime when = timestamp(2024, 3, 5, 9, 8, 7, 6);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    RyxVariable variable;
    const char* result;  // "unchanged": the start value stays
  };
  // Numbers are seconds from the start of 1970, cut to whole ones, of which only the low 32 bits
  // count, read as unsigned. So 4294967297 gives 1 second, and -1 gives 4294967295, which falls in
  // 2106. 1e30 first stops at LONG_MAX, whose low 32 bits are all ones too, hence the same date. A
  // list is read from its first line.
  const Case cases[] = {
      {"string", stringVariable(u"12/25/2024 13:45:30.123"), "12/25/2024 13:45:30.123"},
      {"string empty", stringVariable(u""), "unchanged"},
      {"integer", integerVariable(86400), "01/02/1970 00:00:00.000"},
      {"integer low 32 bits", integerVariable((1L << 32) + 1), "01/01/1970 00:00:01.000"},
      {"float", floatVariable(1.9), "01/01/1970 00:00:01.000"},
      {"float past 2038", floatVariable(3e9), "01/24/2065 05:20:00.000"},
      {"float -1", floatVariable(-1.0), "02/07/2106 06:28:15.000"},
      {"float huge", floatVariable(1e30), "02/07/2106 06:28:15.000"},
      {"float NaN", floatVariable(nan), "01/01/1970 00:00:00.000"},
      {"numeric", stringVariable(u"86400.5", RyxVariableTypeNumericString),
       "01/02/1970 00:00:00.000"},
      {"numeric huge", stringVariable(u"1e300", RyxVariableTypeNumericString),
       "02/07/2106 06:28:15.000"},
      {"list", listVariable({uc(u"12/25/2024 13:45:30.123"), uc(u"x")}), "12/25/2024 13:45:30.123"},
      {"list empty", listVariable({}), "unchanged"},
      {"date", timeVariable(RyxVariableTypeDate, when), "03/05/2024 09:08:07.006"},
      {"time", timeVariable(RyxVariableTypeTime, when), "03/05/2024 09:08:07.006"},
      {"timestamp", timeVariable(RyxVariableTypeTimestamp, when), "03/05/2024 09:08:07.006"},
      {"array",
       arrayVariable([](RyxVariableArray& a) { a.addIntegerVariable(uc(u"a"), 1, false); }),
       "unchanged"},
      {"pointer", integerVariable(86400, RyxVariableTypePointer), "unchanged"},
      {"undefined", RyxVariable(), "unchanged"},
  };
  // None of the conversions above yields this date, so "unchanged" cannot be mistaken for a
  // converted value. Each case starts from a new copy of it, which keeps one result from leaking
  // into the next.
  const RyxDateTime start = timestamp(2003, 1, 2, 4, 5, 6, 7);
  for (const Case& c : cases) {
    RyxDateTime out(start);
    c.variable.copyVariableToTimestamp(&out);
    const std::string expected =
        std::string(c.result) == "unchanged" ? start.dateTimeString(true) : c.result;
    EXPECT_EQ(out.dateTimeString(true), expected) << c.what;
    c.variable.copyVariableToTimestamp(nullptr);
  }
}

}  // namespace
