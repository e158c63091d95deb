#include "core/variables/PasswordScramble.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr char kFiller[] = "a1B2c3D4e5F6g7H8i9J0kLmNoPqRsTuVwXyZ";
constexpr std::size_t kFillerLength = sizeof kFiller - 1;
constexpr std::size_t kLetters = 26;

bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Position of `c` in the filler alphabet, or kFillerLength when it is not there.
std::size_t fillerPosition(unsigned char c) {
  const void* found = std::memchr(kFiller, c, kFillerLength);
  return found ? static_cast<const char*>(found) - kFiller : kFillerLength;
}

// The filler's walk: its step grows with the length but halves around the alphabet's own
// length, so that texts near 36 bytes do not come back to the same filler character.
std::size_t fillerStep(std::size_t n) {
  if (n <= 3) return 2 * n;
  if (n < kFillerLength - 4) return n;
  if (n <= kFillerLength + 4) return n / 2;
  return n;
}

}  // namespace

std::string encryptPassword(const std::string& text) {
  const std::size_t n = text.size();
  if (n == 0) return {};
  // Letters wrap within the alphabet for any length; up to 26 bytes one turn is all they need.
  const std::size_t shift = n % kLetters;

  const unsigned char last = static_cast<unsigned char>(text.back());
  std::size_t p = fillerPosition(last);
  if (p == kFillerLength && isLower(last)) p = fillerPosition(last - 'a' + 'A');
  if (p == kFillerLength) p = 15;
  const std::size_t step = fillerStep(n) % kFillerLength;

  std::string result;
  result.reserve(2 * n + 1);
  if (n % 2 == 1) {
    p = (p + step) % kFillerLength;
    result += kFiller[p];
  }
  for (const char byte : text) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (isUpper(c))
      result += static_cast<char>('a' + (2 * kLetters - 1 - (c - 'A') - shift) % kLetters);
    else if (isLower(c))
      result += static_cast<char>('A' + (kLetters - 1 - (c - 'a') + shift) % kLetters);
    else
      result += byte;
    p = (p + step) % kFillerLength;
    result += kFiller[p];
  }
  return result;
}

std::string decryptPassword(const std::string& scrambled) {
  const std::size_t length = scrambled.size();
  const std::size_t n = length / 2;
  if (n == 0) return {};
  const std::size_t shift = n % kLetters;
  std::string result;
  result.reserve(n);
  for (std::size_t i = length % 2; i < length; i += 2) {
    const unsigned char c = static_cast<unsigned char>(scrambled[i]);
    if (isUpper(c))
      result += static_cast<char>('z' - (c - 'A' + kLetters - shift) % kLetters);
    else if (isLower(c))
      result += static_cast<char>('Z' - (shift + (c - 'a')) % kLetters);
    else
      result += scrambled[i];
  }
  return result;
}
