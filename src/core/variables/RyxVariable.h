// RyxVariable: the system's variant value, and RyxVariableArray, an ordered list of them.
//
// A variable is a named value of one of eleven types (RyxVariableType). Arrays carry every
// value that crosses a module boundary: function parameters and results, preferences, the
// configuration stores, the rows and queue items of the SQL layer. Names are compared without
// regard to ASCII case (through stringNormalize) and look-ups take the first match; several
// variables may carry the same name.
//
// Errors come back as a ucstring that is empty on success.
//
// A number the reader infers from text keeps that text (sourceText): 01234 reads as the integer
// 1234 but is written back, into SQL too, as 01234 (variableAsSourceText).
//
// The name=value text syntax lives here too, as members of RyxVariableArray:
//   parseVariables        reads lines of name=value items (RyxVariableText.cpp);
//   addVariable/setVariable with a text value infer the type from the text;
//   copyVariablesToList   writes an array back as lines that parseVariables reads unchanged.
//
// Usage:
//   RyxVariableArray prefs;
//   ucstring error = prefs.parseVariables(lines, true, false, true);
//   RyxVariableList::const_iterator it;
//   if (prefs.variableWithName(u"DebugMode"_uc, it)) on = it->variableAsBoolean();
//
// A pointer variable (type 10) never owns what it points to.
#pragma once

#include <cstddef>
#include <list>

#include "core/dates/RyxDateTime.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"

// The stored type code of a RyxVariable. The numbers are stored and compared, so they are
// fixed; any other code is handled like 0 by every reader.
enum RyxVariableType : int {
  RyxVariableTypeUndefined = 0,
  RyxVariableTypeString = 1,
  RyxVariableTypeInteger = 2,
  RyxVariableTypeFloat = 3,
  RyxVariableTypeNumericString = 4,  // a number held as text
  RyxVariableTypeArray = 5,
  RyxVariableTypeList = 6,
  RyxVariableTypeDate = 7,
  RyxVariableTypeTime = 8,
  RyxVariableTypeTimestamp = 9,
  RyxVariableTypePointer = 10,  // an address owned elsewhere, held in integerValue
};

class RyxVariable;

// Node-based so that iterators handed out by look-ups stay valid while other entries are
// added or removed.
using RyxVariableList = std::list<RyxVariable>;

class RyxVariableArray {
 public:
  RyxVariableArray();
  RyxVariableArray(const RyxVariableArray& other);  // deep copy
  RyxVariableArray(RyxVariableArray&& other) noexcept;
  RyxVariableArray& operator=(const RyxVariableArray& other);  // deep copy
  virtual ~RyxVariableArray();

  virtual RyxVariableList& mutableVariableArray();
  virtual const RyxVariableList& variableArray() const;

  // --- Look-up, typed adding and removing -------------------------------------------------

  // First variable whose key equals stringNormalize(name); `out` is untouched when none.
  bool variableWithName(const ucstring& name, RyxVariableList::const_iterator& out) const;
  bool mutableVariableWithName(const ucstring& name, RyxVariableList::iterator& out);
  // False (and `out` untouched) when index is not below the count.
  bool variableAtIndex(std::size_t index, RyxVariableList::const_iterator& out) const;

  // The name rule: no $ ; ' " { } in the name; with checkDuplicates also no existing
  // variable of that (non-empty) name.
  ucstring variableNameIsValid(const ucstring& name, bool checkDuplicates) const;

  // Every add appends; unless skipNameCheck, a non-empty trimmed name must pass the name rule
  // (duplicates allowed) or nothing is added and the rule's message comes back.
  ucstring addVariable(const RyxVariable& variable, bool skipNameCheck);
  ucstring addIntegerVariable(const ucstring& name, long value, bool skipNameCheck);
  ucstring addArrayVariable(const ucstring& name, const RyxVariableArray& value,
                            bool skipNameCheck);
  ucstring addListVariable(const ucstring& name, const ucstringlist& value, bool skipNameCheck);
  ucstring addDateVariable(const ucstring& name, const RyxDateTime& value, bool skipNameCheck);
  ucstring addPointerVariable(const ucstring& name, const void* pointer, bool skipNameCheck);

  // Sets the first variable of that name (which takes the caller's spelling of the name) or
  // appends one; "Variable Name was blank." for a blank name; no name rule.
  ucstring setIntegerVariable(const ucstring& name, long value);

  // Removes the first variable of that name; nothing for a blank or unknown name.
  void removeVariable(const ucstring& name);

  // Replaces the whole content with deep copies of other's variables.
  void copyFromVariableArray(const RyxVariableArray& other);

  // --- The name=value text syntax (RyxVariableText.cpp) -----------------------------------

  // Reads name=value items from lines. addMode: add every item, refusing a name already
  // present; otherwise named items overwrite. commaIsDelimiter: ',' separates items as ';'
  // does. lineEndEndsValue: a line end ends an item; otherwise it is an ordinary blank.
  // On error the items finished before it stay in the array.
  ucstring parseVariables(const ucstringlist& lines, bool addMode, bool commaIsDelimiter,
                          bool lineEndEndsValue);
  // The text as a single line (CR and LF inside it are ordinary characters).
  ucstring parseVariables(const ucstring& text, bool addMode, bool commaIsDelimiter,
                          bool lineEndEndsValue);

  // Appends (or sets by name) one variable whose type is inferred from the text: quoted
  // string or list, braced array, integer, float, or a plain string or list.
  ucstring addVariable(const ucstring& name, const ucstring& text, bool skipNameCheck);
  ucstring setVariable(const ucstring& name, const ucstring& text);

  // One variable of the given type from text.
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

  // Writes one line per variable (list variables left out with skipLists). With quoteStrings,
  // strings and lists are quoted with '\', '"' and ';' escaped and line breaks written as
  // "<CR>", so that parseVariables (addMode, no comma, line ends) reads them back unchanged;
  // a text holding a line break (or the text "<CR>") comes back as a list of its lines. Other
  // types are written as variableAsString. A null `out` does nothing; an empty array leaves
  // `out` as is.
  void copyVariablesToList(ucstringlist* out, bool quoteStrings, bool skipLists) const;

 private:
  RyxVariableList variables_;
};

class RyxVariable {
 public:
  RyxVariable();
  RyxVariable(const RyxVariable& other);  // every field, the nested array deeply
  RyxVariable(RyxVariable&& other) noexcept;
  RyxVariable& operator=(const RyxVariable& other);
  virtual ~RyxVariable();

  virtual ucstring& mutableName();
  virtual const ucstring& name() const;
  virtual ucstring& mutableNameUppercase();
  virtual const ucstring& nameUppercase() const;
  virtual ucstring& mutableStringValue();
  virtual const ucstring& stringValue() const;
  virtual void _setIntegerValue(long value);
  virtual long integerValue() const;
  virtual void _setFloatValue(double value);
  virtual double floatValue() const;
  virtual ucstringlist& mutableListValue();
  virtual const ucstringlist& listValue() const;
  virtual RyxDateTime& mutableTimestampValue();
  virtual const RyxDateTime& timestampValue() const;
  virtual void setType(RyxVariableType type);
  virtual RyxVariableType type() const;
  virtual RyxVariableArray& mutableArrayValue();
  virtual const RyxVariableArray& arrayValue() const;
  // The text an integer or float was read from when the name=value reader inferred the number
  // (leading zeros, trailing decimal zeros and all digits kept); empty for values set otherwise.
  virtual ucstring& mutableSourceText();
  virtual const ucstring& sourceText() const;

  // Name = the trimmed text; the look-up key = stringNormalize of it.
  void setName(const ucstring& name);
  // Type 0 and every value emptied, except the timestamp, which keeps what it held.
  void clear(bool clearName);
  // Takes other's name, type and value (the timestamp only for date and time types).
  void copyFromVariable(const RyxVariable& other);

  // Conversions by type; none fails.
  ucstring variableAsString() const;
  // The value as the user wrote it: the source text of an inferred number; a float without one
  // in the shortest text that reads back as the same double (1234567.5, not 1.23457e+06); else
  // variableAsString. Values written into SQL use this, so 01234 stays 01234 and 1.10 stays 1.10.
  ucstring variableAsSourceText() const;
  long variableAsInteger() const;
  bool variableAsBoolean() const;
  bool empty() const;  // the value is blank for its type
  void copyVariableToList(ucstringlist* out) const;
  void copyVariableToTimestamp(RyxDateTime* out) const;

 private:
  ucstring name_;
  ucstring nameUppercase_;
  ucstring stringValue_;
  long integerValue_ = 0;
  double floatValue_ = 0.0;
  ucstringlist listValue_;
  RyxDateTime timestampValue_;
  RyxVariableType type_ = RyxVariableTypeUndefined;
  RyxVariableArray arrayValue_;
  ucstring sourceText_;
};

// For tests only: callers must not use these.
namespace RyxVariableInternal {
// Makes the next parseVariables call fail to make its scratch buffer.
void failNextScratchAllocation();
}  // namespace RyxVariableInternal
