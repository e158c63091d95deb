// Letter case of long texts: changed a stretch at a time, a text comes out as Unicode's rules
// change it whole, the capital sigma's context-dependent small form included, and a result
// longer than the most allowed is refused as it grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "db/Text.h"

namespace hostdb::testing {
namespace {

// The whole text changed by ICU in one piece, as Unicode's rules change it.
std::string wholeChange(const std::string& text, bool upper) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  if (upper) {
    u.toUpper(icu::Locale::getRoot());
  } else {
    u.toLower(icu::Locale::getRoot());
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t k = 0; k < times; ++k) text += piece;
  return text;
}

// Many stretches' worth of characters whose case depends on their neighbours, or that grow:
// capital sigmas between letters, apostrophes and combining marks (which a sigma's context looks
// past), blanks, ß and İ.
std::string mixedText(size_t characters) {
  const char* const pieces[] = {"\xCE\xA3", "\xCE\x91", "'", "\xCC\x81", " ", "\xC3\x9F", "\xC4\xB0", "a", "\xCE\xA3\xCE\xA3"};
  std::uint32_t seed = 12345;
  std::string text;
  for (size_t k = 0; k < characters; ++k) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
  }
  return text;
}

TEST(TextTest, ALongTextChangesCaseAsItWouldWhole) {
  const std::string text = mixedText(200000);
  ASSERT_GT(text.size(), size_t{4} << 16);
  for (bool upper : {false, true}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    std::string changed;
    ASSERT_TRUE(detail::changeCase(text, upper, detail::kMaxTextCharacters, changed));
    EXPECT_TRUE(changed == wholeChange(text, upper));
    EXPECT_EQ(detail::changeCase(text, upper), changed);
  }
  // A sigma ends a word where no letter follows it, past the apostrophe and the mark.
  EXPECT_EQ(detail::changeCase("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3'\xCC\x81 \xCE\xA3\xCE\x91", false),
            "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82'\xCC\x81 \xCF\x83\xCE\xB1");
}

TEST(TextTest, AChangeOfCaseLongerThanTheMostIsRefusedAsItGrows) {
  const struct {
    std::string text;
    bool upper;
    size_t most;
    bool fits;
  } cases[] = {
      {"abc", true, 3, true},
      {"abcd", true, 3, false},
      {"\xC3\x9F\xC3\x9F", true, 4, true},
      {"\xC3\x9F\xC3\x9F", true, 3, false},
      {"\xC4\xB0", false, 2, true},
      {"\xC4\xB0", false, 1, false},
      // Across several stretches: 40,000 ß are 80,000 bytes and become 80,000 capitals.
      {repeated("\xC3\x9F", 40000), true, 80000, true},
      {repeated("\xC3\x9F", 40000), true, 79999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 8) + " in at most " + std::to_string(c.most));
    std::string changed;
    EXPECT_EQ(detail::changeCase(c.text, c.upper, c.most, changed), c.fits);
    if (c.fits) {
      EXPECT_EQ(changed, wholeChange(c.text, c.upper));
    }
  }
}

}  // namespace
}  // namespace hostdb::testing
