// Text of the stand-in host on ICU: case and folding.
#include "db/Text.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace hostdb::detail {

namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Bytes changed in one go.
constexpr size_t kCaseStretch = size_t{1} << 16;
// A stretch that has found no place to end by this size ends at the next character anyway, well
// inside what the case mapping holds even when each character becomes three.
constexpr size_t kLongestCaseStretch = size_t{1} << 28;

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The character that starts at `at`.
char32_t characterAt(std::string_view text, size_t at) { return decodeUtf8(text.substr(at, 4)).front(); }

// Whether the text may be cut before `at` (the start of a character) without changing how its
// letters change case: a letter's case is its own, except a capital sigma's small form, which
// depends on the letters around it, looking past case-ignorable characters (apostrophes,
// combining marks). So neither side of the cut may be one of those, nor the sigma itself.
bool isCaseCut(std::string_view text, size_t at) {
  size_t before = at - 1;
  while (before > 0 && !startsCharacter(text[before])) --before;
  for (char32_t c : {characterAt(text, before), characterAt(text, at)}) {
    if (c == U'\u03A3' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE)) return false;
  }
  return true;
}

}  // namespace

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= s.size())) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string encodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string changeCase(std::string_view text, bool upper) {
  std::string out;
  changeCase(text, upper, SIZE_MAX, out);
  return out;
}

bool changeCase(std::string_view text, bool upper, size_t most, std::string& out) {
  out.clear();
  if (isAscii(text)) {
    if (text.size() > most) return false;
    out.assign(text);
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return true;
  }
  size_t characters = 0;
  for (size_t from = 0; from < text.size();) {
    size_t to = std::min(from + kCaseStretch, text.size());
    while (to < text.size() && !(startsCharacter(text[to]) && (isCaseCut(text, to) || to - from >= kLongestCaseStretch))) ++to;
    icu::UnicodeString stretch =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + from, static_cast<int32_t>(to - from)));
    if (upper) {
      stretch.toUpper(icu::Locale::getRoot());
    } else {
      stretch.toLower(icu::Locale::getRoot());
    }
    // A string that could not have its memory is left bogus.
    if (stretch.isBogus()) throw std::bad_alloc();
    characters += static_cast<size_t>(stretch.countChar32());
    if (characters > most) return false;
    stretch.toUTF8String(out);
    from = to;
  }
  return true;
}

char32_t foldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  if (c > 0x10FFFF) return c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

Status textTooLong(size_t most) {
  return Status::failure(errors::kRunningOutOfMemory,
                         "The text would be longer than " + std::to_string(most) + " characters, the most a text holds.");
}

size_t characterCount(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace hostdb::detail
