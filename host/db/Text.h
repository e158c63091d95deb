// Text as the stand-in host handles it, shared by its SQL functions and its calculations: UTF-8
// decoded into characters and back, letter case for every letter, the comparison that ignores
// case, the longest text a value may hold, and the one rule by which names are the same.
//
// Choices the host's documents leave open, made here:
// - Letter case changes and case-blind comparisons follow Unicode's rules for every letter
//   (ICU's root locale), never the machine's locale.
// - Texts sort by their characters' code points (the Unicode binary order of the host's SQL),
//   which is the order of their UTF-8 bytes; no language order is kept here.
// - Two names of tables, occurrences, fields or layouts are one name when upper() makes them the
//   same text (é and É, ß and SS), as the host's own checks ask with upper() on both sides.
//   Keywords and function names are words of a-z, compared by those letters alone.
// - A text holds at most `kMaxTextCharacters` characters: "About choosing a field type" gives a
//   text field "up to approximately 1 billion" characters per repetition (2 GB in UTF-16), and a
//   calculation's texts are held to the same, so that one calculation cannot take all memory.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "db/Status.h"

namespace hostdb::detail {

// What nextUtf8Character answers for ill-formed UTF-8; no character has this value.
inline constexpr char32_t kIllFormedUtf8 = 0xFFFFFFFF;

// The character of UTF-8 that starts at `at`, moving `at` past it: the one reading of UTF-8 in
// the host. UTF-8 is read strictly (RFC 3629), so that no text reads as a character it does not
// spell: an overlong form (C0 A7 is no quote), a surrogate (ED A0 80), a value past U+10FFFF, a
// sequence cut short and a byte that starts none are kIllFormedUtf8, and `at` moves past the
// longest part of them that could have begun a character (one byte at least).
char32_t nextUtf8Character(std::string_view text, size_t& at);

// The same with the replacement character U+FFFD for each ill-formed part.
inline char32_t nextUtf8CharacterOrReplacement(std::string_view text, size_t& at) {
  const char32_t c = nextUtf8Character(text, at);
  return c == kIllFormedUtf8 ? U'\uFFFD' : c;
}

// The characters of UTF-8 text, each ill-formed part as U+FFFD.
std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(std::u32string_view s);

// Every letter in upper or lower case.
std::string changeCase(std::string_view utf8, bool upper);
// The same into `out`, unless the result would be longer than `most` characters (a text of ß is
// twice as long in capitals): then false, with `out` partly written. The text is changed a
// stretch at a time, so that the check comes as the result grows and no length meets the case
// mapping's own limit of 2^31 UTF-16 units.
bool changeCase(std::string_view utf8, bool upper, size_t most, std::string& out);
// A character as comparisons without regard to case see it.
char32_t foldCase(char32_t c);

// The most characters a text may hold.
inline constexpr size_t kMaxTextCharacters = 1'000'000'000;

// The host's error 7 for a text that would be longer than `most` characters.
Status textTooLong(size_t most);

// The characters of UTF-8 text: its bytes less the continuation bytes.
size_t characterCount(std::string_view utf8);

// Whether a text of this many bytes fits in `most` characters, its characters (`characters()`)
// counted only when the bytes alone do not tell, since a character takes at least one byte.
template <typename CountCharacters>
bool fitsInText(size_t bytes, CountCharacters characters, size_t most = kMaxTextCharacters) {
  return bytes <= most || characters() <= most;
}

// Whether two words are the same, letters a-z in either case, every other byte as it is: the
// comparison of keywords, function names, variables and the names of files.
bool equalWords(std::string_view a, std::string_view b);

// A name as the name rule sees it, in upper case as upper() writes it: for sets and maps of
// names.
std::string nameKey(std::string_view name);

// Tells whether names are one name with `name`, whose upper-case form it makes once. A name of
// characters below 0x80 alone takes a fast path: it can be one name with another of those only
// by the case of a-z, and with one of other characters only through that one's upper case.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view name);
  // Whether `other` is the same name by the name rule.
  bool sameName(std::string_view other) const;

 private:
  std::string_view name_;
  bool ascii_;
  std::string key_;  // nameKey(name); made only for a name beyond a-z
};

// Whether two names are one name by the name rule.
bool equalNames(std::string_view a, std::string_view b);

// The item of `items` that `name` names (`nameOf(item)` gives its name), or null. One whose name
// is written as `name` is, but for the case of a-z, goes before any other that the name rule
// finds: a file made while names were told apart by a-z alone may hold two that are now one.
template <typename Items, typename NameOf>
auto findNamed(Items& items, std::string_view name, NameOf nameOf) -> decltype(&*std::begin(items)) {
  for (auto& item : items) {
    if (equalWords(nameOf(item), name)) return &item;
  }
  const NameMatcher matcher(name);
  for (auto& item : items) {
    if (matcher.sameName(nameOf(item))) return &item;
  }
  return nullptr;
}

}  // namespace hostdb::detail
