// ucstring: the text type of the whole system.
//
// Host text arrives as UTF-16 and stays UTF-16 through every layer; 8-bit std::string in
// UTF-8 appears only at the edges (fixed texts, operating-system calls, files, the debug
// log). A ucstring holds UTF-16 code units, not code points: lengths, positions and counts
// are always in units, and a character outside the Basic Multilingual Plane is two units.
//
// Fixed texts are written as `u"text"_uc`.
//
// The conversions never fail: a byte that is not acceptable UTF-8 costs exactly one unit
// ('?', or its own value with the keep-bad-bytes flag) and decoding resumes at the next byte.
// A valid surrogate pair is written as one four-byte sequence and a valid four-byte sequence
// decodes to its surrogate pair; unpaired surrogates take three bytes each, and those
// three-byte forms decode back to the same units, so UTF-8 written by ucstringToUTF8String
// always reads back unchanged.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <ios>
#include <iosfwd>
#include <string>
#include <string_view>

#include "mac/CFString.h"

using unichar = std::uint16_t;

// Compares `count` units of two runs as unsigned 16-bit values: -1, 0 or 1.
int ucmemcmp(const unichar* a, const unichar* b, std::size_t count) noexcept;

// Number of units before the first 0 unit.
std::size_t uclen(const unichar* s) noexcept;

struct unichar_traits {
  using char_type = unichar;
  using int_type = std::uint32_t;
  using off_type = std::streamoff;
  using pos_type = std::streampos;
  using state_type = std::mbstate_t;
  using comparison_category = std::strong_ordering;

  static constexpr void assign(char_type& r, const char_type& a) noexcept { r = a; }
  static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
  static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }
  static int compare(const char_type* a, const char_type* b, std::size_t n) noexcept {
    return ucmemcmp(a, b, n);
  }
  static std::size_t length(const char_type* s) noexcept { return uclen(s); }
  static const char_type* find(const char_type* s, std::size_t n, const char_type& c) noexcept {
    // Blocks without the unit are passed over whole, many units at a time: long texts (a
    // query's whole result) are searched at every call.
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
      unsigned hit = 0;
      for (std::size_t k = 0; k < kBlock; ++k) hit |= static_cast<unsigned>(s[i + k] == c);
      if (hit) break;
    }
    for (; i < n; ++i)
      if (s[i] == c) return s + i;
    return nullptr;
  }
  static char_type* move(char_type* d, const char_type* s, std::size_t n) noexcept {
    if (n) std::memmove(d, s, n * sizeof(char_type));
    return d;
  }
  // Not memcpy: inlined into short-string copies, GCC 12 takes it for an out-of-bounds write.
  static char_type* copy(char_type* d, const char_type* s, std::size_t n) noexcept {
    if (n) std::copy_n(s, n, d);
    return d;
  }
  // Four units a store: strings are filled before they are written (resize, StrCat).
  static char_type* assign(char_type* d, std::size_t n, char_type c) noexcept {
    const std::uint64_t four = 0x0001000100010001ull * c;
    const std::size_t whole = n & ~std::size_t(3);
    for (std::size_t i = 0; i < whole; i += 4) std::memcpy(d + i, &four, sizeof four);
    switch (n & 3) {
      case 3: d[whole + 2] = c; [[fallthrough]];
      case 2: d[whole + 1] = c; [[fallthrough]];
      case 1: d[whole] = c;
    }
    return d;
  }
  static constexpr char_type to_char_type(int_type c) noexcept { return static_cast<char_type>(c); }
  static constexpr int_type to_int_type(char_type c) noexcept { return c; }
  static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
  static constexpr int_type eof() noexcept { return 0xFFFFFFFFu; }
  static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
};

using ucstring = std::basic_string<unichar, unichar_traits>;
using ucstring_view = std::basic_string_view<unichar, unichar_traits>;

// `u"text"_uc`: a fixed text as a ucstring.
inline ucstring operator""_uc(const char16_t* s, std::size_t n) {
  return ucstring(reinterpret_cast<const unichar*>(s), n);
}

// `u"text"_ucv`: a fixed text as a view, for comparisons that need no copy.
inline ucstring_view operator""_ucv(const char16_t* s, std::size_t n) {
  return ucstring_view(reinterpret_cast<const unichar*>(s), n);
}

template <>
struct std::hash<ucstring> {
  std::size_t operator()(const ucstring& s) const noexcept {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(unichar)));
  }
};

// Appends the UTF-8 bytes of `text` to `*out`; nothing happens for a null `out`.
void ucstringToUTF8String(const ucstring& text, std::string* out);
std::string ucstringToUTF8String(const ucstring& text);

// Decodes `count` bytes of UTF-8 and appends the units to `*out`; nothing for a null `out`.
void ucstringAppendUTF8(ucstring* out, const char* bytes, std::size_t count, bool keepBadBytes);
// Decodes `count` bytes of UTF-8 into `units`, which must have room for `count` units (UTF-8
// never gives more units than bytes); returns how many were written.
std::size_t ucstringDecodeUTF8(const char* bytes, std::size_t count, unichar* units,
                               bool keepBadBytes);
// Decodes `count` bytes of UTF-8.
ucstring _ucstringFromUTF8String(const char* bytes, std::size_t count, bool keepBadBytes);
ucstring ucstringFromUTF8String(const std::string& text, bool keepBadBytes = false);
// Decodes the bytes before the first 0 byte; a null pointer gives an empty text.
ucstring ucstringFromUTF8CStr(const char* text, bool keepBadBytes = false);

// A new CFString holding the units of `text`; the caller releases it with CFRelease.
CFStringRef ucstringCreateCFStringRef(const ucstring& text);
// The units of `string`; empty for a null string, and when a temporary copy of the units
// cannot be allocated.
ucstring ucstringFromCFStringRef(CFStringRef string);

// Writes the text as UTF-8, so that diagnostics show it as text.
std::ostream& operator<<(std::ostream& out, const ucstring& text);
// The same in quotes, under the name through which test frameworks print a value.
void PrintTo(const ucstring& text, std::ostream* out);
