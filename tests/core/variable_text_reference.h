// The name=value reader as it was before it was made fast, kept as the reference that the
// differential test compares the library's reader with. It uses only the array's typed
// operations; every text operation (the reader, the type inference, the typed adding and
// setting from text) is its own copy.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "core/variables/RyxVariable.h"

namespace variable_text_reference {


const ucstring kBufferAllocationFailed = u"Could not allocate memory for buffer."_uc;
const ucstring kVariableNameBlank = u"Variable Name was blank."_uc;
constexpr char16_t kEndingQuoteNamed[] = u"Ending Quote not Found for Variable named ";
constexpr char16_t kEndingQuoteUnnamed[] = u"Ending Quote not Found for Unnamed Variable ";
constexpr char16_t kBracesNamed[] =
    u"The number of closing Curly Brackets does not Match the number of opening Curly Brackets "
    u"for Variable named ";
constexpr char16_t kBracesUnnamed[] =
    u"The number of closing Curly Brackets does not Match the number of opening Curly Brackets "
    u"for Unnamed Variable ";
constexpr char16_t kUnexpectedEquals[] =
    u"Unexpected Equals after the Value for the Variable named ";
constexpr char16_t kExpectedSemicolon[] =
    u"Expected a Semicolon after the Value for the Variable named ";
constexpr char16_t kExpectedDelimiter[] = u"Expected a Delimiter after the Value ";
constexpr char16_t kQuoteNotMatched[] =
    u"Ending Quote Not Found or Not Matched for String Variable named ";
constexpr char16_t kClosingBraceNotFound[] =
    u"Closing Curly Bracket Not Found for Array Variable named ";
constexpr char16_t kBracesNotFound[] = u"Start and End Curly Brackets not found for Array Variable";
constexpr char16_t kBracesNestedTooDeeply[] =
    u"Curly Brackets are nested too deeply for Array Variable";

const ucstring kLineBreakMarker = u"<CR>"_uc;

constexpr unichar kCR = 0x0D;
constexpr unichar kLF = 0x0A;

// Arrays inside arrays are parsed recursively; beyond this depth a braced value is refused
// rather than running a (worker) thread out of stack.
constexpr int kMaxArrayNesting = 100;
thread_local int arrayNesting = 0;


// head + text + "."
ucstring message(const char16_t* head, const ucstring& text) { return StrCat(head) + text + u'.'; }

// head, then " named " + name when there is a name, then ".".
ucstring arrayMessage(const char16_t* head, const ucstring& name) {
  if (name.empty()) return StrCat(head) + u'.';
  return StrCat(head) + u" named " + name + u'.';
}

bool isQuote(unichar c) { return c == u'"' || c == u'\''; }

bool hasLineBreak(const ucstring& text) {
  for (unichar c : text)
    if (c == kCR || c == kLF) return true;
  return false;
}

bool isDigit(unichar c) { return c >= u'0' && c <= u'9'; }

// A digit, '-' or '.' first, only digits and at most one '.' after it, and not "-" or "." alone.
bool isNumberText(const ucstring& text, bool* hasPoint) {
  if (text.empty()) return false;
  const unichar first = text.front();
  if (!isDigit(first) && first != u'-' && first != u'.') return false;
  if (text.size() == 1 && !isDigit(first)) return false;
  int points = first == u'.' ? 1 : 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == u'.')
      ++points;
    else if (!isDigit(text[i]))
      return false;
  }
  if (points > 1) return false;
  *hasPoint = points == 1;
  return true;
}

// The trimmed text without its enclosing pair of matching quotes, or the text untrimmed; a
// lone quote is no pair.
ucstring unquote(const ucstring& text) {
  const ucstring trimmed = stringTrim(text);
  if (trimmed.size() >= 2 && isQuote(trimmed.front()) && trimmed.back() == trimmed.front())
    return trimmed.substr(1, trimmed.size() - 2);
  return text;
}

ucstringlist linesOf(const ucstring& text) {
  ucstringlist lines;
  stringlistAppendLines(&lines, text);
  return lines;
}

// The old member functions, over any array.
class Ref {
 public:
  explicit Ref(RyxVariableArray& array) : a_(array) {}

  ucstring parseVariables(const ucstringlist& lines, bool addMode, bool commaIsDelimiter,
                          bool lineEndEndsValue);
  ucstring parseVariables(const ucstring& text, bool addMode, bool commaIsDelimiter,
                          bool lineEndEndsValue);
  ucstring addVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring setVariable(const ucstring& name, const ucstring& text);
  ucstring addStringVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring addListVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring addArrayVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring addIntegerVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring addFloatVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring setStringVariable(const ucstring& name, const ucstring& text);
  ucstring setListVariable(const ucstring& name, const ucstring& text);
  ucstring setArrayVariable(const ucstring& name, const ucstring& text);
  ucstring setIntegerVariable(const ucstring& name, const ucstring& text);
  ucstring setFloatVariable(const ucstring& name, const ucstring& text);

  // The typed operations are the array's own.
  ucstring addListVariable(const ucstring& name, const ucstringlist& value, bool skipNameCheck) {
    return a_.addListVariable(name, value, skipNameCheck);
  }
  ucstring addIntegerVariable(const ucstring& name, long value, bool skipNameCheck) {
    return a_.addIntegerVariable(name, value, skipNameCheck);
  }
  ucstring setIntegerVariable(const ucstring& name, long value) {
    return a_.setIntegerVariable(name, value);
  }
  ucstring variableNameIsValid(const ucstring& name, bool checkDuplicates) const {
    return a_.variableNameIsValid(name, checkDuplicates);
  }
  bool mutableVariableWithName(const ucstring& name, RyxVariableList::iterator& out) {
    return a_.mutableVariableWithName(name, out);
  }
  const RyxVariableList& variableArray() const { return a_.variableArray(); }

 private:
  RyxVariableArray& a_;
};

// Sets the first variable of that name (renaming it to `nameT`) or appends one, then lets
// `fill` store the value.
template <class Fill>
void setByName(RyxVariableArray& array, const ucstring& nameT, RyxVariableType type, Fill fill) {
  RyxVariableList& list = array.mutableVariableArray();
  RyxVariableList::iterator found;
  if (!array.mutableVariableWithName(nameT, found)) {
    list.emplace_back();
    found = std::prev(list.end());
  }
  found->setName(nameT);
  found->clear(false);
  found->setType(type);
  fill(*found);
}

template <class Fill>
void appendNew(RyxVariableArray& array, const ucstring& nameT, RyxVariableType type, Fill fill) {
  RyxVariable variable;
  variable.setName(nameT);
  variable.clear(false);
  variable.setType(type);
  fill(variable);
  array.mutableVariableArray().push_back(std::move(variable));
}

// Reads the array inside braces; `nameT` is only for the messages. An empty text is an empty
// array.
ucstring parseBracedArray(const ucstring& nameT, const ucstring& text, RyxVariableArray* out) {
  const ucstring valueT = stringTrim(text);
  if (valueT.empty()) return ucstring();
  if (valueT.size() < 2 || valueT.front() != u'{' || valueT.back() != u'}')
    return arrayMessage(kBracesNotFound, nameT);
  const ucstring inside = stringTrim(valueT.substr(1, valueT.size() - 2));
  if (inside.empty()) return ucstring();
  if (arrayNesting >= kMaxArrayNesting) return arrayMessage(kBracesNestedTooDeeply, nameT);
  struct Nesting {
    Nesting() { ++arrayNesting; }
    ~Nesting() { --arrayNesting; }
  } nesting;
  return Ref(*out).parseVariables(inside, false, false, false);
}

// Collects the units of a name or value and appends them to it in chunks of 63.
class ScratchBuffer {
 public:
  static constexpr std::size_t kUnits = 64;

  bool allocate() {
    units_.reset(new (std::nothrow) unichar[kUnits]);
    return units_ != nullptr;
  }
  void add(ucstring* target, unichar c) {
    if (target != target_) {
      flush();
      target_ = target;
    }
    units_[count_++] = c;
    if (count_ == kUnits - 1) flush();
  }
  void flush() {
    if (count_ != 0) target_->append(units_.get(), count_);
    count_ = 0;
  }

 private:
  std::unique_ptr<unichar[]> units_;
  std::size_t count_ = 0;
  ucstring* target_ = nullptr;
};

// One run of the parser over a list of lines.
class VariableTextParser {
 public:
  VariableTextParser(Ref& array, const ucstringlist& lines, bool addMode,
                     bool commaIsDelimiter, bool lineEndEndsValue)
      : array_(array),
        lines_(lines),
        addMode_(addMode),
        commaIsDelimiter_(commaIsDelimiter),
        lineEndEndsValue_(lineEndEndsValue) {}

  ucstring run();

 private:
  enum class State { Start, Blanks, Name, Equals, OpenQuote, Value, Braces, AfterValue };

  void readNext();
  bool isDelimiter(unichar c) const { return c == u';' || (commaIsDelimiter_ && c == u','); }
  bool endsItem() const {
    return exhausted_ || isDelimiter(ch_) || (lineEnd_ && lineEndEndsValue_);
  }
  void readInto(State state) {
    state_ = state;
    readNext();
  }
  void readIntoBlanksThen(State waiting) {
    waiting_ = waiting;
    readInto(State::Blanks);
  }
  void addToName(unichar c) { scratch_.add(&name_, c); }
  void addToValue(unichar c) { scratch_.add(&value_, c); }
  ucstring finishItem();
  bool isKnownName(const ucstring& name);

  Ref& array_;
  const ucstringlist& lines_;
  const bool addMode_;
  const bool commaIsDelimiter_;
  const bool lineEndEndsValue_;

  ScratchBuffer scratch_;
  std::size_t lineIndex_ = 0;
  ucstring line_;
  std::size_t position_ = 0;
  unichar ch_ = 0;
  bool lineEnd_ = false;
  bool exhausted_ = false;

  State state_ = State::Start;
  State waiting_ = State::Start;
  ucstring name_;
  ucstring value_;
  int quote_ = -1;  // the open quote character, -1 when none
  long depth_ = 0;
  bool escape_ = false;

  // The keys of the array's variables, for the duplicate test of addMode: the same answer as
  // a walk through the array, without walking it once per item.
  std::unordered_set<ucstring> knownKeys_;
  bool knownKeysBuilt_ = false;
};

void VariableTextParser::readNext() {
  if (position_ >= line_.size()) {
    if (lineIndex_ + 1 >= lines_.size()) {
      exhausted_ = true;
      return;
    }
    ++lineIndex_;
    line_ = stringTrim(lines_[lineIndex_]);
    line_.push_back(u' ');
    position_ = 0;
    if (state_ == State::Value) addToValue(kCR);
  }
  ch_ = line_[position_++];
  lineEnd_ = position_ == line_.size();
}

bool VariableTextParser::isKnownName(const ucstring& name) {
  if (!knownKeysBuilt_) {
    for (const RyxVariable& variable : array_.variableArray())
      knownKeys_.insert(variable.nameUppercase());
    knownKeysBuilt_ = true;
  }
  return knownKeys_.count(stringNormalize(name)) != 0;
}

ucstring VariableTextParser::finishItem() {
  scratch_.flush();
  stringReplaceAllInPlace(&value_, kLineBreakMarker, ucstring(1, kCR), false);
  if (!addMode_) {
    if (name_.empty()) return array_.addVariable(ucstring(), value_, false);
    return array_.setVariable(name_, value_);
  }
  ucstring error = array_.addVariable(name_, value_, !name_.empty());
  if (error.empty() && knownKeysBuilt_)
    knownKeys_.insert(array_.variableArray().back().nameUppercase());
  return error;
}

ucstring VariableTextParser::run() {
  if (lines_.empty()) return ucstring();
  if (!scratch_.allocate()) return kBufferAllocationFailed;
  line_ = stringTrim(lines_[0]);
  line_.push_back(u' ');
  readNext();

  for (;;) {
    switch (state_) {
      case State::Start:
        if (exhausted_) return ucstring();
        scratch_.flush();
        name_.clear();
        value_.clear();
        quote_ = -1;
        depth_ = 0;
        escape_ = false;
        if (ch_ == u'{')
          state_ = State::Braces;
        else if (isQuote(ch_))
          state_ = State::OpenQuote;
        else
          state_ = State::Name;
        break;

      case State::Blanks:
        if ((ch_ == u' ' || ch_ == u'\t') && !exhausted_ && !(lineEnd_ && lineEndEndsValue_))
          readNext();
        else
          state_ = waiting_;
        break;

      case State::Name:
        if (endsItem()) {
          scratch_.flush();
          value_ = std::move(name_);
          name_.clear();
          state_ = State::AfterValue;
        } else if (ch_ == u'=') {
          scratch_.flush();
          name_ = stringTrim(name_);
          ucstring error = array_.variableNameIsValid(name_, addMode_ && isKnownName(name_));
          if (!error.empty()) return error;
          readInto(State::Equals);
        } else {
          addToName(ch_);
          readNext();
        }
        break;

      case State::Equals:
        if (endsItem()) {
          scratch_.flush();
          value_.clear();
          state_ = State::AfterValue;
        } else {
          escape_ = false;
          if (ch_ == u'{')
            state_ = State::Braces;
          else if (isQuote(ch_))
            state_ = State::OpenQuote;
          else
            state_ = State::Value;
        }
        break;

      case State::OpenQuote:
        addToValue(ch_);
        quote_ = ch_;
        readInto(State::Value);
        break;

      case State::Value:
        if (exhausted_ || (isDelimiter(ch_) && !escape_) || (lineEnd_ && lineEndEndsValue_)) {
          if (quote_ < 0) {
            state_ = State::AfterValue;
            break;
          }
          scratch_.flush();
          return name_.empty() ? message(kEndingQuoteUnnamed, value_)
                               : message(kEndingQuoteNamed, name_);
        }
        if (ch_ == quote_ && !escape_) {
          addToValue(ch_);
          quote_ = -1;  // closed: a bare value after a later '=' is not inside it
          readIntoBlanksThen(State::AfterValue);
        } else if (ch_ == u'\\' && !escape_) {
          escape_ = true;
          readNext();
        } else if (escape_) {
          if (!isQuote(ch_) && ch_ != u'\\' && !isDelimiter(ch_)) addToValue(u'\\');
          addToValue(ch_);
          escape_ = false;
          readNext();
        } else {
          addToValue(ch_);
          readNext();
        }
        break;

      case State::Braces:
        if (exhausted_) {
          scratch_.flush();
          return name_.empty() ? message(kBracesUnnamed, value_) : message(kBracesNamed, name_);
        }
        if (ch_ == u'}')
          --depth_;
        else if (ch_ == u'{')
          ++depth_;
        addToValue(ch_);
        if (depth_ <= 0)
          readIntoBlanksThen(State::AfterValue);
        else
          readNext();
        break;

      case State::AfterValue:
        scratch_.flush();
        if (endsItem()) {
          ucstring error = finishItem();
          if (!error.empty()) return error;
          if (exhausted_) return ucstring();
          readIntoBlanksThen(State::Start);
        } else if (ch_ == u'=' && name_.empty()) {
          name_ = std::move(value_);
          value_.clear();
          readInto(State::Equals);
        } else if (ch_ == u'=') {
          return message(kUnexpectedEquals, name_);
        } else if (!name_.empty()) {
          return message(kExpectedSemicolon, name_);
        } else {
          return message(kExpectedDelimiter, value_);
        }
        break;
    }
  }
}


// ---- Parsing ---------------------------------------------------------------------------------

ucstring Ref::parseVariables(const ucstringlist& lines, bool addMode,
                                          bool commaIsDelimiter, bool lineEndEndsValue) {
  VariableTextParser parser(*this, lines, addMode, commaIsDelimiter, lineEndEndsValue);
  return parser.run();
}

ucstring Ref::parseVariables(const ucstring& text, bool addMode, bool commaIsDelimiter,
                                          bool lineEndEndsValue) {
  return parseVariables(ucstringlist{text}, addMode, commaIsDelimiter, lineEndEndsValue);
}

// ---- Type inference --------------------------------------------------------------------------

ucstring Ref::addVariable(const ucstring& name, const ucstring& text,
                                       bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  const ucstring valueT = stringTrim(text);
  if (valueT.empty()) {
    if (nameT.empty()) return addStringVariable(ucstring(), ucstring(), true);
    return addStringVariable(nameT, ucstring(), skipNameCheck);
  }
  if (!skipNameCheck) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  const unichar first = valueT.front();
  if (isQuote(first) && valueT.size() >= 2) {
    if (valueT.back() != first) return message(kQuoteNotMatched, nameT);
    return hasLineBreak(valueT) ? addListVariable(nameT, valueT, true)
                                : addStringVariable(nameT, valueT, true);
  }
  if (first == u'{') {
    if (valueT.back() != u'}') return message(kClosingBraceNotFound, nameT);
    return addArrayVariable(nameT, valueT, true);
  }
  bool hasPoint = false;
  if (isNumberText(valueT, &hasPoint)) {
    ucstring error = hasPoint ? addFloatVariable(nameT, valueT, true)
                              : addIntegerVariable(nameT, valueT, true);
    if (error.empty()) a_.mutableVariableArray().back().mutableSourceText() = valueT;
    return error;
  }
  if (hasLineBreak(valueT)) return addListVariable(nameT, valueT, true);
  return addStringVariable(nameT, text, true);
}

ucstring Ref::setVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  const ucstring valueT = stringTrim(text);
  if (valueT.empty()) {
    RyxVariableList::iterator found;
    if (mutableVariableWithName(nameT, found)) {
      const RyxVariableType type = found->type();
      found->clear(false);
      found->setType(type);
    }
    return ucstring();
  }
  const unichar first = valueT.front();
  if (isQuote(first) && valueT.size() >= 2) {
    if (valueT.back() != first) return message(kQuoteNotMatched, nameT);
    return hasLineBreak(valueT) ? setListVariable(nameT, valueT) : setStringVariable(nameT, valueT);
  }
  if (first == u'{') {
    if (valueT.back() != u'}') return message(kClosingBraceNotFound, nameT);
    return setArrayVariable(nameT, valueT);
  }
  bool hasPoint = false;
  if (isNumberText(valueT, &hasPoint)) {
    ucstring error = hasPoint ? setFloatVariable(nameT, valueT) : setIntegerVariable(nameT, valueT);
    RyxVariableList::iterator found;
    if (error.empty() && mutableVariableWithName(nameT, found)) found->mutableSourceText() = valueT;
    return error;
  }
  if (hasLineBreak(valueT)) return setListVariable(nameT, valueT);
  return setStringVariable(nameT, text);
}

// ---- Typed adding and setting from text ------------------------------------------------------

ucstring Ref::addStringVariable(const ucstring& name, const ucstring& text,
                                             bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  if (!skipNameCheck && !nameT.empty()) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  ucstring value = unquote(text);
  appendNew(a_, nameT, RyxVariableTypeString,
            [&](RyxVariable& v) { v.mutableStringValue() = std::move(value); });
  return ucstring();
}

ucstring Ref::addListVariable(const ucstring& name, const ucstring& text,
                                           bool skipNameCheck) {
  return addListVariable(name, linesOf(unquote(text)), skipNameCheck);
}

ucstring Ref::addArrayVariable(const ucstring& name, const ucstring& text,
                                            bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  if (!skipNameCheck && !nameT.empty()) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  RyxVariableArray value;
  ucstring error = parseBracedArray(nameT, text, &value);
  if (!error.empty()) return error;
  appendNew(a_, nameT, RyxVariableTypeArray, [&](RyxVariable& v) {
    v.mutableArrayValue().mutableVariableArray().swap(value.mutableVariableArray());
  });
  return ucstring();
}

ucstring Ref::addIntegerVariable(const ucstring& name, const ucstring& text,
                                              bool skipNameCheck) {
  return addIntegerVariable(name, stringToInteger(stringTrim(text), 10), skipNameCheck);
}

ucstring Ref::addFloatVariable(const ucstring& name, const ucstring& text,
                                            bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  if (!skipNameCheck && !nameT.empty()) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  const double value = stringToDouble(stringTrim(text));
  appendNew(a_, nameT, RyxVariableTypeFloat, [&](RyxVariable& v) { v._setFloatValue(value); });
  return ucstring();
}

ucstring Ref::setStringVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  ucstring value = unquote(text);
  setByName(a_, nameT, RyxVariableTypeString,
            [&](RyxVariable& v) { v.mutableStringValue() = std::move(value); });
  return ucstring();
}

ucstring Ref::setListVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  ucstringlist lines = linesOf(unquote(text));
  setByName(a_, nameT, RyxVariableTypeList,
            [&](RyxVariable& v) { v.mutableListValue() = std::move(lines); });
  return ucstring();
}

ucstring Ref::setArrayVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  RyxVariableArray value;
  ucstring error = parseBracedArray(nameT, text, &value);
  if (!error.empty()) return error;
  setByName(a_, nameT, RyxVariableTypeArray, [&](RyxVariable& v) {
    v.mutableArrayValue().mutableVariableArray().swap(value.mutableVariableArray());
  });
  return ucstring();
}

ucstring Ref::setIntegerVariable(const ucstring& name, const ucstring& text) {
  return setIntegerVariable(name, stringToInteger(stringTrim(text), 10));
}

ucstring Ref::setFloatVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  const double value = stringToDouble(stringTrim(text));
  setByName(a_, nameT, RyxVariableTypeFloat, [&](RyxVariable& v) { v._setFloatValue(value); });
  return ucstring();
}

}  // namespace variable_text_reference
