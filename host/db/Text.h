// Text as the stand-in host handles it, shared by its SQL functions and its calculations: UTF-8
// decoded into characters and back, letter case for every letter, the comparison that ignores
// case, and the language order that sorts text.
//
// Choices the host's documents leave open, made here:
// - Letter case changes and case-blind comparisons follow Unicode's rules for every letter
//   (ICU's root locale), never the machine's locale.
// - The language order is the desktop host's default sort for a file made in English: letters
//   first, then accents, as Unicode's collation algorithm weighs them (ICU's root collation),
//   blanks and punctuation before letters. Where that order leaves two texts equal (they differ
//   only in case), lower case comes first, then the order of their bytes, so that no sort
//   depends on the order records happen to be stored in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace hostdb::detail {

// The characters of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(std::u32string_view s);

// Every letter in upper or lower case.
std::string changeCase(std::string_view utf8, bool upper);
// A character as comparisons without regard to case see it.
char32_t foldCase(char32_t c);

// The language order of texts. Each instance is used by one thread at a time.
class LanguageOrder {
 public:
  LanguageOrder();
  ~LanguageOrder();
  LanguageOrder(const LanguageOrder&) = delete;
  LanguageOrder& operator=(const LanguageOrder&) = delete;

  // Negative, zero or positive as a sorts before, with or after b; zero only for equal bytes.
  int compare(std::string_view a, std::string_view b) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hostdb::detail
