// String lists: `ucstringlist` and the `stringlist...` functions that split a text into a
// list, join a list back into a text, look items up by their whole text, their name or their
// value (name=value items), append text line by line, sort, and test for blankness.
//
// The split functions append to the list they are given and never clear it first. Look-ups
// that find nothing give the end iterator, -1 or an empty text. Case folding is ASCII only and
// white space is the 16-bit set of StringUtilities.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/text/ucstring.h"

using ucstringlist = std::vector<ucstring>;

// Line ending of splits, joins and stream lines. None splits at any of CR, LF or CR LF and
// joins with nothing between items.
enum StringLineEndingType : int {
  StringLineEndingTypeNone = 0,
  StringLineEndingTypeCR = 1,
  StringLineEndingTypeLF = 2,
  StringLineEndingTypeCRLF = 3,
};

// What the split functions do to each piece before appending it.
enum StringListTrimLineType : int {
  StringListTrimLineTypeNone = 0,
  StringListTrimLineTypeBoth = 1,   // stringTrim
  StringListTrimLineTypeLeft = 2,   // stringTrimLeft
  StringListTrimLineTypeRight = 3,  // stringTrimRight
};

// ---- Item predicates ----
// The case-insensitive forms upper-case their reference once, when built. The reference is
// never trimmed; the item's name is (it is stringName of the item).

// The item, ASCII upper-cased, equals the upper-cased reference.
class string_CaseInsensitiveCompare_Equal {
 public:
  explicit string_CaseInsensitiveCompare_Equal(const ucstring& reference);
  bool operator()(const ucstring& item) const;

 private:
  ucstring _reference;
};

// stringName of the item equals the reference.
class string_NameCompare_Equal {
 public:
  string_NameCompare_Equal(const ucstring& reference, unichar delimiter);
  bool operator()(const ucstring& item) const;

 private:
  ucstring _reference;
  unichar _delimiter;
};

// stringName of the item, upper-cased, equals the upper-cased reference.
class string_CaseInsensitiveNameCompare_Equal {
 public:
  string_CaseInsensitiveNameCompare_Equal(const ucstring& reference, unichar delimiter);
  bool operator()(const ucstring& item) const;
  // Whether an item whose text before its first delimiter is `name` matches.
  bool nameMatches(ucstring_view name) const;

 private:
  ucstring _reference;
  unichar _delimiter;
};

// stringValue of the item (untrimmed) equals the reference.
class string_ValueCompare_Equal {
 public:
  string_ValueCompare_Equal(const ucstring& reference, unichar delimiter);
  bool operator()(const ucstring& item) const;

 private:
  ucstring _reference;
  unichar _delimiter;
};

// stringValue of the item, upper-cased, equals the upper-cased reference.
class string_CaseInsensitiveValueCompare_Equal {
 public:
  string_CaseInsensitiveValueCompare_Equal(const ucstring& reference, unichar delimiter);
  bool operator()(const ucstring& item) const;

 private:
  ucstring _reference;
  unichar _delimiter;
};

// Orders two items by their ASCII upper-cased copies, units compared unsigned, a prefix first.
struct string_CaseInsensitiveSort_Less {
  bool operator()(const ucstring& a, const ucstring& b) const;
};

// ---- Splitting ----

// Appends the pieces of `text` between `delimiter` units, each trimmed by `trim`. Plainly, n
// delimiters give n + 1 pieces (empty ones included). When the text holds a backslash (and the
// delimiter is not one), or `honourQuotes` and the text holds '"' or '\'', the escape-aware
// rules apply instead: quotes group delimiters and stay in the piece, a backslash makes the
// next unit literal and is dropped, and empty pieces are dropped. Instantiated for ucstring
// and std::string.
template <class S>
void stringlistSplitStringT(std::vector<S>* list, const S& text, typename S::value_type delimiter,
                            StringListTrimLineType trim, bool honourQuotes);
void stringlistSplitString(ucstringlist* list, const ucstring& text, unichar delimiter,
                           StringListTrimLineType trim = StringListTrimLineTypeNone,
                           bool honourQuotes = false);

// Appends the pieces of `text` between `separator` texts, each trimmed by `trim`; empty pieces
// stay, a trailing separator gives an empty last piece and an empty text one empty piece. An
// empty separator appends the whole text as one piece.
template <class S>
void stringlistSplitStringByStringT(std::vector<S>* list, const S& text, const S& separator,
                                    StringListTrimLineType trim);
void stringlistSplitStringByString(ucstringlist* list, const ucstring& text,
                                   const ucstring& separator,
                                   StringListTrimLineType trim = StringListTrimLineTypeNone);

// Appends the lines of `text`: None ends lines at CR, LF or CR LF (empty lines kept, a
// trailing ending gives an empty last line); CR and LF split as stringlistSplitString without
// quotes; CR LF as stringlistSplitStringByString. Other values append nothing.
void stringlistSplitStringByLines(ucstringlist* list, const ucstring& text,
                                  StringLineEndingType lineEnding,
                                  StringListTrimLineType trim = StringListTrimLineTypeNone);

// Appends the lines of `text` as stringlistSplitStringByLines with None does, each seen in place
// in `text`, which must outlive them.
void stringlistLineViews(std::vector<ucstring_view>* lines, ucstring_view text);

// ---- Joining ----

// The items with `separator` between them (none before the first or after the last); empty
// for an empty list. Instantiated for ucstring and std::string.
template <class S>
S stringlistJoinWithCharT(const std::vector<S>& list, typename S::value_type separator);
template <class S>
S stringlistJoinWithStringT(const std::vector<S>& list, const S& separator);
ucstring stringlistJoinWithString(const ucstringlist& list, const ucstring& separator);
// Joined with nothing (None), CR, LF or CR LF between items; empty for any other value.
ucstring stringlistJoinWithLineEnding(const ucstringlist& list, StringLineEndingType lineEnding);

// ---- Look-ups ----
// `caseSensitive` true compares unit for unit, false through the case-insensitive predicate.

// The first item equal to `text`, or the end.
ucstringlist::iterator stringlistIterOfString(ucstringlist& list, const ucstring& text,
                                              bool caseSensitive);
ucstringlist::const_iterator stringlistIterOfString(const ucstringlist& list, const ucstring& text,
                                                    bool caseSensitive);
// 0-based index of the first item equal to `text`, or -1.
long stringlistIndexOfString(const ucstringlist& list, const ucstring& text, bool caseSensitive);
// stringName of the item at `index`, or empty when `index` is not below the size.
ucstring stringlistNameAtIndex(const ucstringlist& list, std::size_t index, unichar delimiter);
// The first item whose stringName equals `name` (which is not trimmed), or the end.
ucstringlist::iterator stringlistIterOfName(ucstringlist& list, const ucstring& name,
                                            unichar delimiter, bool caseSensitive);
ucstringlist::const_iterator stringlistIterOfName(const ucstringlist& list, const ucstring& name,
                                                  unichar delimiter, bool caseSensitive);
// stringValue of the first item named `name`, or empty.
ucstring stringlistValueForName(const ucstringlist& list, const ucstring& name, unichar delimiter,
                                bool caseSensitive);
// The first item whose stringValue equals `value`, or the end.
ucstringlist::iterator stringlistIterOfValue(ucstringlist& list, const ucstring& value,
                                             unichar delimiter, bool caseSensitive);

// ---- Line-by-line, sorting, blankness ----

// Splits `text` at CR, LF or CR LF; the first piece is appended to the list's last item (or
// becomes the first item), every further piece becomes a new item. Lets a caller feed text in
// chunks whose ends fall inside lines. A null list is ignored.
void stringlistAppendLines(ucstringlist* list, const ucstring& text);
// Sorts ascending, by unsigned unit values or by string_CaseInsensitiveSort_Less; not stable.
// A null list is ignored.
void stringlistSort(ucstringlist* list, bool caseSensitive);
// True for an empty list or a list of exactly one empty item.
bool stringlistIsBlank(const ucstringlist& list);
