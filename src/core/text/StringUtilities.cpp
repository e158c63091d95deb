/*
 * Handles text unit by unit through templates in the unnamed namespace, which thin public
 * functions call for 16-bit and 8-bit text; overloads such as isWhiteSpace choose the rules by
 * unit type. Ignoring case means folding a-z to A-Z one unit for one, so a position found in a
 * folded copy is valid in the original. Integers go through one hand-written parser and doubles
 * through from_chars, which keeps both free of the process locale. The file holds no state of its
 * own, but the letter tests follow the C library's current locale.
 */
#include "core/text/StringUtilities.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>

namespace {

bool isWhiteSpace(unichar u) {
  // The bounds leave out 0x20 and 0x85 on purpose: both are white space and must reach the switch.
  if (u > 0x20 && u < 0x85) return false;  // the printable ASCII units, most of every text
  switch (u) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x180E: case 0x200C: case 0x2028:
    case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return (u >= 0x09 && u <= 0x0D) || (u >= 0x2000 && u <= 0x200A);
  }
}

// Bytes such as 0x85 and 0xA0 are not white space here, unlike the same 16-bit units. In UTF-8
// they are parts of longer characters: U+00E0 is C3 A0, and trimming the A0 would leave half a
// character.
bool isWhiteSpace(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == 0x20 || (b >= 0x09 && b <= 0x0D);
}

// ASCII white space, as strtol and strtod skip it in the "C" locale.
bool isAsciiSpace(unichar u) { return u == 0x20 || (u >= 0x09 && u <= 0x0D); }

// One unit always gives one unit ('a' 0x61 becomes 'A' 0x41), and anything outside a-z comes back
// as it is. The searches on folded copies depend on the length staying the same.
template <class C>
C upperUnit(C c) {
  return (c >= 'a' && c <= 'z') ? static_cast<C>(c - 32) : c;
}

template <class C>
C lowerUnit(C c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + 32) : c;
}

// The units of a C string as unsigned values, so one parser serves both text types.
template <class S>
unichar unitAt(const S& s, std::size_t i) {
  // Where char is signed, the byte 0xE9 would otherwise widen to 0xFFE9 instead of 0x00E9.
  if constexpr (sizeof(typename S::value_type) == 1)
    return static_cast<unsigned char>(s[i]);
  else
    return s[i];
}

// Letters continue after 9, so 'z' gives 35, the highest digit of base 36. The 99 for other units
// is above every base, so a plain comparison with the base also ends the number.
int digitValue(unichar u) {
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'z') return u - 'a' + 10;
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  return 99;
}

// strtol in the "C" locale, on any run of units: no locale, no terminator needed.
template <class S>
long parseInteger(const S& text, int base) {
  // Base 0 passes, as it asks for detection from the prefix. After that step the base is at least
  // 2, which the division in the digit loop needs.
  if (base != 0 && (base < 2 || base > 36)) return 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && isAsciiSpace(unitAt(text, i))) ++i;
  bool negative = false;
  // At most one sign is taken. A second one is not a digit, so "+-5" ends the loop at once and
  // gives 0.
  if (i < n && (unitAt(text, i) == '+' || unitAt(text, i) == '-')) {
    negative = unitAt(text, i) == '-';
    ++i;
  }
  // "0x" counts only when a hex digit follows; otherwise the 0 alone is the number.
  const bool hexPrefix = i + 2 < n && unitAt(text, i) == '0' &&
                         (unitAt(text, i + 1) == 'x' || unitAt(text, i + 1) == 'X') &&
                         digitValue(unitAt(text, i + 2)) < 16;
  // "0x1F" gives 31 in base 0 or 16. For "0xg" the prefix is not skipped: the 0 is read and the x
  // ends the number. In base 36 the x is itself a digit, so the prefix is left alone.
  if ((base == 0 || base == 16) && hexPrefix) {
    i += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped but read as a digit. In base 0, "017" gives 15, and "09" gives
    // 0 because 9 is no octal digit.
    base = (i < n && unitAt(text, i) == '0') ? 8 : 10;
  }
  // The magnitude of LONG_MIN is one more than LONG_MAX, so the limit depends on the sign.
  const unsigned long limit =
      negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
  unsigned long value = 0;
  bool overflow = false;
  for (; i < n; ++i) {
    const int d = digitValue(unitAt(text, i));
    if (d >= base) break;
    // Testing before multiplying keeps the unsigned value from wrapping. With a 32-bit long and
    // limit 2147483647, a value of 214748364 accepts a 7, as 2147483640 / 10 is 214748364, but not
    // an 8, as 2147483639 / 10 is 214748363.
    if (value > (limit - static_cast<unsigned long>(d)) / static_cast<unsigned long>(base))
      overflow = true;
    else
      value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
  }
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  // The magnitude of LONG_MIN does not fit in a positive long, so it cannot be converted and then
  // negated like the other values.
  if (negative) return value == limit ? LONG_MIN : -static_cast<long>(value);
  return static_cast<long>(value);
}

// When from_chars reports a value out of range it leaves no value behind; strtod gives the
// signed infinity for an overflow and a signed 0 for an underflow. The decimal (or binary, for
// hex) magnitude tells them apart, and at these extremes a rough estimate is enough.
bool overflowsUpward(const char* first, const char* last, bool hex) {
  // Expects an unsigned number without "0x" that from_chars has already matched. "1e400" has one
  // integer digit, so 1 + 400 is above 0 and means overflow; "0.001e-400" has two zeros after the
  // point, so -2 - 400 means underflow.
  bool seenPoint = false, seenNonZero = false;
  long long intDigits = 0, zerosAfterPoint = 0;
  const char* p = first;
  for (; p < last; ++p) {
    const char c = *p;
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    // In hex, 'e' is a digit and is consumed here, so only 'p' can start the exponent.
    const bool digit = hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                           : (c >= '0' && c <= '9');
    if (!digit) break;
    if (c != '0') seenNonZero = true;
    if (!seenPoint) {
      // Leading zeros do not count: "000123" has three integer digits.
      if (seenNonZero) ++intDigits;
    } else if (!seenNonZero) {
      ++zerosAfterPoint;
    }
  }
  // Place of the first non-zero digit relative to the point.
  const long long leading = intDigits > 0 ? intDigits : -zerosAfterPoint;
  long long exponent = 0;
  if (p < last && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
    ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The cap keeps a very long run of exponent digits from overflowing the long long.
    for (; p < last && *p >= '0' && *p <= '9'; ++p)
      exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // Hex digits are 4 binary places each; the exponent after 'p' is binary.
  return (hex ? leading * 4 : leading) + exponent > 0;
}

template <class S>
S trimmed(const S& text, bool trimLeft, bool trimRight) {
  // In a text of nothing but white space the first loop moves begin up to end, so the second one
  // does not run and the result is empty.
  std::size_t begin = 0, end = text.size();
  if (trimLeft)
    while (begin < end && isWhiteSpace(text[begin])) ++begin;
  if (trimRight)
    while (end > begin && isWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

template <class S>
std::size_t findNthUnit(const S& text, typename S::value_type what, bool ignoreCase,
                        std::size_t start, std::int16_t n) {
  // The empty test has to come before the start is clamped, since size() - 1 would wrap for an
  // empty text.
  if (n == 0 || text.empty()) return S::npos;
  if (ignoreCase) what = upperUnit(what);
  std::size_t pos = start >= text.size() ? text.size() - 1 : start;
  // For n = -32768 the count is 32768, which fits in an int but not in an int16_t.
  int remaining = n > 0 ? n : -static_cast<int>(n);
  for (;;) {
    const auto u = ignoreCase ? upperUnit(text[pos]) : text[pos];
    // The count goes down only on a match, because && skips the decrement otherwise. In "abcabc",
    // 'b' from 0 with n = 2 is found at 4, and so it is from the end with n = -1.
    if (u == what && --remaining == 0) return pos;
    if (n > 0) {
      if (++pos >= text.size()) return S::npos;
    } else {
      // The position is unsigned, so 0 must be caught before the decrement, which would wrap to a
      // huge index.
      if (pos == 0) return S::npos;
      --pos;
    }
  }
}

// The search of stringFindNth over texts that are already case folded as wanted.
template <class S>
std::size_t findNthText(const S& text, const S& what, std::size_t start, std::int16_t n) {
  // Rejecting a longer `what` first keeps the subtraction for `last` from wrapping.
  if (n == 0 || text.empty() || what.empty() || what.size() > text.size()) return S::npos;
  const std::size_t last = text.size() - what.size();
  std::size_t pos = start > last ? last : start;
  int remaining = n > 0 ? n : -static_cast<int>(n);
  for (;;) {
    // The position moves by one unit even after a match, which is what lets matches overlap: in
    // "aaa" the second "aa" from the start is at 1.
    if (text.compare(pos, what.size(), what) == 0 && --remaining == 0) return pos;
    if (n > 0) {
      if (++pos > last) return S::npos;
    } else {
      if (pos == 0) return S::npos;
      --pos;
    }
  }
}

template <class S>
std::size_t findNthText(const S& text, const S& what, bool ignoreCase, std::size_t start,
                        std::int16_t n) {
  // A case-sensitive search works on the original texts; only ignoring case pays for two folded
  // copies.
  if (!ignoreCase) return findNthText(text, what, start, n);
  return findNthText(stringChangeCaseT(text, true), stringChangeCaseT(what, true), start, n);
}

template <class S>
bool startsWith(const S& text, const S& prefix, bool ignoreCase) {
  // The loop indexes `text` up to the length of the prefix, so a shorter text must leave here.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = ignoreCase ? upperUnit(text[i]) : text[i];
    const auto b = ignoreCase ? upperUnit(prefix[i]) : prefix[i];
    if (a != b) return false;
  }
  return true;
}

template <class S>
S replaceAll(const S& text, const S& what, const S& replacement, bool ignoreCase) {
  // find reports an empty text at every position and `rest` would never advance, so the loop would
  // not end.
  if (what.empty()) return text;
  // Fold once rather than on every search; positions are the same in the folded copies.
  const S foldedText = ignoreCase ? stringChangeCaseT(text, true) : S();
  const S foldedWhat = ignoreCase ? stringChangeCaseT(what, true) : S();
  const S& haystack = ignoreCase ? foldedText : text;
  const S& needle = ignoreCase ? foldedWhat : what;
  S result;
  std::size_t rest = 0;
  for (;;) {
    const std::size_t found = haystack.find(needle, rest);
    if (found == S::npos) break;
    // The search runs on the folded copy, but the pieces come from the original and so keep their
    // case: replacing "BAR" by "x" in "Foo bar" finds 4 in "FOO BAR" and gives "Foo x".
    result.append(text, rest, found - rest);
    result.append(replacement);
    // Going on behind the match keeps matches apart, unlike in findNthText: replacing "aa" by "b"
    // in "aaa" gives "ba".
    rest = found + what.size();
  }
  result.append(text, rest, S::npos);
  return result;
}

template <class S>
void replaceUnits(S* text, typename S::value_type what, typename S::value_type replacement,
                  bool ignoreCase) {
  if (!text) return;
  // Only the comparison is folded. The replacement is written as given, whatever the case of the
  // unit it replaces.
  if (ignoreCase) what = upperUnit(what);
  for (auto& u : *text)
    if ((ignoreCase ? upperUnit(u) : u) == what) u = replacement;
}

// Takes one unit at a time, so a character above U+FFFF is judged as two separate surrogates.
bool isLetter(unichar u) { return std::iswalpha(static_cast<wint_t>(u)) != 0; }
// isalpha is undefined for negative values other than EOF, which a signed char above 0x7F would
// give; hence the cast.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isLetterOrDigit(unichar u) { return std::iswalnum(static_cast<wint_t>(u)) != 0; }
bool isLetterOrDigit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// ---- Trimming, sub-texts and case ----

template <class S>
S stringTrimT(const S& text, bool trimLeft, bool trimRight) {
  return trimmed(text, trimLeft, trimRight);
}
// The header only declares the template, so other source files link to these two instantiations.
// Another text type needs a line of its own here.
template ucstring stringTrimT(const ucstring&, bool, bool);
template std::string stringTrimT(const std::string&, bool, bool);

ucstring stringTrim(const ucstring& text) { return stringTrimT(text, true, true); }

// The result points into the caller's text and is valid only as long as that text lives unchanged.
ucstring_view stringTrimView(ucstring_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isWhiteSpace(text[begin])) ++begin;
  while (end > begin && isWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}
std::string stringTrim(const std::string& text) { return stringTrimT(text, true, true); }
ucstring stringTrimLeft(const ucstring& text) { return stringTrimT(text, true, false); }
ucstring stringTrimRight(const ucstring& text) { return stringTrimT(text, false, true); }

ucstring stringLeft(const ucstring& text, std::size_t count) { return text.substr(0, count); }

ucstring stringRight(const ucstring& text, std::size_t count) {
  // The test keeps the subtraction from wrapping; substr throws when its start lies past the end.
  return count >= text.size() ? text : text.substr(text.size() - count);
}

template <class S>
S stringChangeCaseT(const S& text, bool upper) {
  S result(text);
  for (auto& u : result) u = upper ? upperUnit(u) : lowerUnit(u);
  return result;
}
template ucstring stringChangeCaseT(const ucstring&, bool);
template std::string stringChangeCaseT(const std::string&, bool);

ucstring stringUpperCase(const ucstring& text) { return stringChangeCaseT(text, true); }
std::string stringUpperCase(const std::string& text) { return stringChangeCaseT(text, true); }
ucstring stringLowerCase(const ucstring& text) { return stringChangeCaseT(text, false); }

ucstring stringTitleCase(const ucstring& text) {
  ucstring result(text);
  // Starting with false is what leaves the first word in lower case: "hello big WORLD" becomes
  // "hello Big World".
  bool afterWhiteSpace = false;
  for (auto& u : result) {
    if (isWhiteSpace(u)) {
      afterWhiteSpace = true;
    } else if (afterWhiteSpace) {
      // The first unit after white space uses up the flag even if it is no letter, so in "a (Word"
      // the '(' takes it and the W becomes lower case.
      u = upperUnit(u);
      afterWhiteSpace = false;
    } else {
      u = lowerUnit(u);
    }
  }
  return result;
}

ucstring stringNormalize(const ucstring& text) { return stringUpperCase(stringTrim(text)); }

// `normalized` must already be trimmed and upper-cased, as only `text` is folded here; a key
// holding a-z matches nothing.
bool stringNormalizedEquals(const ucstring& normalized, const ucstring& text) {
  if (text.size() < normalized.size()) return false;  // trimming only shortens
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isWhiteSpace(text[first])) ++first;
  while (last > first && isWhiteSpace(text[last - 1])) --last;
  // Equal lengths are what keep the loop below inside both texts. For " Abc " the trimmed range is
  // 1 to 4, three units like "ABC".
  if (last - first != normalized.size()) return false;
  for (std::size_t i = 0; i < normalized.size(); ++i)
    if (upperUnit(text[first + i]) != normalized[i]) return false;
  return true;
}
std::string stringNormalize(const std::string& text) { return stringUpperCase(stringTrim(text)); }

// ---- Names, values, numbers and booleans ----

ucstring stringName(const ucstring& text, unichar delimiter) {
  const std::size_t at = text.find(delimiter);
  return at == ucstring::npos ? ucstring() : stringTrim(text.substr(0, at));
}

ucstring stringValue(const ucstring& text, unichar delimiter) {
  const std::size_t at = text.find(delimiter);
  // "a=b=c" gives "b=c", as only the first delimiter splits. For "a=" the start equals the size,
  // which substr allows, so an empty value and a missing delimiter look the same.
  return at == ucstring::npos ? ucstring() : text.substr(at + 1);
}

long stringToInteger(const ucstring& text, std::int8_t base) { return parseInteger(text, base); }
long stringToInteger(const std::string& text, std::int8_t base) {
  return parseInteger(text, base);
}

double stringToDouble(const ucstring& text) {
  // Only ASCII can belong to a number, so the first other unit ends the candidate.
  std::string ascii;
  std::size_t i = 0;
  while (i < text.size() && isAsciiSpace(text[i])) ++i;
  // A zero unit ends the candidate too, as the terminator would for strtod.
  for (; i < text.size() && text[i] > 0 && text[i] < 0x80; ++i)
    ascii.push_back(static_cast<char>(text[i]));
  const char* first = ascii.data();
  const char* const last = first + ascii.size();
  bool negative = false;
  // from_chars does not accept a plus sign, so the sign is taken off here and applied to the
  // result at the end, infinity and 0 included.
  if (first < last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  // from_chars would accept a second sign; strtod does not.
  if (first == last || *first == '+' || *first == '-') return 0;
  auto format = std::chars_format::general;
  // from_chars does not know the "0x" prefix. It is dropped only when a hex digit follows,
  // directly or after a point: "0x1.8p1" is read as hex "1.8p1" and gives 3, while "0xg" is read
  // as decimal and gives 0.
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
      (std::isxdigit(static_cast<unsigned char>(first[2])) ||
       (first[2] == '.' && last - first > 3 &&
        std::isxdigit(static_cast<unsigned char>(first[3]))))) {
    first += 2;
    format = std::chars_format::hex;
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, format);
  // `ptr` is the end of the matched number even when it is out of range, so trailing text does not
  // disturb the estimate.
  if (ec == std::errc::result_out_of_range)
    value = overflowsUpward(first, ptr, format == std::chars_format::hex)
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  else if (ec != std::errc())
    return 0;
  return negative ? -value : value;
}

std::string stringFromInteger(long value) {
  // A 64-bit long needs at most 20 characters, sign included. to_chars writes no terminator, so
  // the string is built from the two pointers.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string stringFromDouble(double value, int precision) {
  if (precision < 0) precision = 6;  // as printf treats a negative precision
  // No double needs more than 767 significant digits, so this always fits.
  precision = std::min(precision, 800);
  // The 32 extra characters hold what the precision does not count: sign, point, exponent and the
  // zeros of a small number such as 0.0001.
  std::string buffer(static_cast<std::size_t>(precision) + 32, '\0');
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::general, precision);
  if (ec != std::errc()) return std::string();
  buffer.resize(static_cast<std::size_t>(end - buffer.data()));
  return buffer;
}

bool stringParseBoolean(const std::string& text) {
  const std::string normalized = stringNormalize(text);
  if (normalized == "T" || normalized == "TRUE" || normalized == "Y" || normalized == "YES" ||
      normalized == "ON")
    return true;
  // Trailing text does not matter but leading text does: "12abc" is true, while "A1" has a digit
  // but parses to 0 and is false, as are "0" and "-5".
  return stringHasDigits(normalized) && parseInteger(normalized, 10) > 0;
}

// Trimming happens on the bytes, so the 8-bit white space applies: a T after U+00A0 is not
// recognized, although stringTrim for ucstring would remove that unit.
bool stringParseBoolean(const ucstring& text) {
  std::string bytes;
  bytes.reserve(text.size());
  // A unit above 0xFF must not pass for its low byte (U+0131 is no '1'); 0xFF stands in for it,
  // as it is neither a letter, a digit nor white space.
  for (unichar u : text) bytes.push_back(static_cast<char>(u > 0xFF ? 0xFF : u));
  return stringParseBoolean(bytes);
}

bool stringHasDigits(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- Searching and replacing ----

std::size_t stringFindNth(const ucstring& text, unichar what, bool ignoreCase, std::size_t start,
                          std::int16_t n) {
  return findNthUnit(text, what, ignoreCase, start, n);
}

std::size_t stringFindNth(const std::string& text, char what, bool ignoreCase, std::size_t start,
                          std::int16_t n) {
  return findNthUnit(text, what, ignoreCase, start, n);
}

std::size_t stringFindNth(const ucstring& text, const ucstring& what, bool ignoreCase,
                          std::size_t start, std::int16_t n) {
  return findNthText(text, what, ignoreCase, start, n);
}

std::size_t stringFindNth(const std::string& text, const std::string& what, bool ignoreCase,
                          std::size_t start, std::int16_t n) {
  return findNthText(text, what, ignoreCase, start, n);
}

bool stringIsASCII(ucstring_view text) {
  for (const unichar unit : text)
    if (unit >= 0x80) return false;
  return true;
}

bool stringStartsWith(const ucstring& text, const ucstring& prefix, bool ignoreCase) {
  return startsWith(text, prefix, ignoreCase);
}

bool stringStartsWith(const std::string& text, const std::string& prefix, bool ignoreCase) {
  return startsWith(text, prefix, ignoreCase);
}

std::string stringReplaceAll(const std::string& text, char what, char replacement,
                             bool ignoreCase) {
  std::string result(text);
  stringReplaceAllInPlace(&result, what, replacement, ignoreCase);
  return result;
}

std::string stringReplaceAll(const std::string& text, const std::string& what,
                             const std::string& replacement, bool ignoreCase) {
  return replaceAll(text, what, replacement, ignoreCase);
}

ucstring stringReplaceAll(const ucstring& text, const ucstring& what, const ucstring& replacement,
                          bool ignoreCase) {
  return replaceAll(text, what, replacement, ignoreCase);
}

void stringReplaceAllInPlace(std::string* text, char what, char replacement, bool ignoreCase) {
  replaceUnits(text, what, replacement, ignoreCase);
}

void stringReplaceAllInPlace(ucstring* text, unichar what, unichar replacement, bool ignoreCase) {
  replaceUnits(text, what, replacement, ignoreCase);
}

// The copying form builds the result in one pass, where replacing inside the text would move
// its tail once per occurrence.
void stringReplaceAllInPlace(std::string* text, const std::string& what,
                             const std::string& replacement, bool ignoreCase) {
  // The result is complete before it is assigned, so `what` or `replacement` may be the same
  // string as *text.
  if (text && !what.empty()) *text = replaceAll(*text, what, replacement, ignoreCase);
}

void stringReplaceAllInPlace(ucstring* text, const ucstring& what, const ucstring& replacement,
                             bool ignoreCase) {
  if (text && !what.empty()) *text = replaceAll(*text, what, replacement, ignoreCase);
}

// ---- Tests and Unicode functions ----

template <class S>
bool stringIsAlphaNumericT(const S& text, bool letters, bool digits, bool whiteSpace,
                           bool decimalPoint, bool severalDecimalPoints) {
  // Without this test an empty text would skip the loop and be accepted.
  if (text.empty()) return false;
  bool seenPoint = false;
  for (const auto u : text) {
    // The point rules apply only when digits are allowed. With letters alone, a '.' goes on to the
    // letter test and is refused there.
    if (u == '.' && digits) {
      if (!decimalPoint) return false;
      if (!severalDecimalPoints && seenPoint) return false;
      seenPoint = true;
    } else if (isWhiteSpace(u)) {
      if (!whiteSpace) return false;
    } else if (letters && digits) {
      if (!isLetterOrDigit(u)) return false;
    } else if (letters) {
      if (!isLetter(u)) return false;
    } else if (digits) {
      // Only ASCII digits count here, whereas the branch for letters and digits leaves the choice
      // to the C library.
      if (u < '0' || u > '9') return false;
    }
  }
  return true;
}
template bool stringIsAlphaNumericT(const ucstring&, bool, bool, bool, bool, bool);
template bool stringIsAlphaNumericT(const std::string&, bool, bool, bool, bool, bool);

bool stringIsNumeric(const ucstring& text, bool allowDecimalPoint, bool allowWhiteSpace,
                     bool allowSeveralDecimalPoints) {
  // The two functions take decimal point and white space in opposite orders. All the flags are
  // bool, so the compiler would not notice a mix-up.
  return stringIsAlphaNumericT(text, false, true, allowWhiteSpace, allowDecimalPoint,
                               allowSeveralDecimalPoints);
}

ucstring stringReverse(const ucstring& text) { return ucstring(text.rbegin(), text.rend()); }

bool checkForUnicodeCharSet(const void* bytes, std::uint16_t count, std::int16_t* charSet,
                            bool* littleEndian, std::uint16_t* markLength) {
  // The defaults are written before any test, so they are what the caller gets when the result is
  // false.
  if (charSet) *charSet = 1;
  if (littleEndian) *littleEndian = false;
  if (markLength) *markLength = 0;
  if (!bytes) count = 0;
  const auto* b = static_cast<const unsigned char*>(bytes);
  const auto found = [&](std::int16_t set, bool little, std::uint16_t mark) {
    if (charSet) *charSet = set;
    if (littleEndian) *littleEndian = little;
    if (markLength) *markLength = mark;
    return true;
  };
  // Each size test stands before the first read of a further byte, so a buffer of just FF FE is
  // still recognized and nothing past `count` is read.
  if (count < 2) return false;
  if (b[0] == 0xFF && b[1] == 0xFE) return found(0, true, 2);
  if (b[0] == 0xFE && b[1] == 0xFF) return found(0, false, 2);
  if (count < 3) return false;
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return found(1, false, 3);
  if (count < 4) return false;
  // Without a mark, the first two units must both be from 0x01 to 0xFF: "AB" is 41 00 42 00 in
  // little-endian and 00 41 00 42 in big-endian. The mark length of 0 says that the text starts at
  // the first byte.
  if (b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0) return found(0, true, 0);
  if (b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0) return found(0, false, 0);
  return false;
}
