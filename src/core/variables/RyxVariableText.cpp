// The name=value text syntax of RyxVariableArray: the parser, the type inference that turns a
// value's text into a typed variable, the typed adding and setting from text, and the writer.
//
// Syntax in brief: items are separated by ';' (and ',' on request) or by the line end; a value
// is bare, quoted ("..." or '...', with backslash escapes) or braced ({...}, a nested array);
// "<CR>" inside a value stands for a line break; an item without '=' is an unnamed value.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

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

bool hasLineBreak(ucstring_view text) {
  for (unichar c : text)
    if (c == kCR || c == kLF) return true;
  return false;
}

bool isDigit(unichar c) { return c >= u'0' && c <= u'9'; }

// A digit, '-' or '.' first, only digits and at most one '.' after it, and not "-" or "." alone.
bool isNumberText(ucstring_view text, bool* hasPoint) {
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

// The trimmed text without its enclosing pair of matching quotes, or the text untrimmed. A
// lone quote is no pair: it is the value itself.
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
  return out->parseVariables(inside, false, false, false);
}

// ---- The reader's own road ------------------------------------------------------------------
//
// The reader stores each item with the same inference as addVariable and setVariable, but on
// views of its own buffers: no trimmed or unquoted copies, the variable built in place, and the
// look-up key made once.

bool isBlank(unichar u) {
  if (u > 0x20 && u < 0x85) return false;
  switch (u) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x180E: case 0x200C: case 0x2028:
    case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return (u >= 0x09 && u <= 0x0D) || (u >= 0x2000 && u <= 0x200A);
  }
}

// The view without leading and trailing white space, as stringTrim cuts it.
ucstring_view trimmed(ucstring_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

unichar upperUnit(unichar c) { return c >= u'a' && c <= u'z' ? static_cast<unichar>(c - 32) : c; }

// stringNormalize of a text that is already trimmed.
void assignKey(ucstring* key, ucstring_view trimmedName) {
  key->resize(trimmedName.size());
  for (std::size_t i = 0; i < trimmedName.size(); ++i) (*key)[i] = upperUnit(trimmedName[i]);
}

// The units a name may not hold ($ ; ' " { }), as bits by unit value, so that the test of a
// whole name is a few instructions a unit without branches.
constexpr std::uint64_t kForbiddenBelow64 =
    (1ull << u'$') | (1ull << u';') | (1ull << u'\'') | (1ull << u'"');
constexpr std::uint64_t kForbiddenFrom64 = (1ull << (u'{' - 64)) | (1ull << (u'}' - 64));

bool hasForbiddenNameUnit(ucstring_view key) {
  std::uint64_t found = 0;
  for (unichar c : key) {
    const std::uint64_t below = c < 64 ? kForbiddenBelow64 >> c : 0;
    const std::uint64_t from = c >= 64 && c < 128 ? kForbiddenFrom64 >> (c - 64) : 0;
    found |= (below | from) & 1;
  }
  return found != 0;
}

// Every "<CR>" becomes a CR, in place.
void replaceLineBreakMarkers(ucstring* text) {
  const std::size_t first = text->find(kLineBreakMarker);
  if (first == ucstring::npos) return;
  unichar* units = text->data();
  const std::size_t size = text->size();
  std::size_t out = first;
  for (std::size_t in = first; in < size;) {
    if (units[in] == u'<' && in + 4 <= size && units[in + 1] == u'C' && units[in + 2] == u'R' &&
        units[in + 3] == u'>') {
      units[out++] = kCR;
      in += 4;
    } else {
      units[out++] = units[in++];
    }
  }
  text->resize(out);
}

void setTrimmedName(RyxVariable& variable, ucstring_view nameT) {
  variable.mutableName().assign(nameT);
  assignKey(&variable.mutableNameUppercase(), nameT);
}

// New variables are copies of `blank`, made once per reading: a fresh variable reads the clock
// for its timestamp, and the items of one reading all take that of its start.
// `key`, when given, is that of nameT.
RyxVariable& appendVariable(RyxVariableArray& array, const RyxVariable& blank, ucstring_view nameT,
                            const ucstring* key, RyxVariableType type) {
  RyxVariable& variable = array.mutableVariableArray().emplace_back(blank);
  if (key) {
    variable.mutableName().assign(nameT);
    variable.mutableNameUppercase().assign(*key);
  } else {
    setTrimmedName(variable, nameT);
  }
  variable.setType(type);
  return variable;
}

// The first variable whose key is that of the trimmed name, or null.
RyxVariable* findByName(RyxVariableArray& array, ucstring_view nameT) {
  for (RyxVariable& variable : array.mutableVariableArray()) {
    const ucstring& key = variable.nameUppercase();
    if (key.size() != nameT.size()) continue;
    std::size_t i = 0;
    while (i < key.size() && key[i] == upperUnit(nameT[i])) ++i;
    if (i == key.size()) return &variable;
  }
  return nullptr;
}

ucstring readBracedArray(ucstring_view nameT, ucstring_view valueT, const RyxVariable& blank,
                         RyxVariableArray* out);

// What the value's text says, with the text to store: the unquoted, trimmed or whole text.
struct Inferred {
  RyxVariableType type = RyxVariableTypeString;
  ucstring_view text;
};

// The type inference of addVariable and setVariable; an error text when the value is refused
// before anything is stored.
ucstring infer(ucstring_view nameT, ucstring_view text, ucstring_view valueT, Inferred* out) {
  if (valueT.empty()) {
    out->text = ucstring_view();
    return ucstring();
  }
  const unichar first = valueT.front();
  if (isQuote(first) && valueT.size() >= 2) {  // a lone quote is the value itself
    if (valueT.back() != first) return message(kQuoteNotMatched, ucstring(nameT));
    out->type = hasLineBreak(valueT) ? RyxVariableTypeList : RyxVariableTypeString;
    out->text = valueT.substr(1, valueT.size() - 2);
    return ucstring();
  }
  if (first == u'{') {
    if (valueT.back() != u'}') return message(kClosingBraceNotFound, ucstring(nameT));
    out->type = RyxVariableTypeArray;
    out->text = valueT;
    return ucstring();
  }
  bool hasPoint = false;
  if (isNumberText(valueT, &hasPoint)) {
    out->type = hasPoint ? RyxVariableTypeFloat : RyxVariableTypeInteger;
    out->text = valueT;
  } else if (hasLineBreak(valueT)) {
    out->type = RyxVariableTypeList;
    out->text = valueT;
  } else {
    out->type = RyxVariableTypeString;
    out->text = text;  // a bare string keeps its blanks
  }
  return ucstring();
}

// The lines of the text, split at CR, LF and CR LF, into an empty list: stringlistAppendLines
// without the copies.
void appendLines(ucstringlist* lines, ucstring_view text) {
  std::size_t count = 1;
  for (unichar c : text)
    if (c == kLF || c == kCR) ++count;
  lines->reserve(count);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && text[end] != kCR && text[end] != kLF) ++end;
    lines->emplace_back(text.data() + start, end - start);
    if (end == text.size()) return;
    start = end + 1;
    if (text[end] == kCR && start < text.size() && text[start] == kLF) ++start;
  }
}

// Stores a value of any type but array into a variable that is named, typed and cleared.
void fill(RyxVariable& variable, const Inferred& value) {
  switch (value.type) {
    case RyxVariableTypeInteger: {
      ucstring source(value.text);
      variable._setIntegerValue(stringToInteger(source, 10));
      variable.mutableSourceText() = std::move(source);
      break;
    }
    case RyxVariableTypeFloat: {
      ucstring source(value.text);
      variable._setFloatValue(stringToDouble(source));
      variable.mutableSourceText() = std::move(source);
      break;
    }
    case RyxVariableTypeList:
      appendLines(&variable.mutableListValue(), value.text);
      break;
    default:
      variable.mutableStringValue().assign(value.text);
      break;
  }
}

// addVariable(name, text, true) for the reader; `key`, when given, is that of the name.
ucstring appendInferred(RyxVariableArray& array, const RyxVariable& blank, ucstring_view name,
                        ucstring_view text, const ucstring* key = nullptr) {
  const ucstring_view nameT = trimmed(name);
  const ucstring_view valueT = trimmed(text);
  Inferred value;
  ucstring error = infer(nameT, text, valueT, &value);
  if (!error.empty()) return error;
  RyxVariable& variable = appendVariable(array, blank, nameT, key, value.type);
  if (value.type != RyxVariableTypeArray) {
    fill(variable, value);
    return ucstring();
  }
  error = readBracedArray(nameT, value.text, blank, &variable.mutableArrayValue());
  if (!error.empty()) array.mutableVariableArray().pop_back();
  return error;
}

// setVariable(name, text) for the reader.
ucstring setInferred(RyxVariableArray& array, const RyxVariable& blank, ucstring_view name,
                     ucstring_view text) {
  const ucstring_view nameT = trimmed(name);
  if (nameT.empty()) return kVariableNameBlank;
  const ucstring_view valueT = trimmed(text);
  if (valueT.empty()) {
    if (RyxVariable* found = findByName(array, nameT)) {
      const RyxVariableType type = found->type();
      found->clear(false);
      found->setType(type);
    }
    return ucstring();
  }
  Inferred value;
  ucstring error = infer(nameT, text, valueT, &value);
  if (!error.empty()) return error;
  RyxVariableArray items;
  if (value.type == RyxVariableTypeArray) {
    error = readBracedArray(nameT, value.text, blank, &items);
    if (!error.empty()) return error;
  }
  RyxVariable* found = findByName(array, nameT);
  if (found)
    found->clear(false);
  else
    found = &array.mutableVariableArray().emplace_back(blank);  // blank is clear
  setTrimmedName(*found, nameT);
  found->setType(value.type);
  if (value.type == RyxVariableTypeArray)
    found->mutableArrayValue().mutableVariableArray().swap(items.mutableVariableArray());
  else
    fill(*found, value);
  return ucstring();
}

// The keys of the array's variables, for the duplicate test of addMode: the same answer as a
// walk through the array, without walking it once per item. The keys are not copied: they
// point into the keys of the array's own variables, which stay where they are while the reader
// only appends. Open addressing over small slots (a hash and the key's number), so that the
// probes of a large array stay in the cache; the tables stay with the thread, so that they are
// not allocated anew by every reading.
class KeySet {
 public:
  KeySet() : tables_(std::move(threadTables())) {}
  ~KeySet() {
    if (tables_.slots.size() <= kKeptSlots) threadTables() = std::move(tables_);
  }
  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;

  // Empties the set and makes room for `count` keys without growing.
  void reset(std::size_t count) {
    tables_.keys.clear();
    tables_.keys.reserve(count);
    std::size_t size = 64;
    while (size * 5 < count * 8) size *= 2;
    if (size > tables_.slots.size()) {
      tables_.slots.clear();
      tables_.slots.resize(size);
    } else {
      std::fill(tables_.slots.begin(), tables_.slots.end(), Slot());
    }
    mask_ = tables_.slots.size() - 1;
  }
  bool contains(ucstring_view key, std::uint32_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = tables_.slots[i];
      if (slot.entry == 0) return false;
      if (slot.hash == hash && *tables_.keys[slot.entry - 1] == key) return true;
    }
  }
  void insert(const ucstring& key) { insert(key, hashOf(key)); }
  void insert(const ucstring& key, std::uint32_t hash) {
    // At most five slots in eight taken.
    if ((tables_.keys.size() + 1) * 8 > tables_.slots.size() * 5) grow();
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = tables_.slots[i];
      if (slot.entry == 0) {
        tables_.keys.push_back(&key);
        slot = Slot{hash, static_cast<std::uint32_t>(tables_.keys.size())};
        return;
      }
      if (slot.hash == hash && *tables_.keys[slot.entry - 1] == key) return;
    }
  }

  // Four units at a time: keys are mostly short.
  static std::uint32_t hashOf(ucstring_view key) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = key.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 4 <= key.size(); i += 4) {
      std::uint64_t word;
      std::memcpy(&word, key.data() + i, sizeof word);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    std::uint64_t tail = 0;
    for (; i < key.size(); ++i) tail = (tail << 16) | key[i];
    hash = (hash ^ tail) * kMultiplier;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;  // the key's number + 1; 0: free
  };
  struct Tables {
    std::vector<Slot> slots;
    std::vector<const ucstring*> keys;
  };
  static constexpr std::size_t kKeptSlots = std::size_t{1} << 17;

  static Tables& threadTables() {
    thread_local Tables tables;
    return tables;
  }
  void grow() {
    std::vector<Slot> old(tables_.slots.size() * 2);
    old.swap(tables_.slots);
    mask_ = tables_.slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t i = slot.hash & mask_;
      while (tables_.slots[i].entry != 0) i = (i + 1) & mask_;
      tables_.slots[i] = slot;
    }
  }

  Tables tables_;
  std::size_t mask_ = 0;
};

// One run of the parser over lines: each line trimmed and followed by a blank that ends it.
class VariableTextParser {
 public:
  VariableTextParser(RyxVariableArray& array, const ucstringlist& lines, bool addMode,
                     bool commaIsDelimiter, bool lineEndEndsValue)
      : array_(array),
        ownBlank_(std::in_place),
        blank_(*ownBlank_),
        lines_(&lines),
        lineCount_(lines.size()),
        addMode_(addMode),
        commaIsDelimiter_(commaIsDelimiter),
        lineEndEndsValue_(lineEndEndsValue) {}
  // A single line; `blank` as for appendVariable, null for a fresh one.
  VariableTextParser(RyxVariableArray& array, ucstring_view line, const RyxVariable* blank,
                     bool addMode, bool commaIsDelimiter, bool lineEndEndsValue)
      : array_(array),
        ownBlank_(blank ? std::nullopt : std::make_optional<RyxVariable>()),
        blank_(blank ? *blank : *ownBlank_),
        single_(line),
        lineCount_(1),
        addMode_(addMode),
        commaIsDelimiter_(commaIsDelimiter),
        lineEndEndsValue_(lineEndEndsValue) {}

  ucstring run();

 private:
  enum class State { Start, Blanks, Name, Equals, OpenQuote, Value, Braces, AfterValue };

  void loadLine(std::size_t index) {
    const ucstring_view line = trimmed(lines_ ? ucstring_view((*lines_)[index]) : single_);
    units_ = line.data();
    length_ = line.size();
    position_ = 0;
  }
  void readNext() {
    if (position_ > length_) {
      if (lineIndex_ + 1 >= lineCount_) {
        exhausted_ = true;
        return;
      }
      loadLine(++lineIndex_);
      if (state_ == State::Value) value_.push_back(kCR);
    }
    ch_ = position_ < length_ ? units_[position_] : u' ';
    ++position_;
    lineEnd_ = position_ == length_ + 1;
  }
  // Whether the current unit is one of the line's own (not the blank after it); it is then
  // units_[position_ - 1].
  bool inLine() const { return position_ <= length_; }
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
  // Appends the current unit and every following one of the line that `plain` accepts, then
  // reads the unit after them.
  template <class Plain>
  void takeRun(ucstring* target, Plain plain) {
    if (!inLine()) {
      target->push_back(ch_);
    } else {
      std::size_t end = position_;
      while (end < length_ && plain(units_[end])) ++end;
      target->append(units_ + position_ - 1, end - position_ + 1);
      position_ = end;
    }
    readNext();
  }
  void beginBraces() {
    state_ = State::Braces;
    braceView_ = inLine();
    braceFrom_ = units_ + position_ - 1;
    braceLength_ = 0;
  }
  // The braced value becomes a copy in value_, as the other values are.
  void copyBraces() {
    if (!braceView_) return;
    value_.assign(braceFrom_, braceLength_);
    braceView_ = false;
  }
  // Takes the current unit, and with `run` every following one of the line but braces, into
  // the braced value; then reads the unit after them.
  void takeBraces(bool run) {
    if (braceView_ && !inLine()) copyBraces();  // the value goes on past its line
    if (!braceView_) {
      if (run) {
        takeRun(&value_, [](unichar c) { return c != u'{' && c != u'}'; });
        return;
      }
      value_.push_back(ch_);
      readNext();
      return;
    }
    std::size_t end = position_;
    if (run)
      while (end < length_ && units_[end] != u'{' && units_[end] != u'}') ++end;
    braceLength_ = static_cast<std::size_t>(units_ + end - braceFrom_);
    position_ = end;
    readNext();
  }
  void takeValueRun();
  ucstring finishItem();
  bool isKnownKey(ucstring_view key);

  RyxVariableArray& array_;
  std::optional<RyxVariable> ownBlank_;
  const RyxVariable& blank_;
  const ucstringlist* lines_ = nullptr;
  ucstring_view single_;
  const std::size_t lineCount_;
  const bool addMode_;
  const bool commaIsDelimiter_;
  const bool lineEndEndsValue_;

  std::size_t lineIndex_ = 0;
  const unichar* units_ = nullptr;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  unichar ch_ = 0;
  bool lineEnd_ = false;
  bool exhausted_ = false;

  State state_ = State::Start;
  State waiting_ = State::Start;
  ucstring name_;
  ucstring value_;
  ucstring key_;
  std::uint32_t keyHash_ = 0;
  bool nameKeyed_ = false;  // key_ and keyHash_ are those of name_
  int quote_ = -1;  // the open quote character, -1 when none
  long depth_ = 0;
  bool escape_ = false;
  // A braced value that lies within one line is kept as its place in the line rather than
  // copied: nested arrays are then read where they lie, so deep nesting costs no copy a level.
  bool braceView_ = false;
  const unichar* braceFrom_ = nullptr;
  std::size_t braceLength_ = 0;

  std::optional<KeySet> knownKeys_;  // made by the first look-up
  bool knownKeysBuilt_ = false;
};

// In a value, with the current unit a plain one or a backslash before another unit of the line:
// takes it and every following plain unit and escaped pair of the line, as the value's state
// would one by one, then reads the unit after them.
void VariableTextParser::takeValueRun() {
  if (!inLine()) {
    value_.push_back(ch_);
    readNext();
    return;
  }
  std::size_t i = position_ - 1;
  std::size_t start = i;
  while (i < length_) {
    const unichar c = units_[i];
    if (c == u'\\') {
      if (i + 1 >= length_) break;
      value_.append(units_ + start, i - start);
      const unichar escaped = units_[i + 1];
      if (!isQuote(escaped) && escaped != u'\\' && !isDelimiter(escaped)) value_.push_back(u'\\');
      value_.push_back(escaped);
      i += 2;
      start = i;
    } else if (c == quote_ || isDelimiter(c)) {
      break;
    } else {
      ++i;
    }
  }
  value_.append(units_ + start, i - start);
  position_ = i;
  readNext();
}

bool VariableTextParser::isKnownKey(ucstring_view key) {
  if (!knownKeysBuilt_) {
    knownKeys_.emplace();
    knownKeys_->reset(array_.variableArray().size() + lineCount_);
    for (const RyxVariable& variable : array_.variableArray())
      knownKeys_->insert(variable.nameUppercase());
    knownKeysBuilt_ = true;
  }
  keyHash_ = KeySet::hashOf(key);
  return knownKeys_->contains(key, keyHash_);
}

ucstring VariableTextParser::finishItem() {
  // A braced value read where it lies needs no copy unless line-break markers are to be
  // replaced in it; the arrays inside a copy then hold none, so they are read in place.
  if (braceView_) {
    const ucstring_view braced(braceFrom_, braceLength_);
    if (braced.find(kLineBreakMarker) == ucstring_view::npos) {
      braceView_ = false;
      if (!addMode_) {
        if (name_.empty()) return appendInferred(array_, blank_, ucstring_view(), braced);
        return setInferred(array_, blank_, name_, braced);
      }
      const bool keyKnown = nameKeyed_ && knownKeysBuilt_;
      ucstring error = appendInferred(array_, blank_, name_, braced, keyKnown ? &key_ : nullptr);
      if (error.empty() && knownKeysBuilt_) {
        const ucstring& key = array_.variableArray().back().nameUppercase();
        knownKeys_->insert(key, keyKnown ? keyHash_ : KeySet::hashOf(key));
      }
      return error;
    }
    copyBraces();
  }
  replaceLineBreakMarkers(&value_);
  if (!addMode_) {
    if (name_.empty()) return appendInferred(array_, blank_, ucstring_view(), value_);
    return setInferred(array_, blank_, name_, value_);
  }
  // key_ is the name's key when the name was read before an '='.
  const bool keyKnown = nameKeyed_ && knownKeysBuilt_;
  ucstring error = appendInferred(array_, blank_, name_, value_, keyKnown ? &key_ : nullptr);
  if (error.empty() && knownKeysBuilt_) {
    const ucstring& key = array_.variableArray().back().nameUppercase();
    knownKeys_->insert(key, keyKnown ? keyHash_ : KeySet::hashOf(key));
  }
  return error;
}

ucstring VariableTextParser::run() {
  if (lineCount_ == 0) return ucstring();
  // The reader's answer when its buffers cannot be had, before anything is read (the buffers
  // themselves now grow as the reading goes; the hook keeps the answer tested).
  if (failNextScratchAllocation) {
    failNextScratchAllocation = false;
    return kBufferAllocationFailed;
  }
  loadLine(0);
  readNext();

  for (;;) {
    switch (state_) {
      case State::Start:
        if (exhausted_) return ucstring();
        name_.clear();
        value_.clear();
        nameKeyed_ = false;
        quote_ = -1;
        depth_ = 0;
        escape_ = false;
        braceView_ = false;
        if (ch_ == u'{')
          beginBraces();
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
          value_.swap(name_);
          name_.clear();
          state_ = State::AfterValue;
        } else if (ch_ == u'=') {
          const ucstring_view nameT = trimmed(name_);
          const std::size_t lead = static_cast<std::size_t>(nameT.data() - name_.data());
          name_.erase(lead + nameT.size());
          name_.erase(0, lead);
          assignKey(&key_, name_);
          const bool known = addMode_ && isKnownKey(key_);
          nameKeyed_ = addMode_;
          if (known || hasForbiddenNameUnit(key_)) {
            ucstring error = array_.variableNameIsValid(name_, known);
            if (!error.empty()) return error;
          }
          readInto(State::Equals);
        } else {
          takeRun(&name_, [this](unichar c) { return c != u'=' && !isDelimiter(c); });
        }
        break;

      case State::Equals:
        if (endsItem()) {
          value_.clear();
          state_ = State::AfterValue;
        } else {
          escape_ = false;
          if (ch_ == u'{')
            beginBraces();
          else if (isQuote(ch_))
            state_ = State::OpenQuote;
          else
            state_ = State::Value;
        }
        break;

      case State::OpenQuote:
        value_.push_back(ch_);
        quote_ = ch_;
        readInto(State::Value);
        break;

      case State::Value:
        if (exhausted_ || (isDelimiter(ch_) && !escape_) || (lineEnd_ && lineEndEndsValue_)) {
          if (quote_ < 0) {
            state_ = State::AfterValue;
            break;
          }
          return name_.empty() ? message(kEndingQuoteUnnamed, value_)
                               : message(kEndingQuoteNamed, name_);
        }
        if (ch_ == quote_ && !escape_) {
          value_.push_back(ch_);
          quote_ = -1;  // closed: a bare value after a later '=' is not inside it
          readIntoBlanksThen(State::AfterValue);
        } else if (ch_ == u'\\' && !escape_) {
          if (position_ < length_) {
            takeValueRun();
          } else {
            escape_ = true;
            readNext();
          }
        } else if (escape_) {
          if (!isQuote(ch_) && ch_ != u'\\' && !isDelimiter(ch_)) value_.push_back(u'\\');
          value_.push_back(ch_);
          escape_ = false;
          readNext();
        } else {
          takeValueRun();
        }
        break;

      case State::Braces:
        if (exhausted_) {
          copyBraces();
          return name_.empty() ? message(kBracesUnnamed, value_) : message(kBracesNamed, name_);
        }
        if (ch_ == u'}') {
          --depth_;
        } else if (ch_ == u'{') {
          ++depth_;
        } else if (depth_ > 0) {
          takeBraces(true);
          break;
        }
        if (depth_ <= 0) {
          takeBraces(false);
          waiting_ = State::AfterValue;
          state_ = State::Blanks;
        } else {
          takeBraces(false);
        }
        break;

      case State::AfterValue:
        if (endsItem()) {
          ucstring error = finishItem();
          if (!error.empty()) return error;
          if (exhausted_) return ucstring();
          readIntoBlanksThen(State::Start);
        } else if (ch_ == u'=' && name_.empty()) {
          copyBraces();
          nameKeyed_ = false;
          name_.swap(value_);
          value_.clear();
          readInto(State::Equals);
        } else if (ch_ == u'=') {
          return message(kUnexpectedEquals, name_);
        } else if (!name_.empty()) {
          return message(kExpectedSemicolon, name_);
        } else {
          copyBraces();
          return message(kExpectedDelimiter, value_);
        }
        break;
    }
  }
}

// Reads the array inside braces (the trimmed value, braces included); `nameT` is only for the
// messages.
ucstring readBracedArray(ucstring_view nameT, ucstring_view valueT, const RyxVariable& blank,
                         RyxVariableArray* out) {
  const ucstring_view inside = trimmed(valueT.substr(1, valueT.size() - 2));
  if (inside.empty()) return ucstring();
  if (arrayNesting >= kMaxArrayNesting) return arrayMessage(kBracesNestedTooDeeply, ucstring(nameT));
  struct Nesting {
    Nesting() { ++arrayNesting; }
    ~Nesting() { --arrayNesting; }
  } nesting;
  return VariableTextParser(*out, inside, &blank, false, false, false).run();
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

// The reader reads the text in place. Only setting by name changes variables already in the
// array, so only then may the text be one of theirs, and a copy is read instead.
ucstring RyxVariableArray::parseVariables(const ucstringlist& lines, bool addMode,
                                          bool commaIsDelimiter, bool lineEndEndsValue) {
  if (!addMode && !variables_.empty()) {
    const ucstringlist copy(lines);
    return VariableTextParser(*this, copy, addMode, commaIsDelimiter, lineEndEndsValue).run();
  }
  return VariableTextParser(*this, lines, addMode, commaIsDelimiter, lineEndEndsValue).run();
}

ucstring RyxVariableArray::parseVariables(const ucstring& text, bool addMode, bool commaIsDelimiter,
                                          bool lineEndEndsValue) {
  if (!addMode && !variables_.empty()) {
    const ucstring copy(text);
    return VariableTextParser(*this, ucstring_view(copy), nullptr, addMode, commaIsDelimiter,
                              lineEndEndsValue)
        .run();
  }
  return VariableTextParser(*this, ucstring_view(text), nullptr, addMode, commaIsDelimiter,
                            lineEndEndsValue)
      .run();
}

// ---- Type inference --------------------------------------------------------------------------

ucstring RyxVariableArray::addVariable(const ucstring& name, const ucstring& text,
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
  if (isQuote(first) && valueT.size() >= 2) {  // a lone quote is the value itself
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
    if (error.empty()) variables_.back().mutableSourceText() = valueT;
    return error;
  }
  if (hasLineBreak(valueT)) return addListVariable(nameT, valueT, true);
  return addStringVariable(nameT, text, true);
}

ucstring RyxVariableArray::setVariable(const ucstring& name, const ucstring& text) {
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
  if (isQuote(first) && valueT.size() >= 2) {  // a lone quote is the value itself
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
  RyxVariableArray value;
  ucstring error = parseBracedArray(nameT, text, &value);
  if (!error.empty()) return error;
  appendNew(*this, nameT, RyxVariableTypeArray, [&](RyxVariable& v) {
    v.mutableArrayValue().mutableVariableArray().swap(value.mutableVariableArray());
  });
  return ucstring();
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
  RyxVariableArray value;
  ucstring error = parseBracedArray(nameT, text, &value);
  if (!error.empty()) return error;
  setByName(*this, nameT, RyxVariableTypeArray, [&](RyxVariable& v) {
    v.mutableArrayValue().mutableVariableArray().swap(value.mutableVariableArray());
  });
  return ucstring();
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
