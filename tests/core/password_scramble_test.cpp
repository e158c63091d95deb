#include "core/variables/PasswordScramble.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

namespace {

// `prefix`, then each byte of `text` followed by the filler at its place in `cycle`.
std::string interleave(const std::string& prefix, const std::string& text,
                       const std::string& cycle) {
  std::string result = prefix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    result += cycle[i % cycle.size()];
  }
  return result;
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += piece;
  return result;
}

TEST(PasswordScrambleTest, ScramblesByTheLengthsRule) {
  struct Case {
    std::string text, scrambled;
  } cases[] = {
      {"", ""},
      // One byte: step 2 from the byte's own filler position (a: 0).
      {"a", "BAc"},
      // Two bytes: step 4 from the last byte's position (b is not a filler, B is: 2).
      {"Ab", "xDAF"},
      // Digits and punctuation keep their values; '!' is no filler, so the walk starts at 15.
      {"pw1!", "O0HN1R!V"},
      {"!!!", "L!R!X!2"},
      // 26 bytes, the longest text whose letters need a single turn of the alphabet.
      {repeat("Zz", 13), interleave("", repeat("aA", 13), "P83VL61R94XN72T05Z")},
      // The step's ranges: n (from 4), n / 2 (32 to 40), n again (from 41).
      {std::string(31, '!'), interleave("F", std::string(31, '!'), "3aVqLi6D1wRm9g4BXsNJ7e2yTo0H5cZ")},
      {std::string(32, '!'), interleave("", std::string(32, '!'), "V6R4N20Z8")},
      {std::string(40, '!'), interleave("", std::string(40, '!'), "Z02N4R6V8")},
      {std::string(41, '!'), interleave("k", std::string(41, '!'), "PuZc5H0oTy2e7JNsXB4g9mRw1D6iLqVa3F8k")},
      // Longer texts wrap their letters fully: Z becomes z, not a byte outside the letters.
      {std::string(27, 'Z'), interleave("q", std::string(27, 'z'), "9eZq")},
      {std::string(27, 'A'), interleave("D", std::string(27, 'y'), "Xo8D")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encryptPassword(c.text), c.scrambled) << c.text;
    EXPECT_EQ(decryptPassword(c.scrambled), c.text) << c.scrambled;
  }
}

TEST(PasswordScrambleTest, EveryTextOfEveryLengthComesBack) {
  std::mt19937 random(20240229);
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t n = 0; n <= 300; ++n) {
    for (int round = 0; round < 4; ++round) {
      std::string text(n, '\0');
      for (char& c : text)
        c = round % 2 ? static_cast<char>(random() % 256)
                      : letters[random() % letters.size()];
      const std::string scrambled = encryptPassword(text);
      ASSERT_EQ(scrambled.size(), n % 2 ? 2 * n + 1 : 2 * n) << n;
      ASSERT_EQ(encryptPassword(text), scrambled);  // no random element
      ASSERT_EQ(decryptPassword(scrambled), text) << "length " << n;
    }
  }
}

// The letter rule as first published: one correction by 26, results taken modulo 256.
unsigned char publishedLetterRule(unsigned char c, std::size_t n) {
  if (c >= 'A' && c <= 'Z') {
    long v = 25 - (c - 'A') - static_cast<long>(n);
    if (v < 0) v += 26;
    return static_cast<unsigned char>('a' + v);
  }
  if (c >= 'a' && c <= 'z') {
    long w = 25 - (c - 'a') + static_cast<long>(n);
    if (w > 25) w -= 26;
    return static_cast<unsigned char>('A' + w);
  }
  return c;
}

TEST(PasswordScrambleTest, LettersScrambleAsPublishedWhereverThatCameBack) {
  for (std::size_t n = 1; n <= 80; ++n) {
    for (int c = 'A'; c <= 'z'; ++c) {
      if (c > 'Z' && c < 'a') continue;
      const std::string text(n, static_cast<char>(c));
      const unsigned char published = publishedLetterRule(static_cast<unsigned char>(c), n);
      // A letter came back exactly when it turned into a letter of the other case.
      const bool cameBack = c <= 'Z' ? published >= 'a' && published <= 'z'
                                     : published >= 'A' && published <= 'Z';
      if (n <= 26) {
        ASSERT_TRUE(cameBack) << n << ' ' << char(c);
      }
      if (cameBack) {
        ASSERT_EQ(static_cast<unsigned char>(encryptPassword(text)[n % 2]), published)
            << n << ' ' << char(c);
      }
    }
  }
}

TEST(PasswordScrambleTest, UnscramblingAnyTextGivesHalfItsLength) {
  for (const std::string text : {"", "x", "xy", "xyz", "not scrambled at all", "\xff\x80\x01"})
    EXPECT_EQ(decryptPassword(text).size(), text.size() / 2) << text;
}

}  // namespace
