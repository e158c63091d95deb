// RyxVariable and RyxVariableArray: the typed values, their conversions, and the look-up, adding,
// setting and removing of variables whose values are already typed. The text syntax is in
// RyxVariableText.cpp.
#include "core/variables/RyxVariable.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

namespace {

// Returned by setIntegerVariable only; the add operations accept a blank name and store an unnamed
// variable.
const ucstring kVariableNameBlank = u"Variable Name was blank."_uc;
constexpr char16_t kInvalidVariableName[] = u"Invalid Variable Name: ";
constexpr char16_t kInvalidVariableNameTail[] =
    u"; Variable Names cannot contain the following: \",',$,{,},;";
constexpr char16_t kDuplicateVariableName[] = u"Duplicate Variable Name: ";

// Keep this set in step with the list in kInvalidVariableNameTail. The commas in that message only
// separate the entries, so a comma inside a name is accepted.
bool isForbiddenNameUnit(unichar c) {
  return c == u'$' || c == u';' || c == u'\'' || c == u'"' || c == u'{' || c == u'}';
}

// Truncation toward zero that saturates instead of overflowing: NaN gives 0, values beyond
// the range of long give its limit.
long truncateToLong(double value) {
  if (std::isnan(value)) return 0;
  // The bound is 2^63, which a double holds exactly, whereas LONG_MAX would round up to it. Hence
  // >= here, but < below: -2^63 itself still fits in a long.
  if (value >= 9223372036854775808.0) return LONG_MAX;
  if (value < -9223372036854775808.0) return LONG_MIN;
  return static_cast<long>(value);
}

ucstring utf16(const std::string& text) { return ucstringFromUTF8String(text, false); }

}  // namespace

// ---- RyxVariable -----------------------------------------------------------------------------

RyxVariable::RyxVariable() { clear(true); }

// The members are listed by hand here, in the move constructor and in the assignment. A new field
// has to be added to all three, or copies silently get its default value. Nested variables are
// copied along with arrayValue_.
RyxVariable::RyxVariable(const RyxVariable& other)
    : name_(other.name_),
      nameUppercase_(other.nameUppercase_),
      stringValue_(other.stringValue_),
      integerValue_(other.integerValue_),
      floatValue_(other.floatValue_),
      listValue_(other.listValue_),
      timestampValue_(other.timestampValue_),
      type_(other.type_),
      arrayValue_(other.arrayValue_),
      sourceText_(other.sourceText_) {}

// The numbers, the timestamp and the type are copied, not reset, so a moved-from variable still
// reports its old type while its strings and containers may be empty. Clear it or assign to it
// before reading it again.
RyxVariable::RyxVariable(RyxVariable&& other) noexcept
    : name_(std::move(other.name_)),
      nameUppercase_(std::move(other.nameUppercase_)),
      stringValue_(std::move(other.stringValue_)),
      integerValue_(other.integerValue_),
      floatValue_(other.floatValue_),
      listValue_(std::move(other.listValue_)),
      timestampValue_(other.timestampValue_),
      type_(other.type_),
      arrayValue_(std::move(other.arrayValue_)),
      sourceText_(std::move(other.sourceText_)) {}

// Takes over all fields, including those the current type does not use; copyFromVariable takes
// only the name and the value that belongs to the type.
RyxVariable& RyxVariable::operator=(const RyxVariable& other) {
  if (this != &other) {
    // Copied first: `other` may live inside this variable's own array.
    RyxVariable copy(other);
    name_.swap(copy.name_);
    nameUppercase_.swap(copy.nameUppercase_);
    stringValue_.swap(copy.stringValue_);
    integerValue_ = copy.integerValue_;
    floatValue_ = copy.floatValue_;
    listValue_.swap(copy.listValue_);
    timestampValue_.setDateTime(copy.timestampValue_);
    type_ = copy.type_;
    arrayValue_.mutableVariableArray().swap(copy.arrayValue_.mutableVariableArray());
    sourceText_.swap(copy.sourceText_);
  }
  return *this;
}

RyxVariable::~RyxVariable() = default;

ucstring& RyxVariable::mutableName() { return name_; }
const ucstring& RyxVariable::name() const { return name_; }
ucstring& RyxVariable::mutableNameUppercase() { return nameUppercase_; }
const ucstring& RyxVariable::nameUppercase() const { return nameUppercase_; }
ucstring& RyxVariable::mutableStringValue() { return stringValue_; }
const ucstring& RyxVariable::stringValue() const { return stringValue_; }
// Changes the number but not the type, so callers set the type separately. The source text is
// dropped because variableAsSourceText prefers it to the number and would otherwise go on
// returning the old value's spelling.
void RyxVariable::_setIntegerValue(long value) {
  integerValue_ = value;
  sourceText_.clear();
}
long RyxVariable::integerValue() const { return integerValue_; }
void RyxVariable::_setFloatValue(double value) {
  floatValue_ = value;
  // As for the integer, a source text left behind would hide the new value from
  // variableAsSourceText.
  sourceText_.clear();
}
double RyxVariable::floatValue() const { return floatValue_; }
ucstringlist& RyxVariable::mutableListValue() { return listValue_; }
const ucstringlist& RyxVariable::listValue() const { return listValue_; }
RyxDateTime& RyxVariable::mutableTimestampValue() { return timestampValue_; }
const RyxDateTime& RyxVariable::timestampValue() const { return timestampValue_; }
void RyxVariable::setType(RyxVariableType type) { type_ = type; }
RyxVariableType RyxVariable::type() const { return type_; }
RyxVariableArray& RyxVariable::mutableArrayValue() { return arrayValue_; }
const RyxVariableArray& RyxVariable::arrayValue() const { return arrayValue_; }
ucstring& RyxVariable::mutableSourceText() { return sourceText_; }
const ucstring& RyxVariable::sourceText() const { return sourceText_; }

// Keeps two forms of the name in step: the trimmed one for display and the normalized one that
// look-ups compare. Writing through mutableName changes only the first, so the variable would
// still be found under its former name.
void RyxVariable::setName(const ucstring& name) {
  if (name.empty()) {
    // Every clear that takes the name comes here.
    name_.clear();
    nameUppercase_.clear();
    return;
  }
  name_ = stringTrim(name);
  nameUppercase_ = stringNormalize(name);
}

// Resets the type and the values other than timestampValue_, which callers assign when they switch
// to a date or time type. With clearName false the name survives, which lets a named variable take
// a new value.
void RyxVariable::clear(bool clearName) {
  type_ = RyxVariableTypeUndefined;
  if (clearName) setName(ucstring());
  stringValue_.clear();
  integerValue_ = 0;
  floatValue_ = 0.0;
  // This destroys the nested variables, so a reference to one of them is dead from here on.
  arrayValue_.mutableVariableArray().clear();
  listValue_.clear();
  sourceText_.clear();
}

// The cases share one order: read the value into a local, set the name, clear, set the type, store
// the value. Clearing any later would wipe what was just stored.
void RyxVariable::copyFromVariable(const RyxVariable& other) {
  if (this == &other) return;
  // Everything is taken from `other` before this variable is cleared, since `other` may be
  // one of the variables nested in this one.
  const ucstring name = other.name();
  const RyxVariableType type = other.type();
  switch (type) {
    case RyxVariableTypeUndefined:
      setName(name);
      clear(false);
      break;
    case RyxVariableTypeString:
    case RyxVariableTypeNumericString: {
      ucstring text = other.stringValue();
      setName(name);
      clear(false);
      setType(type);
      stringValue_ = std::move(text);
      break;
    }
    case RyxVariableTypeInteger:
    case RyxVariableTypePointer: {
      const long value = other.integerValue();
      // The source text travels with the number, so the copy is written out with the same
      // spelling. Both members are assigned directly below because _setIntegerValue would clear
      // the text.
      ucstring source = other.sourceText();
      setName(name);
      clear(false);
      setType(type);
      integerValue_ = value;
      sourceText_ = std::move(source);
      break;
    }
    case RyxVariableTypeFloat: {
      const double value = other.floatValue();
      ucstring source = other.sourceText();
      setName(name);
      clear(false);
      setType(type);
      floatValue_ = value;
      sourceText_ = std::move(source);
      break;
    }
    case RyxVariableTypeArray: {
      RyxVariableArray copy;
      // Recurses through nested arrays, since copyFromVariableArray calls copyFromVariable for its
      // elements. The finished list is then swapped in without another copy.
      copy.copyFromVariableArray(other.arrayValue());
      setName(name);
      clear(false);
      setType(type);
      arrayValue_.mutableVariableArray().swap(copy.mutableVariableArray());
      break;
    }
    case RyxVariableTypeList: {
      ucstringlist lines = other.listValue();
      setName(name);
      clear(false);
      setType(type);
      listValue_ = std::move(lines);
      break;
    }
    case RyxVariableTypeDate:
    case RyxVariableTypeTime:
    case RyxVariableTypeTimestamp: {
      const RyxDateTime value(other.timestampValue());
      setName(name);
      clear(false);
      setType(type);
      timestampValue_.setDateTime(value);
      break;
    }
    // For a type not listed above only the name is taken; this variable keeps its own type and
    // value.
    default:
      setName(name);
      break;
  }
}

// Builds the display form. An array holding x = 1 and an unnamed string ab gives {x=1; ab}.
// Strings inside an array are appended without quotes, so one that contains a semicolon looks like
// two entries.
ucstring RyxVariable::variableAsString() const {
  switch (type_) {
    case RyxVariableTypeString:
    case RyxVariableTypeNumericString:
      return stringValue_;
    case RyxVariableTypeInteger:
      return utf16(stringFromInteger(integerValue_));
    case RyxVariableTypeFloat:
      return utf16(stringFromDouble(floatValue_, 6));
    case RyxVariableTypeArray: {
      const RyxVariableList& items = arrayValue_.variableArray();
      // An empty array gives empty text rather than a pair of braces; nested under the name b it
      // therefore appears as b= with nothing after it.
      if (items.empty()) return ucstring();
      ucstring text(1, u'{');
      bool first = true;
      for (const RyxVariable& item : items) {
        if (!first) text.append(u"; "_uc);
        first = false;
        if (!item.name().empty()) {
          text.append(item.name());
          text.push_back(u'=');
        }
        text.append(item.variableAsString());
      }
      text.push_back(u'}');
      return text;
    }
    case RyxVariableTypeList:
      return stringlistJoinWithLineEnding(listValue_, StringLineEndingTypeCR);
    case RyxVariableTypeDate:
      return utf16(timestampValue_.dateString());
    case RyxVariableTypeTime:
      return utf16(timestampValue_.timeString(false));
    case RyxVariableTypeTimestamp:
      return utf16(timestampValue_.dateTimeString(false));
    case RyxVariableTypePointer:
      // The address is not shown, only whether it is zero.
      return integerValue_ != 0 ? u"Pointer"_uc : u"NULL"_uc;
    default:
      return ucstring();
  }
}

// Numbers are truncated toward zero, containers give their element count, and an undefined
// variable gives 0.
long RyxVariable::variableAsInteger() const {
  switch (type_) {
    case RyxVariableTypeString:
      return stringToInteger(stringValue_, 10);
    case RyxVariableTypeInteger:
    case RyxVariableTypePointer:
      return integerValue_;
    case RyxVariableTypeFloat:
      return truncateToLong(floatValue_);
    case RyxVariableTypeNumericString:
      // Goes through double, unlike a plain string, so 12.9 gives 12 and -12.9 gives -12. Whole
      // numbers beyond 2^53 may lose their last digits on the way.
      return truncateToLong(stringToDouble(stringValue_));
    case RyxVariableTypeArray:
      return static_cast<long>(arrayValue_.variableArray().size());
    case RyxVariableTypeList:
      return static_cast<long>(listValue_.size());
    case RyxVariableTypeDate:
    case RyxVariableTypeTime:
    case RyxVariableTypeTimestamp:
      return static_cast<long>(timestampValue_.seconds());
    default:
      return 0;
  }
}

// A number is true only when it is positive: -1 is false, and 0.5 is true although
// variableAsInteger gives 0 for it. Containers are true when they have elements; dates, times and
// undefined variables are false.
bool RyxVariable::variableAsBoolean() const {
  switch (type_) {
    case RyxVariableTypeString:
      return stringParseBoolean(stringValue_);
    case RyxVariableTypeInteger:
    case RyxVariableTypePointer:
      return integerValue_ > 0;
    case RyxVariableTypeFloat:
      return floatValue_ > 0;
    case RyxVariableTypeNumericString:
      return stringToDouble(stringValue_) > 0;
    case RyxVariableTypeArray:
      return !arrayValue_.variableArray().empty();
    case RyxVariableTypeList:
      return !listValue_.empty();
    default:
      return false;
  }
}

// The stored source text wins over the number, which keeps the original spelling when a value has
// not been changed since. Types other than integer and float fall through to variableAsString.
ucstring RyxVariable::variableAsSourceText() const {
  if ((type_ == RyxVariableTypeInteger || type_ == RyxVariableTypeFloat) && !sourceText_.empty())
    return sourceText_;
  if (type_ == RyxVariableTypeFloat) {
    // The shortest text that reads back as the same double, not six digits.
    char buffer[64];
    // Without a precision argument to_chars picks the shortest exact form, so 0.1 gives 0.1 and
    // 0.1234567 keeps its seven decimals. The buffer is larger than any double needs in this form;
    // the error check only guards the fall-through.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, floatValue_);
    if (ec == std::errc()) return utf16(std::string(buffer, end));
  }
  return variableAsString();
}

// Means blank or zero, depending on the type, and is not the opposite of variableAsBoolean: the
// integer -5 is neither empty nor true.
bool RyxVariable::empty() const {
  switch (type_) {
    case RyxVariableTypeString:
      return stringValue_.empty();
    case RyxVariableTypeInteger:
    case RyxVariableTypePointer:
      return integerValue_ == 0;
    case RyxVariableTypeFloat:
      return floatValue_ == 0.0;
    case RyxVariableTypeNumericString:
      // A numeric string of 0.0 counts as empty, while a plain string with the same text does not.
      return stringValue_.empty() || stringToDouble(stringValue_) == 0;
    case RyxVariableTypeArray:
      return arrayValue_.variableArray().empty();
    case RyxVariableTypeList:
      return listValue_.empty();
    // Only the date part is examined, and 1 January of year 1 stands for no date.
    case RyxVariableTypeDate: {
      const RyxDateTimeComponents d = timestampValue_.decodeDate();
      return d.year == 1 && d.month == 1 && d.day == 1;
    }
    // Midnight to the millisecond counts as empty, so a time variable cannot tell it from an unset
    // time.
    case RyxVariableTypeTime: {
      const RyxDateTimeComponents t = timestampValue_.decodeTime();
      return t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0;
    }
    // Both parts must have their blank values: midnight on a later day is not empty, nor is one
    // second past midnight on the first day.
    case RyxVariableTypeTimestamp: {
      const RyxDateTimeComponents c = timestampValue_.decodeDateTime();
      return c.year == 1 && c.month == 1 && c.day == 1 && c.hour == 0 && c.minute == 0 &&
             c.second == 0 && c.millisecond == 0;
    }
    default:
      return true;
  }
}

// The list is cleared before the value is read, so `out` must not be this variable's own list,
// whose lines would be lost. An undefined variable leaves it empty.
void RyxVariable::copyVariableToList(ucstringlist* out) const {
  if (!out) return;
  out->clear();
  switch (type_) {
    case RyxVariableTypeString:
      if (!stringValue_.empty()) stringlistAppendLines(out, stringValue_);
      break;
    case RyxVariableTypeNumericString:
      // One entry is added even when the text is empty, whereas an empty plain string adds none.
      out->push_back(stringValue_);
      break;
    case RyxVariableTypeList:
      *out = listValue_;
      break;
    case RyxVariableTypeInteger:
    case RyxVariableTypeFloat:
    case RyxVariableTypeArray:
    case RyxVariableTypeDate:
    case RyxVariableTypeTime:
    case RyxVariableTypeTimestamp:
    case RyxVariableTypePointer:
      // These types give a single entry; an array becomes one line in braces rather than a line
      // for each element.
      out->push_back(variableAsString());
      break;
    default:
      break;
  }
}

// `out` stays unchanged for undefined variables, arrays, pointers and an empty list, so the caller
// should give it a sensible value beforehand.
void RyxVariable::copyVariableToTimestamp(RyxDateTime* out) const {
  if (!out) return;
  switch (type_) {
    case RyxVariableTypeString:
      out->setDateTimeString(ucstringToUTF8String(stringValue_));
      break;
    // Seconds take the low 32 bits of the whole number, so a float or numeric string sets the
    // same time as the integer it truncates to.
    case RyxVariableTypeInteger:
      // The conversion wraps modulo 2^32: -1 becomes 4294967295 and 4294967297 becomes 1.
      out->setSeconds(static_cast<std::uint32_t>(integerValue_));
      break;
    case RyxVariableTypeFloat:
      // Converting a negative or too large double straight to an unsigned type is undefined in
      // C++. Going through long first gives -1.5 the defined result 4294967295, by way of -1.
      out->setSeconds(static_cast<std::uint32_t>(truncateToLong(floatValue_)));
      break;
    case RyxVariableTypeNumericString:
      out->setSeconds(static_cast<std::uint32_t>(truncateToLong(stringToDouble(stringValue_))));
      break;
    case RyxVariableTypeList:
      // Only the first line is used; the others are ignored.
      if (!listValue_.empty()) out->setDateTimeString(ucstringToUTF8String(listValue_.front()));
      break;
    case RyxVariableTypeDate:
    case RyxVariableTypeTime:
    case RyxVariableTypeTimestamp:
      out->setDateTime(timestampValue_);
      break;
    default:
      break;
  }
}

// ---- RyxVariableArray ------------------------------------------------------------------------

RyxVariableArray::RyxVariableArray() = default;

RyxVariableArray::RyxVariableArray(const RyxVariableArray& other) : variables_(other.variables_) {}

RyxVariableArray::RyxVariableArray(RyxVariableArray&& other) noexcept
    : variables_(std::move(other.variables_)) {}

// `other` may be the array of a variable stored in this one. The old variables move into `copy`
// and are destroyed only when it goes out of scope, after `other` has been read.
RyxVariableArray& RyxVariableArray::operator=(const RyxVariableArray& other) {
  if (this != &other) {
    RyxVariableList copy(other.variables_);
    variables_.swap(copy);
  }
  return *this;
}

RyxVariableArray::~RyxVariableArray() = default;

// Gives direct access to the list, so additions made through it bypass the name check of the add
// operations.
RyxVariableList& RyxVariableArray::mutableVariableArray() { return variables_; }
const RyxVariableList& RyxVariableArray::variableArray() const { return variables_; }

// Searches from the front and stops at the first match, so of several variables with the same name
// only the first is found. `out` is written only on success; do not use it after false.
bool RyxVariableArray::variableWithName(const ucstring& name,
                                        RyxVariableList::const_iterator& out) const {
  for (auto it = variables_.begin(); it != variables_.end(); ++it) {
    if (stringNormalizedEquals(it->nameUppercase(), name)) {
      out = it;
      return true;
    }
  }
  return false;
}

bool RyxVariableArray::mutableVariableWithName(const ucstring& name,
                                               RyxVariableList::iterator& out) {
  for (auto it = variables_.begin(); it != variables_.end(); ++it) {
    if (stringNormalizedEquals(it->nameUppercase(), name)) {
      out = it;
      return true;
    }
  }
  return false;
}

// Indexes start at 0. `out` is left alone when the index is past the end, which includes every
// index of an empty array.
bool RyxVariableArray::variableAtIndex(std::size_t index,
                                       RyxVariableList::const_iterator& out) const {
  if (index >= variables_.size()) return false;
  out = std::next(variables_.begin(), static_cast<std::ptrdiff_t>(index));
  return true;
}

// Returns the error text, with an empty string meaning the name is acceptable. The normalized name
// is checked, but the message quotes the name as the caller wrote it.
ucstring RyxVariableArray::variableNameIsValid(const ucstring& name, bool checkDuplicates) const {
  const ucstring key = stringNormalize(name);
  for (unichar c : key) {
    if (isForbiddenNameUnit(c))
      return StrCat(kInvalidVariableName) + name + kInvalidVariableNameTail;
  }
  RyxVariableList::const_iterator found;
  // A blank name is not looked up, so any number of unnamed variables can exist side by side.
  if (checkDuplicates && !key.empty() && variableWithName(key, found))
    return StrCat(kDuplicateVariableName) + name;
  return ucstring();
}

namespace {

// The name check of every add operation: a non-empty trimmed name must pass the name rule.
ucstring checkNameForAdd(const RyxVariableArray& array, const ucstring& trimmedName,
                         bool skipNameCheck) {
  if (skipNameCheck || trimmedName.empty()) return ucstring();
  // Duplicates are deliberately not checked: adding x twice stores two variables, and look-ups by
  // name then return the first.
  return array.variableNameIsValid(trimmedName, false);
}

}  // namespace

// Returns empty text on success. On an error nothing is added, and the caller gets the message to
// report.
ucstring RyxVariableArray::addVariable(const RyxVariable& variable, bool skipNameCheck) {
  ucstring error = checkNameForAdd(*this, stringTrim(variable.name()), skipNameCheck);
  if (!error.empty()) return error;
  variables_.push_back(variable);
  return ucstring();
}

namespace {

// Adds a variable of `type` named after the trimmed `name`, its value set by `setValue`, once
// the name has passed the array's checks.
template <typename SetValue>
ucstring addTypedVariable(RyxVariableArray& array, const ucstring& name, bool skipNameCheck,
                          RyxVariableType type, SetValue setValue) {
  const ucstring nameT = stringTrim(name);
  ucstring error = checkNameForAdd(array, nameT, skipNameCheck);
  if (!error.empty()) return error;
  RyxVariable variable;
  variable.setName(nameT);
  variable.clear(false);
  variable.setType(type);
  // The value goes in last because clear would wipe it, and before the variable joins the array. A
  // setter that reads from this same array therefore sees it without the new element.
  setValue(variable);
  array.mutableVariableArray().push_back(std::move(variable));
  return ucstring();
}

}  // namespace

ucstring RyxVariableArray::addIntegerVariable(const ucstring& name, long value,
                                              bool skipNameCheck) {
  return addTypedVariable(*this, name, skipNameCheck, RyxVariableTypeInteger,
                          [value](RyxVariable& v) { v._setIntegerValue(value); });
}

ucstring RyxVariableArray::addArrayVariable(const ucstring& name, const RyxVariableArray& value,
                                            bool skipNameCheck) {
  // `value` may be this array itself: its contents are copied into the new variable before that is
  // appended, so the result holds the earlier elements and does not contain itself.
  return addTypedVariable(*this, name, skipNameCheck, RyxVariableTypeArray,
                          [&value](RyxVariable& v) { v.mutableArrayValue().copyFromVariableArray(value); });
}

ucstring RyxVariableArray::addListVariable(const ucstring& name, const ucstringlist& value,
                                           bool skipNameCheck) {
  return addTypedVariable(*this, name, skipNameCheck, RyxVariableTypeList,
                          [&value](RyxVariable& v) { v.mutableListValue() = value; });
}

ucstring RyxVariableArray::addDateVariable(const ucstring& name, const RyxDateTime& value,
                                           bool skipNameCheck) {
  // The date-time is passed on whole; the type is what makes variableAsString and empty look at
  // the date part alone.
  return addTypedVariable(*this, name, skipNameCheck, RyxVariableTypeDate,
                          [&value](RyxVariable& v) { v.mutableTimestampValue().setDateTime(value); });
}

ucstring RyxVariableArray::addPointerVariable(const ucstring& name, const void* pointer,
                                              bool skipNameCheck) {
  // Only the number is kept: the variable neither owns the object nor keeps it alive. On the
  // supported platform a null pointer is stored as 0, which reads back as NULL and counts as
  // empty.
  const long address = static_cast<long>(reinterpret_cast<std::uintptr_t>(pointer));
  return addTypedVariable(*this, name, skipNameCheck, RyxVariableTypePointer,
                          [address](RyxVariable& v) { v._setIntegerValue(address); });
}

// Updates the first variable with this name or appends a new one, so repeated calls do not pile up
// duplicates as addIntegerVariable would. A blank name is refused because it could not identify a
// variable.
ucstring RyxVariableArray::setIntegerVariable(const ucstring& name, long value) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  RyxVariableList::iterator found;
  if (!mutableVariableWithName(nameT, found)) {
    variables_.emplace_back();
    found = std::prev(variables_.end());
  }
  // An existing variable takes over the spelling given here. Its previous value of whatever type
  // is cleared before the number is stored; its place in the array stays the same.
  found->setName(nameT);
  found->clear(false);
  found->setType(RyxVariableTypeInteger);
  found->_setIntegerValue(value);
  return ucstring();
}

void RyxVariableArray::removeVariable(const ucstring& name) {
  // Unnamed variables cannot be removed this way; a blank name is ignored rather than matched
  // against them.
  if (stringTrim(name).empty()) return;
  RyxVariableList::iterator found;
  // Removes the first match only. If the name was added twice, the second variable remains and is
  // the one found from then on. An unknown name changes nothing.
  if (mutableVariableWithName(name, found)) variables_.erase(found);
}

void RyxVariableArray::copyFromVariableArray(const RyxVariableArray& other) {
  if (this == &other) return;
  // Built aside and swapped in: `other` may be nested inside this array.
  RyxVariableList copy;
  for (const RyxVariable& variable : other.variableArray()) {
    copy.emplace_back();
    copy.back().copyFromVariable(variable);
  }
  // The previous variables are released with `copy` at the end of the function, once `other` is no
  // longer needed. The former contents are replaced, not merged.
  variables_.swap(copy);
}
