// Text as the stand-in host handles it, shared by its SQL functions and its calculations: UTF-8
// decoded into characters and back, letter case for every letter, the comparison that ignores
// case, and the longest text a value may hold.
//
// Choices the host's documents leave open, made here:
// - Letter case changes and case-blind comparisons follow Unicode's rules for every letter
//   (ICU's root locale), never the machine's locale.
// - Texts sort by their characters' code points (the Unicode binary order of the host's SQL),
//   which is the order of their UTF-8 bytes; no language order is kept here.
// - A text holds at most `kMaxTextCharacters` characters: "About choosing a field type" gives a
//   text field "up to approximately 1 billion" characters per repetition (2 GB in UTF-16), and a
//   calculation's texts are held to the same, so that one calculation cannot take all memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/Status.h"

namespace hostdb::detail {

// The characters of UTF-8 text; a byte that starts no valid sequence stands for itself.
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

}  // namespace hostdb::detail
