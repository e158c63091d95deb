// String utilities: the free `string...` functions every layer uses on ucstring and, for a
// few of them, on 8-bit std::string.
//
// Trimming, sub-texts, ASCII case changes, the name and value halves of a name=value item,
// locale-free number conversions, booleans written as text, the normalized key of
// case-insensitive names, replacing, prefix tests, n-th occurrence search, a numeric-text
// test, and a few Unicode helpers (byte-order-mark detection, normalization form C, accent
// removal, reversal).
//
// None of them keeps state or reports an error: unparsable numbers give 0, unknown boolean
// words give false, searches that find nothing give npos. Positions and counts are in units.
//
// White space of the 16-bit functions: 0x09-0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x180E,
// 0x2000-0x200A, 0x200C, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 (0x200B is not white space).
// White space of the 8-bit functions: the bytes 0x09-0x0D and 0x20.
// Case changes touch only the ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/ucstring.h"

// ---- Trimming, sub-texts and case ----

// `text` without its leading white space (when `trimLeft`) and trailing white space (when
// `trimRight`); instantiated for ucstring and std::string, each with its own white-space set.
template <class S>
S stringTrimT(const S& text, bool trimLeft, bool trimRight);

// Text without leading and trailing white space.
ucstring stringTrim(const ucstring& text);
// The same part of the text, without a copy.
ucstring_view stringTrimView(ucstring_view text);
std::string stringTrim(const std::string& text);
// Text without leading white space.
ucstring stringTrimLeft(const ucstring& text);
// Text without trailing white space.
ucstring stringTrimRight(const ucstring& text);

// The first `count` units (the whole text when it is shorter).
ucstring stringLeft(const ucstring& text, std::size_t count);
// The last `count` units (the whole text when it is shorter).
ucstring stringRight(const ucstring& text, std::size_t count);

// Copy with every ASCII letter upper-cased (`upper`) or lower-cased; instantiated for
// ucstring and std::string.
template <class S>
S stringChangeCaseT(const S& text, bool upper);
// a-z become A-Z.
ucstring stringUpperCase(const ucstring& text);
std::string stringUpperCase(const std::string& text);
// A-Z become a-z.
ucstring stringLowerCase(const ucstring& text);
// Every letter right after white space upper-cased, every other ASCII letter lower-cased (so
// the first word of the text, with no white space before it, comes out wholly lower case).
ucstring stringTitleCase(const ucstring& text);

// Trimmed, then ASCII upper-cased: the key under which names are compared regardless of case.
ucstring stringNormalize(const ucstring& text);
// stringNormalize(text) == normalized, without making the normalized copy.
bool stringNormalizedEquals(const ucstring& normalized, const ucstring& text);
std::string stringNormalize(const std::string& text);

// ---- Names, values, numbers and booleans ----

// The trimmed text before the first `delimiter`; empty when there is none.
ucstring stringName(const ucstring& text, unichar delimiter);
// Everything after the first `delimiter`, untrimmed; empty when there is none.
ucstring stringValue(const ucstring& text, unichar delimiter);

// Reads a long as strtol does in the "C" locale: leading white space skipped, optional sign,
// "0x" accepted for base 16 or 0, stops at the first non-digit; no digits give 0 and values
// out of range give LONG_MAX or LONG_MIN. Bases other than 0 and 2-36 give 0. Units above
// 0x7F end the number.
long stringToInteger(const ucstring& text, std::int8_t base = 10);
long stringToInteger(const std::string& text, std::int8_t base = 10);
// Reads a double as wcstod does in the "C" locale ('.' is the decimal point whatever the
// process locale); 0 when there is no number.
double stringToDouble(const ucstring& text);
// Decimal text of `value` ("%ld").
std::string stringFromInteger(long value);
// `value` as "%.*g" with `precision` in the "C" locale (callers use 6).
std::string stringFromDouble(double value, int precision = 6);

// True for "T", "TRUE", "Y", "YES", "ON" (after stringNormalize) or for a text holding a digit
// whose base-10 integer value is above 0. The ucstring form reads units up to 0xFF as bytes;
// a unit above 0xFF is never taken for a letter, digit or white space.
bool stringParseBoolean(const ucstring& text);
bool stringParseBoolean(const std::string& text);
// True when the text holds at least one of 0-9.
bool stringHasDigits(const std::string& text);

// ---- Searching and replacing ----

// Position of the |n|-th occurrence of `what`, searching forward (n > 0) or backward (n < 0)
// from `start` (the start itself included; a start at or past the end begins at the last
// unit, or at the last possible match for a text). Matches of a text may overlap. npos for
// n = 0, an empty text or nothing found.
std::size_t stringFindNth(const ucstring& text, unichar what, bool ignoreCase, std::size_t start,
                          std::int16_t n);
std::size_t stringFindNth(const std::string& text, char what, bool ignoreCase, std::size_t start,
                          std::int16_t n);
std::size_t stringFindNth(const ucstring& text, const ucstring& what, bool ignoreCase,
                          std::size_t start, std::int16_t n);
std::size_t stringFindNth(const std::string& text, const std::string& what, bool ignoreCase,
                          std::size_t start, std::int16_t n);

// True when every unit of `text` is ASCII (below 0x80); true for an empty text.
bool stringIsASCII(ucstring_view text);

// True when `text` begins with `prefix` (ASCII case folded with `ignoreCase`); an empty prefix
// always matches.
bool stringStartsWith(const ucstring& text, const ucstring& prefix, bool ignoreCase);
bool stringStartsWith(const std::string& text, const std::string& prefix, bool ignoreCase);

// Copy with every occurrence of `what` replaced, left to right; the inserted replacement is
// never searched again and an empty `what` changes nothing.
std::string stringReplaceAll(const std::string& text, char what, char replacement,
                             bool ignoreCase);
std::string stringReplaceAll(const std::string& text, const std::string& what,
                             const std::string& replacement, bool ignoreCase);
ucstring stringReplaceAll(const ucstring& text, const ucstring& what, const ucstring& replacement,
                          bool ignoreCase);
// The same in place, with the same result as the copying form; a null text is ignored.
void stringReplaceAllInPlace(std::string* text, char what, char replacement, bool ignoreCase);
void stringReplaceAllInPlace(std::string* text, const std::string& what,
                             const std::string& replacement, bool ignoreCase);
void stringReplaceAllInPlace(ucstring* text, unichar what, unichar replacement, bool ignoreCase);
void stringReplaceAllInPlace(ucstring* text, const ucstring& what, const ucstring& replacement,
                             bool ignoreCase);

// ---- Tests and Unicode functions ----

// True when the text is not empty and every unit is accepted: digits 0-9 (when `digits`),
// letters of the C library's classes (when `letters`), white space (when `whiteSpace`), '.'
// (when `decimalPoint`, only once unless `severalDecimalPoints`). With neither letters nor
// digits every other unit is accepted. Instantiated for ucstring and std::string.
template <class S>
bool stringIsAlphaNumericT(const S& text, bool letters, bool digits, bool whiteSpace,
                           bool decimalPoint, bool severalDecimalPoints);
// Digits only, with the decimal point and white space as allowed: no sign, exponent or
// thousands separator.
bool stringIsNumeric(const ucstring& text, bool allowDecimalPoint, bool allowWhiteSpace,
                     bool allowSeveralDecimalPoints);

// The units in reverse order (surrogate pairs too, unit by unit).
ucstring stringReverse(const ucstring& text);
// Accented Latin letters replaced by their ASCII base letters (ligatures by two letters).
ucstring stringRemoveAccents(const ucstring& text);
// The text in Unicode normalization form C; empty when normalization is not possible.
ucstring stringNormalizeUnicode(const ucstring& text);
// True when both texts are equal after normalization form C and ASCII upper-casing.
bool stringNormalizeUnicodeUpperCaseCompare(const ucstring& a, const ucstring& b);
// Every letter upper-cased by Unicode's full mappings in the root locale (\u00E9 becomes
// \u00C9, \u00DF becomes SS, so the text may grow), without normalization; a-z as
// stringUpperCase changes them. An unpaired surrogate passes through.
ucstring stringUpperCaseUnicode(const ucstring& text);

// Recognizes the encoding of a file from its first `count` bytes: a byte-order mark (FF FE,
// FE FF, EF BB BF) or, without one, UTF-16 from the zero bytes of the first four. The outputs
// that are given receive the character set (0 UTF-16, 1 UTF-8), little-endian and the mark
// length; they start as 1, false, 0. False when nothing was recognized.
bool checkForUnicodeCharSet(const void* bytes, std::uint16_t count, std::int16_t* charSet = nullptr,
                            bool* littleEndian = nullptr, std::uint16_t* markLength = nullptr);
