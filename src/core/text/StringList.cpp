/*
 * Splits text into lists of strings, joins such lists back together, and searches, sorts and tests
 * them. Splitting follows one of three paths: a plain scan for one delimiter unit, an escape-aware
 * scan chosen from the content of the text, or a one-pass line scan that hands out views and
 * copies nothing itself. The list functions append to the caller's vector, so what it already held
 * stays in front. Look-ups run a linear search with a predicate object built once per search, so
 * the case-insensitive forms fold the searched text once instead of once per item.
 */
#include "core/text/StringList.h"

#include <algorithm>

#include "core/text/StringUtilities.h"

namespace {

template <class S>
S trimPiece(const S& piece, StringListTrimLineType trim) {
  // The two flags choose the left and the right side. None and unknown values reach the default,
  // which returns the piece unchanged.
  switch (trim) {
    case StringListTrimLineTypeBoth: return stringTrimT(piece, true, true);
    case StringListTrimLineTypeLeft: return stringTrimT(piece, true, false);
    case StringListTrimLineTypeRight: return stringTrimT(piece, false, true);
    default: return piece;
  }
}

// Runs one step past the last unit so that the end of the text closes a piece just as a delimiter
// does. With ',' the text "a,,b" gives "a", "" and "b", "a," gives "a" and "", and an empty text
// gives one empty piece.
template <class S>
void splitPlain(std::vector<S>* list, const S& text, typename S::value_type delimiter,
                StringListTrimLineType trim) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == delimiter) {
      list->push_back(trimPiece(text.substr(start, i - start), trim));
      start = i + 1;
    }
  }
}

// A small state machine that builds each token unit by unit, since dropped backslashes mean a
// piece is not always a substring of the text. With ',' the text a\,b,,c gives "a,b" and "c": the
// escaped comma stays in the token and the empty piece between the two commas vanishes. An
// unclosed quote makes the rest of the text one piece, and a lone backslash at the end is dropped.
template <class S>
void splitEscaped(std::vector<S>* list, const S& text, typename S::value_type delimiter,
                  StringListTrimLineType trim) {
  using C = typename S::value_type;
  const C backslash = '\\', quote = '"', apostrophe = '\'';
  S token;
  bool inQuotes = false, escaped = false;
  C quoteChar = 0;
  for (const C u : text) {
    if (inQuotes) {
      // Only the mark that opened the quotes closes them, so an apostrophe inside double quotes is
      // plain text. The closing mark still falls through to the code below and is kept in the
      // token.
      if (u == quoteChar && !escaped) inQuotes = false;
    } else if (!escaped && u == delimiter) {
      // Emptiness is tested before trimming, so a piece of white space alone is kept and may be
      // appended as an empty item. Trimming also sees the unescaped token, so a backslash does not
      // protect a space at its edge.
      if (!token.empty()) list->push_back(trimPiece(token, trim));
      token.clear();
      continue;
    } else if (!escaped && (u == quote || u == apostrophe)) {
      inQuotes = true;
      quoteChar = u;
    }
    // Applies inside quotes as well. The second of two backslashes arrives with `escaped` set and
    // is therefore stored, so a doubled backslash yields one.
    if (u == backslash && !escaped) {
      escaped = true;
    } else {
      token.push_back(u);
      escaped = false;
    }
  }
  if (!token.empty()) list->push_back(trimPiece(token, trim));
}

// Calls `onLine` with each line of `text` ended by CR, LF or CR LF, seen in place; empty lines
// kept, a trailing ending gives an empty last line. One pass: a query's result of many
// thousand rows is split here.
template <class OnLine>
void forEachLineAnyEnding(ucstring_view text, OnLine&& onLine) {
  const unichar* const units = text.data();
  const std::size_t size = text.size();
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    // Both line ends lie below 14, so most units are passed over with one comparison.
    while (end < size && (units[end] > '\r' || (units[end] != '\r' && units[end] != '\n'))) ++end;
    onLine(ucstring_view(units + start, end - start));
    // Tested after the call, so the text behind the last ending is reported even when empty, and
    // an empty text still reports one line. stringlistAppendLines relies on getting at least one.
    if (end == size) return;
    start = end + 1;
    // Takes CR LF as one ending: "a\r\nb" gives two lines, while "a\n\rb" gives three, with an
    // empty one in the middle.
    if (units[end] == '\r' && start < size && units[start] == '\n') ++start;
  }
}

// At least as many as the lines of `text`, so that room for them all is made at once: a CR or
// LF ends one, a CR LF counts twice, which only asks for a little more than is used.
std::size_t mostLinesAnyEnding(ucstring_view text) {
  std::size_t endings = 0;
  for (const unichar unit : text) endings += unit == '\r' || unit == '\n';
  return endings + 1;
}

// Appends the lines of `text` ended by CR, LF or CR LF, each made once, in place.
void appendLinesAnyEnding(ucstringlist* lines, const ucstring& text, StringListTrimLineType trim) {
  // The count is added to the present size because reserve takes a total capacity, not an
  // increment.
  lines->reserve(lines->size() + mostLinesAnyEnding(text));
  forEachLineAnyEnding(text, [&](ucstring_view line) {
    if (trim == StringListTrimLineTypeNone)
      lines->emplace_back(line);
    else
      lines->push_back(trimPiece(ucstring(line), trim));
  });
}

template <class S>
S join(const std::vector<S>& list, const typename S::value_type* separator,
       std::size_t separatorLength) {
  // Must come before the size computation: size() - 1 on an empty list would wrap around to a huge
  // number.
  if (list.empty()) return S();
  std::size_t total = separatorLength * (list.size() - 1);
  for (const S& item : list) total += item.size();
  S result;
  // Rounds up to a multiple of 32 strictly above the total, so 31 reserves 32 and 32 reserves 64.
  // The appends below then never have to reallocate.
  result.reserve((total / 32 + 1) * 32);
  result.append(list.front());
  for (auto it = list.begin() + 1; it != list.end(); ++it) {
    result.append(separator, separatorLength);
    result.append(*it);
  }
  return result;
}

// Templated on the list type so that one body serves const and mutable lists. Both returns must
// have the same iterator type for `auto` to be deduced.
template <class List>
auto iterOfString(List& list, const ucstring& text, bool caseSensitive) {
  if (caseSensitive) return std::find(list.begin(), list.end(), text);
  return std::find_if(list.begin(), list.end(), string_CaseInsensitiveCompare_Equal(text));
}

template <class List>
auto iterOfName(List& list, const ucstring& name, unichar delimiter, bool caseSensitive) {
  if (caseSensitive)
    return std::find_if(list.begin(), list.end(), string_NameCompare_Equal(name, delimiter));
  return std::find_if(list.begin(), list.end(),
                      string_CaseInsensitiveNameCompare_Equal(name, delimiter));
}

}  // namespace

// ---- Item predicates ----

string_CaseInsensitiveCompare_Equal::string_CaseInsensitiveCompare_Equal(const ucstring& reference)
    : _reference(stringUpperCase(reference)) {}

namespace {

// Whether `text` upper-cased as stringUpperCase does it (only a-z fold) is `upperReference`,
// unit by unit without a copy.
bool foldsTo(ucstring_view text, const ucstring& upperReference) {
  // Folding maps one unit to one unit, so different lengths can never match.
  if (text.size() != upperReference.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unichar unit = text[i];
    // Lower and upper case ASCII letters lie 32 apart: 'a' is 97 and 'A' is 65. Only the text is
    // folded here, so a reference that still held a-z could never match; the constructors
    // upper-case it first.
    const unichar upper = unit >= u'a' && unit <= u'z' ? static_cast<unichar>(unit - 32) : unit;
    if (upper != upperReference[i]) return false;
  }
  return true;
}

}  // namespace

bool string_CaseInsensitiveCompare_Equal::operator()(const ucstring& item) const {
  return foldsTo(item, _reference);
}

string_NameCompare_Equal::string_NameCompare_Equal(const ucstring& reference, unichar delimiter)
    : _reference(reference), _delimiter(delimiter) {}

bool string_NameCompare_Equal::operator()(const ucstring& item) const {
  return stringName(item, _delimiter) == _reference;
}

string_CaseInsensitiveNameCompare_Equal::string_CaseInsensitiveNameCompare_Equal(
    const ucstring& reference, unichar delimiter)
    : _reference(stringUpperCase(reference)), _delimiter(delimiter) {}

bool string_CaseInsensitiveNameCompare_Equal::operator()(const ucstring& item) const {
  // As stringUpperCase(stringName(item, _delimiter)) == _reference: the trimmed text before
  // the first delimiter, none without one.
  const std::size_t at = item.find(_delimiter);
  // An item without the delimiter has an empty name, so only an empty reference matches it.
  if (at == ucstring::npos) return _reference.empty();
  return nameMatches(ucstring_view(item).substr(0, at));
}

// Trims the name itself, so callers pass the raw text before the delimiter. The reference is
// compared as given apart from its case.
bool string_CaseInsensitiveNameCompare_Equal::nameMatches(ucstring_view name) const {
  return foldsTo(stringTrimView(name), _reference);
}

string_ValueCompare_Equal::string_ValueCompare_Equal(const ucstring& reference, unichar delimiter)
    : _reference(reference), _delimiter(delimiter) {}

bool string_ValueCompare_Equal::operator()(const ucstring& item) const {
  return stringValue(item, _delimiter) == _reference;
}

string_CaseInsensitiveValueCompare_Equal::string_CaseInsensitiveValueCompare_Equal(
    const ucstring& reference, unichar delimiter)
    : _reference(stringUpperCase(reference)), _delimiter(delimiter) {}

bool string_CaseInsensitiveValueCompare_Equal::operator()(const ucstring& item) const {
  return stringUpperCase(stringValue(item, _delimiter)) == _reference;
}

// Folding to upper case decides where the units between 'Z' and 'a' fall: '_' (95) sorts after
// every ASCII letter, whereas lower-case folding would put it before them. Items that differ only
// in ASCII case count as equivalent.
bool string_CaseInsensitiveSort_Less::operator()(const ucstring& a, const ucstring& b) const {
  return stringUpperCase(a) < stringUpperCase(b);
}

// ---- Splitting ----

template <class S>
void stringlistSplitStringT(std::vector<S>* list, const S& text, typename S::value_type delimiter,
                            StringListTrimLineType trim, bool honourQuotes) {
  if (!list) return;
  using C = typename S::value_type;
  const C backslash = '\\';
  // A backslash used as the delimiter must not by itself select the escape-aware scan, which would
  // drop the empty pieces between delimiters.
  const bool escapes = delimiter != backslash && text.find(backslash) != S::npos;
  const bool quotes = honourQuotes && (text.find(C('"')) != S::npos ||
                                       text.find(C('\'')) != S::npos);
  // The choice is made for the whole text, so one backslash anywhere changes how all of it is
  // split: a,,b gives three pieces, but a,,b\c gives only "a" and "bc". Once chosen, the
  // escape-aware scan groups by quotes even when `honourQuotes` is false.
  if (escapes || quotes)
    splitEscaped(list, text, delimiter, trim);
  else
    splitPlain(list, text, delimiter, trim);
}
// The template body is visible only here, so each string type that callers use needs its explicit
// instantiation.
template void stringlistSplitStringT(std::vector<ucstring>*, const ucstring&, unichar,
                                     StringListTrimLineType, bool);
template void stringlistSplitStringT(std::vector<std::string>*, const std::string&, char,
                                     StringListTrimLineType, bool);

void stringlistSplitString(ucstringlist* list, const ucstring& text, unichar delimiter,
                           StringListTrimLineType trim, bool honourQuotes) {
  stringlistSplitStringT(list, text, delimiter, trim, honourQuotes);
}

template <class S>
void stringlistSplitStringByStringT(std::vector<S>* list, const S& text, const S& separator,
                                    StringListTrimLineType trim) {
  if (!list) return;
  // An empty separator would be found at every position without moving on.
  if (separator.empty()) {
    list->push_back(trimPiece(text, trim));
    return;
  }
  // Separators are matched from left to right without overlap: splitting "a---b" at "--" gives "a"
  // and "-b".
  std::size_t start = 0;
  for (std::size_t found = text.find(separator); found != S::npos;
       found = text.find(separator, start)) {
    list->push_back(trimPiece(text.substr(start, found - start), trim));
    start = found + separator.size();
    // A separator at the very end leaves nothing for the code after the loop, so the empty last
    // piece is appended here: "a--" split at "--" gives "a" and "".
    if (start == text.size()) {
      list->push_back(S());
      return;
    }
  }
  // Appends what follows the last separator, or the whole text when none was found. Only an empty
  // text reaches the second branch, and it still yields one piece.
  if (start < text.size())
    list->push_back(trimPiece(text.substr(start), trim));
  else if (text.empty())
    list->push_back(S());
}
template void stringlistSplitStringByStringT(std::vector<ucstring>*, const ucstring&,
                                             const ucstring&, StringListTrimLineType);
template void stringlistSplitStringByStringT(std::vector<std::string>*, const std::string&,
                                             const std::string&, StringListTrimLineType);

void stringlistSplitStringByString(ucstringlist* list, const ucstring& text,
                                   const ucstring& separator, StringListTrimLineType trim) {
  stringlistSplitStringByStringT(list, text, separator, trim);
}

void stringlistSplitStringByLines(ucstringlist* list, const ucstring& text,
                                  StringLineEndingType lineEnding, StringListTrimLineType trim) {
  if (!list) return;
  switch (lineEnding) {
    case StringLineEndingTypeNone: {
      appendLinesAnyEnding(list, text, trim);
      break;
    }
    // The single-unit endings go through the delimiter split, so a text holding a backslash is
    // split by the escape-aware rules even with quotes off. None and CR LF take backslashes
    // literally.
    case StringLineEndingTypeCR: stringlistSplitString(list, text, '\r', trim, false); break;
    case StringLineEndingTypeLF: stringlistSplitString(list, text, '\n', trim, false); break;
    case StringLineEndingTypeCRLF:
      stringlistSplitStringByString(list, text, u"\r\n"_uc, trim);
      break;
    default: break;
  }
}

void stringlistLineViews(std::vector<ucstring_view>* lines, ucstring_view text) {
  if (!lines) return;
  lines->reserve(lines->size() + mostLinesAnyEnding(text));
  forEachLineAnyEnding(text, [lines](ucstring_view line) { lines->push_back(line); });
}

// ---- Joining ----

template <class S>
S stringlistJoinWithCharT(const std::vector<S>& list, typename S::value_type separator) {
  // The parameter serves as a one-unit array. Its address is good for the whole call, and join
  // copies from it without keeping it.
  return join(list, &separator, 1);
}
template ucstring stringlistJoinWithCharT(const std::vector<ucstring>&, unichar);
template std::string stringlistJoinWithCharT(const std::vector<std::string>&, char);

template <class S>
S stringlistJoinWithStringT(const std::vector<S>& list, const S& separator) {
  return join(list, separator.data(), separator.size());
}
template ucstring stringlistJoinWithStringT(const std::vector<ucstring>&, const ucstring&);
template std::string stringlistJoinWithStringT(const std::vector<std::string>&,
                                               const std::string&);

ucstring stringlistJoinWithString(const ucstringlist& list, const ucstring& separator) {
  return stringlistJoinWithStringT(list, separator);
}

ucstring stringlistJoinWithLineEnding(const ucstringlist& list, StringLineEndingType lineEnding) {
  switch (lineEnding) {
    // With no separator the line boundaries are lost, so this does not reverse a split made with
    // None.
    case StringLineEndingTypeNone: return stringlistJoinWithString(list, ucstring());
    case StringLineEndingTypeCR: return stringlistJoinWithCharT(list, unichar('\r'));
    case StringLineEndingTypeLF: return stringlistJoinWithCharT(list, unichar('\n'));
    case StringLineEndingTypeCRLF: return stringlistJoinWithString(list, u"\r\n"_uc);
    default: return ucstring();
  }
}

// ---- Look-ups ----

ucstringlist::iterator stringlistIterOfString(ucstringlist& list, const ucstring& text,
                                              bool caseSensitive) {
  return iterOfString(list, text, caseSensitive);
}

ucstringlist::const_iterator stringlistIterOfString(const ucstringlist& list, const ucstring& text,
                                                    bool caseSensitive) {
  return iterOfString(list, text, caseSensitive);
}

long stringlistIndexOfString(const ucstringlist& list, const ucstring& text, bool caseSensitive) {
  const auto it = stringlistIterOfString(list, text, caseSensitive);
  // Subtracting begin() turns the iterator into a 0-based index; the end is tested first because
  // it would otherwise give the list's size.
  return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

ucstring stringlistNameAtIndex(const ucstringlist& list, std::size_t index, unichar delimiter) {
  return index < list.size() ? stringName(list[index], delimiter) : ucstring();
}

ucstringlist::iterator stringlistIterOfName(ucstringlist& list, const ucstring& name,
                                            unichar delimiter, bool caseSensitive) {
  return iterOfName(list, name, delimiter, caseSensitive);
}

ucstringlist::const_iterator stringlistIterOfName(const ucstringlist& list, const ucstring& name,
                                                  unichar delimiter, bool caseSensitive) {
  return iterOfName(list, name, delimiter, caseSensitive);
}

ucstring stringlistValueForName(const ucstringlist& list, const ucstring& name, unichar delimiter,
                                bool caseSensitive) {
  const auto it = stringlistIterOfName(list, name, delimiter, caseSensitive);
  // An empty result can mean that no item has this name or that the item's value is empty;
  // stringlistIterOfName tells the two apart.
  return it == list.end() ? ucstring() : stringValue(*it, delimiter);
}

ucstringlist::iterator stringlistIterOfValue(ucstringlist& list, const ucstring& value,
                                             unichar delimiter, bool caseSensitive) {
  if (caseSensitive)
    return std::find_if(list.begin(), list.end(), string_ValueCompare_Equal(value, delimiter));
  return std::find_if(list.begin(), list.end(),
                      string_CaseInsensitiveValueCompare_Equal(value, delimiter));
}

// ---- Line-by-line, sorting, blankness ----

void stringlistAppendLines(ucstringlist* list, const ucstring& text) {
  if (!list) return;
  ucstringlist pieces;
  // Split into a separate list first, because the first piece may have to join an existing item. A
  // list {"ab"} given "c\nd" becomes {"abc", "d"}. A text ending in a line ending leaves an empty
  // last item, which the next chunk fills. Each call scans its text alone, so a CR LF divided
  // between two chunks counts as two endings.
  appendLinesAnyEnding(&pieces, text, StringListTrimLineTypeNone);
  // Dereferencing is valid because even an empty text yields one piece. Such a text turns an empty
  // list into one empty item and leaves any other list as it was.
  auto piece = pieces.begin();
  if (list->empty())
    list->push_back(std::move(*piece));
  else
    list->back().append(*piece);
  // Starts at the second piece, since the first has already been used. The strings are moved out
  // of `pieces`, which is discarded on return.
  list->insert(list->end(), std::make_move_iterator(piece + 1),
               std::make_move_iterator(pieces.end()));
}

void stringlistSort(ucstringlist* list, bool caseSensitive) {
  if (!list) return;
  if (caseSensitive)
    std::sort(list->begin(), list->end());
  else
    std::sort(list->begin(), list->end(), string_CaseInsensitiveSort_Less());
}

bool stringlistIsBlank(const ucstringlist& list) {
  // One empty item is what splitting or appending an empty text leaves in an empty list, so it
  // counts as blank too. Two empty items stand for a line ending and do not, nor does an item of
  // white space.
  return list.empty() || (list.size() == 1 && list.front().empty());
}
