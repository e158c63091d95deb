// Text of the stand-in host on ICU: case, folding and the name rule.
#include "db/Text.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>
#include <unicode/unistr.h>

namespace hostdb::detail {

namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Whether UTF-8 is well formed: ICU would read each ill-formed sequence as U+FFFD, which would
// make names of different bytes the same.
bool isWellFormedUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (nextUtf8Character(s, i) == kIllFormedUtf8) return false;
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
char32_t characterAt(std::string_view text, size_t at) { return nextUtf8CharacterOrReplacement(text, at); }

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

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

char32_t nextUtf8Character(std::string_view text, size_t& at) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + at);
  // No character takes more than four bytes: ICU's lengths are 32-bit, a text's may not be.
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size() - at, 4));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(bytes, i, length, c);
  at += static_cast<size_t>(i);
  return c < 0 ? kIllFormedUtf8 : static_cast<char32_t>(c);
}

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(nextUtf8CharacterOrReplacement(s, i));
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

bool equalWords(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// upper() of a name into `out`, as changeCase writes it (root locale); a name that is not well
// formed UTF-8 has its a-z alone in upper case, so that no two such names are made the same.
void foldName(std::string_view name, std::string& out) {
  out.assign(name);
  if (isAscii(name) || !isWellFormedUtf8(name)) {
    for (char& c : out) c = upperAscii(c);
    return;
  }
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
  }();
  if (!map) {
    out = changeCase(name, true);
    return;
  }
  // No character's upper case takes more than three times its bytes; were one to, ICU would
  // say so, and the slower road below is taken.
  out.resize(name.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()), name.data(),
                                              static_cast<int32_t>(name.size()), &status);
  if (U_FAILURE(status)) {
    out = changeCase(name, true);
    return;
  }
  out.resize(static_cast<size_t>(length));
}

}  // namespace

std::string nameKey(std::string_view name) {
  std::string key;
  foldName(name, key);
  return key;
}

NameMatcher::NameMatcher(std::string_view name) : name_(name), ascii_(isAscii(name)) {
  if (!ascii_) foldName(name, key_);
}

bool NameMatcher::sameName(std::string_view other) const {
  // Upper case changes each character apart from those round it, and keeps one below 0x80, a-z
  // aside, as it is: such characters at either end of `other` must stand at that end of the
  // name's upper case, which rules most other names out without the whole upper case of theirs.
  const std::string_view target = ascii_ ? name_ : std::string_view(key_);
  if (isAscii(other)) return equalWords(other, target);
  size_t front = 0;
  for (; static_cast<unsigned char>(other[front]) < 0x80; ++front) {
    if (front >= target.size() || upperAscii(other[front]) != upperAscii(target[front])) return false;
  }
  for (size_t back = 1; static_cast<unsigned char>(other[other.size() - back]) < 0x80; ++back) {
    if (back > target.size() || upperAscii(other[other.size() - back]) != upperAscii(target[target.size() - back])) return false;
  }
  thread_local std::string otherKey;
  foldName(other, otherKey);
  return equalWords(otherKey, target);
}

bool equalNames(std::string_view a, std::string_view b) { return NameMatcher(a).sameName(b); }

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
