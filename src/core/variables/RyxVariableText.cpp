// The name=value text syntax of RyxVariableArray: the parser, the type inference that turns a
// value's text into a typed variable, the typed adding and setting from text, and the writer.
//
// Syntax in brief: items are separated by ';' (and ',' on request) or by the line end; a value
// is bare, quoted ("..." or '...', with backslash escapes) or braced ({...}, a nested array);
// "<CR>" inside a value stands for a line break; an item without '=' is an unnamed value.
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

#include "core/variables/RyxVariable.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

namespace {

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

bool failNextScratchAllocation = false;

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

// The trimmed text without its enclosing pair of matching quotes, or the text untrimmed.
ucstring unquote(const ucstring& text) {
  const ucstring trimmed = stringTrim(text);
  if (!trimmed.empty() && isQuote(trimmed.front()) && trimmed.back() == trimmed.front())
    return trimmed.size() < 2 ? ucstring() : trimmed.substr(1, trimmed.size() - 2);
  return text;
}

ucstringlist linesOf(const ucstring& text) {
  ucstringlist lines;
  stringlistAppendLines(&lines, text);
  return lines;
}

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

ucstring_view trimView(ucstring_view text) { return stringTrimView(text); }

ucstring parseBracedArrayView(const ucstring& nameT, ucstring_view text, RyxVariableArray* out);
// addVariable and setVariable on a text that may lie inside a longer one.
ucstring addVariableFromText(RyxVariableArray& array, const ucstring& name, ucstring_view text,
                             bool skipNameCheck);
ucstring setVariableFromText(RyxVariableArray& array, const ucstring& name, ucstring_view text);

// Collects the units of a name or value and appends them to it in chunks of 63.
class ScratchBuffer {
 public:
  static constexpr std::size_t kUnits = 64;

  bool allocate() {
    if (failNextScratchAllocation) {
      failNextScratchAllocation = false;
      return false;
    }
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
  VariableTextParser(RyxVariableArray& array, const ucstringlist& lines, bool addMode,
                     bool commaIsDelimiter, bool lineEndEndsValue)
      : array_(array),
        lines_(&lines),
        addMode_(addMode),
        commaIsDelimiter_(commaIsDelimiter),
        lineEndEndsValue_(lineEndEndsValue) {}
  // Reads the inside of a braced value where it lies: a nested array is parsed in the text of
  // the array around it, so that deep nesting costs no copy per level.
  VariableTextParser(RyxVariableArray& array, ucstring_view text)
      : array_(array),
        addMode_(false),
        commaIsDelimiter_(false),
        lineEndEndsValue_(false),
        inPlace_(true),
        text_(trimView(text)) {}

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
  void enterBraces() {
    state_ = State::Braces;
    bracedInPlace_ = inPlace_;
    braceStart_ = braceEnd_ = position_ - 1;
  }
  bool isKnownName(const ucstring& name);

  std::size_t lineCount() const { return inPlace_ ? 1 : lines_->size(); }
  void startLine(std::size_t index) {
    if (!inPlace_) {
      line_ = stringTrim((*lines_)[index]);
      text_ = line_;
    }
    position_ = 0;
  }
  // The braced value just read: in place, or collected.
  ucstring_view bracedValue() const {
    return bracedInPlace_ ? text_.substr(braceStart_, braceEnd_ - braceStart_) : ucstring_view(value_);
  }

  RyxVariableArray& array_;
  const ucstringlist* lines_ = nullptr;
  const bool addMode_;
  const bool commaIsDelimiter_;
  const bool lineEndEndsValue_;

  ScratchBuffer scratch_;
  const bool inPlace_ = false;
  std::size_t lineIndex_ = 0;
  ucstring line_;
  // The current line, trimmed; read as if a blank followed it.
  ucstring_view text_;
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
  // In place, a braced value is kept as its bounds in text_.
  bool bracedInPlace_ = false;
  std::size_t braceStart_ = 0;
  std::size_t braceEnd_ = 0;

  // The keys of the array's variables, for the duplicate test of addMode: the same answer as
  // a walk through the array, without walking it once per item.
  std::unordered_set<ucstring> knownKeys_;
  bool knownKeysBuilt_ = false;
};

void VariableTextParser::readNext() {
  if (position_ > text_.size()) {
    if (lineIndex_ + 1 >= lineCount()) {
      exhausted_ = true;
      return;
    }
    ++lineIndex_;
    startLine(lineIndex_);
    if (state_ == State::Value) addToValue(kCR);
  }
  ch_ = position_ < text_.size() ? text_[position_] : u' ';
  ++position_;
  lineEnd_ = position_ == text_.size() + 1;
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
  // A value read in place lies inside a text whose markers were replaced before.
  if (!bracedInPlace_) stringReplaceAllInPlace(&value_, kLineBreakMarker, ucstring(1, kCR), false);
  const ucstring_view value = bracedValue();
  if (!addMode_) {
    if (name_.empty()) return addVariableFromText(array_, ucstring(), value, false);
    return setVariableFromText(array_, name_, value);
  }
  ucstring error = addVariableFromText(array_, name_, value, !name_.empty());
  if (error.empty() && knownKeysBuilt_)
    knownKeys_.insert(array_.variableArray().back().nameUppercase());
  return error;
}

ucstring VariableTextParser::run() {
  if (lineCount() == 0) return ucstring();
  if (!scratch_.allocate()) return kBufferAllocationFailed;
  startLine(0);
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
        bracedInPlace_ = false;
        if (ch_ == u'{')
          enterBraces();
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
            enterBraces();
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
          if (!name_.empty()) return message(kBracesNamed, name_);
          if (bracedInPlace_)
            return message(kBracesUnnamed, ucstring(text_.substr(braceStart_)) + unichar(' '));
          return message(kBracesUnnamed, value_);
        }
        if (ch_ == u'}')
          --depth_;
        else if (ch_ == u'{')
          ++depth_;
        if (bracedInPlace_)
          braceEnd_ = position_;
        else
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
          name_ = bracedInPlace_ ? ucstring(bracedValue()) : std::move(value_);
          value_.clear();
          bracedInPlace_ = false;
          readInto(State::Equals);
        } else if (ch_ == u'=') {
          return message(kUnexpectedEquals, name_);
        } else if (!name_.empty()) {
          return message(kExpectedSemicolon, name_);
        } else {
          return message(kExpectedDelimiter, ucstring(bracedValue()));
        }
        break;
    }
  }
}

ucstring parseBracedArrayView(const ucstring& nameT, ucstring_view text, RyxVariableArray* out) {
  const ucstring_view valueT = trimView(text);
  if (valueT.empty()) return ucstring();
  if (valueT.size() < 2 || valueT.front() != u'{' || valueT.back() != u'}')
    return arrayMessage(kBracesNotFound, nameT);
  const ucstring_view inside = trimView(valueT.substr(1, valueT.size() - 2));
  if (inside.empty()) return ucstring();
  if (arrayNesting >= kMaxArrayNesting) return arrayMessage(kBracesNestedTooDeeply, nameT);
  struct Nesting {
    Nesting() { ++arrayNesting; }
    ~Nesting() { --arrayNesting; }
  } nesting;
  VariableTextParser parser(*out, inside);
  return parser.run();
}

ucstring addArrayFromText(RyxVariableArray& array, const ucstring& nameT, ucstring_view text) {
  RyxVariableArray value;
  ucstring error = parseBracedArrayView(nameT, text, &value);
  if (!error.empty()) return error;
  appendNew(array, nameT, RyxVariableTypeArray, [&](RyxVariable& v) {
    v.mutableArrayValue().mutableVariableArray().swap(value.mutableVariableArray());
  });
  return ucstring();
}

ucstring setArrayFromText(RyxVariableArray& array, const ucstring& nameT, ucstring_view text) {
  RyxVariableArray value;
  ucstring error = parseBracedArrayView(nameT, text, &value);
  if (!error.empty()) return error;
  setByName(array, nameT, RyxVariableTypeArray, [&](RyxVariable& v) {
    v.mutableArrayValue().mutableVariableArray().swap(value.mutableVariableArray());
  });
  return ucstring();
}

ucstring addVariableFromText(RyxVariableArray& array, const ucstring& name, ucstring_view text,
                             bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  const ucstring_view valueT = trimView(text);
  if (valueT.empty()) {
    if (nameT.empty()) return array.addStringVariable(ucstring(), ucstring(), true);
    return array.addStringVariable(nameT, ucstring(), skipNameCheck);
  }
  if (!skipNameCheck) {
    ucstring error = array.variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  const unichar first = valueT.front();
  if (isQuote(first)) {
    if (valueT.back() != first) return message(kQuoteNotMatched, nameT);
    const ucstring value(valueT);
    return hasLineBreak(value) ? array.addListVariable(nameT, value, true)
                               : array.addStringVariable(nameT, value, true);
  }
  if (first == u'{') {
    if (valueT.back() != u'}') return message(kClosingBraceNotFound, nameT);
    return addArrayFromText(array, nameT, valueT);
  }
  const ucstring value(valueT);
  bool hasPoint = false;
  if (isNumberText(value, &hasPoint)) {
    ucstring error = hasPoint ? array.addFloatVariable(nameT, value, true)
                              : array.addIntegerVariable(nameT, value, true);
    if (error.empty()) array.mutableVariableArray().back().mutableSourceText() = value;
    return error;
  }
  if (hasLineBreak(value)) return array.addListVariable(nameT, value, true);
  return array.addStringVariable(nameT, ucstring(text), true);
}

ucstring setVariableFromText(RyxVariableArray& array, const ucstring& name, ucstring_view text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  const ucstring_view valueT = trimView(text);
  if (valueT.empty()) {
    RyxVariableList::iterator found;
    if (array.mutableVariableWithName(nameT, found)) {
      const RyxVariableType type = found->type();
      found->clear(false);
      found->setType(type);
    }
    return ucstring();
  }
  const unichar first = valueT.front();
  if (isQuote(first)) {
    if (valueT.back() != first) return message(kQuoteNotMatched, nameT);
    const ucstring value(valueT);
    return hasLineBreak(value) ? array.setListVariable(nameT, value)
                               : array.setStringVariable(nameT, value);
  }
  if (first == u'{') {
    if (valueT.back() != u'}') return message(kClosingBraceNotFound, nameT);
    return setArrayFromText(array, nameT, valueT);
  }
  const ucstring value(valueT);
  bool hasPoint = false;
  if (isNumberText(value, &hasPoint)) {
    ucstring error =
        hasPoint ? array.setFloatVariable(nameT, value) : array.setIntegerVariable(nameT, value);
    RyxVariableList::iterator found;
    if (error.empty() && array.mutableVariableWithName(nameT, found))
      found->mutableSourceText() = value;
    return error;
  }
  if (hasLineBreak(value)) return array.setListVariable(nameT, value);
  return array.setStringVariable(nameT, ucstring(text));
}

// The text of a string or list for a quoted line: '\', '"' and ';' escaped, each line break
// (CR, LF or CR LF) as "<CR>", so that the reader gives back the same text and lines.
void appendQuoted(ucstring* line, const ucstring& text) {
  line->push_back(u'"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unichar c = text[i];
    if (c == u'\\' || c == u'"' || c == u';') {
      line->push_back(u'\\');
      line->push_back(c);
    } else if (c == kCR || c == kLF) {
      if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF) ++i;
      line->append(kLineBreakMarker);
    } else {
      line->push_back(c);
    }
  }
  line->push_back(u'"');
}

}  // namespace

namespace RyxVariableInternal {
void failNextScratchAllocation() { ::failNextScratchAllocation = true; }
}  // namespace RyxVariableInternal

// ---- Parsing ---------------------------------------------------------------------------------

ucstring RyxVariableArray::parseVariables(const ucstringlist& lines, bool addMode,
                                          bool commaIsDelimiter, bool lineEndEndsValue) {
  VariableTextParser parser(*this, lines, addMode, commaIsDelimiter, lineEndEndsValue);
  return parser.run();
}

ucstring RyxVariableArray::parseVariables(const ucstring& text, bool addMode, bool commaIsDelimiter,
                                          bool lineEndEndsValue) {
  return parseVariables(ucstringlist{text}, addMode, commaIsDelimiter, lineEndEndsValue);
}

// ---- Type inference --------------------------------------------------------------------------

ucstring RyxVariableArray::addVariable(const ucstring& name, const ucstring& text,
                                       bool skipNameCheck) {
  return addVariableFromText(*this, name, text, skipNameCheck);
}

ucstring RyxVariableArray::setVariable(const ucstring& name, const ucstring& text) {
  return setVariableFromText(*this, name, text);

}

// ---- Typed adding and setting from text ------------------------------------------------------

ucstring RyxVariableArray::addStringVariable(const ucstring& name, const ucstring& text,
                                             bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  if (!skipNameCheck && !nameT.empty()) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  ucstring value = unquote(text);
  appendNew(*this, nameT, RyxVariableTypeString,
            [&](RyxVariable& v) { v.mutableStringValue() = std::move(value); });
  return ucstring();
}

ucstring RyxVariableArray::addListVariable(const ucstring& name, const ucstring& text,
                                           bool skipNameCheck) {
  return addListVariable(name, linesOf(unquote(text)), skipNameCheck);
}

ucstring RyxVariableArray::addArrayVariable(const ucstring& name, const ucstring& text,
                                            bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  if (!skipNameCheck && !nameT.empty()) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  return addArrayFromText(*this, nameT, text);
}

ucstring RyxVariableArray::addIntegerVariable(const ucstring& name, const ucstring& text,
                                              bool skipNameCheck) {
  return addIntegerVariable(name, stringToInteger(stringTrim(text), 10), skipNameCheck);
}

ucstring RyxVariableArray::addFloatVariable(const ucstring& name, const ucstring& text,
                                            bool skipNameCheck) {
  const ucstring nameT = stringTrim(name);
  if (!skipNameCheck && !nameT.empty()) {
    ucstring error = variableNameIsValid(nameT, false);
    if (!error.empty()) return error;
  }
  const double value = stringToDouble(stringTrim(text));
  appendNew(*this, nameT, RyxVariableTypeFloat, [&](RyxVariable& v) { v._setFloatValue(value); });
  return ucstring();
}

ucstring RyxVariableArray::setStringVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  ucstring value = unquote(text);
  setByName(*this, nameT, RyxVariableTypeString,
            [&](RyxVariable& v) { v.mutableStringValue() = std::move(value); });
  return ucstring();
}

ucstring RyxVariableArray::setListVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  ucstringlist lines = linesOf(unquote(text));
  setByName(*this, nameT, RyxVariableTypeList,
            [&](RyxVariable& v) { v.mutableListValue() = std::move(lines); });
  return ucstring();
}

ucstring RyxVariableArray::setArrayVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  return setArrayFromText(*this, nameT, text);
}

ucstring RyxVariableArray::setIntegerVariable(const ucstring& name, const ucstring& text) {
  return setIntegerVariable(name, stringToInteger(stringTrim(text), 10));
}

ucstring RyxVariableArray::setFloatVariable(const ucstring& name, const ucstring& text) {
  const ucstring nameT = stringTrim(name);
  if (nameT.empty()) return kVariableNameBlank;
  const double value = stringToDouble(stringTrim(text));
  setByName(*this, nameT, RyxVariableTypeFloat, [&](RyxVariable& v) { v._setFloatValue(value); });
  return ucstring();
}

// ---- Writing ---------------------------------------------------------------------------------

void RyxVariableArray::copyVariablesToList(ucstringlist* out, bool quoteStrings,
                                           bool skipLists) const {
  if (!out || variables_.empty()) return;
  out->clear();
  for (const RyxVariable& variable : variables_) {
    const RyxVariableType type = variable.type();
    if (type == RyxVariableTypeList && skipLists) continue;
    ucstring line;
    if (!variable.name().empty()) {
      line.append(variable.name());
      line.push_back(u'=');
    }
    if (type == RyxVariableTypeString || type == RyxVariableTypeList) {
      const ucstring text = type == RyxVariableTypeString
                                ? variable.stringValue()
                                : stringlistJoinWithString(variable.listValue(), kLineBreakMarker);
      if (quoteStrings)
        appendQuoted(&line, text);
      else
        line.append(text);
    } else {
      line.append(variable.variableAsString());
    }
    out->push_back(std::move(line));
  }
}
